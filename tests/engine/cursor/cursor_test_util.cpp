/*
 * Builds and fills test tables through the engine's builder and handler, and reads them back for
 * assertions. MakePeople chains the others: MakeTable creates the empty PEOPLE.DBF, a handler
 * opened on it receives eight rows through AppendRow, and, when asked, four tags are added to
 * PEOPLE.CDX. WalkForward, WalkBackward and CheckAllTags only read a handler the caller has
 * already opened.
 */
#include "cursor_test_util.h"

#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/index/tag_checker.h"

namespace orvane::test {

void MakeTable(const std::string& path, TCreateDbfType type, const std::vector<TField>& fields) {
  std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(type, path);
  // Fields are added in vector order, so the field numbers used later through the handler follow
  // that order; Decimals is handed over before Length.
  for (const TField& f : fields) build->AddField(f.Name, f.Type, f.Decimals, f.Length);
  build->Build();
}

void AppendRow(TxbHandler& table, const std::vector<std::string>& values, bool deleted) {
  // Blanking first means fields past the end of values keep their blank contents; values[i] goes
  // to field i + 1 because handler fields count from 1.
  table.BlankRecord();
  for (size_t i = 0; i < values.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    if (table.FieldType(n) == 'M')
      table.WriteMemo(n, values[i].data(), static_cast<int64_t>(values[i].size()));
    else
      table.SetText(n, values[i]);
  }
  table.AppendRecord();
  // The record is appended before it is marked, so a deleted row still takes its record number:
  // rows 0, 1 and 4 of MakePeople become records 1, 2 and 5.
  if (deleted) table.DeleteRecord();
}

std::vector<int> WalkForward(TxbHandler& table) {
  std::vector<int> out;
  for (table.GoTo(kPosFirst); !table.Eof(); table.Skip(1)) out.push_back(table.RecNo());
  return out;
}

std::vector<int> WalkBackward(TxbHandler& table) {
  std::vector<int> out;
  for (table.GoTo(kPosLast); !table.Bof(); table.Skip(-1)) out.push_back(table.RecNo());
  return out;
}

std::string CheckAllTags(TxbHandler& table) {
  std::string problems;
  for (int n = 1; n <= table.TagCount(); ++n) {
    TxbIndexTag* tag = table.TagByOrdinal(n);
    // Problems of every tag are joined into one string, each line prefixed with its tag's name, so
    // a test can compare the result with "".
    TxbTagCheckReport report = CheckTag(*tag, true);
    for (const std::string& p : report.Problems) problems += tag->TagName() + ": " + p + "\n";
  }
  return problems;
}

std::string MakePeople(const std::string& folder, TCreateDbfType type, bool withIndexes) {
  const std::string path = folder + "/PEOPLE.DBF";
  MakeTable(path, type,
            {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"AGE", 'N', 3, 0}, {"NOTE", 'M', 10, 0}});
  TxbHandler table(path, false, true);
  const std::vector<std::vector<std::string>> rows = {
      {"ADAMS", "BOSTON", "40", "first"}, {"BAKER", "CHICAGO", "25", ""},
      {"SMITH", "BOSTON", "35", "third"}, {"JONES", "DENVER", "50", ""},
      {"CLARK", "AUSTIN", "28", "fifth"}, {"SMITHERS", "ELPASO", "61", "sixth"},
      {"BROWN", "BOSTON", "19", ""},      {"DAVIS", "CHICAGO", "33", "eighth"}};
  for (size_t i = 0; i < rows.size(); ++i) AppendRow(table, rows[i], i == 0 || i == 1 || i == 4);
  if (!withIndexes) return path;
  int collation = 1;
  table.CreateIndex("PEOPLE.CDX", "NAME", collation, kIndexAscending, 1, "", "NAME");
  collation = 1;
  table.CreateIndex("PEOPLE.CDX", "CITY", collation, kIndexAscending, 1, "", "CITY+NAME");
  collation = 1;
  table.CreateIndex("PEOPLE.CDX", "AGE", collation, kIndexAscending, 1, "", "AGE");
  collation = 1;
  // Of the ages under 30, BAKER 25 and CLARK 28 are deleted records and BROWN 19 is live; the tag
  // is built over all three.
  table.CreateIndex("PEOPLE.CDX", "YOUNG", collation, kIndexAscending, 1, "AGE < 30", "NAME");
  return path;
}

}  // namespace orvane::test
