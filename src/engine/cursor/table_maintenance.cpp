// TxbHandler: the operations that rewrite a table or its indexes as a whole - pack, zap,
// reindex, index creation and the deletion of tags and index files.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/cursor/handler.h"
#include "engine/cursor/handler_internal.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/expr/dbf_scope.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/cdx_index.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/table/memo_file.h"
#include "engine/table/table_cipher.h"

namespace orvane {

namespace {

constexpr uint8_t kEofMark = 0x1A;
constexpr int64_t kCopyChunk = 1 << 20;

// Copies count bytes from one file to another in large pieces.
void CopyBytes(TxbFile& from, int64_t fromOffset, TxbFile& to, int64_t toOffset, int64_t count) {
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kCopyChunk)));
  while (count > 0) {
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buffer.size()));
    const int64_t got = from.ReadAt(fromOffset, buffer.data(), n);
    if (got < n) orvane::RaiseError(kErrShortRead, kLocRead, from.FileName());
    to.WriteAt(toOffset, buffer.data(), n);
    fromOffset += n;
    toOffset += n;
    count -= n;
  }
}

}  // namespace

// --- pack -------------------------------------------------------------------------------------

void TxbHandler::Pack() {
  RequireExclusive(kLocPack);
  const int count = RecordCount();
  const int64_t headerLength = HeaderLength();
  const int64_t length = RecordLength();
  Progress(-1, 11, count);
  const int perChunk = static_cast<int>(std::max<int64_t>(1, kCopyChunk / length));
  std::vector<uint8_t> chunk(static_cast<size_t>(perChunk * length));
  std::vector<uint8_t> kept;
  std::unique_ptr<TxbTableRewrite> rewrite;
  std::unique_ptr<TxbFile> out;
  int64_t outOffset = 0;
  int live = 0;
  for (int first = 1; first <= count; first += perChunk) {
    const int n = std::min(perChunk, count - first + 1);
    if (ReadAt(headerLength + (first - 1) * length, chunk.data(), n * length) < n * length)
      orvane::RaiseError(kErrShortRead, kLocRead, FileName());
    for (int i = 0; i < n; ++i) {
      const uint8_t* record = &chunk[static_cast<size_t>(i * length)];
      uint8_t flag = record[0];
      if (Encrypted()) Crypt(ReadKey(), record, &flag, 1, false);
      const int j = first + i;
      if (flag == '*' && !rewrite) {
        // The first deleted record: from here on the table is written anew.
        rewrite = std::make_unique<TxbTableRewrite>(Path());
        out = std::make_unique<TxbFile>(rewrite->Add(Path()), false, true);
        out->CreateNew();
        outOffset = headerLength + (j - 1) * length;
        CopyBytes(*this, 0, *out, 0, outOffset);
      } else if (flag != '*') {
        ++live;
        if (rewrite) kept.insert(kept.end(), record, record + length);
      }
      Progress(11, j, 0);
    }
    if (out && !kept.empty()) {
      out->WriteAt(outOffset, kept.data(), static_cast<int64_t>(kept.size()));
      outOffset += static_cast<int64_t>(kept.size());
      kept.clear();
    }
  }
  if (rewrite) {
    uint8_t number[4];
    PutLE32(number, static_cast<uint32_t>(live));
    out->WriteAt(4, number, 4);
    out->WriteAt(outOffset, &kEofMark, 1);
    out->Close();
    ReplaceAfterPack(*rewrite, live);
  }
  Progress(0, 0, 0);
  GoTo(kPosFirst);
}

// Builds the open index files anew over the packed table in the work folder, commits the
// rewrite and takes the new files into use.
void TxbHandler::ReplaceAfterPack(TxbTableRewrite& rewrite, int live) {
  const std::string workTable = rewrite.Scratch(std::filesystem::path(Path()).filename().string());
  if (HasMemo() && !MemoMissing()) {
    // Keys may read memo fields: the packed table sees the (unchanged) memo file through a
    // second name, which goes with the work folder.
    const std::string memoLink =
        rewrite.Scratch(std::filesystem::path(MemoFileName()).filename().string());
    if (::link(MemoFileName().c_str(), memoLink.c_str()) != 0) {
      std::error_code ec;
      std::filesystem::copy_file(MemoFileName(), memoLink, ec);
    }
  }
  const std::string key = Encrypted() ? ReadKey() : std::string();
  {
    TxbFoxFile packed(workTable, false, true, key);
    for (const auto& file : FIndexFiles) {
      if (!file || file->File() == nullptr) continue;
      BuildIndexFileLike(*file, packed, rewrite.Add(file->File()->Path()), key);
    }
  }
  TxbIndexReopen indexes(*this);
  indexes.Close();
  rewrite.Commit();
  Close();
  Open();
  SetRecordCount(live);
  SetRecNo(0);
  ResetReadCache();
  MarkHeaderDirty();
  WriteHeader();
  indexes.Reopen();
  RebuildFilterSet();
}

void TxbHandler::ResetReadCache() {
  const bool on = ReadCacheOn();
  SetReadCache(false);
  SetReadCache(on);
}

void TxbHandler::RebuildFilterSet() {
  if (!FFilterSet || !FFilterExpr || FFilterExpr->OperandCount() == 0) return;
  FFilterSet->Clear();
  const bool active = FFilterActive;
  FFilterActive = false;
  ScanFilter();
  FFilterActive = active;
}

// --- zap and reindex --------------------------------------------------------------------------

void TxbHandler::Zap() {
  RequireExclusive(kLocReindex);
  if (HasMemo()) {
    TxbMemo* memo = MemoFile();
    std::array<uint8_t, 512> head{};
    memo->ReadAt(0, head.data(), static_cast<int64_t>(head.size()));
    memo->SetLastError(0);
    if (TxbMemo::IsFptVersion(Version()))
      PutBE32(head.data(), 8);
    else
      PutLE32(head.data(), 1);
    memo->WriteAt(0, head.data(), static_cast<int64_t>(head.size()));
    memo->Truncate(static_cast<int64_t>(head.size()));
    ReleaseMemoFile();
  }
  SetRecordCount(0);
  SetRecNo(0);
  MarkHeaderDirty();
  WriteAt(HeaderLength(), &kEofMark, 1);
  Truncate(HeaderLength() + 1);
  WriteHeader();
  ResetReadCache();
  if (FFilterSet) FFilterSet->Clear();
  FFilterScanCount = -1;
  // The indexes first: until they are empty their entries name records that are gone.
  Reindex();
  GoTo(kPosFirst);
}

void TxbHandler::Reindex() {
  RequireExclusive(kLocReindex);
  const std::string orderName = FOrderName;
  const std::string orderFile = FOrderFileName;
  if (FOrder != nullptr) FOrder->ReleaseTree();
  FOrder = nullptr;
  {
    TxbTableStateSwap state(*this, TxbTableState::Indexing);
    TxbReadCacheSwap cache(*this, true);
    for (auto& file : FIndexFiles)
      if (file) file->Reindex();
  }
  RestoreOrder(orderName, orderFile);
  GoTo(kPosFirst);
}

// --- index files and tags ---------------------------------------------------------------------

int TxbHandler::CreateIndex(const std::string& fileName, const std::string& tagName, int& collation,
                            int direction, int duplicates, const std::string& forExpr,
                            const std::string& keyExpr) {
  CloseIndexes();
  TxbReadCacheSwap cache(*this, true);
  std::string name(TrimSpaces(fileName));
  const std::string tag(TrimSpaces(tagName));
  // New index files take the letter case of the table's name (t.dbf -> t.cdx).
  if (UpperExtension(name).empty()) name += CompanionExtension(Path(), ".CDX");
  SetIndexKind(name);
  const std::string compound = IsVisualFoxPro() ? ".CDX" : IsDBase4() ? ".MDX" : "";
  if (!compound.empty() && UpperExtension(name) != compound)
    name = std::filesystem::path(name)
               .replace_extension(CompanionExtension(Path(), compound))
               .string();
  const std::string path = ResolveIndexPath(name);
  const TxbIndexKind fileKind = IndexKindOfExtension(path);
  if (fileKind == TxbIndexKind::Other) orvane::RaiseError(kErrUnknownIndex, kLocIndexOpen, path);
  // The index layer reads a key of a foreign file that does not compile as a constant; a new
  // tag must not be made of one, nor of a FOR that is no condition or a name cut short.
  CheckNewTag(fileKind, FScope.get(), OemText(), tag, keyExpr, forExpr);
  int kind = static_cast<int>(fileKind);
  collation = ChooseCollation(kind, collation);
  const bool compact = fileKind == TxbIndexKind::CDX || fileKind == TxbIndexKind::IDX;
  // A Clipper or dBase III file holds one tag, named after the file.
  const std::string newTag = fileKind == TxbIndexKind::NTX || fileKind == TxbIndexKind::NDX
                                 ? UpperText(std::filesystem::path(path).stem().string())
                                 : tag;
  if (newTag.empty())
    orvane::RaiseError(kErrTagFieldEmpty, kLocTagFieldEmpty, "Tag Field is Empty");
  if (compact && (direction == kIndexGeneralAscending || direction == kIndexGeneralDescending))
    collation = static_cast<int>(TxbCollation::General);
  else if (compact && collation != 2 && collation != 3)
    collation = static_cast<int>(TxbCollation::Machine);
  std::unique_ptr<TxbIndexFile> file = OpenIndexFileByExtension(
      this, path, true, Shared(), ReadWrite(),
      compact ? static_cast<TxbCollation>(collation) : TxbCollation::Machine,
      Encrypted() ? ReadKey() : std::string());
  if (!IndexFileOpened(*file)) {
    if (file->File() == nullptr) orvane::RaiseError(kErrFileNotFound, kLocIndexOpen, path);
    orvane::RaiseError(kErrIndexOpen, kLocIndexOpen, path);
  }
  const bool ascending = direction == kIndexAscending || direction == kIndexGeneralAscending;
  TxbTableStateSwap state(*this, TxbTableState::Indexing);
  file->CreateTag(newTag, keyExpr, kind, collation, duplicates == 0, ascending,
                  std::string(TrimSpaces(forExpr)));
  return 0;
}

int TxbHandler::DeleteTag(const std::string& tagName) {
  TxbIndexFile* owner = nullptr;
  TxbIndexTag* tag = nullptr;
  for (const auto& file : FIndexFiles) {
    if (file && (tag = file->TagByName(tagName)) != nullptr) {
      owner = file.get();
      break;
    }
  }
  if (tag == nullptr) return 1;
  if (tag == FOrder) SetOrder(std::string(), true);
  if (!owner->DeleteTag(tag->TagName())) return -1;
  if (owner->TagCount() == 0) CloseIndexFile(owner->FileName());
  return 0;
}

int TxbHandler::DeleteIndexFile(const std::string& fileName) {
  if (TrimSpaces(fileName).empty()) return 1;
  const std::string path = ResolveIndexPath(fileName);
  if (!FileExists(path)) return 1;
  CloseIndexFile(path);
  if (::unlink(path.c_str()) == 0) return 0;
  // A file that cannot be deleted (a read-only folder) is emptied instead.
  try {
    TxbFile file(path, true, true);
    file.Open();
    if (!file.LockWholeFile()) return 1;
    file.Truncate(0);
    (void)file.Unlock();
    return 0;
  } catch (const ExbEngineError&) {
    // Neither deleted nor emptied: the answer says so.
    return 1;
  }
}

}  // namespace orvane
