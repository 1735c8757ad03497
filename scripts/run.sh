#!/usr/bin/env bash
# Installs what is needed, builds Zorva in Release and starts it in the
# directory this is called from.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"; [ "$jobs" -le 8 ] || jobs=8
"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" --target zorva -j"$jobs"
exec "$here/build/zorva"
