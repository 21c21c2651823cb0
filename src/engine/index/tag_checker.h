#pragma once
// The tag checker: walks every page of one index tag and reports each broken rule, for the
// tests, the command-line tool and the viewer.
//
// Rules checked:
//   - every page can be read and decoded (key counts, descriptor sizing, child offsets);
//   - the tree is finite: no page is reached twice, no path is deeper than kMaxTreeDepth, all
//     leaves are equally deep;
//   - keys are in order inside each page and across all leaves (by key, then by record number
//     in formats that order equal keys so; a unique tag holds no key twice);
//   - each interior entry carries the highest key (and record number) of its child, except
//     that the last entry of a page may be the format's open bound (IsOpenBound);
//   - no page but the root is empty;
//   - sibling links (formats that keep them) chain each level left to right with no gaps;
//   - the format's own page rules (CheckPageFormat: attributes, free bytes, descriptor masks);
//   - with the table: the key expression compiles against it (a tag whose key does not,
//     read in stored order, cannot be kept current);
//   - with records: every record of the table that passes the FOR condition has exactly one
//     entry, carrying its current key (in a unique tag: every key value of such records has
//     exactly one entry, for one of the records with that key), and there is no other entry.
// Pages are read below their parent page, positioned on the entry that leads to them, as the
// tag's own descent reads them (a Clipper page reads by its place in the tree).
// The record check needs the table and a tag whose keys can be made here (KeysEvaluable); it
// reads every record and puts the table back (current record, unsaved changes) afterwards.
//
// Never raises for damage: a page that cannot be read becomes a problem line. Problem lines are
// English sentences naming the page offset or record number; at most kMaxReportedProblems are
// kept (ProblemCount counts all).

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class TxbIndexTag;

inline constexpr int kMaxReportedProblems = 100;

struct TxbTagCheckReport {
  std::vector<std::string> Problems;
  int64_t ProblemCount = 0;
  int64_t Pages = 0;
  int64_t Leaves = 0;
  int64_t Entries = 0;
  int Depth = 0;  // levels, the root counting as 1
  bool RecordsChecked = false;
  bool Ok() const { return ProblemCount == 0; }
};

TxbTagCheckReport CheckTag(TxbIndexTag& tag, bool checkRecords = true);

}  // namespace orvane
