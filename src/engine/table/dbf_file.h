#pragma once
// TxbDbfFile: one open DBF table of any supported flavour; header, field descriptors, the current
// record buffer, record reads/writes/appends by number, header upkeep, lock schemes, and the
// code page of the table's text.
//
// DBF header, integers little-endian:
//   off  size  meaning
//     0     1  version byte (flavour; see IsSupportedVersion). CA-Visual Objects writes 0x07
//              for a dBase III table whose text is ANSI.
//     1     3  last update, YY MM DD, YY counted from 1900 (stored modulo 100)
//     4     4  record count (not trusted on open: the count is measured from the file size)
//     8     2  header length; the first record starts here
//    10     2  record length, including the leading deletion flag (' ' live, '*' deleted)
//    15     1  encryption flag (dBase IV): non-zero = encrypted
//    16     4  change stamp ((hour*64 + minute)*64 + second)*1024 + ms; not Visual FoxPro
//    28     1  flags: bit 0 production index, bit 1 memo file (VFP), bit 2 in a database (VFP)
//    29     1  language-driver byte (code-page mark)
// Field descriptors, 32 bytes each, start at offset 32 and end with 0x0D:
//     0    11  name, NUL-padded          16  1  length (low byte)
//    11     1  type letter               17  1  decimals; for C the high byte of the length
//    18     1  VFP flags: 0x01 system (hidden) column, 0x04 binary column
// dBase level 7 (versions 0x04, 0x8C) uses 48-byte descriptors from offset 68 (bytes 32..67
// hold the language driver name):
//     0    32  name, NUL-padded (up to 31 characters)
//    32     1  type letter               33  1  length        34  1  decimals
//    37     1  1 when the field has a tag in the production .MDX
//    42     4  next value of an autoincrement (+) field, little-endian
// Its binary types differ from Visual FoxPro's: I and + (autoincrement) are 4-byte big-endian
// integers with the sign bit flipped (1 is 80 00 00 01); O is an 8-byte big-endian double whose
// sign bit is set for values >= 0 and whose bytes are all inverted for negative values (so that
// the bytes sort as the numbers do); @ is a big-endian double of milliseconds counted from
// 1 January of year 1 = day 1 (the number a T field reads as); B and G are 10-byte memo block
// numbers as text, like M. All zero bytes in I, +, O and @ mean no value. On open, O takes the
// value type B, + the type I and @ the type T (the letters of the same values in Visual
// FoxPro); FileType keeps the letter of the file.
// Visual FoxPro 9 (and 0x30/0x31 tables holding such fields): V varchar and Q varbinary keep
// their values left-aligned; W is a blob in the .FPT (4-byte block number). The system field
// _NullFlags (type 0, flag 0x01) holds one bit per nullable field and per V or Q field, given
// out in field order: a V or Q field first takes its length bit, then a nullable field its null
// bit. V reads as type C (FileType keeps V).
// Visual FoxPro puts a 263-byte database backlink between the terminator and the first record.
// The records follow the header, then one 0x1A.
//
// Robustness rules for files written by other programs (all measured on real tables):
// - The descriptor array ends at a 0x0D (or 0x0A) byte or where the header length says,
//   whichever comes first; some writers omit the terminator or write 0x00 or 0x0A.
// - Long character fields: FoxPro and Clipper store a C length above 255 with the decimals
//   byte as the high byte. A C field whose high length byte makes the record length disagree,
//   where the low byte alone agrees, has a stray decimals byte instead (Excel writes C(8) with
//   decimals 2); the low byte is used then (ApplyLongCharacterFieldRule).
// - Records beyond the header count that start with 0x1A are end-of-file padding, not records.
// - A field reaching past the record length reads the bytes that are there and spaces after.
//
// - Some writers of Visual FoxPro tables leave out the backlink; it is read only where the
//   header has room for it after the terminator.
// - A non-zero byte 15 (encrypted) over descriptors that add up to the record length as they
//   stand is a stray byte: some writers leave one in tables that are not encrypted.
//
// Failures: a version byte not supported, or a header that cannot be a DBF header, raises
// code 1001 at location 1204; a record request past the end raises 1002 at 1207; password
// mismatches raise ExbTableEncryption: besides the descriptor lengths adding up, the decrypted
// descriptors and a sample of records must be well-formed (well_formed.h), and a record about to
// be overwritten is checked the same way. A failed constructor leaves nothing open.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/file.h"

namespace orvane {

// Lock schemes: where record, append and table locks sit in the file's lock space.
enum class TxbLockProtocol : uint8_t { Default = 0, DB4Lock = 1, ClipLock = 2, FoxLock = 3 };

// Position codes of GoTo (and of index tags).
inline constexpr int kPosCurrent = -5;
inline constexpr int kPosLast = -4;
inline constexpr int kPosFirst = -3;
inline constexpr int kPosPrior = -2;
inline constexpr int kPosNext = -1;

inline constexpr int kLocReadHeader = 1204;
inline constexpr int kLocGoTo = 1207;

// Notify events.
enum class TxbNotify : uint8_t {
  RecordBlanked = 0,
  TableOpened = 2,
  BeforeRead = 4,
  BeforeWrite = 5,
  AfterRead = 6,
  AfterWrite = 7,
  AfterFlush = 8,
};

enum class TxbTableState : uint8_t { Browsing = 1, Appending = 3, Indexing = 4, Reencrypting = 5 };

class TxbMemo;
class TxbDbfFile;
void RenameField(TxbDbfFile& table, int n, const std::string& newName);
void WriteFieldDefinitions(TxbDbfFile& table);

// One field descriptor in its 32-byte form plus the values decoded from it.
struct TxbFieldDesc {
  std::array<uint8_t, 32> Raw{};  // the descriptor as stored (48-byte forms converted)
  std::string Name;               // up to the first NUL; OEM names converted to ANSI
  char Type = 'C';                // the type of the value (dBase level 7: O as B, + as I, @ as T)
  char FileType = 'C';            // the type letter as the file stores it
  int Offset = 0;                 // in the record; the deletion flag is offset 0
  int Length = 0;                 // C fields include the high byte
  int Decimals = 0;
  uint8_t Flags = 0;  // Visual FoxPro field flags
  int Number = 0;     // 1-based
  // Visual FoxPro: bits of the _NullFlags field. NullBit is set when the field is null (fields
  // flagged 0x02); VarLengthBit, of V and Q fields, is set when the value is shorter than the
  // field and its last byte holds the length. -1 when the field has none.
  int NullBit = -1;
  int VarLengthBit = -1;
};

// Lays the fields out in the record (Length and Offset) by the long character field rule: the
// decimals byte of a C field is the high byte of its length, unless the record length adds up
// only without those high bytes, in which case they are stray decimals bytes and only the low
// bytes count. Returns 1 + the sum of the lengths as laid out.
int ApplyLongCharacterFieldRule(std::vector<TxbFieldDesc>& fields, int recordLength);

class TxbDbfFile : public TxbFile {
 public:
  // Opens the table (".DBF" is added to a name without extension). `password` is empty for
  // plain tables. Raises on any failure, leaving nothing open.
  TxbDbfFile(const std::string& fileName, bool shared, bool readWrite,
             const std::string& password = std::string());
  ~TxbDbfFile() override;

  // --- overridden file operations
  // Both write a header changed by appends first.
  bool Close() override;
  void Flush() override;
  // Renames the table and its memo file to the same base name.
  bool Rename(const std::string& newName) override;

  // --- record access
  virtual void AppendRecord();
  virtual void Notify(TxbNotify event, int recNo);
  virtual void GoTo(int position);
  // The append lock is held only while one record is written, so a conflict is tried again
  // for a short while (kShortLockAttempts times, kShortLockPauseMs apart) before it fails.
  [[nodiscard]] virtual bool LockAppend();
  [[nodiscard]] virtual bool LockTable();
  [[nodiscard]] virtual bool LockAll();
  [[nodiscard]] virtual bool UnlockTable();
  [[nodiscard]] virtual bool LockRecord();
  virtual void WriteRecord(int recNo);
  virtual void SetLockScheme(uint8_t scheme);
  virtual bool UsesFoxRecordLocks() { return false; }

  bool IsDeleted() const { return !FRecord.empty() && FRecord[0] == '*'; }
  // Re-reads the header of a shared table; sets ChangedByOthers when the record count or the
  // change stamp moved. On an exclusive table it only clears ChangedByOthers.
  void RefreshHeader();
  // Writes the header when ReadWrite and dirty and no table lock defers it.
  void WriteHeader();

  // --- header facts
  uint8_t Version() const { return FVersion; }  // as first read
  int RecordCount() const { return FRecordCount; }
  int HeaderRecordCount() const { return FHeaderRecordCount; }  // as the header stated on open
  int HeaderLength() const { return FHeaderLength; }
  int RecordLength() const { return FRecordLength; }
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // The field number of Visual FoxPro's _NullFlags field; 0 when the table has none.
  int NullFlagsField() const { return FNullFlagsField; }
  const std::vector<TxbFieldDesc>& FieldDescs() const { return FFields; }
  // 1-based; nullptr when out of range.
  const TxbFieldDesc* FieldDesc(int n) const;
  const std::array<uint8_t, 32>& Header() const { return FHeader; }
  const std::vector<uint8_t>& Backlink() const { return FBacklink; }
  bool Encrypted() const { return FEncrypted; }
  bool ChangedByOthers() const { return FChangedByOthers; }

  bool IsVisualFoxPro() const;
  bool IsFoxPro() const;
  bool IsDBase4() const;
  bool IsDBase7() const { return FVersion == 0x04 || FVersion == 0x8C; }
  // File offset of field n's descriptor (1-based), in its 32- or 48-byte form.
  int64_t DescriptorOffset(int n) const;
  bool IsInDatabase() const;
  static bool IsSupportedVersion(uint8_t version);

  // --- companions
  // A memo file belongs to the table when its version byte names one and it has memo fields
  // (M, G, W, or B as a block number), whatever the memo flag of byte 28 says.
  bool HasMemo() const { return FMemoKind != 0; }
  bool HasMemoFields() const;
  int MemoKind() const { return FMemoKind; }  // 0 none, 1 .FPT, 2 .DBT
  const std::string& MemoFileName() const { return FMemoFileName; }
  bool MemoMissing() const { return FMemoMissing; }
  // The memo file object, opened on first use with the table's modes, lock scheme and keys
  // (memo_file.h); nullptr when the table's version has no memo file. Raises code 2 at 6101
  // when the memo file is missing. Owned by the table; Flush flushes it, Rename renames it.
  TxbMemo* MemoFile();
  bool ProductionFlag() const { return (FHeader[28] & 1) != 0; }
  int IndexKind() const {
    return FIndexKind;
  }  // 0 none, 1 CDX, 2 IDX, 3 MDX, 4 NDX, 5 NTX, 6 other
  const std::string& ProductionIndexName() const { return FProductionIndexName; }
  const std::string& ProductionIndexPath() const { return FProductionIndexPath; }
  bool ProductionIndexMissing() const { return FProductionIndexMissing; }
  void SetIndexKind(const std::string& indexFileName);
  void SetProductionFlag(bool on);

  // --- code page
  uint8_t LanguageDriver() const { return FHeader[29]; }
  void SetLanguageDriver(uint8_t driver);
  int CodePage() const;  // code page of the header byte, 0 when none
  void SetCodePage(int codePage);
  void UseCodePage(int codePage);
  int CodePageInUse() const { return FCodePageInUse; }
  bool OemText() const { return FOemText; }
  // The code page of the text judged from the records (system OEM or ANSI code page).
  int DetectCodePage();

  // --- current record
  int RecNo() const { return FRecNo; }
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  // The record buffer: RecordLength() bytes (at least 1 + the field lengths) plus one 0x1A.
  uint8_t* Record() { return FRecord.data(); }
  const uint8_t* Record() const { return FRecord.data(); }
  const uint8_t* OldRecord() const { return FOldRecord.data(); }
  bool RecordChanged() const { return FRecordChanged; }
  void SetRecordChanged(bool changed) { FRecordChanged = changed; }
  std::vector<bool>& ChangeFlags() { return FChangeFlags; }  // [0] deletion flag, [n] field n

  TxbTableState State() const { return FState; }
  void SetState(TxbTableState state) { FState = state; }
  bool UseDeleted() const { return FUseDeleted; }
  void SetUseDeleted(bool use) { FUseDeleted = use; }
  bool ExactSeek() const { return FExactSeek; }
  void SetExactSeek(bool exact) { FExactSeek = exact; }
  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool on) { FAutoFlush = on; }
  bool TableLocked() const { return FTableLocked; }
  uint8_t LockScheme() const { return FLockScheme; }

  // Read-ahead cache for record reads, for scans in natural order: a window of whole records
  // read at once. It starts at about kReadAheadFloor bytes and doubles with every read that
  // carries on past its end, up to about kReadAheadLimit, so a walk over the table makes one
  // read per few megabytes while a jump reads little; a read elsewhere starts small again.
  // Allowed and off when the table opens. Records written through this object update the
  // cached copy; changes by other programs show once the cache refills, as in the xBase
  // programs that share these files. The memo file reads through its read window while the
  // cache is on (memo_file.h).
  static constexpr int64_t kReadAheadFloor = 32 * 1024;
  static constexpr int64_t kReadAheadLimit = 4 * 1024 * 1024;
  void SetReadCache(bool on);
  void AllowReadCache(bool allowed);
  bool ReadCacheOn() const { return FCacheOn; }

  // Lock offset of record n under the current scheme (for tests and the index layer).
  int64_t RecordLockOffset(int recNo);

  // Tries for a short while to take a lock that its holder keeps only for one short write
  // (the append lock, the auto-increment descriptors): lock() is called up to
  // kShortLockAttempts times, kShortLockPauseMs apart. Answers lock()'s last answer.
  static bool RetryShortLock(const std::function<bool()>& lock);
  static constexpr int kShortLockAttempts = 20;
  static constexpr int kShortLockPauseMs = 10;

 protected:
  // The table builders rename fields in the descriptors (table_builder.h).
  friend void RenameField(TxbDbfFile& table, int n, const std::string& newName);
  friend void WriteFieldDefinitions(TxbDbfFile& table);

  void MarkHeaderDirty() { FHeaderDirty = true; }
  const std::string& ReadKey() const { return FReadKey; }
  const std::string& WriteKey() const { return FWriteKey; }
  // The record buffer itself, for building a record elsewhere and swapping it back.
  std::vector<uint8_t>& RecordBuffer() { return FRecord; }

  // For the table handler (engine/cursor), which moves in index order and rewrites whole
  // tables: the cursor flags, the current record number and the record count as it decides
  // them, and the keys after a password change (the encryption byte of the header buffer
  // follows; the memo object keeps its keys until ReleaseMemoFile frees it, and the next
  // MemoFile opens the memo file again with the new ones).
  void SetCursorFlags(bool eof, bool bof) {
    FEof = eof;
    FBof = bof;
  }
  void SetRecNo(int recNo) { FRecNo = recNo; }
  void SetRecordCount(int count) { FRecordCount = count; }
  void SetKeys(const std::string& readKey, const std::string& writeKey, bool encrypted) {
    FReadKey = readKey;
    FWriteKey = writeKey;
    FEncrypted = encrypted;
    FHeader[15] = encrypted ? 1 : 0;
  }
  void ReleaseMemoFile();

 private:
  void ReadHeader();
  std::vector<uint8_t> ReadDescriptorArea(int64_t fileSize);
  std::vector<TxbFieldDesc> ParseDescriptors(const std::vector<uint8_t>& area) const;
  bool DescriptorsAddUp(const std::vector<TxbFieldDesc>& fields) const;
  bool StoredRecordWellFormed(int recNo);
  void CheckRecordSample();
  int VfpBacklinkSize(const std::vector<uint8_t>& area) const;
  void TakeAutoIncrements();
  void AssignNullFlagBits();
  // Requires: the long character field rule applied; needed = the record length the fields
  // take. Raises the header error when the record length cannot be explained.
  void CheckRecordLayout(int needed);
  void LocateCompanions();
  int MeasureRecordCount(int64_t fileSize);
  void ReadRecordBytes(int recNo);
  void WriteRecordBytes(int64_t offset, bool withEof);
  int64_t ReadThroughCache(int64_t offset);
  size_t CacheWindowFloor() const;
  size_t CacheWindowLimit() const;
  bool LockByRule(int64_t offset, int64_t length, bool tableLock);
  uint32_t ChangeStamp() const;
  [[noreturn]] void HeaderInvalid(const std::string& why);
  int DetectPass(bool firstLetter, const std::vector<int>& fields);

  std::array<uint8_t, 32> FHeader{};
  uint8_t FVersion = 0;
  int FRecordCount = 0;
  int FHeaderRecordCount = 0;
  int FHeaderLength = 0;
  int FRecordLength = 0;
  std::vector<TxbFieldDesc> FFields;
  int FNullFlagsField = 0;
  std::vector<uint8_t> FBacklink;
  int64_t FBacklinkOffset = 0;
  int FBacklinkSize = 0;
  uint32_t FLastStamp = 0;
  bool FHeaderDirty = false;
  bool FChangedByOthers = false;
  bool FEncrypted = false;
  std::string FReadKey;
  std::string FWriteKey;
  int FMemoKind = 0;
  std::string FMemoFileName;
  bool FMemoMissing = false;
  int FIndexKind = 0;
  std::string FProductionIndexName;
  std::string FProductionIndexPath;
  bool FProductionIndexMissing = false;
  int FCodePageInUse = 0;
  bool FOemText = false;
  uint8_t FLockScheme = 0;
  int64_t FRecordLockBase = 0;  // per scheme; see RecordLockOffset
  int64_t FAppendLockOffset = 0;
  int64_t FTableLockOffset = 0;
  int64_t FTableLockLength = 0;
  bool FRecordLocksEnabled = true;
  std::vector<uint8_t> FRecord;
  std::vector<uint8_t> FOldRecord;
  std::vector<uint8_t> FWork;
  std::vector<bool> FChangeFlags;
  bool FRecordChanged = false;
  bool FRecordWritten = false;
  int FRecNo = 0;
  bool FEof = false;
  bool FBof = true;
  bool FUseDeleted = true;
  bool FExactSeek = false;
  bool FAutoFlush = false;
  bool FTableLocked = false;
  TxbTableState FState = TxbTableState::Browsing;
  std::unique_ptr<TxbMemo> FMemo;
  bool FCacheOn = false;
  bool FCacheAllowed = true;
  std::vector<uint8_t> FCache;
  int64_t FCacheStart = -1;  // file offset of FCache[0]; -1 = empty
  int64_t FCacheEnd = -1;    // file offset just past the bytes read
  size_t FCacheWindow = 0;   // bytes the last refill asked for
};

// Releases one level of a table lock (UnlockTable: a table lock's end also writes a header
// whose writing it deferred) when the scope ends, also when an exception passes. Construct it
// right after a lock call that succeeded.
class TxbTableUnlock {
 public:
  explicit TxbTableUnlock(TxbDbfFile& table) : FTable(table) {}
  ~TxbTableUnlock() { (void)FTable.UnlockTable(); }
  TxbTableUnlock(const TxbTableUnlock&) = delete;
  TxbTableUnlock& operator=(const TxbTableUnlock&) = delete;

 private:
  TxbDbfFile& FTable;
};

}  // namespace orvane

namespace orvane {

// The flavour name users see: "VFP", "VFP8", "VFP9" (with " (DBC)" inside a database container),
// "FoxPro2", "FoxBase2", "Visual dBase", "dBase5", "dBase4", "dBase3+", "dBase2", or by the
// kind of index in use ("FoxPro", "dBase4", "dBase3", "Clipper") for the shared dBase III byte.
std::string TableTypeName(const TxbDbfFile& table);

}  // namespace orvane
