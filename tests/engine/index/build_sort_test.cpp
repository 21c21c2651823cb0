/*
 * Tests TxbSort, which takes keys of one kind (text, float, date or raw bytes), each with a record
 * number, through AddKey, then hands them back in key order through NextKey until that reports
 * false. The constructor takes the key length, a byte weight table or nullptr, the direction, and
 * whether to keep one entry per key. After retrieval has begun no key can be added, and a rejected
 * key leaves the keys already added untouched. The tests cover order, returned values and kinds,
 * errors, many keys spread over runs with one or two sort threads, and input that is already
 * ordered.
 */
#include "engine/index/build_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/errors.h"

namespace orvane {
namespace {

// Key and record number as NextKey returns them; == lets a whole drained vector be compared with
// an expected one.
struct TSorted {
  std::string Key;
  uint32_t RecNo;
  bool operator==(const TSorted& o) const { return Key == o.Key && RecNo == o.RecNo; }
};

// Drains the sort until NextKey reports false; a cell that is not Text is reported without
// stopping.
std::vector<TSorted> DrainText(TxbSort& sort) {
  std::vector<TSorted> out;
  TxbVariant cell;
  uint32_t recNo = 0;
  while (sort.NextKey(cell, recNo)) {
    EXPECT_EQ(cell.Kind(), TxbVariantKind::Text);
    out.push_back({cell.AsText(), recNo});
  }
  return out;
}

void AddText(TxbSort& sort, const std::string& text, uint32_t recNo) {
  TxbVariant cell;
  cell.SetText(text);
  sort.AddKey(cell, recNo);
}

TEST(TxbSortTest, EqualKeysComeBackInRecordOrder) {
  struct TCase {
    bool Ascending;
    bool Unique;
    std::vector<TSorted> Expected;
  } cases[] = {
      {true, false, {{"A", 1}, {"A", 2}, {"B", 3}}},
      {false, false, {{"B", 3}, {"A", 2}, {"A", 1}}},
      {true, true, {{"A", 1}, {"B", 3}}},
      {false, true, {{"B", 3}, {"A", 2}}},
  };
  // Keys go in as B3, A2, A1; ties come back in rising record order when ascending and falling
  // order when descending, and unique keeps whichever tie comes first, A1 or A2.
  for (const TCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.Ascending) + "/" + std::to_string(row.Unique));
    TxbSort sort(10, nullptr, row.Ascending, row.Unique);
    AddText(sort, "B", 3);
    AddText(sort, "A", 2);
    AddText(sort, "A", 1);
    EXPECT_EQ(DrainText(sort), row.Expected);
  }
}

TEST(TxbSortTest, TrailingBlanksDoNotCountAndPrefixesSortFirst) {
  // "AB  " (record 1) and "AB" (record 2) are one key, so only record 1 stays, returned without
  // its blanks; a trailing NUL or \x01 makes a new key that sorts after its prefix.
  TxbSort sort(10, nullptr, true, true);
  AddText(sort, "AB  ", 1);
  AddText(sort, "AB", 2);
  AddText(sort, std::string("AB\0", 3), 3);
  AddText(sort, "A", 4);
  AddText(sort, "AB\x01", 5);
  const std::vector<TSorted> expected = {
      {"A", 4}, {"AB", 1}, {std::string("AB\0", 3), 3}, {"AB\x01", 5}};
  EXPECT_EQ(DrainText(sort), expected);
}

TEST(TxbSortTest, FloatingKeysKeepOrderAndExactValues) {
  const std::vector<double> values = {
      3, 0.5, -1, -2.5, 0, -0.0, 1.0000000000000002, 1, -1.0000000000000002, 1e300, -1e-300};
  // Key length 8 holds one double; 1 and 1.0000000000000002 must come back as distinct values.
  TxbSort sort(8, nullptr, true, false);
  for (size_t i = 0; i < values.size(); ++i) {
    TxbVariant cell;
    cell.SetFloat(values[i]);
    sort.AddKey(cell, static_cast<uint32_t>(i + 1));
  }
  std::vector<std::pair<double, uint32_t>> expected;
  // -0.0 becomes 0 in the model; neither is less than the other, so the stable sort keeps record 5
  // before record 6, as ties are returned.
  for (size_t i = 0; i < values.size(); ++i)
    expected.push_back({values[i] == 0 ? 0.0 : values[i], static_cast<uint32_t>(i + 1)});
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  TxbVariant cell;
  uint32_t recNo = 0;
  for (const auto& [value, rec] : expected) {
    ASSERT_TRUE(sort.NextKey(cell, recNo));
    EXPECT_EQ(cell.Kind(), TxbVariantKind::Float);
    EXPECT_EQ(cell.AsFloat(), value);
    EXPECT_EQ(recNo, rec);
  }
  EXPECT_FALSE(sort.NextKey(cell, recNo));
}

TEST(TxbSortTest, DatesAndRawBytesComeBackWithTheirKind) {
  // Descending dates; record numbers are the day modulo 100 (70, 19, 45) and do not affect the
  // order, because all days differ.
  TxbSort dates(4, nullptr, false, false);
  for (int32_t day : {2460370, 2415019, 2451545}) {
    TxbVariant cell;
    cell.SetDate(day);
    dates.AddKey(cell, static_cast<uint32_t>(day % 100));
  }
  TxbVariant cell;
  uint32_t recNo = 0;
  std::vector<int32_t> order;
  while (dates.NextKey(cell, recNo)) {
    EXPECT_EQ(cell.Kind(), TxbVariantKind::Date);
    order.push_back(cell.AsDate());
  }
  EXPECT_EQ(order, (std::vector<int32_t>{2460370, 2451545, 2415019}));

  TxbSort raw(8, nullptr, true, false);
  // a is a prefix of b, so it sorts first although it was added second with the larger record
  // number; each raw key keeps its own length, 2 and 4, not the sort's 8.
  const uint8_t a[] = {0xBF, 0xF0};
  const uint8_t b[] = {0xBF, 0xF0, 0x00, 0x01};
  raw.AddKey(
      [&] {
        TxbVariant c;
        c.SetRaw(b, 4);
        return c;
      }(),
      0x01000000);
  raw.AddKey(
      [&] {
        TxbVariant c;
        c.SetRaw(a, 2);
        return c;
      }(),
      0x7F000000);
  ASSERT_TRUE(raw.NextKey(cell, recNo));
  EXPECT_EQ(cell.Kind(), TxbVariantKind::Raw);
  EXPECT_EQ(cell.Length(), 2);
  EXPECT_EQ(recNo, 0x7F000000u);
  ASSERT_TRUE(raw.NextKey(cell, recNo));
  EXPECT_EQ(cell.Length(), 4);
}

TEST(TxbSortTest, ErrorsLeaveTheSortAsItWas) {
  try {
    // The constructor rejects 241; per the message, 240 is the largest key length allowed.
    TxbSort tooLong(241, nullptr, true, false);
    FAIL();
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Sort key length greater than 240 bytes");
  }
  TxbSort sort(5, nullptr, true, false);
  AddText(sort, "ABC", 1);
  // Six bytes in a five-byte key get the same message; the inner catch checks the text and
  // rethrows so EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          AddText(sort, "ABCDEF", 2);
        } catch (const ExbTableError& e) {
          EXPECT_STREQ(e.what(), "Sort key length greater than 240 bytes");
          throw;
        }
      },
      ExbTableError);
  TxbVariant logical;
  logical.SetLogical(true);
  // A logical key cannot be sorted at all, and a float after text is refused because a sort holds
  // one kind of key.
  try {
    sort.AddKey(logical, 3);
    FAIL();
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Variant type cannot be sorted");
  }
  TxbVariant number;
  number.SetFloat(1);
  EXPECT_THROW(sort.AddKey(number, 4), ExbTableError);  // a second kind
  TxbVariant cell;
  uint32_t recNo = 0;
  // None of the refused keys were added: only ABC comes back.
  ASSERT_TRUE(sort.NextKey(cell, recNo));
  EXPECT_EQ(cell.AsText(), "ABC");
  // The first NextKey closed the sort to new keys, so X is refused and nothing is left to
  // retrieve.
  try {
    AddText(sort, "X", 5);
    FAIL();
  } catch (const ExbTableError& e) {
    EXPECT_STREQ(e.what(), "Cannot add sort keys after beginning retrieval");
  }
  EXPECT_FALSE(sort.NextKey(cell, recNo));
}

TEST(TxbSortTest, EmptySortReturnsNothing) {
  TxbSort sort(10, nullptr, true, false);
  TxbVariant cell;
  uint32_t recNo = 0;
  // A sort that received nothing reports false at once and stops accepting keys.
  EXPECT_FALSE(sort.NextKey(cell, recNo));
  EXPECT_FALSE(sort.Accepting());
}

// Many random keys: several runs, merged into the order of a reference sort, with the keys
// inserted and the runs merged on the calling thread and on a second one.
TEST(TxbSortTest, ManyKeysAreMergedFromSeveralRuns) {
  // The thread count is global, so it is saved here and set back after the loops.
  const int savedThreads = SortThreads();
  for (int threads : {1, 2}) {
    SetSortThreads(threads);
    SCOPED_TRACE("threads " + std::to_string(threads));
    for (bool ascending : {true, false}) {
      for (bool unique : {false, true}) {
        // Each of the four combinations gets its own fixed seed; ascending and not unique gives
        // 20240614.
        const unsigned seed = 20240613u + (ascending ? 1u : 0u) + (unique ? 2u : 0u);
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        TxbSort sort(12, nullptr, ascending, unique);
        std::vector<TSorted> model;
        for (uint32_t r = 1; r <= 50000; ++r) {
          std::string key(1 + random() % 12, ' ');
          // Keys are 1 to 12 letters; unique runs draw from four letters so short keys repeat
          // often, the others from 26.
          for (char& c : key) c = static_cast<char>('A' + random() % (unique ? 4 : 26));
          AddText(sort, key, r);
          model.push_back({key, r});
        }
        EXPECT_GE(sort.RunCount(), 1u);  // runs written besides the trie in memory
        // Ties break by record number, and the whole comparison is reversed for descending,
        // matching the tie rule in the first test.
        std::sort(model.begin(), model.end(), [&](const TSorted& a, const TSorted& b) {
          auto ka = std::tie(a.Key, a.RecNo);
          auto kb = std::tie(b.Key, b.RecNo);
          return ascending ? ka < kb : kb < ka;
        });
        // Keeping the first entry of each key in model order means descending keeps the highest
        // record number.
        if (unique) {
          std::vector<TSorted> firsts;
          for (const TSorted& s : model)
            if (firsts.empty() || firsts.back().Key != s.Key) firsts.push_back(s);
          model.swap(firsts);
        }
        const std::vector<TSorted> got = DrainText(sort);
        ASSERT_EQ(got.size(), model.size());
        EXPECT_TRUE(got == model);
      }
    }
  }
  SetSortThreads(savedThreads);
}

// Keys that arrive already in order (or in reverse order), as a table's records often do,
// take the sort's shortcut along the previous key's path.
TEST(TxbSortTest, OrderedInputKeepsItsOrder) {
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "reverse" : "ascending");
    TxbSort sort(8, nullptr, true, false);
    std::vector<std::pair<double, uint32_t>> model;
    for (uint32_t r = 1; r <= 40000; ++r) {
      // Steps of 1.25, with 0.5 added on every seventh record (record 7 gives 9.25, record 8 gives
      // 10), keep the values strictly monotone but unevenly spaced.
      const double value =
          (reverse ? 40001.0 - r : static_cast<double>(r)) * 1.25 + (r % 7 == 0 ? 0.5 : 0);
      TxbVariant cell;
      cell.SetFloat(value);
      sort.AddKey(cell, r);
      model.push_back({value, r});
    }
    std::sort(model.begin(), model.end());
    TxbVariant cell;
    uint32_t recNo = 0;
    for (const auto& [value, rec] : model) {
      ASSERT_TRUE(sort.NextKey(cell, recNo));
      ASSERT_EQ(cell.AsFloat(), value);
      ASSERT_EQ(recNo, rec);
    }
    EXPECT_FALSE(sort.NextKey(cell, recNo));
  }
  TxbSort text(12, nullptr, true, false);
  std::vector<TSorted> model;
  for (uint32_t r = 1; r <= 30000; ++r) {
    // Three records share each key, and keys compare as text, so "number 10" sorts before "number
    // 2"; "number 10000" fills the 12-byte key exactly.
    const std::string key = "number " + std::to_string(r / 3);
    AddText(text, key, r);
    model.push_back({key, r});
  }
  std::sort(model.begin(), model.end(), [](const TSorted& a, const TSorted& b) {
    return std::tie(a.Key, a.RecNo) < std::tie(b.Key, b.RecNo);
  });
  EXPECT_TRUE(DrainText(text) == model);
}

TEST(TxbSortTest, WeightsOrderTextBytes) {
  uint8_t weights[256];
  for (int i = 0; i < 256; ++i) weights[i] = static_cast<uint8_t>(i);
  weights['a'] = weights['A'];  // a beside A, before B
  TxbSort sort(4, weights, true, false);
  AddText(sort, "B", 1);
  AddText(sort, "a", 2);
  AddText(sort, "A", 3);
  // a and A tie on weight, yet record 3's A comes before record 2's a, so this tie is not settled
  // by record number the way equal keys are.
  const std::vector<TSorted> expected = {{"A", 3}, {"a", 2}, {"B", 1}};
  EXPECT_EQ(DrainText(sort), expected);
}

}  // namespace
}  // namespace orvane
