#!/usr/bin/env bash
# Prepares the instance directory for the console and the services:
#   - for root, the services' system account (QRS_SERVICE_ACCOUNT, default
#     quillmarsh) the service manager runs the RADIUS services under,
#   - the directory itself (QRS_INSTANCE_DIR, else /var/lib/quillmarsh-radius for
#     root, else ${XDG_DATA_HOME:-~/.local/share}/quillmarsh-radius; mode 0700,
#     for root 1770 shared with the services' group),
#   - the SQLite RADIUS database radius.db in it, created and seeded,
#   - the unixODBC data source "RADIUSAccess" for that database, added only
#     when no data source of that name exists (for root a system data source,
#     which the services find as well); one that names a database file that is
#     gone (a removed instance's) is repointed, one that names another database
#     is left with a warning,
#   - the default files blocked.txt (empty) and nonattr.txt, when missing.
#   - the modes of the database (with its WAL and journal files), the registry
#     and the logs: for root open to the services' account and root's group
#     and to nobody else (the console's own hives HKCU and HKCR root's alone);
#     otherwise the owner's alone. A mode that differs is
#     reported and set; a file owned by anyone else is refused.
# Safe to run again: what exists is left as it is.
# usage: setup-instance.sh BIN_DIR
set -euo pipefail
# Nothing is made readable to others, not even for a moment.
umask 077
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

me=$(id -un)
account=
if [ "$(id -u)" = 0 ]; then
  account=${QRS_SERVICE_ACCOUNT:-quillmarsh}
  if ! getent passwd "$account" >/dev/null; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$account"
    echo "Created the services' account $account"
  fi
  export QRS_SERVICE_ACCOUNT=$account
fi

# The instance directory, by the same rule the programs use.
inst=$("$qrsdb" instance-dir --ensure)
echo "Instance directory: $inst"

# keep PATH MODE OWNER GROUP: what is there gets that mode and owner; a
# difference is reported. Links and files of a third account are refused.
keep() {
  local path=$1 mode=$2 owner=$3 group=$4 now
  [ -e "$path" ] || [ -L "$path" ] || return 0
  if [ -L "$path" ]; then
    echo "setup-instance: $path is a link; remove it and run again" >&2
    exit 1
  fi
  now=$(stat -c '%a %U %G' -- "$path")
  case "${now#* }" in
    root\ *|"$me "*|"$account "*) ;;
    *) echo "setup-instance: $path belongs to ${now#* }; expected $owner $group" >&2; exit 1 ;;
  esac
  if [ "$now" != "$mode $owner $group" ]; then
    echo "$path had mode $now (mode, owner, group); setting $mode $owner $group"
    chown -h "$owner:$group" -- "$path"
    chmod "$mode" -- "$path"
  fi
}
# The services read and write the database and their logs and read their
# registry hive; everything else stays the owner's.
share() {
  local db=$1
  if [ -n "$account" ]; then
    keep "$inst" 1770 root "$account"
    keep "$inst/registry" 750 root "$account"
    keep "$inst/registry/HKLM.hive" 640 root "$account"
    # The console's own hives are root's alone.
    for f in "$inst/registry/HKCU.hive" "$inst/registry/HKCR.hive"; do keep "$f" 600 root root; done
    for f in "$db" "$db-wal" "$db-shm" "$db-journal"; do keep "$f" 660 "$account" root; done
    for f in "$inst/authsvc.log" "$inst/acctsvc.log"; do keep "$f" 660 root "$account"; done
  else
    keep "$inst" 700 "$me" "$(id -gn)"
    for f in "$db" "$db-wal" "$db-shm" "$db-journal"; do keep "$f" 600 "$me" "$(id -gn)"; done
  fi
}

# The SQLite driver by absolute path, as the project's driver list finds it.
driver=$("$here/odbc-drivers.sh" | awk -F= '/^\[/{s=($0=="[SQLite3]")} s&&$1=="Driver"{print $2; exit}')
[ -n "$driver" ] || { echo "setup-instance: SQLite ODBC driver not found" >&2; exit 1; }

db="$inst/radius.db"
conn="Driver=$driver;Database=$db"
for o in "${DSN_OPTIONS[@]}"; do conn="$conn;$o"; done
share "$db"
"$qrsdb" create --connect "$conn"
share "$db"

opts=()
for o in "${DSN_OPTIONS[@]}"; do opts+=(--option "$o"); done
if [ -n "$account" ] && [ -z "${ODBCINI:-}" ]; then
  # Root's services look the data source up too, under their own account:
  # it is a system data source (it names only the driver and the file).
  sysini="${ODBCSYSINI:-/etc}/odbc.ini"
  [ -L "$sysini" ] && { echo "setup-instance: $sysini is a link; refusing it" >&2; exit 1; }
  ODBCINI="$sysini" "$qrsdb" register-dsn --dsn "$DSN_NAME" --driver "$driver" --database "$db" "${opts[@]}" \
    || [ $? = 3 ]
  chmod 644 -- "$sysini"
else
  # 3: a data source of that name names another database and was kept.
  "$qrsdb" register-dsn --dsn "$DSN_NAME" --driver "$driver" --database "$db" "${opts[@]}" || [ $? = 3 ]
fi

"$qrsdb" write-defaults --dir "$inst"
# The authentication service reads the blocked address list.
[ -z "$account" ] || keep "$inst/blocked.txt" 640 root "$account"
