#!/usr/bin/env bash
# Installs what is missing, builds the programs it starts, the web server and the libraries they
# load (the tests and benchmarks are left to scripts/test.sh), and starts the desktop program on
# the build's own data folder (build/_data). An empty data folder first gets the sample
# installation of sample/, whose calls the batch program imports and prices once before the
# desktop program starts, and whose web user sees them once build/bin/klvnet runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
# klvmain links the table definitions and pricing libraries and loads the department, chart,
# look-up and export libraries by name from its folder; klvnet brings its pages along.
bash "$root/scripts/build.sh" klvmain klvbatch klvdept klvchart klvlookup klvexport klvnet
bin=${KLV_BUILD_DIR:-$root/build}/bin
status=0
"$bin/klvmain" --install-sample "$root/sample" || status=$?
case $status in
  0) "$bin/klvbatch" /closeafter ;;  # the sample's calls: imported and priced
  2) ;;                              # the data folder holds tables: left as it is
  *) exit "$status" ;;
esac
exec "$bin/klvmain" "$@"
