#!/usr/bin/python3
"""Prints every field value GDAL's ogrinfo reads from one table, for read-back tests.

Same lines and normalisation as readback_dbfread.py: V <record from 1> <field> <value>.
ogrinfo prints each feature as "OGRFeature(layer):<fid>" followed by "  NAME (Type) = value"
lines; dates come as yyyy/mm/dd, empty values as (null).
"""
import re
import shutil
import subprocess
import sys

if shutil.which("ogrinfo") is None:
    print("NOPEER\tGDAL's ogrinfo (gdal-bin) is not installed")
    sys.exit(0)

out = subprocess.run(["ogrinfo", "-ro", "-al", "-q", sys.argv[1]], capture_output=True,
                     text=True, encoding="latin-1", check=True).stdout
record = 0
line_re = re.compile(r"^  (\w+) \((\w+)(?:\(\d+(?:\.\d+)?\))?\) = (.*)$")
for line in out.splitlines():
    if line.startswith("OGRFeature("):
        record += 1
        continue
    m = line_re.match(line)
    if not m or record == 0:
        continue
    name, kind, value = m.groups()
    if value == "(null)":
        value = ""
    elif kind in ("Real", "Integer", "Integer64"):
        value = "%.6f" % float(value)
    elif kind == "Date":
        value = value.replace("/", "-")
    elif kind == "DateTime":
        value = value.replace("/", "-")
    else:
        value = value.rstrip(" ")
    print("V\t%d\t%s\t%s" % (record, name, value))
