// Randomised maintenance: thousands of appends, key-changing updates, deletions and recalls on
// a table with several tags, each tag compared with an ordered multimap of what it must hold,
// the tag checker run along the way, and every key sought at the end. The tags start empty, so
// every page and root split happens through maintenance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/index/cdx_collation.h"
#include "engine/index/cdx_index.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfLayout;
using test::TempDir;
using test::TIndexedTable;

struct TRecordModel {
  std::string Name;
  double Amount = 0;
  bool Deleted = false;
};

// Stored key of each tag for one record (as the tag holds it), or nothing for a record the
// tag leaves out.
struct TTagModel {
  const char* Name;
  const char* Key;
  const char* For;
  bool Descending;
  std::function<bool(const TRecordModel&, std::string&)> StoredKey;
};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string NumberKey(double value) {
  TxbVariant key;
  CdxNumberKey(value, key);
  return test::KeyString(key);
}

std::vector<TTagModel> TagModels() {
  return {
      {"NAME", "NAME", "", false,
       [](const TRecordModel& r, std::string& key) {
         key = TrimRight(r.Name);
         return true;
       }},
      {"AMOUNT", "AMOUNT", "", false,
       [](const TRecordModel& r, std::string& key) {
         key = NumberKey(r.Amount);
         return true;
       }},
      {"LIVE", "NAME", ".NOT. DELETED()", false,
       [](const TRecordModel& r, std::string& key) {
         key = TrimRight(r.Name);
         return !r.Deleted;
       }},
      {"DOWN", "UPPER(NAME)+STR(AMOUNT,10,2)", "", true,
       [](const TRecordModel& r, std::string& key) {
         std::string upper = r.Name;
         upper.resize(20, ' ');  // the field keeps its blanks inside the key
         for (char& c : upper)
           if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
         char amount[32];
         std::snprintf(amount, sizeof amount, "%10.2f", r.Amount);
         key = TrimRight(upper + amount);
         return true;
       }},
  };
}

std::string RandomName(std::mt19937& random) {
  static const char* kParts[] = {"al", "Be", "co", "DE", "ep", "Fi", "go", "HU", "ix", "jo"};
  std::string name;
  const int parts = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < parts; ++i) name += kParts[random() % 10];
  if (random() % 3 == 0) name += std::to_string(random() % 50);
  return name.substr(0, 20);
}

class TMaintenanceRun {
 public:
  explicit TMaintenanceRun(unsigned seed) : FRandom(seed) {
    TDbfLayout layout;
    layout.Fields = {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}};
    test::WriteDbf(FDir.File("M.DBF"), layout);
    FTable = std::make_unique<TIndexedTable>(FDir.File("M.DBF"), false, true);
    FCdx = std::make_unique<TxbCDXFile>(FTable.get(), TxbIndexKind::CDX, TxbCollation::Machine,
                                        true, false, true, FDir.File("M.CDX"));
    for (const TTagModel& m : FModels)
      FCdx->CreateTag(m.Name, m.Key, 1, 0, false, !m.Descending, m.For);
    FTable->Attach(FCdx.get());
    FTable->SetExactSeek(true);
  }

  void Step() {
    const unsigned what = FRandom() % 10;
    if (FRecords.empty() || what < 4) {
      TRecordModel r{RandomName(FRandom),
                     static_cast<double>(static_cast<int>(FRandom() % 20000) - 10000) / 100, false};
      FTable->BlankRecord();
      Write(r);
      FTable->AppendRecord();
      FRecords.push_back(r);
      return;
    }
    const int recNo = 1 + static_cast<int>(FRandom() % FRecords.size());
    TRecordModel& r = FRecords[static_cast<size_t>(recNo - 1)];
    FTable->GoTo(recNo);
    if (what < 8) {
      if (FRandom() % 2 == 0) r.Name = RandomName(FRandom);
      if (FRandom() % 2 == 0)
        r.Amount = static_cast<double>(static_cast<int>(FRandom() % 20000) - 10000) / 100;
      Write(r);
      FTable->WriteRecord(recNo);
    } else if (what == 8) {
      FTable->DeleteRecord();
      r.Deleted = true;
    } else {
      FTable->RecallRecord();
      r.Deleted = false;
    }
  }

  // Every tag holds what the model says, in order, and passes the checker.
  void Verify() {
    for (const TTagModel& m : FModels) {
      SCOPED_TRACE(m.Name);
      std::multimap<std::string, int32_t> model;
      for (size_t i = 0; i < FRecords.size(); ++i) {
        std::string key;
        if (m.StoredKey(FRecords[i], key)) model.emplace(key, static_cast<int32_t>(i + 1));
      }
      std::vector<test::TTagEntry> expected;
      for (const auto& [key, recNo] : model) expected.push_back({key, recNo});
      // Equal keys stand in record order, whatever order the model got them in.
      std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.RecNo < b.RecNo;
      });
      if (m.Descending) std::reverse(expected.begin(), expected.end());
      TxbIndexTag& tag = *FCdx->TagByName(m.Name);
      const std::vector<test::TTagEntry> got = test::ReadTag(tag);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i] == expected[i])
            << "entry " << i << ": " << got[i].Key << "/" << got[i].RecNo << " expected "
            << expected[i].Key << "/" << expected[i].RecNo;
      const TxbTagCheckReport report = CheckTag(tag);
      ASSERT_TRUE(report.Ok()) << report.Problems[0];
      FDepth[m.Name] = std::max(FDepth[m.Name], report.Depth);
      FPages[m.Name] = std::max<int64_t>(FPages[m.Name], report.Pages);
    }
  }

  // Every record found by its own key and record number, and the first of equal keys by key.
  void SeekEveryKey() {
    TxbIndexTag& tag = *FCdx->TagByName("NAME");
    std::map<std::string, int32_t> first;
    for (size_t i = 0; i < FRecords.size(); ++i) {
      const std::string key = TrimRight(FRecords[i].Name);
      first.emplace(key, static_cast<int32_t>(i + 1));
      TxbIndexKeyData search;
      search.SetText(FRecords[i].Name);
      search.RecNo = static_cast<int32_t>(i + 1);
      ASSERT_EQ(tag.Seek(search), static_cast<int32_t>(i + 1)) << key;
    }
    for (const auto& [key, recNo] : first) {
      TxbIndexKeyData search;
      search.SetText(key);
      search.RecNo = kSearchAnyRecord;
      ASSERT_EQ(tag.Seek(search), recNo) << key;
    }
    TxbIndexTag& amounts = *FCdx->TagByName("AMOUNT");
    for (size_t i = 0; i < FRecords.size(); i += 7) {
      TxbIndexKeyData search;
      search.SetFloat(FRecords[i].Amount);
      search.RecNo = static_cast<int32_t>(i + 1);
      ASSERT_EQ(amounts.Seek(search), static_cast<int32_t>(i + 1));
    }
  }

  int Depth(const std::string& tag) { return FDepth[tag]; }
  int64_t Pages(const std::string& tag) { return FPages[tag]; }

 private:
  void Write(const TRecordModel& r) {
    FTable->SetRaw(1, r.Name);
    FTable->SetNumber(2, r.Amount);
  }

  std::mt19937 FRandom;
  TempDir FDir;
  std::unique_ptr<TIndexedTable> FTable;
  std::unique_ptr<TxbCDXFile> FCdx;
  std::vector<TTagModel> FModels = TagModels();
  std::vector<TRecordModel> FRecords;
  std::map<std::string, int> FDepth;
  std::map<std::string, int64_t> FPages;
};

TEST(TxbIndexMaintenanceTest, RandomWritesKeepEveryTagLikeItsModel) {
  const unsigned seed = 4242;
  std::printf("maintenance seed %u\n", seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  TMaintenanceRun run(seed);
  for (int step = 1; step <= 4000; ++step) {
    run.Step();
    if (step % 500 == 0 || step == 30) {
      SCOPED_TRACE("step " + std::to_string(step));
      run.Verify();
      if (HasFatalFailure()) return;
    }
  }
  run.SeekEveryKey();
  // Leaves split and roots split again: three levels for the longer keys.
  EXPECT_GE(run.Depth("NAME"), 3);
  EXPECT_GE(run.Depth("DOWN"), 3);
  EXPECT_GE(run.Pages("AMOUNT"), 10);
}

}  // namespace
}  // namespace orvane
