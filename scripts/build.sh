#!/usr/bin/env bash
# Configures and builds everything into build/ (programs and libraries in build/bin/).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KLV_BUILD_DIR:-$root/build}
# CI (CI=true) fails on any compiler warning; a local build shows them and goes on. KLV_WERROR=ON
# or OFF decides either way.
werror=OFF
[[ "${CI:-}" == "true" ]] && werror=ON
werror=${KLV_WERROR:-$werror}
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${KLV_BUILD_TYPE:-RelWithDebInfo} -DKLV_WERROR="$werror" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
