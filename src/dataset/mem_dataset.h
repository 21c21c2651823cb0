#pragma once
// TMemDataSet: a dataset whose records live in memory, with the fields the caller defines.
// Readers of non-xBase sources (delimited text, HTML and XML tables) fill one, and tests use it
// as the reference dataset of the framework.
//
// Use: add the field definitions (FieldDefs().Add), optionally persistent, calculated and
// lookup fields (AddField), Open, then Append/Insert, set the fields, Post. Close drops the
// records; the definitions and persistent fields stay. Readers derive and load their rows in
// InternalOpen (AppendRow).
//
// What it owns: its rows (one value per field definition), in order; each row has an id that
// never changes, and the bookmark of a row is that id (8 bytes), so bookmarks stay valid while
// other rows are inserted or deleted. RecNo is the 1-based position among the visible rows
// (0 without an active row or on a new row); RecordCount counts the visible rows. With Filtered
// and an OnFilterRecord handler both walk the rows, and IsSequenced is false.
//
// ReadOnly makes CanModify false, so editing raises "Cannot modify a read-only dataset".
// A bookmark of a deleted row raises "Record not found" in GotoBookmark.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "dataset/dataset.h"

namespace orvane {

class TMemDataSet : public TDataSet {
 public:
  TMemDataSet() = default;
  ~TMemDataSet() override;

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly) { FReadOnly = readOnly; }

  void SetRecNo(int recNo) override;
  bool IsSequenced() override;
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

 protected:
  // For descendants that load their rows while opening (readers of files): after
  // TMemDataSet::InternalOpen, appends a row without events. values: in definition order, each
  // null or of its definition's kind (FieldTypeValueKind); missing ones are null.
  void AppendRow(std::vector<TValue> values);

  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = static_cast<int64_t>(FRows.size()); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalSetToRecord(TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  bool GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) override;
  void SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalEdit() override;
  void InternalCancel() override { FEditing = false; }
  bool GetCanModify() override { return !FReadOnly; }
  int GetRecordCount() override;
  int GetRecNo() override;
  // The old-value state reads the row as stored while it is being edited.
  TRecordBuffer* GetActiveRecBuf() override;

 private:
  struct TRow {
    uint64_t Id = 0;
    std::vector<TValue> Values;
  };

  // Row position of a bookmark, -1 when there is no such row.
  int64_t RowIndex(const TBookmark& bookmark);
  void FillBuffer(TRecordBuffer& buffer, int64_t index);
  // Whether the row at index is visible (OnFilterRecord).
  bool RowAccepted(int64_t index);
  // Position of the recNo-th visible row, -1 when there is none.
  int64_t VisibleRowIndex(int recNo);

  std::vector<std::unique_ptr<TRow>> FRows;
  std::unordered_map<uint64_t, int64_t> FPositions;  // id -> row index, while FPositionsValid
  std::unique_ptr<TRecordBuffer> FScratch;           // rows examined outside the record window
  std::unique_ptr<TRecordBuffer> FOldValues;         // the stored row while editing
  uint64_t FNextId = 0;
  int64_t FCursor = -1;  // -1 before the first row, FRows.size() after the last
  bool FPositionsValid = true;
  bool FOpen = false;
  bool FReadOnly = false;
  bool FEditing = false;
};

}  // namespace orvane
