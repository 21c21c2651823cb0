// Index files of every format, chosen by extension; see index_factory.h.

#include "engine/index/index_factory.h"

#include <filesystem>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/cdx_index.h"
#include "engine/index/mdx_index.h"
#include "engine/index/ndx_index.h"
#include "engine/index/ntx_index.h"

namespace orvane {

namespace {

// Location code passed to RaiseError when OpenIndexFileByExtension meets an extension it has no
// class for.
constexpr int kLocOpenByExtension = -7;

}  // namespace

TxbIndexKind IndexKindOfExtension(const std::string& path) {
  // The extension keeps its dot and is upper-cased, so "orders.ntx" and "ORDERS.Ntx" both give
  // ".NTX"; a name without extension gives "" and falls to Other.
  const std::string ext = UpperText(std::filesystem::path(path).extension().string());
  if (ext == ".CDX") return TxbIndexKind::CDX;
  if (ext == ".IDX") return TxbIndexKind::IDX;
  if (ext == ".MDX") return TxbIndexKind::MDX;
  if (ext == ".NDX") return TxbIndexKind::NDX;
  if (ext == ".NTX") return TxbIndexKind::NTX;
  return TxbIndexKind::Other;
}

std::unique_ptr<TxbIndexFile> OpenIndexFileByExtension(TxbFoxFile* table, const std::string& path,
                                                       bool create, bool shared, bool readWrite,
                                                       TxbCollation collation,
                                                       const std::string& password) {
  // CDX and IDX share one class that takes the kind as an argument; only that class receives the
  // collation, and the other formats are built without it.
  switch (IndexKindOfExtension(path)) {
    case TxbIndexKind::CDX:
    case TxbIndexKind::IDX:
      return std::make_unique<TxbCDXFile>(table, IndexKindOfExtension(path), collation, create,
                                          shared, readWrite, path, password);
    case TxbIndexKind::MDX:
      return std::make_unique<TxbMDXFile>(table, create, shared, readWrite, path, password);
    case TxbIndexKind::NDX:
      return std::make_unique<TxbNDXFile>(table, create, shared, readWrite, path, password);
    case TxbIndexKind::NTX:
      return std::make_unique<TxbNTXFile>(table, create, shared, readWrite, path, password);
    default:
      // RaiseError raises, so no value is returned on this path.
      RaiseError(kErrUnknownIndex, kLocOpenByExtension, path);
  }
}

// Formats with a header check answer through Opened(); any other file counts as opened as soon as
// it has a file object.
bool IndexFileOpened(const TxbIndexFile& file) {
  if (const auto* cdx = dynamic_cast<const TxbCDXFile*>(&file)) return cdx->Opened();
  if (const auto* paged = dynamic_cast<const TxbPagedIndexFile*>(&file)) return paged->Opened();
  return file.File() != nullptr;
}

// An empty string both for formats without header checks and for files that read correctly.
std::string IndexFileErrorText(const TxbIndexFile& file) {
  if (const auto* cdx = dynamic_cast<const TxbCDXFile*>(&file)) return cdx->HeaderErrorText();
  if (const auto* paged = dynamic_cast<const TxbPagedIndexFile*>(&file))
    return paged->HeaderErrorText();
  return std::string();
}

// Formats with their own Flush write their pages and headers; others have each tag release its
// tree. Either way the block cache is written back last, so dirty cached blocks reach the file.
void FlushIndexFile(TxbIndexFile& file) {
  if (auto* cdx = dynamic_cast<TxbCDXFile*>(&file))
    cdx->Flush();
  else if (auto* paged = dynamic_cast<TxbPagedIndexFile*>(&file))
    paged->Flush();
  else
    for (int i = 0; i < file.TagCount(); ++i) file.TagByIndex(i)->ReleaseTree();
  file.WriteBackBlocks();
}

void CheckNewTag(TxbIndexKind kind, TxbExpUserLink* scope, bool oemText, const std::string& tagName,
                 const std::string& keyExpr, const std::string& forExpr) {
  // Only compound formats keep tag names in a directory, so only they limit the name length;
  // control characters are trimmed before measuring.
  const bool compound = kind == TxbIndexKind::CDX || kind == TxbIndexKind::MDX;
  const std::string_view name = TrimControls(tagName);
  if (compound && name.size() > static_cast<size_t>(kCdxTagNameLength))
    RaiseTableMsg(TxbMsg::TagNameTooLong, std::string(name), kCdxTagNameLength);
  // Without a scope nothing can be compiled, so only the name is checked.
  if (scope == nullptr) return;
  // Constructing the handler compiles the key and raises on failure; the object is not used
  // afterwards.
  TxbExpHandler key(scope, oemText, false, keyExpr);  // raises the compiler's error
  // A FOR expression that is empty after trimming means no condition.
  if (TrimControls(forExpr).empty()) return;
  TxbExpHandler condition(scope, oemText, false, forExpr);
  TxbExpValue value;
  try {
    condition.Evaluate(value);
  } catch (const ExbEngineError&) {
    return;  // the type is known only from a value; an error on this record says nothing of it
  }
  // Reached only when evaluation on the current record succeeded, so the result type is known.
  if (condition.ResultType() != TxbExpType::Boolean) RaiseTableMsg(TxbMsg::ForNotBoolean);
}

std::vector<TxbIndexTagDefinition> TagDefinitions(const TxbIndexFile& file) {
  std::vector<TxbIndexTagDefinition> definitions;
  for (int i = 0; i < file.TagCount(); ++i) {
    const TxbIndexTag& tag = *file.TagByIndex(i);
    TxbIndexTagDefinition d;
    d.Name = tag.TagName();
    d.KeyExpr = tag.KeyExpr();
    // A tag without a FOR condition gets "", which CreateTag reads as none.
    d.ForExpr = tag.HasFor() ? tag.ForExpr() : std::string();
    d.Unique = tag.Unique();
    // A tag that is descending or reversed is stored as not ascending.
    d.Ascending = !tag.Descending() && !tag.Reversed();
    // Non-CDX tags keep Collation 0.
    if (const auto* cdx = dynamic_cast<const TxbCDXTag*>(&tag))
      d.Collation = static_cast<int>(cdx->Collation());
    definitions.push_back(d);
  }
  return definitions;
}

void BuildIndexFileLike(const TxbIndexFile& file, TxbFoxFile& table, const std::string& path,
                        const std::string& password) {
  // The definitions are copied first, since only file's tags hold them.
  const std::vector<TxbIndexTagDefinition> definitions = TagDefinitions(file);
  std::unique_ptr<TxbIndexFile> rebuilt;
  // A compact single index may live under a .CDX name: the kind of the file decides.
  if (file.Kind() == TxbIndexKind::CDX || file.Kind() == TxbIndexKind::IDX)
    rebuilt = std::make_unique<TxbCDXFile>(&table, file.Kind(), TxbCollation::Machine, true, false,
                                           true, path, password);
  else
    rebuilt =
        OpenIndexFileByExtension(&table, path, true, false, true, TxbCollation::Machine, password);
  // The source's kind is passed as an int, e.g. IDX gives 2, so CDX-family tags keep their format.
  for (const TxbIndexTagDefinition& d : definitions)
    rebuilt->CreateTag(d.Name, d.KeyExpr, static_cast<int>(file.Kind()), d.Collation, d.Unique,
                       d.Ascending, d.ForExpr);
  // Writes the new tags' pages and headers before rebuilt is destroyed.
  FlushIndexFile(*rebuilt);
}

}  // namespace orvane
