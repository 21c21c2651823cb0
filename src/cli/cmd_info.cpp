/*
 * Prints a description of a table or of a text, HTML or XML source, either as aligned text or as
 * one JSON object. RunInfo first asks InputSourceKind whether the name, or --format, marks a
 * source file, and hands those to PrintSourceInfo. Otherwise it opens the table and passes it to
 * PrintText or PrintJson, which read the same header and field properties. Hex, FlagsText and
 * FileNameOnly format single values for these printers.
 */
#include <cstdio>
#include <iostream>
#include <sstream>

#include "cli/cli_output.h"
#include "cli/cli_sources.h"
#include "cli/commands.h"

namespace orvane::cli {

const char* const kInfoHelp =
    "Usage: orvanedbf-cli info TABLE [--json] [--format csv|tab|html|xml|cds|dbf]\n"
    "\n"
    "Describes a table: flavour, version byte, code page and language-driver byte, record\n"
    "count, header and record length, memo file and production index (and whether they are\n"
    "missing), and the fields (name, type, length, decimals, flags).\n"
    "\n"
    "For a text, HTML or XML file (by its extension, or --format): its kind, record count\n"
    "and the fields its reader makes of it (name, type, size).\n"
    "\n"
    "  --json     print the same as one JSON object\n"
    "  --format F read TABLE as this kind of file\n";

namespace {

// Prints at least two upper-case hex digits, so 0x3 gives "0x03" and 0x30 gives "0x30". It is used
// for single header bytes.
std::string Hex(unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", value);
  return buf;
}

// Each known flag bit adds a word and a space, and the last space is removed. For example, 0x03
// gives "system nullable". Bits above 0x08 are not shown, and 0 gives an empty string.
std::string FlagsText(uint8_t flags) {
  std::string out;
  if (flags & 0x01) out += "system ";
  if (flags & 0x02) out += "nullable ";
  if (flags & 0x04) out += "binary ";
  if (flags & 0x08) out += "autoincrement ";
  if (!out.empty()) out.pop_back();
  return out;
}

// Splits only at '/'. A path without one is returned whole.
std::string FileNameOnly(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void PrintText(TxbFoxFile& t) {
  std::ostream& o = std::cout;
  o << "Table:            " << t.Path() << "\n";
  o << "Type:             " << TableTypeName(t) << "\n";
  o << "Version:          " << Hex(t.Version()) << "\n";
  // A stored code page of 0 means the value shown was detected, not read from the header.
  o << "Code page:        " << t.CodePageInUse() << (t.CodePage() == 0 ? " (detected)" : "")
    << "\n";
  o << "Language driver:  " << Hex(t.LanguageDriver()) << "\n";
  o << "Records:          " << t.RecordCount() << "\n";
  o << "Header length:    " << t.HeaderLength() << "\n";
  o << "Record length:    " << t.RecordLength() << "\n";
  if (t.HasMemo())
    o << "Memo file:        " << FileNameOnly(t.MemoFileName())
      << (t.MemoMissing() ? " (missing)" : "") << "\n";
  if (t.ProductionFlag())
    o << "Production index: " << t.ProductionIndexName()
      << (t.ProductionIndexMissing() ? " (missing)" : "") << "\n";
  o << "Fields:           " << t.FieldCount() << "\n";
  for (const TxbFieldDesc& f : t.FieldDescs()) {
    char line[64];
    std::snprintf(line, sizeof line, "  %3d  ", f.Number);
    o << line << FieldNameText(f.Name);
    // Names are padded to 11 characters so the type column lines up. Longer names push the rest of
    // the line to the right.
    for (size_t pad = FieldNameText(f.Name).size(); pad < 11; ++pad) o << ' ';
    o << ' ' << f.FileType << ' ';
    std::snprintf(line, sizeof line, "%5d %3d", f.Length, f.Decimals);
    o << line;
    std::string flags = FlagsText(f.Flags);
    if (!flags.empty()) o << "  " << flags;
    o << "\n";
  }
}

// Builds the whole object in a string stream and writes it in one piece. Version and language
// driver are given as decimal numbers here, not hex.
void PrintJson(TxbFoxFile& t) {
  std::ostringstream o;
  o << "{\"table\":" << JsonString(t.Path()) << ",\"type\":" << JsonString(TableTypeName(t))
    << ",\"version\":" << static_cast<int>(t.Version()) << ",\"codePage\":" << t.CodePageInUse()
    << ",\"codePageDetected\":" << (t.CodePage() == 0 ? "true" : "false")
    << ",\"languageDriver\":" << static_cast<int>(t.LanguageDriver())
    << ",\"records\":" << t.RecordCount() << ",\"headerLength\":" << t.HeaderLength()
    << ",\"recordLength\":" << t.RecordLength() << ",\"memo\":";
  if (t.HasMemo())
    o << "{\"file\":" << JsonString(FileNameOnly(t.MemoFileName()))
      << ",\"missing\":" << (t.MemoMissing() ? "true" : "false") << "}";
  else
    o << "null";
  o << ",\"productionIndex\":";
  if (t.ProductionFlag())
    o << "{\"file\":" << JsonString(t.ProductionIndexName())
      << ",\"missing\":" << (t.ProductionIndexMissing() ? "true" : "false") << "}";
  else
    o << "null";
  o << ",\"fields\":[";
  for (const TxbFieldDesc& f : t.FieldDescs()) {
    // The comma is placed by field number, so the field numbered 1 gets none and each later one is
    // preceded by a comma.
    if (f.Number > 1) o << ",";
    o << "{\"name\":" << JsonString(FieldNameText(f.Name))
      << ",\"type\":" << JsonString(std::string(1, f.FileType)) << ",\"length\":" << f.Length
      << ",\"decimals\":" << f.Decimals << ",\"flags\":" << static_cast<int>(f.Flags) << "}";
  }
  // "indexes" is always written as an empty array.
  o << "],\"indexes\":[]}\n";
  std::cout << o.str();
}

}  // namespace

int RunInfo(const TGlobalOptions& options, TArgs& args) {
  std::string table;
  std::string format;
  bool json = false;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--json")
      json = true;
    else if (a == "--format")
      format = args.Value(a);
    else if (!a.empty() && a[0] == '-')
      throw EUsage("info: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("info: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("info: TABLE is missing");
  // A source-file kind is checked before the table is opened. Only a kind of None goes on to open
  // TABLE as a table.
  if (const TSourceFileKind kind = InputSourceKind("info", table, format);
      kind != TSourceFileKind::None)
    return PrintSourceInfo(table, kind, json);
  auto t = OpenTable(options, table, false);
  if (json)
    PrintJson(*t);
  else
    PrintText(*t);
  return 0;
}

}  // namespace orvane::cli
