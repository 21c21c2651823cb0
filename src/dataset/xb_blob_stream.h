#pragma once
// THCBlobStream: the stream over one memo or blob field (M, G, and B fields that hold a block
// number) of one TxbTable record.
//
// Contents: a memo field's text decoded from the table's code page to UTF-8; a blob field's
// bytes as they are. Read and read-write streams start with the contents of the record the
// dataset's state selects: what an earlier stream stored in the record buffer, else the memo in
// the memo file. Reads copy at most Size - Position bytes, so chunked reads never run past the
// end. A write at a position keeps the bytes before it and drops everything after the bytes
// written (a stream without contents is written from position 0; a position past the end is
// filled with NUL bytes); Seek does not clamp.
//
// Commit stores modified contents in the record buffer (edit or insert state only) as any
// field change does: OnValidate runs, and the views hear that the field changed. The memo file
// is written when the record is posted, and a cancelled record leaves it untouched. A stream
// dropped without Commit changes nothing.
//
// Errors: write modes raise "Field '<name>' cannot be modified" for a read-only field and
// "Dataset not in edit or insert mode" outside those states; a memo that cannot be read is
// reported by TxbTable::CreateBlobStream as "Memo record is bad in <field>".

#include <cstdint>

#include "dataset/blob_stream.h"

namespace orvane {

class TxbTable;
struct TxbRecordBuffer;

class THCBlobStream : public TBlobStream {
 public:
  // Requires: field is a memo or blob data field of table. Raises as described above, and the
  // engine's error when the memo cannot be read.
  THCBlobStream(TxbTable& table, const TField& field, TBlobStreamMode mode);

  int64_t Write(const void* buffer, int64_t count) override;
  void Commit() override;

 private:
  TxbTable& FTable;
  TxbRecordBuffer* FRecordBuffer = nullptr;  // not owned; none: the stream stays empty
  int FFieldNo = 0;                          // descriptor number
};

}  // namespace orvane
