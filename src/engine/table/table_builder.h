#pragma once
// Table builders: each writes a new, empty table of one flavour - the DBF header, the field
// descriptors and the terminator - and, when a memo or general field is added, an empty memo
// file of the matching format. RenameField and WriteFieldDefinitions rename fields of an
// existing table in place.
//
// DBF written (integers little-endian; layouts in dbf_file.h):
//   off  size  meaning
//     0     1  version: the plain byte, or the memo byte when an M or G field was added
//                dBase III (TxbDbfBuild)       0x03 / 0x83   memo file .DBT, dBase III
//                dBase IV  (TxbDB4Build)       0x03 / 0x8B   memo file .DBT, dBase IV
//                FoxPro 2  (TxbDBFoxBuild)     0x03 / 0xF5   memo file .FPT
//                Visual FoxPro (TxbDBVFPBuild) 0x30 / 0x30   memo file .FPT
//     1     3  today, YY MM DD (year modulo 100)
//     4     4  record count 0
//     8     2  header length: 32 x fields + 33 (Visual FoxPro: + 263, the backlink)
//    10     2  record length: 1 + the field lengths
//    12    20  0 (no language driver; Visual FoxPro: byte 28 = 0x02 when a memo field exists)
//    32        descriptors, 32 bytes each, then 0x0D; then 0x1A (dBase, FoxPro 2) or 263 zero
//              bytes of database backlink (Visual FoxPro, which writes no 0x1A)
// Descriptors: the name, the type letter at 11, length and decimals at 16 and 17; the FoxPro
// builders also write the field's offset in the record at 12..15 (Visual FoxPro and other
// readers take it from there), the dBase builders 0.
// Field lengths by type: B 8 (2 decimals), C the length (low byte, high byte in the decimals
// byte), D and T 8, G and M 10 (Visual FoxPro 4), I 4, L 1, Y 8 (4 decimals), any other type
// the given length and decimals.
//
// Empty memo files written (layouts in memo_file.h):
//   dBase III .DBT  513 bytes: next free block 1 at 0, the base name at 8..15, a 512-byte block
//                   followed by 0x1A
//   dBase IV .DBT    24 bytes: free list 1 at 0, the base name at 8..15, 02 01 at 18, block size
//                   512 at 20 (opening the file pads it to one block)
//   FoxPro .FPT     512 bytes: next free block 8 (big-endian) at 0, block size 64 at 6
//
// States: created -> fields added -> Build (explicitly, or when destroyed) -> destroyed. A
// builder builds at most once. Build raises the file errors of TxbFile (creation 1108, writes
// 1102) and "Field list is invalid" when the header cannot describe the fields (record or
// header longer than 65535 bytes); the names, widths and decimals themselves are the caller's
// to check; a build that fails removes the table and memo files it began. A table written
// over an existing one takes the place of its memo file and
// production index as well: old ones the new table does not replace are removed
// (RemoveStaleCompanions). Destruction builds an unbuilt table only when no exception is unwinding,
// and then swallows errors (call Build to see them).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/table/dbf_file.h"

namespace orvane {

// Removes the memo files (.DBT, .FPT) and production indexes (.CDX, .MDX) of the table at
// tablePath, whatever their letter case, except the paths in keep: a new table written over an
// old one must not pair with the old memo or take over its stale index tags (the xBase programs
// would open both). Raises the file error (location 1108) when one cannot be removed.
void RemoveStaleCompanions(const std::string& tablePath, const std::vector<std::string>& keep);

enum class TCreateDbfType : uint8_t { DbaseIII = 0, DbaseIV = 1, FoxPro2 = 2, VFP3 = 3 };

// The dBase III builder and the base of the others.
class TxbDbfBuild {
 public:
  // fileName: ".dbf" is added when it has no extension (".DBF" when the name is upper-case).
  explicit TxbDbfBuild(const std::string& fileName);
  virtual ~TxbDbfBuild();
  TxbDbfBuild(const TxbDbfBuild&) = delete;
  TxbDbfBuild& operator=(const TxbDbfBuild&) = delete;

  // Appends a descriptor: the name cut to 10 characters and upper-cased (OEM-aware when
  // OemText), the type letter upper-cased, length and decimals by type (see above). An empty
  // name adds nothing.
  virtual void AddField(const std::string& name, char type, int decimals, int length);
  // Writes the table file and, when a memo field was added, the memo file; then closes both.
  // Does nothing the second time.
  virtual void Build();

  bool OemText() const { return FOemText; }
  void SetOemText(bool on) { FOemText = on; }
  void SetBuildOnDestroy(bool on) { FBuildOnDestroy = on; }
  const std::string& FileName() const { return FFileName; }
  std::string MemoFileName() const;
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // Descriptor i, 0-based.
  const std::array<uint8_t, 32>& Field(int i) const { return FFields[static_cast<size_t>(i)]; }
  int RecordLength() const { return FRecordLength; }
  bool HasMemo() const { return FHasMemo; }
  uint8_t Version() const { return FHasMemo ? FMemoVersion : FPlainVersion; }
  bool Built() const { return FBuilt; }

 protected:
  TxbDbfBuild(const std::string& fileName, uint8_t plainVersion, uint8_t memoVersion);
  virtual void WriteTable();
  virtual void WriteMemoFile();
  virtual const char* MemoExtension() const { return ".DBT"; }
  // FoxPro keeps each field's offset in the record at descriptor bytes 12..15.
  virtual bool WritesDisplacement() const { return false; }
  // Creates the memo file and writes bytes as its whole content.
  void WriteMemoBytes(const std::vector<uint8_t>& bytes);
  // The base name for memo headers: upper-case, at most 8 characters.
  std::string BaseName8() const;
  TxbFile& Table() { return *FTable; }
  std::array<uint8_t, 32>& Header() { return FHeader; }
  uint8_t MemoVersion() const { return FMemoVersion; }

 private:
  bool FOemText = false;
  uint8_t FPlainVersion;
  uint8_t FMemoVersion;
  bool FHasMemo = false;
  std::unique_ptr<TxbFile> FTable;
  std::array<uint8_t, 32> FHeader{};
  std::string FFileName;
  int FRecordLength = 1;
  std::vector<std::array<uint8_t, 32>> FFields;
  bool FBuildOnDestroy = true;
  bool FBuilt = false;
  int FUncaught;
};

class TxbDB4Build : public TxbDbfBuild {
 public:
  explicit TxbDB4Build(const std::string& fileName);

 protected:
  void WriteMemoFile() override;
};

class TxbDBFoxBuild : public TxbDbfBuild {
 public:
  explicit TxbDBFoxBuild(const std::string& fileName);

 protected:
  TxbDBFoxBuild(const std::string& fileName, uint8_t plainVersion, uint8_t memoVersion);
  void WriteMemoFile() override;
  const char* MemoExtension() const override { return ".FPT"; }
  bool WritesDisplacement() const override { return true; }
};

class TxbDBVFPBuild : public TxbDBFoxBuild {
 public:
  explicit TxbDBVFPBuild(const std::string& fileName);

 protected:
  // The dBase layout, then the memo flag and the 263-byte backlink in place of the 0x1A.
  void WriteTable() override;
};

// The builder class of a flavour.
std::unique_ptr<TxbDbfBuild> NewDbfBuild(TCreateDbfType type, const std::string& fileName);

// Renames field n (1-based) of an open table in its in-memory descriptor: the 11 name bytes are
// cleared and up to 10 characters of newName copied. WriteFieldDefinitions stores it. A field
// number out of range or an empty name raises code 10000 at 1299 with the detail
// " RenameField() : incorrect parameter.".
void RenameField(TxbDbfFile& table, int n, const std::string& newName);

// Writes the field names of the in-memory descriptors into the table file. Only the 11 name
// bytes of each descriptor change on disk (read, decrypted, patched, encrypted with the write
// key and written back), so type letters read differently (V in 0x32 tables) and the bytes the
// engine keeps its own values in stay as they were. Level 7 tables (versions 0x04, 0x8C) raise
// code 10000 at 1299 with " WriteFieldDefinitions() : Visual dBase not supported.".
void WriteFieldDefinitions(TxbDbfFile& table);

}  // namespace orvane
