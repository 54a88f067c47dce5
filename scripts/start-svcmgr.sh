#!/usr/bin/env bash
# Starts the service manager of the instance, detached, unless one already
# answers on its socket ($QRS_SVCMGR_SOCKET, or <instance>/svcmgr.sock).
# Idempotent; waits until the manager answers. Its log: <instance>/svcmgr.log.
#   start-svcmgr.sh BIN_DIR
set -euo pipefail
bin=${1:?usage: start-svcmgr.sh BIN_DIR}
mgr="$bin/qrs-svcmgr"
[ -x "$mgr" ] || { echo "start-svcmgr.sh: $mgr is not built" >&2; exit 1; }
"$mgr" --check >/dev/null 2>&1 && exit 0
setsid "$mgr" </dev/null >/dev/null 2>&1 &
for _ in $(seq 1 100); do
  "$mgr" --check >/dev/null 2>&1 && exit 0
  sleep 0.1
done
echo "The service manager did not start; its log is svcmgr.log in the instance directory." >&2
exit 1
