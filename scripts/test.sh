#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test; then builds
# the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer, which
# halt at the first report, and runs them; then the fuzz targets, 30 s
# each, one after another; then the Windows console build,
# cross-built and run under wine. Exits non-zero if any test failed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"; [ "$jobs" -le 8 ] || jobs=8
"$here/scripts/install-deps.sh"
cd "$here"
failed=0

cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$here/build" -j"$jobs"
(cd "$here/build" && ctest --output-on-failure -j"$jobs") || failed=1

echo "== Unit tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan --target zorva_tests -j"$jobs"
ctest --preset asan-ubsan -L unit -j"$jobs" || failed=1

echo "== Fuzz targets, each for a bounded time, with the sanitizers"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"
ctest --preset fuzz || failed=1

echo "== The Windows console build under wine"
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
ctest --preset windows -j"$jobs" || failed=1

exit "$failed"
