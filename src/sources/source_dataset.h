#pragma once
// TSourceDataSet: the read-only dataset over a file that is not an xBase table (delimited
// text, an HTML table, an XML data packet, ADO XML). The readers derive from it: they describe
// the file's columns in FieldDefs and answer rows by their 0-based position; the grid, the
// exports, the copy into a new table and the transfer take the result like any other dataset.
//
// What it owns: one buffer per record the framework asks for, holding the values of one row;
// the rows themselves belong to the reader (an index into the file, or a compact row store).
// A bookmark is the row's position, 8 bytes little-endian; rows never move, so bookmarks stay
// valid while the dataset is open. RecNo is the 1-based row position.
//
// States: closed -> open (OpenSource read the file's description and its rows) -> closed.
// Editing raises "Cannot modify a read-only dataset". A reader that cannot read a row
// (a value that does not fit its column's type) raises EDatabaseError naming the row and the
// column; the framework keeps the dataset open on the record it had.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"

namespace orvane {

class TSourceDataSet : public TDataSet {
 public:
  TSourceDataSet() = default;
  ~TSourceDataSet() override;

  // The file read; set while closed.
  const std::string& FileName() const { return FFileName; }
  void SetFileName(std::string fileName);

  void SetRecNo(int recNo) override;
  bool IsSequenced() override { return !(Filtered() && OnFilterRecord); }
  bool BookmarkValid(const TBookmark& bookmark) override;
  int CompareBookmarks(const TBookmark& a, const TBookmark& b) override;

 protected:
  // ===== What readers implement =====
  // Reads the file's description into FieldDefs() and makes its rows reachable.
  virtual void OpenSource() = 0;
  // Releases what OpenSource took. Must not raise.
  virtual void CloseSource() noexcept = 0;
  virtual int64_t RowCount() const = 0;
  // The values of row (0 <= row < RowCount()), one per field definition, each null or of the
  // definition's kind.
  virtual void ReadRow(int64_t row, std::vector<TValue>& values) = 0;

  std::unique_ptr<TRecordBuffer> AllocRecordBuffer() override;
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return FOpen; }
  void InternalFirst() override { FCursor = -1; }
  void InternalLast() override { FCursor = RowCount(); }
  TGetResult GetRecord(TRecordBuffer& buffer, TGetMode mode, bool doCheck) override;
  void InternalSetToRecord(TRecordBuffer& buffer) override;
  void InternalGotoBookmark(const TBookmark& bookmark) override;
  void InternalInitRecord(TRecordBuffer& buffer) override;
  bool GetFieldData(const TField& field, TRecordBuffer& buffer, TValue* value) override;
  void SetFieldData(const TField& field, TRecordBuffer& buffer, const TValue& value) override;
  void InternalPost() override;
  void InternalDelete() override;
  bool GetCanModify() override { return false; }
  int GetRecordCount() override;
  int GetRecNo() override;

 private:
  bool FillBuffer(TRecordBuffer& buffer, int64_t row);
  int64_t RowOfBookmark(const TBookmark& bookmark) const;

  std::string FFileName;
  int64_t FCursor = -1;  // -1 before the first row, RowCount() after the last
  bool FOpen = false;
};

// "<file>: row <n>, column <name>: <reason>", the message of a value a reader cannot read.
[[noreturn]] void RaiseRowError(const std::string& fileName, int64_t row, const std::string& column,
                                const std::string& reason);

}  // namespace orvane
