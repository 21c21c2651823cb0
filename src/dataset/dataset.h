#pragma once
// TDataSet: the dataset base class. A dataset presents the records of one source (an engine
// table, a text file, an in-memory table) one at a time to fields, views and writers: it opens
// and closes, moves through the records, edits, inserts and deletes them, and tells data
// sources and their links (data_source.h) what happened.
//
// What it owns: its field definitions, its fields (persistent ones added with AddField, and the
// default fields it creates at open when there are none), and three record buffers while open:
// the active buffer (the current record, or the new one while inserting), a fetch buffer that
// the next move reads into, and a temporary buffer for searches. Data sources are not owned;
// they register themselves and are detached when the dataset is destroyed.
//
// States (TDataSetState): inactive until opened; browse while positioned; edit after Edit,
// insert after Insert/Append, back to browse after Post/Cancel/Delete; the other states are
// entered only for the duration of one internal operation (calculating fields, filtering,
// reading old values, a descendant's key buffer). Navigation and Refresh first leave edit and
// insert state: a modified record is posted, an unmodified one cancelled (CheckBrowseMode).
// Bof is true after First and after a move that stops at the first record; Eof likewise at the
// end, and both while the dataset is empty.
//
// Events run in this order (each only when assigned):
//   Open:          BeforeOpen, AfterOpen, AfterScroll (when not empty)
//   Close:         BeforeClose, AfterClose (an edit in progress is cancelled first)
//   moves:         BeforeScroll, AfterScroll (also when no record was found; a move towards an
//                  end where Bof/Eof is already set fires BeforeScroll only)
//   Edit:          BeforeEdit, AfterEdit
//   Insert/Append: BeforeInsert, BeforeScroll, OnNewRecord, AfterInsert, AfterScroll
//   Post:          BeforePost, AfterPost
//   Cancel:        BeforeCancel, AfterCancel
//   Delete:        BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
// OnCalcFields runs for every record read and, with AutoCalcFields, after every field change
// while editing; OnFilterRecord decides about every record while Filtered is on.
//
// Descendants implement the cursor protocol below (protected section). The framework keeps one
// record window: the cursor may stand elsewhere after a failed move or a search, and the
// framework puts it back on the active record (UpdateCursorPos) before it moves relative to it,
// edits, posts or deletes. Values cross the protocol as TValue of the field's kind.
//
// Failures raise EDatabaseError (db_types.h for the texts); the descendant's own exceptions
// pass through. A failed Open leaves the dataset closed; a failed Post, Edit or Delete leaves
// the state and the record buffer as they were; a failing OnNewRecord returns to browse state
// on the previous record.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/db_types.h"
#include "dataset/field.h"
#include "dataset/field_defs.h"
#include "dataset/value.h"

namespace orvane {

class TBlobStream;
class TDataSource;
class TDataSet;

// One record buffer. Descendants derive their own buffer type (AllocRecordBuffer) to hold the
// record's data; the framework keeps the bookmark, its flag and the values of calculated and
// lookup fields (one slot per such field, in field order) next to it.
struct TRecordBuffer {
  virtual ~TRecordBuffer() = default;
  TBookmark Bookmark;
  TBookmarkFlag BookmarkFlag = TBookmarkFlag::bfCurrent;
  std::vector<TValue> CalcValues;
};

using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

enum class TResyncMode : uint8_t { rmExact = 1, rmCenter = 2 };
using TResyncModes = TOptionSet<TResyncMode>;

class TDataSet {
 public:
  TDataSet();
  // Derived classes close their cursor in their own destructor (CloseOnDestroy).
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }

  // --- opening and closing
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  bool Active() const { return FState != TDataSetState::dsInactive; }
  void SetActive(bool active);
  TDataSetState State() const { return FState; }
  // A data field changed since the record entered edit or insert state.
  bool Modified() const { return FModified; }
  // Raises "Cannot perform this operation on a closed dataset" when not open.
  virtual void CheckActive() const;

  // --- fields
  TFieldDefs& FieldDefs() { return FFieldDefs; }
  int FieldCount() const { return static_cast<int>(FFields.size()); }
  // Requires: 0 <= index < FieldCount().
  TField& Fields(int index) const { return *FFields[index]; }
  // Names compare without regard to case. FindField answers nullptr, FieldByName raises
  // "Field 'X' not found".
  TField* FindField(std::string_view name) const;
  TField& FieldByName(std::string_view name) const;
  // The fields named in a ';'-separated list, in list order; raises for an unknown name.
  std::vector<TField*> GetFieldList(std::string_view names) const;
  // Adds a persistent field (kept across close and open). Requires: closed; the name is unique.
  TField& AddField(std::unique_ptr<TField> field);
  // True while open with fields created from the definitions.
  bool DefaultFields() const { return FDefaultFields; }

  // --- navigation (require: open)
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Moves up to |distance| records; answers the signed number of records moved.
  int MoveBy(int distance);
  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const { return !FHasRecord; }
  // The descendant's record number of the active record (see GetRecNo).
  int RecNo();
  virtual void SetRecNo(int recNo);
  // The descendant's record count (see GetRecordCount).
  int RecordCount();
  // The record number and the count describe positions (a scroll bar may use them).
  virtual bool IsSequenced() { return true; }

  // --- bookmarks
  // The bookmark of the active record; empty when there is none (empty dataset, new record).
  TBookmark GetBookmark() const;
  // Moves to a bookmarked record; nothing happens for an empty bookmark. Raises "Record not
  // found" when the record is not there (anymore) or is not visible.
  void GotoBookmark(const TBookmark& bookmark);
  // Whether bookmark names a record that is there. Descendants answer; the base says false.
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // -1, 0 or 1 in the order of the records. The base orders only empty bookmarks (first, and
  // equal to each other); descendants order the others.
  virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);

  // --- editing
  bool CanModify() { return Active() && GetCanModify(); }
  // Edit of an empty dataset inserts.
  void Edit();
  // A new record before the active one (Insert) or after the last one (Append).
  void Insert();
  void Append();
  // A new record holding values (in field order; null values and missing ones stay blank),
  // written at once through InternalAddRecord: InsertRecord before the active record,
  // AppendRecord after the last one. OnNewRecord and BeforePost run as for Insert and Post;
  // a failure leaves the dataset in insert state on the new record, as a failed Post does.
  void InsertRecord(const std::vector<TValue>& values) { AddRecord(values, false); }
  void AppendRecord(const std::vector<TValue>& values) { AddRecord(values, true); }
  // Writes the record being edited or inserted; in set-key state returns to browse.
  virtual void Post();
  // Drops the changes of the record being edited or inserted; set-key state returns to browse.
  void Cancel();
  void Delete();
  // Leaves edit and insert state: posts a modified record, cancels an unmodified one.
  void CheckBrowseMode();
  // Lets the links write pending edits into the fields; requires a writing state.
  void UpdateRecord();
  // Re-reads the active record from the source.
  void Refresh();

  // --- filtering; Filter and FilterOptions are a descendant's expression filter
  bool Filtered() const { return FFiltered; }
  // When open: leaves edit state, then goes to the first record the new setting admits.
  virtual void SetFiltered(bool filtered);
  const std::string& Filter() const { return FFilterText; }
  virtual void SetFilterText(std::string text) { FFilterText = std::move(text); }
  TFilterOptions FilterOptions() const { return FFilterOptions; }
  virtual void SetFilterOptions(TFilterOptions options) { FFilterOptions = options; }

  // --- searching (';'-separated field names, one key value per name)
  // Goes to the first record, in order, whose fields match; false (position unchanged) when
  // none does. Text fields compare as texts (loCaseInsensitive, loPartialKey: the field starts
  // with the key); other fields compare with the key converted to their kind; a null key
  // matches a null field. Raises when the number of values differs from the number of names.
  virtual bool Locate(std::string_view keyFields, const std::vector<TValue>& keyValues,
                      TLocateOptions options);
  // The values of resultFields in the first record that matches exactly; empty when none does.
  // The position does not change.
  virtual std::vector<TValue> Lookup(std::string_view keyFields,
                                     const std::vector<TValue>& keyValues,
                                     std::string_view resultFields);

  // --- calculated fields
  bool AutoCalcFields() const { return FAutoCalcFields; }
  void SetAutoCalcFields(bool on) { FAutoCalcFields = on; }

  // --- views
  // Nested; while disabled no data event reaches the data sources; the last EnableControls
  // sends one state change (when the state differs) and one data-set change.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount != 0; }
  // The source this dataset follows (a master); none by default.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when source, or the source its dataset follows, and so on, belongs to this dataset.
  bool IsLinkedTo(const TDataSource* source) const;

  // A stream over a memo or blob field of the record the state selects (blob_stream.h).
  // Write modes raise "Field 'X' cannot be modified" for a read-only field and "Dataset not in
  // edit or insert mode" outside edit and insert state.
  virtual std::unique_ptr<TBlobStream> CreateBlobStream(const TField& field, TBlobStreamMode mode);
  // The first bytes (at most maxBytes, UTF-8, possibly cut inside a character) of a memo
  // field's text in the record the state selects; "" when null. Lets a view show the start of
  // long memos without reading them whole; by default the whole text is read and cut.
  virtual std::string MemoStart(const TField& field, size_t maxBytes);

  // --- events
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  TFilterRecordEvent OnFilterRecord;

 protected:
  // ===== Cursor protocol, implemented by descendants =====
  // A new, empty record buffer of the descendant's type.
  virtual std::unique_ptr<TRecordBuffer> AllocRecordBuffer() = 0;
  // Opens the cursor: fill FieldDefs (InternalInitFieldDefs), then CreateFields() when
  // DefaultFields() and BindFields(true). On failure it leaves the cursor closed.
  virtual void InternalOpen() = 0;
  // Releases the cursor. Must not raise: it also runs for failed opens and from destructors.
  // The framework unbinds the fields and destroys default fields afterwards.
  virtual void InternalClose() = 0;
  virtual bool IsCursorOpen() const = 0;
  // Describes the source's fields in FieldDefs(); the default keeps what callers defined.
  virtual void InternalInitFieldDefs() {}
  // Positions the cursor before the first record / after the last one.
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  // Reads the current, next or prior visible record into buffer and sets its bookmark and
  // flag (bfCurrent); records OnFilterRecord rejects (FilterRecord) are skipped. grBOF/grEOF
  // when there is none; grError when the current record cannot be read (doCheck: the
  // descendant may raise instead). The framework computes the calculated fields afterwards.
  virtual TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) = 0;
  // Moves the cursor to the record of buffer's bookmark.
  virtual void InternalSetToRecord(TRecordBuffer& buffer) = 0;
  virtual void InternalGotoBookmark(const TBookmark& bookmark) = 0;
  // A blank record (every field null) in buffer.
  virtual void InternalInitRecord(TRecordBuffer& buffer) = 0;
  // Data fields only (FieldNo >= 1). value == nullptr asks only whether there is a value.
  virtual bool GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) = 0;
  // value is null or of the field's kind (FieldTypeValueKind).
  virtual void SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) = 0;
  // Writes the active buffer: in edit state over the cursor's record, in insert state as a new
  // record (before the bookmark's record for bfInserted, at the end for bfEOF and bfBOF);
  // leaves the cursor on the written record. Call CheckRequiredFields first.
  virtual void InternalPost() = 0;
  // Writes the active buffer as a new record for InsertRecord/AppendRecord (append: after the
  // last record, else before the bookmark's record); leaves the cursor on it. The default posts
  // it as InternalPost does.
  virtual void InternalAddRecord(TRecordBuffer& buffer, bool append);
  // Deletes the cursor's record; leaves the cursor on the record that followed it.
  virtual void InternalDelete() = 0;
  virtual void InternalEdit() {}
  virtual void InternalCancel() {}
  virtual void InternalRefresh() {}
  virtual bool GetCanModify() { return true; }
  // -1 when not known.
  virtual int GetRecordCount() { return -1; }
  virtual int GetRecNo() { return -1; }
  // The buffer fields read and write in the current state (see the state list above):
  // browse (when not empty), edit, insert, new value and old value: the active buffer;
  // calculating: the buffer being calculated; filter: the candidate; others: none.
  virtual TRecordBuffer* GetActiveRecBuf();

  // ===== Hooks around the events; overrides call the base to fire the event =====
  virtual void DoBeforeOpen() { Fire(BeforeOpen); }
  virtual void DoAfterOpen() { Fire(AfterOpen); }
  virtual void DoBeforeClose() { Fire(BeforeClose); }
  virtual void DoAfterClose() { Fire(AfterClose); }
  virtual void DoBeforeInsert() { Fire(BeforeInsert); }
  virtual void DoAfterInsert() { Fire(AfterInsert); }
  virtual void DoBeforeEdit() { Fire(BeforeEdit); }
  virtual void DoAfterEdit() { Fire(AfterEdit); }
  virtual void DoBeforePost() { Fire(BeforePost); }
  virtual void DoAfterPost() { Fire(AfterPost); }
  virtual void DoBeforeCancel() { Fire(BeforeCancel); }
  virtual void DoAfterCancel() { Fire(AfterCancel); }
  virtual void DoBeforeDelete() { Fire(BeforeDelete); }
  virtual void DoAfterDelete() { Fire(AfterDelete); }
  virtual void DoBeforeScroll() { Fire(BeforeScroll); }
  virtual void DoAfterScroll() { Fire(AfterScroll); }
  virtual void DoOnNewRecord() { Fire(OnNewRecord); }
  virtual void DoOnCalcFields() { Fire(OnCalcFields); }

  // ===== Helpers for descendants =====
  // Switches the state for one internal operation: no data events, Modified kept, the given
  // buffer used by dsCalcFields / dsFilter; everything restored on destruction.
  class TTempState {
   public:
    TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer = nullptr);
    ~TTempState();
    TTempState(const TTempState&) = delete;
    TTempState& operator=(const TTempState&) = delete;

   private:
    TDataSet& FDataSet;
    TDataSetState FSavedState;
    TRecordBuffer* FSavedCalcBuffer;
    TRecordBuffer* FSavedFilterBuffer;
    bool FSavedModified;
  };

  TRecordBuffer* ActiveBuffer() const { return FActiveBuffer.get(); }
  TRecordBuffer* TempBuffer() const { return FTempBuffer.get(); }
  TRecordBuffer* CalcBuffer() const { return FCalcBuffer; }
  // Creates one field per definition (the default fields).
  void CreateFields();
  // Binds data fields to their definitions by name (raising "Field 'X' not found" or the type
  // mismatch message) and numbers the calculated and lookup fields; false unbinds.
  void BindFields(bool binding);
  // Raises "Field 'X' must have a value" for the first required data field that is null.
  void CheckRequiredFields();
  // OnFilterRecord's verdict on buffer (true while not Filtered or without a handler). The
  // handler reads the data fields of buffer; calculated fields are not computed yet.
  bool FilterRecord(TRecordBuffer& buffer);
  // Fills the calculated and lookup fields of buffer (lookups, then OnCalcFields).
  void CalculateFields(TRecordBuffer& buffer);
  void ClearCalcFields(TRecordBuffer& buffer);
  // The cursor no longer stands on the active record.
  void CursorPosChanged() { FCursorOnActive = false; }
  // A descendant whose cursor ended at the end of its records (a delete of the last record
  // shows the one before it) says so; Next then stays where it is.
  void SetEofFlag() { FEof = FHasRecord; }
  // Puts the cursor back on the active record (or at the start/end for a new record).
  void UpdateCursorPos();
  // Re-reads the active record at the cursor: rmExact raises "Record not found" when the
  // cursor's record cannot be read; otherwise the next, then the prior record are tried.
  void Resync(TResyncModes mode);
  void SetState(TDataSetState state);
  void DataEvent(TDataEvent event, const TField* field = nullptr, int info = 0);
  // Closes without events; for the destructors of derived classes.
  void CloseOnDestroy() noexcept;

 private:
  friend class TField;
  friend class TFieldDefs;
  friend class TDataSource;
  friend class TFieldBlobStream;
  friend class THCBlobStream;

  void Fire(const TDataSetNotifyEvent& event) {
    if (event) event(*this);
  }
  // Field access for TField.
  bool GetFieldValue(const TField& field, TValue* value);
  void SetFieldValue(const TField& field, const TValue& value);
  void CheckInactive() const;
  void CheckCanModify();
  void OpenCursor();
  void CloseCursor() noexcept;
  TGetResult FetchRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck);
  bool GetNextRecord();
  bool GetPriorRecord();
  void ClearBuffers();
  void InitRecord(TRecordBuffer& buffer);
  void BeginInsertAppend();
  void EndInsertAppend(bool hadRecord, bool bof, bool eof);
  void AddRecord(const std::vector<TValue>& values, bool append);
  bool LocateRecord(std::string_view keyFields, const std::vector<TValue>& keyValues,
                    TLocateOptions options);
  void CalcLookupValue(TField& field);
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);

  std::string FName;
  TFieldDefs FFieldDefs;
  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<TDataSource*> FDataSources;
  std::unique_ptr<TRecordBuffer> FActiveBuffer;
  std::unique_ptr<TRecordBuffer> FFetchBuffer;
  std::unique_ptr<TRecordBuffer> FTempBuffer;
  TRecordBuffer* FCalcBuffer = nullptr;
  TRecordBuffer* FFilterBuffer = nullptr;
  std::string FFilterText;
  TFilterOptions FFilterOptions;
  TDataSetState FState = TDataSetState::dsInactive;
  TDataSetState FDisableState = TDataSetState::dsInactive;
  TDataEvent FEnableEvent = TDataEvent::deDataSetChange;
  int FDisableCount = 0;
  int FCalcFieldCount = 0;
  bool FCursorOpened = false;  // from InternalOpen to CloseCursor
  bool FDefaultFields = false;
  bool FHasRecord = false;
  bool FCursorOnActive = false;
  bool FBof = true;
  bool FEof = true;
  bool FModified = false;
  bool FFiltered = false;
  bool FAutoCalcFields = true;
};

// Keeps a dataset's controls disabled for a scope.
class TControlsDisabler {
 public:
  explicit TControlsDisabler(TDataSet& dataSet) : FDataSet(dataSet) { FDataSet.DisableControls(); }
  ~TControlsDisabler() { FDataSet.EnableControls(); }
  TControlsDisabler(const TControlsDisabler&) = delete;
  TControlsDisabler& operator=(const TControlsDisabler&) = delete;

 private:
  TDataSet& FDataSet;
};

}  // namespace orvane
