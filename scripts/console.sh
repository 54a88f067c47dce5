#!/usr/bin/env bash
# README command 1: install what is needed, build, prepare the instance (embedded
# SQLite database behind the "RADIUSAccess" data source) and start the console.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# The console and what it starts; the test suite is the other command's.
"$root/scripts/build.sh" --target qrsconsole authsvc acctsvc qrs-svcmgr qrssc qrsdb Helpdk32
if [ -x "$root/scripts/setup-instance.sh" ]; then
  "$root/scripts/setup-instance.sh" "$build/bin"
fi
# The service manager the console and the services talk to; started once and
# left running.
if [ -x "$root/scripts/start-svcmgr.sh" ]; then
  "$root/scripts/start-svcmgr.sh" "$build/bin"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec "$root/scripts/console-headless.sh" "$build/bin/qrsconsole" "$@"
fi
exec "$build/bin/qrsconsole" "$@"
