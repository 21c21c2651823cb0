#!/usr/bin/env bash
# Exports the generated 1,000,000-record table (bench_table.h) to CSV with our writer and with
# GDAL's ogr2ogr, and copies it into a new Visual FoxPro table, all in one run; prints the
# wall-clock and CPU times and how many times faster our CSV export is. CPU time is the fairer
# figure on a machine that is busy with other work.
#   bench/export_vs_gdal.sh [build folder]     (default build/bench; needs export_bench built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
bench="$build/bench/export_bench"
work="$(mktemp -d /tmp/orvane-export-gdal-XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bench" --make "$work/bench.dbf"
"$bench" "$work/bench.dbf" | tee "$work/ours.txt"

/usr/bin/time -f "%e %U %S" -o "$work/gdal-time.txt" ogr2ogr -f CSV "$work/gdal.csv" "$work/bench.dbf"
read -r gdalWall gdalUser gdalSys < "$work/gdal-time.txt"
megabytes=$(echo "$(stat -c %s "$work/bench.dbf") / 1000000" | bc -l)
gdalCpu=$(echo "$gdalUser + $gdalSys" | bc -l)
printf '%-24s %8.3f s  %8.1f MB/s  %10.0f records/s  (CPU %.3f s)\n' "GDAL ogr2ogr -f CSV" \
  "$gdalWall" "$(echo "$megabytes / $gdalWall" | bc -l)" "$(echo "1000000 / $gdalWall" | bc -l)" \
  "$gdalCpu"

oursWall=$(awk '/^CSV \(/ {print $3}' "$work/ours.txt")
oursCpu=$(sed -n 's/^CSV (.*CPU \([0-9.]*\) s)$/\1/p' "$work/ours.txt")
printf 'CSV, ours against GDAL: %.1f times as fast (wall clock), %.1f times (CPU)\n' \
  "$(echo "$gdalWall / $oursWall" | bc -l)" "$(echo "$gdalCpu / $oursCpu" | bc -l)"
