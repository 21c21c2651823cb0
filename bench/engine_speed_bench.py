#!/usr/bin/python3
"""Times the walks of orvanedbf-cli on large generated tables against peers in the same run and
prints the ratios, the peak memory of every run (/usr/bin/time -v) and, with --strace, how many
pread/pwrite calls each of our runs makes (strace -c -f).

Usage: bench/engine_speed_bench.py [--cli PATH] [--records N] [--big] [--strace] [--keep DIR]

Tables (made in a temporary folder, removed afterwards unless --keep is given):
  bench.dbf   N records (default 1,000,000) in the dBase III layout, 131-byte records:
              NAME C40 "Customer number <n>"  CITY C30 "Springfield"
              CODE C10 "K" + 7 digits in a scattered order   AMOUNT N12.2 n * 1.25
              QTY N8 n % 1000   BORN D   ACTIVE L odd n   NOTE C21 "note"
  memo.dbf    N / 5 FoxPro 2 records (ID N8, NAME C20, TEXT M) with a .FPT of about
              1,000 bytes of memo text per record, written in record order as FoxPro writes it.
  --big       also big.dbf: bench.dbf's records repeated to 10 x N records; its rows are
              timed against the N-record rows (the goal is at most 11 x the time).

Rows (each with its peer in the same run):
  count --filter 'AMOUNT > 97732.5'   GDAL ogrinfo -sql "SELECT COUNT(*) ... WHERE ..."
  cat > /dev/null                     python3-dbfread to CSV
  export to CSV                       GDAL ogr2ogr -f CSV
  index create on CODE and on AMOUNT  every index kind (CDX IDX NTX NDX MDX)
  export memo.dbf to CSV              python3-dbfread to CSV
Build orvanedbf-cli as Release first (./run.sh builds build/release).
"""

import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FIELDS = [("NAME", "C", 40, 0), ("CITY", "C", 30, 0), ("CODE", "C", 10, 0),
          ("AMOUNT", "N", 12, 2), ("QTY", "N", 8, 0), ("BORN", "D", 8, 0),
          ("ACTIVE", "L", 1, 0), ("NOTE", "C", 21, 0)]
FILTER = "AMOUNT > 97732.5"

from cli_export_bench import DBFREAD_SCRIPT  # python3-dbfread writing CSV


def write_header(out, version, records, fields, language=0x03):
    header_length = 32 + 32 * len(fields) + 1
    record_length = 1 + sum(f[2] for f in fields)
    out.write(struct.pack("<BBBBIHH", version, 126, 12, 13, records, header_length,
                          record_length))
    out.write(b"\0" * 17 + bytes([language]) + b"\0" * 2)
    for name, ftype, length, decimals in fields:
        out.write(name.encode().ljust(11, b"\0") + ftype.encode() + b"\0" * 4 +
                  bytes([length, decimals]) + b"\0" * 14)
    out.write(b"\x0d")


def bench_record(n):
    code = "K%07d" % ((n * 7919) % 1000003)
    return " %-40.40s%-30.30s%-10.10s%12.2f%8d%04d%02d%02d%s%-21.21s" % (
        "Customer number %d" % n, "Springfield", code, n * 1.25, n % 1000,
        1950 + n % 60, 1 + n % 12, 1 + n % 28, "T" if n % 2 else "F", "note")


def make_table(path, records):
    with open(path, "wb") as out:
        write_header(out, 0x03, records, FIELDS)
        chunk = []
        for n in range(1, records + 1):
            chunk.append(bench_record(n))
            if len(chunk) == 10000:
                out.write("".join(chunk).encode("ascii"))
                chunk = []
        out.write("".join(chunk).encode("ascii"))
        out.write(b"\x1a")


def make_big_table(source, path, records, times):
    """The records of source repeated `times` times (the file is never kept)."""
    record_length = 1 + sum(f[2] for f in FIELDS)
    header_length = 32 + 32 * len(FIELDS) + 1
    with open(source, "rb") as src:
        src.seek(header_length)
        body = src.read(records * record_length)
    with open(path, "wb") as out:
        write_header(out, 0x03, records * times, FIELDS)
        for _ in range(times):
            out.write(body)
        out.write(b"\x1a")


def make_memo_table(path, records):
    """A FoxPro 2 table with a memo of 900 to 1,100 bytes per record, blocks of 64 bytes."""
    fields = [("ID", "N", 8, 0), ("NAME", "C", 20, 0), ("TEXT", "M", 10, 0)]
    block_size = 64
    fpt = os.path.splitext(path)[0] + ".fpt"
    next_block = 512 // block_size
    with open(path, "wb") as dbf, open(fpt, "wb") as memo:
        memo.write(b"\0" * 512)
        write_header(dbf, 0xF5, records, fields)
        rows = []
        for n in range(1, records + 1):
            text = ("Memo %d: " % n + "lorem ipsum dolor sit amet " * 40)[:900 + n % 200]
            data = text.encode("ascii")
            block = struct.pack(">II", 1, len(data)) + data
            block += b"\0" * (-len(block) % block_size)
            memo.write(block)
            rows.append(" %8d%-20.20s%10d" % (n, "Name %d" % n, next_block))
            next_block += len(block) // block_size
            if len(rows) == 10000:
                dbf.write("".join(rows).encode("ascii"))
                rows = []
        dbf.write("".join(rows).encode("ascii") + b"\x1a")
        memo.seek(0)
        memo.write(struct.pack(">I", next_block) + b"\0\0" + struct.pack(">H", block_size))


def timed(command, work, stdout=subprocess.DEVNULL):
    """Runs command under /usr/bin/time -v: (wall seconds, CPU seconds, peak MB, stdout)."""
    report = os.path.join(work, "time.txt")
    result = subprocess.run(["/usr/bin/time", "-v", "-o", report] + command, stdout=stdout,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr.decode(errors="replace")))
    text = open(report).read()
    user = float(re.search(r"User time \(seconds\): ([\d.]+)", text).group(1))
    system = float(re.search(r"System time \(seconds\): ([\d.]+)", text).group(1))
    wall_text = re.search(r"Elapsed \(wall clock\) time.*: ([\d:.]+)", text).group(1)
    wall = 0.0
    for part in wall_text.split(":"):
        wall = wall * 60 + float(part)
    peak = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024
    return wall, user + system, peak, result.stdout


def best(command, work, runs, stdout=subprocess.DEVNULL):
    """The fastest of `runs` runs (by CPU time: the fairer figure on a shared machine)."""
    results = [timed(command, work, stdout) for _ in range(runs)]
    return min(results, key=lambda r: r[1])


def syscalls(command, work):
    """pread64 and pwrite64 calls of one run, from strace -c."""
    report = os.path.join(work, "strace.txt")
    subprocess.run(["strace", "-c", "-f", "-o", report] + command, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    counts = {}
    for line in open(report):
        parts = line.split()
        if parts and parts[-1] in ("pread64", "pwrite64", "read", "write", "mmap", "munmap"):
            counts[parts[-1]] = int(parts[3])  # % time, seconds, usecs/call, calls
    return counts


def row(label, ours, peer=None, peer_label=""):
    line = "%-40s %7.3f s wall %7.3f s CPU %7.1f MB peak" % (label, ours[0], ours[1], ours[2])
    if peer is not None:
        line += " | %-22s %7.3f s CPU %7.1f MB | %5.1fx" % (
            peer_label, peer[1], peer[2], peer[1] / max(ours[1], 1e-3))
    print(line, flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", default=None)
    parser.add_argument("--records", type=int, default=1000000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--big", action="store_true")
    parser.add_argument("--strace", action="store_true")
    parser.add_argument("--no-peers", action="store_true")
    parser.add_argument("--strace-only", action="store_true",
                        help="only the strace counts (implies --strace)")
    parser.add_argument("--keep", default=None)
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cli = args.cli or os.path.join(root, "build/release/src/cli/orvanedbf-cli")
    if not os.access(cli, os.X_OK):
        sys.exit("orvanedbf-cli not found at %s: build it as Release first" % cli)
    work = args.keep or tempfile.mkdtemp(prefix="orvane-speed-")
    os.makedirs(work, exist_ok=True)
    try:
        run(args, cli, work)
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


def table_rows(args, cli, work, table, label, peers):
    """The rows of one table; answers {row name: (wall, cpu, peak)}."""
    figures = {}
    out = os.path.join(work, "out.csv")
    base = os.path.splitext(table)[0]

    ours = best([cli, "count", table, "--filter", FILTER], work, args.runs, subprocess.PIPE)
    peer = None
    if peers:
        peer = best(["ogrinfo", "-ro", "-q", "-sql", "SELECT COUNT(*) FROM %s WHERE %s" % (
            os.path.basename(base), FILTER), table], work, 1)
    row("%s count --filter" % label, ours, peer, "ogrinfo -sql COUNT(*)")
    print("    count printed", ours[3].decode().strip())
    figures["count"] = ours

    ours = best([cli, "cat", table], work, args.runs)
    peer = None
    if peers:
        peer = best(["/usr/bin/python3", "-c", DBFREAD_SCRIPT, table, out], work, 1)
    row("%s cat > /dev/null" % label, ours, peer, "dbfread to CSV")
    figures["cat"] = ours

    ours = best([cli, "export", table, out], work, args.runs)
    peer = None
    if peers:
        peer = best(["ogr2ogr", "-f", "CSV", os.path.join(work, "gdal.csv"), table], work, 1)
        os.remove(os.path.join(work, "gdal.csv"))
    row("%s export to CSV" % label, ours, peer, "ogr2ogr -f CSV")
    figures["export"] = ours

    for key in ("CODE", "AMOUNT"):
        cdx = None
        for ext in ("CDX", "IDX", "NTX", "NDX", "MDX"):
            index = "%s_%s.%s" % (base, key, ext.lower())
            ours = best([cli, "index", "create", table, "--tag", key, "--key", key,
                         "--file", index], work, args.runs)
            os.remove(index)
            cdx = cdx or ours
            line = "%s index create %s %s" % (label, key, ext)
            print("%-40s %7.3f s wall %7.3f s CPU %7.1f MB peak | %4.2f x CDX" % (
                line, ours[0], ours[1], ours[2], ours[1] / max(cdx[1], 1e-3)), flush=True)
            figures["index %s %s" % (key, ext)] = ours
    if os.path.exists(out):
        os.remove(out)
    return figures


def strace_rows(cli, work, table, memo, label):
    out = os.path.join(work, "out.csv")
    base = os.path.splitext(table)[0]
    runs = [("count --filter", [cli, "count", table, "--filter", FILTER]),
            ("cat", [cli, "cat", table]),
            ("index create CODE CDX", [cli, "index", "create", table, "--tag", "CODE", "--key",
                                       "CODE", "--file", base + "_strace.cdx"])]
    if memo:
        runs.append(("memo export", [cli, "export", memo, out]))
    for name, command in runs:
        counts = syscalls(command, work)
        print("strace %-5s %-24s pread64 %9d  pwrite64 %9d  read %7d  write %7d" % (
            label, name, counts.get("pread64", 0), counts.get("pwrite64", 0),
            counts.get("read", 0), counts.get("write", 0)), flush=True)
    for leftover in (base + "_strace.cdx", out):
        if os.path.exists(leftover):
            os.remove(leftover)


def run(args, cli, work):
    table = os.path.join(work, "bench.dbf")
    memo = os.path.join(work, "memo.dbf")
    if not os.path.exists(table):
        make_table(table, args.records)
    if not os.path.exists(memo):
        make_memo_table(memo, args.records // 5)
    peers = not args.no_peers
    if args.strace_only:
        strace_rows(cli, work, table, memo, "1x")
        if args.big:
            big = os.path.join(work, "big.dbf")
            make_big_table(table, big, args.records, 10)
            strace_rows(cli, work, big, None, "10x")
            os.remove(big)
        return
    print("bench.dbf %d records, %.0f MB; memo.dbf %d records, .FPT %.0f MB" % (
        args.records, os.path.getsize(table) / 1e6, args.records // 5,
        os.path.getsize(os.path.splitext(memo)[0] + ".fpt") / 1e6), flush=True)
    small = table_rows(args, cli, work, table, "1x", peers)

    out = os.path.join(work, "out.csv")
    ours = best([cli, "export", memo, out], work, args.runs)
    peer = None
    if peers:
        peer = best(["/usr/bin/python3", "-c", DBFREAD_SCRIPT, memo, out], work, 1)
    row("1x export memo table to CSV", ours, peer, "dbfread to CSV")
    os.remove(out)

    if args.strace:
        strace_rows(cli, work, table, memo, "1x")
    if args.big:
        big = os.path.join(work, "big.dbf")
        make_big_table(table, big, args.records, 10)
        print("big.dbf %d records, %.0f MB" % (10 * args.records, os.path.getsize(big) / 1e6),
              flush=True)
        large = table_rows(args, cli, work, big, "10x", False)
        for name, figures in large.items():
            print("10x/1x %-28s %5.1f x CPU time, peak %7.1f MB" % (
                name, figures[1] / max(small[name][1], 1e-3), figures[2]))
        if args.strace:
            strace_rows(cli, work, big, None, "10x")
        os.remove(big)


if __name__ == "__main__":
    main()
