#!/usr/bin/env bash
# Set-up, build and the whole test suite, from a fresh Debian 12 machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh
bash scripts/check-format.sh

jobs=$(nproc)
build=${GLUVANE_BUILD_DIR:-build}
win_build=${GLUVANE_WIN_BUILD_DIR:-build-win}

# The Windows plug-in, cross-compiled first: the Linux tests check its binary.
cmake -S . -B "$win_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLUVANE_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build "$win_build" -j "$jobs" --target Gluvane
win_plugin=$(realpath "$win_build/src/Gluvane.dll")

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLUVANE_WERROR=ON \
  -DGLUVANE_WINDOWS_PLUGIN="$win_plugin"
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"

# The fuzz targets (fuzz/): path data, SVG files and the options, each for
# 30 s under ASan and UBSan; a crash fails the run.
bash scripts/fuzz.sh "$(realpath "$build/src/Gluvane.so")"
