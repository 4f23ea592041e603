# Sourced by the benchmarks that run the renderer's Java in a JVM of their own
# (engine.sh, colouring.sh, raise.sh): the three jars of BUILD, checked, as
# render_jar, bench_jar and host_jar, and the class path of the three in jars.
# Needs build and the caller's name in bench_name.
render_jar="$build/plexivue-render.jar"
bench_jar="$build/plexivue-render-bench.jar"
host_jar="$build/plexivue-fractalloops.jar"
for jar in "$render_jar" "$bench_jar" "$host_jar"; do
  [ -f "$jar" ] || { echo "bench/$bench_name: $jar is missing" >&2; exit 1; }
done
jars="$bench_jar:$render_jar:$host_jar"
