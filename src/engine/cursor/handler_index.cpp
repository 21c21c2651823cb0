// TxbHandler: the index slots, opening and closing index files, the order, seeks and ranges.

#include <filesystem>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/cursor/handler.h"
#include "engine/cursor/handler_internal.h"
#include "engine/index/cdx_index.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/index/index_key.h"
#include "engine/index/index_tag.h"

namespace orvane {

namespace {

// A name containing any '/' is taken as already carrying its folder, so ResolveIndexPath leaves it
// where it points instead of placing it beside the table.
bool HasFolder(const std::string& name) {
  return name.find('/') != std::string::npos;
}

}  // namespace

// Per std::filesystem, a name such as ".cdx" that only starts with a dot has no extension and
// answers "".
std::string UpperExtension(const std::string& name) {
  return UpperText(std::filesystem::path(name).extension().string());
}

// Bare names go to the table's folder and get the default extension when they have none. The
// result is expanded and then matched against the files on disk without regard to letter case.
std::string TxbHandler::ResolveIndexPath(const std::string& name) const {
  std::string path(TrimSpaces(name));
  if (!HasFolder(path)) path = (std::filesystem::path(Path()).parent_path() / path).string();
  path = DefaultExt(path, CompanionExtension(Path(), ".CDX"));
  return FindFileNoCase(ExpandFileName(path));
}

// Answers the 1-based slot of the open file with this name, or 0 when no slot holds it.
int TxbHandler::FindIndexFile(const std::string& name) const {
  for (int i = 0; i < kIndexSlots; ++i) {
    const auto& file = FIndexFiles[static_cast<size_t>(i)];
    if (file && file->FileNameIs(name)) return i + 1;
  }
  return 0;
}

// Takes the first empty slot and answers it 1-based. When all kIndexSlots are taken it answers -1,
// and the file is destroyed with the parameter.
int TxbHandler::AddIndexFile(std::unique_ptr<TxbIndexFile> file) {
  for (int i = 0; i < kIndexSlots; ++i) {
    auto& slot = FIndexFiles[static_cast<size_t>(i)];
    if (slot) continue;
    slot = std::move(file);
    return i + 1;
  }
  return -1;
}

// Slots are 1-based; out-of-range and empty slots both answer nullptr.
TxbIndexFile* TxbHandler::IndexFile(int slot) const {
  if (slot < 1 || slot > kIndexSlots) return nullptr;
  return FIndexFiles[static_cast<size_t>(slot - 1)].get();
}

// Answers 0 when opened and -1 when the file is already open; every other failure raises. For
// example, a plain table with IndexKind 5 and the name "names" gets the companion form of ".NTX"
// appended.
int TxbHandler::OpenIndex(const std::string& name) {
  std::string fileName(TrimSpaces(name));
  const std::string ext = UpperExtension(fileName);
  if (IsVisualFoxPro()) {
    // A name without an extension is allowed here; ResolveIndexPath adds the default one.
    if (!ext.empty() && ext != ".CDX") RaiseTableMsg(TxbMsg::OnlyCompoundIndex);
  } else if (IsDBase4()) {
    if (!ext.empty() && ext != ".MDX") RaiseTableMsg(TxbMsg::OnlyCompoundIndex);
    if (ext.empty()) fileName += CompanionExtension(Path(), ".MDX");
  } else if (ext.empty()) {
    if (ProductionFlag() && !ProductionIndexName().empty())
      fileName += UpperExtension(ProductionIndexName());
    else
      fileName += CompanionExtension(Path(), IndexKind() == 4   ? ".NDX"
                                             : IndexKind() == 5 ? ".NTX"
                                                                : ".IDX");
  }
  SetIndexKind(fileName);
  const std::string path = ResolveIndexPath(fileName);
  // A second open of the same file is not an error; OpenIndexes stops at it, though.
  if (FindIndexFile(path) != 0) return -1;
  if (IndexKindOfExtension(path) == TxbIndexKind::Other)
    orvane::RaiseError(kErrUnknownIndex, kLocIndexOpen, path);
  std::unique_ptr<TxbIndexFile> file;
  try {
    file = OpenIndexFileByExtension(this, path, false, Shared(), ReadWrite(), TxbCollation::Machine,
                                    Encrypted() ? ReadKey() : std::string());
  } catch (const ExbTableError& e) {
    // The file could be opened but not read as an index: that is reported as an index of an
    // unknown format. Errors of the file itself (missing, locked, no access) keep their text.
    if (e.Code() > 0 && e.Code() < 1000) throw;
    orvane::RaiseError(
        kErrIndexOpen, kLocIndexOpen,
        FormatMsg(TxbMsg::IndexErrorsOnOpen, std::filesystem::path(path).filename().string()));
  }
  // A missing file is reported as not found; any other failure to open carries the index layer's
  // reason where one is given.
  if (!IndexFileOpened(*file)) {
    if (file->File() == nullptr) orvane::RaiseError(kErrFileNotFound, kLocIndexOpen, path);
    // The path alone does not tell the user what is wrong with the file.
    const std::string reason = IndexFileErrorText(*file);
    orvane::RaiseError(kErrIndexOpen, kLocIndexOpen, reason.empty() ? path : path + ": " + reason);
  }
  // The slot limit is checked only after the file has been opened and read.
  const int slot = AddIndexFile(std::move(file));
  if (slot < 0) RaiseTableMsg(TxbMsg::TooManyIndexes, std::to_string(kIndexSlots));
  IndexFile(slot)->SetLockScheme(LockScheme());
  // This may check the file's tags and rebuild it when an earlier write was cut short.
  CheckAfterInterruptedWrite(*IndexFile(slot));
  return 0;
}

// Every open file is closed first, even when the list turns out empty. Names are split at spaces,
// commas and semicolons outside double quotes, and the quotes are dropped: `"my ix.cdx",b;` gives
// "my ix.cdx" and "b". The order is set only when every file opened; after a failure the files
// already opened stay open.
int TxbHandler::OpenIndexes(const std::string& list, const std::string& orderName) {
  CloseIndexes();
  std::string text = list;
  while (!text.empty() && (text.back() == ' ' || text.back() == ',' || text.back() == ';'))
    text.pop_back();
  if (TrimSpaces(text).empty()) return 1;
  std::vector<std::string> names;
  std::string current;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ' ' || c == ',' || c == ';')) {
      if (!current.empty()) names.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) names.push_back(current);
  // A list such as `""` yields no names, so 1 is answered.
  int result = 1;
  for (const std::string& name : names) {
    result = OpenIndex(name);
    if (result != 0) break;
  }
  if (result == 0) SetOrder(orderName, true);
  return result;
}

int TxbHandler::OpenProductionIndex() {
  // Answers 1, without raising, when there is no production flag or no such file on disk.
  if (!ProductionFlag()) return 1;
  // A flag set since the table was opened (by the first tag of a new index of the table's
  // name) left the production index's name unknown to the table: it is the companion file.
  std::string path = ProductionIndexPath();
  if (path.empty()) path = CompanionFileName(Path(), IsDBase4() ? ".MDX" : ".CDX");
  if (!FileExists(path)) return 1;
  return OpenIndex(path);
}

int TxbHandler::CloseIndexFile(const std::string& name) {
  const int slot = FindIndexFile(name);
  if (slot == 0) return 1;
  // The order is cleared first so that FOrder never points into the file being destroyed.
  if (FOrder != nullptr && SlotOfTag(FOrder) == slot) SetOrder(std::string(), true);
  FlushIndexFile(*FIndexFiles[static_cast<size_t>(slot - 1)]);
  FIndexFiles[static_cast<size_t>(slot - 1)].reset();
  return 0;
}

// FOrder is dropped without ReleaseTree. Every file is flushed before any is destroyed.
void TxbHandler::CloseIndexes() {
  FOrder = nullptr;
  FOrderName.clear();
  FOrderFileName.clear();
  for (auto& file : FIndexFiles)
    if (file) FlushIndexFile(*file);
  for (auto& file : FIndexFiles) file.reset();
}

// Files are listed in slot order; slots whose index has no underlying file are skipped.
std::vector<std::string> TxbHandler::IndexPaths() const {
  std::vector<std::string> paths;
  for (const auto& file : FIndexFiles)
    if (file && file->File() != nullptr) paths.push_back(file->File()->Path());
  return paths;
}

int TxbHandler::SlotOfTag(const TxbIndexTag* tag) const {
  if (tag == nullptr) return 0;
  for (int i = 0; i < kIndexSlots; ++i)
    if (FIndexFiles[static_cast<size_t>(i)].get() == &tag->IndexFile()) return i + 1;
  return 0;
}

// --- tags -------------------------------------------------------------------------------------

TxbIndexTag* TxbHandler::TagByOrdinal(int n) const {
  // Ordinals run across the files in slot order. With 3 tags in the first file and 2 in the next,
  // n = 4 becomes 1 after the first file and gives the next file's tag 0.
  if (n < 1) return nullptr;
  for (const auto& file : FIndexFiles) {
    if (!file) continue;
    if (n <= file->TagCount()) return file->TagByIndex(n - 1);
    n -= file->TagCount();
  }
  return nullptr;
}

int TxbHandler::TagCount() const {
  int count = 0;
  for (const auto& file : FIndexFiles)
    if (file) count += file->TagCount();
  return count;
}

namespace {
// Only CDX tags carry a collation; other tags and null answer 0.
int CollationOf(const TxbIndexTag* tag) {
  const auto* cdx = dynamic_cast<const TxbCDXTag*>(tag);
  return cdx != nullptr ? static_cast<int>(cdx->Collation()) : 0;
}
}  // namespace

int TxbHandler::TagCollation(int n) const {
  return CollationOf(TagByOrdinal(n));
}

int TxbHandler::OrderCollation() const {
  return CollationOf(FOrder);
}

int TxbHandler::CurrentCollation() const {
  if (FOrder != nullptr) return OrderCollation();
  // With no order, the first tag of the first file stands in; with no tags the answer is 0.
  return TagCount() > 0 ? TagCollation(1) : 0;
}

// A dBase IV table forces kind to MDX and answers 0. For kinds 1 and 2 a requested collation of 1,
// or the one the code page allows, is kept and anything else becomes the allowed one: code page
// 1252 with a request of 3 gives 2. Code pages with no allowed collation answer 1.
int TxbHandler::ChooseCollation(int& kind, int collation) const {
  if (IsDBase4()) {
    kind = static_cast<int>(TxbIndexKind::MDX);
    return 0;
  }
  switch (kind) {
    case 1:
    case 2: {
      const int cp = CodePageInUse();
      const int allowed = cp == 1251 || cp == 866 ? 3 : cp == 1252 || cp == 437 ? 2 : 0;
      if (allowed == 0) return 1;
      return collation == 1 || collation == allowed ? collation : allowed;
    }
    case 3:
    case 4:
    case 5:
      return 0;
    default:
      orvane::RaiseError(kErrUnknownIndex, kLocIndexOpen, std::string());
  }
}

int TxbHandler::SetOrder(const std::string& tagName, bool keepPosition) {
  const std::string name = UpperText(TrimSpaces(tagName));
  // An empty name returns to natural order; without keepPosition it also moves to the first
  // record.
  if (name.empty()) {
    ClearRange();
    if (FOrder != nullptr) FOrder->ReleaseTree();
    FOrder = nullptr;
    FOrderName.clear();
    FOrderFileName.clear();
    SetReadCache(true);
    if (!keepPosition) GoTo(kPosFirst);
    return 0;
  }
  TxbIndexTag* tag = nullptr;
  int slot = 0;
  // The first file holding the name wins; the name was upper-cased above.
  for (int i = 0; i < kIndexSlots && tag == nullptr; ++i) {
    const auto& file = FIndexFiles[static_cast<size_t>(i)];
    if (file && (tag = file->TagByName(name)) != nullptr) slot = i + 1;
  }
  // The error comes before any state is touched, so the old order stays in force.
  if (tag == nullptr) RaiseTableMsg(TxbMsg::TagNotFound, name);
  ClearRange();
  if (FOrder != nullptr) FOrder->ReleaseTree();
  FOrder = nullptr;
  SetReadCache(false);
  FOrderName = name;
  FOrder = tag;
  tag->Reload(1);
  FOrderFileName = tag->IndexFile().FileName();
  // The current record is kept only if it exists and is still in view under the new order;
  // otherwise the cursor goes to the first record.
  if (keepPosition && RecNo() >= 1 && RecNo() <= RecordCount()) {
    GoTo(RecNo());
    if (FPositioned && !FOutOfView) return slot;
  }
  GoTo(kPosFirst);
  return slot;
}

// Unlike SetOrder, this never raises and never moves the cursor. The tag is looked up only in the
// named file; if that file or tag is gone, the handler is left in natural order with the read
// cache on.
void TxbHandler::RestoreOrder(const std::string& name, const std::string& fileName) {
  FOrder = nullptr;
  FOrderName.clear();
  FOrderFileName.clear();
  const int slot = fileName.empty() ? 0 : FindIndexFile(fileName);
  TxbIndexTag* tag = slot == 0 ? nullptr : IndexFile(slot)->TagByName(name);
  if (tag == nullptr) {
    SetReadCache(true);
    return;
  }
  FOrder = tag;
  FOrderName = name;
  FOrderFileName = fileName;
  SetReadCache(false);
  tag->Reload(0);
}

bool TxbHandler::SetRange(const std::string& low, const std::string& high, bool lowInclusive,
                          bool prefix, bool highFlag) {
  // An empty bound is passed as null, leaving that side open. The answer is false without an order
  // or when the tag rejects the range, and on success the cursor moves to the first record in
  // range.
  if (FOrder == nullptr) return false;
  TxbVariant lowCell(256);
  TxbVariant highCell(256);
  if (!low.empty()) lowCell.SetText(low);
  if (!high.empty()) highCell.SetText(high);
  if (!FOrder->SetRange(low.empty() ? nullptr : &lowCell, high.empty() ? nullptr : &highCell,
                        lowInclusive, prefix, highFlag))
    return false;
  GoTo(kPosFirst);
  return true;
}

void TxbHandler::ClearRange() {
  // A range is reset only where one is set, with null bounds and the default flags.
  if (FOrder != nullptr && FOrder->HasRange())
    FOrder->SetRange(nullptr, nullptr, true, false, true);
}

// --- seeks ------------------------------------------------------------------------------------

bool TxbHandler::Seek(const std::string& key) {
  TxbIndexKeyData cell(256);
  cell.SetText(key);
  // The seek matches the key on any record rather than on a given record number.
  cell.RecNo = kSearchAnyRecord;
  return SeekCell(cell);
}

bool TxbHandler::SeekCell(TxbIndexKeyData& cell) {
  FFound = false;
  // An empty table, or a Clipper lock that could not be taken, answers false without moving the
  // cursor.
  if (RecordCount() == 0) return false;
  TxbClipperIndexLock clipLock(*this);
  if (clipLock.Failed()) return false;
  auto atEnd = [this] {
    GoTo(kPosLast);
    SetCursorFlags(true, Bof());
  };
  if (FOrder == nullptr) {
    atEnd();
    return false;
  }
  const int32_t found = FOrder->Seek(cell);
  auto hidden = [this] {
    return !AcceptRecord() || (IsDeleted() && !UseDeleted()) ||
           (FFilterActive && !FFilterSet->Test(RecNo()));
  };
  // Nothing matched. A soft seek that is not past the end lands on the next key's record and skips
  // hidden ones, yet still answers false.
  if (found <= 0) {
    if (FOrder->AtEof() || !FSoftSeek) {
      atEnd();
      return false;
    }
    const int32_t next = FOrder->Position(kPosCurrent);
    if (next <= 0 || !ReadPlain(next)) return false;
    while (!Eof() && hidden()) Skip(1);
    return false;
  }
  ReadPlain(found);
  while (!Eof() && hidden()) Skip(1);
  if (!Eof()) {
    FOrder->NormalizeKey(cell, true);
    int matched = 0;
    const int c = cell.Compare(&FOrder->Current(), matched, nullptr, -1);
    // Without ExactSeek, a partial match decided by Compare's matched count also counts as found.
    FFound = c == 0 || (!ExactSeek() && cell.Length() < matched);
  }
  // A failed hard seek parks at the end; a failed soft seek stays on the next record.
  if (!FFound && !FSoftSeek) atEnd();
  FPositioned = !Eof() && !Bof();
  return FFound;
}

// Answers -1 when the Clipper lock fails or no file holds the tag, and otherwise the tag's own
// answer. The name is used as given, without trimming or upper-casing. ExactSeek is forced on only
// for this call, and the handler's order is left untouched.
int TxbHandler::SeekTag(const std::string& tagName, const std::string& key) {
  TxbClipperIndexLock clipLock(*this);
  if (clipLock.Failed()) return -1;
  TxbIndexTag* tag = nullptr;
  for (const auto& file : FIndexFiles)
    if (file && (tag = file->TagByName(tagName)) != nullptr) break;
  if (tag == nullptr) return -1;
  TxbExactSeekSwap exact(*this, true);
  TxbIndexKeyData cell(256);
  cell.SetText(key);
  cell.RecNo = kSearchAnyRecord;
  return tag->SeekTag(cell);
}

}  // namespace orvane
