#!/usr/bin/env bash
# Installs what the tests need, then runs the CMake workflows one after the
# other (CMakePresets.json): the Linux Release build with every test, the
# unit tests under AddressSanitizer and UndefinedBehaviorSanitizer, and the
# Windows console build cross-built and tested under wine. All are built
# with warnings as errors. Exits non-zero if any of them failed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" test
cd "$here"
# As many jobs as the machine has cores, at most 6.
jobs="$(nproc)"; [ "$jobs" -le 6 ] || jobs=6
export CMAKE_BUILD_PARALLEL_LEVEL="$jobs" CTEST_PARALLEL_LEVEL="$jobs"

failed=()
for workflow in release asan-ubsan windows; do
  echo "== Workflow $workflow"
  cmake --workflow --preset "$workflow" || failed+=("$workflow")
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every workflow passed"
