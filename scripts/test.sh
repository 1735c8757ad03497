#!/usr/bin/env bash
# Installs what the tests need, then runs the CMake workflows
# (CMakePresets.json): the Linux Release build with every test, the unit
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, clang's build
# with its unit tests, clang-tidy and cppcheck, the fuzz targets for a
# bounded time each, and the Windows console build cross-built and tested
# under wine. All but the fuzz targets are built with warnings as errors.
# Exits non-zero if any of them failed.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" test
cd "$here"
workflows=(release asan-ubsan clang fuzz windows)
cores="$(nproc)"
failed=()

if [ "$cores" -ge 8 ]; then
  # Cores to spare: the workflows side by side, each with its share of the
  # cores and its output in build-logs/, shown whole when it fails.
  mkdir -p build-logs
  declare -A pid
  for w in "${workflows[@]}"; do
    share=$(( cores / ${#workflows[@]} )); [ "$w" = release ] && share=$(( share + cores % ${#workflows[@]} ))
    CMAKE_BUILD_PARALLEL_LEVEL="$share" CTEST_PARALLEL_LEVEL="$share" \
      cmake --workflow --preset "$w" >"build-logs/$w.log" 2>&1 &
    pid[$w]=$!
  done
  for w in "${workflows[@]}"; do
    if wait "${pid[$w]}"; then
      echo "== Workflow $w: passed"
    else
      echo "== Workflow $w: FAILED; its output:"
      cat "build-logs/$w.log"
      failed+=("$w")
    fi
  done
else
  # Few cores: one workflow after the other, so that no test waits behind
  # another workflow's build.
  export CMAKE_BUILD_PARALLEL_LEVEL="$cores" CTEST_PARALLEL_LEVEL="$cores"
  for w in "${workflows[@]}"; do
    echo "== Workflow $w"
    cmake --workflow --preset "$w" || failed+=("$w")
  done
fi

# zorva.exe beside the Linux build: the same first run and the same decks
# give the same files and texts (the Windows workflow alone has no Linux
# build to compare with).
echo "== zorva.exe beside the Linux build"
ZORVA_CROSS=1 ZORVA_BIN="$here/build-release/zorva" \
  ctest --test-dir build-win -L '^cross$' --output-on-failure || failed+=(cross)

if [ ${#failed[@]} -gt 0 ]; then
  echo "test.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "test.sh: every workflow passed"
