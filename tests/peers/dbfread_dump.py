#!/usr/bin/python3
"""Dumps what python3-dbfread reads from DBF tables, for comparison with our engine.

For every table (*.dbf, any case) below the folder named on the command line, one line per fact, tab-separated:
  TABLE  <path>  <version byte>  <header length>  <record length>  <code page or 0>
  FIELD  <name or - when not ASCII>  <type>  <length>  <decimals>
  REC    <' ' or '*'>  <hex of each C, N, F, D and L field, in field order>
  ERROR  <path>  <message>
Records are raw bytes (no decoding), live records first, then deleted ones.
"""
import os
import sys

try:
    import dbfread
except ImportError:
    print("NOPEER\tpython3-dbfread is not installed")
    sys.exit(0)

COMPARED = set("CNFDL")


class AnyTypeParser(dbfread.FieldParser):
    """Raw reads need no parser; accept every type letter so that odd tables still dump."""

    def field_type_supported(self, field_type):
        return True


def dump(path):
    table = dbfread.DBF(path, raw=True, load=False, ignore_missing_memofile=True, parserclass=AnyTypeParser,
                        char_decode_errors="replace", recfactory=lambda items: [v for _, v in items])
    header = table.header
    codepage = table.encoding[2:] if table.encoding.startswith("cp") else "0"
    print("TABLE\t%s\t%d\t%d\t%d\t%s" % (os.path.relpath(path, root), header.dbversion,
                                          header.headerlen, header.recordlen, codepage))
    keep = []
    for i, field in enumerate(table.fields):
        name = field.name if field.name.isascii() and field.name.isprintable() else "-"
        print("FIELD\t%s\t%s\t%d\t%d" % (name or "-", field.type, field.length, field.decimal_count))
        if field.type in COMPARED:
            keep.append(i)
    for flag, records in ((" ", iter(table)), ("*", iter(table.deleted))):
        for rec in records:
            print("REC\t" + flag + "".join("\t" + rec[i].hex() for i in keep))


root = sys.argv[1]
paths = []
for folder, _, files in os.walk(root):
    paths += [os.path.join(folder, f) for f in files if f.lower().endswith(".dbf")]
for path in sorted(paths):
    try:
        dump(path)
    except Exception as exc:  # the peer's own failure: reported, not fatal
        print("ERROR\t%s\t%s" % (os.path.relpath(path, root), str(exc).replace("\t", " ").replace("\n", " ")))
