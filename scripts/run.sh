#!/usr/bin/env bash
# Installs what building and running need (no test tools), builds Zorva in
# Release and starts it in the directory this is called from, with the
# arguments given.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"; [ "$jobs" -le 6 ] || jobs=6
"$here/scripts/install-deps.sh" run
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DZORVA_WERROR=OFF >/dev/null
cmake --build "$here/build" --target zorva -j"$jobs"
exec "$here/build/zorva" "$@"
