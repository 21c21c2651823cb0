/*
 * Checks a field list given as text lines and creates a DBF table from it. Each line is parsed by
 * ParseFieldLine and checked by CheckFieldLine against what the chosen DBF type allows. Its name
 * is then turned into the table's name bytes and tested for duplicates, all before any file is
 * written. Execute needs an assigned, closed DbfTable. It resolves the target path, asks before
 * overwriting, builds the file, marks its code page when one is set, and opens the table.
 */
#include "dataset/table_create.h"

#include <charconv>
#include <filesystem>
#include <set>

#include "dataset/db_types.h"
#include "dataset/progress.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/file.h"
#include "engine/table/language_driver.h"

namespace orvane {
namespace {

// Names longer than this many bytes are cut by TableFieldName.
constexpr size_t kMaxNameBytes = 10;
constexpr int kMaxCharLength = 65535;
constexpr int kMaxNumericLength = 20;

bool ReadInt(std::string_view text, int& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must be the number: "12" passes, while "12a", " 12" and "" fail.
  return result.ec == std::errc() && result.ptr == end;
}

std::string_view NextPart(std::string_view& rest, bool& found) {
  const size_t semi = rest.find(';');
  found = semi != std::string_view::npos;
  const std::string_view part = found ? rest.substr(0, semi) : rest;
  // Without ';' the whole rest is the part and rest becomes empty, so later calls give empty parts
  // with found false.
  rest = found ? rest.substr(semi + 1) : std::string_view();
  return part;
}

bool IsFixedWidthType(char letter) {
  // Only C, N, F, V and Q have their width checked. Every other letter is accepted whatever its
  // length and decimals.
  return letter != 'C' && letter != 'N' && letter != 'F' && letter != 'V' && letter != 'Q';
}

constexpr int kMaxVarLength = 254;

[[noreturn]] void RaiseLine(size_t index, const std::string& line, const std::string& reason) {
  DatabaseError(std::string(kMsgFieldListInvalid) + " - line " + std::to_string(index + 1) + " \"" +
                line + "\": " + reason);
}

// The name bytes a line gets in the table: upper-case, in the code page of the names, cut.
std::string TableFieldName(const std::string& name, int codePage) {
  std::string bytes = EncodeFromUtf8(UpperUtf8(name), codePage);
  if (bytes.size() > kMaxNameBytes) bytes.resize(kMaxNameBytes);
  while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
  return bytes;
}

}  // namespace

bool ParseFieldLine(std::string_view line, TxbFieldLine& field, std::string& reason) {
  // Trailing blanks, tabs, line ends and ';' are stripped first, so "AMOUNT;N;10;2;" parses like
  // "AMOUNT;N;10;2". As a result, found is true after the decimals only when a non-empty part
  // follows.
  while (!line.empty() && (line.back() == ' ' || line.back() == ';' || line.back() == '\t' ||
                           line.back() == '\r' || line.back() == '\n'))
    line.remove_suffix(1);
  std::string_view rest = line;
  bool found = false;
  const std::string_view name = NextPart(rest, found);
  if (!found) {
    reason = "name, type, length and decimals must be separated by ';'";
    return false;
  }
  if (name.empty()) {
    reason = "the name is empty";
    return false;
  }
  const std::string_view type = NextPart(rest, found);
  if (type.size() != 1) {
    reason = "the type must be one letter";
    return false;
  }
  const std::string_view length = NextPart(rest, found);
  if (!found || !ReadInt(length, field.Length)) {
    reason = "the length must be an integer followed by the decimals";
    return false;
  }
  const std::string_view decimals = NextPart(rest, found);
  if (decimals.empty() || !ReadInt(decimals.substr(0, 3), field.Decimals)) {
    reason = "the decimals must be an integer";
    return false;
  }
  // Example: "NOTE;c;20;0;N" gives the name NOTE, type 'C' after upper-casing, length 20, decimals
  // 0, and nullable.
  field.Nullable = rest == "N" || rest == "n" || rest == "NULL" || rest == "null";
  if (found && !field.Nullable) {
    reason = "the last part, when there is one, must be N (the field takes null values)";
    return false;
  }
  field.Name = std::string(name);
  field.Type = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
  return true;
}

bool DbfTypeHasFieldType(TCreateDbfType type, char letter) {
  std::string_view letters;
  switch (type) {
    // Each DBF type lists the type letters it accepts, and each later list includes the earlier
    // one's letters.
    case TCreateDbfType::DbaseIII:
      letters = "CNDLM";
      break;
    case TCreateDbfType::DbaseIV:
      letters = "CNFDLM";
      break;
    case TCreateDbfType::FoxPro2:
      letters = "CNFDLMG";
      break;
    case TCreateDbfType::VFP3:
      letters = "CNFDLMGIBYTVQW";
      break;
  }
  return letters.find(letter) != std::string_view::npos;
}

const char* DbfTypeName(TCreateDbfType type) {
  switch (type) {
    case TCreateDbfType::DbaseIII:
      return "dBase III";
    case TCreateDbfType::DbaseIV:
      return "dBase IV";
    case TCreateDbfType::FoxPro2:
      return "FoxPro 2";
    case TCreateDbfType::VFP3:
      return "Visual FoxPro";
  }
  // Reached only for a value outside the enumerators.
  return "dBase III";
}

bool CheckFieldLine(TCreateDbfType type, const TxbFieldLine& field, std::string& reason) {
  if (!DbfTypeHasFieldType(type, field.Type)) {
    reason = std::string("a ") + DbfTypeName(type) + " table has no fields of type " + field.Type;
    return false;
  }
  if (field.Nullable && type != TCreateDbfType::VFP3) {
    reason = std::string("a ") + DbfTypeName(type) + " table has no null values";
    return false;
  }
  if (IsFixedWidthType(field.Type)) return true;
  if (field.Type == 'V' || field.Type == 'Q') {
    if (field.Length >= 1 && field.Length <= kMaxVarLength) return true;
    reason = "a varchar or varbinary field is 1 to 254 bytes wide";
    return false;
  }
  if (field.Type == 'C') {
    if (field.Length >= 1 && field.Length <= kMaxCharLength) return true;
    reason = "a character field is 1 to 65535 characters wide";
    return false;
  }
  if (field.Length < 1 || field.Length > kMaxNumericLength) {
    reason = "a numeric field is 1 to 20 characters wide";
    return false;
  }
  // This applies to N and F. Example: width 10 allows 0, or 1 to 8 decimals; width 2 allows only
  // 0, since 1 > 2 - 2.
  if (field.Decimals < 0 || (field.Decimals > 0 && field.Decimals > field.Length - 2)) {
    reason = "the decimals of a numeric field are 0, or 1 to its width - 2";
    return false;
  }
  return true;
}

TxbTableCreate::TxbTableCreate(std::string name) : FName(std::move(name)) {}

void TxbTableCreate::RaiseNamed(const char* message) const {
  DatabaseError(FName + ": " + message);
}

void TxbTableCreate::CheckTable() const {
  if (DbfTable == nullptr) RaiseNamed(kMsgTableNotAssigned);
  if (DbfTable->Active()) RaiseNamed(kMsgTableIsOpen);
}

std::string TxbTableCreate::TargetPath() const {
  std::string name = DbfTable->TableName();
  if (name.empty()) DatabaseError(kMsgTableNameMissing);
  const std::string folder = NormalizeDatabaseName(DbfTable->DatabaseName());
  if (std::filesystem::path(name).extension().empty()) {
    // An extension is added only when the name has none. It is ".dbf" when only a lower-case file
    // exists, else ".DBF". Example: a folder holding only orders.dbf gives "orders.dbf".
    const bool lowerExists =
        !FileExists(folder + name + ".DBF") && FileExists(folder + name + ".dbf");
    name += lowerExists ? ".dbf" : ".DBF";
  }
  // A name starting with '/' is used as it is. Any other name is joined to the normalized folder
  // by plain concatenation.
  return name.front() == '/' ? name : folder + name;
}

bool TxbTableCreate::MayOverwrite() const {
  if (AutoOverwrite || !FileExists(TargetPath())) return true;
  // Without AutoOverwrite, an existing file needs a Yes from the progress sink. With no sink the
  // answer is no, and Execute returns false.
  return Progress != nullptr && Progress->AskYesNo(kMsgTableExists);
}

void TxbTableCreate::BuildTable(const std::string& path) const {
  if (CreateFields.empty()) DatabaseError(kMsgFieldListInvalid);
  // A closed table reads as OEM text unless its header marks another code page.
  const int nameCodePage = CodePage != 0 ? CodePage : OemCodePage();
  uint8_t driver = 0;
  if (CodePage != 0) {
    // dBase IV numbers the code pages its own way; dBase III shares FoxPro's numbers.
    driver = DriverOfCodePage(CodePage, DbfType == TCreateDbfType::DbaseIV);
    // A driver of 0 means this code page has no mark in the chosen DBF type.
    if (driver == 0)
      DatabaseError("Code page " + std::to_string(CodePage) + " cannot be marked in a " +
                    DbfTypeName(DbfType) + " table");
  }
  std::vector<TxbFieldLine> fields(CreateFields.size());
  // The set holds the converted name bytes. Names that differ only in case, or that match after
  // the cut, collide: "CustomerName1" and "CUSTOMERNAM2" both become "CUSTOMERNA".
  std::set<std::string> names;
  for (size_t i = 0; i < CreateFields.size(); ++i) {
    std::string reason;
    TxbFieldLine& field = fields[i];
    if (!ParseFieldLine(CreateFields[i], field, reason) || !CheckFieldLine(DbfType, field, reason))
      RaiseLine(i, CreateFields[i], reason);
    field.Name = TableFieldName(field.Name, nameCodePage);
    if (field.Name.empty()) RaiseLine(i, CreateFields[i], "the name is empty");
    if (!names.insert(field.Name).second)
      RaiseLine(i, CreateFields[i],
                "an earlier line has the name " + DecodeToUtf8(field.Name, nameCodePage));
  }
  {
    // The builder is destroyed at the end of this block, before the file is opened again to write
    // the driver mark.
    std::unique_ptr<TxbDbfBuild> builder = NewDbfBuild(DbfType, path);
    builder->SetOemText(IsOemCodePage(nameCodePage));
    for (const TxbFieldLine& field : fields) {
      builder->AddField(field.Name, field.Type, field.Decimals, field.Length);
      if (field.Nullable) builder->SetLastFieldNullable();
    }
    builder->Build();
  }
  if (driver != 0) {
    TxbDbfFile table(path, false, true);
    table.SetLanguageDriver(driver);
  }
}

bool TxbTableCreate::Execute() {
  CheckTable();
  // Both settings are made before the overwrite question, so they stay set even when Execute
  // returns false.
  DbfTable->SilentIndexErrors = true;
  DbfTable->OutputFolderMode = true;
  if (!MayOverwrite()) return false;
  BuildTable(TargetPath());
  DbfTable->Open();
  return true;
}

}  // namespace orvane
