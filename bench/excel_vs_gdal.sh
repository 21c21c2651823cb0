#!/usr/bin/env bash
# Writes the generated 1,000,000-record table (bench_table.h) as an .xlsx and an .xls workbook
# (16 sheets) with our writers and as .xlsx with GDAL's ogr2ogr, each in a process of its own,
# all in one run; prints wall-clock and CPU time and peak memory (maximum resident set) of
# each, and how many times faster our workbooks are written than GDAL's. CPU time is the
# fairer figure on a machine that is busy with other work. First the time of taking the cell
# values alone (through the field objects and straight from the record bytes), the writers'
# own share of the work before the workbook library's.
#   bench/excel_vs_gdal.sh [build folder]     (default build/bench; needs export_bench built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
bench="$build/bench/export_bench"
work="$(mktemp -d /tmp/orvane-excel-gdal-XXXXXX)"
trap 'rm -rf "$work"' EXIT

"$bench" --make "$work/bench.dbf"

# Runs a command under /usr/bin/time; prints its line and leaves "wall cpu" in $work/<name>.
measure() {
  local name="$1"
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/$name.time" "$@" >/dev/null
  read -r wall user sys rss < "$work/$name.time"
  local cpu
  cpu=$(echo "$user + $sys" | bc -l)
  printf '%-22s %8.3f s  CPU %8.3f s  peak memory %7.1f MB\n' "$name" "$wall" "$cpu" \
    "$(echo "$rss / 1024" | bc -l)"
  echo "$wall $cpu" > "$work/$name"
}

"$bench" "$work/bench.dbf" cells
measure "ours .xlsx" "$bench" "$work/bench.dbf" xlsx
measure "ours .xls" "$bench" "$work/bench.dbf" xls
measure "GDAL ogr2ogr -f XLSX" ogr2ogr -f XLSX "$work/gdal.xlsx" "$work/bench.dbf"

read -r gdalWall gdalCpu < "$work/GDAL ogr2ogr -f XLSX"
for name in "ours .xlsx" "ours .xls"; do
  read -r wall cpu < "$work/$name"
  printf '%s against GDAL XLSX: %.1f times as fast (wall clock), %.1f times (CPU)\n' "$name" \
    "$(echo "$gdalWall / $wall" | bc -l)" "$(echo "$gdalCpu / $cpu" | bc -l)"
done
