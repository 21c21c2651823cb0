// New tables from field lines (TxbTableCreate) and copies of datasets into new tables of every
// flavour (TxbCopyToDBF). What the copies hold is read back with python3-dbfread
// (tests/peers/readback_dbfread.py); the test is skipped when the peer is not installed.

#include "dataset/copy_to_dbf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "dataset/dataset_fixture.h"
#include "dataset/field.h"
#include "dataset/mem_dataset.h"
#include "dataset/progress.h"
#include "dataset/transfer.h"
#include "dataset/xb_table.h"
#include "engine/core/dbf_date.h"
#include "engine/table/fox_file.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ErrorOf;

// field -> record (1-based) -> value as the peer prints it.
using TPeerValues = std::map<std::string, std::map<int, std::string>>;

// What python3-dbfread reads; sets skip when the peer is not installed.
TPeerValues ReadWithDbfread(const std::string& path, std::string& skip) {
  std::string output;
  const int rc = test::RunCommand(std::string("/usr/bin/python3 '") + ORVANE_SOURCE_DIR +
                                      "/tests/peers/readback_dbfread.py' '" + path + "' 2>&1",
                                  &output);
  TPeerValues values;
  if (output.rfind("NOPEER", 0) == 0) {
    skip = output;
    return values;
  }
  EXPECT_EQ(rc, 0) << output;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("V\t", 0) != 0) continue;
    std::stringstream cells(line);
    std::string v, rec, name, value;
    std::getline(cells, v, '\t');
    std::getline(cells, rec, '\t');
    std::getline(cells, name, '\t');
    std::getline(cells, value);
    values[name][std::stoi(rec)] = value;
  }
  return values;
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

// The structure of a table as "NAME T len dec" lines.
std::vector<std::string> Structure(const std::string& path) {
  TxbDbfFile table(path, true, false);
  std::vector<std::string> fields;
  for (const TxbFieldDesc& d : table.FieldDescs())
    fields.push_back(d.Name + " " + d.Type + " " + std::to_string(d.Length) + " " +
                     std::to_string(d.Decimals));
  return fields;
}

uint8_t FileByte(const std::string& path, size_t offset) {
  const test::Bytes bytes = test::ReadFileBytes(path);
  return offset < bytes.size() ? bytes[offset] : 0;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A sink that answers every question with answer and reports Esc at one poll.
class TScriptedSink : public TProgressSink {
 public:
  int EscAtPoll = 0;
  bool Answer = true;
  std::vector<std::string> Questions;
  int Polls = 0;
  void ShowText(const std::string&) override {}
  bool CancelRequested() override { return ++Polls == EscAtPoll; }
  bool AskYesNo(const std::string& question) override {
    Questions.push_back(question);
    return Answer;
  }
  void ShowError(const std::string&, const std::string&) override {}
};

class TxbTableCreateTest : public ::testing::Test {
 protected:
  std::string Create(const std::vector<std::string>& lines,
                     TCreateDbfType type = TCreateDbfType::FoxPro2) {
    TxbTable table;
    table.SetDatabaseName(FDir.Path());
    table.SetTableName("NEW");
    TxbTableCreate create;
    create.DbfTable = &table;
    create.DbfType = type;
    create.CreateFields = lines;
    return ErrorOf([&] { create.Execute(); });
  }
  test::EngineSettingsGuard FGuard{1252, 850};
  test::TempDir FDir;
};

TEST_F(TxbTableCreateTest, FieldLinesAreCheckedBeforeAnythingIsWritten) {
  struct TCase {
    std::vector<std::string> lines;
    TCreateDbfType type;
    std::string error;  // "" when the table is made
  };
  const std::string invalid = "Field list is invalid - line ";
  const TCase cases[] = {
      {{"CUSTNAME;C;30;0"}, TCreateDbfType::FoxPro2, ""},
      {{"custname;C;30;0;; "}, TCreateDbfType::FoxPro2, ""},
      {{}, TCreateDbfType::FoxPro2, "Field list is invalid"},
      {{"CUSTNAME;CC;30;0"},
       TCreateDbfType::FoxPro2,
       invalid + "1 \"CUSTNAME;CC;30;0\": the type must be one letter"},
      {{"A;C;1;0", "CUSTNAME;C;30"},
       TCreateDbfType::FoxPro2,
       invalid + "2 \"CUSTNAME;C;30\": the length must be an integer followed by the decimals"},
      {{"CUSTNAME;C;x;0"},
       TCreateDbfType::FoxPro2,
       invalid + "1 \"CUSTNAME;C;x;0\": the length must be an integer followed by the decimals"},
      {{"CUSTNAME;C;30;zz"},
       TCreateDbfType::FoxPro2,
       invalid + "1 \"CUSTNAME;C;30;zz\": the decimals must be an integer"},
      {{"CUSTNAME"},
       TCreateDbfType::FoxPro2,
       invalid + "1 \"CUSTNAME\": name, type, length and decimals must be separated by ';'"},
      {{";C;3;0"}, TCreateDbfType::FoxPro2, invalid + "1 \";C;3;0\": the name is empty"},
      {{"LONGNAME_AB;C;5;0", "longname_ac;N;5;0"},
       TCreateDbfType::FoxPro2,
       invalid + "2 \"longname_ac;N;5;0\": an earlier line has the name LONGNAME_A"},
      {{"T;T;8;0"},
       TCreateDbfType::FoxPro2,
       invalid + "1 \"T;T;8;0\": a FoxPro 2 table has no fields of type T"},
      {{"G;G;10;0"},
       TCreateDbfType::DbaseIII,
       invalid + "1 \"G;G;10;0\": a dBase III table has no fields of type G"},
      {{"F;F;10;2"},
       TCreateDbfType::DbaseIII,
       invalid + "1 \"F;F;10;2\": a dBase III table has no fields of type F"},
      {{"N;N;21;0"},
       TCreateDbfType::VFP3,
       invalid + "1 \"N;N;21;0\": a numeric field is 1 to 20 characters wide"},
      {{"N;N;5;4"},
       TCreateDbfType::VFP3,
       invalid + "1 \"N;N;5;4\": the decimals of a numeric field are 0, or 1 to its width - 2"},
      {{"C;C;0;0"},
       TCreateDbfType::VFP3,
       invalid + "1 \"C;C;0;0\": a character field is 1 to 65535 characters wide"},
      {{"T;T;8;0", "Y;Y;8;4", "C;C;300;0"}, TCreateDbfType::VFP3, ""},
  };
  for (const TCase& c : cases) {
    // Labels each case by its last field line, because a failing case names the line that breaks
    // it; the empty list gets its own label.
    SCOPED_TRACE(c.lines.empty() ? std::string("(empty)") : c.lines.back());
    const std::string path = FDir.File("NEW.DBF");
    // Removes the previous case's table so that Exists reflects only this case; std::remove simply
    // fails when there is no file.
    std::remove(path.c_str());
    EXPECT_EQ(Create(c.lines, c.type), c.error);
    EXPECT_EQ(Exists(path), c.error.empty());
  }
  // Only the last case in the array stays on disk, so this reads back the Visual FoxPro table with
  // T, Y and a 300-wide C field.
  EXPECT_EQ(Structure(FDir.File("NEW.DBF")),
            (std::vector<std::string>{"T T 8 0", "Y Y 8 4", "C C 300 0"}));
}

TEST_F(TxbTableCreateTest, CreatesEachFlavourWithItsCodePageAndOpensIt) {
  struct TCase {
    TCreateDbfType type;
    int codePage;
    uint8_t version;
    uint8_t driver;
    std::string error;
  };
  const TCase cases[] = {
      {TCreateDbfType::DbaseIII, 1252, 0x83, 0x03, ""},
      {TCreateDbfType::DbaseIV, 1252, 0x8B, 0x57, ""},
      {TCreateDbfType::DbaseIV, 1251, 0, 0, "Code page 1251 cannot be marked in a dBase IV table"},
      {TCreateDbfType::FoxPro2, 1252, 0xF5, 0x03, ""},
      {TCreateDbfType::VFP3, 1251, 0x30, 0xC9, ""},
  };
  for (const TCase& c : cases) {
    // The trace names the flavour and code page, because the same flavour appears with two code
    // pages.
    SCOPED_TRACE(std::string(DbfTypeName(c.type)) + " " + std::to_string(c.codePage));
    const std::string path = FDir.File("CP.DBF");
    std::remove(path.c_str());
    TxbTable table;
    table.SetDatabaseName(FDir.Path());
    table.SetTableName("CP");
    TxbTableCreate create;
    create.DbfTable = &table;
    create.DbfType = c.type;
    create.CodePage = c.codePage;
    // "n\u00e9e" upper-cased in the table's code page
    create.CreateFields = {
        "n\xC3\xA9"
        "e;C;10;0",
        "NOTE;M;10;0"};
    // Execute must leave the table open, with the code page that was requested, whenever it
    // succeeds.
    EXPECT_EQ(ErrorOf([&] { create.Execute(); }), c.error);
    // A code page that the flavour cannot mark must fail before any file is created.
    if (!c.error.empty()) {
      EXPECT_FALSE(Exists(path));
      continue;
    }
    EXPECT_TRUE(table.Active());
    EXPECT_EQ(table.CodePage(), c.codePage);
    // The upper-cased bytes of the name depend on the code page, so the name is checked only for
    // 1252.
    if (c.codePage == 1252) {
      EXPECT_EQ(table.Fields(0).FieldName(),
                "N\xC3\x89"
                "E");
    }
    // Closes the table before reading raw header bytes. The version byte sits at offset 0 and the
    // code-page byte at offset 29. FileByte would return 0 for a missing or short file, so that
    // case fails the comparison.
    table.Close();
    EXPECT_EQ(FileByte(path, 0), c.version);
    EXPECT_EQ(FileByte(path, 29), c.driver);
  }
}

TEST_F(TxbTableCreateTest, AsksBeforeReplacingAndChecksTheTable) {
  // Without DbfTable, Execute throws before it looks at anything else.
  TxbTableCreate create;
  EXPECT_EQ(ErrorOf([&] { create.Execute(); }),
            "xbTableCreate: A table is not assigned to this object");
  // A file that is not a valid table stands in the way; its text must survive a refused overwrite.
  test::WriteFileText(FDir.File("OLD.DBF"), "keep me");
  TxbTable table;
  table.SetDatabaseName(FDir.Path());
  table.SetTableName("OLD");
  TScriptedSink sink;
  // With AutoOverwrite off, the sink is asked first; answering no makes Execute return false and
  // leaves the old file untouched.
  sink.Answer = false;
  create.DbfTable = &table;
  create.AutoOverwrite = false;
  create.Progress = &sink;
  create.CreateFields = {"A;C;5;0"};
  EXPECT_FALSE(create.Execute());
  EXPECT_EQ(sink.Questions, std::vector<std::string>{"Table exists. Do you want to overwrite?"});
  EXPECT_EQ(test::ReadFileText(FDir.File("OLD.DBF")), "keep me");
  // The second run answers yes and replaces the file. A third run fails because the table that run
  // created is still open.
  sink.Answer = true;
  EXPECT_TRUE(create.Execute());
  EXPECT_EQ(ErrorOf([&] { create.Execute(); }),
            "xbTableCreate: Cannot perform this operation on an open table");
}

// ---------------------------------------------------------------------------------------------

// One field of the engine source tables and its three values (SetText text, "#<number>" for
// SetNumber, memo bytes); kind 0 every flavour, 1 FoxPro (G), 2 Visual FoxPro types.
struct TSourceField {
  // Field name in the source table.
  const char* name;
  char type;
  // Length and decimals as given to the builder; AddField takes decimals before length.
  int length, decimals;
  // Which source tables get the field: 0 all, 1 FoxPro flavours only, 2 only when Visual FoxPro
  // types are requested.
  int kind;
  // Three record values. "" leaves the field blank, a leading '#' goes through SetNumber, and M
  // and G values are raw memo bytes.
  std::vector<std::string> input;
};

// Milliseconds built from a day number and a time of day. The day number is rebased on the shown
// constant, then the time is added; for example, 13:45:30 adds ((13*60+45)*60+30)*1000 =
// 49,530,000.
double DateTimeMs(int year, int month, int day, int h, int m, int s) {
  return (EncodeDayNumber(year, month, day) - 1721425) * 86400000.0 +
         ((h * 60 + m) * 60 + s) * 1000.0;
}

std::vector<TSourceField> SourceFields() {
  // A memo with a CR LF pair and a byte above 0x7F checks that memo bytes pass through unchanged;
  // the third record's memo is 700 bytes long.
  const std::string memo = "first memo\r\nline two \xE9";
  return {
      {"CNAME", 'C', 12, 0, 0, {"  Alpha", "", "Gamma \xE9t\xE9"}},
      {"NNUM", 'N', 10, 2, 0, {"1234.5", "", "#-0.5"}},
      {"NINT", 'N', 6, 0, 0, {"-42", "#0", "999999"}},
      {"FNUM", 'F', 12, 3, 0, {"#3.125", "", "#-1000.125"}},
      {"DDATE", 'D', 8, 0, 0, {"01.02.2024", "", "31.12.1999"}},
      {"LFLAG", 'L', 1, 0, 0, {"y", "", "n"}},
      {"MNOTES", 'M', 10, 0, 0, {memo, "", std::string(700, 'x')}},
      {"GPIC", 'G', 10, 0, 1, {std::string("\x01\x02\x00\xFF", 4), "", "x"}},
      {"IINT", 'I', 4, 0, 2, {"#123456", "", "#-7"}},
      {"BDBL", 'B', 8, 2, 2, {"#-2.5", "", "#1000000.25"}},
      {"YCUR", 'Y', 8, 4, 2, {"#12.3456", "", "#-99.99"}},
      {"TSTAMP",
       'T',
       8,
       0,
       2,
       {"#" + std::to_string(DateTimeMs(2024, 2, 1, 13, 45, 30)), "",
        "#" + std::to_string(DateTimeMs(1999, 12, 31, 23, 59, 59))}},
  };
}

// Makes a source table: kind 1 fields for FoxPro flavours, kind 2 fields when vfpTypes.
std::string MakeSourceTable(const test::TempDir& dir, const std::string& name, TCreateDbfType type,
                            bool vfpTypes) {
  // Builds the structure, marks the code page, then appends three records. Each step sits in its
  // own scope so that each file object is destroyed before the next one opens the same path.
  const std::string path = dir.File(name + ".DBF");
  const bool fox = type == TCreateDbfType::FoxPro2 || type == TCreateDbfType::VFP3;
  {
    auto b = NewDbfBuild(type, path);
    for (const TSourceField& f : SourceFields())
      if (f.kind == 0 || (f.kind == 1 && fox) || (f.kind == 2 && vfpTypes))
        b->AddField(f.name, f.type, f.decimals, f.length);
    b->Build();
  }
  {
    // Writes code page 1252 into the header; the copies are later expected to carry the same code
    // page.
    TxbDbfFile marked(path, false, true);
    marked.SetCodePage(1252);
  }
  TxbFoxFile t(path, false, true);
  for (size_t r = 0; r < 3; ++r) {
    t.BlankRecord();
    for (const TSourceField& f : SourceFields()) {
      // FieldNoByName gives 0 for a field the kind filter left out, and such fields are skipped
      // like empty inputs. After BlankRecord, a skipped field stays blank.
      const int n = t.FieldNoByName(f.name);
      const std::string& in = f.input[r];
      if (n == 0 || in.empty()) continue;
      // Memo and general fields take bytes through WriteMemo. Other values go through SetNumber
      // when they start with '#', and otherwise through SetText as display text, such as
      // "01.02.2024" or "y".
      if (f.type == 'M' || f.type == 'G')
        t.WriteMemo(n, in.data(), static_cast<int64_t>(in.size()));
      else if (in[0] == '#')
        t.SetNumber(n, std::stod(in.substr(1)));
      else
        t.SetText(n, in);
    }
    // AppendRecord writes the record prepared by BlankRecord and the setters; the loop does this
    // three times, matching the three inputs per field.
    t.AppendRecord();
  }
  return path;
}

class TxbCopyToDBFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Day.month.year with a four-digit year matches the date texts that SourceFields passes to
    // SetText.
    EngineLocale().ShortDateFormat = "dd.MM.yyyy";
    EngineLocale().DateSeparator = '.';
    EngineLocale().DecimalSeparator = '.';
    DBFDate().SetFourDigitYear(true);
  }

  // Copies source into <name>.DBF of the temporary folder; the error text or "".
  std::string Copy(TDataSet& source, const std::string& name, TCreateDbfType type,
                   const std::function<void(TxbCopyToDBF&)>& adjust = nullptr) {
    // Each call replaces the previous target and copy objects, so a test can inspect only the most
    // recent copy.
    FTarget = std::make_unique<TxbTable>();
    FTarget->SetDatabaseName(FDir.Path());
    FTarget->SetTableName(name);
    FCopy = std::make_unique<TxbCopyToDBF>();
    FCopy->DbfTable = FTarget.get();
    FCopy->InDataSet = &source;
    FCopy->DbfType = type;
    // Defaults to leaving out field types the flavour cannot hold. Otherwise, for example, a blob
    // into dBase III fails the copy (see DateTimeBecomesDate...).
    FCopy->IgnoreUFType = true;
    // adjust runs after the defaults, so it can override any of them, including StructureOnly and
    // Progress.
    if (adjust) adjust(*FCopy);
    // StructureOnly is read only after adjust, so a test that sets it gets an empty table.
    return ErrorOf([&] { FCopy->Execute(FCopy->StructureOnly); });
  }

  test::EngineSettingsGuard FGuard{1252, 850};
  test::TempDir FDir;
  // Kept after Copy returns so that tests can read the copy's counters and the new table.
  std::unique_ptr<TxbTable> FTarget;
  std::unique_ptr<TxbCopyToDBF> FCopy;
};

struct TFlavourCase {
  TCreateDbfType type;
  // Used as the suffix of the target file name and in trace labels.
  const char* name;
};
const TFlavourCase kFlavours[] = {{TCreateDbfType::DbaseIII, "D3"},
                                  {TCreateDbfType::DbaseIV, "D4"},
                                  {TCreateDbfType::FoxPro2, "F2"},
                                  {TCreateDbfType::VFP3, "VFP"}};

// The value the peer reads from a copy of field, given what it reads from the source: dates
// of a date-time in tables without T fields, nothing where the flavour has no such field.
std::string ExpectedCopy(TCreateDbfType target, char sourceType, const std::string& value) {
  // Examples: a G field copied into dBase III or IV gives "(none)", because the copy has no such
  // field. A T value "2024-02-01 13:45:30" copied into any flavour except Visual FoxPro keeps only
  // its first 10 characters, "2024-02-01".
  const bool fox = target == TCreateDbfType::FoxPro2 || target == TCreateDbfType::VFP3;
  if (sourceType == 'G' && !fox) return "(none)";
  if (sourceType == 'T' && target != TCreateDbfType::VFP3) return value.substr(0, 10);
  return value;
}

TEST_F(TxbCopyToDBFTest, EngineTablesCopyIntoEveryFlavour) {
  struct TSource {
    const char* name;
    TCreateDbfType type;
    bool vfpTypes;
    bool exact;  // no extended fields: the descriptors are copied as they are
  };
  // SRCFOX has only classic types, so its descriptors are copied unchanged. SRCVFP adds I, B, Y
  // and T, which sends the copy through the generic type mapping.
  const TSource sources[] = {{"SRCFOX", TCreateDbfType::FoxPro2, false, true},
                             {"SRCVFP", TCreateDbfType::VFP3, true, false}};
  for (const TSource& s : sources) {
    const std::string sourcePath = MakeSourceTable(FDir, s.name, s.type, s.vfpTypes);
    std::string skip;
    // The peer's reading of the source is the reference each copy is compared against, after the
    // adjustments made by ExpectedCopy.
    const TPeerValues expected = ReadWithDbfread(sourcePath, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    TxbTable source;
    source.SetDatabaseName(FDir.Path());
    source.SetTableName(s.name);
    source.Open();
    // The source sits on record 2, and after each copy RecNo must still be 2.
    source.Next();  // the copy must come back here
    for (const TFlavourCase& f : kFlavours) {
      SCOPED_TRACE(std::string(s.name) + " -> " + f.name);
      const std::string name = std::string(s.name) + f.name;
      // ASSERT stops the whole test, because nothing after it means anything without a copy.
      ASSERT_EQ(Copy(source, name, f.type), "");
      EXPECT_TRUE(FCopy->Active());
      EXPECT_EQ(FTarget->RecordCount(), 3);
      EXPECT_EQ(source.RecNo(), 2);
      EXPECT_EQ(FTarget->CodePage(), 1252);
      const std::string path = FDir.File(name + ".DBF");
      // Deactivates the copy before Structure and the peer open the file.
      FCopy->SetActive(false);

      std::map<std::string, std::string> types;
      // Keyed by the name before the first space. A field that is missing from the copy reads as
      // "" through operator[], which the expectations use for dropped fields.
      for (const std::string& field : Structure(path))
        types[field.substr(0, field.find(' '))] = field;
      const bool fox = f.type == TCreateDbfType::FoxPro2 || f.type == TCreateDbfType::VFP3;
      EXPECT_EQ(types["CNAME"], "CNAME C 12 0");
      // The generic copy sizes numbers from what it sees: N(10,2) comes out 14 wide and N(6) 11
      // wide, while the exact copy keeps 10 and 6.
      EXPECT_EQ(types["NNUM"], s.exact ? "NNUM N 10 2" : "NNUM N 14 2");
      EXPECT_EQ(types["NINT"], s.exact ? "NINT N 6 0" : "NINT N 11 0");
      // The exact copy keeps the descriptors (F where the flavour has it); the generic copy
      // maps the field types: N(10,2) is a float sampled from its display texts, N(6) an
      // integer, F(12,3) a float.
      EXPECT_EQ(types["FNUM"], s.exact && f.type != TCreateDbfType::DbaseIII ? "FNUM F 12 3"
                               : s.exact                                     ? ""
                                                                             : "FNUM N 16 3");
      EXPECT_EQ(types["DDATE"], "DDATE D 8 0");
      EXPECT_EQ(types["LFLAG"], "LFLAG L 1 0");
      // A Visual FoxPro memo or general field is 4 wide; the other flavours use 10.
      EXPECT_EQ(types["MNOTES"], f.type == TCreateDbfType::VFP3 ? "MNOTES M 4 0" : "MNOTES M 10 0");
      EXPECT_EQ(types["GPIC"], !fox                             ? ""
                               : f.type == TCreateDbfType::VFP3 ? "GPIC G 4 0"
                                                                : "GPIC G 10 0");
      if (s.vfpTypes) {
        // The Visual FoxPro-only numeric types become N fields. T becomes D outside Visual FoxPro,
        // which is why ExpectedCopy cuts those values to the date.
        EXPECT_EQ(types["IINT"], "IINT N 11 0");
        EXPECT_EQ(types["BDBL"], "BDBL N 20 2");
        EXPECT_EQ(types["YCUR"], "YCUR N 20 4");
        EXPECT_EQ(types["TSTAMP"],
                  f.type == TCreateDbfType::VFP3 ? "TSTAMP T 8 0" : "TSTAMP D 8 0");
      }

      const TPeerValues copied = ReadWithDbfread(path, skip);
      for (const TSourceField& field : SourceFields()) {
        const auto from = expected.find(field.name);
        // Fields the kind filter kept out of this source are absent from the reference and are not
        // compared.
        if (from == expected.end()) continue;
        // The exact copy into dBase III drops F, as the structure check above shows, so there is
        // nothing to compare.
        if (field.type == 'F' && s.exact && f.type == TCreateDbfType::DbaseIII) continue;
        for (int r = 1; r <= 3; ++r) {
          SCOPED_TRACE(std::string(field.name) + " record " + std::to_string(r));
          const auto to = copied.find(field.name);
          // A field missing from the copy counts as "(none)", matching what ExpectedCopy gives for
          // G in dBase flavours; at() throws if a record is missing.
          const std::string value = to == copied.end() ? "(none)" : to->second.at(r);
          // A blank L field reads as false through the dataset, which the generic copy goes
          // through; the exact copy moves the byte itself.
          const std::string& original = from->second.at(r);
          // Here the blank second LFLAG record must read "F" rather than blank.
          if (!s.exact && field.type == 'L' && original.empty()) {
            EXPECT_EQ(value, "F");
            continue;
          }
          const std::string expectedValue = ExpectedCopy(f.type, field.type, original);
          // dbfread takes the dBase IV block header's length (which counts the 8 header bytes)
          // as the data length, so it returns up to 8 bytes that follow the memo.
          if (f.type == TCreateDbfType::DbaseIV && field.type == 'M') {
            // Compares only the expected prefix, and bounds the tail at 16 extra characters.
            EXPECT_EQ(value.substr(0, expectedValue.size()), expectedValue);
            EXPECT_LE(value.size(), expectedValue.size() + 16);
            continue;
          }
          EXPECT_EQ(value, expectedValue);
        }
      }
    }
  }
}

// S string(10), "order-no" integer, SI smallint, F float, CUR currency, L Boolean, D date, DT
// date-time, M memo, PIC blob, "--" string(3).
std::unique_ptr<TMemDataSet> MakeMemSource() {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("S", TFieldType::ftString, 10);
  data->FieldDefs().Add("order-no", TFieldType::ftInteger);
  data->FieldDefs().Add("SI", TFieldType::ftSmallint);
  data->FieldDefs().Add("F", TFieldType::ftFloat);
  data->FieldDefs().Add("CUR", TFieldType::ftCurrency);
  data->FieldDefs().Add("L", TFieldType::ftBoolean);
  data->FieldDefs().Add("D", TFieldType::ftDate);
  data->FieldDefs().Add("DT", TFieldType::ftDateTime);
  data->FieldDefs().Add("M", TFieldType::ftMemo);
  data->FieldDefs().Add("PIC", TFieldType::ftBlob);
  data->FieldDefs().Add("--", TFieldType::ftString, 3);
  data->Open();
  const double day = 45323.5;  // 2024-02-01 12:00
  // -2147483647 - 1 produces the smallest int without writing 2147483648, which does not fit in
  // int. -32768 and 32767 are the smallint limits.
  test::AddRow(*data,
               {TValue("Smith \xC3\xA9  "), TValue(-2147483647 - 1), TValue(-32768), TValue(1234.5),
                TValue(12.3456), TValue(true), TValue::DateTime(day), TValue::DateTime(day),
                TValue("memo\r\ntext"), TValue("\x01\x02"), TValue("abc")});
  // A row of empty TValues is a null in every field; each copy must read back blank.
  test::AddRow(*data, {TValue(), TValue(), TValue(), TValue(), TValue(), TValue(), TValue(),
                       TValue(), TValue(), TValue(), TValue()});
  // Date-time 1.0 and 2.75 check the day offset and the fraction: 2.75 is expected back as
  // 1900-01-01 18:00:00, since 0.75 of a day is 18 hours.
  test::AddRow(*data, {TValue("x"), TValue(7), TValue(32767), TValue(-0.25), TValue(-1.0),
                       TValue(false), TValue::DateTime(1.0), TValue::DateTime(2.75),
                       TValue(std::string(600, 'm')), TValue(), TValue("d")});
  // Leaves the cursor on the first row.
  data->First();
  return data;
}

TEST_F(TxbCopyToDBFTest, InMemoryDataSetCopiesThroughTheTypeMapping) {
  auto data = MakeMemSource();
  // VFP3 can hold every source type, so all 11 fields are expected in the structure.
  ASSERT_EQ(Copy(*data, "MEM", TCreateDbfType::VFP3), "");
  EXPECT_EQ(FCopy->RecordsCopied(), 3);
  // SourceFields reports the dataset's own names, while the table gets legal ones: "order-no"
  // becomes ORDERNO, and "--", which has no usable characters, becomes FIELD10.
  EXPECT_EQ(FCopy->SourceFields(), (std::vector<std::string>{"S", "order-no", "SI", "F", "CUR", "L",
                                                             "D", "DT", "M", "PIC", "--"}));
  FCopy->SetActive(false);
  const std::string path = FDir.File("MEM.DBF");
  // Integer maps to N 11 0, smallint to N 6 0, currency to N 20 4, and the float is sized from its
  // values to N 14 2. Blob maps to a general field, and date-time stays T in Visual FoxPro.
  EXPECT_EQ(Structure(path),
            (std::vector<std::string>{"S C 10 0", "ORDERNO N 11 0", "SI N 6 0", "F N 14 2",
                                      "CUR N 20 4", "L L 1 0", "D D 8 0", "DT T 8 0", "M M 4 0",
                                      "PIC G 4 0", "FIELD10 C 3 0"}));
  std::string skip;
  const TPeerValues v = ReadWithDbfread(path, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const std::map<std::string, std::vector<std::string>> expected = {
      {"S", {"Smith \xC3\xA9", "", "x"}},
      {"ORDERNO", {"-2147483648.000000", "", "7.000000"}},
      {"SI", {"-32768.000000", "", "32767.000000"}},
      {"F", {"1234.500000", "", "-0.250000"}},
      {"CUR", {"12.345600", "", "-1.000000"}},
      {"L", {"T", "", "F"}},
      {"D", {"2024-02-01", "", "1899-12-31"}},
      {"DT", {"2024-02-01 12:00:00", "", "1900-01-01 18:00:00"}},
      {"M", {Hex("memo\r\ntext"), "", Hex(std::string(600, 'm'))}},
      {"PIC", {Hex("\x01\x02"), "", ""}},
      {"FIELD10", {"abc", "", "d"}},
  };
  // values holds the three records in order, so record r is element r - 1.
  for (const auto& [field, values] : expected)
    for (int r = 1; r <= 3; ++r) {
      SCOPED_TRACE(field + " record " + std::to_string(r));
      EXPECT_EQ(v.at(field).at(r), values[static_cast<size_t>(r - 1)]);
    }
}

TEST_F(TxbCopyToDBFTest, DateTimeBecomesDateAndUnsupportedTypesAreLeftOut) {
  auto data = MakeMemSource();
  // With IgnoreUFType off, the blob field cannot go into dBase III, so the copy fails and must
  // leave no file behind.
  EXPECT_EQ(Copy(*data, "NOIGN", TCreateDbfType::DbaseIII,
                 [](TxbCopyToDBF& c) { c.IgnoreUFType = false; }),
            "Error of copying to DBF:\rField type PIC is not supported");
  EXPECT_FALSE(Exists(FDir.File("NOIGN.DBF")));
  // With the default, PIC is left out and DT becomes D, giving ten fields instead of eleven.
  ASSERT_EQ(Copy(*data, "D3", TCreateDbfType::DbaseIII), "");
  FCopy->SetActive(false);
  EXPECT_EQ(
      Structure(FDir.File("D3.DBF")),
      (std::vector<std::string>{"S C 10 0", "ORDERNO N 11 0", "SI N 6 0", "F N 14 2", "CUR N 20 4",
                                "L L 1 0", "D D 8 0", "DT D 8 0", "M M 10 0", "FIELD10 C 3 0"}));
  std::string skip;
  const TPeerValues v = ReadWithDbfread(FDir.File("D3.DBF"), skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  // Only the date of each date-time survives: 45323.5 reads as 2024-02-01, and 2.75 as 1900-01-01.
  EXPECT_EQ(v.at("DT").at(1), "2024-02-01");
  EXPECT_EQ(v.at("DT").at(3), "1900-01-01");
}

TEST_F(TxbCopyToDBFTest, SelectionCopiesExactlyTheSelectedRowsInListOrder) {
  auto data = test::MakeNumbered({1, 2, 3, 4, 5, 6});
  TDataSource source;
  source.SetDataSet(data.get());
  TBookmarkList selection(source);
  // Selected in the order 5, 2, 4; the copy must follow record order, not selection order.
  for (int id : {5, 2, 4}) {
    ASSERT_TRUE(data->Locate("ID", {TValue(id)}, {}));
    selection.SetCurrentRowSelected(true);
  }
  // Parks the cursor on ID 2, which must be current again after the copy.
  data->First();
  data->Next();
  ASSERT_EQ(Copy(*data, "SEL", TCreateDbfType::FoxPro2,
                 [&](TxbCopyToDBF& c) { c.Selection = &selection; }),
            "");
  EXPECT_EQ(data->FieldByName("ID").AsInteger(), 2);
  std::vector<int64_t> ids;
  for (FTarget->First(); !FTarget->Eof(); FTarget->Next())
    ids.push_back(FTarget->FieldByName("ID").AsInteger());
  EXPECT_EQ(ids, (std::vector<int64_t>{2, 4, 5}));  // the list keeps record order
}

TEST_F(TxbCopyToDBFTest, NumericWidthsAreSampledOrSet) {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("PLAIN", TFieldType::ftFloat);
  data->FieldDefs().Add("PRICE", TFieldType::ftFloat);
  data->Open();
  data->FieldByName("PLAIN").SetDisplayWidth(7);
  data->FieldByName("PRICE").SetDisplayWidth(8);
  // PLAIN holds whole numbers 0, 3, ..., 297, and PRICE holds i + 0.25 up to 99.25. The sampled
  // widths are N 8 0 and N 12 2.
  for (int i = 0; i < 100; ++i)
    test::AddRow(*data, {TValue(static_cast<double>(i * 3)), TValue(i + 0.25)});
  ASSERT_EQ(Copy(*data, "SAMPLED", TCreateDbfType::FoxPro2), "");
  FCopy->SetActive(false);
  EXPECT_EQ(Structure(FDir.File("SAMPLED.DBF")),
            (std::vector<std::string>{"PLAIN N 8 0", "PRICE N 12 2"}));

  // SetNumericSize and SetNumericDec override sampling for every float field, so both get N 12 2.
  ASSERT_EQ(Copy(*data, "SET", TCreateDbfType::FoxPro2,
                 [](TxbCopyToDBF& c) {
                   c.SetNumericSize(12);
                   c.SetNumericDec(2);
                 }),
            "");
  FCopy->SetActive(false);
  EXPECT_EQ(Structure(FDir.File("SET.DBF")),
            (std::vector<std::string>{"PLAIN N 12 2", "PRICE N 12 2"}));
  // The setters check at once: a width above 16 is refused, and with size 12, decimals of 11 meet
  // NumericDec >= NumericSize - 1 and are refused too.
  EXPECT_EQ(ErrorOf([&] { FCopy->SetNumericSize(17); }), "Width numeric field <= 16");
  EXPECT_EQ(ErrorOf([&] { FCopy->SetNumericDec(11); }), "NumericDec >= NumericSize - 1");

  // A value wider than the set size fails the copy and leaves no table.
  ASSERT_EQ(
      Copy(*data, "NARROW", TCreateDbfType::FoxPro2, [](TxbCopyToDBF& c) { c.SetNumericSize(2); }),
      "Error of copying to DBF:\rField PLAIN conversion error\r102 does not fit in N(2,0); "
      "choose a wider numeric size");
  EXPECT_FALSE(Exists(FDir.File("NARROW.DBF")));
  // Neither the table nor a working file with the ".orvane-copy" suffix may remain after the
  // failure.
  EXPECT_FALSE(Exists(FDir.File("NARROW.DBF.orvane-copy")));
}

TEST_F(TxbCopyToDBFTest, EmptySourceGetsWideNumbersAndStructureOnlyCopiesNothing) {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("AMOUNT", TFieldType::ftFloat);
  data->Open();
  // With no rows to sample, the float gets the wide default N 20 2.
  ASSERT_EQ(Copy(*data, "EMPTY", TCreateDbfType::DbaseIV), "");
  EXPECT_EQ(FTarget->RecordCount(), 0);
  FCopy->SetActive(false);
  EXPECT_EQ(Structure(FDir.File("EMPTY.DBF")), std::vector<std::string>{"AMOUNT N 20 2"});

  auto full = MakeMemSource();
  // StructureOnly leaves the copy inactive but the target open, with all 11 fields and no records.
  ASSERT_EQ(
      Copy(*full, "STRUCT", TCreateDbfType::VFP3, [](TxbCopyToDBF& c) { c.StructureOnly = true; }),
      "");
  EXPECT_FALSE(FCopy->Active());
  ASSERT_TRUE(FTarget->Active());
  EXPECT_EQ(FTarget->RecordCount(), 0);
  EXPECT_EQ(FTarget->FieldCount(), 11);
}

TEST_F(TxbCopyToDBFTest, CancelledCopyLeavesTheOldTableAsItWas) {
  auto data = test::MakeNumbered({1, 2, 3, 4, 5});
  test::WriteFileText(FDir.File("OLD.DBF"), "the old table");
  TScriptedSink sink;
  // The third poll reports Esc. The sink's default answer of yes to "Cancel work?" stops the copy
  // after two records.
  sink.EscAtPoll = 3;
  ASSERT_EQ(Copy(*data, "OLD", TCreateDbfType::VFP3, [&](TxbCopyToDBF& c) { c.Progress = &sink; }),
            "");
  EXPECT_EQ(sink.Questions, std::vector<std::string>{"ESC key was pressed. Cancel work?"});
  EXPECT_TRUE(FCopy->Cancelled());
  EXPECT_FALSE(FCopy->Active());
  EXPECT_EQ(FCopy->RecordsCopied(), 2);
  EXPECT_FALSE(FTarget->Active());
  // The old file keeps its text, and no working file is left, so a cancelled copy never replaces
  // the table.
  EXPECT_EQ(test::ReadFileText(FDir.File("OLD.DBF")), "the old table");
  EXPECT_FALSE(Exists(FDir.File("OLD.DBF.orvane-copy")));
}

TEST_F(TxbCopyToDBFTest, MissingPartsAreReported) {
  auto data = test::MakeNumbered({1});
  // Missing parts are reported in order: the table, its name, then the dataset. Each message
  // carries the "Error of copying to DBF:" prefix and a carriage return.
  TxbCopyToDBF copy;
  EXPECT_EQ(ErrorOf([&] { copy.Execute(false); }),
            "Error of copying to DBF:\rA table is not assigned to this object");
  TxbTable target;
  copy.DbfTable = &target;
  EXPECT_EQ(ErrorOf([&] { copy.Execute(false); }), "Error of copying to DBF:\rTable name missing");
  target.SetTableName("T");
  EXPECT_EQ(ErrorOf([&] { copy.Execute(false); }),
            "Error of copying to DBF:\rA dataset is not assigned to reading for TxbCopyToDBF");
}

// Zero is a value and blanks are none: a copy keeps each as it is, in every flavour, as the
// peer reads it back (0 as 0.000000, a blank number as no value).
TEST_F(TxbCopyToDBFTest, ZerosStayZerosAndBlanksStayBlank) {
  test::TDbfLayout layout;
  layout.Fields = {{"AMOUNT", 'N', 6, 2}, {"QTY", 'N', 3, 0}};
  // Each record string holds the one-byte deletion mark, then AMOUNT's 6 characters and QTY's 3.
  // Record 1 holds zeros, record 2 is all blank, and record 3 holds -1.50 and 12.
  layout.Records = {"   0.00  0", "          ", "  -1.50 12"};
  test::WriteDbf(FDir.File("SRC.DBF"), layout);
  TxbTable source;
  source.SetDatabaseName(FDir.Path());
  // The name is given with its extension here, and Open still finds SRC.DBF.
  source.SetTableName("SRC.DBF");
  source.Open();
  for (const TFlavourCase& flavour : kFlavours) {
    SCOPED_TRACE(flavour.name);
    // The same open source is copied into each flavour; each copy's file name is the flavour's
    // short name.
    ASSERT_EQ(Copy(source, flavour.name, flavour.type), "");
    std::string skip;
    const TPeerValues copied = ReadWithDbfread(FDir.File(std::string(flavour.name) + ".DBF"), skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(copied.at("AMOUNT"),
              (std::map<int, std::string>{{1, "0.000000"}, {2, ""}, {3, "-1.500000"}}));
    EXPECT_EQ(copied.at("QTY"),
              (std::map<int, std::string>{{1, "0.000000"}, {2, ""}, {3, "12.000000"}}));
  }
}

// A copy written over an old table takes the place of its memo file and production index.
TEST_F(TxbCopyToDBFTest, CopyOverATableRemovesItsOldMemoAndIndex) {
  auto data = test::MakeNumbered({1, 2});
  test::WriteFileText(FDir.File("OLD.DBF"), "the old table");
  // OLD.FPT, old.cdx and OLD.MDX belong to the old table, whatever the case of their names.
  // OLDER.CDX belongs to another name and must stay.
  for (const char* stale : {"OLD.FPT", "old.cdx", "OLD.MDX", "OLDER.CDX"})
    test::WriteFileText(FDir.File(stale), "stale");
  ASSERT_EQ(
      Copy(*data, "OLD", TCreateDbfType::VFP3, [](TxbCopyToDBF& c) { c.AutoOverwrite = true; }),
      "");
  EXPECT_FALSE(Exists(FDir.File("OLD.FPT")));
  EXPECT_FALSE(Exists(FDir.File("old.cdx")));
  EXPECT_FALSE(Exists(FDir.File("OLD.MDX")));
  EXPECT_TRUE(Exists(FDir.File("OLDER.CDX")));
  EXPECT_EQ(FCopy->RecordsCopied(), 2);
}

// A Visual FoxPro table with varchar, varbinary, blob and nullable fields: NAME V(20) null,
// RAW Q(8), PIC W null, AMOUNT N(8,2) null, CODE C(5). Records: values; nulls and empties;
// an empty text that is not null, a full varbinary, no blob and a zero.
std::string MakeVarTable(const test::TempDir& dir) {
  TxbTable table;
  table.SetDatabaseName(dir.Path());
  table.SetTableName("VARS");
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::VFP3;
  // A fifth part "N" makes the field nullable. Field numbers 1 to 5 used below follow this order:
  // NAME, RAW, PIC, AMOUNT, CODE.
  create.CreateFields = {"NAME;V;20;0;N", "RAW;Q;8;0", "PIC;W;4;0;N", "AMOUNT;N;8;2;N",
                         "CODE;C;5;0"};
  EXPECT_EQ(ErrorOf([&] { create.Execute(); }), "");
  // Closes the dataset so TxbFoxFile can open the file for writing the records directly.
  table.Close();
  const std::string path = dir.File("VARS.DBF");
  TxbFoxFile t(path, false, true);
  const std::string pic("\x89PNG\x00\x01", 6);
  t.BlankRecord();
  t.SetRaw(1, "short");
  t.SetRaw(2, std::string("\x00\x01\xFF", 3));
  t.WriteMemo(3, pic.data(), static_cast<int64_t>(pic.size()));
  t.SetNumber(4, 1.5);
  t.SetRaw(5, "A");
  t.AppendRecord();
  t.BlankRecord();
  // Record 2 holds nulls in NAME, PIC and AMOUNT, with an empty RAW and CODE "B".
  t.SetNull(1, true);
  t.SetNull(3, true);
  t.SetNull(4, true);
  t.SetRaw(5, "B");
  t.AppendRecord();
  t.BlankRecord();
  // Record 3 fills RAW to its full 8 bytes, stores 0 in AMOUNT (a value, not a null) and leaves
  // NAME empty but not null.
  t.SetRaw(2, "12345678");
  t.SetNumber(4, 0);
  t.AppendRecord();
  return path;
}

// What a field of a table is: "<type> <length> <decimals>" and " null" when it takes null.
std::string FieldShape(TxbFoxFile& t, int n) {
  // Flag bit 0x02 is read as the nullable mark, which gives the " null" suffix; for example "N 12
  // 2 null".
  const TxbFieldDesc& d = *t.FieldDesc(n);
  return std::string(1, d.FileType) + " " + std::to_string(d.Length) + " " +
         std::to_string(d.Decimals) + ((d.Flags & 0x02) != 0 ? " null" : "");
}

// Varchar, varbinary, blob and nullable fields keep their type, length and null flags in a
// Visual FoxPro copy, and every value, null and empty value stays as it was; the fields the
// peer reads (it has no V, Q or W) read back equal.
TEST_F(TxbCopyToDBFTest, VisualFoxProVarFieldsAndNullsKeepTheirTypes) {
  MakeVarTable(FDir);
  TxbTable source;
  source.SetDatabaseName(FDir.Path());
  source.SetTableName("VARS");
  source.Open();
  ASSERT_EQ(Copy(source, "COPY", TCreateDbfType::VFP3), "");
  FCopy->SetActive(false);
  EXPECT_EQ(FCopy->RecordsCopied(), 3);

  TxbFoxFile t(FDir.File("COPY.DBF"), true, false);
  // Every shape is kept except AMOUNT, whose N(8,2) is resampled to 12 wide, as for any copied
  // number.
  const std::vector<std::string> shapes = {"V 20 0 null", "Q 8 0", "W 4 0 null", "N 12 2 null",
                                           "C 5 0"};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(FieldShape(t, n), shapes[static_cast<size_t>(n - 1)]);
  struct TRow {
    std::string name;
    bool nameNull;
    std::string raw;
    std::string pic;
    bool picNull;
    bool amountNull;
  };
  const TRow rows[] = {{"short", false, std::string("\x00\x01\xFF", 3),
                        std::string("\x89PNG\x00\x01", 6), false, false},
                       {"", true, "", "", true, true},
                       {"", false, "12345678", "", false, false}};
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    const TRow& row = rows[r - 1];
    // Records are 1-based in TxbFoxFile.
    t.GoTo(r);
    EXPECT_EQ(t.GetRaw(1), row.name);
    EXPECT_EQ(t.IsNull(1), row.nameNull);
    EXPECT_EQ(t.GetBytes(2), row.raw);
    EXPECT_EQ(t.ReadMemoBytes(3), row.pic);
    EXPECT_EQ(t.IsNull(3), row.picNull);
    EXPECT_EQ(t.IsNull(4), row.amountNull);
  }
  // The peer knows no V, Q or W fields: it reads a copy of the other two, whose nullable
  // AMOUNT keeps its null flag there too.
  for (const char* name : {"NAME", "RAW", "PIC"}) source.FieldByName(name).SetVisible(false);
  ASSERT_EQ(Copy(source, "PEER", TCreateDbfType::VFP3), "");
  FCopy->SetActive(false);
  {
    TxbFoxFile peer(FDir.File("PEER.DBF"), true, false);
    EXPECT_EQ(FieldShape(peer, 1), "N 12 2 null");  // the width sampled as for any number
    peer.GoTo(2);
    // The null of record 2 must survive in the copy's own null flag, not only as a blank.
    EXPECT_TRUE(peer.IsNull(1));
  }
  std::string skip;
  const TPeerValues copied = ReadWithDbfread(FDir.File("PEER.DBF"), skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  EXPECT_EQ(copied.at("AMOUNT"),
            (std::map<int, std::string>{{1, "1.500000"}, {2, ""}, {3, "0.000000"}}));
  // CODE of record 3 was never set, so it reads back blank.
  EXPECT_EQ(copied.at("CODE"), (std::map<int, std::string>{{1, "A"}, {2, "B"}, {3, ""}}));
}

// In the other flavours the mapping of the types holds: V becomes C, Q and W general fields.
TEST_F(TxbCopyToDBFTest, VarFieldsMapToClassicTypesInFoxPro2) {
  MakeVarTable(FDir);
  TxbTable source;
  source.SetDatabaseName(FDir.Path());
  source.SetTableName("VARS");
  source.Open();
  ASSERT_EQ(Copy(source, "F2", TCreateDbfType::FoxPro2), "");
  FCopy->SetActive(false);
  TxbFoxFile t(FDir.File("F2.DBF"), true, false);
  // In FoxPro 2, V keeps its length as C 20, and Q becomes a general field whose bytes move into
  // the memo file.
  EXPECT_EQ(FieldShape(t, 1), "C 20 0");
  EXPECT_EQ(FieldShape(t, 2), "G 10 0");
  t.GoTo(1);
  EXPECT_EQ(t.GetDisplay(1), "short");
  EXPECT_EQ(t.ReadMemoBytes(2), std::string("\x00\x01\xFF", 3));
}

// The dataset writes a varbinary value into the record (not into the memo file), refuses one
// longer than the field, and shows varbinary and blob values by their length.
TEST_F(TxbCopyToDBFTest, DatasetWritesAndShowsVarbinaryAndBlobValues) {
  MakeVarTable(FDir);
  TxbTable table;
  table.SetDatabaseName(FDir.Path());
  table.SetTableName("VARS");
  table.Open();
  // Varbinary and blob values display as their byte counts: RAW holds 3 bytes and PIC 6.
  EXPECT_EQ(table.FieldByName("RAW").DisplayText(), "3");
  EXPECT_EQ(table.FieldByName("PIC").DisplayText(), "6");
  table.Next();
  EXPECT_EQ(table.FieldByName("PIC").DisplayText(), "");  // null
  table.First();
  table.Edit();
  // The value holds a zero byte, so the whole string must be stored, not just the bytes before the
  // zero.
  table.FieldByName("RAW").SetAsString(std::string("\x07\x00\x08", 3));
  table.Post();
  EXPECT_EQ(table.FieldByName("RAW").AsString(), std::string("\x07\x00\x08", 3));
  table.Edit();
  // Nine bytes exceed RAW's 8, so setting the value throws before Post.
  EXPECT_EQ(ErrorOf([&] { table.FieldByName("RAW").SetAsString("123456789"); }),
            "9 bytes do not fit in field RAW of 8 bytes");
  // Cancels the edit left open by the failed set, so Close has no pending change.
  table.Cancel();
  table.Close();
  // Reading the file directly shows the posted bytes sit in the record itself.
  TxbFoxFile t(FDir.File("VARS.DBF"), true, false);
  t.GoTo(1);
  EXPECT_EQ(t.GetBytes(2), std::string("\x07\x00\x08", 3));
}

// Importing into a table of the same structure keeps varbinary and blob values and the null
// flags of the fields that are not text (to a dataset an empty text is a null text).
TEST_F(TxbCopyToDBFTest, ImportKeepsVarbinaryBlobAndNulls) {
  MakeVarTable(FDir);
  TxbTable source;
  source.SetDatabaseName(FDir.Path());
  source.SetTableName("VARS");
  source.Open();
  // StructureOnly gives an empty table with the source's structure, into which TransferDataSet
  // then moves all three rows.
  ASSERT_EQ(
      Copy(source, "DEST", TCreateDbfType::VFP3, [](TxbCopyToDBF& c) { c.StructureOnly = true; }),
      "");
  EXPECT_EQ(TransferDataSet(&source, FTarget.get(), nullptr, "", "", nullptr), 3);
  // Closes the target so TxbFoxFile reads what was written to the file.
  FTarget->Close();
  TxbFoxFile t(FDir.File("DEST.DBF"), true, false);
  t.GoTo(1);
  EXPECT_EQ(t.GetRaw(1), "short");
  EXPECT_EQ(t.GetBytes(2), std::string("\x00\x01\xFF", 3));
  EXPECT_EQ(t.ReadMemoBytes(3), std::string("\x89PNG\x00\x01", 6));
  t.GoTo(2);
  EXPECT_TRUE(t.IsNull(3));
  EXPECT_TRUE(t.IsNull(4));
  EXPECT_EQ(t.GetDisplay(5), "B");
  t.GoTo(3);
  EXPECT_EQ(t.GetBytes(2), "12345678");
  // A zero in AMOUNT must stay a value after the transfer, not turn into a null.
  EXPECT_FALSE(t.IsNull(4));
  EXPECT_EQ(t.GetNumber(4), 0);
}

}  // namespace
}  // namespace orvane
