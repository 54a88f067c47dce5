#!/usr/bin/env bash
# Installs, upgrades, removes and purges the Debian package and checks each step.
#   package-check.sh --throwaway [OLD.deb NEW.deb]
#       on THIS machine, which must be a throwaway one (a fresh Debian 12
#       virtual machine or container, with systemd for the unit's checks): it
#       changes /usr, /etc and /var/lib as root.
#   package-check.sh --chroot [OLD.deb NEW.deb]
#       in a throwaway Debian 12 root made with debootstrap under /var/tmp, in
#       its own mount and process namespaces, removed afterwards; this machine
#       is left as it was (the unit's checks need systemd and are skipped).
# Without packages it builds two from this tree with scripts/package.sh: the
# project's version and a higher one. It checks after each step:
#   install  the account quillmarsh, the instance directory and its modes, the
#            database and the system data source, the unit enabled (and, with
#            systemd running, the manager up and both services registered)
#   upgrade  the database keeps its rows and the registry hives are unchanged
#   remove   the manager is stopped and the data stays
#   purge    the instance and its data source are gone
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}
case "$mode" in
  --throwaway | --chroot) shift ;;
  *)
    echo "package-check.sh installs into this machine's root; run it on a throwaway machine with --throwaway," >&2
    echo "or with --chroot for a throwaway root of its own" >&2
    exit 2
    ;;
esac
[ "$(id -u)" = 0 ] || { echo "package-check.sh: run as root (on the throwaway machine)" >&2; exit 2; }

pkg=quillmarsh-radius
inst=/var/lib/quillmarsh-radius
unit=quillmarsh-svcmgr.service
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -eq 2 ]; then
  old=$1 new=$2
else
  "$root/scripts/install-deps.sh"
  build=${QRS_PACKAGE_BUILD_DIR:-$root/build-package}
  base=$(sed -n 's/^project([^)]* VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
  "$root/scripts/package.sh" >/dev/null
  cp "$build"/${pkg}_*.deb "$work/old.deb"
  "$root/scripts/package.sh" --version "$base+check1" >/dev/null
  cp "$build"/${pkg}_*.deb "$work/new.deb"
  "$root/scripts/package.sh" >/dev/null  # the build directory back at the project's version
  old=$work/old.deb new=$work/new.deb
fi

if [ "$mode" = --chroot ]; then
  # A minimal Debian 12 root; the package brings its own dependencies in.
  mirror=${QRS_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  jail=$(mktemp -d /var/tmp/qrs-package-check.XXXXXXXX)
  chmod 755 "$jail"  # its accounts walk from its /
  trap 'rm -rf --one-file-system -- "$jail" "$work"' EXIT
  echo "== a throwaway root in $jail"
  debootstrap --variant=minbase bookworm "$jail" "$mirror" >"$work/debootstrap.log" 2>&1 \
    || { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
  cp /etc/resolv.conf "$jail/etc/resolv.conf"
  cp "$0" "$jail/root/package-check.sh"
  cp "$old" "$jail/root/old.deb"
  cp "$new" "$jail/root/new.deb"
  chroot "$jail" apt-get update -qq
  # Its mounts live in a namespace that ends with the check, so nothing of
  # this machine is left bound inside the root when it is removed.
  unshare --mount --propagation private --pid --fork /bin/sh -c '
    mount --rbind /dev "$1/dev" && mount -t proc proc "$1/proc" \
      && exec chroot "$1" /bin/bash /root/package-check.sh --throwaway /root/old.deb /root/new.deb' sh "$jail"
  exit $?
fi

step() { echo "== $*"; }
fail() { echo "package-check.sh: FAILED: $*" >&2; exit 1; }
systemd_up() { [ -d /run/systemd/system ]; }
apt_install() { DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$(readlink -f "$1")" >/dev/null; }
sql() { echo "$1" | isql -b -d'|' -x0x09 RADIUSAccess 2>&1; }

step "install $(dpkg-deb -f "$old" Version)"
apt_install "$old"
getent passwd quillmarsh >/dev/null || fail "no account quillmarsh"
[ "$(id -u quillmarsh)" -lt 1000 ] || fail "quillmarsh is not a system account"
[ "$(stat -c '%a %U %G' "$inst")" = "1770 root quillmarsh" ] || fail "$inst has $(stat -c '%a %U %G' "$inst")"
[ "$(stat -c '%a %U' "$inst/radius.db")" = "660 quillmarsh" ] || fail "radius.db has $(stat -c '%a %U' "$inst/radius.db")"
grep -Eq "^Database *= *$inst/radius.db *\$" /etc/odbc.ini || fail "no system data source for $inst/radius.db"
if systemd_up; then
  systemctl is-enabled --quiet "$unit" || fail "$unit is not enabled"
  systemctl is-active --quiet "$unit" || fail "$unit is not running: $(journalctl -u "$unit" -n 20 --no-pager)"
  for s in "RADIUS Authentication" "RADIUS Accounting"; do
    qrssc query "$s" >/dev/null || fail "\"$s\" is not registered"
  done
  # Automatic start after a restart of the manager, as at boot.
  qrssc config "RADIUS Authentication" start= auto >/dev/null
  systemctl restart "$unit"
  for _ in $(seq 1 50); do
    qrssc query "RADIUS Authentication" 2>/dev/null | grep -q RUNNING && break
    sleep 0.2
  done
  qrssc query "RADIUS Authentication" | grep -q RUNNING || fail "the automatic service did not start: $(tail -n 20 "$inst/svcmgr.log")"
else
  [ -e /etc/systemd/system/multi-user.target.wants/$unit ] || fail "$unit is not enabled"
fi

# The checks' own tools, taken only now so that they cannot stand in for a
# dependency the package forgot.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq procps unixodbc >/dev/null

step "data to keep"
sql "INSERT INTO LOGONAME (LOGONNAME) VALUES ('package-check')" >/dev/null
sql "SELECT LOGONNAME FROM LOGONAME WHERE LOGONNAME = 'package-check'" | grep -q package-check \
  || fail "cannot write the database through RADIUSAccess"
# The hives exist once something wrote a setting (the console, say).
hives=$(cd "$inst" && ls registry/*.hive 2>/dev/null || true)
[ -n "$hives" ] || echo "(no registry hive yet: only the database is compared)"
[ -z "$hives" ] || (cd "$inst" && sha256sum $hives) >"$work/hives"

step "upgrade to $(dpkg-deb -f "$new" Version)"
apt_install "$new"
[ "$(dpkg-query -W -f='${Version}' $pkg)" = "$(dpkg-deb -f "$new" Version)" ] || fail "the new version is not installed"
sql "SELECT LOGONNAME FROM LOGONAME WHERE LOGONNAME = 'package-check'" | grep -q package-check \
  || fail "the upgrade lost the database's rows"
[ -z "$hives" ] || (cd "$inst" && sha256sum -c --quiet "$work/hives") || fail "the upgrade changed the registry hives"
if systemd_up; then
  systemctl is-active --quiet "$unit" || fail "$unit is not running after the upgrade"
  for _ in $(seq 1 50); do
    qrssc query "RADIUS Authentication" 2>/dev/null | grep -q RUNNING && break
    sleep 0.2
  done
  qrssc query "RADIUS Authentication" | grep -q RUNNING || fail "the automatic service did not come back after the upgrade"
fi

step "remove"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq $pkg >/dev/null
if systemd_up; then
  ! systemctl is-active --quiet "$unit" || fail "$unit still runs after the removal"
fi
! pgrep -x qrs-svcmgr >/dev/null || fail "a service manager still runs after the removal"
! pgrep -x authsvc >/dev/null || fail "the authentication service still runs after the removal"
[ -f "$inst/radius.db" ] || fail "the removal took the database"

step "purge"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $pkg >/dev/null
[ ! -e "$inst" ] || fail "the purge left $inst"
! grep -Eq "^Database *= *$inst/radius.db *\$" /etc/odbc.ini 2>/dev/null || fail "the purge left the data source"

echo "package-check.sh: install, upgrade, remove and purge passed"
