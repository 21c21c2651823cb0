#!/usr/bin/env bash
# Reads a 1,000,000-row CSV written by our export (the generated table of bench_table.h) with
# the source reader: counts it and converts it into a new DBF with orvanedbf-cli, side by side
# in one run with GDAL converting the same CSV into a DBF; prints wall-clock and CPU times,
# rows per second, peak memory and how many times faster our conversion is.
#
# Our export writes UTF-16; GDAL reads only 8-bit and UTF-8 text, so the file is also converted
# to UTF-8 (iconv) with the same SCHEMA.INI columns, and both programs convert that one. With
# --gigabyte the UTF-8 rows are repeated into a file of about 1 GB that is counted, to show
# that the reader streams (peak memory against file size).
#   bench/sources_vs_gdal.sh [build folder] [--gigabyte]
#   (default build/release; needs orvanedbf-cli and bench/export_bench built there, i.e.
#    -DCMAKE_BUILD_TYPE=Release -DORVANE_BUILD_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build="build/release"
gigabyte=0
for arg in "$@"; do
  if [ "$arg" = "--gigabyte" ]; then gigabyte=1; else build="$arg"; fi
done
cli="$PWD/$build/src/cli/orvanedbf-cli"
bench="$PWD/$build/bench/export_bench"
work="$(mktemp -d /tmp/orvane-sources-gdal-XXXXXX)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# "label" command...: one line of wall-clock, CPU and peak memory.
measure() {
  local label="$1"
  shift
  /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" >/dev/null
  read -r wall user sys peak <time.txt
  cpu=$(echo "$user + $sys" | bc -l)
  printf '%-44s %7.2f s  CPU %7.2f s  %11.0f rows/s  peak %6.0f MB\n' "$label" "$wall" "$cpu" \
    "$(echo "$rows / $wall" | bc -l)" "$(echo "$peak / 1024" | bc -l)"
  lastWall=$wall
  lastCpu=$cpu
}

"$bench" --make bench.dbf >/dev/null
rows=1000000
"$cli" export bench.dbf big.csv
iconv -f UTF-16 -t UTF-8 big.csv >big8.csv
# The same columns for the UTF-8 copy, in its own section.
awk 'BEGIN{RS="\r\n"} /^\[/{keep=($0=="[big.csv]")} keep && !/^\[/ {print}' SCHEMA.INI |
  sed 's/^CharacterSet=.*/CharacterSet=65001/' >section.txt
{ printf '[big8.csv]\r\n'; sed 's/$/\r/' section.txt; } >>SCHEMA.INI
printf 'CSV: %d rows, UTF-16 %.0f MB, UTF-8 %.0f MB\n' "$rows" \
  "$(echo "$(stat -c %s big.csv) / 1000000" | bc -l)" "$(echo "$(stat -c %s big8.csv) / 1000000" | bc -l)"

measure "ours: count big.csv (UTF-16)" "$cli" count big.csv
measure "ours: export big.csv big.dbf (UTF-16)" "$cli" export big.csv big.dbf
measure "ours: count big8.csv (UTF-8)" "$cli" count big8.csv
measure "ours: export big8.csv big8.dbf (UTF-8)" "$cli" export big8.csv big8.dbf
oursWall=$lastWall
oursCpu=$lastCpu
mkdir gdal
measure "GDAL: ogr2ogr -f \"ESRI Shapefile\" (UTF-8)" ogr2ogr -f "ESRI Shapefile" gdal/out.dbf big8.csv
printf 'DBF from CSV, ours against GDAL: %.1f times as fast (wall clock), %.1f times (CPU)\n' \
  "$(echo "$lastWall / $oursWall" | bc -l)" "$(echo "$lastCpu / $oursCpu" | bc -l)"
"$cli" count big8.dbf | sed 's/^/records in big8.dbf: /'

if [ "$gigabyte" = 1 ]; then
  head -n 1 big8.csv >giga.csv
  while [ "$(stat -c %s giga.csv)" -lt 1000000000 ]; do tail -n +2 big8.csv >>giga.csv; done
  rows=$(($(wc -l <giga.csv) - 1))
  { printf '[giga.csv]\r\n'; sed 's/$/\r/' section.txt; } >>SCHEMA.INI
  printf 'giga.csv: %d rows, %.0f MB\n' "$rows" "$(echo "$(stat -c %s giga.csv) / 1000000" | bc -l)"
  measure "ours: count giga.csv (UTF-8)" "$cli" count giga.csv
fi
