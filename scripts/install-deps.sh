#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorva need.
# Skips what is already there; uses sudo when not root.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev googletest tmux python3 locales)
# The Windows console build: the cross compiler (posix threads) and 64-bit
# wine to run its tests, without wine's desktop extras.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
mapfile -t need < <(missing "${packages[@]}")
mapfile -t need_windows < <(missing "${windows_packages[@]}")
if [ ${#need[@]} -gt 0 ] || [ ${#need_windows[@]} -gt 0 ]; then
  $sudo apt-get update -qq
fi
if [ ${#need[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi
if [ ${#need_windows[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need_windows[@]}"
fi
