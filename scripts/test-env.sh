#!/usr/bin/env bash
# Shared test environment of one ctest run:
#   DIR/odbcsys/odbcinst.ini  our own driver entries (ODBCSYSINI), so the machine's
#                             odbcinst.ini (CommLog=1, a missing [SQLite] library) plays no part
#   DIR/pg-dir                names the throwaway PostgreSQL cluster on a unix socket; the
#                             cluster itself lives in a mktemp folder under /tmp, where the
#                             postgres account can reach it and the socket path stays short;
#                             stop removes it, so the databases the tests make never pile up;
#                             under root its socket folder is open to the group qrs-pg-clients
#                             alone, which every test's service account joins (TestAccount), so
#                             test programs running at once never take the folder from each other
# test-env.sh start DIR | stop DIR
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?test environment directory}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
# The cluster's folder is made afresh with mktemp (never a guessable name) and
# named in DIR/pg-dir, so the next run takes over a cluster left by a run that
# ended without its stop (and its stop removes it).
pgdir=
if [ -f "$dir/pg-dir" ]; then
  old=$(cat "$dir/pg-dir")
  case "$old" in
    /tmp/qrs-pg.*) [ -d "$old" ] && [ ! -L "$old" ] && [ -f "$old/data/PG_VERSION" ] && pgdir=$old ;;
  esac
fi

case "$cmd" in
start)
  mkdir -p "$dir/odbcsys"
  "$here/odbc-drivers.sh" > "$dir/odbcsys/odbcinst.ini"
  : > "$dir/odbcsys/odbc.ini"
  rm -rf "$dir/work"
  [ -n "$pgdir" ] || pgdir=$(mktemp -d /tmp/qrs-pg.XXXXXXXXXX)
  echo "$pgdir" > "$dir/pg-dir"
  "$here/pg-cluster.sh" start "$pgdir" >/dev/null
  if [ "$(id -u)" = 0 ]; then
    getent group qrs-pg-clients >/dev/null || groupadd --system qrs-pg-clients
    chgrp -h qrs-pg-clients -- "$pgdir"
    chmod 0750 -- "$pgdir"
  fi
  echo "test environment ready in $dir"
  ;;
stop)
  if [ -n "$pgdir" ]; then
    "$here/pg-cluster.sh" stop "$pgdir"
    rm -rf -- "$pgdir"
  fi
  rm -f "$dir/pg-dir"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
