#!/usr/bin/env bash
# Builds the whole project with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-asan and runs every test there. Any sanitizer report fails the
# step, also one from a child process whose exit status a test did not look
# at: the reports go to files, and any file is a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."

reports="$PWD/build-asan/sanitizer-reports"
cmake -S . -B build-asan -DVELTRAX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j2
rm -rf "$reports" && mkdir -p "$reports"

export ASAN_OPTIONS="log_path=$reports/asan:detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="log_path=$reports/ubsan:print_stacktrace=1:halt_on_error=1"
status=0
ctest --test-dir build-asan --output-on-failure --no-tests=error -j2 || status=$?

if compgen -G "$reports/*" >/dev/null; then
  echo "sanitizer reports:"
  cat "$reports"/*
  status=1
fi
exit "$status"
