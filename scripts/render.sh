#!/usr/bin/env bash
# Renders tape from the command line on a fresh Debian 12 machine: installs
# what is missing, configures once, builds the plug-in and gluvane-render
# when something changed, and runs gluvane-render with the arguments given,
# e.g.
#   bash scripts/render.sh -o tape.png
# Set-up and build print nothing unless they fail, when their output goes to
# standard error and the script stops: a run prints only the render's own
# lines, and --digest and --list-params print alone on standard output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLUVANE_BUILD_DIR:-$root/build}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Runs a set-up step with its output kept aside, shown only when it fails.
quietly() {
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "render.sh: failed: $*" >&2
    exit 1
  fi
}

quietly bash "$root/scripts/deps.sh"
# Configured once; the build configures again by itself when a CMake file
# changes, and builds only what changed.
if [ ! -f "$build/build.ninja" ]; then
  echo "render.sh: configuring and building in $build (the first time takes a few minutes)" >&2
  quietly cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
quietly cmake --build "$build" -j "$(nproc)" --target Gluvane gluvane-render
rm -f "$log"
trap - EXIT
exec "$build/src/gluvane-render" "$@"
