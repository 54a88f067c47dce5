#!/usr/bin/env bash
# Prepares the instance directory for the console and the services:
#   - the directory itself (QRS_INSTANCE_DIR, else /var/lib/quillmarsh-radius for
#     root, else ${XDG_DATA_HOME:-~/.local/share}/quillmarsh-radius; mode 0700),
#   - the SQLite RADIUS database radius.db in it, created and seeded,
#   - the unixODBC user data source "RADIUSAccess" for that database, added only
#     when no data source of that name exists,
#   - the default files blocked.txt (empty) and nonattr.txt, when missing.
# Safe to run again: what exists is left as it is.
# usage: setup-instance.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: setup-instance.sh BIN_DIR}
here=$(cd "$(dirname "$0")" && pwd)
qrsdb="$bin/qrsdb"
[ -x "$qrsdb" ] || { echo "setup-instance: $qrsdb not found; build first" >&2; exit 1; }

DSN_NAME=RADIUSAccess

# Options of the data source beside Driver and Database.
# >>> ODBC layer: driver options the console's ODBC layer needs go here. <<<
DSN_OPTIONS=(
  JournalMode=WAL
  Timeout=10000
  SyncPragma=NORMAL
)

# The instance directory, by the same rule the programs use.
inst=$("$qrsdb" instance-dir --ensure)
echo "Instance directory: $inst"

# The SQLite driver by absolute path, as the project's driver list finds it.
driver=$("$here/odbc-drivers.sh" | awk -F= '/^\[/{s=($0=="[SQLite3]")} s&&$1=="Driver"{print $2; exit}')
[ -n "$driver" ] || { echo "setup-instance: SQLite ODBC driver not found" >&2; exit 1; }

db="$inst/radius.db"
conn="Driver=$driver;Database=$db"
for o in "${DSN_OPTIONS[@]}"; do conn="$conn;$o"; done
"$qrsdb" create --connect "$conn"

opts=()
for o in "${DSN_OPTIONS[@]}"; do opts+=(--option "$o"); done
"$qrsdb" register-dsn --dsn "$DSN_NAME" --driver "$driver" --database "$db" "${opts[@]}"

"$qrsdb" write-defaults --dir "$inst"
