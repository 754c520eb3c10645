#!/usr/bin/env bash
# Configures and builds into build/ (programs and libraries in build/bin/): everything, or only
# the targets named (with what they need), as in: bash scripts/build.sh klvmain klvbatch
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KLV_BUILD_DIR:-$root/build}
# CI (CI=true) fails on any compiler warning; a local build shows them and goes on. KLV_WERROR=ON
# or OFF decides either way. Release by default (a debug-info build of every test is about 8 GB on
# disk, this one about 0.5 GB); KLV_BUILD_TYPE=RelWithDebInfo for a build to debug or profile.
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
werror=${KLV_WERROR:-$werror}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KLV_BUILD_TYPE:-Release} -DKLV_WERROR="$werror" >/dev/null
if (($#)); then
  cmake --build "$build" --parallel "$(nproc)" --target "$@"
else
  cmake --build "$build" --parallel "$(nproc)"
fi
