"""Reads a workbook with an independent reader and compares it with what the test expects.

    readback_workbook.py xls|xlsx WORKBOOK EXPECTED.json

xls files are read with xlrd, xlsx files with openpyxl. EXPECTED is a list of sheets:
{"name": ..., "cells": {"row,col": [kind, value]}, "widths": {"col": width}}, 0-based rows and
columns, widths in 1/256 of a character. Kinds: "s" text, "h" text in a bold font (labels),
"p" text that starts with the value, "n" number, "d" date serial (a date-formatted number),
"b" Boolean. Every non-empty cell of the workbook must be expected and every expected cell
found. Prints the first differences and exits 1 when there are any.
"""
import datetime
import json
import sys

EPOCH = datetime.datetime(1899, 12, 30)


def serial(value):
    if isinstance(value, datetime.datetime):
        return (value - EPOCH) / datetime.timedelta(days=1)
    if isinstance(value, datetime.time):
        return (value.hour * 3600 + value.minute * 60 + value.second +
                value.microsecond / 1e6) / 86400
    return (datetime.datetime(value.year, value.month, value.day) - EPOCH).days


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        cells = {}
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                kind = cell.ctype
                if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                font = book.font_list[book.xf_list[cell.xf_index].font_index]
                if kind == xlrd.XL_CELL_TEXT:
                    value = ["h" if font.bold else "s", cell.value]
                elif kind == xlrd.XL_CELL_NUMBER:
                    value = ["n", cell.value]
                elif kind == xlrd.XL_CELL_DATE:
                    value = ["d", cell.value]
                elif kind == xlrd.XL_CELL_BOOLEAN:
                    value = ["b", bool(cell.value)]
                else:
                    value = ["?", repr(cell.value)]
                cells["%d,%d" % (r, c)] = value
        widths = {str(c): info.width for c, info in sheet.colinfo_map.items()}
        sheets.append({"name": sheet.name, "cells": cells, "widths": widths})
    return sheets


def read_xlsx(path):
    import openpyxl
    from openpyxl.utils import get_column_letter
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                v = cell.value
                if v is None:
                    continue
                if isinstance(v, bool):
                    value = ["b", v]
                elif isinstance(v, (int, float)):
                    value = ["n", float(v)]
                elif isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                    value = ["d", serial(v)]
                else:
                    value = ["h" if cell.font.b else "s", v]
                cells["%d,%d" % (cell.row - 1, cell.column - 1)] = value
        widths = {}
        for c in range(sheet.max_column):
            dim = sheet.column_dimensions.get(get_column_letter(c + 1))
            if dim is not None and dim.width:
                widths[str(c)] = dim.width * 256
        sheets.append({"name": sheet.title, "cells": cells, "widths": widths})
    return sheets


def same(expected, found, width_tolerance):
    kind, value = expected
    if kind == "p":
        return found[0] == "s" and found[1].startswith(value)
    if kind != found[0]:
        return False
    if kind == "d":
        return abs(found[1] - value) < 1e-6
    return found[1] == value


def compare(expected, found, width_tolerance):
    problems = []
    if [s["name"] for s in expected] != [s["name"] for s in found]:
        problems.append("sheets %r, expected %r" % ([s["name"] for s in found],
                                                     [s["name"] for s in expected]))
    for want, got in zip(expected, found):
        for key in sorted(set(want["cells"]) | set(got["cells"])):
            w = want["cells"].get(key)
            g = got["cells"].get(key)
            if w is None or g is None or not same(w, g, width_tolerance):
                problems.append("%s!%s: found %r, expected %r" % (want["name"], key, g, w))
        for col, width in want.get("widths", {}).items():
            g = got["widths"].get(col)
            if g is None or abs(g - width) > width_tolerance:
                problems.append("%s column %s: width %r, expected %r" % (want["name"], col, g,
                                                                        width))
    return problems


def main():
    kind, path, expected_path = sys.argv[1:4]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    if kind == "xls":
        problems = compare(expected, read_xls(path), 0)
    else:
        # The writer adds the cell padding to the width it is given.
        problems = compare(expected, read_xlsx(path), 300)
    for problem in problems[:20]:
        print(problem)
    sys.exit(1 if problems else 0)


main()
