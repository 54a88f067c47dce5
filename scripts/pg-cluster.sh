#!/usr/bin/env bash
# Throwaway PostgreSQL cluster on a unix socket, for tests and benchmarks.
#   pg-cluster.sh start DIR   -> initdb (once) and start; prints the socket directory
#   pg-cluster.sh stop DIR
# The cluster listens on no TCP port; trust authentication for the local socket,
# except for the members of the role PASSWORD_GROUP below, who must give their
# password (scram-sha-256): tests make such a role to try a right and a wrong one.
# DIR must be a real directory (never a link), made for this cluster, with a
# plain path: root hands it to the postgres account and writes nothing into it.
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?cluster directory}
PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)
[ -x "$PGBIN/initdb" ] || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }

PASSWORD_GROUP=qrs_password_users
# First match wins, so it goes above initdb's trust lines.
HBA_LINE="local all +$PASSWORD_GROUP scram-sha-256"

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# The path goes into the server's options: letters, digits and / . _ - only.
case "$dir" in
  *[!A-Za-z0-9/._-]*) echo "pg-cluster.sh: the cluster directory '$dir' must be a plain path" >&2; exit 2 ;;
esac

case "$cmd" in
start)
  [ -L "$dir" ] && { echo "pg-cluster.sh: $dir is a link; refusing it" >&2; exit 1; }
  mkdir -p -- "$dir"
  dir=$(cd -- "$dir" && pwd -P)
  [ "$(id -u)" = 0 ] && chown -h postgres: -- "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    # initdb's output goes to a file of our own, never into the cluster's folder.
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    as_owner "$PGBIN/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 >"$log" 2>&1 \
      || { cat "$log" >&2; exit 1; }
  fi
  hba_added=
  if ! as_owner grep -qxF -- "$HBA_LINE" "$dir/data/pg_hba.conf"; then
    as_owner sed -i "1i $HBA_LINE" "$dir/data/pg_hba.conf"
    hba_added=1
  fi
  if as_owner "$PGBIN/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
    # A cluster left running by an earlier run takes the new line too.
    [ -z "$hba_added" ] || as_owner "$PGBIN/pg_ctl" -D "$dir/data" reload >/dev/null
  else
    as_owner "$PGBIN/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
      -o "-c listen_addresses='' -c unix_socket_directories='$dir' -c fsync=off -c full_page_writes=off" start >/dev/null \
      || { as_owner cat "$dir/server.log" >&2; exit 1; }
  fi
  as_owner "$PGBIN/psql" -h "$dir" -U postgres -d postgres -qAtX -v ON_ERROR_STOP=1 -c \
    "DO \$\$ BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '$PASSWORD_GROUP') THEN
       CREATE ROLE $PASSWORD_GROUP NOLOGIN; END IF; END \$\$" >/dev/null
  echo "$dir"
  ;;
stop)
  [ -f "$dir/data/PG_VERSION" ] || exit 0
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
