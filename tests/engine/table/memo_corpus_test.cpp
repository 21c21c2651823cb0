// Reads every memo of the shared compatibility corpus (dBase III and dBase IV .DBT, FoxPro .FPT)
// and compares it with what python3-dbfread reads, byte for byte.
//
// Where dbfread itself misreads a format, the comparison says how, and the rule is checked
// rather than skipped:
// - dBase IV: dbfread takes the length in the block header (which counts the 8-byte header) as
//   the data length, so it returns up to 8 bytes past the memo, then cuts at the first 0x1F.
//   It also assumes 512-byte blocks: tables whose memo file has other block sizes are compared
//   with the BDE twin table holding the same data in 512-byte blocks instead.
// - FoxPro records of a type other than 0 (picture) and 1 (text) read as empty memos here;
//   dbfread returns their bytes.
// - dBase III memos longer than 65519 bytes without an end marker read as 65519 bytes here.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/table/fox_file.h"
#include "engine/table/memo_file.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

struct PeerMemo {
  std::string kind;  // dbfread's memo class, or ERROR
  std::string bytes;
};

// path -> record key (' ' or '*' and the ordinal) -> field number -> memo
using PeerMemos = std::map<std::string, std::map<std::string, std::map<int, PeerMemo>>>;

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string cell;
  while (std::getline(s, cell, '\t')) out.push_back(cell);
  if (!line.empty() && line.back() == '\t') out.push_back(std::string());
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// What we read of one memo: its bytes, or the error text.
struct OurMemo {
  bool damaged = false;
  std::string bytes;
  std::string error;
};

OurMemo ReadOurs(TxbFoxFile& t, int n) {
  OurMemo m;
  try {
    m.bytes = t.ReadMemoBytes(n);
  } catch (const ExbTableError& e) {
    // Converted to a result here so that the test can report every damaged memo at once.
    m.damaged = true;
    m.error = e.what();
  }
  return m;
}

// Our memos of a table keyed as the peer dump keys them.
std::map<std::string, std::map<int, OurMemo>> ReadTable(const std::string& path) {
  TxbFoxFile t(path, true, false);
  std::map<std::string, std::map<int, OurMemo>> out;
  for (char flag : {' ', '*'}) {
    int ordinal = 0;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      if (t.Record()[0] == 0x1A) break;
      if (t.Record()[0] != static_cast<uint8_t>(flag)) continue;
      const std::string key = std::string(1, flag) + std::to_string(++ordinal);
      for (int n = 1; n <= t.FieldCount(); ++n)
        if (t.MemoOf(n) != nullptr) out[key][n] = ReadOurs(t, n);
    }
  }
  return out;
}

class MemoCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FCorpus = test::CorpusDir();
    if (FCorpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
    std::string script = std::string(ORVANE_SOURCE_DIR) + "/tests/peers/dbfread_memo_dump.py";
    std::string output;
    ASSERT_EQ(test::RunCommand("/usr/bin/python3 '" + script + "' '" + FCorpus + "'", &output), 0);
    if (output.rfind("NOPEER", 0) == 0) GTEST_SKIP() << "python3-dbfread is not installed";
    std::stringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
      std::vector<std::string> c = SplitTabs(line);
      if (c[0] != "MEMO" || c.size() < 6) continue;
      PeerMemo& m = FPeer[c[1]][c[2]][std::stoi(c[3])];
      m.kind = c[4];
      m.bytes = m.kind == "ERROR" ? c[5] : FromHex(c[5]);
    }
  }

  std::string FCorpus;
  PeerMemos FPeer;
};

// dBase IV as dbfread reads it (see the top of this file).
bool EqualAsDbfreadReadsDBase4(const std::string& ours, const std::string& peer) {
  const std::string cut = ours.substr(0, ours.find('\x1F'));
  if (cut.size() < ours.size()) return peer == cut;
  return peer.compare(0, ours.size(), ours) == 0 && peer.size() <= ours.size() + 8;
}

TEST_F(MemoCorpusTest, EveryMemoReadsAsDbfreadReadsIt) {
  ASSERT_GT(FPeer.size(), 35u);
  int compared = 0, objects = 0, dbase4 = 0;
  for (const auto& [path, records] : FPeer) {
    SCOPED_TRACE(path);
    TxbFoxFile probe(FCorpus + "/" + path, true, false);
    if (probe.MemoMissing()) continue;
    TxbMemo* memo = nullptr;
    for (int n = 1; n <= probe.FieldCount() && memo == nullptr; ++n) memo = probe.MemoOf(n);
    ASSERT_NE(memo, nullptr);
    const bool isDBase4 = TxbMemo::IsDBase4Version(probe.Version());
    if (isDBase4 && memo->BlockSize() != 512) continue;  // dbfread assumes 512; see the twins
    auto ours = ReadTable(FCorpus + "/" + path);
    ASSERT_EQ(ours.size(), records.size());
    for (const auto& [key, fields] : records) {
      for (const auto& [n, peer] : fields) {
        SCOPED_TRACE(testing::Message() << "record " << key << " field " << n);
        ASSERT_TRUE(ours[key].count(n));
        const OurMemo& m = ours[key][n];
        EXPECT_FALSE(m.damaged) << m.error;
        if (peer.kind == "ERROR") {
          ADD_FAILURE() << "dbfread failed: " << peer.bytes;
        } else if (peer.kind == "ObjectMemo" || peer.kind == "BinaryMemo") {
          EXPECT_EQ(m.bytes, "") << "FoxPro records of other types read as empty memos";
          ++objects;
        } else if (isDBase4) {
          EXPECT_TRUE(EqualAsDbfreadReadsDBase4(m.bytes, peer.bytes))
              << "ours " << m.bytes.size() << " bytes, dbfread " << peer.bytes.size();
          ++dbase4;
        } else if (peer.bytes.size() > 65519 && probe.Version() == 0x83) {
          EXPECT_EQ(m.bytes, peer.bytes.substr(0, 65519));
        } else {
          EXPECT_TRUE(m.bytes == peer.bytes)
              << "ours " << m.bytes.size() << " bytes, dbfread " << peer.bytes.size();
        }
        ++compared;
      }
    }
  }
  std::printf("compared %d memo fields (%d dBase IV, %d FoxPro objects)\n", compared, dbase4,
              objects);
  EXPECT_GT(compared, 8000);
}

// Memos dbfread cannot read (level 7 tables, odd field names) are read here too: every memo of
// every corpus table reads without damage, except the known damaged ones.
TEST_F(MemoCorpusTest, EveryCorpusMemoReadsWithoutDamage) {
  // Both point into memo files that hold no memos at all.
  const std::set<std::string> kDamaged = {
      "javadbf/bug-102/bug102.dbf",  // its .DBT is a header only
      "xbasej/testfiles/crw.DBF",    // its .FPT is empty (0 bytes)
  };
  int tables = 0, memos = 0;
  std::map<std::string, std::string> damaged;
  std::set<std::string> damagedTables;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(FCorpus)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".dbf" && ext != ".DBF") continue;
    const std::string rel = std::filesystem::relative(entry.path(), FCorpus).string();
    std::unique_ptr<TxbFoxFile> t;
    try {
      t = std::make_unique<TxbFoxFile>(entry.path().string(), true, false);
    } catch (const ExbTableError&) {
      continue;  // tables we cannot open are the DBF corpus test's business
    }
    if (!t->HasMemo() || t->MemoMissing()) continue;
    ++tables;
    for (int r = 1; r <= t->RecordCount(); ++r) {
      t->GoTo(r);
      for (int n = 1; n <= t->FieldCount(); ++n) {
        if (t->MemoOf(n) == nullptr) continue;
        OurMemo m = ReadOurs(*t, n);
        ++memos;
        if (!m.damaged) continue;
        damaged[rel] = m.error;
        damagedTables.insert(rel);
        EXPECT_EQ(m.error, "Memo record is bad in " + t->FileName() + "->" + t->FieldName(n));
      }
    }
  }
  for (const auto& [rel, error] : damaged)
    std::printf("damaged: %s: %s\n", rel.c_str(), error.c_str());
  std::printf("read %d memo fields of %d tables\n", memos, tables);
  EXPECT_EQ(damagedTables, kDamaged);
  EXPECT_GT(tables, 40);
}

// The BDE wrote the same test data into dBase IV and level 7 tables with memo blocks of 64,
// 512, 1024 and 2048 bytes; dbfread reads only the 512-byte one (and no level 7 table), so the
// others must read the same memos as that one.
TEST_F(MemoCorpusTest, BdeTablesWithOtherBlockSizesHoldTheSameMemos) {
  const std::string base = FCorpus + "/ndbfreaderex/";
  auto memosByName = [](const std::string& path) {
    TxbFoxFile t(path, true, false);
    std::vector<std::map<std::string, std::string>> out;
    for (int r = 1; r <= t.RecordCount(); ++r) {
      t.GoTo(r);
      std::map<std::string, std::string> row;
      for (int n = 1; n <= t.FieldCount(); ++n)
        if (t.MemoOf(n) != nullptr) row[t.FieldName(n)] = t.ReadMemoBytes(n);
      out.push_back(row);
    }
    return out;
  };
  const auto expected = memosByName(base + "BDE_TEST_4_512.dbf");
  ASSERT_FALSE(expected.empty());
  ASSERT_FALSE(expected[0].empty());
  for (const char* twin :
       {"BDE_TEST_4_64.dbf", "BDE_TEST_7_64.dbf", "BDE_TEST_7_1024.dbf", "BDE_TEST_7_2048.dbf"}) {
    SCOPED_TRACE(twin);
    EXPECT_EQ(memosByName(base + twin), expected);
  }
}

}  // namespace
}  // namespace orvane
