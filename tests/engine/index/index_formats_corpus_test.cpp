// Every .NTX, .NDX and .MDX of the shared corpus: it opens with the tags and key expression
// its MANIFEST.md names, every tag reads in order, passes the tag checker (structure and,
// with its table, the records' keys), and reads in the order Perl XBase reads it. The
// expected results of DBD-XBase (dbd-xbase/EXPECTED.md), of jdbfdriver's MDX test and X#'s
// page dump of test2Ansi1.ntx are checked too. Skips when the corpus is not there.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/index/index_factory.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

struct TCorpusIndex {
  const char* Index;    // below the corpus folder
  const char* Table;    // its table, below the corpus folder
  const char* Tags;     // tag names, separated by blanks
  const char* KeyExpr;  // of the first tag
  char PerlType;        // C, N or D
  const char* Finding;  // the checker's first problem when the file does not match its table
};

// Orders.dbf ends with two blank records that its indexes were not told about.
const char* const kBlankOrders = "record 94 has no entry with its key x'3030303030'";
// The VO files of German/ and German2/ whose character keys were sorted by VO's German
// collations name none in their header; their keys are out of plain byte order, and this
// program reads them in their stored order.
const TCorpusIndex kCorpus[] = {
    {"dbd-xbase/ndx-char.ndx", "dbd-xbase/ndx-char.dbf", "NDX-CHAR", "v1", 'C', ""},
    {"dbd-xbase/ndx-date.ndx", "dbd-xbase/ndx-date.dbf", "NDX-DATE", "field1", 'D', ""},
    {"dbd-xbase/ndx-num.ndx", "dbd-xbase/ndx-num.dbf", "NDX-NUM", "field1", 'N', ""},
    {"ndbfreaderex/test_ix.NDX", "ndbfreaderex/test_ix.DBF", "TEST_IX", "aaa", 'C', ""},
    {"dbd-xbase/ntx-char.ntx", "dbd-xbase/ntx-char.dbf", "NTX-CHAR", "ntx_char->v1", 'C', ""},
    {"harbour/test1.ntx", "harbour/test.dbf", "TEST1", "FIELD->LAST", 'C', ""},
    {"xsharp/TESTNTX2.NTX", "xsharp/TESTNTX2.DBF", "TESTNTX2", "ID", 'C', ""},
    {"xsharp/Explorer/Custname.ntx", "xsharp/Explorer/Customer.dbf", "CUSTNAME",
     "lastname + firstname", 'C', ""},
    {"xsharp/Explorer/Custnum.ntx", "xsharp/Explorer/Customer.dbf", "CUSTNUM", "custnum", 'N', ""},
    {"xsharp/Explorer/Ordcust.ntx", "xsharp/Explorer/Orders.dbf", "ORDCUST", "custnum", 'N',
     kBlankOrders},
    {"xsharp/Explorer/Ordernum.ntx", "xsharp/Explorer/Orders.dbf", "ORDERNUM", "ordernum", 'N',
     kBlankOrders},
    {"xsharp/VO/10kSalary.ntx", "xsharp/VO/TEST10K.DBF", "10KSALARY", "Salary", 'N', ""},
    {"xsharp/VO/10kState.ntx", "xsharp/VO/TEST10K.DBF", "10KSTATE", "State", 'C', ""},
    {"xsharp/VO/test2Ansi1.ntx", "xsharp/VO/TEST2ANSI.DBF", "TEST2ANSI1", "CHARFIELD", 'C', ""},
    {"xsharp/VO/test2Ansi2.ntx", "xsharp/VO/TEST2ANSI.DBF", "TEST2ANSI2", "NUMFIELD", 'N', ""},
    {"xsharp/VO/test2Ansi3.ntx", "xsharp/VO/TEST2ANSI.DBF", "TEST2ANSI3", "DATEFIELD", 'D', ""},
    {"xsharp/VO/German/TEST1ANSI1.NTX", "xsharp/VO/German/TEST1ANSI.DBF", "TEST1ANSI1", "CHARFIELD",
     'C', "page 7168: key 3 '8888888888' is out of order"},
    {"xsharp/VO/German/TEST1ANSI2.NTX", "xsharp/VO/German/TEST1ANSI.DBF", "TEST1ANSI2", "NUMFIELD",
     'N', ""},
    {"xsharp/VO/German/test1Ansi3.ntx", "xsharp/VO/German/TEST1ANSI.DBF", "TEST1ANSI3", "DATEFIELD",
     'D', ""},
    {"xsharp/VO/German/test1Oem1.ntx", "xsharp/VO/German/TEST1OEM.DBF", "TEST1OEM1", "CHARFIELD",
     'C', "page 1024: key 32 '' is out of order"},
    {"xsharp/VO/German/test1Oem2.ntx", "xsharp/VO/German/TEST1OEM.DBF", "TEST1OEM2", "NUMFIELD",
     'N', ""},
    {"xsharp/VO/German/test1Oem3.ntx", "xsharp/VO/German/TEST1OEM.DBF", "TEST1OEM3", "DATEFIELD",
     'D', ""},
    {"xsharp/VO/German2/test1Oem1.ntx", "xsharp/VO/German2/TEST1OEM.DBF", "TEST1OEM1", "CHARFIELD",
     'C', "page 1024: key 32 '' is out of order"},
    {"xsharp/VO/German2/test1Oem2.ntx", "xsharp/VO/German2/TEST1OEM.DBF", "TEST1OEM2", "NUMFIELD",
     'N', ""},
    {"xsharp/VO/German2/test1Oem3.ntx", "xsharp/VO/German2/TEST1OEM.DBF", "TEST1OEM3", "DATEFIELD",
     'D', ""},
    {"jdbfdriver/TEST.MDX", "jdbfdriver/TEST.DBF", "TEST1 TEST2", "TEST1", 'C', ""},
};

std::string Join(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return out;
}

TEST(TxbIndexFormatsCorpusTest, EveryCorpusIndexReadsInOrderAndPassesTheChecker) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  int tagsRead = 0;
  int keysChecked = 0;
  int perlAgreed = 0;
  for (const TCorpusIndex& row : kCorpus) {
    SCOPED_TRACE(row.Index);
    TxbFoxFile table(corpus + "/" + row.Table, true, false);
    std::unique_ptr<TxbIndexFile> file =
        OpenIndexFileByExtension(&table, corpus + "/" + row.Index, false, true, false);
    ASSERT_TRUE(IndexFileOpened(*file)) << IndexFileErrorText(*file);
    std::vector<std::string> names;
    for (int i = 0; i < file->TagCount(); ++i) names.push_back(file->TagByIndex(i)->TagName());
    EXPECT_EQ(Join(names), row.Tags);
    EXPECT_EQ(file->TagByIndex(0)->KeyExpr(), row.KeyExpr);
    for (int i = 0; i < file->TagCount(); ++i) {
      TxbIndexTag& tag = *file->TagByIndex(i);
      SCOPED_TRACE(tag.TagName() + " on " + tag.KeyExpr());
      std::vector<int32_t> order;
      try {
        order = test::RecordOrder(tag);
      } catch (const ExbEngineError& e) {
        // A walk in order refuses a tag that lists fewer entries than the table has records;
        // the checker names the first record it misses.
        EXPECT_EQ(row.Finding, kBlankOrders) << e.what();
        EXPECT_NE(std::string(e.what()).find("ends after 93 entries, but the table has 95"),
                  std::string::npos)
            << e.what();
        const TxbTagCheckReport report = CheckTag(tag, true);
        EXPECT_TRUE(!report.Problems.empty() && report.Problems[0] == row.Finding);
        ++tagsRead;
        continue;
      }
      ++tagsRead;
      EXPECT_FALSE(tag.KeyFallback());
      const TxbTagCheckReport report = CheckTag(tag, true);
      std::string problems;
      for (const std::string& p : report.Problems) problems += p.substr(0, 300) + "\n";
      if (*row.Finding == 0)
        EXPECT_TRUE(report.Ok()) << problems;
      else
        EXPECT_TRUE(!report.Problems.empty() && report.Problems[0] == row.Finding) << problems;
      EXPECT_EQ(report.Entries, static_cast<int64_t>(order.size()));
      if (report.RecordsChecked) ++keysChecked;
      bool available = false;
      std::string error;
      const char perlType = i == 0 ? row.PerlType : (tag.KeyType() == 'C' ? 'C' : 'N');
      const std::vector<int32_t> perl =
          test::PerlTagOrder(corpus + "/" + row.Index, tag.TagName(), perlType, &available, &error);
      if (!available) continue;
      EXPECT_EQ(error, "");
      if (perl == order)
        ++perlAgreed;
      else
        ADD_FAILURE() << "Perl XBase reads " << perl.size() << " entries, we " << order.size();
    }
  }
  std::printf(
      "corpus: %zu NTX/NDX/MDX files, %d tags read, %d with record keys checked, %d "
      "agreeing with Perl XBase\n",
      std::size(kCorpus), tagsRead, keysChecked, perlAgreed);
  EXPECT_EQ(tagsRead, static_cast<int>(std::size(kCorpus)) + 1);
}

// The key values of a tag in order, as DBD-XBase's tests print them (field values of the
// records reached).
std::vector<std::string> FieldValues(TxbFoxFile& table, TxbIndexTag& tag, int32_t from, int field) {
  std::vector<std::string> values;
  for (int32_t r = from; r != 0; r = tag.Position(kPosNext)) {
    table.GoTo(r);
    std::string value = table.GetRaw(field);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    values.push_back(value);
  }
  return values;
}

std::vector<std::string> ExpectedBlock(const std::string& corpus, int block) {
  std::ifstream in(corpus + "/dbd-xbase/EXPECTED.md");
  std::string line;
  while (std::getline(in, line) && line.rfind("## ndx-char.dbf", 0) != 0) {
  }
  while (std::getline(in, line) && line != "```") {
  }
  std::vector<std::vector<std::string>> blocks(1);
  while (std::getline(in, line) && line != "```") {
    if (line == "__END_DATA__")
      blocks.emplace_back();
    else
      blocks.back().push_back(line);
  }
  return blocks.at(static_cast<size_t>(block));
}

TEST(TxbIndexFormatsCorpusTest, DbaseIIIIndexesGiveTheResultsOfDbdXbase) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  {
    TxbFoxFile table(corpus + "/dbd-xbase/ndx-char.dbf", true, false);
    auto file =
        OpenIndexFileByExtension(&table, corpus + "/dbd-xbase/ndx-char.ndx", false, true, false);
    TxbIndexTag& tag = *file->TagByIndex(0);
    EXPECT_EQ(FieldValues(table, tag, tag.Position(kPosFirst), 1), ExpectedBlock(corpus, 0));
    // find_eq of a key and of a missing key stand on the same entry.
    for (const char* key : {"6g", "6e"}) {
      TxbIndexKeyData search;
      search.SetText(key);
      search.RecNo = kSearchAnyRecord;
      const int32_t found = tag.Seek(search);
      const int32_t from = found != 0 ? found : tag.Position(kPosCurrent);
      EXPECT_EQ(FieldValues(table, tag, from, 1), ExpectedBlock(corpus, 1)) << key;
    }
  }
  {
    TxbFoxFile table(corpus + "/dbd-xbase/ndx-num.dbf", true, false);
    auto file =
        OpenIndexFileByExtension(&table, corpus + "/dbd-xbase/ndx-num.ndx", false, true, false);
    TxbIndexTag& tag = *file->TagByIndex(0);
    EXPECT_EQ(tag.KeyType(), 'N');
    TxbIndexKeyData search;
    search.SetFloat(1042);
    search.RecNo = kSearchAnyRecord;
    std::vector<std::string> values;
    for (int32_t r = tag.Seek(search); r != 0 && tag.Current().AsFloat() == 1042;
         r = tag.Position(kPosNext)) {
      table.GoTo(r);
      values.push_back(std::to_string(static_cast<int>(table.GetNumber(1))));
    }
    EXPECT_EQ(values, ExpectedBlock(corpus, 2));
  }
  {
    TxbFoxFile table(corpus + "/dbd-xbase/ndx-date.dbf", true, false);
    auto file =
        OpenIndexFileByExtension(&table, corpus + "/dbd-xbase/ndx-date.ndx", false, true, false);
    TxbIndexTag& tag = *file->TagByIndex(0);
    EXPECT_EQ(tag.KeyType(), 'D');
    TxbIndexKeyData search;
    search.SetText("19971212");  // Julian day 2450795
    search.RecNo = kSearchAnyRecord;
    EXPECT_EQ(FieldValues(table, tag, tag.Seek(search), 1), ExpectedBlock(corpus, 3));
  }
}

TEST(TxbIndexFormatsCorpusTest, ClipperIndexReadsInTheOrderOfItsPageDump) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::ifstream dump(corpus + "/xsharp/VO/test2Ansi1.ntx.DMP");
  std::string line;
  int pages = 0;
  while (std::getline(dump, line) && line.rfind("List of Records", 0) != 0)
    if (line.rfind("Page ", 0) == 0) ++pages;
  std::vector<int32_t> expected;
  while (std::getline(dump, line)) {
    std::istringstream words(line);
    int32_t recNo = 0;
    if (words >> recNo) expected.push_back(recNo);
  }
  ASSERT_EQ(expected.size(), 224u);
  TxbFoxFile table(corpus + "/xsharp/VO/TEST2ANSI.DBF", true, false);
  auto file =
      OpenIndexFileByExtension(&table, corpus + "/xsharp/VO/test2Ansi1.ntx", false, true, false);
  TxbIndexTag& tag = *file->TagByIndex(0);
  EXPECT_EQ(test::RecordOrder(tag), expected);
  const TxbTagCheckReport report = CheckTag(tag, true);
  EXPECT_EQ(report.Pages, pages);
  EXPECT_EQ(report.Depth, 2);
}

TEST(TxbIndexFormatsCorpusTest, DbaseIvIndexGivesTheResultsOfJdbfdriver) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  TxbFoxFile table(corpus + "/jdbfdriver/TEST.DBF", true, false);
  auto file = OpenIndexFileByExtension(&table, corpus + "/jdbfdriver/TEST.MDX", false, true, false);
  TxbIndexTag& test1 = *file->TagByName("TEST1");
  TxbIndexKeyData search;
  search.SetText("test2");
  search.RecNo = kSearchAnyRecord;
  EXPECT_EQ(test1.Seek(search), 2);
  EXPECT_EQ(test::RecordOrder(test1), (std::vector<int32_t>{3, 1, 2}));
  TxbIndexTag& test2 = *file->TagByName("TEST2");
  EXPECT_EQ(test2.KeyType(), 'N');
  for (const auto& [value, recNo] : {std::pair{10, 1}, {15, 3}, {20, 2}}) {
    search.SetFloat(value);
    EXPECT_EQ(test2.Seek(search), recNo) << value;
  }
}

}  // namespace
}  // namespace orvane
