// What the Clipper, dBase III and dBase IV index files share; see paged_index.h.

#include "engine/index/paged_index.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/build_sort.h"
#include "engine/index/cdx_page.h"
#include "engine/index/table_state_guard.h"
#include "engine/table/fox_file.h"

namespace orvane {

// ---------------------------------------------------------------------------------------------
// The file

TxbPagedIndexFile::TxbPagedIndexFile(TxbFoxFile* table, TxbIndexKind kind,
                                     const std::string& password)
    : TxbIndexFile(table) {
  FKind = kind;
  SetCipherKeys(password, password);
}

// Keeps the first reason only, prefixed with the file name. Later failures set the flag but leave
// the text as it is.
void TxbPagedIndexFile::SetHeaderError(const std::string& text) {
  if (!FHeaderErrors) FHeaderErrorText = "Index file " + FFileName + ": " + text;
  FHeaderErrors = true;
}

// Asks the file for its size only when the range goes past the size already known, since the file
// may have grown since. The known size never shrinks here, and the end is summed in 64 bits so an
// offset near 4 GB cannot wrap.
bool TxbPagedIndexFile::InFile(uint64_t offset, int count) {
  const uint64_t end = offset + static_cast<uint64_t>(count);
  if (end <= static_cast<uint64_t>(FKnownSize)) return true;
  if (FFile != nullptr) FKnownSize = std::max(FKnownSize, FFile->GetFileSize());
  return end <= static_cast<uint64_t>(FKnownSize);
}

void TxbPagedIndexFile::WriteBlock(uint32_t offset, const uint8_t* buffer, int count) {
  TxbIndexFile::WriteBlock(offset, buffer, count);
  // Pages just written pass InFile at once, without asking the file for its size.
  FKnownSize = std::max<int64_t>(FKnownSize, static_cast<int64_t>(offset) + count);
}

bool TxbPagedIndexFile::ReadBytes(uint32_t offset, uint8_t* buffer, int count) {
  // Reads block by block through ReadBlock. The first failed block fails the whole read and leaves
  // buffer partly filled.
  for (int at = 0; at < count; at += kIndexBlockSize)
    if (!ReadBlock(offset + static_cast<uint32_t>(at), buffer + at,
                   std::min(kIndexBlockSize, count - at)))
      return false;
  return true;
}

void TxbPagedIndexFile::WriteBytes(uint32_t offset, const uint8_t* buffer, int count) {
  // During a build, writes gather in one piece as long as each starts where the piece ends and the
  // piece stays within kBuildPiece. Any other write sends the piece out first.
  if (FBuildWrites) {
    if (!FPiece.empty() && (offset != FPieceStart + FPiece.size() ||
                            FPiece.size() + static_cast<size_t>(count) > kBuildPiece))
      WritePiece();
    if (FPiece.empty()) FPieceStart = offset;
    FPiece.insert(FPiece.end(), buffer, buffer + count);
    return;
  }
  // Outside a build, bytes go block by block through WriteBlock, which also moves the known size.
  for (int at = 0; at < count; at += kIndexBlockSize)
    WriteBlock(offset + static_cast<uint32_t>(at), buffer + at,
               std::min(kIndexBlockSize, count - at));
}

void TxbPagedIndexFile::BeginBuildWrites() {
  FBuildWrites = true;
  // Drops any bytes left from an earlier build.
  FPiece.clear();
}

void TxbPagedIndexFile::EndBuildWrites(bool keep) {
  FBuildWrites = false;
  // With keep false the gathered bytes are discarded without being written.
  if (keep && !FPiece.empty()) WritePiece();
  FPiece.clear();
}

void TxbPagedIndexFile::WritePiece() {
  // Whole pieces go past the block cache; later reads fill it again.
  WriteThrough(FPieceStart, FPiece.data(), static_cast<int>(FPiece.size()));
  // The known size follows the piece's end, so InFile accepts the pages just written.
  FKnownSize = std::max<int64_t>(FKnownSize, static_cast<int64_t>(FPieceStart + FPiece.size()));
  FPiece.clear();
}

void TxbPagedIndexFile::Flush() {
  for (const auto& tag : FTags) tag->ReleaseTree();
}

void TxbPagedIndexFile::OpenFile(const std::string& name, bool create, bool shared, bool readWrite,
                                 const std::string& defaultExt) {
  OpenIndexFileObject(name, create, shared, readWrite, defaultExt);
  // When no file was opened, the known size stays as it was.
  if (FFile != nullptr) FKnownSize = FFile->GetFileSize();
}

void TxbPagedIndexFile::TellTable() {
  TxbFoxFile* table = Table();
  // Sets the flag only for a read-write table whose flag is not yet set, and only when the index
  // has the table's base name, ignoring case (ORDERS.NTX for ORDERS.DBF).
  if (table == nullptr || !Opened() || !table->ReadWrite() || table->ProductionFlag()) return;
  if (UpperText(BaseName(FFileName)) != UpperText(BaseName(table->Path()))) return;
  table->SetProductionFlag(true);
}

void TxbPagedIndexFile::TruncateTo(int64_t size) {
  // The cache is dropped first so no block past the new end is served afterwards. Unlike InFile,
  // the known size may shrink here.
  InvalidateCache();
  FFile->Truncate(size);
  FKnownSize = size;
}

void TxbPagedIndexFile::ReleaseTags() {
  for (const auto& tag : FTags) tag->ReleaseTree();
  // Header errors are cleared along with the trees, so a later header check records a fresh first
  // reason.
  FHeaderErrors = false;
  FHeaderErrorText.clear();
}

TxbIndexFileLock::TxbIndexFileLock(TxbFile& file) : FFile(file) {
  // A failed whole-file lock raises a lock error with the file's last error code and its name.
  if (!FFile.LockWholeFile())
    RaiseTableMsg(TxbMsg::LockError, std::to_string(FFile.LastError()), FFile.FileName());
}

TxbIndexFileLock::~TxbIndexFileLock() {
  if (!FFile.Unlock()) {
    // An unlock failure leaves LastError set; closing the file releases the lock in any case.
  }
}

std::string ExpressionWithoutAliases(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  // Removes alias prefixes outside quoted text. Example: FIELD->NAME + "a->b" becomes NAME +
  // "a->b"; in (X)->Y no name character precedes the arrow, so it stays.
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes every character is copied up to the closing mark; a bracket closes with ']'.
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '"' || c == '\'' || c == '[') {
      quote = c == '[' ? ']' : c;
      out += c;
      continue;
    }
    if (c == '-' && i + 1 < text.size() && text[i + 1] == '>') {
      // Walks back over the letters, digits and underscores just copied, which form the alias.
      size_t start = out.size();
      while (start > 0 && (std::isalnum(static_cast<unsigned char>(out[start - 1])) != 0 ||
                           out[start - 1] == '_'))
        --start;
      // The name is removed together with both arrow characters only when there is one. FIELD ->X,
      // with a blank before the arrow, is kept as written.
      if (start < out.size()) {
        out.erase(start);
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// The tag

namespace {

// Puts a text back when the scope ends.
class TxbTextRestore {
 public:
  // Saves the text and puts the replacement in. The destructor restores the saved text even when
  // the compile throws.
  TxbTextRestore(std::string& text, const std::string& replacement) : FText(text), FSaved(text) {
    FText = replacement;
  }
  ~TxbTextRestore() { FText = std::move(FSaved); }
  TxbTextRestore(const TxbTextRestore&) = delete;
  TxbTextRestore& operator=(const TxbTextRestore&) = delete;

 private:
  std::string& FText;
  std::string FSaved;
};

}  // namespace

void TxbPagedIndexTag::CompileKey() {
  // The base compiler sees the expression without aliases. FKeyExpr holds its own text again
  // afterwards, so the header is written with that text.
  TxbTextRestore restore(FKeyExpr, ExpressionWithoutAliases(FKeyExpr));
  TxbIndexTag::CompileKey();
}

void TxbPagedIndexTag::CompileFor() {
  TxbTextRestore restore(FForExpr, ExpressionWithoutAliases(FForExpr));
  TxbIndexTag::CompileFor();
}

TxbPagedIndexTag::TxbPagedIndexTag(TxbPagedIndexFile& file, uint8_t kind, int pageSize,
                                   uint32_t firstPage)
    : TxbIndexTag(file), FPagedFile(file), FPageSize(pageSize), FFirstPage(firstPage) {
  FTagKind = kind;
}

bool TxbPagedIndexTag::IsOpenBound(const TxbIndexKeyData& entry) const {
  // Either infinity counts as a numeric bound. Among raw cells, an empty one counts, as does one
  // of key length + 1 bytes that are all 0xFF.
  if (entry.Kind() == TxbVariantKind::Float) return std::isinf(entry.AsFloat());
  if (entry.Kind() != TxbVariantKind::Raw) return false;
  if (entry.IsEmpty()) return true;
  if (entry.Length() != FKeyLength + 1) return false;
  return std::all_of(entry.Data(), entry.Data() + entry.Length(),
                     [](uint8_t b) { return b == 0xFF; });
}

void TxbPagedIndexTag::MakeOpenBound(TxbIndexKeyData& entry) const {
  // For byte-string keys, ascending tags get a bound one byte longer than any stored key, all
  // 0xFF; descending tags get the empty cell. Tags with number keys get the infinity at the
  // order's far end.
  if (FKeyType == 'C' || !KeysAreNumbers()) {
    if (FDescending)
      entry.SetRaw(nullptr, 0);
    else
      entry.SetRaw(std::string(static_cast<size_t>(FKeyLength + 1), '\xFF'));
    return;
  }
  const double infinity = std::numeric_limits<double>::infinity();
  entry.SetFloat(FDescending ? -infinity : infinity);
}

bool TxbPagedIndexTag::ValidPageOffset(uint32_t offset) const {
  // For NTX (page size and first page 1024): 2048 passes when the file reaches 3072 bytes; 0 and
  // 1536 never pass.
  return offset >= FFirstPage && offset % static_cast<uint32_t>(FPageSize) == 0 &&
         FPagedFile.InFile(offset, FPageSize);
}

const TxbIndexKeyData* TxbPagedIndexTag::EntryAbove(const TxbIndexKey& page) {
  // The parent's current entry is the one whose link led here. The result is null for the root or
  // for a parent not positioned on an entry.
  const TxbIndexKey* parent = page.Parent;
  if (parent == nullptr || parent->Position < 0 || parent->Position >= parent->Count())
    return nullptr;
  return &parent->Entry(parent->Position);
}

bool TxbPagedIndexTag::RightEdgeWhileReading(const TxbIndexKey& page) {
  // Decided by the positions along the path just taken, since the page's own entries are still
  // being read: every ancestor must sit on its last entry.
  for (const TxbIndexKey* p = page.Parent; p != nullptr; p = p->Parent)
    if (p->Position != p->Count() - 1) return false;
  return true;
}

bool TxbPagedIndexTag::RightEdgeByLinks(const TxbIndexKey& page) {
  // Decided by links: each page up to the root must be the link of its parent's last entry. A
  // parent with no entries fails.
  for (const TxbIndexKey* child = &page; child->Parent != nullptr; child = child->Parent) {
    const TxbIndexKey& parent = *child->Parent;
    if (parent.Count() == 0 || parent.Entry(parent.Count() - 1).Link != child->PageOffset)
      return false;
  }
  return true;
}

void TxbPagedIndexTag::NormalizeText(TxbIndexKeyData& cell, bool trimTrailing) const {
  if (cell.Kind() != TxbVariantKind::Text) {
    // A non-text cell becomes text first; an empty cell becomes an empty text.
    const std::string text = cell.Kind() == TxbVariantKind::Empty ? std::string() : cell.AsText();
    cell.SetText(text);
  }
  if (trimTrailing) cell.TrimSpaces();
  // Texts longer than the key length are cut to it.
  if (cell.Length() > FKeyLength) cell.SetLength(FKeyLength);
}

double TxbPagedIndexTag::KeyNumber(const TxbIndexKeyData& cell, double emptyDate) const {
  // For date tags, text is parsed after its trailing blanks are removed, and blank text or an
  // empty cell gives 0. Any day below 0.1, or not finite, returns emptyDate.
  if (FKeyType == 'D') {
    double day = 0;
    switch (cell.Kind()) {
      case TxbVariantKind::Text: {
        std::string text = cell.AsText();
        while (!text.empty() && text.back() == ' ') text.pop_back();
        day = text.empty() ? 0 : DBFDate().FromText(text);
        break;
      }
      case TxbVariantKind::Empty:
        break;
      case TxbVariantKind::Date:
        day = cell.AsDate();
        break;
      default:
        day = cell.AsFloat();
        break;
    }
    return day < 0.1 || !std::isfinite(day) ? emptyDate : day;
  }
  // For other tags, an empty cell gives 0 and a logical gives 1 for true, 0 for false.
  if (cell.Kind() == TxbVariantKind::Empty || cell.IsEmpty()) return 0;
  if (cell.Kind() == TxbVariantKind::Logical) return cell.AsLogical() ? 1 : 0;
  return cell.AsFloat();
}

char TxbPagedIndexTag::ProbeKeyType(TxbIndexKeyData& probe) {
  probe.Clear();
  // Without a compiled key, or with a fallback key, the type is text and nothing is evaluated.
  if (FKeyHandler == nullptr || FKeyFallback) return 'C';
  try {
    EvaluateKey(probe);
  } catch (const ExbTableExpression&) {
    // A key that cannot be evaluated on the current (blank) record is read as text.
    return 'C';
  }
  // Only numbers and dates get a type of their own; logical and every other kind count as text.
  switch (probe.Kind()) {
    case TxbVariantKind::Float:
    case TxbVariantKind::Integer:
      return 'N';
    case TxbVariantKind::Date:
      return 'D';
    default:
      return 'C';
  }
}

void TxbPagedIndexTag::FeedSort(TxbSort& sort) {
  TxbFoxFile* table = FPagedFile.Table();
  // With no table, no compiled key or no records, nothing is added to the sort.
  if (table == nullptr || FKeyHandler == nullptr || table->RecordCount() == 0) return;
  TxbTableStateGuard guard(*table);
  TxbIndexKeyData key;
  const int count = table->RecordCount();
  // Visits records in number order and skips those that fail the FOR condition. Each key is
  // normalized with trailing blanks trimmed before it reaches the sort with its record number.
  for (int recNo = 1; recNo <= count; ++recNo) {
    table->GoTo(recNo);
    table->Progress(1, recNo, count);
    if (FHasFor && !EvaluateFor()) continue;
    EvaluateKey(key);
    NormalizeKey(key, true);
    sort.AddKey(key, static_cast<uint32_t>(recNo));
  }
}

std::string TxbPagedIndexTag::ExpressionFromFile(const std::string& text) const {
  // Converts only when the file's text is OEM; the conversion maps byte for byte, so the length
  // stays.
  if (!FPagedFile.OemText()) return text;
  std::string out(text);
  OemToAnsi(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(out.data()),
            text.size());
  return out;
}

std::string TxbPagedIndexTag::ExpressionToFile(const std::string& text) const {
  if (!FPagedFile.OemText()) return text;
  std::string out(text);
  AnsiToOem(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(out.data()),
            text.size());
  return out;
}

void TxbPagedIndexTag::Damaged(uint32_t offset, const std::string& what) const {
  // The damage error names the index file and the page offset.
  RaiseIndexDamaged(FPagedFile.FileName(), offset, what);
}

}  // namespace orvane
