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
echo "Build and tests: ${SECONDS} s"

# The same suite again under the sanitizers, each in a build folder of its
# own: AddressSanitizer with UndefinedBehaviorSanitizer, then ThreadSanitizer
# (every render runs on the host's threads). A finding fails its test. No
# benchmarks and no Windows programs here; warnings are errors only in the
# build above (GCC's instrumentation makes it warn where the code is sound).
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for sanitizer in address,undefined thread; do
  started=$SECONDS
  dir=${build}-${sanitizer%%,*}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGLUVANE_SANITIZE="$sanitizer" \
    -DGLUVANE_BENCH=OFF -DGLUVANE_WINDOWS_CHECKS=OFF
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  echo "Build and tests under $sanitizer: $((SECONDS - started)) s"
done

# The fuzz targets (fuzz/): path data, SVG files and the options, each for
# 30 s under ASan and UBSan; a crash fails the run.
started=$SECONDS
bash scripts/fuzz.sh "$(realpath "$build/src/Gluvane.so")"
echo "Fuzz targets: $((SECONDS - started)) s"
