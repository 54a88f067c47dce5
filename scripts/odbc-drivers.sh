#!/usr/bin/env bash
# Prints the project's odbcinst.ini: the SQLite3 and PostgreSQL drivers by absolute
# path, with the PostgreSQL driver's communication and debug logs off.
set -euo pipefail
find_lib() {
  local f
  for f in "$@"; do
    for d in /usr/lib/x86_64-linux-gnu/odbc /usr/lib/aarch64-linux-gnu/odbc /usr/lib/*/odbc /usr/lib/odbc /usr/local/lib/odbc; do
      [ -e "$d/$f" ] && { echo "$d/$f"; return 0; }
    done
  done
  echo "ODBC driver library $* not found" >&2
  return 1
}
sqlite=$(find_lib libsqlite3odbc.so)
pg=$(find_lib psqlodbca.so)
cat <<INI
[SQLite3]
Description=SQLite3 ODBC Driver
Driver=$sqlite
Setup=$sqlite

[PostgreSQL]
Description=PostgreSQL ODBC driver
Driver=$pg
Debug=0
CommLog=0
INI
