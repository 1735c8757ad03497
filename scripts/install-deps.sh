#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorva need.
# Skips what is already there; uses sudo when not root.
set -euo pipefail
# Build and test tools; ncurses-base holds the terminal entries the tests
# use, procps their pgrep, dpkg-dev makes the .deb's library dependencies,
# groff-base lints the man page, binutils reads the binary's libraries;
# libutf8proc-dev composes accents typed or saved apart from their letters.
packages=(g++ cmake make pkg-config libncurses-dev libutf8proc-dev ncurses-base libgtest-dev libgmock-dev googletest tmux procps
  python3 dpkg-dev groff-base binutils gzip)
# The Windows console build: the cross compiler (posix threads) and 64-bit
# wine to run its tests, without wine's desktop extras.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t need < <(missing "${packages[@]}")
mapfile -t need_windows < <(missing "${windows_packages[@]}")
[ ${#need[@]} -eq 0 ] && [ ${#need_windows[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: these packages are missing: ${need[*]} ${need_windows[*]}" >&2
  echo "install-deps.sh: installing them needs root, and sudo is not available." >&2
  echo "Run as root:  apt-get install ${need[*]} ${need_windows[*]}" >&2
  echo "then run this script again." >&2
  exit 1
fi
# env passes the setting through sudo, whose env_reset would drop it.
apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
apt update -qq
[ ${#need[@]} -eq 0 ] || apt install -y -qq "${need[@]}"
[ ${#need_windows[@]} -eq 0 ] || apt install -y -qq --no-install-recommends "${need_windows[@]}"
