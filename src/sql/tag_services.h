#pragma once
// What the SQL tables need to know about a tag beyond the dataset's public tag queries. This is
// the one place of the SQL layer that looks at the table handler, so that it follows when the
// handler's services change.

namespace orvane {

class TxbTable;

// Whether tag n (1..IndexCount) of an open table holds only the records a FOR condition admits;
// such a tag cannot stand in for a scan of the table. True when the tag is not there.
bool TagHasForCondition(const TxbTable& table, int n);

}  // namespace orvane
