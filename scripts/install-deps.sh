#!/usr/bin/env bash
# Installs the Debian packages Zorva needs, skipping what is already there;
# uses sudo when not root.
#   install-deps.sh run    building and running Zorva (scripts/run.sh)
#   install-deps.sh test   everything else the tests need (scripts/test.sh)
set -euo pipefail
usage() { echo "usage: install-deps.sh run|test" >&2; exit 2; }
[ $# -eq 1 ] || usage

# Building and running: the compiler, CMake with make, pkg-config, the
# ncurses headers and utf8proc's (it composes accents typed or saved apart
# from their letters); ncurses-base holds the common terminal entries, gzip
# packs the man page, python3 makes the table of HTML's character references;
# SQLite, libzip, libzstd and expat read flashcard packages and KVTML.
run_packages=(g++ cmake make pkg-config libncurses-dev libutf8proc-dev libsqlite3-dev libzip-dev libzstd-dev
  libexpat1-dev ncurses-base gzip python3)
# The tests: GoogleTest, tmux for the end-to-end tests with procps' pgrep,
# dpkg-dev to make the .deb and find its library
# dependencies, groff-base to lint the man page, binutils to read the binary,
# lintian and devscripts' hardening-check to judge the package, git for the
# source release; clang with libFuzzer and the sanitizers' run-time for the
# fuzz targets and the clang workflow, with clang-tidy and cppcheck;
# mkfs.ext4, losetup and mount for the power cuts on ext4; librsvg2-bin's
# rsvg-convert to render the history picture of --svg; zstd for the
# flashcard packages the tests make, sqlite3 and unzip for the reference the
# package benchmark measures against.
test_packages=(libgtest-dev libgmock-dev googletest tmux procps dpkg-dev groff-base binutils
  lintian devscripts git clang libclang-rt-dev clang-tidy cppcheck e2fsprogs mount librsvg2-bin zstd sqlite3
  unzip)
# The Windows console build: the cross compiler (posix threads) and 64-bit
# wine to run its tests.
windows_packages=(g++-mingw-w64-x86-64-posix wine wine64)

case "$1" in
  run) wanted=("${run_packages[@]}"); extra=() ;;
  test) wanted=("${run_packages[@]}" "${test_packages[@]}"); extra=("${windows_packages[@]}") ;;
  *) usage ;;
esac

missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
mapfile -t need < <(missing "${wanted[@]}")
mapfile -t need_extra < <(missing "${extra[@]}")
[ ${#need[@]} -eq 0 ] && [ ${#need_extra[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps.sh: these packages are missing: ${need[*]} ${need_extra[*]}" >&2
  echo "install-deps.sh: installing them needs root, and sudo is not available." >&2
  echo "Run as root:  apt-get install --no-install-recommends ${need[*]} ${need_extra[*]}" >&2
  echo "then run this script again." >&2
  exit 1
fi
# env passes the setting through sudo, whose env_reset would drop it. No
# recommended extras: wine's desktop pieces, devscripts' many tools.
apt() { "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "$@"; }
apt update -qq
[ ${#need[@]} -eq 0 ] || apt install -y -qq --no-install-recommends "${need[@]}"
[ ${#need_extra[@]} -eq 0 ] || apt install -y -qq --no-install-recommends "${need_extra[@]}"
