/*
 * Prints the records of a table, or of another kind of source, as CSV on standard output. After
 * the options are parsed, InputSourceKind picks the path. A text, HTML or XML source goes whole to
 * PrintSourceRecords, which accepts only the field list and the limit. An xBase table is opened
 * through the table handler, which gets its column list, deleted-record setting and filter before
 * the header row is written. The indexes and order are applied next, and the records are walked
 * from the first in the current order, buffered into large chunks.
 */
#include <iostream>

#include "cli/cli_handler.h"
#include "cli/cli_index.h"
#include "cli/cli_output.h"
#include "cli/cli_sources.h"
#include "cli/commands.h"
#include "cli/field_text.h"

namespace orvane::cli {

const char* const kCatHelp =
    "Usage: orvanedbf-cli cat TABLE [--fields A,B] [--filter EXPR] [--order TAG]\n"
    "                         [--index FILE]... [--deleted] [--limit N] [--recno] [--raw]\n"
    "                         [--format csv|tab|html|xml|cds|dbf]\n"
    "\n"
    "Prints the records as CSV (RFC 4180, UTF-8) on standard output, a header line of field\n"
    "names first. C fields are trimmed on the right, N and F as stored but trimmed, D as\n"
    "yyyy-mm-dd, L as T or F, T as yyyy-mm-ddThh:mm:ss, I, B and Y as numbers, M as the\n"
    "memo text, G and binary memos as their length in bytes.\n"
    "\n"
    "  --fields A,B   only these fields, in this order\n"
    "  --deleted      show deleted records too, with a column _DELETED (T or F)\n"
    "  --limit N      at most N records\n"
    "  --recno        a first column RECNO with the physical record number\n"
    "  --raw          field texts as stored, not decoded from the table's code page\n"
    "  --filter EXPR  only records for which the xBase expression is true\n"
    "  --order TAG    in the order of an index tag\n"
    "  --index FILE   open this index file too (repeatable)\n"
    "  --format F     read TABLE as this kind of file; text, HTML and XML files (also by\n"
    "                 their extension) print their values as their reader shows them, and\n"
    "                 take only --fields and --limit\n";

int RunCat(const TGlobalOptions& options, TArgs& args) {
  std::string table, fieldList, filter, order, format;
  std::vector<std::string> indexes;
  bool deleted = false, recno = false, raw = false;
  // -1 means no limit, because the loop below tests limit < 0; --limit 0 prints only the header
  // line.
  long long limit = -1;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--fields")
      fieldList = args.Value(a);
    else if (a == "--filter")
      filter = args.Value(a);
    else if (a == "--order")
      order = args.Value(a);
    else if (a == "--index")
      indexes.push_back(args.Value(a));
    else if (a == "--deleted")
      deleted = true;
    else if (a == "--limit")
      limit = args.IntValue(a, 0);
    else if (a == "--recno")
      recno = true;
    else if (a == "--raw")
      raw = true;
    else if (a == "--format")
      format = args.Value(a);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("cat: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("cat: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("cat: TABLE is missing");
  if (const TSourceFileKind kind = InputSourceKind("cat", table, format);
      kind != TSourceFileKind::None) {
    // These options need the table handler, so for a source they raise EUsage instead of being
    // ignored.
    if (!filter.empty() || !order.empty() || !indexes.empty() || deleted || recno || raw)
      throw EUsage("cat: a text, HTML or XML file takes only --fields and --limit");
    return PrintSourceRecords(table, kind, fieldList, limit);
  }

  // Through the table handler: deleted records, the filter (a bit set built first) and the
  // order of a tag (production index or --index) as the viewer shows them.
  auto t = OpenHandler(options, table, false);
  t->SetUseDeleted(deleted);
  std::vector<int> fields;
  // Without --fields every field is listed in file order, except that in Visual FoxPro tables a
  // field whose Flags have bit 0x01 set is left out; naming such a field in --fields still prints
  // it.
  if (fieldList.empty()) {
    for (const TxbFieldDesc& f : t->FieldDescs())
      if (!(t->IsVisualFoxPro() && (f.Flags & 0x01))) fields.push_back(f.Number);
  } else {
    for (const std::string& name : SplitFieldList(fieldList)) {
      int n = t->FieldNoByName(name);
      if (n == 0) t->FieldByNameTyped(name, 0);  // raises the engine's unknown-field error
      fields.push_back(n);
    }
  }
  if (!filter.empty()) {
    t->ActivateFilter(true);
    t->SetFilter(ExpressionTextForTable(*t, filter), false, true);
  }

  std::ostream& out = std::cout;
  std::vector<std::string> row;
  // The extra columns come first and in this order, RECNO then _DELETED, matching the values
  // pushed for each record in the loop.
  if (recno) row.push_back("RECNO");
  if (deleted) row.push_back("_DELETED");
  for (int n : fields) row.push_back(FieldNameText(t->FieldName(n)));
  WriteCsvRow(out, row);

  OpenHandlerIndexes(*t, indexes, !order.empty());
  if (!order.empty()) t->SetOrder(order, false);
  long long printed = 0;
  // Rows go out in pieces of about kOutputChunk bytes rather than field by field.
  constexpr size_t kOutputChunk = 256 * 1024;
  std::string chunk;
  // Stops at end of file or once limit rows are printed; with --limit 3 the loop ends after the
  // third printed row even if more records are visible.
  for (t->GoTo(kPosFirst); !t->Eof() && (limit < 0 || printed < limit); t->Skip(1)) {
    row.clear();
    if (recno) row.push_back(std::to_string(t->RecNo()));
    if (deleted) row.push_back(t->IsDeleted() ? "T" : "F");
    for (int n : fields) row.push_back(FieldText(*t, n, raw));
    AppendCsvRow(chunk, row);
    // A row is never split: the chunk goes out once it reaches 256 KiB, so it may end somewhat
    // over that size.
    if (chunk.size() >= kOutputChunk) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
      chunk.clear();
    }
    ++printed;
  }
  // Writes whatever is left after the last row, possibly nothing.
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  out.flush();
  return 0;
}

}  // namespace orvane::cli
