#!/usr/bin/env bash
# Installs the Debian 12 packages the console, the services and the tests need.
# Idempotent: packages already present are left alone.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libgl-dev
  libqt6opengl6-dev
  unixodbc unixodbc-dev libsqliteodbc odbc-postgresql
  postgresql postgresql-client
  libgtest-dev libgmock-dev
  libssl-dev
  xvfb xauth x11vnc
  fonts-liberation2
  poppler-utils
  freeradius-utils
  python3-aiosmtpd
  ser2net
  dpkg-dev lintian debootstrap
)
# --print: the package list alone, one line, for tools that compare it with
# what a build used.
if [ "${1:-}" = --print ]; then
  echo "${PKGS[*]}"
  exit 0
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Missing packages (${missing[*]}); run as root or install sudo." >&2; exit 1; }
  SUDO=sudo
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# The postgresql package starts a system cluster on port 5432; the project never
# uses it (tests run their own cluster on a unix socket), but leaving the
# administrator's services alone is not ours to change.
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
