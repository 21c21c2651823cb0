// The B-tree engine of the index tags, seen through compact index tags: empty tags, moving and
// ranges, seeks, inserts that split pages and the root, deletes that empty pages, and keeping
// tags current while a table is written.

#include "engine/index/index_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/index/cdx_index.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Record;
using test::RecordOrder;
using test::TDbfLayout;
using test::TempDir;
using test::TIndexedTable;

// Builds a table with one record per name and counts QTY up from 1, so record n holds the text of
// n in QTY. Tests can then write QTY without touching the NAME key. For example, {"C", "A"} gives
// records ("C", "1") and ("A", "2").
TDbfLayout NameLayout(const std::vector<std::string>& names) {
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 20, 0}, {"QTY", 'N', 6, 0}};
  int qty = 0;
  for (const std::string& name : names)
    layout.Records.push_back(Record(layout, {name, std::to_string(++qty)}));
  return layout;
}

// A table with a CDX holding NAME (the key NAME) and attached for maintenance.
struct TFixture {
  // The table is written and opened first, then the CDX and its NAME tag are built over the
  // records already there. Attach comes last, so only writes made through the fixture reach the
  // tag by maintenance.
  explicit TFixture(const std::vector<std::string>& names) {
    test::WriteDbf(Dir.File("T.DBF"), NameLayout(names));
    Table = std::make_unique<TIndexedTable>(Dir.File("T.DBF"), false, true);
    Cdx = std::make_unique<TxbCDXFile>(Table.get(), TxbIndexKind::CDX, TxbCollation::Machine, true,
                                       false, true, Dir.File("T.CDX"));
    Cdx->CreateTag("NAME", "NAME", 1, 0, false, true, "");
    Table->Attach(Cdx.get());
  }
  TxbIndexTag& Tag() { return *Cdx->TagByName("NAME"); }
  // BlankRecord clears the buffer and only NAME is set, so QTY stays blank; the attached table
  // brings the tag up to date on the append.
  void Append(const std::string& name) {
    Table->BlankRecord();
    Table->SetRaw(1, name);
    Table->AppendRecord();
  }
  // GoTo comes first so that SetRaw and WriteRecord act on that record; the new key reaches the
  // tag through the table's write.
  void Change(int recNo, const std::string& name) {
    Table->GoTo(recNo);
    Table->SetRaw(1, name);
    Table->WriteRecord(recNo);
  }
  // Joins the checker's complaints one per line, so an empty string means the tag passed, and a
  // failure can print the whole list.
  std::string Problems() {
    const TxbTagCheckReport report = CheckTag(Tag());
    std::string text;
    for (const std::string& p : report.Problems) text += p + "\n";
    return text;
  }

  TempDir Dir;
  std::unique_ptr<TIndexedTable> Table;
  std::unique_ptr<TxbCDXFile> Cdx;
};

// The default kSearchAnyRecord asks for the key whatever its record. A real record number asks for
// that one entry: "ABC" with 1 finds record 1, with 5 finds nothing.
TxbIndexKeyData SearchKey(const std::string& text, int32_t recNo = kSearchAnyRecord) {
  TxbIndexKeyData key;
  key.SetText(text);
  key.RecNo = recNo;
  return key;
}

// An empty tag gives 0 for both first and last, with BOF and EOF both set; a failed seek also ends
// at EOF.
TEST(TxbIndexTagTest, EmptyTagHasNoFirstAndNoLast) {
  TFixture f({});
  for (int code : {kPosFirst, kPosLast}) {
    EXPECT_EQ(f.Tag().Position(code), 0);
    EXPECT_TRUE(f.Tag().AtBof());
    EXPECT_TRUE(f.Tag().AtEof());
  }
  EXPECT_EQ(f.Tag().Seek(SearchKey("A")), 0);
  EXPECT_TRUE(f.Tag().AtEof());
}

TEST(TxbIndexTagTest, MovesBothWaysAndStopsAtTheEnds) {
  // The keys sort to A(2), A(4), B(3), C(1), with equal keys in record order, so Next from 2 gives
  // 4. Past the end Position returns 0; Prior from EOF steps back onto the last entry, record 1.
  TFixture f({"C", "A", "B", "A"});
  TxbIndexTag& tag = f.Tag();
  EXPECT_EQ(tag.Position(kPosFirst), 2);
  EXPECT_EQ(tag.Position(kPosNext), 4);
  EXPECT_EQ(tag.Position(kPosNext), 3);
  EXPECT_EQ(tag.Position(kPosNext), 1);
  EXPECT_EQ(tag.Position(kPosNext), 0);
  EXPECT_TRUE(tag.AtEof());
  EXPECT_EQ(tag.Position(kPosPrior), 1);
  EXPECT_EQ(tag.Position(kPosLast), 1);
  EXPECT_EQ(tag.Position(kPosPrior), 3);
  EXPECT_EQ(tag.Position(kPosCurrent), 3);
  f.Table->GoTo(4);  // Sync finds the table's current record
  // After Sync onto record 4, Next goes on from that entry's place and gives B(3).
  EXPECT_EQ(tag.Sync(4), 4);
  EXPECT_EQ(tag.Position(kPosNext), 3);
}

TEST(TxbIndexTagTest, SeeksExactOrByPrefix) {
  // The keys sort to AB(2), ABC(1), ABD(3), B(4). With exact seek off, a missed key returns 0 but
  // leaves the tag on the next greater key, whose Link is its record number: "ABE" lands on B(4).
  // "C" is above every key and so ends at EOF.
  TFixture f({"ABC", "AB", "ABD", "B"});
  TxbIndexTag& tag = f.Tag();
  f.Table->SetExactSeek(false);
  EXPECT_EQ(tag.Seek(SearchKey("AB")), 2);
  EXPECT_EQ(tag.Seek(SearchKey("ABD")), 3);
  EXPECT_EQ(tag.Seek(SearchKey("ABE")), 0);  // soft: on the next greater key
  EXPECT_EQ(tag.Current().Link, 4u);
  EXPECT_FALSE(tag.AtEof());
  EXPECT_EQ(tag.Seek(SearchKey("C")), 0);
  EXPECT_TRUE(tag.AtEof());
  f.Table->SetExactSeek(true);
  // With exact seek on, "A" is not found, yet the current entry is AB(2), the first key above it.
  EXPECT_EQ(tag.Seek(SearchKey("AB")), 2);
  EXPECT_EQ(tag.Seek(SearchKey("A")), 0);
  EXPECT_EQ(tag.Current().Link, 2u);
  EXPECT_EQ(tag.Seek(SearchKey("ABC", 1)), 1);
  EXPECT_EQ(tag.Seek(SearchKey("ABC", 5)), 0);
  f.Table->SetExactSeek(false);
  EXPECT_EQ(tag.Seek(SearchKey("A")), 2);  // the first key starting with A
  EXPECT_EQ(tag.SeekTag(SearchKey("B")), 4);
}

TEST(TxbIndexTagTest, RangesBoundTheWalk) {
  // The keys are A1(1), B1(2), B2(3), C1(4), B3(5), D(6). Bounds "B".."B" take every key starting
  // with B, giving records 2, 3 and 5. Setting the same range again returns false.
  TFixture f({"A1", "B1", "B2", "C1", "B3", "D"});
  TxbIndexTag& tag = f.Tag();
  TxbVariant low;
  TxbVariant high;
  low.SetText("B");
  high.SetText("B");
  EXPECT_TRUE(tag.SetRange(&low, &high, true, true, true));
  EXPECT_FALSE(tag.SetRange(&low, &high, true, true, true));
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{2, 3, 5}));
  EXPECT_EQ(tag.Position(kPosLast), 5);
  EXPECT_EQ(tag.Position(kPosPrior), 3);
  // C1 is in the tag but outside the range, so the seek fails and ends at EOF.
  EXPECT_EQ(tag.Seek(SearchKey("C1")), 0);
  EXPECT_TRUE(tag.AtEof());
  // With high "B2" and the fourth argument false, B3 drops out and the walk gives 2, 3.
  high.SetText("B2");
  tag.SetRange(&low, &high, true, false, true);
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{2, 3}));
  // No key is at or above "X", so First returns 0 with BOF and EOF both set.
  low.SetText("X");
  tag.SetRange(&low, nullptr, true, false, true);
  EXPECT_EQ(tag.Position(kPosFirst), 0);
  EXPECT_TRUE(tag.AtBof());
  EXPECT_TRUE(tag.AtEof());
  // Null bounds remove the range, and the walk sees all six records again.
  EXPECT_TRUE(tag.SetRange(nullptr, nullptr, true, false, false));
  EXPECT_FALSE(tag.HasRange());
  EXPECT_EQ(RecordOrder(tag).size(), 6u);
}

TEST(TxbIndexTagTest, DescendingTagRunsFromTheHighestKey) {
  TFixture f({"B", "C", "A", "C"});
  // DOWN is made with the sixth argument false. It runs C(4), C(2), B(1), A(3): equal keys by
  // falling record number, and the last entry is A(3).
  f.Cdx->CreateTag("DOWN", "NAME", 1, 0, false, false, "");
  TxbIndexTag& tag = *f.Cdx->TagByName("DOWN");
  EXPECT_TRUE(tag.Reversed());
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{4, 2, 1, 3}));
  EXPECT_EQ(tag.Position(kPosLast), 3);
  EXPECT_EQ(tag.Position(kPosNext), 0);
  EXPECT_TRUE(tag.AtEof());
}

TEST(TxbIndexTagTest, InsertsSplitLeavesAndTheRootKeepsItsPage) {
  TFixture f({});
  // The root page offset is taken before any insert, and it is asserted unchanged after the splits
  // bring the tag to three levels.
  const uint32_t root = f.Tag().RootPageOffset();
  // Keys that share nothing fill a 20-byte-key leaf after about 21 entries.
  int added = 0;
  // Names are the 20-digit, zero-padded (added * 7919) % 100000, so keys arrive out of order: the
  // second name is 00000000000000007919. The check runs every 20 appends, and the 5000 limit ends
  // a run that never reaches depth 3.
  int depth = 1;
  while (depth < 3) {
    char name[21];
    std::snprintf(name, sizeof name, "%020d", (added * 7919) % 100000);
    f.Append(name);
    ++added;
    if (added % 20 != 0) continue;
    const TxbTagCheckReport report = CheckTag(f.Tag(), false);
    ASSERT_TRUE(report.Ok()) << "after " << added << ": " << f.Problems();
    depth = report.Depth;
    ASSERT_LT(added, 5000);
  }
  EXPECT_EQ(f.Tag().RootPageOffset(), root);
  EXPECT_EQ(static_cast<int>(RecordOrder(f.Tag()).size()), added);
  // A key above every key goes to the last leaf and leaves the tag at its end.
  f.Append("ZZZZ");
  EXPECT_EQ(f.Tag().Position(kPosLast), added + 1);
  EXPECT_EQ(f.Problems(), "");
}

TEST(TxbIndexTagTest, DeletesReplaceSeparatorsAndDropEmptiedPages) {
  // K00000..K00399 go in key order and record order; pagesBefore is the page count of the freshly
  // built tag.
  std::vector<std::string> names;
  for (int i = 0; i < 400; ++i) {
    char name[21];
    std::snprintf(name, sizeof name, "K%05d", i);
    names.push_back(name);
  }
  TFixture f(names);
  const int64_t pagesBefore = CheckTag(f.Tag()).Pages;
  // Moving keys 0..199 above all others empties the first leaves.
  for (int i = 0; i < 200; ++i) {
    char name[21];
    std::snprintf(name, sizeof name, "Z%05d", i);
    // Record i+1 becomes Z0000i, so record 1 turns into Z00000. The checker runs on changes 0, 25,
    // 50 and so on.
    f.Change(i + 1, name);
    if (i % 25 == 0) {
      ASSERT_EQ(f.Problems(), "") << "after change " << i;
    }
  }
  EXPECT_EQ(f.Problems(), "");
  // K00200 (record 201) is now the lowest key and Z00199 (record 200) the highest.
  const std::vector<int32_t> order = RecordOrder(f.Tag());
  ASSERT_EQ(order.size(), 400u);
  EXPECT_EQ(order.front(), 201);
  EXPECT_EQ(order.back(), 200);
  EXPECT_GE(CheckTag(f.Tag()).Pages, pagesBefore);
}

TEST(TxbIndexTagTest, UnchangedKeyIsKeptOrAddedBackWhenMissing) {
  TFixture f({"A", "B", "C"});
  TxbIndexTag& tag = f.Tag();
  // Writing a record without changing the key leaves the tag alone.
  f.Table->GoTo(2);
  // Field 2 is QTY, so NAME and the key stay as they were.
  f.Table->SetRaw(2, "7");
  f.Table->WriteRecord(2);
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{1, 2, 3}));
  // An entry that went missing comes back on the next write of its record.
  f.Table->SetExactSeek(true);
  // The entry for B, record 2, is deleted straight from the tag, bypassing the table, which leaves
  // the tag one entry short.
  ASSERT_EQ(tag.Seek(SearchKey("B", 2)), 2);
  tag.DeleteCurrentKey();
  // A walk in order sees the tag one entry short of the table.
  try {
    RecordOrder(tag);
    ADD_FAILURE() << "walked without an error";
  } catch (const ExbTableError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Index file T.CDX is damaged: tag NAME ends after 2 entries, but the table has 3 "
              "records");
  }
  EXPECT_NE(f.Problems(), "");
  // Writing record 2 again with its key unchanged puts the missing entry back, and both the walk
  // and the checker come out clean.
  f.Table->GoTo(2);
  f.Table->SetRaw(2, "8");
  f.Table->WriteRecord(2);
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(f.Problems(), "");
}

TEST(TxbIndexTagTest, UniqueTagRefusesASecondEqualKey) {
  TFixture f({"A", "B"});
  // ONCE has its fifth argument true. The appended third "A" adds no entry, and AddKey refuses B
  // with link 9 because B is already held.
  f.Cdx->CreateTag("ONCE", "NAME", 1, 0, true, true, "");
  TxbIndexTag& tag = *f.Cdx->TagByName("ONCE");
  f.Append("A");
  EXPECT_EQ(RecordOrder(tag), (std::vector<int32_t>{1, 2}));
  TxbIndexKeyData key = SearchKey("B");
  key.Link = 9;
  EXPECT_FALSE(tag.AddKey(key));
  EXPECT_TRUE(CheckTag(tag).Ok());
}

}  // namespace
}  // namespace orvane
