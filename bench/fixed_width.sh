#!/usr/bin/env bash
# The fixed-width arithmetic against MPFR, for bench/run:
#   bench/fixed_width.sh BUILD NOFIXED RESULTS [PIN...]
# BUILD holds the release build with the fixed-width path (its benchmarks and
# renderer); NOFIXED receives a copy of the libraries built without it. Writes
# to RESULTS:
#   fixed-width.json              paired times per pass, every kernel and precision
#   callgrind-fixed-width.tsv     instructions per pass in either arithmetic
#   render-fixed-width.tsv        the README's deep-zoom view rendered on both
#                                 libraries in alternation (round, mode, line)
#   render-fixed-width-same.tsv   whether the two pictures are the same file
# PIN is the command prefix that keeps timed runs on one processor.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" nofixed="$2" results="$3"
shift 3
pin=("$@")
jobs="${PV_BENCH_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"

mkdir -p "$nofixed"
cmake -S "$root" -B "$nofixed" -DCMAKE_BUILD_TYPE=Release -DPV_BUILD_TESTS=OFF \
  -DPV_BUILD_BENCHMARKS=OFF -DPV_FIXED_WIDTH=OFF -DPV_ARM64=OFF >"$nofixed/bench-build.log" 2>&1 \
  || { cat "$nofixed/bench-build.log" >&2; exit 1; }
cmake --build "$nofixed" -j "$jobs" >>"$nofixed/bench-build.log" 2>&1 \
  || { tail -50 "$nofixed/bench-build.log" >&2; exit 1; }

tags="$("$build/bench/pv_bench_passes" --tags)"
"${pin[@]}" "$build/bench/pv_bench_fixed_width" --benchmark_min_time=0.05 \
  --benchmark_out="$results/fixed-width.json" --benchmark_out_format=json \
  >"$results/fixed-width.txt"
# shellcheck disable=SC2086
python3 "$root/bench/callgrind_fixed_width.py" "$build/bench/pv_bench_fixed_width" \
  "$results/callgrind-fixed-width.tsv" $tags

if [ -f "$build/plexivue-render.jar" ]; then
  : >"$results/render-fixed-width.tsv"
  for round in 1 2 3; do
    modes=(fixed mpfr)
    [ $((round % 2)) -eq 0 ] && modes=(mpfr fixed)
    for mode in "${modes[@]}"; do
      dir="$build"
      [ "$mode" = mpfr ] && dir="$nofixed"
      line="$("$root/bench/render-in" "$dir" --centre -0.10109636384562216,0.95628651080914 \
        --width 1e-13 --iterations 2000 -o "$results/render-deep-$mode.png" 2>&1 \
        | grep 'points/s')"
      printf '%s\t%s\t%s\n' "$round" "$mode" "$line" >>"$results/render-fixed-width.tsv"
    done
  done
  same=no
  cmp -s "$results/render-deep-fixed.png" "$results/render-deep-mpfr.png" && same=yes
  printf '%s\n' "$same" >"$results/render-fixed-width-same.tsv"
fi
