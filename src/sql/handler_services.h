#pragma once
// What the SQL tables need to know about a table beyond the dataset's public queries: whether a
// tag has a FOR condition, where a field lies in the record image, and the read cache. This is the
// one place of the SQL layer that looks at the table handler, so that it follows when the handler's
// services change.

namespace orvane {

class TField;
class TxbTable;

// Whether tag n (1..IndexCount) of an open table holds only the records a FOR condition admits;
// such a tag cannot stand in for a scan of the table. True when the tag is not there.
bool TagHasForCondition(const TxbTable& table, int n);

// Lets the handler of a table opened for reading read records in blocks. The dataset reads one
// record at a time so that a shared table shows other programs' changes at once; one SQL
// statement reads a snapshot of its own anyway.
void UseReadCache(TxbTable& table);

// The byte offset of a data field of an open table in the record image that
// TxbTable::CurrentRecordImage gives (the deletion flag is byte 0); -1 when unknown.
int FieldOffsetInRecord(const TxbTable& table, const TField& field);

}  // namespace orvane
