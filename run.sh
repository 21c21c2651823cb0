#!/usr/bin/env bash
# Installs what is missing, builds Release in build/release and runs the project's main job:
# the command-line tool on the sample tables in samples/ (or on the tables given as arguments).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
orvane_ensure_packages "${ORVANE_BUILD_PACKAGES[@]}"

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_TESTS=OFF
cmake --build build/release -j "$jobs" --target orvanedbf-cli

cli=build/release/src/cli/orvanedbf-cli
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
