#include "dataset/table_restructure.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <set>

#include "dataset/copy_to_dbf.h"
#include "dataset/db_types.h"
#include "dataset/display_format.h"
#include "dataset/field.h"
#include "dataset/table_create.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/dbf_date.h"
#include "engine/core/text.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using TRenames = std::vector<std::pair<std::string, std::string>>;

bool IsNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Walks the words of an expression outside its literals ("..", '..', [..]) and answers the text
// with each word replaced by map(word).
template <typename Map>
std::string MapWords(const std::string& expr, Map map) {
  std::string out;
  size_t i = 0;
  while (i < expr.size()) {
    const char c = expr[i];
    if (c == '"' || c == '\'' || c == '[') {
      const char close = c == '[' ? ']' : c;
      const size_t end = expr.find(close, i + 1);
      const size_t stop = end == std::string::npos ? expr.size() : end + 1;
      out.append(expr, i, stop - i);
      i = stop;
    } else if (IsNameChar(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      size_t end = i;
      while (end < expr.size() && IsNameChar(expr[end])) ++end;
      // A word after "->" or "." names an alias's field or a member, not a field of this table.
      const bool qualified =
          (i >= 1 && expr[i - 1] == '.') || (i >= 2 && expr.compare(i - 2, 2, "->") == 0);
      const std::string word = expr.substr(i, end - i);
      out += qualified ? word : map(word);
      i = end;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool SameName(const std::string& a, const std::string& b) {
  return UpperText(a) == UpperText(b);
}

std::string Trimmed(std::string text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

std::string TrimmedRight(std::string text) {
  TrimRightSpaces(text);
  return text;
}

// A number with '.' as its point, or in the locale's form.
bool ParseAnyNumber(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const char* first = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  const auto result = std::from_chars(first, end, value);
  if (result.ec == std::errc() && result.ptr == end && std::isfinite(value)) return true;
  return TryTextToFloat(text, value);
}

std::string NumberText(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

bool IsNumberType(char t) {
  return t == 'N' || t == 'F' || t == 'I' || t == 'B' || t == 'Y';
}

bool IsTextType(char t) {
  return t == 'C' || t == 'M' || t == 'V';
}

std::string IsoDate(double serial) {
  return FormatDayNumber(DayNumberFromDateSerial(serial), "yyyy-mm-dd");
}

// A date typed as yyyy-mm-dd, yyyymmdd or in the locale's short date format.
bool ParseAnyDate(const std::string& text, int32_t& day) {
  int y = 0, m = 0, d = 0;
  char tail = 0;
  if ((std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) == 3 ||
       (text.size() == 8 && std::sscanf(text.c_str(), "%4d%2d%2d%c", &y, &m, &d, &tail) == 3)) &&
      IsValidDate(y, m, d)) {
    day = EncodeDayNumber(y, m, d);
    return true;
  }
  return TryParseDate(text, day);
}

bool FalseWord(const std::string& text) {
  static const std::set<std::string> kWords = {
      "F", "N", "FALSE", "NO", ".F.",
      // no and false in Russian, as read from code page 1251 or 866 (UTF-8 here)
      "\xD0\x9D", "\xD0\x9D\xD0\x95\xD0\xA2", "\xD0\x9B", "\xD0\x9B\xD0\x9E\xD0\x96\xD0\xAC"};
  return kWords.count(UpperUtf8(text)) > 0;
}

[[noreturn]] void ConversionFailed(const std::string& field, const std::string& reason, int recNo) {
  DatabaseError(FormatMessage(kMsgConversionError, {field}) + "\r" + reason + " (record " +
                std::to_string(recNo) + ")");
}

// The value of the old field as text SetFieldTyped takes for the new field's type; nullopt
// leaves the new field empty.
std::optional<std::string> ConvertedText(const TField& old, char from, const TxbStructField& to,
                                         int recNo) {
  if (old.IsNull()) return std::nullopt;
  const char t = to.Type;
  const auto fail = [&](const std::string& why) -> std::string {
    ConversionFailed(to.Name, why, recNo);
  };
  if (IsTextType(t)) {
    if (from == 'L') return std::string(old.AsBoolean() ? "T" : "F");
    return TrimmedRight(old.AsString());
  }
  if (IsNumberType(t)) {
    if (IsTextType(from)) {
      const std::string text = Trimmed(old.AsString());
      double value = 0;
      if (!text.empty() && !ParseAnyNumber(text, value)) return fail("'" + text + "' is no number");
      return NumberText(value);
    }
    if (from == 'L') return std::string(old.AsBoolean() ? "1" : "0");
    if (from == 'D' || from == 'T' || IsNumberType(from)) return NumberText(old.AsFloat());
    return std::nullopt;
  }
  if (t == 'D' || t == 'T') {
    double serial = 0;
    if (IsTextType(from)) {
      const std::string text = Trimmed(old.AsString());
      int32_t day = 0;
      if (text.empty()) return std::nullopt;
      if (ParseAnyDate(text, day)) return FormatDayNumber(day, "yyyy-mm-dd");
      if (t == 'T' && TryParseDateTime(text, serial))
        return FormatDateTime("yyyy-mm-dd hh:nn:ss", serial);
      return fail("'" + text + "' is no date");
    }
    if (from == 'D' || from == 'T' || IsNumberType(from))
      serial = old.AsDateTime();
    else
      return std::nullopt;
    if (IsNumberType(from)) serial = old.AsFloat();
    if (DayNumberFromDateSerial(serial) == 0) return fail(NumberText(serial) + " is no date");
    return t == 'D' ? IsoDate(serial) : FormatDateTime("yyyy-mm-dd hh:nn:ss", serial);
  }
  if (t == 'L') {
    if (IsTextType(from)) {
      const std::string text = Trimmed(old.AsString());
      if (text.empty()) return std::nullopt;
      return std::string(FalseWord(text) ? "F" : "T");
    }
    if (from == 'L') return std::string(old.AsBoolean() ? "T" : "F");
    if (IsNumberType(from)) return std::string(old.AsFloat() != 0 ? "T" : "F");
    return std::nullopt;
  }
  if ((t == 'G' || t == 'W' || t == 'Q') && from == t) return old.AsString();
  return std::nullopt;
}

// How one field of the new table is filled.
struct TFieldMove {
  const TxbStructField* To = nullptr;
  const TField* From = nullptr;
  char FromType = 'C';
  bool RawText = false;  // C to C: the bytes, cut to the new width
};

std::vector<TFieldMove> PlanMoves(TxbTable& source, const std::vector<TxbStructField>& fields) {
  std::vector<TFieldMove> moves;
  for (const TxbStructField& f : fields) {
    if (f.OldName.empty() || f.Name.empty()) continue;
    TFieldMove move;
    move.To = &f;
    move.From = &source.FieldByName(f.OldName);
    move.FromType = FileTypeOf(source, UpperText(f.OldName));
    move.RawText = move.FromType == 'C' && f.Type == 'C';
    moves.push_back(move);
  }
  return moves;
}

void CopyRecord(TxbTable& source, TxbTable& target, const std::vector<TFieldMove>& moves,
                int recNo) {
  target.Append();
  for (const TFieldMove& m : moves) {
    // A null stays null in a field that may hold one (its null flag, not blanks or a 0).
    if (m.To->Nullable && source.FieldNullFlag(UpperText(m.To->OldName))) {
      target.SetFieldNull(UpperText(m.To->Name));
      continue;
    }
    if (m.RawText) {
      std::string raw = source.GetFieldRaw(UpperText(m.To->OldName));
      if (raw.size() > static_cast<size_t>(m.To->Length))
        raw.resize(static_cast<size_t>(m.To->Length));
      target.SetFieldRaw(UpperText(m.To->Name), raw);
      continue;
    }
    const std::optional<std::string> text = ConvertedText(*m.From, m.FromType, *m.To, recNo);
    if (!text) continue;
    try {
      target.SetFieldTyped(UpperText(m.To->Name), *text);
    } catch (const std::exception& error) {
      ConversionFailed(m.To->Name, error.what(), recNo);
    }
  }
  target.Post();
  if (source.IsDeleted()) target.Delete();
}

// A tag of a compound file named after a renamed field takes the field's new name. Only a
// whole name counts: replacing parts of names would turn a tag PAID into PAKEY when ID becomes
// KEY, or make a name longer than a tag name may be. A single-index file's tag is its file's
// name, which stays.
std::string RenameTagOfField(const TxbTagDefinition& plan, const TRenames& renames) {
  const TxbIndexKind kind = IndexKindOfExtension(plan.File);
  if (kind != TxbIndexKind::CDX && kind != TxbIndexKind::MDX) return plan.Name;
  for (const auto& [from, to] : renames)
    if (SameName(plan.Name, from)) return UpperText(to);
  return plan.Name;
}

std::vector<TxbTagDefinition> PlanTags(const TxbTable& table,
                                       const std::vector<TxbStructField>& fields) {
  TRenames renames;
  std::vector<std::string> dropped;
  std::set<std::string> kept;
  for (const TxbStructField& f : fields) {
    if (f.OldName.empty()) continue;
    kept.insert(UpperText(f.OldName));
    if (UpperText(f.OldName) != UpperText(f.Name)) renames.emplace_back(f.OldName, f.Name);
  }
  for (int i = 0; i < table.FieldCount(); ++i) {
    const std::string& name = table.Fields(i).FieldName();
    if (kept.count(UpperText(name)) == 0) dropped.push_back(name);
  }
  std::vector<TxbTagDefinition> tags;
  for (int n = 1; n <= table.IndexCount(); ++n) {
    TxbTagDefinition plan = TagDefinition(table, n);
    plan.File = fs::path(plan.File).filename().string();
    bool usesDropped = plan.Key == "-777" || table.Cursor()->TagByOrdinal(n)->KeyFallback();
    for (const std::string& name : dropped)
      usesDropped =
          usesDropped || ExpressionUsesField(plan.Key, name) || ExpressionUsesField(plan.For, name);
    if (usesDropped) continue;
    plan.Key = RenameFieldsInExpression(plan.Key, renames);
    plan.For = RenameFieldsInExpression(plan.For, renames);
    plan.Name = RenameTagOfField(plan, renames);
    tags.push_back(plan);
  }
  return tags;
}

std::vector<std::string> FieldLines(const std::vector<TxbStructField>& fields) {
  std::vector<std::string> lines;
  for (const TxbStructField& f : fields)
    lines.push_back(f.Name + ";" + std::string(1, f.Type) + ";" + std::to_string(f.Length) + ";" +
                    std::to_string(f.Decimals) + (f.Nullable ? ";N" : ""));
  return lines;
}

// The table is open again when this ends, whatever happened.
class TReopenGuard {
 public:
  explicit TReopenGuard(TxbTable& table) : FTable(table) {}
  ~TReopenGuard() {
    try {
      if (!FTable.Active()) FTable.Open();
    } catch (const std::exception&) {  // the caller's error is the one to report
    }
  }
  TReopenGuard(const TReopenGuard&) = delete;
  TReopenGuard& operator=(const TReopenGuard&) = delete;

 private:
  TxbTable& FTable;
};

std::string Join(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

void CopyRecords(TxbTable& source, TxbTable& target, const std::vector<TxbStructField>& fields) {
  const std::vector<TFieldMove> moves = PlanMoves(source, fields);
  target.SetUseDeleted(true);
  source.SetUseDeleted(true);
  for (source.First(); !source.Eof(); source.Next())
    CopyRecord(source, target, moves, source.RecNo());
}

// A tag whose key no longer compiles (a field it uses changed its type) fails the whole
// change, naming the tag: the user decides whether to drop it first.
void MakeTags(TxbTable& target, const std::vector<TxbTagDefinition>& tags) {
  for (const TxbTagDefinition& tag : tags) {
    int collation = tag.Collation;
    try {
      target.Cursor()->CreateIndex(tag.File, tag.Name, collation,
                                   tag.Ascending ? kIndexAscending : kIndexDescending,
                                   tag.Unique ? 0 : 1, tag.For, tag.Key);
    } catch (const std::exception& error) {
      DatabaseError(FormatMessage(kMsgTagNotMade, {tag.Name, tag.Key}) + "\r" + error.what());
    }
  }
}

}  // namespace

char FileTypeOf(const TxbTable& table, const std::string& name) {
  for (const TxbFieldDesc& desc : table.Cursor()->FieldDescs())
    if (desc.Name == name && (desc.FileType == 'V' || desc.FileType == 'Q' || desc.FileType == 'W'))
      return desc.FileType;
  return table.FieldTypeByName(name);
}

TxbTagDefinition TagDefinition(const TxbTable& table, int n) {
  const TxbIndexTag* tag = table.Cursor() ? table.Cursor()->TagByOrdinal(n) : nullptr;
  if (tag == nullptr) return TxbTagDefinition{};
  // The index layer may report the name in another letter case than the file on disk has;
  // CDX and IDX files keep a descending order as a reversed tag.
  return {table.Cursor()->ResolveIndexPath(tag->IndexFile().FileName()),
          tag->TagName(),
          tag->KeyExpr(),
          tag->ForExpr(),
          tag->Unique(),
          !tag->Descending() && !tag->Reversed(),
          table.IndexCollation(n)};
}

bool ExpressionUsesField(const std::string& expr, const std::string& name) {
  bool used = false;
  MapWords(expr, [&](const std::string& word) {
    used = used || SameName(word, name);
    return word;
  });
  return used;
}

std::string RenameFieldsInExpression(const std::string& expr, const TRenames& renames) {
  return MapWords(expr, [&](const std::string& word) {
    for (const auto& [from, to] : renames)
      if (SameName(word, from)) return UpperText(to);
    return word;
  });
}

void RestructureTable(TxbTable& table, const std::vector<TxbStructField>& fields) {
  if (!table.Active() || !table.Exclusive() || table.ReadOnly())
    DatabaseError(kMsgRestructureNeedsExclusive);
  if (table.State() != TDataSetState::dsBrowse) table.Cancel();
  table.SetIndexName("");
  const std::string path = table.FileName();
  const std::string folder = fs::path(path).parent_path().string();
  const std::string oldMemo = table.MemoFileName();
  const std::vector<TxbTagDefinition> tags = PlanTags(table, fields);
  std::vector<std::string> oldFiles;
  for (int n = 1; n <= table.IndexCount(); ++n)
    oldFiles.push_back(table.Cursor()->ResolveIndexPath(table.IndexFileOf(n)));
  const bool useDeleted = table.UseDeleted();

  TReopenGuard reopen(table);
  TxbTableRewrite rewrite(path);
  TxbTable target;
  target.SetDatabaseName(rewrite.Folder());
  target.SetTableName(fs::path(rewrite.Add(path)).filename().string());
  target.SetExclusive(true);
  // The commit flushes every new file once; a flush per record would only cost time.
  target.SetAutoFlush(false);
  target.AutoOpenIndexes = false;
  TxbTableCreate create;
  create.CreateFields = FieldLines(fields);
  create.DbfTable = &target;
  create.DbfType = table.MatchingDbfType();
  create.CodePage = table.CodePage();
  create.Execute();
  std::string newMemo = target.MemoFileName();
  if (!newMemo.empty()) rewrite.Add(Join(folder, fs::path(newMemo).filename().string()));
  CopyRecords(table, target, fields);
  table.SetUseDeleted(useDeleted);
  std::set<std::string> newFiles;
  for (const TxbTagDefinition& tag : tags)
    if (newFiles.insert(tag.File).second) rewrite.Add(Join(folder, tag.File));
  MakeTags(target, tags);
  target.Close();
  table.Close();
  rewrite.Commit();
  // Companions the new table no longer has: a memo file when no memo field is left, the
  // single-index files of tags that were not made again.
  std::error_code ignored;
  if (!oldMemo.empty() && newMemo.empty()) fs::remove(oldMemo, ignored);
  for (const std::string& file : oldFiles)
    if (newFiles.count(fs::path(file).filename().string()) == 0) fs::remove(file, ignored);
  std::vector<std::string> keep;
  for (const std::string& file : table.IndexFiles())
    if (newFiles.count(fs::path(file).filename().string()) > 0) keep.push_back(file);
  table.SetIndexFiles(keep);
  table.Open();
}

}  // namespace orvane
