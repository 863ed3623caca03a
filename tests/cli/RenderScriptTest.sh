#!/usr/bin/env bash
# scripts/render.sh as a user runs it again: with the build up to date it
# prints only the render's own lines; a build that fails shows its output
# and stops with an error before any render.
# Usage: RenderScriptTest.sh <repository> <build folder>
set -uo pipefail
root=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Run with the build up to date: the digest alone, and with the summary
GLUVANE_BUILD_DIR=$build bash "$root/scripts/render.sh" --size 64x36 --digest -q \
  >"$work/out" 2>"$work/err"
code=$?
[ "$code" -eq 0 ] || fail "quiet run exit $code: $(cat "$work/err")"
grep -Eqx '0 [0-9a-f]{16}' "$work/out" && [ "$(wc -l <"$work/out")" -eq 1 ] ||
  fail "quiet run printed on stdout: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "quiet run printed on stderr: $(cat "$work/err")"

GLUVANE_BUILD_DIR=$build bash "$root/scripts/render.sh" --size 64x36 --digest \
  >"$work/out" 2>"$work/err"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q '^gluvane-render: 1 frame, 64x36, 8-bit, ' "$work/err" ||
  fail "run printed more than its summary on stderr: $(cat "$work/err")"

# A build folder whose build fails
mkdir "$work/broken"
cat >"$work/broken/CMakeCache.txt" <<CACHE
CMAKE_GENERATOR:INTERNAL=Ninja
CMAKE_MAKE_PROGRAM:FILEPATH=$(command -v ninja)
CMAKE_PROJECT_NAME:STATIC=Gluvane
CMAKE_HOME_DIRECTORY:INTERNAL=$root
CACHE
cat >"$work/broken/build.ninja" <<'NINJA'
rule broken
  command = echo 'src/Gluvane/Broken.cpp:1:1: error: broken on purpose' && false
build Gluvane: broken
build gluvane-render: broken
NINJA
GLUVANE_BUILD_DIR=$work/broken bash "$root/scripts/render.sh" --size 64x36 --digest \
  >"$work/out" 2>"$work/err"
code=$?
[ "$code" -ne 0 ] || fail "a failing build ended with exit 0"
grep -q 'error: broken on purpose' "$work/err" || fail "the build's output was not shown: $(cat "$work/err")"
[ ! -s "$work/out" ] || fail "a failing build still rendered: $(cat "$work/out")"

exit $((failures > 0))
