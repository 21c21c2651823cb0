// Maintenance of Clipper (.NTX), dBase III (.NDX) and dBase IV (.MDX) tags, each run for the
// three formats: thousands of random appends, key changes, deletions and recalls on a table
// with several tags, every tag compared with a model of what it must hold, the tag checker run
// along the way and every key sought at the end; then keys added and removed in key order at
// both ends of the tree, which splits and empties pages on its edges. The tags start empty, so
// every page and root split happens through maintenance.
//
// The model: a tag holds one entry per record that passes its FOR condition, in key order;
// these formats keep equal keys in the order they were added (a record whose key changed, or
// that comes back into a FOR condition, goes after its equals).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/index/index_factory.h"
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

// A tag of the run: its definition and the key of a record as the expression gives it.
struct TTagModel {
  const char* Name;
  const char* Key;
  const char* For;
  bool Descending;
  std::function<void(const TRecordModel&, TxbIndexKeyData&)> Evaluate;
  std::function<bool(const TRecordModel&)> Passes;
};

std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The tags of a format: NDX has neither FOR conditions nor descending tags.
std::vector<TTagModel> TagModels(TxbIndexKind kind) {
  auto always = [](const TRecordModel&) { return true; };
  std::vector<TTagModel> tags = {
      {"NAME", "NAME", "", false,
       [](const TRecordModel& r, TxbIndexKeyData& k) { k.SetText(Padded(r.Name, 20)); }, always},
      {"AMOUNT", "AMOUNT", "", false,
       [](const TRecordModel& r, TxbIndexKeyData& k) { k.SetFloat(r.Amount); }, always},
      {"DOWN", "UPPER(NAME)+STR(AMOUNT,10,2)", "", kind != TxbIndexKind::NDX,
       [](const TRecordModel& r, TxbIndexKeyData& k) {
         std::string upper = Padded(r.Name, 20);
         for (char& c : upper)
           if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
         char amount[32];
         std::snprintf(amount, sizeof amount, "%10.2f", r.Amount);
         k.SetText(upper + amount);
       },
       always},
  };
  if (kind != TxbIndexKind::NDX)
    tags.push_back(
        {"LIVE", "NAME", ".NOT. DELETED()", false,
         [](const TRecordModel& r, TxbIndexKeyData& k) { k.SetText(Padded(r.Name, 20)); },
         [](const TRecordModel& r) { return !r.Deleted; }});
  return tags;
}

std::string RandomName(std::mt19937& random) {
  static const char* kParts[] = {"al", "Be", "co", "DE", "ep", "Fi", "go", "HU", "ix", "jo"};
  std::string name;
  const int parts = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < parts; ++i) name += kParts[random() % 10];
  if (random() % 3 == 0) name += std::to_string(random() % 50);
  return name.substr(0, 20);
}

const char* Extension(TxbIndexKind kind) {
  return kind == TxbIndexKind::NTX ? ".NTX" : kind == TxbIndexKind::NDX ? ".NDX" : ".MDX";
}

class TFormatRun {
 public:
  explicit TFormatRun(TxbIndexKind kind, unsigned seed = 1) : FKind(kind), FRandom(seed) {
    TDbfLayout layout;
    layout.Fields = {{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}};
    test::WriteDbf(FDir.File("M.DBF"), layout);
    FTable = std::make_unique<TIndexedTable>(FDir.File("M.DBF"), false, true);
    for (const TTagModel& m : FModels) {
      // NTX and NDX hold one tag per file, named after the file; MDX holds them all.
      const std::string file = kind == TxbIndexKind::MDX ? std::string("M") : m.Name;
      if (FFiles.empty() || kind != TxbIndexKind::MDX)
        FFiles.push_back(OpenIndexFileByExtension(FTable.get(), FDir.File(file + Extension(kind)),
                                                  true, false, true));
      FFiles.back()->CreateTag(m.Name, m.Key, static_cast<int>(kind), 0, false, !m.Descending,
                               m.For);
    }
    for (const auto& file : FFiles) FTable->Attach(file.get());
    FTable->SetExactSeek(true);
  }

  TxbIndexTag& Tag(const std::string& name) {
    for (const auto& file : FFiles)
      if (TxbIndexTag* tag = file->TagByName(name)) return *tag;
    throw std::runtime_error("no tag " + name);
  }

  void Append(const TRecordModel& r) {
    FTable->BlankRecord();
    Write(r);
    FTable->AppendRecord();
    FRecords.push_back(r);
    const int32_t recNo = static_cast<int32_t>(FRecords.size());
    for (const TTagModel& m : FModels)
      if (m.Passes(r)) FSequence[m.Name][recNo] = ++FCounter;
  }

  // Changes record recNo (1-based) to r through the table, as the table handler would.
  void Change(int32_t recNo, const TRecordModel& r) {
    TRecordModel& old = FRecords[static_cast<size_t>(recNo - 1)];
    FTable->GoTo(recNo);
    for (const TTagModel& m : FModels) {
      auto& sequence = FSequence[m.Name];
      const bool had = sequence.count(recNo) != 0;
      const bool keep = m.Passes(r);
      if (!keep) {
        sequence.erase(recNo);
      } else if (!had || StoredKey(m, old) != StoredKey(m, r)) {
        sequence[recNo] = ++FCounter;
      }
    }
    if (r.Deleted != old.Deleted) {
      if (r.Deleted)
        FTable->DeleteRecord();
      else
        FTable->RecallRecord();
    } else {
      Write(r);
      FTable->WriteRecord(recNo);
    }
    old = r;
  }

  void RandomStep() {
    const unsigned what = FRandom() % 10;
    if (FRecords.empty() || what < 4) {
      Append({RandomName(FRandom), RandomAmount(), false});
      return;
    }
    const int32_t recNo = 1 + static_cast<int32_t>(FRandom() % FRecords.size());
    TRecordModel r = FRecords[static_cast<size_t>(recNo - 1)];
    if (what < 8) {
      if (FRandom() % 2 == 0) r.Name = RandomName(FRandom);
      if (FRandom() % 2 == 0) r.Amount = RandomAmount();
    } else {
      r.Deleted = what == 8;
    }
    Change(recNo, r);
  }

  // Every tag holds what the model says, in order, and passes the checker.
  void Verify() {
    for (const TTagModel& m : FModels) {
      SCOPED_TRACE(m.Name);
      TxbIndexTag& tag = Tag(m.Name);
      const std::vector<test::TTagEntry> expected = Expected(m);
      const std::vector<test::TTagEntry> got = test::ReadTag(tag);
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i] == expected[i])
            << "entry " << i << ": " << got[i].Key << "/" << got[i].RecNo << " expected "
            << expected[i].Key << "/" << expected[i].RecNo;
      const TxbTagCheckReport report = CheckTag(tag);
      ASSERT_TRUE(report.Ok()) << report.Problems[0];
      FDepth[m.Name] = std::max(FDepth[m.Name], report.Depth);
    }
  }

  // Every record found by its key and record number, and each key's first record by key.
  void SeekEveryKey() {
    for (const TTagModel& m : FModels) {
      SCOPED_TRACE(m.Name);
      TxbIndexTag& tag = Tag(m.Name);
      std::map<std::string, int32_t> first;
      for (const test::TTagEntry& e : Expected(m)) first.emplace(e.Key, e.RecNo);
      for (const auto& [recNo, sequence] : FSequence[m.Name]) {
        TxbIndexKeyData search;
        m.Evaluate(FRecords[static_cast<size_t>(recNo - 1)], search);
        search.RecNo = recNo;
        ASSERT_EQ(tag.Seek(search), recNo);
        search.RecNo = kSearchAnyRecord;
        TxbIndexKeyData stored;
        stored.AssignKey(search);
        tag.NormalizeKey(stored, true);
        ASSERT_EQ(tag.Seek(search), first[test::KeyString(stored)]);
      }
    }
  }

  int Depth(const std::string& tag) { return FDepth[tag]; }
  size_t Records() const { return FRecords.size(); }
  const std::vector<TTagModel>& Models() const { return FModels; }
  const TRecordModel& Record(int32_t recNo) const {
    return FRecords[static_cast<size_t>(recNo - 1)];
  }

 private:
  double RandomAmount() {
    return static_cast<double>(static_cast<int>(FRandom() % 20000) - 10000) / 100;
  }

  void Write(const TRecordModel& r) {
    FTable->SetRaw(1, r.Name);
    FTable->SetNumber(2, r.Amount);
  }

  std::string StoredKey(const TTagModel& m, const TRecordModel& r) {
    TxbIndexKeyData key;
    m.Evaluate(r, key);
    Tag(m.Name).NormalizeKey(key, true);
    return test::KeyString(key);
  }

  // The tag's entries by the model: key order (the tag's own comparison), equal keys in the
  // order they were added.
  std::vector<test::TTagEntry> Expected(const TTagModel& m) {
    TxbIndexTag& tag = Tag(m.Name);
    struct TItem {
      TxbIndexKeyData Key;
      int32_t RecNo;
      int64_t Sequence;
    };
    std::vector<TItem> items;
    for (const auto& [recNo, sequence] : FSequence[m.Name]) {
      TItem& item = items.emplace_back();
      m.Evaluate(FRecords[static_cast<size_t>(recNo - 1)], item.Key);
      tag.NormalizeKey(item.Key, true);
      item.RecNo = recNo;
      item.Sequence = sequence;
    }
    std::stable_sort(items.begin(), items.end(), [&](const TItem& a, const TItem& b) {
      int matched = 0;
      int c = a.Key.Compare(&b.Key, matched, nullptr, -1);
      if (tag.Descending()) c = -c;
      return c != 0 ? c < 0 : a.Sequence < b.Sequence;
    });
    std::vector<test::TTagEntry> out;
    for (const TItem& item : items) out.push_back({test::KeyString(item.Key), item.RecNo});
    return out;
  }

  TxbIndexKind FKind;
  std::mt19937 FRandom;
  TempDir FDir;
  std::unique_ptr<TIndexedTable> FTable;
  std::vector<std::unique_ptr<TxbIndexFile>> FFiles;
  std::vector<TTagModel> FModels = TagModels(FKind);
  std::vector<TRecordModel> FRecords;
  std::map<std::string, std::map<int32_t, int64_t>> FSequence;  // tag -> record -> added as
  int64_t FCounter = 0;
  std::map<std::string, int> FDepth;
};

class TxbIndexFormatsMaintenanceTest : public ::testing::TestWithParam<TxbIndexKind> {};

TEST_P(TxbIndexFormatsMaintenanceTest, RandomWritesKeepEveryTagLikeItsModel) {
  const unsigned seed = 4242 + static_cast<unsigned>(GetParam());
  std::printf("maintenance seed %u for %s\n", seed, Extension(GetParam()));
  SCOPED_TRACE("seed " + std::to_string(seed));
  TFormatRun run(GetParam(), seed);
  for (int step = 1; step <= 3000; ++step) {
    run.RandomStep();
    if (step % 500 == 0 || step == 30) {
      SCOPED_TRACE("step " + std::to_string(step));
      run.Verify();
      if (HasFatalFailure()) return;
    }
  }
  run.SeekEveryKey();
  // Leaves split and roots split again.
  EXPECT_GE(run.Depth("NAME"), 3);
  EXPECT_GE(run.Depth("DOWN"), 3);
}

// Keys added in rising and in falling order, then removed from the top and from the bottom:
// splits and removals at both edges of the tree, down to an empty tag.
TEST_P(TxbIndexFormatsMaintenanceTest, EdgesOfTheTreeGrowAndEmpty) {
  TFormatRun run(GetParam());
  char name[16];
  for (int i = 0; i < 250; ++i) {
    std::snprintf(name, sizeof name, "K%04d", i);
    run.Append({name, static_cast<double>(i), false});
  }
  for (int i = 0; i < 250; ++i) {
    std::snprintf(name, sizeof name, "A%04d", 249 - i);
    run.Append({name, static_cast<double>(-i), false});
  }
  run.Verify();
  if (HasFatalFailure()) return;
  // From the highest keys down: every record's keys move below all others.
  for (int32_t recNo = 250, step = 0; recNo >= 1; --recNo, ++step) {
    TRecordModel r = run.Record(recNo);
    r.Name = "0" + r.Name;
    r.Amount = -1000 - step;
    run.Change(recNo, r);
    if (step % 25 == 0) {
      SCOPED_TRACE("top " + std::to_string(step));
      run.Verify();
      if (HasFatalFailure()) return;
    }
  }
  // From the lowest keys up ("0K0000" of record 1 first, "A0249" of record 251 last): every
  // record leaves the LIVE tag.
  for (int32_t recNo = 1; recNo <= 250; ++recNo) {
    TRecordModel r = run.Record(recNo);
    r.Deleted = true;
    run.Change(recNo, r);
  }
  for (int32_t recNo = 500, step = 0; recNo >= 251; --recNo, ++step) {
    TRecordModel r = run.Record(recNo);
    r.Deleted = true;
    run.Change(recNo, r);
    if (step % 25 == 0) {
      SCOPED_TRACE("bottom " + std::to_string(step));
      run.Verify();
      if (HasFatalFailure()) return;
    }
  }
  run.Verify();
  run.SeekEveryKey();
}

INSTANTIATE_TEST_SUITE_P(Formats, TxbIndexFormatsMaintenanceTest,
                         ::testing::Values(TxbIndexKind::NTX, TxbIndexKind::NDX, TxbIndexKind::MDX),
                         [](const ::testing::TestParamInfo<TxbIndexKind>& param) {
                           return std::string(Extension(param.param) + 1);
                         });

}  // namespace
}  // namespace orvane
