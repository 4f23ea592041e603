#!/usr/bin/env bash
# The renderer's default picture against the same picture in plain Java
# double, for bench/run (and runnable alone once BUILD is built):
#   bench/java_double.sh BUILD RESULTS THREADS [PIN...]
# On the default view and on it at 1600x1200, in alternating order, five
# rounds each: the renderer as ./render runs it (a fresh JVM, --threads
# THREADS, writing its counts file), and one JVM of plexivue.render.compute.DoubleRender
# on the same options, which warms up and then times seven times each the
# renderer's own render, the double picture over every row and the double
# picture over the renderer's mirrored rows, comparing every count with the
# jar's counts file. Writes
# RESULTS/java-double.tsv, lines:
#   threads  THREADS  the PIN prefix
#   jar  VIEW  ROUND  the renderer's summary line
#   jvm  VIEW  ROUND  a line of DoubleRender's results (see its documentation)
# PIN is the command prefix that keeps both sides on the same processors.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1" results="$2" threads="$3"
shift 3
pin=("$@")
render_jar="$build/plexivue-render.jar"
bench_jar="$build/plexivue-render-bench.jar"
host_jar="$build/plexivue-fractalloops.jar"

fail() {
  echo "bench/java_double.sh: $*" >&2
  exit 1
}
command -v java >/dev/null || fail "java not found"
for jar in "$render_jar" "$bench_jar" "$host_jar"; do
  [ -f "$jar" ] || fail "$jar is missing: build the renderer and the benchmarks in $build"
done

java_args=(-Djava.awt.headless=true -Dplexivue.FractalLoops.libraryPath="$build/lib")
tsv="$results/java-double.tsv"
: >"$tsv"
printf 'threads\t%s\t%s\n' "$threads" "${pin[*]:-unpinned}" >>"$tsv"
# The default view as it is, and at 1600x1200, where the jar's render phase is
# long enough for the JVM's start to matter less.
for view in default 1600x1200; do
  view_args=()
  [ "$view" = default ] || view_args=(--size "$view")
  counts="$results/java-double-$view.counts"
  rm -f "$counts"
  for round in 1 2 3 4 5; do
    # The jar goes first in the first round, so its counts file is there to compare with.
    sides=(jar jvm)
    [ $((round % 2)) -eq 0 ] && sides=(jvm jar)
    for side in "${sides[@]}"; do
      if [ "$side" = jar ]; then
        out="$("${pin[@]}" "$root/bench/render-in" "$build" "${view_args[@]}" \
          --threads "$threads" --counts "$counts" -o "$results/java-double-$view.png" 2>&1)" \
          || fail "the renderer failed: $out"
        line="$(grep 'points/s' <<<"$out")" || fail "no summary line from the renderer: $out"
        printf 'jar\t%s\t%s\t%s\n' "$view" "$round" "$line" >>"$tsv"
      else
        "${pin[@]}" java "${java_args[@]}" -cp "$bench_jar:$render_jar:$host_jar" \
          plexivue.render.compute.DoubleRender --results "$results/java-double-$view-$round.tsv" \
          --compare "$counts" --rounds 7 "${view_args[@]}" --threads "$threads" >/dev/null \
          || fail "DoubleRender failed on $view in round $round"
        sed "s/^/jvm\t$view\t$round\t/" "$results/java-double-$view-$round.tsv" >>"$tsv"
      fi
    done
  done
done
