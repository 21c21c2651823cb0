#!/usr/bin/env bash
# SQL over a folder against the engine's own count and against GDAL, in one run, on a generated
# 1,000,000-record dBase III table with a CDX tag on CODE:
#   1. SELECT COUNT(*) ... WHERE AMOUNT > X through `orvanedbf-cli sql` against
#      `orvanedbf-cli count --filter 'AMOUNT > X'` and `ogrinfo -sql` (no index use anywhere);
#   2. 10,000 equality lookups on the indexed CODE field in one SQL statement (a join that
#      makes SQLite seek the tag once per key), as lookups per second.
# Prints wall-clock and CPU seconds; CPU time is the fairer figure on a busy machine.
#   bench/sql_vs_count.sh [build folder]     (default build/release; needs orvanedbf-cli built)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
cli="$PWD/$build/src/cli/orvanedbf-cli"
work="$(mktemp -d /tmp/orvane-sql-bench-XXXXXX)"
trap 'rm -rf "$work"' EXIT

# NAME C20, CODE C10 "K" + 7 digits, AMOUNT N12.2 = n * 1.25 mod 100000, QTY N8 = n % 1000.
/usr/bin/python3 - "$work/bench.dbf" <<'PY'
import struct, sys
n = 1000000
fields = [(b"NAME", b"C", 20, 0), (b"CODE", b"C", 10, 0), (b"AMOUNT", b"N", 12, 2), (b"QTY", b"N", 8, 0)]
reclen = 1 + sum(f[2] for f in fields)
hdrlen = 32 + 32 * len(fields) + 1
with open(sys.argv[1], "wb") as out:
    out.write(struct.pack("<BBBBIHH20x", 0x03, 124, 1, 2, n, hdrlen, reclen))
    for name, t, length, dec in fields:
        out.write(struct.pack("<11sc4xBB14x", name, t, length, dec))
    out.write(b"\r")
    chunk = []
    for i in range(1, n + 1):
        amount = (i * 1.25) % 100000
        chunk.append(b" %-20s%-10s%12.2f%8d" % (b"Customer %d" % i, b"K%07d" % i, amount, i % 1000))
        if len(chunk) == 10000:
            out.write(b"".join(chunk))
            chunk = []
    out.write(b"".join(chunk) + b"\x1a")
PY
"$cli" index create "$work/bench.dbf" --tag CODE --key CODE >/dev/null

timed() {  # label, command...: prints the result's last line and the times
  local label="$1"; shift
  /usr/bin/time -f "%e %U %S" -o "$work/time.txt" "$@" > "$work/out.txt"
  read -r wall user sys < "$work/time.txt"
  printf '%-34s %8.3f s wall  %8.3f s CPU   result %s\n' "$label" "$wall" \
    "$(echo "$user + $sys" | bc -l)" "$(tr -d '\r' < "$work/out.txt" | grep -E '[0-9]+ *$' | tail -1 | awk '{print $NF}')"
  echo "$wall $(echo "$user + $sys" | bc -l)" > "$work/last.txt"
}

timed "count --filter 'AMOUNT > 50000'" "$cli" count "$work/bench.dbf" --filter 'AMOUNT > 50000'
read -r countWall countCpu < "$work/last.txt"
timed "sql SELECT COUNT(*) ... > 50000" "$cli" sql "$work" \
  "SELECT COUNT(*) FROM bench WHERE AMOUNT > 50000"
read -r sqlWall sqlCpu < "$work/last.txt"
timed "ogrinfo -sql SELECT COUNT(*) ..." ogrinfo -ro -q -sql \
  "SELECT COUNT(*) FROM bench WHERE AMOUNT > 50000" "$work/bench.dbf"
read -r gdalWall gdalCpu < "$work/last.txt"
printf 'SQL against count --filter: %.2f x the time (wall), %.2f x (CPU)\n' \
  "$(echo "$sqlWall / $countWall" | bc -l)" "$(echo "$sqlCpu / $countCpu" | bc -l)"
printf 'SQL against GDAL: %.2f x the time (wall), %.2f x (CPU)\n' \
  "$(echo "$sqlWall / $gdalWall" | bc -l)" "$(echo "$sqlCpu / $gdalCpu" | bc -l)"

lookups="WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 10000)
  SELECT COUNT(*) FROM k JOIN bench b ON b.CODE = printf('K%07d', x * 97)"
timed "sql 10,000 lookups on CODE" "$cli" sql "$work" "$lookups"
read -r lookWall lookCpu < "$work/last.txt"
timed "sql the same, no lookups (baseline)" "$cli" sql "$work" \
  "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 10000) SELECT COUNT(*) FROM k"
read -r baseWall baseCpu < "$work/last.txt"
printf 'Lookups through SQL: %.0f per second (wall, start-up subtracted), %.0f (CPU)\n' \
  "$(echo "10000 / ($lookWall - $baseWall)" | bc -l)" "$(echo "10000 / ($lookCpu - $baseCpu)" | bc -l)"
