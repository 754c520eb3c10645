#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libxkbcommon-dev libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libshp-dev libcups2-dev libcpp-httplib-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-format clang-tidy libclang-rt-14-dev
  python3 python3-xlrd python3-dbfread python3-aiosmtpd python3-html5lib python3-gi gir1.2-glib-2.0
  python3-selenium chromium-driver wrk libreoffice-calc-nogui libreoffice-base-drivers
  chromium xvfb xauth poppler-utils
  # What the programs really open, traced by a test that lays each name hostile.
  strace
  # A set clock for the real programs that tests start (the batch program's scheduled runs).
  libfaketime
  # The fonts every machine gets, so that a printout looks the same on each: a fresh machine has
  # exactly these, a developer's may have more.
  fonts-dejavu-core fonts-dejavu-extra fonts-droid-fallback fonts-lato fonts-noto-mono fonts-urw-base35
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
