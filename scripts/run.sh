#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program on the build's own data folder
# (build/_data). Until the desktop program exists, the batch program is started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
bin=${KLV_BUILD_DIR:-$root/build}/bin
mkdir -p "$bin/../_data"
for program in klvmain klvbatch; do
  if [[ -x "$bin/$program" ]]; then
    exec "$bin/$program" "$@"
  fi
done
echo "No program has been built yet: the libraries and their tests are in place (see README)." >&2
