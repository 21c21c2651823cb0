// Every .CDX (and the .DCX of database containers) of the shared corpus: it opens with the
// tags its MANIFEST.md lists, every tag reads in order, passes the tag checker (structure and,
// where this program can evaluate the key, the records' keys), and reads in the order Perl
// XBase reads it where Perl XBase can read it. Skips when the corpus is not there.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/index/cdx_index.h"
#include "engine/index/tag_checker.h"
#include "index_test_util.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

struct TCorpusIndex {
  std::string Path;      // full path of the index
  std::string Relative;  // below the corpus folder
  std::string Table;     // full path of its table, or empty
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void Collect(const std::string& root, const std::string& relative, std::vector<TCorpusIndex>& out) {
  const std::string folder = relative.empty() ? root : root + "/" + relative;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) names.push_back(entry->d_name);
  closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (stat((root + "/" + rel).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      Collect(root, rel, out);
      continue;
    }
    const std::string lower = Lower(name);
    if (lower.size() < 4) continue;
    const std::string ext = lower.substr(lower.size() - 4);
    if (ext != ".cdx" && ext != ".dcx") continue;
    TCorpusIndex index{folder + "/" + name, rel, ""};
    const std::string base = name.substr(0, name.size() - 4);
    for (const std::string& candidate : names) {
      const std::string c = Lower(candidate);
      if (c == Lower(base) + (ext == ".dcx" ? ".dbc" : ".dbf"))
        index.Table = folder + "/" + candidate;
    }
    out.push_back(index);
  }
}

// "name" -> tag names listed in MANIFEST.md for the index file.
std::map<std::string, std::vector<std::string>> ManifestTags(const std::string& corpus) {
  std::map<std::string, std::vector<std::string>> tags;
  std::ifstream in(corpus + "/MANIFEST.md");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    std::stringstream cellStream(line.substr(1));
    std::string cell;
    while (std::getline(cellStream, cell, '|')) {
      while (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
      while (!cell.empty() && cell.back() == ' ') cell.pop_back();
      cells.push_back(cell);
    }
    if (cells.size() < 10 || cells[2] != "cdx") continue;
    const std::string& details = cells[9];
    const size_t colon = details.find("tags:");
    std::vector<std::string> names;
    if (colon != std::string::npos) {
      std::stringstream words(details.substr(colon + 5));
      std::string word;
      while (words >> word) names.push_back(word.substr(0, word.find('(')));
    }
    tags[cells[0]] = names;
  }
  return tags;
}

// Corpus indexes that do not match their tables, and what the checker says first:
// - EXAMPLE.CDX was not updated when record 4 of EXAMPLE.DBF changed (CodeBase sample data);
// - issue115.cdx holds one entry per tag for a table of nine records (a bug-report file);
// - Corrupt3.CDX is the X# validator's corrupt example;
// - TEST10K.CDX was sorted by a collation that ignores case and hyphens yet names none, so its
//   keys are out of plain byte order.
std::string KnownFinding(const std::string& file, const std::string& tag) {
  static const char* const kFindings[][3] = {
      {"codebase/EXAMPLE.CDX", "ID", "key x'C0FE5B80' of record 4 has no entry"},
      {"codebase/EXAMPLE.CDX", "NOTDELETED",
       "record 4 has no entry with its key 'Abbott           Sara'"},
      {"php-xbase/foxpro/issue115.cdx", "COD", "record 3 has no entry with its key ''"},
      {"php-xbase/foxpro/issue115.cdx", "DENUMIRE", "record 2 has no entry with its key ''"},
      {"xsharp/CdxValidator/Corrupt3.CDX", "UID",
       "entry 'X20200423-8333928-18700' of record 720 belongs to no record with that key"},
      {"xsharp/VO/TEST10K.CDX", "CITY", "page 57856: key 62 'MacLeod' is out of order"},
      {"xsharp/VO/TEST10K.CDX", "FIRST", "page 95744: key 3 'Jean' is out of order"},
      {"xsharp/VO/TEST10K.CDX", "LAST", "page 162816: key 77 'DiFrancesco' is out of order"},
  };
  for (const auto& row : kFindings)
    if (file == row[0] && tag == row[1]) return row[2];
  return std::string();
}

TEST(TxbCDXCorpusTest, EveryCorpusIndexReadsInOrderAndPassesTheChecker) {
  const std::string corpus = test::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  std::vector<TCorpusIndex> indexes;
  Collect(corpus, "", indexes);
  ASSERT_GE(indexes.size(), 40u);
  const auto manifest = ManifestTags(corpus);
  int tagsRead = 0;
  int keysChecked = 0;
  int perlAgreed = 0;
  int findings = 0;
  test::TempDir scratch;
  for (const TCorpusIndex& index : indexes) {
    SCOPED_TRACE(index.Relative);
    std::unique_ptr<TxbFoxFile> table;
    if (!index.Table.empty()) table = std::make_unique<TxbFoxFile>(index.Table, true, false);
    TxbCDXFile cdx(table.get(), TxbIndexKind::CDX, TxbCollation::Machine, false, true, false,
                   index.Path);
    EXPECT_TRUE(cdx.Opened()) << cdx.HeaderErrorText();
    // The tags of the MANIFEST (its names are those of the file names without folder).
    const std::string name = index.Relative.substr(index.Relative.find_last_of('/') + 1);
    std::vector<std::string> tagNames;
    for (int i = 0; i < cdx.TagCount(); ++i) tagNames.push_back(cdx.TagByIndex(i)->TagName());
    for (const auto& [file, listed] : manifest) {
      if (file != name && file != index.Relative && index.Relative.find(file) == std::string::npos)
        continue;
      std::vector<std::string> expected = listed;
      std::sort(expected.begin(), expected.end());
      if (!expected.empty()) {
        EXPECT_EQ(tagNames, expected) << file;
      }
    }
    for (int i = 0; i < cdx.TagCount(); ++i) {
      TxbCDXTag& tag = *cdx.CdxTag(i);
      SCOPED_TRACE(tag.TagName() + " on " + tag.KeyExpr());
      std::vector<int32_t> order;
      try {
        order = test::RecordOrder(tag);
      } catch (const ExbEngineError& e) {
        // A walk in order stops at the damage it can see, which the checker must know of.
        const std::string known = KnownFinding(index.Relative, tag.TagName());
        EXPECT_FALSE(known.empty()) << e.what();
        if (known.empty()) continue;
        ++findings;
        const TxbTagCheckReport report = CheckTag(tag, table != nullptr && tag.KeysEvaluable());
        EXPECT_TRUE(!report.Problems.empty() && report.Problems[0] == known)
            << e.what() << "\n"
            << (report.Problems.empty() ? "" : report.Problems[0]);
        continue;
      }
      ++tagsRead;
      // Keys this program makes the way the writer did: a known collation, no null markers.
      const bool comparable = table != nullptr && tag.KeysEvaluable();
      const TxbTagCheckReport report = CheckTag(tag, comparable);
      std::string problems;
      for (const std::string& p : report.Problems) problems += p.substr(0, 300) + "\n";
      const std::string known = KnownFinding(index.Relative, tag.TagName());
      // A key this program cannot compile against the table (another table's fields, an alias
      // or a function we lack) makes a tag it cannot keep current: the check says so.
      if (known.empty() && tag.KeyFallback() && table != nullptr) {
        EXPECT_EQ(report.Problems,
                  std::vector<std::string>{"the key expression " + tag.KeyExpr() +
                                           " does not compile against the table; the tag "
                                           "cannot be kept current"});
      } else if (known.empty()) {
        EXPECT_TRUE(report.Ok()) << problems;
      } else {
        ++findings;
        EXPECT_FALSE(report.Ok());
        EXPECT_TRUE(!report.Problems.empty() && report.Problems[0] == known) << problems;
      }
      EXPECT_EQ(report.Entries, static_cast<int64_t>(order.size()));
      if (report.RecordsChecked) ++keysChecked;
      bool available = false;
      std::string error;
      const char type = tag.KeyType() == 'C' ? 'C' : 'N';
      // Perl XBase picks its reader by the extension: a .DCX is read under a .cdx name.
      std::string perlPath = index.Path;
      if (Lower(index.Path).substr(index.Path.size() - 4) == ".dcx") {
        perlPath = scratch.File("container.cdx");
        test::WriteFileBytes(perlPath, test::ReadFileBytes(index.Path));
      }
      const std::vector<int32_t> perl =
          test::PerlTagOrder(perlPath, tag.TagName(), type, &available, &error);
      if (!available || !error.empty()) continue;
      std::vector<int32_t> stored = order;
      if (tag.Reversed()) std::reverse(stored.begin(), stored.end());
      if (perl == stored)
        ++perlAgreed;
      else
        ADD_FAILURE() << "Perl XBase reads " << perl.size() << " entries, we " << stored.size();
    }
  }
  std::printf(
      "corpus: %zu index files, %d tags read, %d with record keys checked, %d agreeing with Perl "
      "XBase, %d known inconsistencies found\n",
      indexes.size(), tagsRead, keysChecked, perlAgreed, findings);
  EXPECT_EQ(findings, 8);
}

}  // namespace
}  // namespace orvane
