// TxbTable: table information, code pages, field queries by name, maintenance and the folder
// question.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/code_page.h"
#include "engine/core/file.h"

namespace orvane {
namespace {

// Type letters that HasNonBasicFields accepts; kClassicTypes is the narrower set that
// HasExtendedFields accepts. For example, 'B' is basic but not classic, so a table with such a
// field is extended without being non-basic.
constexpr std::string_view kBasicTypes = "BCDFGILMNTY";
constexpr std::string_view kClassicTypes = "CDFGLMN";

// The name without its folder and last extension, e.g. "data/orders.dbf" gives "orders".
std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).stem().string();
}

// Case-insensitive equality for ASCII letters only: "Orders" equals "ORDERS", but bytes outside
// a–z are compared as they are, so accented letters that differ in case do not match.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// Raises kMsgDataSetClosed when the table is closed; otherwise it hands out the open handler for
// the operation that follows.
TxbTableCursor& TxbTable::OpenCursorOrRaise() const {
  if (FCursor == nullptr) DatabaseError(kMsgDataSetClosed);
  return *FCursor;
}

// An open table asks its handler. A closed one reads the first byte of the table file, and the
// result is 0 when the file cannot be opened or is empty. IsVisualFoxPro and IsFoxPro rely on this
// byte for closed tables.
uint8_t TxbTable::TableVersion() const {
  if (FCursor) return FCursor->Version();
  uint8_t version = 0;
  if (std::FILE* file = std::fopen(TablePath().c_str(), "rb")) {
    if (std::fread(&version, 1, 1, file) != 1) version = 0;
    std::fclose(file);
  }
  return version;
}

std::string TxbTable::TableTypeName() const {
  if (FCursor) return orvane::TableTypeName(*FCursor);
  const uint8_t version = TableVersion();
  // A zero version byte means the file could not be read, so no open is tried.
  if (version == 0) return "Unknown";
  // The flavour of a closed table comes from a short read-only open; what only an open table
  // can tell (the kind of index in use) is then unknown.
  try {
    TxbDbfFile table(TablePath(), true, false);
    const std::string name = orvane::TableTypeName(table);
    const int kind = table.IndexKind();
    // "Closed" also replaces the name when the read-only open cannot name the flavour, or when a
    // 0x03 version byte comes with a non-zero index kind.
    if (name == "Unknown" || (kind != 0 && version == 0x03)) return "Closed";
    return name;
  } catch (const std::exception&) {  // an unreadable file is simply not open
    return "Closed";
  }
}

// A closed table answers DbaseIII. Visual FoxPro is tested before FoxPro so that it wins. Without
// a production flag, memo kind 1 picks FoxPro2; with one, index kind 1 (CDX) picks FoxPro2 and
// kind 3 (MDX) picks DbaseIV.
TCreateDbfType TxbTable::MatchingDbfType() const {
  if (FCursor == nullptr) return TCreateDbfType::DbaseIII;
  if (FCursor->IsVisualFoxPro()) return TCreateDbfType::VFP3;
  if (FCursor->IsFoxPro()) return TCreateDbfType::FoxPro2;
  if (FCursor->IsDBase4()) return TCreateDbfType::DbaseIV;
  if (!FCursor->ProductionFlag())
    return FCursor->MemoKind() == 1 ? TCreateDbfType::FoxPro2 : TCreateDbfType::DbaseIII;
  switch (FCursor->IndexKind()) {
    case 1:
      return TCreateDbfType::FoxPro2;
    case 3:
      return TCreateDbfType::DbaseIV;
    default:
      return TCreateDbfType::DbaseIII;
  }
}

bool TxbTable::IsVisualFoxPro() const {
  if (FCursor) return FCursor->IsVisualFoxPro();
  const uint8_t v = TableVersion();
  // A closed table is judged by its version byte; IsFoxPro accepts this range and two more values.
  return v >= 0x30 && v <= 0x32;
}

bool TxbTable::IsFoxPro() const {
  if (FCursor) return FCursor->IsFoxPro();
  const uint8_t v = TableVersion();
  return (v >= 0x30 && v <= 0x32) || v == 0xF5 || v == 0xFB;
}

bool TxbTable::IsInDatabase() const {
  return FCursor && FCursor->IsInDatabase();
}

bool TxbTable::IsDBase4() const {
  // Index kind 3 (MDX) also counts as the dBase IV family. A closed table answers false here,
  // unlike IsVisualFoxPro, which reads the file.
  return FCursor && (FCursor->IsDBase4() || FCursor->IndexKind() == 3);
}

std::vector<std::string> TableFieldNames(const std::string& path) {
  // Opens the file itself, shared and read-only, so no TxbTable is needed; the names are decoded
  // from the ANSI code page to UTF-8.
  TxbFoxFile table(path, /*shared=*/true, /*readWrite=*/false);
  std::vector<std::string> names;
  // Field names are ANSI text of the table.
  for (const TxbFieldDesc& field : table.FieldDescs())
    names.push_back(DecodeToUtf8(field.Name, AnsiCodePage()));
  return names;
}

bool TxbTable::ReadAhead() const {
  return FCursor != nullptr && FCursor->ReadCacheOn();
}

void TxbTable::SetReadAhead(bool on) {
  if (FCursor != nullptr) FCursor->SetReadCache(on);
}

TxbReadAheadScope::TxbReadAheadScope(TDataSet& dataSet, bool on) {
  // Does nothing unless on is set and the dataset is a TxbTable with an open handler. Otherwise it
  // remembers the current read-cache state and switches the cache on until the scope ends.
  FTable = on ? dynamic_cast<TxbTable*>(&dataSet) : nullptr;
  if (FTable == nullptr || FTable->FCursor == nullptr) return;
  FHandler = FTable->FCursor.get();
  FWasOn = FTable->ReadAhead();
  FTable->SetReadAhead(true);
}

TxbReadAheadScope::~TxbReadAheadScope() {
  // The handler is the same while the table stays open; a walk does not close it.
  if (FHandler != nullptr && FTable->FCursor.get() == FHandler) FTable->SetReadAhead(FWasOn);
}

const TxbFieldDesc* TxbTable::FieldDescOf(const TField& field) const {
  const int n = DescNo(field);
  // A DescNo of zero or below means the field has no descriptor, and the result is nullptr.
  return n > 0 && FCursor != nullptr ? FCursor->FieldDesc(n) : nullptr;
}

int TxbTable::RecordLength() const {
  return FCursor ? FCursor->RecordLength() : 0;
}

int TxbTable::FieldDescCount() const {
  return FCursor ? FCursor->FieldCount() : 0;
}

std::string TxbTable::FileName() const {
  return FCursor ? FCursor->Path() : std::string();
}

std::string TxbTable::MemoFileName() const {
  return FCursor ? FCursor->MemoFileName() : std::string();
}

// True when path names the table file, its memo, its production index or any entry of FIndexFiles,
// compared through SameFile.
bool TxbTable::IsOwnFile(const std::string& path) const {
  if (SameFile(path, FileName()) || SameFile(path, MemoFileName()) ||
      SameFile(path, ProductionIndexName()))
    return true;
  for (const std::string& file : FIndexFiles)
    if (SameFile(path, file)) return true;
  return false;
}

std::string TxbTable::ProductionIndexName() const {
  return FCursor ? FCursor->ProductionIndexName() : std::string();
}

bool TxbTable::ProductionIndexMissing() const {
  return FCursor && FCursor->ProductionIndexMissing();
}

bool TxbTable::MemoMissing() const {
  return FCursor && FCursor->MemoMissing();
}

uint8_t TxbTable::LanguageDriver() const {
  return FCursor ? FCursor->LanguageDriver() : 0;
}

// Engine failures of the code-page setters reach callers as database errors.
void TxbTable::SetLanguageDriver(uint8_t driver) {
  // EDatabaseError is caught first so it passes through unchanged; any other std::exception
  // becomes a database error that carries its message.
  try {
    OpenCursorOrRaise().SetLanguageDriver(driver);
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& error) {
    DatabaseError(error.what());
  }
}

int TxbTable::DetectCodePage() {
  return FCursor ? FCursor->DetectCodePage() : 0;
}

int TxbTable::CodePage() const {
  return FCursor ? FCursor->CodePage() : 0;
}

void TxbTable::SetCodePage(int codePage) {
  try {
    OpenCursorOrRaise().SetCodePage(codePage);
  } catch (const EDatabaseError&) {
    throw;
  } catch (const std::exception& error) {
    DatabaseError(error.what());
  }
}

int TxbTable::CodePageInUse() const {
  return FCursor ? FCursor->CodePageInUse() : 0;
}

bool TxbTable::OemText() const {
  // A closed table counts as OEM text, so Translate converts even without a handler.
  return FCursor == nullptr || FCursor->OemText();
}

int TxbTable::IndexKind() const {
  return FCursor ? FCursor->IndexKind() : 0;
}

void TxbTable::SetIndexKind(const std::string& indexFileName) {
  OpenCursorOrRaise().SetIndexKind(indexFileName);
}

bool TxbTable::HasProductionIndex() const {
  return FCursor && FCursor->ProductionFlag();
}

void TxbTable::SetProductionFlag(bool flag) {
  OpenCursorOrRaise().SetProductionFlag(flag);
}

char TxbTable::FieldTypeByName(const std::string& name) const {
  // Names match exactly and case-sensitively; ' ' means the table is closed or no such field
  // exists.
  if (FCursor)
    for (const TxbFieldDesc& desc : FCursor->FieldDescs())
      if (desc.Name == name) return desc.Type;
  return ' ';
}

int TxbTable::FieldLengthByName(const std::string& name) const {
  if (FCursor)
    for (const TxbFieldDesc& desc : FCursor->FieldDescs())
      if (desc.Name == name) return desc.Raw[16];
  return 0;
}

int TxbTable::FieldDecimalsByName(const std::string& name) const {
  if (FCursor)
    for (const TxbFieldDesc& desc : FCursor->FieldDescs())
      if (desc.Name == name) return desc.Raw[17];
  return 0;
}

bool TxbTable::IsNullableField(const std::string& name) const {
  // Bit 0x02 of the descriptor flags marks a nullable field in Visual FoxPro tables; every other
  // flavour answers false.
  if (FCursor == nullptr || !FCursor->IsVisualFoxPro()) return false;
  for (const TxbFieldDesc& desc : FCursor->FieldDescs())
    if (desc.Name == name) return (desc.Flags & 0x02) != 0;
  return false;
}

bool TxbTable::HasNonBasicFields() const {
  // A closed table answers true, because its fields cannot be checked; a zero type byte also
  // counts as non-basic.
  if (FCursor == nullptr) return true;
  for (const TxbFieldDesc& desc : FCursor->FieldDescs())
    if (desc.Type == '\0' || kBasicTypes.find(desc.Type) == std::string_view::npos) return true;
  return false;
}

bool TxbTable::HasExtendedFields() const {
  if (FCursor == nullptr) return true;
  const bool vfp = FCursor->IsVisualFoxPro();
  for (const TxbFieldDesc& desc : FCursor->FieldDescs()) {
    if (desc.Type == '\0' || kClassicTypes.find(desc.Type) == std::string_view::npos) return true;
    // In Visual FoxPro tables a nullable field is extended even when its type letter is classic.
    if (vfp && (desc.Flags & 0x02) != 0) return true;
  }
  return false;
}

bool TxbTable::IsDeleted() const {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  // A DBF record begins with its deletion flag, and '*' marks a deleted record.
  return active != nullptr && !active->Data.empty() && active->Data[0] == '*';
}

std::string TxbTable::GetFieldRaw(const std::string& name) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  // Each field accessor below works on the active buffer's data through a TxbRecordRedirect held
  // for the cursor call. With the table closed or no active buffer, it returns an empty or false
  // result or does nothing.
  if (FCursor == nullptr || active == nullptr) return std::string();
  TxbRecordRedirect redirect(*FCursor, active->Data);
  return FCursor->GetRawByName(name);
}

void TxbTable::SetFieldRaw(const std::string& name, const std::string& text) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  if (FCursor == nullptr || active == nullptr) return;
  TxbRecordRedirect redirect(*FCursor, active->Data);
  FCursor->SetRawByName(name, text);
}

bool TxbTable::FieldNullFlag(const std::string& name) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  if (FCursor == nullptr || active == nullptr) return false;
  const int n = FCursor->FieldNoByName(name);
  // FieldNoByName returns 0 for an unknown name.
  if (n == 0) return false;
  TxbRecordRedirect redirect(*FCursor, active->Data);
  return FCursor->IsNull(n);
}

void TxbTable::SetFieldNull(const std::string& name) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  if (FCursor == nullptr || active == nullptr) return;
  const int n = FCursor->FieldNoByName(name);
  // A field without a null bit (NullBit below zero) is left as it is, without an error.
  if (n == 0 || FCursor->FieldDesc(n) == nullptr || FCursor->FieldDesc(n)->NullBit < 0) return;
  TxbRecordRedirect redirect(*FCursor, active->Data);
  FCursor->SetNull(n, true);
}

void TxbTable::SetFieldNumber(const std::string& name, double value) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  if (FCursor == nullptr || active == nullptr) return;
  TxbRecordRedirect redirect(*FCursor, active->Data);
  FCursor->SetNumberByName(name, value);
}

std::string TxbTable::GetFieldDisplay(const std::string& name) {
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  if (FCursor == nullptr || active == nullptr) return std::string();
  std::string text;
  {
    TxbRecordRedirect redirect(*FCursor, active->Data);
    text = FCursor->GetDisplayByName(name);
  }
  // The display text is cut to 255 bytes after the redirect scope has ended, then decoded from the
  // code page in use.
  if (text.size() > 255) text.resize(255);
  return DecodeToUtf8(text, FCursor->CodePageInUse());
}

void TxbTable::SetFieldText(const std::string& name, const std::string& text) {
  // Outside edit and insert states the call is ignored; the text is encoded from UTF-8 to the
  // table's code page.
  if (State() != TDataSetState::dsEdit && State() != TDataSetState::dsInsert) return;
  auto* active = static_cast<TxbRecordBuffer*>(ActiveBuffer());
  TxbRecordRedirect redirect(*FCursor, active->Data);
  FCursor->SetTextByName(name, EncodeFromUtf8(text, FCursor->CodePageInUse()));
}

int TxbTable::Translate(const char* source, std::string& dest, bool toOem) const {
  // The result is the byte length of source, and 0 for null. The copy is converted in place
  // between ANSI and OEM only when the table uses OEM text.
  dest.clear();
  if (source == nullptr) return 0;
  const size_t length = std::strlen(source);
  dest.assign(source, length);
  if (OemText()) {
    auto* bytes = reinterpret_cast<uint8_t*>(dest.data());
    if (toOem)
      AnsiToOem(bytes, bytes, length);
    else
      OemToAnsi(bytes, bytes, length);
  }
  return static_cast<int>(length);
}

// --- maintenance --------------------------------------------------------------------------------

void TxbTable::Pack() {
  CheckBrowseMode();
  TxbTableCursor& cursor = OpenCursorOrRaise();
  // The read cache is switched off before packing and stays off afterwards.
  cursor.SetReadCache(false);
  cursor.Pack();
  // Each maintenance call ends by moving to the first record.
  First();
}

void TxbTable::Zap() {
  CheckBrowseMode();
  OpenCursorOrRaise().Zap();
  First();
}

void TxbTable::Reindex() {
  CheckBrowseMode();
  OpenCursorOrRaise().Reindex();
  First();
}

void TxbTable::RenameTable(const std::string& newPath) {
  CheckActive();
  TxbTableCursor& cursor = *FCursor;
  const std::string oldBase = BaseName(cursor.Path());
  const bool wasFiltered = Filtered();
  const bool wasExclusive = FExclusive;
  // Exclusive and renaming flags are forced for the rename. TRestore resets them on every exit,
  // including exceptions, and turns the filter back on through the base class only when the table
  // has ended up inactive.
  FExclusive = true;
  FRenaming = true;
  struct TRestore {
    TxbTable& Table;
    bool Filtered;
    bool Exclusive;
    ~TRestore() {
      Table.FRenaming = false;
      Table.FExclusive = Exclusive;
      if (Filtered && !Table.Active()) Table.TDataSet::SetFiltered(true);
    }
  } restore{*this, wasFiltered, wasExclusive};
  if (wasFiltered) SetFiltered(false);
  if (!cursor.Rename(newPath)) DatabaseError(FormatMessage(kMsgCannotFindFile, {newPath}));
  const std::string newBase = BaseName(newPath);
  for (std::string& file : FIndexFiles) {
    // Only index files named after the old table are renamed, keeping their folder; the new name
    // is the new base plus the extension CompanionExtension gives. Others stay as they are.
    if (!SameText(BaseName(file), oldBase)) continue;
    const std::filesystem::path path(file);
    file = (path.parent_path() / (newBase + CompanionExtension(newPath, path.extension().string())))
               .string();
  }
  // The names first: closing saves the index list, which now belongs beside the new name.
  FDatabaseName = NormalizeDatabaseName(newPath);
  FTableName = std::filesystem::path(newPath).filename().string();
  Close();
}

bool TxbTable::AskForFolder() {
  TxbFolderQuestion question;
  // The title depends on OutputFolderMode and names the table when one is known.
  if (OutputFolderMode)
    question.Title = FTableName.empty() ? "Where is the folder for output DBF?"
                                        : "Where is the folder for output " + FTableName + "?";
  else
    question.Title =
        FTableName.empty() ? "Where is the DBF folder?" : "Where is " + FTableName + "?";
  question.Filter = "xBase Tables (*.DBF)|*.DBF";
  question.InitialFolder = NormalizeDatabaseName(FDatabaseName);
  std::error_code ec;
  // A stored folder that is not a directory falls back to NormalizeDatabaseName("").
  if (!std::filesystem::is_directory(question.InitialFolder, ec))
    question.InitialFolder = NormalizeDatabaseName("");
  question.ProposedFile = FTableName.empty() ? "DUMMY.DBF" : FTableName;
  std::string chosen;
  // With no handler, or when the question is declined, the result is false and FDatabaseName stays
  // unchanged.
  if (!OnFolderQuestion || !OnFolderQuestion(question, chosen)) return false;
  FDatabaseName = NormalizeDatabaseName(chosen);
  return true;
}

}  // namespace orvane
