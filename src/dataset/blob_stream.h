#pragma once
// TBlobStream: the contents of one memo or blob field of one record, held in memory, for
// reading and writing in pieces (TDataSet::CreateBlobStream, TBlobField::AsString).
//
// The stream owns a copy of the contents. Reading never touches the record again; writes,
// seeks past the end and truncation change only the copy until Commit stores it in the field
// of the record buffer the dataset's state selected (so the record reaches its source only when
// the record is posted). Destroying a stream without Commit drops its changes.
//
// Modes: bmRead starts with the field's contents; bmWrite starts empty and counts as modified;
// bmReadWrite starts with the contents. Write modes raise EDatabaseError "Field 'X' cannot be
// modified" for a read-only field and "Dataset not in edit or insert mode" outside edit and
// insert state, when the stream is created.
//
// Positions and sizes are in bytes. Seek does not clamp; reading at or past the end gives 0
// bytes; writing past the end fills the gap with NUL bytes.

#include <cstdint>
#include <string>

#include "dataset/db_types.h"

namespace orvane {

class TField;

enum class TSeekOrigin : uint8_t { soBeginning, soCurrent, soEnd };

class TBlobStream {
 public:
  TBlobStream(const TField& field, TBlobStreamMode mode);
  virtual ~TBlobStream() = default;
  TBlobStream(const TBlobStream&) = delete;
  TBlobStream& operator=(const TBlobStream&) = delete;

  // Copies up to count bytes from the position on; answers the number copied.
  virtual int64_t Read(void* buffer, int64_t count);
  // Writes count bytes at the position (replacing, then extending); answers count.
  virtual int64_t Write(const void* buffer, int64_t count);
  // Answers the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin);
  // Drops the contents; size and position become 0.
  virtual void Truncate();
  // Stores the contents in the field when they were modified.
  virtual void Commit() = 0;

  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  int64_t Position() const { return FPosition; }
  bool Modified() const { return FModified; }
  // The whole contents, whatever the position.
  const std::string& Contents() const { return FData; }
  std::string ReadAll() const { return FData; }
  const TField& Field() const { return FField; }
  TBlobStreamMode Mode() const { return FMode; }

 protected:
  // Replaces the contents without marking them modified (loading).
  void SetContents(std::string data) { FData = std::move(data); }
  void SetModified(bool modified) { FModified = modified; }
  void SetPosition(int64_t position) { FPosition = position; }

 private:
  const TField& FField;
  TBlobStreamMode FMode;
  std::string FData;
  int64_t FPosition = 0;
  bool FModified = false;
};

}  // namespace orvane
