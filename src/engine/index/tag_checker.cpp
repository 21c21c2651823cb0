/*
 * Checks one index tag. Walk reads the tree depth-first from the root, notes each page's sibling
 * links by level, gathers the leaf entries in tree order and compares each interior entry with the
 * highest key of its child. Afterwards come the order of all leaf entries, the sibling links,
 * whether the key and FOR expressions compile, and, when asked, a record-by-record comparison of
 * the leaf entries with keys evaluated from the table. Every problem is counted in the report, and
 * only the first kMaxReportedProblems texts are kept.
 */
#include "engine/index/tag_checker.h"

#include <algorithm>
#include <map>
#include <set>

#include "engine/core/errors.h"
#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/index/table_state_guard.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

struct TxbPageLink {
  uint32_t Offset;
  uint32_t Left;
  uint32_t Right;
};

// Text made only of bytes 0x20..0x7E is quoted as it is; any other key shows as hex pairs, e.g.
// the bytes 0x41 0x0A give x'410A'.
std::string KeyText(const TxbIndexKeyData& key) {
  if (key.IsEmpty()) return "''";
  bool printable = key.Kind() == TxbVariantKind::Text;
  for (int i = 0; printable && i < key.Length(); ++i)
    printable = key.Data()[i] >= 0x20 && key.Data()[i] < 0x7F;
  if (printable) return "'" + key.AsText() + "'";
  static const char* kHex = "0123456789ABCDEF";
  std::string hex = "x'";
  for (int i = 0; i < key.Length(); ++i) {
    hex += kHex[key.Data()[i] >> 4];
    hex += kHex[key.Data()[i] & 15];
  }
  return hex + "'";
}

class TxbChecker {
 public:
  TxbChecker(TxbIndexTag& tag, TxbTagCheckReport& report)
      : FTag(tag), FReport(report), FOrdered(tag.IndexFile().RecnoOrdered()) {}

  // The order matters: CheckLeafOrder and CheckSiblings read what Walk gathered, and CheckRecords
  // moves FLeafEntries away, so it comes last.
  void Run(bool checkRecords) {
    TxbIndexKeyData last;
    Walk(FTag.RootPageOffset(), 0, nullptr, last);
    CheckLeafOrder();
    if (FTag.HasSiblingLinks()) CheckSiblings();
    // A key that no longer compiles against the table (a field renamed or dropped) leaves the
    // tag unmaintainable: every change to the table makes it staler.
    if (FTag.KeyFallback() && FTag.IndexFile().Table() != nullptr)
      Problem("the key expression " + FTag.KeyExpr() +
              " does not compile against the table; the tag cannot be kept current");
    if (FTag.ForFallback() && FTag.IndexFile().Table() != nullptr)
      Problem("the FOR expression " + FTag.ForExpr() +
              " does not compile against the table; the tag cannot be kept current");
    if (checkRecords) CheckRecords();
  }

 private:
  // ProblemCount counts every problem, even those whose text is no longer kept.
  void Problem(const std::string& text) {
    ++FReport.ProblemCount;
    if (FReport.Problems.size() < static_cast<size_t>(kMaxReportedProblems))
      FReport.Problems.push_back(text);
  }

  // Descending tags invert the raw comparison, so a negative result always means a comes first in
  // the tag's own order.
  int CompareKeys(const TxbIndexKeyData& a, const TxbIndexKeyData& b) const {
    int matched = 0;
    int c = a.Compare(&b, matched, nullptr, -1);
    if (FTag.Descending()) c = -c;
    return c;
  }

  // Order of leaf entries: key, then record number where the format orders by it.
  int CompareEntries(const TxbIndexKeyData& a, const TxbIndexKeyData& b) const {
    const int c = CompareKeys(a, b);
    if (c != 0 || !FOrdered) return c;
    return a.RecNo < b.RecNo ? -1 : (a.RecNo > b.RecNo ? 1 : 0);
  }

  // Reads the page at offset and everything below it; `last` receives its highest entry.
  // parent: the page above, positioned on the entry that leads here (formats whose pages read
  // differently by their place in the tree look at it), or nullptr for the root.
  void Walk(uint32_t offset, int depth, TxbIndexKey* parent, TxbIndexKeyData& last) {
    const bool isRoot = parent == nullptr;
    const std::string at = "page " + std::to_string(offset) + ": ";
    // The depth limit and the visited set below make a damaged tree that points back into itself
    // end the walk instead of recursing forever.
    if (depth >= kMaxTreeDepth) {
      Problem(at + "the tree is deeper than " + std::to_string(kMaxTreeDepth) + " levels");
      return;
    }
    if (!FVisited.insert(offset).second) {
      Problem(at + "reached a second time (a loop or a shared child)");
      return;
    }
    if (!FTag.ValidPageOffset(offset)) {
      Problem(at + "not a page of the file");
      return;
    }
    TxbIndexKey page(FTag, offset, parent);
    try {
      FTag.ReadPage(offset, page);
      // CheckPageFormat adds its findings to FFormatProblems; they are reported and cleared only
      // once the page has been read.
      FTag.CheckPageFormat(offset, page, isRoot, FFormatProblems);
    } catch (const ExbEngineError& e) {
      // The checker reports damage instead of raising it.
      Problem(e.what());
      return;
    }
    for (const std::string& text : FFormatProblems) Problem(text);
    FFormatProblems.clear();
    ++FReport.Pages;
    // Depth counts levels with the root as 1, so a root that is a leaf gives 1.
    FReport.Depth = std::max(FReport.Depth, depth + 1);
    if (FLevels.size() <= static_cast<size_t>(depth))
      FLevels.resize(static_cast<size_t>(depth) + 1);
    // Children are walked left to right, so each level's list is in key order, which CheckSiblings
    // takes as the true neighbour order.
    FLevels[static_cast<size_t>(depth)].push_back({offset, page.Left, page.Right});
    if (page.Count() == 0 && !isRoot) Problem(at + "an empty page below the root");
    // Only the first disorder within a page is reported; unique tags also refuse two equal
    // neighbouring keys.
    for (int i = 1; i < page.Count(); ++i)
      if (CompareEntries(page.Entry(i - 1), page.Entry(i)) > 0 ||
          (FTag.Unique() && CompareKeys(page.Entry(i - 1), page.Entry(i)) == 0)) {
        Problem(at + "key " + std::to_string(i + 1) + " " + KeyText(page.Entry(i)) +
                " is out of order");
        break;
      }
    if (page.IsLeaf()) {
      if (FLeafDepth < 0) FLeafDepth = depth;
      if (depth != FLeafDepth)
        Problem(at + "a leaf at level " + std::to_string(depth + 1) +
                ", other leaves are at level " + std::to_string(FLeafDepth + 1));
      ++FReport.Leaves;
      FReport.Entries += page.Count();
      for (TxbIndexKeyData& entry : page.Entries) {
        // A leaf entry's Link carries its record number, copied into RecNo for the comparisons and
        // reports that follow.
        entry.RecNo = static_cast<int32_t>(entry.Link);
        FLeafEntries.push_back(std::move(entry));
      }
      // A leaf with no entries leaves last empty, which the parent's loop takes as a child with
      // nothing to compare.
      if (!FLeafEntries.empty() && page.Count() > 0) last.AssignKey(FLeafEntries.back());
      return;
    }
    for (int i = 0; i < page.Count(); ++i) {
      const TxbIndexKeyData separator = page.Entry(i);
      TxbIndexKeyData childLast;
      const size_t before = FLeafEntries.size();
      // The child page is built with this page as its parent, and Position tells it which entry
      // leads to it.
      page.Position = i;
      Walk(separator.Link, depth + 1, &page, childLast);
      // A child that added no leaf entries and gave no highest key was unreadable, empty or cut
      // off; it has already been reported.
      if (FLeafEntries.size() == before && childLast.Kind() == TxbVariantKind::Empty) continue;
      // The open bound of a format stands above the whole child instead of naming its key.
      if (i == page.Count() - 1 && FTag.IsOpenBound(separator)) {
        last.AssignKey(childLast);
        continue;
      }
      // A separator must equal its child's highest key, and also its record number where the
      // format orders by record number.
      if (CompareKeys(separator, childLast) != 0 ||
          (FOrdered && separator.RecNo != childLast.RecNo))
        Problem(at + "entry " + std::to_string(i + 1) + " " + KeyText(separator) + "/" +
                std::to_string(separator.RecNo) + " is not the highest key of child page " +
                std::to_string(separator.Link) + " (" + KeyText(childLast) + "/" +
                std::to_string(childLast.RecNo) + ")");
      // The page's highest key is that of its last child, handed up to the caller.
      if (i == page.Count() - 1) last.AssignKey(childLast);
    }
  }

  void CheckLeafOrder() {
    for (size_t i = 1; i < FLeafEntries.size(); ++i) {
      const int c = CompareEntries(FLeafEntries[i - 1], FLeafEntries[i]);
      // Across page boundaries, an equal key and record pair where the format orders by record
      // number, or equal keys in a unique tag, mean an entry repeated or out of place.
      if (c > 0 || (c == 0 && FOrdered) ||
          (FTag.Unique() && CompareKeys(FLeafEntries[i - 1], FLeafEntries[i]) == 0)) {
        Problem("entry " + KeyText(FLeafEntries[i]) + " of record " +
                std::to_string(FLeafEntries[i].RecNo) + " is out of order after " +
                KeyText(FLeafEntries[i - 1]) + " of record " +
                std::to_string(FLeafEntries[i - 1].RecNo));
      }
    }
  }

  void CheckSiblings() {
    for (size_t level = 0; level < FLevels.size(); ++level) {
      const std::vector<TxbPageLink>& pages = FLevels[level];
      const std::string where = "level " + std::to_string(level + 1) + ": ";
      for (size_t i = 0; i < pages.size(); ++i) {
        // The expected neighbours are the pages before and after on the same level, whatever their
        // parents; the ends must link to kNoSibling.
        const uint32_t left = i == 0 ? kNoSibling : pages[i - 1].Offset;
        const uint32_t right = i + 1 == pages.size() ? kNoSibling : pages[i + 1].Offset;
        if (pages[i].Left != left)
          Problem(where + "page " + std::to_string(pages[i].Offset) + " links left to " +
                  std::to_string(pages[i].Left) + ", its left neighbour is " +
                  std::to_string(left));
        if (pages[i].Right != right)
          Problem(where + "page " + std::to_string(pages[i].Offset) + " links right to " +
                  std::to_string(pages[i].Right) + ", its right neighbour is " +
                  std::to_string(right));
      }
    }
  }

  void CheckRecords() {
    TxbFoxFile* table = FTag.IndexFile().Table();
    // Without a table or with a key that cannot be evaluated, RecordsChecked stays false and no
    // records are compared.
    if (table == nullptr || !FTag.KeysEvaluable()) return;
    FReport.RecordsChecked = true;
    std::vector<TxbIndexKeyData> expected;
    {
      // The guard's scope ends before sorting, so the table is back on its record before the
      // comparison starts.
      TxbTableStateGuard guard(*table);
      const int count = table->RecordCount();
      // Every record from 1 to RecordCount is evaluated; only the FOR condition leaves one out.
      for (int recNo = 1; recNo <= count; ++recNo) {
        table->GoTo(recNo);
        if (FTag.HasFor() && !FTag.EvaluateFor()) continue;
        TxbIndexKeyData key;
        FTag.EvaluateKey(key);
        FTag.NormalizeKey(key, true);
        key.RecNo = recNo;
        key.Link = static_cast<uint32_t>(recNo);
        expected.push_back(std::move(key));
      }
    }
    // Both lists are sorted by key, then record number, so one merge pass pairs them.
    auto less = [this](const TxbIndexKeyData& a, const TxbIndexKeyData& b) {
      const int c = CompareKeys(a, b);
      return c != 0 ? c < 0 : a.RecNo < b.RecNo;
    };
    std::vector<TxbIndexKeyData> actual = std::move(FLeafEntries);
    std::sort(expected.begin(), expected.end(), less);
    std::sort(actual.begin(), actual.end(), less);
    if (FTag.Unique())
      CompareUnique(expected, actual);
    else
      CompareAll(expected, actual);
  }

  void CompareAll(const std::vector<TxbIndexKeyData>& expected,
                  const std::vector<TxbIndexKeyData>& actual) {
    size_t i = 0;
    size_t j = 0;
    // A merge over the two sorted lists: e.g. expected A/1, B/2 against actual A/1, C/3 matches
    // A/1, reports B/2 as missing, then C/3 as belonging to no record.
    while (i < expected.size() || j < actual.size()) {
      int c;
      // Once one side runs out, every remaining item on the other side is reported.
      if (i == expected.size())
        c = 1;
      else if (j == actual.size())
        c = -1;
      else {
        c = CompareKeys(expected[i], actual[j]);
        if (c == 0)
          c = expected[i].RecNo < actual[j].RecNo ? -1
                                                  : (expected[i].RecNo > actual[j].RecNo ? 1 : 0);
      }
      if (c == 0) {
        ++i;
        ++j;
        // After sorting, several entries for the same key and record lie next to each other; each
        // one beyond the first is reported.
        while (j < actual.size() && CompareKeys(actual[j - 1], actual[j]) == 0 &&
               actual[j - 1].RecNo == actual[j].RecNo) {
          Problem("record " + std::to_string(actual[j].RecNo) + " has more than one entry " +
                  KeyText(actual[j]));
          ++j;
        }
      } else if (c < 0) {
        Problem("record " + std::to_string(expected[i].RecNo) + " has no entry with its key " +
                KeyText(expected[i]));
        ++i;
      } else {
        Problem("entry " + KeyText(actual[j]) + " of record " + std::to_string(actual[j].RecNo) +
                " belongs to no record with that key");
        ++j;
      }
    }
  }

  // Several records may share a key, and a unique tag keeps one entry for the whole group, which
  // must name one of those records.
  void CompareUnique(const std::vector<TxbIndexKeyData>& expected,
                     const std::vector<TxbIndexKeyData>& actual) {
    size_t i = 0;
    size_t j = 0;
    while (i < expected.size() || j < actual.size()) {
      int c = i == expected.size()
                  ? 1
                  : (j == actual.size() ? -1 : CompareKeys(expected[i], actual[j]));
      // i is not advanced here; the group code below moves it past all records with this key, so a
      // missing key is reported once, under its first record.
      if (c < 0) {
        Problem("key " + KeyText(expected[i]) + " of record " + std::to_string(expected[i].RecNo) +
                " has no entry");
      } else if (c > 0) {
        Problem("entry " + KeyText(actual[j]) + " of record " + std::to_string(actual[j].RecNo) +
                " belongs to no record with that key");
        ++j;
        continue;
      }
      // One group of equal keys: exactly one entry, for one of the records.
      size_t groupEnd = i;
      std::set<int32_t> records;
      while (groupEnd < expected.size() && CompareKeys(expected[i], expected[groupEnd]) == 0)
        records.insert(expected[groupEnd++].RecNo);
      // With c < 0 the group is skipped without using an entry from actual.
      if (c == 0) {
        if (records.count(actual[j].RecNo) == 0)
          Problem("entry " + KeyText(actual[j]) + " of record " + std::to_string(actual[j].RecNo) +
                  " belongs to no record with that key");
        ++j;
        // Any further entry with the same key is a duplicate in a unique tag, whatever record it
        // names.
        while (j < actual.size() && CompareKeys(actual[j - 1], actual[j]) == 0) {
          Problem("key " + KeyText(actual[j]) + " has more than one entry in a unique tag");
          ++j;
        }
      }
      i = groupEnd;
    }
  }

  TxbIndexTag& FTag;
  TxbTagCheckReport& FReport;
  bool FOrdered;
  std::set<uint32_t> FVisited;
  std::vector<std::vector<TxbPageLink>> FLevels;
  std::vector<TxbIndexKeyData> FLeafEntries;
  std::vector<std::string> FFormatProblems;
  int FLeafDepth = -1;
};

}  // namespace

// Each check uses a new checker, since its visited set and gathered entries are only good for one
// walk.
TxbTagCheckReport CheckTag(TxbIndexTag& tag, bool checkRecords) {
  TxbTagCheckReport report;
  TxbChecker checker(tag, report);
  checker.Run(checkRecords);
  return report;
}

}  // namespace orvane
