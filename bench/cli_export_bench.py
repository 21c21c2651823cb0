#!/usr/bin/python3
"""Times orvanedbf-cli export (CSV) and cat on a generated 1,000,000-record table side by side
with GDAL's ogr2ogr -f CSV and python3-dbfread writing CSV, in one run, and prints the ratios.

Usage: bench/cli_export_bench.py [--cli PATH] [--records N] [--runs R] [--keep DIR]

The table has the layout of bench/bench_table.h (dBase III, 131-byte records, code page 1252):
  NAME C40 "Customer number <n>"  CITY C30 "Springfield"  CODE C10 "AB-12"
  AMOUNT N12.2 n * 1.25           QTY N8 n % 1000
  BORN D (1950 + n % 60)-(1 + n % 12)-(1 + n % 28)   ACTIVE L odd n   NOTE C21 "note"
Every tool writes its whole output to a file in the same temporary folder; the best of R runs
counts. Build orvanedbf-cli as Release first (build/helper-cli-bench or build/release).
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

FIELDS = [("NAME", "C", 40, 0), ("CITY", "C", 30, 0), ("CODE", "C", 10, 0),
          ("AMOUNT", "N", 12, 2), ("QTY", "N", 8, 0), ("BORN", "D", 8, 0),
          ("ACTIVE", "L", 1, 0), ("NOTE", "C", 21, 0)]


def make_table(path, records):
    header_length = 32 + 32 * len(FIELDS) + 1
    record_length = 1 + sum(f[2] for f in FIELDS)
    with open(path, "wb") as out:
        out.write(struct.pack("<BBBBIHH", 0x03, 126, 12, 13, records, header_length,
                              record_length))
        out.write(b"\0" * 17 + b"\x03" + b"\0" * 2)  # language driver 0x03: code page 1252
        for name, ftype, length, decimals in FIELDS:
            out.write(name.encode().ljust(11, b"\0") + ftype.encode() + b"\0" * 4 +
                      bytes([length, decimals]) + b"\0" * 14)
        out.write(b"\x0d")
        chunk = []
        for n in range(1, records + 1):
            chunk.append(" %-40.40s%-30.30s%-10.10s%12.2f%8d%04d%02d%02d%s%-21.21s" % (
                "Customer number %d" % n, "Springfield", "AB-12", n * 1.25, n % 1000,
                1950 + n % 60, 1 + n % 12, 1 + n % 28, "T" if n % 2 else "F", "note"))
            if len(chunk) == 10000:
                out.write("".join(chunk).encode("ascii"))
                chunk = []
        out.write("".join(chunk).encode("ascii"))
        out.write(b"\x1a")


DBFREAD_SCRIPT = r"""
import csv, sys
from dbfread import DBF
table = DBF(sys.argv[1], encoding="cp1252")
with open(sys.argv[2], "w", newline="", encoding="utf-8") as out:
    w = csv.writer(out)
    w.writerow(table.field_names)
    for record in table:
        w.writerow(list(record.values()))
"""


def time_command(argv, stdout_path, runs):
    best = None
    for _ in range(runs):
        with open(stdout_path, "wb") as out:
            start = time.perf_counter()
            done = subprocess.run(argv, stdout=out, stderr=subprocess.PIPE)
            seconds = time.perf_counter() - start
        if done.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (done.returncode, " ".join(argv),
                                              done.stderr.decode(errors="replace")))
        best = seconds if best is None else min(best, seconds)
    return best


def find_cli(root):
    for build in ("helper-cli-bench", "release", "bench", "dev"):
        path = os.path.join(root, "build", build, "src", "cli", "orvanedbf-cli")
        if os.access(path, os.X_OK):
            return path
    sys.exit("orvanedbf-cli not found; give --cli")


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli")
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--keep", help="write the table and outputs here and keep them")
    args = parser.parse_args()
    cli = args.cli or find_cli(root)
    folder = args.keep or tempfile.mkdtemp(prefix="orvane-cli-bench-")
    os.makedirs(folder, exist_ok=True)
    try:
        table = os.path.join(folder, "BENCH.DBF")
        start = time.perf_counter()
        make_table(table, args.records)
        print("table: %d records, %.1f MB, generated in %.1f s" % (
            args.records, os.path.getsize(table) / 1e6, time.perf_counter() - start))

        out = lambda name: os.path.join(folder, name)
        script = out("dbfread_csv.py")
        with open(script, "w") as f:
            f.write(DBFREAD_SCRIPT)
        devnull = os.devnull
        cases = [
            ("orvanedbf-cli export (CSV)", [cli, "export", table, out("cli.csv")], devnull),
            ("orvanedbf-cli cat", [cli, "cat", table], out("cat.csv")),
            ("ogr2ogr -f CSV", ["ogr2ogr", "-f", "CSV", out("ogr.csv"), table], devnull),
            ("python3-dbfread to CSV", ["/usr/bin/python3", script, table, out("dbfread.csv")],
             devnull),
        ]
        results = []
        for name, argv, stdout_path in cases:
            if shutil.which(argv[0]) is None and not os.access(argv[0], os.X_OK):
                print("%-28s skipped: %s not installed" % (name, argv[0]))
                continue
            if argv[0] == "ogr2ogr" and os.path.exists(argv[3]):
                os.remove(argv[3])
            seconds = time_command(argv, stdout_path, args.runs)
            results.append((name, seconds))

        base = dict(results).get("orvanedbf-cli export (CSV)")
        cat = dict(results).get("orvanedbf-cli cat")
        print("%-28s %9s %10s %12s %9s" % ("tool", "seconds", "records/s", "vs export", "vs cat"))
        for name, seconds in results:
            print("%-28s %9.2f %10.0f %11.2fx %8.2fx" % (
                name, seconds, args.records / seconds, seconds / base if base else 0,
                seconds / cat if cat else 0))
        print("(ratios: the tool's time divided by the time of orvanedbf-cli export / cat; "
              "above 1 means slower than ours)")
    finally:
        if not args.keep:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
