#!/usr/bin/python3
"""Runs SQL queries with Python's sqlite3 over the rows python3-dbfread reads from every DBF
table of a folder: the peer result that our SQL tables are compared with.

Usage: sqlite_dbfread.py FOLDER QUERIES-FILE
The queries file holds one query a line. Each table is loaded into an in-memory SQLite table
named by the file's base name: live records only, dates as 'yyyy-mm-dd', date-times as
'yyyy-mm-dd hh:mm:ss', logicals 0/1, no value as NULL, memos as text. For each query the
output is a line "Q <n>", then one line per row, values tab-separated in the canonical form
of canonical() below (the test writes ours the same way).
"""
import datetime
import decimal
import os
import sqlite3
import sys

try:
    import dbfread
except ImportError:
    print("NOPEER\tpython3-dbfread is not installed")
    sys.exit(0)


def to_sql(value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, decimal.Decimal):
        return float(value)
    if isinstance(value, bytes):
        return value.decode("cp1252")
    return value


def canonical(value):
    if value is None:
        return "NULL"
    if isinstance(value, float):
        if value == int(value) and abs(value) < 1e15:
            return str(int(value))
        return "%.10g" % value
    return str(value)


def load(db, folder):
    for name in sorted(os.listdir(folder)):
        if not name.upper().endswith(".DBF"):
            continue
        table = dbfread.DBF(os.path.join(folder, name), encoding="cp1252", char_decode_errors="strict")
        fields = [f.name for f in table.fields]
        cols = ", ".join('"%s"' % f for f in fields)
        db.execute('CREATE TABLE "%s" (%s)' % (name[:-4], cols))
        marks = ", ".join("?" for _ in fields)
        for record in table:
            db.execute('INSERT INTO "%s" VALUES (%s)' % (name[:-4], marks),
                       [to_sql(record[f]) for f in fields])


def main():
    folder, queries = sys.argv[1], sys.argv[2]
    db = sqlite3.connect(":memory:")
    load(db, folder)
    with open(queries, encoding="utf-8") as f:
        for n, query in enumerate(line.rstrip("\n") for line in f):
            print("Q %d" % n)
            for row in db.execute(query):
                print("\t".join(canonical(v) for v in row))


main()
