#pragma once
// TxbDbf: a small record-level wrapper over a table handler, with browse, edit and insert states
// but none of the dataset machinery. The settings layer keeps its service tables with it, and
// the OEM/ANSI conversion of a table's text walks a table through it.
//
// Owns its handler (TxbFox) from Create until Close or destruction. Deleted records are hidden
// (UseDeleted false) and records are written at once (no AutoFlush).
//
// States: Inactive (no handler) -> Create -> Browse <-> Edit (Edit; Post or a move) and
// Browse <-> Insert (Append; Post or a move). Moves and Edit post a pending change first.
//
// Errors (ExbTableError): any operation without a handler raises "A table is not assigned to
// this object"; field changes outside Edit and Insert "Dataset not in edit or insert mode";
// filter changes outside Browse "Dataset is not in browse mode"; Append and Edit on a
// read-only table "Cannot modify a read-only dataset"; Edit of a record that another program
// has locked "Record is locked by another user". The handler's own errors pass through.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/cursor/fox_handler.h"

namespace orvane {

enum class TxbDbfState : uint8_t { Inactive = 1, Browse = 2, Edit = 3, Insert = 4 };

// Filter options: bit 0 case-insensitive, bit 1 no partial comparison (no wildcards).
inline constexpr int kFilterCaseInsensitive = 1;
inline constexpr int kFilterNoPartialCompare = 2;

class TxbDbf {
 public:
  TxbDbf() = default;
  virtual ~TxbDbf();
  TxbDbf(const TxbDbf&) = delete;
  TxbDbf& operator=(const TxbDbf&) = delete;

  // Opens the table (".DBF" added when the name has no extension) and goes to its first
  // record. Raises what the handler raises; the wrapper then stays inactive.
  void Create(const std::string& tableName, bool shared, bool readWrite,
              const std::string& password = std::string());
  // Posts a pending change and closes the table.
  void Close();

  virtual void SetFiltered(bool filtered);
  virtual void SetFilterOptions(int options);
  virtual void SetFilterText(const std::string& text);

  bool Active() const { return FHandler != nullptr; }
  TxbDbfState State() const { return FState; }
  int RecNo() const;
  bool Eof() const;
  int RecordCount() const;
  int FieldCount() const;
  char FieldType(int n) const;
  bool OemText() const;
  bool IsVisualFoxPro() const;
  // A Visual FoxPro column the program keeps for itself (descriptor flag 0x01).
  bool IsSystemField(int n) const;
  // A Visual FoxPro binary column (flag 0x04) that is not a system column.
  bool IsBinaryField(int n) const;
  void SetCodePage(int codePage);

  void BlankRecord();
  // Posts, then starts a new blank record (state Insert); Post appends it.
  void Append();
  // Posts, then locks and re-reads the current record (state Edit). An empty table appends.
  void Edit();
  // Edit: writes the record and releases its lock; Insert: appends it. Then Browse.
  void Post();

  // SoftSeek := soft, ExactSeek := exact, Seek(key) in the current order.
  bool Find(const std::string& key, bool exact, bool soft);
  // Posts, then moves (a record number or a position code; kPosCurrent keeps Eof and Bof).
  void GoTo(int position);
  void First();
  void Next();
  int OpenIndexes(const std::string& list, const std::string& order);
  [[nodiscard]] bool LockRecord();
  [[nodiscard]] bool Unlock();
  void SetUseDeleted(bool use);

  int64_t MemoLength(int n);
  // Reads at most size bytes of the memo of field n; size becomes the bytes read.
  void ReadMemo(int n, void* buffer, int64_t& size);
  void WriteMemo(int n, const void* buffer, int64_t size);
  std::string GetRaw(int n);
  void SetRaw(int n, const std::string& text);

  void SetAcceptRecord(TxbFox::TxbAcceptRecord accept) { FAccept = std::move(accept); }
  void SetProgressReport(TxbFox::TxbProgressReport report) { FProgress = std::move(report); }
  bool Filtered() const { return FFiltered; }
  const std::string& FilterText() const { return FFilterText; }
  int FilterOptions() const { return FFilterOptions; }
  const std::string& TableName() const { return FTableName; }
  bool ReadWrite() const { return FReadWrite; }
  bool Shared() const { return FShared; }
  // The handler, for what the wrapper does not forward; nullptr while inactive.
  TxbFox* Handler() const { return FHandler.get(); }

 private:
  TxbFox& Table() const;
  void RequireEditing() const;
  void RequireBrowse() const;
  void RequireWritable() const;
  void ApplyFilter();

  std::unique_ptr<TxbFox> FHandler;
  TxbDbfState FState = TxbDbfState::Inactive;
  std::string FTableName;
  bool FReadWrite = false;
  bool FShared = false;
  bool FUseDeleted = false;
  TxbFox::TxbAcceptRecord FAccept;
  TxbFox::TxbProgressReport FProgress;
  std::string FFilterText;
  int FFilterOptions = 0;
  bool FFiltered = false;
};

}  // namespace orvane
