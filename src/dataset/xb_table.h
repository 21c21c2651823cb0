#pragma once
// TxbTable: the dataset over one DBF table of the engine. While open it owns one table handler
// (TxbTableCursor, a TxbFox) and reads every record through it, in the handler's current order,
// skipping deleted records (unless UseDeleted) and records the handler's filter or OnFilterRecord
// rejects. It maps the DBF field types to field types, installs display formats, keeps the
// index-file bookkeeping of opening, and answers the table-information queries of the viewer.
//
// Record buffers (TxbRecordBuffer) hold the record image exactly as in the file (byte 0 the
// deletion flag, then the fields in descriptor order) and the physical record number. The
// bookmark of a record is its number as decimal text right-aligned in 10 characters followed
// by a NUL (11 bytes): record 42 is "        42\0". Bookmarks of equal width order as the
// record numbers.
//
// Field types: C -> ftString (size = the field length, C fields longer than 255 included);
// N, F -> ftSmallint for length <= 4 and no decimals, ftInteger for length 5..9 and no
// decimals, ftFloat otherwise and always with SQLResult; B -> ftFloat when it holds a double
// (8 bytes, Visual FoxPro and dBase level 7), else ftBlob (a dBase binary memo); I -> ftInteger;
// Y -> ftCurrency; D -> ftDate; T -> ftDateTime; L -> ftBoolean; M -> ftMemo; G -> ftBlob.
// Type bytes 0x40 and 0 and Visual FoxPro system columns get no field; any other type refuses
// the open with "Field type <field name> is not supported".
//
// Text crosses the dataset boundary as UTF-8, decoded from (and encoded to) the table's code
// page in use. Null values: an empty C field; a D field that is blank, "00000000" or no
// possible date; an N or F field holding only blanks, zeros and points when asked whether it
// is null (it still reads as 0); a T field without a date; a memo field without a block.
//
// States: closed (no handler) -> open (handler, field definitions, fields bound) -> closed.
// Failures raise EDatabaseError with the texts below; engine errors of the handler pass through
// unchanged, except moves while reading records, which end the read with an error result.
// A failed open leaves the dataset closed.
//
// Editing: Edit locks the record (a lock held by another program raises "Record is locked by
// another user") and reads it again; Post writes the record in place or, for a new record,
// appends it (DBF tables have no insertion point), and releases the lock; Cancel releases it.
// Field values are written into the record buffer by type, text encoded to the table's code
// page; memo and blob values go to the memo file at once and their block number into the
// buffer. A write that fails leaves the buffer with the user's values. Delete marks the record
// deleted ('*'), Recall marks it live again. ReadOnly makes CanModify false.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "engine/table/table_builder.h"

namespace orvane {

class TxbTableCursor;

inline constexpr const char* kMsgTableNameMissing = "Table name missing";
inline constexpr const char* kMsgCannotFindFile = "Cannot find file %s";
inline constexpr const char* kMsgCannotFindPath = "Cannot find path %s";
inline constexpr const char* kMsgFieldTypeNotSupported = "Field type %s is not supported";
inline constexpr const char* kMsgIndexNotFound = "Index %s not found";
inline constexpr const char* kMsgMemoNotFound = "Memo %s not found";
inline constexpr const char* kMsgErrorOpeningIndex = "Error opening index:\r";
inline constexpr const char* kMsgRecordBeyondRange = "Record request beyond range of table";
inline constexpr const char* kMsgBookmarkInvalid = "Bookmark is invalid for table ";
inline constexpr const char* kMsgBuildingIndex = "Table is busy building an index";
inline constexpr const char* kMsgRecordLocked = "Record is locked by another user";
inline constexpr const char* kMsgCannotDelete = "Cannot delete the record";
inline constexpr const char* kMsgCannotRecall = "Cannot recall the record";

inline constexpr int kXbBookmarkSize = 11;

struct TxbRecordBuffer : TRecordBuffer {
  std::vector<uint8_t> Data;  // the record image (plus the handler's end byte)
  int RecNo = 0;              // physical record number, 0 for none
};

// What AskForFolder asks: the answer is the path of a table file, or false for cancel.
struct TxbFolderQuestion {
  std::string Title;          // "Where is CUSTOMER.DBF?" ...
  std::string Filter;         // "xBase Tables (*.DBF)|*.DBF"
  std::string InitialFolder;  // with a trailing '/'
  std::string ProposedFile;   // the table name or "DUMMY.DBF"
};
using TxbFolderQuestionEvent = std::function<bool(const TxbFolderQuestion&, std::string& file)>;
using TxbStatusReport = std::function<void(int stat1, int stat2, int stat3)>;

// The normalised form of a folder: trimmed, "" and "." the current folder, an existing file
// its folder, always with a trailing '/'. A path that is neither a file nor a folder gives
// its folder part when that exists, else the path itself.
std::string NormalizeDatabaseName(const std::string& name);
// The record number of a bookmark; 0 when it is no bookmark of this dataset.
int BookmarkRecNo(const TBookmark& bookmark);
TBookmark RecNoBookmark(int recNo);
// A new automatic key for a C field of that length: 10 - the CRC-32 of a new GUID's 32 hex
// digits (register starting at all ones, no final inversion) as 10 decimal digits; 12 - the
// milliseconds since 1 January 2002 00:00 local time, 12 digits, read until the clock moved on
// so that two keys in a row differ; 32 - a new GUID's 32 hex digits rotated left by 8. Other
// lengths: "".
std::string AutoKeyText(int length);

class TxbTable : public TDataSet {
 public:
  TxbTable();
  ~TxbTable() override;

  // --- stored properties; folder and table name need the dataset closed
  const std::string& DatabaseName() const { return FDatabaseName; }
  void SetDatabaseName(const std::string& name);
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& name);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool on) { FReadOnly = on; }
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool on) { FExclusive = on; }
  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool on);
  bool UseDeleted() const { return FUseDeleted; }
  void SetUseDeleted(bool on);
  bool ExactCount() const { return FExactCount; }
  void SetExactCount(bool on) { FExactCount = on; }
  TxbLockProtocol LockProtocol() const { return FLockProtocol; }
  void SetLockProtocol(TxbLockProtocol protocol) { FLockProtocol = protocol; }
  bool SQLResult() const { return FSQLResult; }
  void SetSQLResult(bool on) { FSQLResult = on; }
  bool IndexCreate() const { return FIndexCreate; }
  void SetIndexCreate(bool on) { FIndexCreate = on; }
  const std::string& Comment() const { return FComment; }
  void SetComment(std::string text) { FComment = std::move(text); }
  // Field rules: a C field given an automatic key in every new record (AutoKeyText), and a C
  // field of digits left-padded with '0' to its length before every post.
  std::string AutoKeyField;
  std::string ZeroPadField;
  // Index files opened with the table and the tag giving the order.
  const std::vector<std::string>& IndexFiles() const { return FIndexFiles; }
  void SetIndexFiles(std::vector<std::string> files) { FIndexFiles = std::move(files); }
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(std::string name) { FIndexName = std::move(name); }
  // Progress of long handler operations: (-1, phase, total) starts, (phase, pos, 0) steps.
  TxbStatusReport OnStatus;
  // Answers AskForFolder; without it the question is cancelled.
  TxbFolderQuestionEvent OnFolderQuestion;

  // --- run-time options
  bool SilentIndexErrors = false;
  bool AutoOpenIndexes = true;
  bool ForgetIndexesOnClose = false;
  bool Interactive = false;
  bool OutputFolderMode = false;
  bool DeferIndexSelection = false;
  bool NoIndexSelection = false;
  bool BuildingIndex = false;
  // The password of an encrypted table, handed to the handler at open; empty: none. It is kept
  // only here and never appears in a message.
  std::string Password;
  bool IndexError() const { return FIndexError; }
  const std::string& IndexErrorText() const { return FIndexErrorText; }

  // --- the framework's operations
  void CheckActive() const override;
  void SetRecNo(int recNo) override;
  bool IsSequenced() override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;
  // False on an empty dataset or when the active buffer holds no read record; else copies
  // the handler's current record image (RecordLength bytes) into record.
  bool GetCurrentRecord(std::vector<uint8_t>& record);
  // Converts StrLen(source) bytes between the ANSI and the OEM code page when the table's
  // text is OEM, else copies them. Answers the length; an absent source gives "" and 0.
  int Translate(const char* source, std::string& dest, bool toOem) const;

  // --- table information; neutral answers when closed unless stated
  // The handler; nullptr when closed.
  TxbTableCursor* Cursor() const { return FCursor.get(); }
  // Header byte 0; when closed, the first byte of the table file (0 when unreadable).
  uint8_t TableVersion() const;
  std::string TableTypeName() const;
  TCreateDbfType MatchingDbfType() const;
  bool IsVisualFoxPro() const;
  bool IsFoxPro() const;
  bool IsInDatabase() const;
  bool IsDBase4() const;
  std::string FileName() const;
  std::string MemoFileName() const;
  std::string ProductionIndexName() const;
  bool ProductionIndexMissing() const;
  bool MemoMissing() const;
  uint8_t LanguageDriver() const;
  void SetLanguageDriver(uint8_t driver);
  int CodePage() const;
  void SetCodePage(int codePage);
  int CodePageInUse() const;
  bool OemText() const;  // true when closed
  int IndexKind() const;
  void SetIndexKind(const std::string& indexFileName);
  bool HasProductionIndex() const;
  void SetProductionFlag(bool flag);
  // By the descriptor name (exact, upper-case): type letter (' ' when none), length, decimals.
  char FieldTypeByName(const std::string& name) const;
  int FieldLengthByName(const std::string& name) const;
  int FieldDecimalsByName(const std::string& name) const;
  bool IsNullableField(const std::string& name) const;
  bool HasNonBasicFields() const;  // true when closed
  bool HasExtendedFields() const;  // true when closed
  bool IsDeleted() const;
  // Field access by name on the active record, in the table's own bytes (GetFieldDisplay is
  // decoded to UTF-8 and cut to 255 bytes). SetFieldText acts only in edit or insert state.
  std::string GetFieldRaw(const std::string& name);
  void SetFieldRaw(const std::string& name, const std::string& text);
  void SetFieldNumber(const std::string& name, double value);
  std::string GetFieldDisplay(const std::string& name);
  void SetFieldText(const std::string& name, const std::string& text);

  // Marks the active record live again and writes it. Requires: browse state on a record.
  virtual void Recall();

  // --- maintenance (browse state, exclusive table); both end on the first record
  void Pack();
  void Zap();
  // Renames the table (memo and same-named index files follow), closes the dataset and takes
  // the new folder and name. Requires: open.
  void RenameTable(const std::string& newPath);
  // Asks OnFolderQuestion where the table is; on an answer DatabaseName becomes its folder.
  bool AskForFolder();

 protected:
  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FCursor != nullptr; }
  void InternalInitFieldDefs() override;
  void InternalFirst() override;
  void InternalLast() override;
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalSetToRecord(TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  bool GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) override;
  void SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalRefresh() override;
  void InternalEdit() override;
  void InternalCancel() override;
  bool GetCanModify() override { return !FReadOnly; }
  // The old-value state reads the record as it was when the edit began.
  TRecordBuffer* GetActiveRecBuf() override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void DoAfterOpen() override;
  // Automatic key, then Visual FoxPro auto-increment values, then OnNewRecord.
  void DoOnNewRecord() override;
  // ZeroPadField, then BeforePost.
  void DoBeforePost() override;

 private:
  std::string TablePath() const;
  void CreateCursor();
  void CheckFieldTypes() const;
  void ApplySQLResultTypes();
  void InstallDisplayFormats();
  void OpenIndexesAfterOpen();
  // The descriptor number of a bound data field, 0 when none.
  int DescNo(const TField& field) const;
  bool ReadField(const TField& field, int n, TValue* value);
  TGetResult MoveCursor(TGetMode mode);
  void FillBuffer(TxbRecordBuffer& buffer);
  bool AcceptHandlerRecord();
  TxbTableCursor& OpenCursorOrRaise() const;
  void ApplyAutoKey();
  void ApplyAutoIncrements();
  void ApplyZeroPad();
  // Runs the CustomConstraint of every C, D and N field; raises one error listing every field
  // whose constraint fails ("Incorrect value for Field: [label].\r" or its own message).
  void CheckConstraints();

  std::unique_ptr<TxbTableCursor> FCursor;
  std::unique_ptr<TxbRecordBuffer> FFilterScratch;
  std::unique_ptr<TxbRecordBuffer> FOldValues;  // the record as read by InternalEdit
  std::vector<int> FDescNos;                    // definition index -> descriptor number
  std::string FDatabaseName;
  std::string FTableName;
  std::string FComment;
  std::string FIndexName;
  std::string FIndexErrorText;
  std::vector<std::string> FIndexFiles;
  TxbLockProtocol FLockProtocol = TxbLockProtocol::Default;
  bool FReadOnly = false;
  bool FExclusive = false;
  bool FAutoFlush = true;
  bool FUseDeleted = false;
  bool FExactCount = false;
  bool FSQLResult = false;
  bool FIndexCreate = false;
  bool FIndexError = false;
  bool FAtFirst = false;
  bool FAtLast = false;
  bool FRenaming = false;
  bool FEditing = false;
};

}  // namespace orvane
