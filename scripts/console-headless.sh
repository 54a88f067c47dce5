#!/usr/bin/env bash
# Runs the console on a machine without a display: on a virtual X server whose
# screen is offered to a VNC viewer through x11vnc, reachable from this machine
# only (use an SSH tunnel) and only with the one-time password printed here.
# The console is an administration tool: it is never offered to the network
# without a password.
#   console-headless.sh CONSOLE_PROGRAM [ARGS...]
# QRS_VNC_PORT chooses the first port tried (default 5900).
set -euo pipefail
console=${1:?usage: console-headless.sh CONSOLE_PROGRAM [ARGS...]}
shift

echo "No display found: neither DISPLAY nor WAYLAND_DISPLAY is set."
for tool in xvfb-run x11vnc; do
  if ! command -v "$tool" >/dev/null; then
    echo "The console needs a display. Install the packages xvfb and x11vnc (scripts/install-deps.sh" >&2
    echo "does) to use it through a VNC viewer, or log in with a display, e.g. ssh -X." >&2
    exit 1
  fi
done

# The first free local port from QRS_VNC_PORT on.
port=${QRS_VNC_PORT:-5900}
while (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  port=$((port + 1))
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077
# VNC passwords are at most 8 characters.
password=$(head -c 512 /dev/urandom | LC_ALL=C tr -dc 'A-Za-z0-9' | cut -c1-8)
printf '%s\n' "$password" >"$work/passwd"

cat <<MSG
The console runs on a virtual display and is offered to a VNC viewer on this
machine only:
    address  localhost:$port
    password $password   (valid for this run only)
From another computer, tunnel the port through SSH first:
    ssh -L $port:localhost:$port $(id -un)@$(hostname -f 2>/dev/null || hostname)
then point the VNC viewer at localhost:$port. Closing the console (File | Exit)
or Ctrl+C here ends it.
MSG

# xvfb-run gives the virtual server its own authorization cookie, so other
# local users cannot use that display either.
export QRS_VNC_PORT_CHOSEN=$port QRS_VNC_PASSWD_FILE="$work/passwd" QRS_VNC_LOG="$work/x11vnc.log"
xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" bash -c '
  x11vnc -display "$DISPLAY" -localhost -rfbport "$QRS_VNC_PORT_CHOSEN" \
         -passwdfile "rm:$QRS_VNC_PASSWD_FILE" -forever -shared -bg -quiet \
         -o "$QRS_VNC_LOG" >/dev/null 2>&1 \
    || { echo "x11vnc did not start: $(tail -n 3 "$QRS_VNC_LOG" 2>/dev/null)" >&2; exit 1; }
  exec "$@"' qrs-console "$console" "$@"
