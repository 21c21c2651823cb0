#pragma once
// Memo files: the contents of memo, general and binary-memo fields (types M, G, B) live in a
// file beside the table; the record holds only the number of the memo's first block. A memo
// starts at file offset block x block size; block 0 is the file header, so a block number of 0
// in a record means "no memo".
//
// dBase III .DBT (TxbMemo; written by dBase III, Clipper, FoxBASE; block size always 512).
// Header, integers little-endian:
//   off  size  meaning
//     0     4  next free block (the end of the file in blocks)
//     4   508  reserved (dBase IV/Clipper writers put the base name at 8..15)
// A memo is its bytes from the start of its first block, ended by 0x1A 0x1A, over consecutive
// blocks. Readers stop at the first 0x1A (some writers put only one), and at 65519 bytes when
// there is none. In an encrypted table a memo is a plain 4-byte little-endian length followed by
// the encrypted bytes (which may contain 0x1A), then 0x1A 0x1A.
//
// dBase IV .DBT (TxbMemo4; dBase IV, 5 and level 7, and the BDE; block size from the header):
//   off  size  meaning
//     0     4  first block of the free list, little-endian
//     4     4  0
//     8     8  file base name, upper-case, NUL-padded
//    16     4  reserved (dBase writes 00 00 02 01)
//    20     4  block size, little-endian (64, 512, 1024, 2048 seen; 0 read as 512)
//    24     8  reserved
// A file shorter than one block is padded with zeros to a full block when opened.
// Block header of a memo (8 bytes): FF FF, 08 00 (the header size), then the memo length plus
// 8, little-endian 32 bits; the memo bytes follow.
// Free-list node, at the first block of a free run: next node (4 bytes), number of blocks in
// the run (4 bytes), both little-endian. The list ends with a node whose next is the block just
// past the end of the file; an empty list has the header point there. Runs are never merged.
//
// FoxPro .FPT (TxbFXMemo20; FoxPro 2.x and Visual FoxPro), integers big-endian:
//   off  size  meaning
//     0     4  next free block
//     4     2  reserved
//     6     2  block size (64 by default, 512 from FoxPro 2 and CodeBase, 1 from VFP 9's
//              SET BLOCKSIZE TO 0; 0 read as 512)
//     8   504  reserved
// The header occupies the first 512 bytes whatever the block size. Block header of a memo
// (8 bytes): record type (0 picture, 1 text) and the memo length without the header, both
// 32 bits big-endian; the memo bytes follow. Records of any other type read as empty memos.
//
// Encryption (table cipher, table_cipher.h): only the memo bytes are scrambled, positions
// counted from the first memo byte; block headers and the dBase III length stay plain.
//
// Safety rules for files written by others (each one mends a way a damaged or foreign file
// could otherwise be misread or overwritten):
// - A memo is "damaged" when its first block lies outside the file, its dBase IV block header
//   lacks FF FF, or its stored length reaches past the end of the file. Reading it raises code
//   1005 at 6199; the record stays readable. Rewriting it writes the new memo to fresh blocks
//   and leaves the damaged ones alone (never freed, never overwritten).
// - A dBase III memo without its end marker is read up to 65519 bytes or the end of the file;
//   it is never rewritten in place, because its true extent is unknown.
// - New memos go to the end of the file as measured, not to the header's next free block when
//   that disagrees (garbage headers point inside the data or far past the end); the header is
//   then set to the new end.
// - The dBase IV free list is walked with a guard against cycles, and a node whose run reaches
//   past the end of the file is never used.
//
// States: constructed = open (the constructor opens the file) -> Close/destruction. A write
// holds the memo lock (LockForWrite) of a shared file from allocation to the final write and
// releases it on every path. A failed write may leave allocated blocks unused, never a memo
// of another record changed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/table/read_window.h"

namespace orvane {

inline constexpr int kLocMemoOpen = 6101;
inline constexpr int kLocMemoFormat = 6199;
inline constexpr int kLocMemoLock = 1112;

// The dBase III memo file, and the base of the other two formats.
class TxbMemo : public TxbFile {
 public:
  // The memo object for a table of this version (0x83 dBase III; 0x8B, 0x8C, 0x8E, 0xCB
  // dBase IV; 0x30..0x32, 0xF5 FoxPro), or nullptr for a version without a memo file.
  // tablePath is the table's file; the memo file beside it has the extension of the format.
  // Raises as the constructors do.
  static std::unique_ptr<TxbMemo> Create(TxbFile* owner, uint8_t version, bool shared,
                                         bool readWrite, const std::string& key,
                                         const std::string& tablePath);
  static bool IsFptVersion(uint8_t version);
  static bool IsDBase4Version(uint8_t version);

  // Opens the memo file beside tablePath with the table's modes. owner (may be nullptr)
  // receives every error. A missing file raises code 2 at 6101 naming the memo file. An
  // encrypted table passes its password as key (read key = write key = key).
  TxbMemo(TxbFile* owner, uint8_t version, bool shared, bool readWrite, const std::string& key,
          const std::string& tablePath);

  // Forwards to the owner's RaiseError when there is an owner.
  void RaiseError(int code, int location, const std::string& detail) override;

  // --- format operations
  // Chooses the first block for a memo of size bytes (CurrentBlock) and prepares its block
  // header in the head buffer. Requires CurrentBlock/BlockCount to describe the old memo
  // (0/0 when none).
  virtual void AllocateBlocks(int64_t size);
  // Releases a memo's blocks (dBase IV only; the others never reuse blocks).
  virtual void FreeBlocks(uint32_t first);
  // dBase III puts 0x1A 0x1A at position; the others nothing.
  virtual void WriteEndMarker(std::vector<uint8_t>& buffer, size_t position);
  // Total bytes of the memo including its block header, from the head buffer; 0 when the
  // format must scan for the end (dBase III), -1 when the head buffer is no block header.
  virtual int64_t StoredLength();
  // The lock scheme of the table (TxbLockProtocol values 0..3); decides the write-lock region.
  virtual void SetLockScheme(uint8_t scheme);
  // Renames the memo file to the new table's base name with this format's extension; the
  // .DBT formats also write the new base name (upper-case, at most 8 characters) into their
  // header when the file is open for writing. Raises when the rename fails.
  virtual bool RenameTo(const std::string& newTablePath);

  // --- file operations
  // With the read window on (SetReadWindow), small reads go through a window over the file
  // (read_window.h): a walk over the memos of a table, which lie in record order, reads the
  // file in large pieces. Writes and truncation keep the window current.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count) override;
  void WriteAt(int64_t offset, const void* buffer, int64_t count) override;
  void Truncate(int64_t size) override;
  // With the window on, the size is asked of the file once and then kept (every memo read
  // measures against it) until this object writes or truncates.
  int64_t GetFileSize() override;
  // The table turns the window on and off with its own read-ahead cache. Off when opened.
  void SetReadWindow(bool on);
  bool ReadWindowOn() const { return FWindowOn; }

  // --- memo access
  // Bytes of the memo at block including its block header; the block header size for block 0.
  // Raises 1005 at 6199 for a damaged memo.
  int64_t MemoTotal(uint32_t block);
  // Data bytes of the memo at block (0 for block 0). Raises 1005 at 6199 when damaged.
  int64_t MemoLength(uint32_t block);
  // The data length without raising: false when the memo at block is damaged.
  bool ProbeLength(uint32_t block, int64_t& length);
  // Reads at most size bytes of the memo into buffer, size set to the bytes read (block 0:
  // size 0 and one NUL byte when size was positive). Raises 1005 at 6199 when damaged.
  void ReadMemo(void* buffer, uint32_t block, int64_t& size);
  // Writes size bytes as the memo that replaces the one at block (0: none) and returns the
  // block to store in the record: the old blocks when the new memo fits in them (dBase III,
  // FoxPro), blocks from the free list or the end of the file otherwise. Size 0 releases the
  // old memo and returns 0. A shared file is locked (LockForWrite) for the whole write.
  // Raises on I/O errors and when the lock cannot be had.
  uint32_t WriteMemo(const void* buffer, uint32_t block, int64_t size);
  // Takes the memo write lock: up to LockAttempts tries, LockPauseMs apart. Raises the lock
  // error at 1112 after the last failed try; true otherwise. Release with Unlock.
  bool LockForWrite();

  // The keys of the table (they differ only while a password is being changed).
  void SetKeys(const std::string& readKey, const std::string& writeKey);
  // Tests shorten the wait of LockForWrite (100 tries, 50 ms apart by default).
  void SetLockWait(int attempts, int pauseMs);

  uint8_t Version() const { return FVersion; }
  uint32_t BlockSize() const { return FBlockSize; }
  uint32_t CurrentBlock() const { return FCurrentBlock; }
  uint32_t BlockCount() const { return FBlockCount; }
  int BlockHeaderSize() const { return FBlockHeaderSize; }
  bool Encrypted() const { return FEncrypted; }
  int64_t WriteLockOffset() const { return FWriteLockOffset; }
  int64_t WriteLockLength() const { return FWriteLockLength; }
  const std::array<uint8_t, 32>& Head() const { return FHead; }

 protected:
  // The memo file's path beside the table: the table's stem with ext, in the table's case style
  // unless a file of that name exists in another case.
  static std::string MemoPath(const std::string& tablePath, const std::string& ext);
  // The first block past the data: new memos go there. At least the blocks the header takes.
  virtual uint32_t EndBlock();
  // Blocks needed for size data bytes in this format.
  virtual uint32_t BlocksNeeded(int64_t size) const;
  // The header's base name for RenameTo (.DBT only).
  virtual bool KeepsBaseName() const { return true; }
  // Bytes between the block header and the memo data (the dBase III encrypted length).
  int DataPrefix() const;
  // Reads the 32-byte header into the head buffer, zero-filled past the end of the file.
  void ReadHead(int64_t offset);
  int64_t BlockOffset(uint32_t block) const { return static_cast<int64_t>(block) * FBlockSize; }
  uint32_t BlocksFor(int64_t bytes) const;
  // Damaged memos: false. total includes the block header (and the encrypted length);
  // intact is false for a dBase III memo without its end marker.
  bool Measure(uint32_t block, int64_t& total, bool& intact);
  void SetBlockSize(uint32_t size) { FBlockSize = size; }
  void SetBlockHeaderSize(int size) { FBlockHeaderSize = size; }
  void SetCurrent(uint32_t block, uint32_t count) {
    FCurrentBlock = block;
    FBlockCount = count;
  }
  std::array<uint8_t, 32>& MutableHead() { return FHead; }
  [[noreturn]] void RaiseFormat(int location);

 private:
  int64_t ScanDBase3(uint32_t block, bool& intact);

  TxbFile* FOwner;
  uint8_t FVersion;
  uint32_t FBlockSize = 512;
  uint32_t FCurrentBlock = 0;
  uint32_t FBlockCount = 0;
  std::array<uint8_t, 32> FHead{};
  int FBlockHeaderSize = 0;
  uint8_t FLockScheme = 0;
  int64_t FWriteLockOffset = 0x7FFFFFFD;
  int64_t FWriteLockLength = 1;
  bool FEncrypted = false;
  std::string FReadKey;
  std::string FWriteKey;
  int FLockAttempts = 100;
  int FLockPauseMs = 50;
  bool FWindowOn = false;
  TxbReadWindow FWindow;
  int64_t FWindowFileSize = -1;  // the kept size; -1 = ask the file
};

// dBase IV .DBT: block headers, a block size of its own and the free list.
class TxbMemo4 : public TxbMemo {
 public:
  // Reads the header (block size at 20..23) and pads a file shorter than one block (in
  // memory, and on disk when open for writing). A block size above 65536 raises 1005 at 6101.
  TxbMemo4(TxbFile* owner, uint8_t version, bool shared, bool readWrite, const std::string& key,
           const std::string& tablePath);

  void AllocateBlocks(int64_t size) override;
  void FreeBlocks(uint32_t first) override;
  void WriteEndMarker(std::vector<uint8_t>&, size_t) override {}
  int64_t StoredLength() override;

 protected:
  uint32_t EndBlock() override;
  uint32_t BlocksNeeded(int64_t size) const override;

 private:
  // Takes n blocks from the free list, or from the end of the file; returns the first.
  uint32_t TakeBlocks(uint32_t n);
};

// FoxPro .FPT: big-endian header and block headers with a record type.
class TxbFXMemo20 : public TxbMemo {
 public:
  // Reads the header (block size at 6..7, big-endian).
  TxbFXMemo20(TxbFile* owner, uint8_t version, bool shared, bool readWrite, const std::string& key,
              const std::string& tablePath);

  void AllocateBlocks(int64_t size) override;
  void WriteEndMarker(std::vector<uint8_t>&, size_t) override {}
  int64_t StoredLength() override;

 protected:
  uint32_t EndBlock() override;
  uint32_t BlocksNeeded(int64_t size) const override;
  bool KeepsBaseName() const override { return false; }
};

}  // namespace orvane
