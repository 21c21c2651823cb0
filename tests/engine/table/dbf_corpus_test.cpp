// Opens every table of the shared compatibility corpus and checks what we read against the
// corpus manifest (header facts as written by the original programs) and against
// python3-dbfread (field list and the raw bytes of C, N, F, D and L fields of every record).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/table/fox_file.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

struct ManifestRow {
  std::string path;  // relative to the corpus
  int version = -1;
  int records = -1;
  int headerLength = -1;
  int recordLength = -1;
  int driver = -1;  // -1 when not given
  std::string details;
};

std::vector<std::string> SplitCells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      size_t b = cell.find_first_not_of(' ');
      size_t e = cell.find_last_not_of(' ');
      cells.push_back(b == std::string::npos ? std::string() : cell.substr(b, e - b + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

int ParseNumber(const std::string& text) {
  if (text.empty() || text == "n/a") return -1;
  try {
    return static_cast<int>(std::stol(text, nullptr, text.rfind("0x", 0) == 0 ? 16 : 10));
  } catch (...) {
    return -1;
  }
}

// The "files" tables of the manifest: one section per source folder ("### folder/").
std::vector<ManifestRow> ReadManifest(const std::string& corpus) {
  std::ifstream in(corpus + "/MANIFEST.md");
  std::vector<ManifestRow> rows;
  std::string line, folder;
  while (std::getline(in, line)) {
    if (line.rfind("### ", 0) == 0 && line.back() == '/') {
      folder = line.substr(4);
      continue;
    }
    if (folder.empty() || line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> c = SplitCells(line);
    if (c.size() < 11 || c[2] != "dbf") continue;
    ManifestRow r;
    r.path = folder + c[0];
    r.version = ParseNumber(c[3]);
    r.records = ParseNumber(c[5]);
    r.headerLength = ParseNumber(c[6]);
    r.recordLength = ParseNumber(c[7]);
    r.driver = ParseNumber(c[8].substr(0, c[8].find(' ')));
    r.details = c[9];
    rows.push_back(r);
  }
  return rows;
}

class DbfCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FCorpus = test::CorpusDir();
    if (FCorpus.empty()) GTEST_SKIP() << "compatibility corpus not found (../shared/corpus)";
  }
  std::string FCorpus;
};

// Tables that cannot be read as DBF tables at all, with the error they must give.
const std::map<std::string, std::string> kUnreadable = {
    // dBase II: 8-byte header and 16-byte descriptors.
    {"infused-dbf/dbase_02.dbf", "xBase DBF file header invalid"},
};

TEST_F(DbfCorpusTest, EveryTableOpensWithTheManifestHeaderFacts) {
  std::vector<ManifestRow> rows = ReadManifest(FCorpus);
  ASSERT_GT(rows.size(), 150u);
  int opened = 0;
  for (const ManifestRow& row : rows) {
    SCOPED_TRACE(row.path);
    auto expected = kUnreadable.find(row.path);
    try {
      TxbFoxFile t(FCorpus + "/" + row.path, true, false);
      EXPECT_EQ(expected, kUnreadable.end()) << "opened a table that should fail";
      ++opened;
      EXPECT_EQ(t.Version(), row.version);
      EXPECT_EQ(t.HeaderRecordCount(), row.records);
      EXPECT_EQ(t.HeaderLength(), row.headerLength);
      EXPECT_EQ(t.RecordLength(), row.recordLength);
      if (row.driver >= 0) {
        EXPECT_EQ(t.LanguageDriver(), row.driver);
      }
      // Every type letter the manifest lists is among our fields.
      size_t types = row.details.find("types ");
      if (types != std::string::npos) {
        std::set<char> ours;
        for (const TxbFieldDesc& f : t.FieldDescs()) ours.insert(f.FileType);
        for (size_t i = types + 6; i < row.details.size() && row.details[i] != ';'; ++i) {
          const char c = row.details[i];
          EXPECT_TRUE(ours.count(c)) << "type " << c << " missing";
        }
      }
      // Walking every record stays inside the file and the buffers.
      for (int r = 1; r <= t.RecordCount(); ++r) t.GoTo(r);
    } catch (const ExbEngineError& e) {
      ASSERT_NE(expected, kUnreadable.end()) << e.what();
      EXPECT_NE(std::string(e.what()).find(expected->second), std::string::npos) << e.what();
    }
  }
  EXPECT_GT(opened, 150);
}

struct PeerTable {
  int version = 0, headerLength = 0, recordLength = 0, codePage = 0;
  std::vector<std::vector<std::string>> fields;  // name, type, length, decimals
  std::vector<std::pair<char, std::vector<std::string>>> records;
  std::string error;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream s(line);
  std::string cell;
  while (std::getline(s, cell, '\t')) out.push_back(cell);
  if (!line.empty() && line.back() == '\t') out.push_back(std::string());  // an empty last cell
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Tables whose records dbfread reads out of step: a damaged one (it skips a record that is
// neither live nor deleted by the header's record length, then lands inside the overwritten
// data area), and Excel's C(8) field with a stray decimals byte, which dbfread reads as a
// 520-byte field; and a lone space after an empty table, which dbfread takes for a record of
// zero bytes.
const std::set<std::string> kPeerOutOfStep = {
    "xharbour/cat.DBF",
    "javadbf/bug-33-corrupted-file-sync-mode/myfileafter-corrupted.dbf",
    "javadbf/bug_64_excel_dbf/wrong-exented-character-field.dbf",
};

TEST_F(DbfCorpusTest, FieldsAndRecordsMatchDbfread) {
  std::string script = std::string(ORVANE_SOURCE_DIR) + "/tests/peers/dbfread_dump.py";
  std::string output;
  int rc = test::RunCommand("/usr/bin/python3 '" + script + "' '" + FCorpus + "'", &output);
  ASSERT_EQ(rc, 0);
  if (output.rfind("NOPEER", 0) == 0) GTEST_SKIP() << "python3-dbfread is not installed";
  std::map<std::string, PeerTable> peer;
  PeerTable* current = nullptr;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> c = SplitTabs(line);
    if (c[0] == "TABLE") {
      current = &peer[c[1]];
      current->version = std::stoi(c[2]);
      current->headerLength = std::stoi(c[3]);
      current->recordLength = std::stoi(c[4]);
      current->codePage = std::stoi(c[5]);
    } else if (c[0] == "FIELD" && current) {
      current->fields.push_back({c[1], c[2], c[3], c[4]});
    } else if (c[0] == "REC" && current) {
      current->records.push_back({c[1][0], std::vector<std::string>(c.begin() + 2, c.end())});
    } else if (c[0] == "ERROR") {
      peer[c[1]].error = c[2];
      current = nullptr;
    }
  }
  ASSERT_GT(peer.size(), 150u);

  int compared = 0;
  for (const auto& [path, p] : peer) {
    SCOPED_TRACE(path);
    if (!p.error.empty() || kUnreadable.count(path)) continue;
    TxbFoxFile t(FCorpus + "/" + path, true, false);
    if (t.IsDBase7()) continue;  // dbfread reads only the 32-byte descriptor form
    // Both name a code page for the language-driver byte; some bytes only one of us knows.
    if (t.CodePage() != 0 && p.codePage != 0) {
      EXPECT_EQ(t.CodePage(), p.codePage);
    }
    ASSERT_EQ(t.FieldCount(), static_cast<int>(p.fields.size()));
    std::vector<int> compareFields;
    int sum = 1;
    for (int n = 1; n <= t.FieldCount(); ++n) {
      const TxbFieldDesc& f = *t.FieldDesc(n);
      const std::vector<std::string>& pf = p.fields[static_cast<size_t>(n - 1)];
      if (pf[0] != "-") {
        EXPECT_EQ(f.Name, pf[0]);
      }
      char peerType = pf[1][0];
      if (!(peerType == 'V' && t.Version() == 0x32)) {
        EXPECT_EQ(f.Type, peerType);
      }
      if (std::string("CNFDL").find(peerType) != std::string::npos) compareFields.push_back(n);
      sum += f.Length;
      // dbfread reads the C high byte as decimals; we fold it into the length.
      if (f.Type != 'C') {
        EXPECT_EQ(f.Decimals, std::stoi(pf[3]));
      }
    }
    // dbfread reads live records field by field, so a record length that disagrees with the
    // field lengths shifts what it reads; compare bytes only where the layout is consistent.
    if (sum != t.RecordLength() || kPeerOutOfStep.count(path)) continue;
    std::vector<std::pair<char, std::vector<std::string>>> ours;
    for (char flag : {' ', '*'}) {
      for (int r = 1; r <= t.RecordCount(); ++r) {
        t.GoTo(r);
        if (t.Record()[0] == 0x1A) break;
        if (t.Record()[0] != static_cast<uint8_t>(flag)) continue;
        std::vector<std::string> values;
        for (int n : compareFields) values.push_back(Hex(t.GetBytes(n)));
        ours.push_back({flag, values});
      }
    }
    ASSERT_EQ(ours.size(), p.records.size());
    for (size_t i = 0; i < ours.size(); ++i) {
      ASSERT_EQ(ours[i].first, p.records[i].first) << "record " << i;
      ASSERT_EQ(ours[i].second, p.records[i].second) << "record " << i;
    }
    ++compared;
  }
  EXPECT_GT(compared, 120);
}

}  // namespace
}  // namespace orvane
