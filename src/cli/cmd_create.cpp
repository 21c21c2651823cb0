/*
 * Creates an empty xBase table of one of four flavours from --type and repeated --field
 * definitions. Each definition is split on ';' and checked against the chosen flavour's allowed
 * field types and length ranges, and duplicate names are refused case-insensitively. Only after
 * all checks pass does a table builder receive the fields in order and Build the file. A requested
 * code page is checked for a language-driver mark first and written by reopening the built file.
 */
#include <charconv>
#include <set>
#include <vector>

#include "cli/commands.h"
#include "engine/core/file.h"
#include "engine/core/text.h"
#include "engine/table/language_driver.h"
#include "engine/table/table_builder.h"

namespace orvane::cli {

const char* const kCreateHelp =
    "Usage: orvanedbf-cli create TABLE --type dbase3|dbase4|foxpro2|vfp\n"
    "                            --field NAME;TYPE[;LEN[;DEC]]... [--codepage N] [--overwrite]\n"
    "\n"
    "Creates a new, empty table (and its empty memo file when it has M or G fields).\n"
    "\n"
    "  --type T        dbase3 (dBase III), dbase4 (dBase IV), foxpro2 (FoxPro 2.x) or vfp\n"
    "                  (Visual FoxPro)\n"
    "  --field DEF     one field, repeated in field order: a name of up to 10 letters, digits\n"
    "                  and underscores starting with a letter; a type; the length and the\n"
    "                  decimals where the type has them. Types: C (LEN 1..254), N and F\n"
    "                  (LEN 1..20, DEC below LEN - 1), D, L, M; G in FoxPro tables; I, B, Y,\n"
    "                  T in Visual FoxPro tables. Quote each DEF: ';' ends a shell command.\n"
    "  --codepage N    mark the table's text as code page N (for example 1252 or 866);\n"
    "                  without it the table carries no mark\n"
    "  --overwrite     replace an existing table of that name\n";

namespace {

// One --type choice: the name accepted on the command line, the builder's table type and the
// field-type letters that flavour allows.
struct TTypeChoice {
  const char* name;
  TCreateDbfType type;
  const char* fieldTypes;
};

constexpr TTypeChoice kTypes[] = {{"dbase3", TCreateDbfType::DbaseIII, "CNFDLM"},
                                  {"dbase4", TCreateDbfType::DbaseIV, "CNFDLM"},
                                  {"foxpro2", TCreateDbfType::FoxPro2, "CNFDLMG"},
                                  {"vfp", TCreateDbfType::VFP3, "CNFDLMGIBYT"}};

struct TFieldDef {
  std::string name;
  char type = 'C';
  int length = 0;
  int decimals = 0;
};

// Every separator starts a new part and empty parts are kept: 'A;N;5;' gives four parts, the last
// one empty, which DefNumber then refuses.
std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(sep, start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Parses the whole text as an int within [minimum, maximum]; trailing characters, an empty text or
// a value out of range raise EUsage, so both '10x' and '' fail.
int DefNumber(const std::string& def, const std::string& text, int minimum, int maximum) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
    throw EUsage("create: field '" + def + "': '" + text + "' is no number from " +
                 std::to_string(minimum) + " to " + std::to_string(maximum));
  return value;
}

// ASCII only: a letter first, then letters, digits or underscores, 1 to 10 characters in all.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > 10) return false;
  if (!((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

TFieldDef ParseFieldDef(const std::string& def, const TTypeChoice& choice) {
  const std::vector<std::string> parts = Split(def, ';');
  if (parts.size() < 2 || parts.size() > 4 || parts[1].size() != 1)
    throw EUsage("create: field '" + def + "' is no NAME;TYPE[;LEN[;DEC]]");
  TFieldDef f;
  f.name = parts[0];
  if (!ValidName(f.name)) throw EUsage("create: '" + f.name + "' is no valid field name");
  // The type letter is matched upper-cased, so 'c' is taken as 'C'.
  f.type = UpperText(parts[1])[0];
  if (std::string(choice.fieldTypes).find(f.type) == std::string::npos)
    throw EUsage("create: field type " + std::string(1, f.type) + " is not available in " +
                 choice.name + " tables");
  const bool sized = f.type == 'C' || f.type == 'N' || f.type == 'F';
  if (!sized) return f;  // the builders give the other types their fixed lengths
  if (parts.size() < 3) throw EUsage("create: field '" + def + "' needs a length");
  // C fields take a length of 1 to 254, N and F 1 to 20.
  f.length = DefNumber(def, parts[2], 1, f.type == 'C' ? 254 : 20);
  // Decimals are at most length minus 2 and never below 0, so N;5 allows DEC 0 to 3 and N;1 only
  // 0; C fields accept only 0.
  if (parts.size() == 4)
    f.decimals = DefNumber(def, parts[3], 0, f.type == 'C' ? 0 : std::max(0, f.length - 2));
  return f;
}

}  // namespace

int RunCreate(const TGlobalOptions&, TArgs& args) {
  std::string table, typeName;
  std::vector<std::string> defs;
  int codePage = 0;
  bool overwrite = false;
  while (!args.Done()) {
    std::string a = args.Next();
    if (a == "--type")
      typeName = args.Value(a);
    else if (a == "--field")
      defs.push_back(args.Value(a));
    else if (a == "--codepage")
      codePage = args.IntValue(a, 1);
    else if (a == "--overwrite")
      overwrite = true;
    else if (!a.empty() && a[0] == '-')
      throw EUsage("create: unknown option " + a);
    else if (table.empty())
      table = a;
    else
      throw EUsage("create: only one TABLE may be given");
  }
  if (table.empty()) throw EUsage("create: TABLE is missing");
  const TTypeChoice* choice = nullptr;
  // Matched exactly, so the type name is case-sensitive here.
  for (const TTypeChoice& c : kTypes)
    if (typeName == c.name) choice = &c;
  if (choice == nullptr) throw EUsage("create: --type must be dbase3, dbase4, foxpro2 or vfp");
  if (defs.empty()) throw EUsage("create: at least one --field is needed");
  std::vector<TFieldDef> fields;
  std::set<std::string> names;
  for (const std::string& def : defs) {
    fields.push_back(ParseFieldDef(def, *choice));
    // Names are compared upper-cased, so AMOUNT and Amount count as the same field.
    if (!names.insert(UpperText(fields.back().name)).second)
      throw EUsage("create: field " + fields.back().name + " is given twice");
  }
  const bool dBase4 = choice->type == TCreateDbfType::DbaseIV;
  // The dBase IV flag is passed because whether a code page has a mark depends on the table type;
  // 0 means no mark for this type.
  if (codePage != 0 && DriverOfCodePage(codePage, dBase4) == 0)
    throw EUsage("create: code page " + std::to_string(codePage) +
                 " cannot be marked in a table of this type");

  auto builder = NewDbfBuild(choice->type, table);
  // Checked before any field is added and before Build, so without --overwrite an existing table
  // stops the command here.
  if (FileExists(FindFileNoCase(ExpandFileName(builder->FileName()))) && !overwrite)
    throw EFailure("create: " + builder->FileName() + " exists (--overwrite replaces it)");
  for (const TFieldDef& f : fields) builder->AddField(f.name, f.type, f.decimals, f.length);
  builder->Build();
  if (codePage != 0) {
    // The builder is given no code page, so the mark is written afterwards on the built file.
    TxbFoxFile created(builder->FileName(), false, true);
    created.SetCodePage(codePage);
  }
  return 0;
}

}  // namespace orvane::cli
