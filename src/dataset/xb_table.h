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
// page. Memo and blob values wait in the record buffer and reach the memo file only when the
// record is posted, so that Cancel and a refused post leave table and memo file as they were
// (memo formats rewrite a memo in its old blocks when it fits). A post that fails leaves the
// buffer with the user's values. Delete marks the record deleted ('*'), Recall marks it live
// again; on a shared table both hold the record's lock meanwhile (a lock held by another program
// raises "Record is locked by another user"). ReadOnly makes CanModify false.
//
// Rules checked before a post (in this order): the tags named in UniqueIndex must not get a key
// that another live record has; a detail record must carry its master's key; a master record
// whose key changes must have no detail records under the old key; ZeroPadField is padded;
// then the field constraints, all failures in one error. A new record gets the automatic key,
// the Visual FoxPro auto-increment values (taken by the engine, TxbFoxFile::TakeAutoIncrements,
// so every writer shares one numbering; a lock it cannot have raises "File <table> for
// autoincrement lock violated") and, in a detail table, the master's key fields.
//
// Master/detail: MasterSource and MasterFields make this table the detail of another TxbTable;
// it then shows only the records whose key in the current order equals the master record's
// key. DetailSource, DetailFields and DetailIndex name the detail of this table for the checks
// above.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/index_defs.h"
#include "engine/table/table_builder.h"

namespace orvane {

class TxbIndexTag;
class TxbTableCursor;
class TxbMasterLink;
class THCBlobStream;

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
inline constexpr const char* kMsgKeyNotEmpty = "Index Key must be not empty";
inline constexpr const char* kMsgUniqueViolation = "Key violation. Tag %s is unique";
inline constexpr const char* kMsgMasterRecordExist = "Key violation. Master record exist";
inline constexpr const char* kMsgMasterKeyEmpty = "Master Key must be not empty";
inline constexpr const char* kMsgMasterFieldMissing = "Master field %s missing in table %s";
inline constexpr const char* kMsgDetailFieldMissing = "Detail field %s missing in table %s";
inline constexpr const char* kMsgMasterHasDetails =
    "Master has detail records. Cannot modify or delete";
inline constexpr const char* kMsgUnknownCollation = "Cannot recognize Index Collate";
inline constexpr const char* kMsgMemoBad = "Memo record is bad in %s";
inline constexpr const char* kMsgBytesTooLong = "%s bytes do not fit in field %s of %s bytes";
inline constexpr const char* kMsgMasterNoIndex =
    "Master/Detail relation failed, no index open for %s";
inline constexpr const char* kMsgMasterFieldMismatch =
    "Master/Detail relation failed, field mismatch for %s";
inline constexpr const char* kMsgLockViolated = "File %s lock violated";
inline constexpr const char* kMsgTagNotFound = "Cannot find index tag %s";
inline constexpr const char* kMsgTagExists = "Tag %s with expression %s already exists";
inline constexpr const char* kMsgValueTooLong = "%s: the value takes %s bytes; the field holds %s";
inline constexpr const char* kMsgCodePageLacks =
    "%s: the value has characters that code page %s cannot hold";

inline constexpr int kXbBookmarkSize = 11;

struct TxbRecordBuffer : TRecordBuffer {
  std::vector<uint8_t> Data;  // the record image (plus the handler's end byte)
  int RecNo = 0;              // physical record number, 0 for none
  // Memo and blob contents set since the record was read, by descriptor number, in the
  // table's bytes ("" clears the memo); written to the memo file when the record is posted.
  std::map<int, std::string> Memos;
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

// What OrderByField asks the user before it builds a tag: a Yes/No question (Text), or a file
// name to type (Caption, Text as the prompt, Proposal as the text offered). The answer is true
// for Yes / OK, with the typed name in `answer`.
struct TxbIndexQuestion {
  enum class TKind { YesNo, Input };
  TKind Kind = TKind::YesNo;
  std::string Caption;
  std::string Text;
  std::string Proposal;
};
using TxbIndexQuestionEvent = std::function<bool(const TxbIndexQuestion&, std::string& answer)>;

// How SetRawRange takes its bounds: Prefix takes every key that starts with the high bound as
// inside the range (otherwise a key longer than the bound is above it).
struct TxbRawRangeOptions {
  bool Prefix = false;
};

// What SelectIndexFiles asks: the caption's start (the table's name and ": "), the index files
// beside the table and, in-out, the files chosen (at first the current list). True for OK.
struct TxbIndexSelection {
  std::string CaptionPrefix;
  std::vector<std::string> Candidates;
  std::vector<std::string> Selected;
};
using TxbIndexSelectionEvent = std::function<bool(TxbIndexSelection& selection)>;

// What FindInField asks: the value to search for (label, initial text); false when cancelled.
using TxbSearchValueEvent = std::function<bool(const std::string& label, std::string& value)>;
// What RangeByField asks: the low and high bound of a key range, checked against the field.
struct TxbKeyRangeQuestion {
  std::string Label;  // the field's label, in double quotes and a blank
  std::string Low;    // in-out: the bounds, both the field's current text at first
  std::string High;
  bool GeneralCollation = false;  // the current order's collation is GENERAL
  bool OemText = false;           // the table's text is OEM
  int FieldLength = 0;
  char FieldType = 'C';
};
using TxbKeyRangeEvent = std::function<bool(TxbKeyRangeQuestion& question)>;  // true: OK
// An information message of the find and range commands ("Search value not found").
using TxbMessageEvent = std::function<void(const std::string& text)>;

// The normalised form of a folder: trimmed, "" and "." the current folder, an existing file
// its folder, always with a trailing '/'. A path that is neither a file nor a folder gives
// its folder part when that exists, else the path itself.
std::string NormalizeDatabaseName(const std::string& name);
// The field names of a table file as its descriptors give them (system columns included),
// decoded from the ANSI code page, without opening a dataset: for lists of a table's fields
// where the table is not open (the data tree). Raises the engine's errors of opening the file.
std::vector<std::string> TableFieldNames(const std::string& path);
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
  // While open the tag becomes the order at once (the record is kept when it is in the new
  // order, else the first record is shown) and the master range is applied again.
  void SetIndexName(std::string name);
  // Tags whose keys must stay unique among live records, separated by ';'.
  std::string UniqueIndex;
  // The detail of this table: its source, the fields of this table that make the key
  // (separated by ';') and the detail table's tag keyed on them.
  TDataSource* DetailSource = nullptr;
  std::string DetailFields;
  std::string DetailIndex;
  // The master of this table (a TxbTable's source) and the master's fields, separated by ';',
  // whose values make the key of this table's current order. Setting a source that follows
  // this table raises "Circular datalinks are not allowed".
  TDataSource* MasterSource() const;
  void SetMasterSource(TDataSource* source);
  const std::string& MasterFields() const { return FMasterFields; }
  void SetMasterFields(std::string fields);
  TDataSource* GetDataSource() const override { return MasterSource(); }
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
  // The handler; nullptr when closed. Only for the dataset layer's own copy of tables
  // (TxbCopyToDBF) and for tests that build index files: the programs reach the table through
  // the services of this class.
  TxbTableCursor* Cursor() const { return FCursor.get(); }
  // Read-ahead of whole blocks of records while a reader walks far in natural order (the grid,
  // the record walk of exports); off when the table opens, false when closed.
  bool ReadAhead() const;
  void SetReadAhead(bool on);
  // The descriptor of a bound data field (offset and length in the record image, type, flags),
  // for readers that take values from CurrentRecordImage; nullptr for other fields and when
  // closed.
  const TxbFieldDesc* FieldDescOf(const TField& field) const;
  // Record length in bytes (deletion flag included) and the number of field descriptors
  // (hidden system columns included).
  int RecordLength() const;
  int FieldDescCount() const;
  // For readers that take values straight from the record bytes (the export's direct texts):
  // the handler's descriptor number of a bound data field (0 for none), and the record image
  // the fields read now (deletion flag, then the fields in descriptor order). The image is
  // nullptr when there is no current record and while the record has memo or blob contents
  // waiting to be posted; it stays valid until the dataset moves or changes.
  int FieldDescNo(const TField& field) const { return DescNo(field); }
  const uint8_t* CurrentRecordImage();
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
  // True when `path` is the table, its memo or one of its open index files: a write there
  // would replace the data being read.
  bool IsOwnFile(const std::string& path) const;
  bool ProductionIndexMissing() const;
  bool MemoMissing() const;
  uint8_t LanguageDriver() const;
  void SetLanguageDriver(uint8_t driver);
  int CodePage() const;
  void SetCodePage(int codePage);
  int CodePageInUse() const;
  bool OemText() const;  // true when closed
  // The code page the table's character fields read best in (the engine's guess from their
  // bytes); 0 when closed or when nothing suggests one.
  int DetectCodePage();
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
  // The Visual FoxPro null flag of a field in the active record (false for a field without
  // one); SetFieldNull sets it, for text fields too, which the typed setters store as blanks.
  bool FieldNullFlag(const std::string& name);
  void SetFieldNull(const std::string& name);
  std::string GetFieldDisplay(const std::string& name);
  void SetFieldText(const std::string& name, const std::string& text);
  // Stores a value typed as text (UTF-8) by a script or a command line in the active record,
  // as a user's typing is stored, but refusing what would be stored changed: text longer than
  // its field ("<field>: the value takes N bytes; the field holds M"), characters the code
  // page lacks ("<field>: the value has characters that code page N cannot hold"), numbers
  // that do not fit or are no number (the engine's 1011 / 1004). D also takes yyyy-mm-dd;
  // I, B, Y and F take numbers ('.' point); T takes yyyy-mm-dd[ hh:mm[:ss]] or the locale's
  // date and time; M takes the memo text, G and binary memos the bytes unconverted (memos
  // wait for the post, as all memo values do). An unknown name raises the engine's 1003.
  // Requires: edit or insert state ("Dataset not in edit or insert mode").
  void SetFieldTyped(const std::string& name, const std::string& value);

  // Marks the active record live again and writes it. Requires: browse state on a record.
  virtual void Recall();

  // --- tags, numbered 1..IndexCount over the open index files in the handler's order; the
  // by-number queries answer "" / false / 0 for a number out of range (IndexIsAscending true)
  int IndexCount() const;
  std::string IndexTagName(int n) const;
  std::string IndexExpression(int n) const;
  std::string IndexFileOf(int n) const;
  bool IndexIsUnique(int n) const;
  bool IndexIsAscending(int n) const;
  int IndexCollation(int n) const;
  bool IndexHasFor(int n) const;
  int CurrentIndexNo() const;
  // The definitions of the open tags, numbered as the tags, rebuilt from them on every call:
  // a key of fields joined by '+' or '-' gives its fields ("ID;ITEM"), a key with a function
  // call is an expression index (ixExpression) whose fields are the whole expression; unique
  // and descending tags carry ixUnique and ixDescending. Empty when closed.
  TIndexDefs& IndexDefs();
  void UpdateIndexDefs();
  // Whether the field is one the current order's key expression reads; false without an order.
  bool GetIsIndexField(const TField& field) const;
  // For programs that keep tables of their own (the folder history): adds a tag to an index
  // file (created when missing; a name without folder goes beside the table) with the machine
  // collation, drops a tag of the open index files by name, and opens the production index.
  // Requires: open; the engine's errors pass through.
  void CreateIndexTag(const std::string& indexFile, const std::string& tagName,
                      const std::string& key, bool ascending);
  void DeleteIndexTag(const std::string& tagName);
  void OpenProductionIndex();
  // --- index files (xb_table_index_list.cpp)
  // Opens the index files of the list anew (the production index first): later duplicates
  // and blank entries are dropped; an entry without folder is in the table's folder, without
  // extension a .CDX; IndexName is applied again and the record kept. An empty list without a
  // production index clears IndexName. Failures ("Cannot find file %s", "Index file %s
  // already open", "Error getting %s") close every index file; with SilentIndexErrors they
  // are kept as IndexErrorText ("Error opening index:\r" + text), else raised with that text.
  // While closed the list is only stored.
  void ChangeIndexFiles(std::vector<std::string> files);
  // Creates tag tagName (key and FOR expressions upper-cased) in fileName, which must have a
  // name and an extension ("Missing name for index file", "%s - missing extension for index
  // file"); a tag of that name or key must not exist ("Tag %s with expression %s already
  // exists"), nor a single-index file ("The index file %s already exists."). The file joins
  // the list (unless it is the production index) and the list file is written.
  void AddIndex(const std::string& fileName, const std::string& tagName, int collation,
                bool ascending, bool unique, const std::string& forExpr,
                const std::string& keyExpr);
  // Deletes an index file (a production index also loses the header's production flag) and
  // drops it from the list; false when the file could not be deleted.
  bool DeleteIndexFile(const std::string& fileName);
  // Closes every index file and clears the list and IndexName (natural order).
  void CloseIndexFiles();
  // The index-list file of the table (see xb_table_index_list.cpp); tables that keep one.
  std::string IndexListFileName() const;
  bool KeepsIndexList() const;
  // Text without the blanks, tabs and line ends around it (names typed or read from lists).
  static std::string TrimName(std::string_view text);
  // Writes the list (file names only, upper case; none: the file is deleted). Requires: open.
  void SaveIndexList();
  // The single-index files beside the table, .IDX, then .NDX, then .NTX, each group sorted by
  // name, upper-cased; none in OutputFolderMode or when closed.
  std::vector<std::string> IndexFileCandidates() const;
  // Asks OnSelectIndexFiles which index files to open (not with NoIndexSelection, not for
  // tables that keep no index list, not without candidates); on OK the chosen files become the
  // list (ChangeIndexFiles: the dialog starts from the current list, so files taken out of it
  // close) and the list file is written. True when the list was taken; more than 128 names
  // raise "Number of indexes must be <= 128.".
  bool SelectIndexFiles();
  TxbIndexSelectionEvent OnSelectIndexFiles;  // unassigned: nothing is selected
  // Merges the names of the list file into IndexFiles; false when there is no list file.
  // More than 128 names raise "Number of indexes must be <= 128.".
  bool LoadIndexList();

  // --- ordering by a field (xb_table_order.cpp), for the sort, find and range commands
  // Makes the tag keyed on the field (the field, UPPER or LOWER of it) the order and returns to
  // the record it was on; true when ordered. Without such a tag, on a writable table with
  // IndexCreate and no active master, the user is asked through OnIndexQuestion (replace a tag
  // of the field's name with another key; create the compound index; or the name of a
  // single-index file) and the tag is built (AddIndex). Raises "Cannot perform this operation
  // on a closed dataset", ""L" - type not supported for index" (types other than B C D F I N
  // T Y; forSearch or SilentIndexErrors answer false instead), "Index for VFP NULL Field not
  // supported", "Invalid index file extension", "Compound tag create error: \r" + reason.
  bool OrderByField(const std::string& fieldName, bool forSearch);
  // OrderByField for a data field of the dataset (false for others).
  bool SortByField(const std::string& fieldName);
  TxbIndexQuestionEvent OnIndexQuestion;  // unassigned: every question is answered No
  // The find command: orders by the field (OrderByField, forSearch), asks OnAskSearchValue for
  // the value and seeks it (ordered) or locates it (not ordered); true when the search used the
  // index order. Not found: "Search value not found" or "Exact match value not found: \"" +
  // value + "\"" through OnMessage; errors raise "Find operation error: " + reason.
  bool FindInField(const std::string& fieldName);
  // The range command: removes an active range, or orders by the field and asks OnAskKeyRange
  // for the bounds and sets the key range; true when the order is by the field. An empty result
  // cancels the range with "Result of filter is empty!" through OnMessage.
  bool RangeByField(const std::string& fieldName);
  TxbSearchValueEvent OnAskSearchValue;  // unassigned: the search is cancelled
  TxbKeyRangeEvent OnAskKeyRange;        // unassigned: the range is cancelled
  TxbMessageEvent OnMessage;             // unassigned: messages are dropped
  // State of the last OrderByField: the field, its label, its tag, type letter, the record
  // before, and whether the order may change (no active master).
  std::string SortFieldName;
  std::string SortFieldLabel;
  std::string SortTagName;
  char SortFieldType = ' ';
  int SortStartRecNo = 0;
  bool UseIndexOrder = true;

  // The first tag whose name (any case) / key expression (exactly) is the text; 0 when none.
  int IndexOfTag(const std::string& name) const;
  int IndexOfExpression(const std::string& expr) const;
  bool HasRange() const;
  // Limits the current order to keys from low to high (UTF-8 text as typed; upper- or
  // lower-cased when the order's key expression does so); "" is an open bound and two empty
  // bounds cancel the range. Goes to the first record in range. Requires: browse state.
  void SetKeyRange(const std::string& low, const std::string& high);
  void CancelKeyRange() { SetKeyRange(std::string(), std::string()); }
  // A key range given in the tag's key bytes (the table's code page, no case folding, trailing
  // blanks not significant), for callers that hold keys as the tag stores them. "" is an open
  // bound; two empty bounds cancel the range. Goes to the first record in range. Requires:
  // browse state.
  void SetRawRange(const std::string& low, const std::string& high,
                   TxbRawRangeOptions options = {});
  // A user's text as a key of the named tag (for the handler's SeekTag): in the table's code
  // page, upper- or lower-cased when the tag's expression is, by the case rules the expression
  // functions UPPER and LOWER apply to this table, cut to the longest key text.
  std::string TagKeyText(const std::string& tagName, const std::string& text) const;

  // --- the expression filter (xb_table_filter.cpp)
  // Filter is an xBase expression over the record (UTF-8; text literals are compared in the
  // table's code page), active while Filtered; foCaseInsensitive compares strings without case,
  // foNoPartialCompare turns the '*' and '?' wildcards of string comparisons off. Turning the
  // filter on, or changing the text or options while it is on, compiles the expression first:
  // one that does not compile or is not logical raises the engine's error and changes nothing
  // (a table that was not filtered stays unfiltered). Then the handler builds its filter set
  // and the dataset goes to the first record. Requires for a change while open: browse state.
  void SetFilterText(std::string text) override;
  void SetFilterOptions(TFilterOptions options) override;
  void SetFiltered(bool filtered) override;
  // Compiles text as a filter of this table and raises what the engine raises for it (an
  // ExbTableExpression, or "Filter expression must return boolean result"); the dataset does
  // not change. Requires: open.
  void CheckFilterExpression(const std::string& text, TFilterOptions options) const;

  // --- searches in a tag that leave the dataset where it is
  // The record number of the first live record (any record with UseDeleted) whose key in tag
  // tagName equals key (exact) or starts with it; key is in the table's bytes, as GetFieldRaw
  // gives them. 0 when there is none, -1 when the table is closed, the tag is not open, or the
  // search failed. A partial search looks only at the records the dataset shows; on an
  // exclusive table (which admits no second cursor) only in the tag of the current order, and
  // another tag answers -1.
  int KeyRecNo(const std::string& tagName, const std::string& key, bool exact);
  bool KeyExists(const std::string& tagName, const std::string& key) {
    return KeyRecNo(tagName, key, true) > 0;
  }
  // Moves to the record KeyRecNo finds for key (UTF-8 text as typed, folded as TagKeyText folds
  // it); false, not moving, when there is none. Requires: browse state.
  bool GotoKey(const std::string& tagName, const std::string& key, bool exact);
  // Seeks key (UTF-8 text as typed; upper- or lower-cased when the order's key expression does
  // so) in the current order: an equal key, or with exact off one that starts with it. Found, or
  // not found with soft on and a greater key present: on that record, true only when found;
  // otherwise on the last record, false. False without moving on an empty table. Requires:
  // browse state; raises "No index is assigned for Find operation" without an order.
  bool SeekKey(const std::string& key, bool exact, bool soft);

  // Locate and Lookup of one C field seek a tag whose key is the field (UPPER of it for a
  // case-insensitive search) when the dataset shows every record (no filter, range or master);
  // the record found is the first in the tag's order. Otherwise, and when the tag finds
  // nothing, the records are compared one by one as every dataset does.
  bool Locate(std::string_view keyFields, const std::vector<TValue>& keyValues,
              TLocateOptions options) override;
  std::vector<TValue> Lookup(std::string_view keyFields, const std::vector<TValue>& keyValues,
                             std::string_view resultFields) override;

  // A THCBlobStream over a memo or blob field of the record the state selects; nullptr for
  // other fields. A memo that cannot be read raises "Memo record is bad in <field>".
  std::unique_ptr<TBlobStream> CreateBlobStream(const TField& field, TBlobStreamMode mode) override;
  // Reads only the first maxBytes bytes of the memo file's block chain (xb_table_memo.cpp).
  std::string MemoStart(const TField& field, size_t maxBytes) override;

  // --- maintenance (browse state, exclusive table); both end on the first record
  void Pack();
  void Zap();
  // Builds every tag of the open index files again from its definition (key, FOR condition,
  // uniqueness, order).
  void Reindex();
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
  // Appends the buffer (DBF tables have no insertion point) after the constraints passed.
  void InternalAddRecord(TRecordBuffer& buffer, bool append) override;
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
  // Unique tags, master and detail keys, ZeroPadField, then BeforePost.
  void DoBeforePost() override;
  void DoAfterPost() override;
  void DoAfterCancel() override;
  void DoBeforeDelete() override;
  void DoAfterDelete() override;

 private:
  // The names of a list separated by ';' (UniqueIndex, MasterFields, DetailFields), without
  // blanks around them; empty names are skipped.
  static std::vector<std::string> SplitNames(std::string_view list);
  std::string KeyText(const TxbIndexTag* tag, const std::string& text) const;
  // Sets the handler's range and goes to the first record when it changed.
  void ApplyRange(const std::string& low, const std::string& high, TxbRawRangeOptions options);
  std::string LocateTag(const TField& field, bool caseInsensitive) const;
  void OpenListedIndex(const std::string& entry);
  static std::string WithoutBlanks(std::string_view text);
  bool Ask(TxbIndexQuestion question, std::string& answer) const;
  std::string TagForField(const std::string& name) const;
  std::string OfferIndex(const std::string& name, bool forSearch);
  std::string IndexFileForField(const std::string& name);
  int IndexKindOfName(const std::string& file) const;
  bool LocateByTag(std::string_view keyFields, const std::vector<TValue>& keyValues,
                   TLocateOptions options);
  std::string TablePath() const;
  // The filter text in the bytes the handler's compiler expects (see SetFilter there).
  std::string FilterBytes(const std::string& text) const;
  // Hands Filter and FilterOptions to the handler and turns its filter on.
  void ApplyFilter();
  void CreateCursor();
  void CheckFieldTypes() const;
  void ApplySQLResultTypes();
  void InstallDisplayFormats();
  void OpenIndexesAfterOpen();
  // The descriptor number of a bound data field, 0 when none.
  int DescNo(const TField& field) const;
  bool ReadField(const TField& field, int n, TValue* value);
  // Stores the bytes of Q field n in the redirected record; raises when they do not fit.
  void SetVarBytes(int n, const std::string& bytes);
  TGetResult MoveCursor(TGetMode mode);
  void FillBuffer(TxbRecordBuffer& buffer);
  bool AcceptHandlerRecord();
  TxbTableCursor& OpenCursorOrRaise() const;
  friend class TxbMasterLink;
  friend class TxbReadAheadScope;
  friend class THCBlobStream;
  void ApplyAutoKey();
  void ApplyAutoIncrements();
  void ApplyMasterFields();
  void ApplyDefaultExpressions();
  void ApplyZeroPad();
  void CheckUniqueTags();
  void CheckMasterKey();
  void CheckDetailKeys();
  // Before a post, delete, order change: an order on a CDX or IDX tag whose collation is not
  // known raises "Cannot recognize Index Collate".
  void CheckCollation() const;
  // The master link is active: MasterFields set and the master open and not empty.
  TxbTable* ActiveMaster() const;
  // The detail link is active: DetailFields set and the detail open (a TxbTable).
  TxbTable* ActiveDetail() const;
  // Sets the range [key, key] of the master's record on the current order; move goes to the
  // first record in range.
  void ApplyMasterRange(bool move);
  // Sets the range of a master key on the current order (a prefix range when the key is shorter
  // than the order's); true when the view changed.
  bool SetMasterKeyRange(const std::string& key, bool partial);
  // Whether the handler's current record has a key that starts with FMasterPrefix.
  bool MasterPrefixMatches();
  // The master link ended: the detail shows all records again.
  void ReleaseMasterRange();
  // Whether the handler's current record has blank values in the MasterFields fields.
  bool MasterFieldsBlank();
  // The key of the master record in this table's current order; "\x01" while the master
  // inserts (no key). partial, when given, tells whether the key is shorter than the order's.
  std::string MasterKey(bool* partial = nullptr);
  // The raw text of a field in the record as it was when the edit began.
  std::string OldFieldRaw(const std::string& name);
  // Writes buffer over its record (inPlace) or as a new record, its pending memos first, under
  // the index locks and, for a new record, the append lock, so that a lock that cannot be had
  // leaves table and memo file untouched.
  void WriteBuffer(TxbRecordBuffer& buffer, bool inPlace);
  // On a shared table, locks the handler's current record (raising "Record is locked by
  // another user") for a delete or recall; unlock releases it.
  void LockRecordForMark(std::optional<TxbFileUnlock>& unlock);
  // The empty-view rule after a post or delete: a table that is no detail and shows no record
  // drops its key range and returns to the record it was on.
  void ApplyEmptyViewRule(int recNo);
  // Searches tag with the key cell of the handler's current record (exact; live records only
  // unless UseDeleted); the cursor does not move.
  int SeekRecordKey(const std::string& tagName);
  bool LiveRecord(int recNo);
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
  TIndexDefs FIndexDefs;
  std::string FMasterFields;
  std::unique_ptr<TxbMasterLink> FMasterLink;
  int FLastRecNo = 0;          // the record last posted or deleted
  bool FDeletedAtEnd = false;  // the last delete removed the last record of the view
  bool FCancelAtEnd = false;   // an insert at the end is being cancelled
  // The master's key is blank. A range cannot hold an empty key (a blank bound is an open
  // one), so the detail then shows, through the record filter, only records whose master
  // fields are blank too.
  bool FMasterKeyBlank = false;
  // A master key shorter than the order's key and ending in blanks, which its range bound loses:
  // the record filter shows only records whose key starts with it. Empty otherwise.
  std::string FMasterPrefix;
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

// Read-ahead for one long walk over a dataset (TxbTable::SetReadAhead): turned on when the
// dataset is a TxbTable, and set back as it was when the scope ends, unless the table was
// closed or opened anew meanwhile. Nothing for other datasets and when on is false.
class TxbReadAheadScope {
 public:
  explicit TxbReadAheadScope(TDataSet& dataSet, bool on = true);
  ~TxbReadAheadScope();
  TxbReadAheadScope(const TxbReadAheadScope&) = delete;
  TxbReadAheadScope& operator=(const TxbReadAheadScope&) = delete;

 private:
  TxbTable* FTable = nullptr;
  const void* FHandler = nullptr;  // the table's handler when the scope began
  bool FWasOn = false;
};

}  // namespace orvane
