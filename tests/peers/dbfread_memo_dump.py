#!/usr/bin/python3
"""Dumps the memos python3-dbfread reads from DBF tables, for comparison with our engine.

For every table (*.dbf, any case) below the folder named on the command line that has memo
fields (M, G, P, and B fields that are not 8-byte doubles) and a memo file, one line per memo
field of every record, tab-separated:
  MEMO  <path>  <' ' or '*'><n>  <field number>  <memo class>  <hex of the memo bytes>
n counts live records, then deleted ones, from 1, as dbfread returns them. The memo class is
dbfread's (TextMemo, PictureMemo, ObjectMemo, BinaryMemo for FoxPro; bytes for dBase; None when
the field has no memo); a memo dbfread cannot read gives ERROR and its message instead of hex.
  ERROR  <path>  <message>        when dbfread cannot read the table at all
"""
import os
import sys

try:
    import dbfread
except ImportError:
    print("NOPEER\tpython3-dbfread is not installed")
    sys.exit(0)


def is_memo_field(field):
    return field.type in "MGP" or (field.type == "B" and field.length != 8)


class MemoParser(dbfread.FieldParser):
    """Returns the raw memo bytes of memo fields (no text decoding) and nothing for the rest."""

    def field_type_supported(self, field_type):
        return True

    def parse(self, field, data):
        if not is_memo_field(field):
            return None
        try:
            memo = self.get_memo(self._parse_memo_index(data))
        except Exception as exc:  # the peer's own failure on this memo
            return ("ERROR", str(exc).replace("\t", " ").replace("\n", " "))
        return (type(memo).__name__, memo)


def dump(path):
    table = dbfread.DBF(path, load=False, ignore_missing_memofile=True, parserclass=MemoParser,
                        recfactory=lambda items: [v for _, v in items])
    memo_fields = [i for i, f in enumerate(table.fields) if is_memo_field(f)]
    if not memo_fields or table.memofilename is None:
        return
    rel = os.path.relpath(path, root)
    for flag, records in ((" ", iter(table)), ("*", iter(table.deleted))):
        for n, rec in enumerate(records, 1):
            for i in memo_fields:
                kind, memo = rec[i]
                value = memo if kind == "ERROR" else ("" if memo is None else bytes(memo).hex())
                print("MEMO\t%s\t%s%d\t%d\t%s\t%s" % (rel, flag, n, i + 1, kind, value))


root = sys.argv[1]
paths = []
for folder, _, files in os.walk(root):
    paths += [os.path.join(folder, f) for f in files if f.lower().endswith(".dbf")]
for path in sorted(paths):
    try:
        dump(path)
    except Exception as exc:  # the peer's own failure: reported, not fatal
        print("ERROR\t%s\t%s" % (os.path.relpath(path, root),
                                 str(exc).replace("\t", " ").replace("\n", " ")))
