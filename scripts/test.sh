#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test: the Linux
# build, then the Windows console build, cross-built and run under wine.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$(nproc)"
(cd "$here/build" && ctest --output-on-failure -j"$(nproc)")
cd "$here"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$(nproc)"
cd "$here/build-win"
ctest --output-on-failure -j"$(nproc)"
