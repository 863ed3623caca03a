#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang, ASan and UBSan, and runs
# each for GLUVANE_FUZZ_SECONDS (30) seconds from its seed files, all at
# once. A crash, a sanitizer report or a leak fails the run; the input that
# caused it is left in the build folder and named in the output.
# Usage: bash scripts/fuzz.sh [PLUGIN]   (PLUGIN: the Linux Gluvane.so for
# the options target; without it --set values are not checked)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${GLUVANE_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${GLUVANE_FUZZ_SECONDS:-30}
plugin=${1:-}

sanitize="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DGLUVANE_FUZZ=ON -DGLUVANE_TESTS=OFF -DGLUVANE_BENCH=OFF \
  -DCMAKE_C_FLAGS="$sanitize" -DCMAKE_CXX_FLAGS="$sanitize" >/dev/null
cmake --build "$build" -j "$(nproc)" --target PathDataFuzz SvgFileFuzz OptionsFuzz >/dev/null

declare -A seeds=([PathDataFuzz]=path [SvgFileFuzz]=svg [OptionsFuzz]=options)
pids=()
for target in PathDataFuzz SvgFileFuzz OptionsFuzz; do
  work="$build/runs/$target"
  rm -rf "$work" && mkdir -p "$work/corpus" "$work/crashes"
  # New inputs go to a scratch corpus; the seeds in the repository stay.
  GLUVANE_FUZZ_PLUGIN="$plugin" "$build/fuzz/$target" "$work/corpus" "fuzz/seeds/${seeds[$target]}" \
    -max_total_time="$seconds" -rss_limit_mb=4096 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$work/crashes/" >"$work/log" 2>&1 &
  pids+=($!)
done

failed=0
i=0
for target in PathDataFuzz SvgFileFuzz OptionsFuzz; do
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/runs/$target/log" | grep -o '[0-9]*$' || true)
    echo "fuzz: $target: ${runs:-?} inputs in ${seconds} s, no failure"
  else
    failed=1
    echo "fuzz: $target FAILED; its log, $build/runs/$target/log, ends:"
    tail -n 40 "$build/runs/$target/log"
    ls "$build/runs/$target/crashes"
  fi
  i=$((i + 1))
done
exit $failed
