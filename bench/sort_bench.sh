#!/usr/bin/env bash
# Times the ordering of a whole vocabulary (SortByHits over records 1..N-1)
# on generated files of 1,000, 100,000 and 1,000,000 entries with random hit
# counts 0..13, and its peak memory; each also as a ratio to `cp` of the same
# file in the same run. Median of REPS runs (default 3), page cache warm.
#
#   bench/sort_bench.sh [BUILD_DIR]        (sizes: SIZES="1000 100000 1000000")
#
# The ordering writes the new file and flushes it to disk before it takes the
# old one's name; cp does not flush, so "cp+sync" (cp, then fsync of the copy)
# is given as well.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-bench}"
sizes="${SIZES:-1000 100000 1000000}"
reps="${REPS:-3}"
python="${PYTHON:-python3}"

if [ ! -x "$build/bench/sort_bench" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZORVA_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" --target sort_bench -j"$(nproc)" >/dev/null
fi
bench="$build/bench/sort_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/zorva-sort-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-9s %10s %10s %10s %10s %8s %8s %10s %9s %7s\n' \
  entries "cp s" "cp+sync s" "sort s" "in-proc s" "x cp" "x c+s" "sort KB" "cp KB" "x mem"
for n in $sizes; do
  "$python" "$here/bench/gen_vocab.py" base.dat "$n" --seed 1
  cat base.dat >/dev/null
  : >cp.t; : >cps.t; : >sort.t; : >inproc.t; : >sortkb.t; : >cpkb.t
  for _ in $(seq "$reps"); do
    rm -f copy; sync
    a=$(now); /usr/bin/time -f %M -o kb cp base.dat copy; b=$(now)
    echo "$b - $a" | bc -l >>cp.t; cat kb >>cpkb.t
    rm -f copy; sync
    a=$(now); cp base.dat copy && sync copy; b=$(now)
    echo "$b - $a" | bc -l >>cps.t
    rm -f copy
    cp base.dat ZORVA.DAT; sync
    a=$(now); /usr/bin/time -f %M -o kb "$bench" ZORVA.DAT >out; b=$(now)
    echo "$b - $a" | bc -l >>sort.t; cat kb >>sortkb.t
    sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' out >>inproc.t
  done
  cp_s=$(median <cp.t); cps_s=$(median <cps.t); sort_s=$(median <sort.t); in_s=$(median <inproc.t)
  sort_kb=$(median <sortkb.t); cp_kb=$(median <cpkb.t)
  printf '%-9s %10.4f %10.4f %10.4f %10.4f %8.2f %8.2f %10d %9d %7.1f\n' \
    "$n" "$cp_s" "$cps_s" "$sort_s" "$in_s" \
    "$(echo "$sort_s / $cp_s" | bc -l)" "$(echo "$sort_s / $cps_s" | bc -l)" \
    "$sort_kb" "$cp_kb" "$(echo "$sort_kb / $cp_kb" | bc -l)"
  rm -f base.dat ZORVA.DAT
done
