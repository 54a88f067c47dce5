#!/usr/bin/env bash
# Shared test environment of one ctest run:
#   DIR/odbcsys/odbcinst.ini  our own driver entries (ODBCSYSINI), so the machine's
#                             odbcinst.ini (CommLog=1, a missing [SQLite] library) plays no part
#   DIR/pg-dir                names the throwaway PostgreSQL cluster on a unix socket; the
#                             cluster itself lives under /tmp, where the postgres account can
#                             reach it and the socket path stays short
# test-env.sh start DIR | stop DIR
set -euo pipefail
cmd=${1:?start|stop}
dir=${2:?test environment directory}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
pgdir=/tmp/qrs-pg-$(printf '%s' "$dir" | md5sum | cut -c1-10)

case "$cmd" in
start)
  mkdir -p "$dir/odbcsys"
  "$here/odbc-drivers.sh" > "$dir/odbcsys/odbcinst.ini"
  : > "$dir/odbcsys/odbc.ini"
  rm -rf "$dir/work"
  "$here/pg-cluster.sh" start "$pgdir" >/dev/null
  echo "$pgdir" > "$dir/pg-dir"
  echo "test environment ready in $dir"
  ;;
stop)
  "$here/pg-cluster.sh" stop "$pgdir"
  ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
