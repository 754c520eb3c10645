#!/usr/bin/env bash
# Builds the headless tests (platform, table definitions, import and pricing, the batch program's
# core, the desktop program's core) with the address and undefined-behaviour sanitizers into
# build-asan/ and runs them: any memory fault or undefined behaviour fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KLV_ASAN_BUILD_DIR:-$root/build-asan}
headless='^(platform|dbstru|calc|batch|main)_test_'
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKLV_SANITIZE=ON >/dev/null
mapfile -t tests < <(ctest --test-dir "$build" -N -R "$headless" | sed -n 's/^ *Test *#[0-9]*: *//p')
((${#tests[@]})) || { echo "no headless tests found" >&2; exit 1; }
cmake --build "$build" --parallel "${KLV_JOBS:-$(nproc)}" --target "${tests[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure --parallel "${KLV_JOBS:-$(nproc)}" -R "$headless"
