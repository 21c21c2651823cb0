// Building Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) tags from tables of 0, 1, 100
// and 100,000 records: character, numeric and date keys, unique, descending (NTX, MDX) and FOR
// (NTX, MDX) tags read back in key order, pass the tag checker and read in the same order
// with Perl XBase.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/dbf_date.h"
#include "engine/index/index_factory.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Record;
using test::TDbfLayout;
using test::TempDir;

// One generated record, used both to write the table and to compute the order each tag must
// return.
struct TRow {
  std::string Name;
  double Amount;
  int Day;  // day number; 0 no date
  bool Flag;
};

// Generates count rows from a linear congruential generator seeded with seed, so a given seed
// always gives the same rows. Names may repeat, differ only in case, be empty or start with a byte
// above ASCII; about a third of them get no number suffix.
std::vector<TRow> MakeRows(int count, unsigned seed) {
  std::vector<TRow> rows;
  uint32_t x = seed;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    // Keeps bits 8 to 31 of the state, a value below 2^24.
    return (x >> 8) & 0xFFFFFF;
  };
  static const char* kNames[] = {"Smith",  "smith", "Jones",  "Brown",   "Taylor", "Wilson",
                                 "Davies", "Evans", "Thomas", "Roberts", "",       "\xC1lvarez"};
  for (int i = 0; i < count; ++i) {
    TRow row;
    row.Name =
        std::string(kNames[next() % 12]) + (next() % 3 == 0 ? "" : std::to_string(next() % 1000));
    // next() % 200000 gives 0 to 199999; minus 100000 and divided by 100, that becomes -1000.00 to
    // 999.99.
    row.Amount = static_cast<double>(static_cast<int>(next() % 200000) - 100000) / 100.0;
    // About one row in ten has no date; the rest take day numbers from 2440000 to 2459999.
    row.Day = next() % 10 == 0 ? 0 : 2440000 + static_cast<int>(next() % 20000);
    row.Flag = next() % 2 == 0;
    rows.push_back(row);
  }
  return rows;
}

// Writes the rows in order, so row i becomes record i + 1, with FLAG stored as T or F.
void WriteTable(const std::string& path, const std::vector<TRow>& rows) {
  TDbfLayout layout;
  layout.Fields = {
      {"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 10, 2}, {"BORN", 'D', 8, 0}, {"FLAG", 'L', 1, 0}};
  char amount[32];
  for (const TRow& row : rows) {
    std::snprintf(amount, sizeof amount, "%.2f", row.Amount);
    layout.Records.push_back(
        Record(layout, {row.Name, amount, DBFDate().ToDbfText(row.Day), row.Flag ? "T" : "F"}));
  }
  test::WriteDbf(path, layout);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct TTagCase {
  const char* Name;
  const char* Key;
  const char* For;
  bool Unique;
  bool Descending;
  char PerlType;
  std::function<bool(const TRow&, const TRow&)> Less;  // strict weak order of the key
  std::function<bool(const TRow&)> Keep;
};

std::vector<TTagCase> TagCases(TxbIndexKind kind) {
  // Names compare by bytes, so names beginning "Smith" sort before those beginning "smith", and
  // the name starting with \xC1 sorts after every ASCII name.
  auto byName = [](const TRow& a, const TRow& b) { return TrimRight(a.Name) < TrimRight(b.Name); };
  auto byAmount = [](const TRow& a, const TRow& b) { return a.Amount < b.Amount; };
  // dBase sorts no date after every date, Clipper ("00000000") before.
  const bool lateEmpty = kind != TxbIndexKind::NTX;
  // For the dBase formats a missing date becomes 1e100, above every day number; for NTX it stays 0
  // and so sorts first.
  auto dayKey = [lateEmpty](const TRow& r) {
    return r.Day == 0 && lateEmpty ? 1e100 : static_cast<double>(r.Day);
  };
  auto all = [](const TRow&) { return true; };
  std::vector<TTagCase> cases = {
      {"NAME", "NAME", "", false, false, 'C', byName, all},
      {"AMOUNT", "AMOUNT", "", false, false, 'N', byAmount, all},
      {"BORN", "BORN", "", false, false, kind == TxbIndexKind::NTX ? 'D' : 'N',
       [dayKey](const TRow& a, const TRow& b) { return dayKey(a) < dayKey(b); }, all},
      {"UNIQNAME", "NAME", "", true, false, 'C', byName, all},
  };
  // NDX gets only the four plain tags; the descending and FOR tags below are built for NTX and
  // MDX.
  if (kind == TxbIndexKind::NDX) return cases;
  cases.push_back({"DESCAMT", "AMOUNT", "", false, true, 'N', byAmount, all});
  cases.push_back(
      {"FLAGGED", "NAME", "FLAG", false, false, 'C', byName, [](const TRow& r) { return r.Flag; }});
  // The Keep predicate mirrors the FOR expression on the same field.
  cases.push_back({"POSITIVE", "AMOUNT", "AMOUNT > 0", false, false, 'N', byAmount,
                   [](const TRow& r) { return r.Amount > 0; }});
  return cases;
}

// The records in the order the tag must hold them: by key, equal keys by record number (the
// other way round in a descending tag); a unique tag keeps the first record of each key.
std::vector<int32_t> ExpectedOrder(const std::vector<TRow>& rows, const TTagCase& c) {
  // Record numbers are 1-based positions in rows, holding only the rows the Keep predicate
  // accepts.
  std::vector<int32_t> order;
  for (size_t i = 0; i < rows.size(); ++i)
    if (c.Keep(rows[i])) order.push_back(static_cast<int32_t>(i + 1));
  // A stable sort keeps equal keys in record-number order.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return c.Less(rows[static_cast<size_t>(a - 1)], rows[static_cast<size_t>(b - 1)]);
  });
  // A record is kept only when its key is strictly greater than the last kept one, so each run of
  // equal keys keeps its lowest record number.
  if (c.Unique) {
    std::vector<int32_t> firsts;
    for (int32_t r : order)
      if (firsts.empty() ||
          c.Less(rows[static_cast<size_t>(firsts.back() - 1)], rows[static_cast<size_t>(r - 1)]))
        firsts.push_back(r);
    order.swap(firsts);
  }
  // Reversing after the unique pass means equal keys run in falling record order; for example,
  // equal keys in records 3 and 7 read [3, 7] ascending and [7, 3] descending.
  if (c.Descending) std::reverse(order.begin(), order.end());
  return order;
}

const char* Extension(TxbIndexKind kind) {
  return kind == TxbIndexKind::NTX ? ".NTX" : kind == TxbIndexKind::NDX ? ".NDX" : ".MDX";
}

// NTX and NDX files hold one tag, named after the file; the MDX holds them all.
std::string IndexPath(const TempDir& dir, TxbIndexKind kind, const std::string& tag) {
  // Every MDX tag goes into PEOPLE.MDX; the other formats get one file per tag, for example
  // NAME.NTX.
  return dir.File((kind == TxbIndexKind::MDX ? std::string("PEOPLE") : tag) + Extension(kind));
}

class TxbIndexFormatsBuildTest : public ::testing::TestWithParam<std::tuple<TxbIndexKind, int>> {};

// Builds every tag inside one block, then reopens the table and each index file. It checks the tag
// flags, the tag checker's report, the record order against ExpectedOrder and, where available,
// the order Perl XBase reads.
TEST_P(TxbIndexFormatsBuildTest, TagsReadBackInKeyOrderAndPassTheChecker) {
  const auto [kind, count] = GetParam();
  TempDir dir;
  // The seed depends on count, so each table size gets its own rows.
  const std::vector<TRow> rows = MakeRows(count, 1234u + static_cast<unsigned>(count));
  WriteTable(dir.File("PEOPLE.DBF"), rows);
  std::vector<TTagCase> cases = TagCases(kind);
  // The large table gets a text and a numeric tag (descending where the format has them).
  const char* numeric = kind == TxbIndexKind::NDX ? "AMOUNT" : "DESCAMT";
  // Above 1000 rows, only NAME and the numeric tag are built and checked.
  if (count > 1000)
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [numeric](const TTagCase& c) {
                                 return std::string(c.Name) != "NAME" &&
                                        std::string(c.Name) != numeric;
                               }),
                cases.end());
  {
    TxbFoxFile table(dir.File("PEOPLE.DBF"), false, true);
    std::unique_ptr<TxbIndexFile> file;
    for (const TTagCase& c : cases) {
      // A new index file is opened for each tag, except for MDX, where every tag goes into the
      // first file opened.
      if (file == nullptr || kind != TxbIndexKind::MDX)
        file = OpenIndexFileByExtension(&table, IndexPath(dir, kind, c.Name), true, false, true);
      ASSERT_TRUE(IndexFileOpened(*file)) << IndexFileErrorText(*file);
      EXPECT_EQ(
          file->CreateTag(c.Name, c.Key, static_cast<int>(kind), 0, c.Unique, !c.Descending, c.For),
          1);
    }
  }
  // The block above has ended, so the objects that built the tags are destroyed before the files
  // are read back.
  TxbFoxFile table(dir.File("PEOPLE.DBF"), true, false);
  for (const TTagCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = IndexPath(dir, kind, c.Name);
    std::unique_ptr<TxbIndexFile> file = OpenIndexFileByExtension(&table, path, false, true, false);
    ASSERT_TRUE(IndexFileOpened(*file)) << IndexFileErrorText(*file);
    TxbIndexTag* tag = file->TagByName(c.Name);
    ASSERT_NE(tag, nullptr);
    EXPECT_EQ(tag->Unique(), c.Unique);
    EXPECT_EQ(tag->Descending(), c.Descending);
    EXPECT_EQ(tag->HasFor(), *c.For != 0);
    const TxbTagCheckReport report = CheckTag(*tag);
    EXPECT_TRUE(report.Ok()) << (report.Problems.empty() ? "" : report.Problems[0]);
    EXPECT_TRUE(report.RecordsChecked);
    const std::vector<int32_t> expected = ExpectedOrder(rows, c);
    const std::vector<int32_t> order = test::RecordOrder(*tag);
    // Comparing whole vectors checks both count and order; on failure only the count read is
    // printed.
    EXPECT_TRUE(order == expected) << "read " << order.size() << " entries";
    // Perl XBase reads no Clipper index with a FOR condition (signature 7).
    if (count == 0 || (kind == TxbIndexKind::NTX && *c.For != 0)) continue;
    bool available = false;
    std::string error;
    const std::vector<int32_t> perl =
        test::PerlTagOrder(path, c.Name, c.PerlType, &available, &error);
    // When the Perl reader is not available, the comparison is skipped rather than failed.
    if (!available) continue;
    EXPECT_EQ(error, "");
    EXPECT_TRUE(perl == order) << "Perl XBase read " << perl.size() << " entries";
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TxbIndexFormatsBuildTest,
                         ::testing::Combine(::testing::Values(TxbIndexKind::NTX, TxbIndexKind::NDX,
                                                              TxbIndexKind::MDX),
                                            ::testing::Values(0, 1, 100, 100000)),
                         [](const ::testing::TestParamInfo<std::tuple<TxbIndexKind, int>>& param) {
                           // Adding 1 to the extension skips its leading dot, so a case is named
                           // like NTX_100.
                           return std::string(Extension(std::get<0>(param.param)) + 1) + "_" +
                                  std::to_string(std::get<1>(param.param));
                         });

}  // namespace
}  // namespace orvane
