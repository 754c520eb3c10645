#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on the build's own data folder
# (build/_data). An empty data folder first gets the sample installation of sample/, whose calls
# the batch program imports and prices once before the desktop program starts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bin=${KLV_BUILD_DIR:-$root/build}/bin
status=0
"$bin/klvmain" --install-sample "$root/sample" || status=$?
case $status in
  0) "$bin/klvbatch" /closeafter ;;  # the sample's calls: imported and priced
  2) ;;                              # the data folder holds tables: left as it is
  *) exit "$status" ;;
esac
exec "$bin/klvmain" "$@"
