// Index builds with the sort on one thread and on two: every format writes the same bytes
// either way, on a table large enough for several key batches.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/index/build_sort.h"
#include "engine/index/index_factory.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TempDir;

// Enough keys for several batches of the worker (256 KB of sort strings each).
constexpr int kRecords = 40000;

// Names with many shared prefixes and repeats, amounts with repeats and signs.
void WriteTable(const std::string& path) {
  test::TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 12, 0}, {"AMOUNT", 'N', 10, 2}, {"FLAG", 'L', 1, 0}};
  uint32_t x = 977u;
  auto next = [&x] {
    x = x * 1103515245u + 12345u;
    return (x >> 8) & 0xFFFFFF;
  };
  static const char* kNames[] = {"Smith", "Jones", "Brown", "Taylor", "", "Wilson"};
  char amount[32];
  for (int i = 0; i < kRecords; ++i) {
    const std::string name = std::string(kNames[next() % 6]) + std::to_string(next() % 5000);
    std::snprintf(amount, sizeof amount, "%.2f",
                  static_cast<double>(static_cast<int>(next() % 400000) - 200000) / 100.0);
    layout.Records.push_back(test::Record(layout, {name, amount, next() % 2 ? "T" : "F"}));
  }
  test::WriteDbf(path, layout);
}

struct TThreadTag {
  const char* Name;
  const char* Key;
  const char* For;
  bool Unique;
  bool Descending;
};

struct TFormatCase {
  const char* Extension;
  TxbIndexKind Kind;
  bool OneFile;  // every tag in one file (CDX, MDX), else a file per tag named after it
  bool Descending;
  bool ForConditions;
};

class TSortThreadsGuard {
 public:
  explicit TSortThreadsGuard(int threads) : FSaved(SortThreads()) { SetSortThreads(threads); }
  ~TSortThreadsGuard() { SetSortThreads(FSaved); }
  TSortThreadsGuard(const TSortThreadsGuard&) = delete;
  TSortThreadsGuard& operator=(const TSortThreadsGuard&) = delete;

 private:
  int FSaved;
};

// Builds the format's tags in a new table in dir with the given number of sort threads;
// answers the paths of the index files written.
std::vector<std::string> BuildTags(const TempDir& dir, const TFormatCase& format, int threads) {
  const TThreadTag tags[] = {{"NAME", "NAME", "", false, false},
                             {"AMOUNT", "AMOUNT", "", false, false},
                             {"UNAME", "NAME", "", true, false},
                             {"DAMOUNT", "AMOUNT", "", false, true},
                             {"FNAME", "NAME", "FLAG", false, false}};
  TSortThreadsGuard guard(threads);
  WriteTable(dir.File("T.DBF"));
  TxbFoxFile table(dir.File("T.DBF"), false, true);
  std::vector<std::string> paths;
  std::unique_ptr<TxbIndexFile> file;
  for (const TThreadTag& tag : tags) {
    if ((tag.Descending && !format.Descending) || (*tag.For != 0 && !format.ForConditions))
      continue;
    const std::string path =
        dir.File(std::string(format.OneFile ? "T" : tag.Name) + format.Extension);
    if (file == nullptr || !format.OneFile) {
      file = OpenIndexFileByExtension(&table, path, true, false, true);
      paths.push_back(path);
    }
    EXPECT_TRUE(IndexFileOpened(*file)) << IndexFileErrorText(*file);
    EXPECT_EQ(file->CreateTag(tag.Name, tag.Key, static_cast<int>(format.Kind), 0, tag.Unique,
                              !tag.Descending, tag.For),
              1);
  }
  return paths;
}

TEST(TxbSortThreadsTest, EveryFormatWritesTheSameFilesWithOneOrTwoThreads) {
  const TFormatCase formats[] = {{".CDX", TxbIndexKind::CDX, true, true, true},
                                 {".IDX", TxbIndexKind::IDX, false, true, true},
                                 {".NTX", TxbIndexKind::NTX, false, true, true},
                                 {".NDX", TxbIndexKind::NDX, false, false, false},
                                 {".MDX", TxbIndexKind::MDX, true, true, true}};
  for (const TFormatCase& format : formats) {
    SCOPED_TRACE(format.Extension);
    TempDir one;
    TempDir two;
    const std::vector<std::string> single = BuildTags(one, format, 1);
    const std::vector<std::string> paired = BuildTags(two, format, 2);
    ASSERT_EQ(single.size(), paired.size());
    for (size_t i = 0; i < single.size(); ++i) {
      SCOPED_TRACE(single[i]);
      const test::Bytes a = test::ReadFileBytes(single[i]);
      const test::Bytes b = test::ReadFileBytes(paired[i]);
      EXPECT_GT(a.size(), 512u * 40);
      EXPECT_TRUE(a == b) << a.size() << " and " << b.size() << " bytes";
    }
  }
}

}  // namespace
}  // namespace orvane
