#!/usr/bin/env bash
# Renders every scene of host/scenes/Scenes.h anew into tests/golden: one PNG
# per scene and digests.txt, which Scenes.GoldenDigests compares with.
# Look at the PNGs before you commit them: the digests only say that pixels
# changed, the images show whether the change is the one you meant.
# Usage: scripts/update-goldens.sh [build dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-${GLUVANE_BUILD_DIR:-build}}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j4 --target gluvane-scenes Gluvane

plugin=$(find "$build/src" -maxdepth 1 -name 'Gluvane.so' -print -quit)
[ -n "$plugin" ] || { echo "no Gluvane.so in $build/src" >&2; exit 1; }

golden=tests/golden
staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
"$build/host/scenes/gluvane-scenes" "$plugin" --png "$staging" > "$staging/digests.txt"

# Replace the old set, so that a removed scene leaves no image behind
rm -f "$golden"/*.png
for f in "$staging"/*.png; do
  install -m 644 "$f" "$golden/"
done
install -m 644 "$staging/digests.txt" "$golden/digests.txt"

echo "Wrote $(wc -l < "$golden/digests.txt") scenes to $golden."
echo "Look at the PNGs before you commit them:"
git status --short -- "$golden"
