#!/usr/bin/env bash
# ./render against stand-ins for cmake and java: it configures only a folder that is
# unconfigured or whose configure failed, always runs the build step, and becomes the JVM
# (exec), so that killing ./render stops the renderer.
set -euo pipefail
wrapper="$1"
work="$(mktemp -d)"
# Stops a stand-in JVM left behind by a wrapper that did not exec it.
cleanup() {
  if [ -s "$work/build/java.pid" ]; then kill "$(cat "$work/build/java.pid")" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/bin" "$work/build"
export PV_BUILD_DIR="$work/build" PATH="$work/bin:$PATH" CALLS="$work/calls"

cat >"$work/bin/cmake" <<'STUB'
#!/usr/bin/env bash
if [ "$1" = --build ]; then echo build >>"$CALLS"; exit 0; fi
echo configure >>"$CALLS"
[ -n "${FAIL_CONFIGURE:-}" ] && { touch "$PV_BUILD_DIR/CMakeCache.txt"; echo "configure broke" >&2; exit 1; }
touch "$PV_BUILD_DIR/CMakeCache.txt"; sleep 0.01; touch "$PV_BUILD_DIR/Makefile"
STUB
cat >"$work/bin/java" <<'STUB'
#!/usr/bin/env bash
echo "$$" >"$PV_BUILD_DIR/java.pid"
echo "$*" >"$PV_BUILD_DIR/java.args"
case " $* " in *" --sleep "*) exec sleep 60 ;; esac
STUB
chmod +x "$work/bin/cmake" "$work/bin/java"

fail() { echo "FAIL: $*" >&2; exit 1; }
run() { : >"$CALLS"; "$wrapper" "$@" 2>"$work/stderr" || return $?; tr '\n' ' ' <"$CALLS"; }

[ "$(run)" = "configure build " ] || fail "a fresh folder is configured once, then built"
[ "$(run)" = "build " ] || fail "a configured folder is only built: $(cat "$CALLS")"
[ "$(run)" = "build " ] || fail "third call is only built too"

# A configure that fails is reported and retried on the next call.
rm "$work/build/Makefile"
if FAIL_CONFIGURE=1 run >/dev/null; then fail "a failed configure must fail ./render"; fi
grep -q "configure broke" "$work/stderr" || fail "the configure output is shown"
touch -d '1 minute ago' "$work/build/Makefile" 2>/dev/null || touch "$work/build/Makefile"
touch "$work/build/CMakeCache.txt"
[ "$(run)" = "configure build " ] || fail "the cache newer than the build system means configure again"

# Batch tasks skip the build; installed as explore, the wrapper opens the explorer all the same.
ln -s "$wrapper" "$work/explore"
: >"$CALLS"
PV_SKIP_BUILD=1 "$work/explore" --size 8x8 || fail "explore with PV_SKIP_BUILD=1 failed"
[ ! -s "$CALLS" ] || fail "PV_SKIP_BUILD=1 builds nothing: $(cat "$CALLS")"
grep -q "plexivue.render.explorer.Explorer --size 8x8" "$work/build/java.args" \
  || fail "explore with PV_SKIP_BUILD=1 runs the explorer: $(cat "$work/build/java.args")"

# ./render becomes the JVM: same process, and killing it leaves nothing running.
rm -f "$work/build/java.pid"
"$wrapper" --sleep 2>/dev/null &
pid=$!
for _ in $(seq 100); do [ -s "$work/build/java.pid" ] && break; sleep 0.05; done
[ "$(cat "$work/build/java.pid")" = "$pid" ] || fail "java runs in ./render's own process"
kill "$pid"
wait "$pid" 2>/dev/null || true
kill -0 "$pid" 2>/dev/null && fail "the renderer outlived ./render"
echo "wrapper: ok"
