#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz and runs each for a
# bounded time (FUZZ_SECONDS, 60 by default), starting from its saved corpus.
# New inputs go to a scratch corpus, not into the repository; a crash leaves
# its input in build-fuzz/artifacts and fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${FUZZ_SECONDS:-60}"
targets=(check_las header_update tamsift_run tamsift_model sorts)

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DVELTRAX_BUILD_FUZZ=ON -DVELTRAX_BUILD_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

artifacts="$PWD/build-fuzz/artifacts"
mkdir -p "$artifacts"
# The targets' scratch files on a memory file system where there is one.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
for target in "${targets[@]}"; do
  work="$PWD/build-fuzz/corpus/$target"
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  if ! build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "$work" "fuzz/corpus/$target" \
       > "build-fuzz/$target.log" 2>&1; then
    tail -n 60 "build-fuzz/$target.log"
    echo "fuzz_$target failed: its input is in $artifacts"
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" "build-fuzz/$target.log" || true
done
