#!/usr/bin/env bash
# README command 1: install what is needed, build, prepare the instance (embedded
# SQLite database behind the "RADIUSAccess" data source) and start the console.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QRS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ -x "$root/scripts/setup-instance.sh" ]; then
  "$root/scripts/setup-instance.sh" "$build/bin"
fi
exec "$build/bin/qrsconsole" "$@"
