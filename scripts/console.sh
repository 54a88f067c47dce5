#!/usr/bin/env bash
# README command 1: install what is needed, build, prepare the instance (embedded
# SQLite database behind the "RADIUSAccess" data source) and start the console.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# The console and what it starts; the test suite is the other command's.
# The build's own lines go to a log, shown only when it fails, so what the
# set-up says below stays readable.
mkdir -p "$build"
buildlog="$build/console-build.log"
if "$root/scripts/build.sh" --target qrsconsole authsvc acctsvc qrs-svcmgr qrssc qrsdb Helpdk32 >"$buildlog" 2>&1; then
  echo "Programs built and up to date (build log: $buildlog)"
else
  cat "$buildlog" >&2
  echo "console.sh: the build failed (log: $buildlog)" >&2
  exit 1
fi
if [ -x "$root/scripts/setup-instance.sh" ]; then
  "$root/scripts/setup-instance.sh" "$build/bin"
fi
# Which database the console and the services use, as the settings say.
"$build/bin/qrsdb" show-database || true
# The service manager the console and the services talk to; started once and
# left running.
if [ -x "$root/scripts/start-svcmgr.sh" ]; then
  "$root/scripts/start-svcmgr.sh" "$build/bin"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec "$root/scripts/console-headless.sh" "$build/bin/qrsconsole" "$@"
fi
exec "$build/bin/qrsconsole" "$@"
