// TxbCDXFile: opening, creating and maintaining compound (.CDX) and compact single (.IDX)
// index files; the layout is described in cdx_index.h.

#include "engine/index/cdx_index.h"

#include <algorithm>
#include <set>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// Makes the form used for directory keys and tag lookups: upper case, bytes below blank dropped,
// blanks trimmed at both ends, then cut to kCdxTagNameLength, so " cust\tname " becomes
// "CUSTNAME".
std::string TagNameOf(const std::string& name) {
  std::string upper;
  for (char c : UpperText(name))
    if (static_cast<unsigned char>(c) >= ' ') upper += c;
  while (!upper.empty() && upper.back() == ' ') upper.pop_back();
  while (!upper.empty() && upper.front() == ' ') upper.erase(0, 1);
  if (upper.size() > static_cast<size_t>(kCdxTagNameLength)) upper.resize(kCdxTagNameLength);
  return upper;
}

// Holds the whole-file lock of a shared file for a reindex.
class TxbWholeFileLock {
 public:
  // The object exists only while the lock is held: a failed lock raises LockError with the file's
  // last error code before construction completes.
  explicit TxbWholeFileLock(TxbFile& file) : FFile(file) {
    if (!FFile.LockWholeFile())
      RaiseTableMsg(TxbMsg::LockError, std::to_string(FFile.LastError()), FFile.FileName());
  }
  // An unlock failure is ignored here, so the destructor never throws.
  ~TxbWholeFileLock() {
    if (!FFile.Unlock()) {
      // Unlock failures leave LastError set; closing the file releases the lock in any case.
    }
  }
  // Copying is deleted so that each lock is released exactly once.
  TxbWholeFileLock(const TxbWholeFileLock&) = delete;
  TxbWholeFileLock& operator=(const TxbWholeFileLock&) = delete;

 private:
  TxbFile& FFile;
};

// Throws ExbTableError; RebuildTags uses it to refuse before the file is changed.
[[noreturn]] void RaiseTableError(const std::string& text) {
  throw ExbTableError(text);
}

// A tag's definition saved before RebuildTags clears the tags, so CreateTag can make each tag
// again; Ascending holds the inverse of the tag's Reversed flag.
struct TxbTagDefinition {
  std::string Name;
  std::string KeyExpr;
  std::string ForExpr;
  bool Unique;
  bool Ascending;
  TxbCollation Collation;
};

}  // namespace

TxbCDXFile::TxbCDXFile(TxbFoxFile* table, TxbIndexKind kind, TxbCollation collation, bool create,
                       bool shared, bool readWrite, const std::string& name,
                       const std::string& password)
    : TxbIndexFile(table),
      FCollation(collation == TxbCollation::None ? TxbCollation::Machine : collation) {
  SetCipherKeys(password, password);
  // Any kind other than IDX is treated as CDX.
  FKind = kind == TxbIndexKind::IDX ? TxbIndexKind::IDX : TxbIndexKind::CDX;
  FRecnoOrdered = true;
  OpenIndexFileObject(name, create, shared, readWrite,
                      FKind == TxbIndexKind::IDX ? ".IDX" : ".CDX");
  // When the file could not be opened the object stays with Opened() false and nothing else is
  // read.
  if (FFile == nullptr) return;
  FKnownSize = FFile->GetFileSize();
  // A file of more than one page is read as an index; an empty or one-page file becomes a new
  // index only when writable. For example, a 0-byte file opened read-only gets the header error
  // "the file holds no index".
  if (FKnownSize > kCdxPageSize)
    OpenExisting();
  else if (FFile->ReadWrite())
    StartNew();
  else
    SetHeaderError("the file holds no index");
  // The production flag is set only for a file that opened without header errors.
  if (Opened()) TellTable();
  WriteBackBlocks();  // a new file is complete on disk
}

// Tags are released before the directory, and Flush errors are swallowed so the destructor cannot
// throw.
TxbCDXFile::~TxbCDXFile() {
  try {
    Flush();
  } catch (const ExbEngineError&) {
    // A destructor must not throw: what could not be written is lost with the object, as the
    // error of the last explicit Flush would have said.
  }
  FTags.clear();
  FDirectory.reset();
}

void TxbCDXFile::SetHeaderError(const std::string& text) {
  // Only the first reason is kept, e.g. "Index file X.CDX: the file holds no index"; later calls
  // only keep the flag set.
  if (!FHeaderErrors) FHeaderErrorText = "Index file " + FFileName + ": " + text;
  FHeaderErrors = true;
}

// Answers from the remembered size when it can; otherwise the size is measured once more, since
// another process may have grown the file. Offset 1024 with a known size of 1536 gives end 1536,
// which is inside.
bool TxbCDXFile::PageInFile(uint32_t offset) {
  const int64_t end = static_cast<int64_t>(offset) + kCdxPageSize;
  if (end <= FKnownSize) return true;
  if (FFile != nullptr) FKnownSize = std::max(FKnownSize, FFile->GetFileSize());
  return end <= FKnownSize;
}

void TxbCDXFile::WriteBlock(uint32_t offset, const uint8_t* buffer, int count) {
  TxbIndexFile::WriteBlock(offset, buffer, count);
  // Growing the known size here lets PageInFile accept pages this object has just written without
  // asking the file again.
  FKnownSize = std::max<int64_t>(FKnownSize, static_cast<int64_t>(offset) + count);
}

uint32_t TxbCDXFile::AllocatePage() {
  // The first call after a reset starts at the end of the file rounded up to a page: a size of
  // 1500 gives (1500 + 511) / 512 * 512 = 1536. Pages are only ever taken from the end.
  if (FNextFreePage < 0) {
    const int64_t size = FFile != nullptr ? FFile->GetFileSize() : 0;
    FNextFreePage = (std::max(size, FKnownSize) + kCdxPageSize - 1) / kCdxPageSize * kCdxPageSize;
  }
  const uint32_t offset = static_cast<uint32_t>(FNextFreePage);
  FNextFreePage += kCdxPageSize;
  return offset;
}

void TxbCDXFile::ResetAllocation() {
  // -1 makes the next AllocatePage measure the file again.
  FNextFreePage = -1;
}

void TxbCDXFile::OpenExisting() {
  if (FKind == TxbIndexKind::IDX) {
    // The IDX tag's header is at 0 and its name is the file's base name in upper case, cut to 10
    // characters.
    auto tag = std::make_unique<TxbCDXTag>(*this, 2, 0, false);
    std::string base = UpperText(BaseName(FFileName));
    if (base.size() > static_cast<size_t>(kCdxTagNameLength)) base.resize(kCdxTagNameLength);
    tag->SetTagName(base);
    tag->ReadHeader();
    FVersionCounter = tag->ChangeCounter();
    // The change counter is kept even when the header failed its checks; the tag itself is kept
    // only without errors.
    if (!FHeaderErrors) FTags.push_back(std::move(tag));
    return;
  }
  // Some programs write a compact single index under the .CDX extension: a header at 0 that
  // is neither compound nor a directory holds the one tag.
  uint8_t header[kCdxPageSize];
  // Byte 14 is the options byte: compact set with compound and directory both clear sends the file
  // through the IDX branch of the recursive call.
  if (ReadBlock(0, header, kCdxPageSize) && header[14] >= kCdxOptionCompact &&
      (header[14] & (kCdxOptionCompound | kCdxOptionDirectory)) == 0) {
    FKind = TxbIndexKind::IDX;
    OpenExisting();
    return;
  }
  FDirectory = std::make_unique<TxbCDXTag>(*this, 1, 0, true);
  FDirectory->ReadHeader();
  FVersionCounter = FDirectory->ChangeCounter();
  if (!FHeaderErrors) ReadDirectory();
}

void TxbCDXFile::ReadDirectory() {
  // Every tag needs a header of two pages: more directory entries than that is a loop.
  const int64_t limit = FKnownSize / kCdxHeaderSize + 1;
  std::vector<std::pair<std::string, uint32_t>> entries;
  try {
    for (FDirectory->Position(kPosFirst); !FDirectory->AtEof(); FDirectory->Position(kPosNext)) {
      if (static_cast<int64_t>(entries.size()) >= limit) {
        SetHeaderError("the tag directory lists more tags than the file can hold");
        return;
      }
      entries.emplace_back(TagNameOf(FDirectory->Current().AsText()), FDirectory->Current().Link);
    }
    // Entries are collected first and the directory's tree is released before any tag header is
    // read.
    FDirectory->ReleaseTree();
  } catch (const ExbTableError& e) {
    // A damaged directory makes the file unusable; the handler refuses it (HeaderErrors).
    SetHeaderError(e.what());
    return;
  }
  std::set<uint32_t> headers;
  for (const auto& [name, offset] : entries) {
    // An offset must be page-aligned, its 1024-byte header must lie inside the file, and no two
    // tags may share it: offset 1536 in a 2048-byte file fails since 1536 + 1024 exceeds 2048.
    if (offset % kCdxPageSize != 0 || static_cast<int64_t>(offset) + kCdxHeaderSize > FKnownSize ||
        !headers.insert(offset).second) {
      SetHeaderError("the header of tag " + name + " at " + std::to_string(offset) +
                     " is not inside the file");
      return;
    }
    auto tag = std::make_unique<TxbCDXTag>(*this, 1, offset, false);
    tag->SetTagName(name);
    // Key and FOR expressions compile here; their errors go to the caller.
    tag->ReadHeader();
    // Reading stops at the first tag whose header fails; tags read before it stay in the list, but
    // Opened() is false.
    if (FHeaderErrors) return;
    FTags.push_back(std::move(tag));
  }
}

void TxbCDXFile::StartNew() {
  // Allocation restarts at 0 because the file is empty; an IDX gets its header pages later from
  // CreateTag.
  FNextFreePage = 0;
  FKnownSize = 0;
  if (FKind == TxbIndexKind::IDX) return;
  FDirectory = std::make_unique<TxbCDXTag>(*this, 1, AllocatePage(), true);
  // The second page completes the directory's 1024-byte header at 0, so WriteEmptyRoot puts the
  // directory's root at 1024.
  AllocatePage();
  FDirectory->WriteEmptyRoot();
  FDirectory->WriteHeader();
}

void TxbCDXFile::TellTable() {
  TxbFoxFile* table = Table();
  // Only a CDX on a writable table whose flag is not yet set, and whose base name matches the
  // table's ignoring case, sets the flag.
  if (table == nullptr || FKind != TxbIndexKind::CDX || !table->ReadWrite()) return;
  if (table->ProductionFlag()) return;
  if (UpperText(BaseName(FFileName)) != UpperText(BaseName(table->Path()))) return;
  table->SetProductionFlag(true);
}

std::unique_ptr<TxbCDXTag> TxbCDXFile::NewTagHeader(const std::string& tagName) {
  // A tag header takes two consecutive pages from the end of the file.
  const uint32_t header = AllocatePage();
  AllocatePage();
  auto tag = std::make_unique<TxbCDXTag>(*this, FKind == TxbIndexKind::IDX ? 2 : 1, header, false);
  tag->SetTagName(tagName);
  return tag;
}

void TxbCDXFile::AddToDirectory(TxbCDXTag& tag) {
  TxbIndexKeyData key;
  key.SetText(tag.TagName());
  // The directory entry carries the header offset both as its record number and as its link;
  // ReadDirectory takes the offset from the link.
  key.RecNo = static_cast<int32_t>(tag.HeaderOffset());
  key.Link = tag.HeaderOffset();
  FDirectory->AddKey(key);
  FDirectory->ReleaseTree();
}

void TxbCDXFile::RemoveFromDirectory(const std::string& tagName) {
  TxbIndexKeyData key;
  key.SetText(tagName);
  // kSearchAnyRecord lets the seek match the name whatever header offset it carries; the removed
  // tag's pages stay unused in the file.
  key.RecNo = kSearchAnyRecord;
  if (FDirectory->SeekExact(key) != 0)
    FDirectory->DeleteCurrentKey();
  else
    FDirectory->ReleaseTree();
}

int TxbCDXFile::CreateTag(const std::string& tagName, const std::string& keyExpr, int,
                          int collation, bool unique, bool ascending, const std::string& forExpr) {
  const std::string name = TagNameOf(tagName);
  // A collation of 0 takes the file's; any other value is cast to TxbCollation as given.
  const TxbCollation chosen = collation == 0 ? FCollation : static_cast<TxbCollation>(collation);
  if (FKind == TxbIndexKind::IDX) {
    // An IDX holds one tag, so any earlier tag is dropped and the new one reuses the header at 0.
    FTags.clear();
    auto tag = std::make_unique<TxbCDXTag>(*this, 2, 0, false);
    // Pages 0 and 512 are reserved for the header so that the new tag's tree pages start at 1024.
    if (FNextFreePage <= 0) {
      FNextFreePage = 0;
      AllocatePage();
      AllocatePage();
    }
    tag->SetTagName(name);
    tag->SetCollation(chosen);
    TxbCDXTag* added = tag.get();
    FTags.push_back(std::move(tag));
    added->Define(name, keyExpr, unique, ascending, forExpr);
    WriteBackBlocks();
    return 1;
  }
  if (FDirectory == nullptr)
    RaiseIndexDamaged(FFileName, kCdxNoPage, "the file has no tag directory");
  // A tag of the same name is replaced: its directory entry and object go, but its old pages are
  // not reused.
  if (TxbIndexTag* old = TagByName(name)) {
    RemoveFromDirectory(name);
    FTags.erase(
        std::find_if(FTags.begin(), FTags.end(), [&](const auto& t) { return t.get() == old; }));
  }
  std::unique_ptr<TxbCDXTag> tag = NewTagHeader(name);
  tag->SetCollation(chosen);
  tag->Define(name, keyExpr, unique, ascending, forExpr);
  AddToDirectory(*tag);
  // Inserting before the first greater name keeps FTags in name order, as the directory's keys
  // are; adding "CITY" to "AGE" and "NAME" places it between them.
  auto at = std::find_if(FTags.begin(), FTags.end(),
                         [&](const auto& t) { return t->TagName() > tag->TagName(); });
  FTags.insert(at, std::move(tag));
  WriteBackBlocks();
  return 1;
}

bool TxbCDXFile::DeleteTag(const std::string& tagName) {
  const std::string name = TagNameOf(tagName);
  TxbIndexTag* tag = TagByName(name);
  // Returns false for an unknown name and for any IDX, whose single tag cannot be deleted this
  // way.
  if (tag == nullptr || FKind != TxbIndexKind::CDX) return false;
  RemoveFromDirectory(name);
  FTags.erase(
      std::find_if(FTags.begin(), FTags.end(), [&](const auto& t) { return t.get() == tag; }));
  // When no tag remains, the file is reindexed.
  if (FTags.empty()) Reindex();
  WriteBackBlocks();
  return true;
}

void TxbCDXFile::RebuildTags() {
  if (FFile == nullptr) return;
  std::vector<TxbTagDefinition> definitions;
  // Every definition is gathered and checked before anything is changed, so a refusal leaves the
  // file as it was.
  for (const auto& t : FTags) {
    const auto& tag = static_cast<const TxbCDXTag&>(*t);
    // Rebuilding empties the file: a tag whose keys cannot be made here would be lost.
    if (Table() == nullptr || !tag.KeysEvaluable())
      RaiseTableError("Index tag " + tag.TagName() + " of " + FFileName +
                      " cannot be rebuilt: its keys cannot be made here");
    definitions.push_back({tag.TagName(), tag.KeyExpr(),
                           tag.HasFor() ? tag.ForExpr() : std::string(), tag.Unique(),
                           !tag.Reversed(), tag.Collation()});
  }
  // The lock is held to the end of the function, across every CreateTag.
  TxbWholeFileLock lock(*FFile);
  // Cached blocks of the old content must not survive the truncation.
  InvalidateCache();
  FTags.clear();
  FDirectory.reset();
  // Errors are cleared so the rebuilt file counts as opened.
  FHeaderErrors = false;
  FHeaderErrorText.clear();
  if (FKind == TxbIndexKind::IDX) {
    FFile->Truncate(0);
    FKnownSize = 0;
    FNextFreePage = 0;
    for (const TxbTagDefinition& d : definitions)
      CreateTag(d.Name, d.KeyExpr, 2, static_cast<int>(d.Collation), d.Unique, d.Ascending,
                d.ForExpr);
    return;
  }
  FFile->Truncate(0);
  StartNew();
  // The version counter starts again at 0 in the new directory header.
  FVersionCounter = 0;
  for (const TxbTagDefinition& d : definitions)
    CreateTag(d.Name, d.KeyExpr, 1, static_cast<int>(d.Collation), d.Unique, d.Ascending,
              d.ForExpr);
  WriteBackBlocks();
}

bool TxbCDXFile::UpdateKeys(int32_t recNo, bool isNew) {
  ++FVersionCounter;
  // In a CDX the directory's header carries the counter, in an IDX the single tag's header.
  TxbCDXTag* counterTag = FKind == TxbIndexKind::CDX ? FDirectory.get() : CdxTag(0);
  if (counterTag != nullptr) {
    counterTag->SetChangeCounter(FVersionCounter);
    // The counter tells other programs that the file changed; none can open it while it is
    // open exclusively, so there it is written with the next flush.
    if (PagesStable())
      counterTag->MarkHeaderDirty();
    else
      counterTag->WriteHeader();
  }
  return TxbIndexFile::UpdateKeys(recNo, isNew);
}

bool TxbCDXFile::ChangedByOthers() {
  uint8_t block[kCdxPageSize];
  if (!ReadBlock(0, block, kCdxPageSize)) return false;
  // Bytes 8 to 11 of the header at 0 hold the counter; a count different from this object's means
  // another program wrote the file. An unreadable header answers false.
  return GetLE32(block + 8) != FVersionCounter;
}

void TxbCDXFile::Flush() {
  // Tags are released before the directory.
  for (const auto& tag : FTags) tag->ReleaseTree();
  if (FDirectory != nullptr) FDirectory->ReleaseTree();
}

}  // namespace orvane
