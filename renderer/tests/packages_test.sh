#!/usr/bin/env bash
# The renderer's packages depend on each other in one direction: jdeps reads the jar's
# bytecode, and the test fails on a cycle between packages or on a package below the front
# ends (command line, batch, explorer) that uses one of them.
# Usage: packages_test.sh JDEPS RENDER_JAR HOST_JAR
set -euo pipefail
jdeps="$1" jar="$2" host="$3"
front_ends=(cli batch explorer)

# One line "from to" per dependency between two of the renderer's packages.
edges="$("$jdeps" -verbose:package -filter:none --class-path "$host" "$jar" \
  | awk '$2 == "->" && $1 ~ /^plexivue\.render\./ && $3 ~ /^plexivue\.render\./ && $1 != $3 {
      sub(/^plexivue\.render\./, "", $1); sub(/^plexivue\.render\./, "", $3); print $1, $3 }' \
  | sort -u)"
if [ -z "$edges" ]; then
  echo "FAIL: jdeps found no dependency between the renderer's packages in $jar"
  exit 1
fi

status=0
is_front_end() {
  local p
  for p in "${front_ends[@]}"; do [ "$1" = "$p" ] && return 0; done
  return 1
}
while read -r from to; do
  if is_front_end "$to" && ! is_front_end "$from"; then
    echo "FAIL: package $from uses the front end $to"
    status=1
  fi
done <<<"$edges"
# tsort orders the packages, or names those of each cycle on its standard error.
if ! loops="$(tsort <<<"$edges" 2>&1 >/dev/null)"; then
  echo "FAIL: the packages depend on each other in a cycle:"
  echo "$loops"
  status=1
fi
[ "$status" = 0 ] && echo "packages in one direction: $(tsort <<<"$edges" | tac | tr '\n' ' ')"
exit "$status"
