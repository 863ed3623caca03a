#!/usr/bin/env bash
# Renders tape from the command line on a fresh Debian 12 machine: installs
# what is missing, builds the plug-in and gluvane-render, and runs
# gluvane-render with the arguments given, e.g.
#   bash scripts/render.sh -o tape.png
# Set-up and build output goes to standard error, so that --digest and
# --list-params print alone on standard output.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${GLUVANE_BUILD_DIR:-$root/build}

bash "$root/scripts/deps.sh" >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build" -j "$(nproc)" --target Gluvane gluvane-render >&2
exec "$build/src/gluvane-render" "$@"
