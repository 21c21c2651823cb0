#!/usr/bin/python3
"""Prints every field value python3-dbfread reads from one table, for read-back tests.

One line per field of every live record, tab-separated: V <record from 1> <field> <value>.
Values are normalised so that peers can be compared: texts without trailing spaces, numbers
as %.6f, dates yyyy-mm-dd, date-times yyyy-mm-dd hh:mm:ss, logicals T or F, memo and general
fields as the hex of their bytes (text memos encoded back as Latin-1), no value as nothing,
a value dbfread fails on as !ERROR.
"""
import datetime
import decimal
import sys

try:
    import dbfread
except ImportError:
    print("NOPEER\tpython3-dbfread is not installed")
    sys.exit(0)


def norm(ftype, value):
    if value == "!ERROR":
        return value
    if value is None:
        return ""
    if ftype in "MGPB" and isinstance(value, (bytes, str)):
        raw = value.encode("latin-1") if isinstance(value, str) else bytes(value)
        return raw.hex()
    if isinstance(value, bool):
        return "T" if value else "F"
    if isinstance(value, datetime.datetime):
        return value.strftime("%Y-%m-%d %H:%M:%S")
    if isinstance(value, datetime.date):
        return value.strftime("%Y-%m-%d")
    if isinstance(value, (int, float, decimal.Decimal)):
        return "%.6f" % float(value)
    return str(value).rstrip(" ")


class TolerantParser(dbfread.FieldParser):
    """A field dbfread cannot parse prints as !ERROR instead of ending the dump."""

    def parse(self, field, data):
        try:
            return super().parse(field, data)
        except Exception:  # the peer's own failure on this field
            return "!ERROR"


table = dbfread.DBF(sys.argv[1], encoding="latin-1", load=False, parserclass=TolerantParser)
for n, rec in enumerate(table, 1):
    for field in table.fields:
        print("V\t%d\t%s\t%s" % (n, field.name, norm(field.type, rec[field.name])))
