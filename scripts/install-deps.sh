#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorva need.
# Skips what is already there; uses sudo when not root.
set -euo pipefail
packages=(g++ cmake make pkg-config libncurses-dev ncurses-base libgtest-dev libgmock-dev googletest tmux procps python3 locales)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
