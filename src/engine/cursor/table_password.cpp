// TxbHandler: changing the password of a table. Table, memo file and the open index files are
// written anew under the new key into the work folder of a TxbTableRewrite and replace the
// originals together, so that the table is never left with some parts under the old key and
// the rest under the new one.

#include <algorithm>
#include <filesystem>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/cursor/handler.h"
#include "engine/cursor/handler_internal.h"
#include "engine/cursor/table_rewrite.h"
#include "engine/index/index_factory.h"
#include "engine/index/index_file.h"
#include "engine/table/memo_file.h"
#include "engine/table/table_cipher.h"
#include "engine/table/well_formed.h"

namespace orvane {

namespace {
constexpr size_t kDbase7DescStart = 68;  // dBase level 7 descriptors start after a driver name
}  // namespace

namespace {

constexpr uint8_t kEofMark = 0x1A;
constexpr int64_t kChunkBytes = 1 << 20;
constexpr int kCipherBlock = 512;
constexpr int kMemoHeader = 512;

// Writes an empty memo file at path with the header of memo (block size and reserved bytes
// kept); new memos then start right after the header.
void WriteEmptyMemo(TxbMemo& memo, uint8_t version, const std::string& path) {
  std::vector<uint8_t> head(kMemoHeader, 0);
  memo.ReadAt(0, head.data(), kMemoHeader);
  memo.SetLastError(0);
  const uint32_t blockSize = std::max<uint32_t>(1, memo.BlockSize());
  const uint32_t next = (kMemoHeader + blockSize - 1) / blockSize;
  if (TxbMemo::IsFptVersion(version))
    PutBE32(head.data(), next);
  else
    PutLE32(head.data(), next);
  TxbFile out(path, false, true);
  out.CreateNew();
  out.WriteAt(0, head.data(), kMemoHeader);
}

// Copies an index file, re-encrypting every whole 512-byte block from oldKey to newKey (the
// index layer encrypts block by block, positions counted from each block's start).
void CopyRecrypted(TxbFile& from, const std::string& path, const std::string& oldKey,
                   const std::string& newKey) {
  TxbFile out(path, false, true);
  out.CreateNew();
  const int64_t size = from.GetFileSize();
  std::vector<uint8_t> buffer(kChunkBytes);
  for (int64_t at = 0; at < size;) {
    const int64_t n = std::min<int64_t>(kChunkBytes, size - at);
    if (from.ReadAt(at, buffer.data(), n) < n)
      orvane::RaiseError(kErrShortRead, kLocRead, from.FileName());
    for (int64_t b = 0; b + kCipherBlock <= n; b += kCipherBlock) {
      uint8_t* block = buffer.data() + b;
      Crypt(oldKey, block, block, kCipherBlock, false);
      Crypt(newKey, block, block, kCipherBlock, true);
    }
    out.WriteAt(at, buffer.data(), n);
    at += n;
  }
}

}  // namespace

void TxbHandler::RewriteMemos(TxbMemo& target) {
  for (int n = 1; n <= FieldCount(); ++n) {
    if (MemoOf(n) == nullptr || GetNumber(n) == 0) continue;
    const std::string bytes = ReadMemoBytes(n);
    const uint32_t block = target.WriteMemo(bytes.data(), 0, static_cast<int64_t>(bytes.size()));
    SetNumber(n, block);
  }
}

void TxbHandler::SetPassword(const std::string& password) {
  if (!Encrypted() && password.empty()) return;
  if (Encrypted() && password == ReadKey()) return;
  RequireExclusive(kLocPack);
  const int recNo = RecNo();
  {
    TxbTableStateSwap state(*this, TxbTableState::Reencrypting);
    const std::string oldKey = Encrypted() ? ReadKey() : std::string();
    TxbTableRewrite rewrite(Path());
    WriteReencrypted(rewrite, oldKey, password);
    for (const auto& file : FIndexFiles) {
      if (!file || file->File() == nullptr) continue;
      FlushIndexFile(*file);
      CopyRecrypted(*file->File(), rewrite.Add(file->File()->Path()), oldKey, password);
    }
    TxbIndexReopen indexes(*this);
    indexes.Close();
    rewrite.Commit();
    SetKeys(password, password, !password.empty());
    ReleaseMemoFile();
    Close();
    Open();
    ResetReadCache();
    MarkHeaderDirty();
    WriteHeader();
    indexes.Reopen();
  }
  GoTo(recNo >= 1 && recNo <= RecordCount() ? recNo : kPosFirst);
}

// The table under newKey (and its memo file, when it has one) in the work folder: descriptors
// and records decrypted with oldKey and encrypted with newKey, every memo written anew.
void TxbHandler::WriteReencrypted(TxbTableRewrite& rewrite, const std::string& oldKey,
                                  const std::string& newKey) {
  const int64_t headerLength = HeaderLength();
  const int64_t length = RecordLength();
  std::vector<uint8_t> header(static_cast<size_t>(headerLength));
  if (ReadAt(0, header.data(), headerLength) < headerLength)
    orvane::RaiseError(kErrShortRead, kLocRead, FileName());
  header[15] = newKey.empty() ? 0 : 1;
  const int64_t scrambled = headerLength - 33 - static_cast<int64_t>(Backlink().size());
  if (scrambled > 0) {
    Crypt(oldKey, &header[32], &header[32], static_cast<size_t>(scrambled), false);
    // The open of an encrypted table checks its descriptors closely (well_formed.h); bytes
    // other writers left in reserved places are cleared first.
    if (!newKey.empty())
      NormalizeDescriptors(&header[IsDBase7() ? kDbase7DescStart : 32],
                           static_cast<size_t>(FieldCount()), Version());
    Crypt(newKey, &header[32], &header[32], static_cast<size_t>(scrambled), true);
  }
  const std::string tablePath = rewrite.Add(Path());
  TxbFile out(tablePath, false, true);
  out.CreateNew();
  out.WriteAt(0, header.data(), headerLength);

  std::unique_ptr<TxbMemo> memo;
  if (HasMemo()) {
    TxbMemo* current = MemoFile();
    const std::string memoPath = rewrite.Add(current->Path());
    WriteEmptyMemo(*current, Version(), memoPath);
    memo = TxbMemo::Create(nullptr, Version(), false, true, newKey, tablePath);
  }
  const int count = RecordCount();
  const int perChunk = static_cast<int>(std::max<int64_t>(1, kChunkBytes / length));
  std::vector<uint8_t> chunk(static_cast<size_t>(perChunk * length));
  for (int first = 1; first <= count; first += perChunk) {
    const int n = std::min(perChunk, count - first + 1);
    const int64_t offset = headerLength + (first - 1) * length;
    if (ReadAt(offset, chunk.data(), n * length) < n * length)
      orvane::RaiseError(kErrShortRead, kLocRead, FileName());
    for (int i = 0; i < n; ++i) {
      uint8_t* record = &chunk[static_cast<size_t>(i * length)];
      Crypt(oldKey, record, Record(), static_cast<size_t>(length), false);
      SetRecNo(first + i);
      if (memo) RewriteMemos(*memo);
      Crypt(newKey, Record(), record, static_cast<size_t>(length), true);
    }
    out.WriteAt(offset, chunk.data(), n * length);
  }
  out.WriteAt(headerLength + count * length, &kEofMark, 1);
}

}  // namespace orvane
