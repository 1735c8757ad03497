#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorva need.
# Skips what is already there; uses sudo when not root.
set -euo pipefail
# Build and test tools; dpkg-dev makes the .deb's library dependencies,
# groff-base lints the man page, binutils reads the binary's libraries.
packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev googletest tmux python3
  dpkg-dev groff-base binutils gzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: these packages are missing: ${missing[*]}" >&2
  echo "install-deps.sh: installing them needs root, and sudo is not available." >&2
  echo "Run as root:  apt-get install ${missing[*]}" >&2
  echo "then run this script again." >&2
  exit 1
fi
# env passes the setting through sudo, whose env_reset would drop it.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
