#!/usr/bin/env bash
# Pictures of the windows for a person to look at (not tests): every test program's
# DISABLED_Screenshot cases and the picture tools (call lists, mobile windows, statistics chart),
# run under a virtual X display, save their PNG files into the folder given (default: shots/ in
# the build folder).
# Usage: bash scripts/screenshots.sh [folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KLV_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-$build/shots}")
mkdir -p "$out"
cmake --build "$build" --parallel "$(nproc)" --target all main_list_screenshots main_mobile_screenshots \
    chart_screenshots >/dev/null
export KLV_SCREENSHOT_DIR="$out" KLV_SHOTS="$out" KLV_TEST_MODE=1 QT_QPA_PLATFORM=xcb
run() { xvfb-run -a -s "-screen 0 1400x1000x24" "$@"; }
for program in "$build"/tests/*_test_* "$build"/tests/*_guitest_*; do
    [[ -x "$program" && -f "$program" ]] || continue
    cases=$(QT_QPA_PLATFORM=offscreen "$program" --gtest_list_tests --gtest_also_run_disabled_tests \
        --gtest_filter='*.DISABLED_Screenshot*' 2>/dev/null | grep -c DISABLED_Screenshot || true)
    ((cases)) || continue
    echo "$(basename "$program")"
    run "$program" --gtest_also_run_disabled_tests --gtest_filter='*.DISABLED_Screenshot*' >/dev/null
done
for tool in main_list_screenshots main_mobile_screenshots; do
    echo "$tool"
    run "$build/tests/$tool" >/dev/null
done
echo chart_screenshots
run "$build/tests/chart_screenshots" "$out" >/dev/null
ls "$out"
