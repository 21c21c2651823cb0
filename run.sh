#!/usr/bin/env bash
# Installs what is missing, builds everything (Release, in build/release) and runs the project's
# main job: the viewer on the demo tables in samples/ (or on the file or folder given as the
# first argument). Without a display it says how to run the viewer anyway and runs the
# command-line tool on the sample tables (or on the tables given as arguments) instead.
#   ./run.sh package   builds the Debian packages orvanedbf and orvanedbf-cli in build/release.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_ensure_packages "${ORVANE_BUILD_PACKAGES[@]}"
if [ "${1:-}" = "package" ]; then orvane_ensure_packages "${ORVANE_PACKAGE_PACKAGES[@]}"; fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs"

if [ "${1:-}" = "package" ]; then
  (cd build/release && cpack -G DEB)
  ls -l build/release/*.deb
  exit 0
fi

viewer=build/release/src/viewer/orvanedbf
cli=build/release/src/cli/orvanedbf-cli

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$viewer" "${1:-samples}"
fi

cat <<TEXT
No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer is not started.
To run it anyway:
  QT_QPA_PLATFORM=offscreen $viewer samples    (runs without showing a window)
  xvfb-run -a $viewer samples                  (a virtual X display; apt-get install xvfb)
Meanwhile, the command-line tool on the sample tables:

TEXT
if [ "$#" -gt 0 ]; then
  tables=("$@")
else
  mapfile -t tables < <(find samples -maxdepth 1 -iname '*.dbf' | sort)
fi
for t in "${tables[@]}"; do
  echo "== $t"
  "$cli" info "$t"
  echo "-- first records:"
  "$cli" cat "$t" --limit 5
  echo
done
