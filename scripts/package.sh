#!/usr/bin/env bash
# Builds the Debian package quillmarsh-radius from a Release build of its own
# (QRS_PACKAGE_BUILD_DIR, default build-package/, incremental; the test build
# is left alone), then checks it: lintian finds no error, the file list holds
# every program and no build path, the programs and the program directory are
# root's and writable by root alone (the service manager refuses anything
# else), and Depends is what dpkg-shlibdeps computes plus the packages named
# in packaging/debian/runtime-depends. Prints the package's path last.
#   package.sh [--version VERSION]    (a version of its own, e.g. for an upgrade test)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRS_PACKAGE_BUILD_DIR:-$root/build-package}
version=
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version=${2:?--version needs a value}; shift 2 ;;
    *) echo "usage: package.sh [--version VERSION]" >&2; exit 2 ;;
  esac
done

programs=(qrs-svcmgr authsvc acctsvc qrsconsole qrssc qrsdb)
companions=(Helpdk32 powerp32)
progdir=usr/lib/quillmarsh-radius

# Without --version the project's own version, also after a run that gave one.
vopt=(-UQRS_PACKAGE_VERSION)
[ -z "$version" ] || vopt=(-DQRS_PACKAGE_VERSION="$version")
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQRS_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "${vopt[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${programs[@]}" "${companions[@]}"
rm -f "$build"/quillmarsh-radius_*.deb
(cd "$build" && cpack -G DEB -B "$build" >/dev/null)
deb=$(ls "$build"/quillmarsh-radius_*.deb)

fail() { echo "package.sh: $deb: $*" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# lintian: errors fail, everything else is shown.
lintian --fail-on error --no-tag-display-limit "$deb" || fail "lintian reports an error"

dpkg-deb -c "$deb" >"$work/list"
for f in "${programs[@]}" libHelpdk32.so libpowerp32.so; do
  grep -q " \./$progdir/$f\$" "$work/list" || fail "$progdir/$f is missing"
done
for f in qrsconsole qrssc qrsdb; do
  grep -q " \./usr/bin/$f -> \.\./lib/quillmarsh-radius/$f\$" "$work/list" || fail "usr/bin/$f is not a link to the program"
done
unit=./lib/systemd/system/quillmarsh-svcmgr.service
grep -q " $unit\$" "$work/list" || fail "the unit $unit is missing"
# Paths and link targets only (the owner column reads root/root).
awk '{ $1 = $2 = $3 = $4 = $5 = ""; print }' "$work/list" >"$work/paths"
for d in "$root" "$build"; do
  ! grep -qF "$d" "$work/paths" || fail "the file list names the build path $d"
done
# Every file root's, and nothing in the program directory writable by others.
awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' "$work/list" || fail "files not owned by root"
awk -v d="./$progdir/" 'index($6, d) == 1 && substr($1, 1, 1) != "l" && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w") { print; bad = 1 } END { exit bad }' \
  "$work/list" || fail "the program directory holds files others may change"

dpkg-deb -x "$deb" "$work/root"
exec_start=$(sed -n 's/^ExecStart=//p' "$work/root/$unit" | awk '{ print $1 }')
[ -x "$work/root$exec_start" ] || fail "the unit starts $exec_start, which the package does not hold"
for f in "${programs[@]}"; do
  ! readelf -d "$work/root/$progdir/$f" | grep -E 'R(UN)?PATH' | grep -qF "$build" || fail "$f searches libraries in the build"
done

# Depends: what dpkg-shlibdeps computes for the package's ELF files, and the
# packages loaded at run time that no ELF file names.
mkdir -p "$work/shlibs/debian"
: >"$work/shlibs/debian/control"
elves=()
for f in "${programs[@]}" libHelpdk32.so libpowerp32.so; do elves+=("$work/root/$progdir/$f"); done
computed=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
extra=$(grep -v '^#' "$root/packaging/debian/runtime-depends" | paste -sd, -)
norm() { tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$' | sort -u; }
expected=$(printf '%s,%s' "$computed" "$extra" | norm)
actual=$(dpkg-deb -f "$deb" Depends | norm)
if [ "$expected" != "$actual" ]; then
  diff <(echo "$expected") <(echo "$actual") >&2 || true
  fail "Depends is not what dpkg-shlibdeps computes (< computed, > in the package)"
fi

echo "$deb"
