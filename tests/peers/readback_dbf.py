#!/usr/bin/python3
"""Prints every field value python3-dbf reads from one table, for read-back tests.

Same lines and normalisation as readback_dbfread.py: V <record from 1> <field> <value>.
A table python3-dbf cannot open gives one line NOTABLE <its message>, a value it fails on
!ERROR.
"""
import datetime
import decimal
import sys

try:
    import dbf
except ImportError:
    print("NOPEER\tpython3-dbf is not installed")
    sys.exit(0)


def norm(ftype, value):
    if value is None or value is dbf.Null:
        return ""
    if ftype in "MGP" and isinstance(value, (bytes, str)):
        raw = value.encode("latin-1") if isinstance(value, str) else bytes(value)
        return raw.hex()
    if isinstance(value, (bool, dbf.Logical)):
        if value is dbf.Unknown or value == dbf.Unknown:
            return ""
        return "T" if value else "F"
    if isinstance(value, (datetime.datetime, dbf.DateTime)):
        return "" if not value else value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, (datetime.date, dbf.Date)):
        return "" if not value else value.strftime("%Y-%m-%d")
    if isinstance(value, (int, float, decimal.Decimal)):
        return "%.6f" % float(value)
    return str(value).rstrip(" ")


try:
    table = dbf.Table(sys.argv[1], codepage="cp1252")
    table.open(dbf.READ_ONLY)
except Exception as exc:  # the peer cannot open this kind of table at all
    print("NOTABLE\t%s" % str(exc).replace("\n", " "))
    sys.exit(0)
for n, rec in enumerate(table, 1):
    for name in table.field_names:
        ftype = chr(table.field_info(name).field_type)
        try:
            value = norm(ftype, rec[name])
        except Exception:  # the peer's own failure on this field
            value = "!ERROR"
        print("V\t%d\t%s\t%s" % (n, name.upper(), value))
table.close()
