// The structure editor and the index manager, driven offscreen: tables of every flavour read
// back by python3-dbfread, a modify of a table with memos and tags checked record by record and
// by the command line's index check, a failing modify that leaves the files byte for byte, and
// tags of every index kind made and dropped.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "dataset/field.h"
#include "dataset/table_create.h"
#include "dataset/table_restructure.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "dialogs/index_dialog.h"
#include "dialogs/index_files_dialog.h"
#include "dialogs/struct_dialog.h"
#include "engine/index/index_tag.h"
#include "settings/keyed_texts.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Drives the structure editor (TfmStruct), the index manager (TfmIndex) and the index-file picker
// (TxBaseInd) offscreen under QTest. TRecordedQuestions takes each question, note and error the
// dialogs raise, so every test can assert on the texts afterwards. MakeSample builds a FoxPro 2
// table with memos, three .CDX tags and deleted records, which the modify, failure and index tests
// start from; OpenTable reopens it exclusively. Outside readers are run through test::RunCommand:
// Peer runs a python3 snippet, and the modify test also runs the command line's index check and
// two readback scripts, skipping a reader that cannot run. Each slot works in its own
// test::TempDir.
class TRecordedQuestions : public TCodePageQuestions {
 public:
  // Keeps the question in Asked and returns Answer, which no test here changes, so every
  // confirmation goes ahead.
  bool AskYesNo(const std::string& text) override {
    Asked.push_back(text);
    return Answer;
  }
  void ShowInfo(const std::string& text) override { Infos.push_back(text); }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  bool Answer = true;
  // An empty Errors after CreateDbf, ModifyDbf or AddTag is how the tests tell that the step
  // succeeded.
  std::vector<std::string> Asked, Infos, Errors;
};

// Waits for the window to be exposed so grab() renders the shown widget, creates
// ORVANE_SCREENSHOT_DIR if needed and saves the image there; a failed wait or save is recorded as
// a failure of the calling test.
void SaveScreenshot(QWidget& dialog, const char* name) {
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/" + name;
  QVERIFY(dialog.grab().save(file));
}

// Opens path exclusively in table.
void OpenTable(TxbTable& table, const std::string& path) {
  // The directory becomes the database name and the bare file name, extension included, the table
  // name.
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetExclusive(true);
  table.Open();
}

// A FoxPro 2 table of `count` records: ID N(6), NAME C(20), QTY C(8) holding digits, BORN D,
// OK L, NOTES M; tags ID, NAME (FOR OK, descending) and UPPER(NAME)+STR(ID,6) in its .CDX; every
// 7th record deleted.
void MakeSample(const std::string& path, int count) {
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetExclusive(true);
  table.SetAutoFlush(false);
  TxbTableCreate create;
  create.CreateFields = {"ID;N;6;0",   "NAME;C;20;0", "QTY;C;8;0",
                         "BORN;D;8;0", "OK;L;1;0",    "NOTES;M;10;0"};
  create.DbfTable = &table;
  create.DbfType = TCreateDbfType::FoxPro2;
  create.CodePage = 1252;
  create.Execute();
  for (int i = 1; i <= count; ++i) {
    table.Append();
    table.SetFieldTyped("ID", std::to_string(i));
    // Names run downward: record i holds "Name " + (count - i), so with count 3 the records read
    // Name 2, Name 1, Name 0 and the NAME tag orders them opposite to ID.
    table.SetFieldTyped("NAME", "Name " + std::to_string(count - i));
    table.SetFieldTyped("QTY", std::to_string(i * 3));
    // The day is 10 + i % 18, so it stays within 10..27; for i = 8 the date is 2001-02-18.
    table.SetFieldTyped("BORN", "2001-02-" + std::to_string(10 + i % 18));
    table.SetFieldTyped("OK", i % 2 ? "T" : "F");
    // Records whose number divides by 3 get no memo and keep NOTES empty, which the modify test
    // checks record by record.
    if (i % 3) table.SetFieldTyped("NOTES", "memo of " + std::to_string(i));
    table.Post();
    // Delete right after Post marks the record just written; with 10000 records that is 1428
    // deleted ones.
    if (i % 7 == 0) table.Delete();
  }
  // All three tags go into one compound file named after the table, e.g. orders.cdx beside
  // orders.dbf.
  const std::string cdx = fs::path(path).replace_extension(".cdx").string();
  AddIndexTag(table, cdx, {cdx, "ID", "ID", "", false, true, 1});
  // The NAME tag carries OK as its FOR expression, which the modify test later expects to survive
  // the rename of NAME.
  AddIndexTag(table, cdx, {cdx, "NAME", "NAME", "OK", false, false, 1});
  AddIndexTag(table, cdx, {cdx, "NAMEQTY", "UPPER(NAME)+STR(ID,6)", "", false, true, 1});
  table.Close();
}

// stderr is merged into the output and the exit status is dropped, so callers judge by the text,
// such as a "No module" message; the script is wrapped in single quotes and must contain none
// itself.
std::string Peer(const std::string& script) {
  std::string out;
  test::RunCommand("/usr/bin/python3 -c '" + script + "' 2>&1", &out);
  return out;
}

}  // namespace

// QTest runs each private slot as one test; FTexts is the keyed-text set every dialog here is
// built with.
class TStructureDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void RulesRefuseAndAdjustAsTyped();
  void CreateEveryFlavourReadByDbfread();
  void CreateRefusesTheOpenTableItself();
  void ModifyCarriesRecordsMemosAndTags();
  void FailingConversionLeavesFilesByteIdentical();
  void IndexManagerMakesAndDropsTagsOfEveryKind();
  void IndexManagerShowsTheCompilersMessage();
  void IndexFileSelectionMovesNamesOnce();

 private:
  TKeyedTexts FTexts;
};

// Checks the field rules without a dialog: AcceptFieldType edits the row in place and returns
// whether the type is allowed, AcceptFieldName returns the upper-cased name or an empty string
// when it refuses.
void TStructureDialogsTest::RulesRefuseAndAdjustAsTyped() {
  TStructRow row{"AMOUNT", 'C', 12, 0, "AMOUNT", 'C', 12, 0};
  QVERIFY(AcceptFieldType(row, 'f', TCreateDbfType::VFP3));
  QCOMPARE(row.Type, 'N');  // F is taken as N
  QCOMPARE(row.Length, 12);
  QVERIFY(!AcceptFieldType(row, 'B', TCreateDbfType::VFP3));  // an existing field never becomes B
  TStructRow date{"BORN", 'D', 8, 0, "BORN", 'D', 8, 0};
  QVERIFY(!AcceptFieldType(date, 'L', TCreateDbfType::VFP3));
  // A date may become C, which gets length 10, but not L.
  QVERIFY(AcceptFieldType(date, 'C', TCreateDbfType::VFP3));
  QCOMPARE(date.Length, 10);
  // A default row: the length a memo gets depends on the flavour, 10 in dBase III and 4 in Visual
  // FoxPro 3.
  TStructRow fresh;
  QVERIFY(!AcceptFieldType(fresh, 'I', TCreateDbfType::DbaseIII));  // not a dBase III type
  QVERIFY(AcceptFieldType(fresh, 'M', TCreateDbfType::DbaseIII));
  QCOMPARE(fresh.Length, 10);
  QVERIFY(AcceptFieldType(fresh, 'M', TCreateDbfType::VFP3));
  QCOMPARE(fresh.Length, 4);
  // Lower case is upper-cased; a leading digit, a hyphen or more than ten characters (ELEVENCHARS
  // has eleven) gives an empty string.
  QCOMPARE(AcceptFieldName("qty_2"), std::string("QTY_2"));
  QCOMPARE(AcceptFieldName("2QTY"), std::string());
  QCOMPARE(AcceptFieldName("A-B"), std::string());
  QCOMPARE(AcceptFieldName("ELEVENCHARS"), std::string());
  TStructRow number{"N", 'N', 5, 0, "", '*', 0, 0};
  // A dBase III number is allowed up to length 20.
  QVERIFY(SizeAllowed(number, 20, TCreateDbfType::DbaseIII));
  QVERIFY(!SizeAllowed(number, 21, TCreateDbfType::DbaseIII));
  // With length 5 three decimals are accepted.
  QVERIFY(DecimalsAllowed(number, 3));
  QVERIFY(!DecimalsAllowed(number, 4));  // no room for the point
}

// Builds a table of each flavour with one field of every type it allows, reads it back through
// dbfread, and compares the version byte, the record count 0 and the name:type list.
void TStructureDialogsTest::CreateEveryFlavourReadByDbfread() {
  test::TempDir dir;
  struct TCase {
    int Flavour;
    const char* Letters;  // every type the flavour allows
    const char* Version;  // dbfread's dbversion byte
  };
  // Flavour is the index chosen in cboDbfType; only flavour 3 takes null values and is checked
  // again through the engine.
  const TCase cases[] = {{0, "CNDLM", "0x83"},
                         {1, "CNFDLM", "0x8b"},
                         {2, "CNFDLMG", "0xf5"},
                         {3, "CNFDLMGIBYTVQW", "0x30"}};
  for (const TCase& c : cases) {
    TRecordedQuestions questions;
    TfmStruct dialog(nullptr, false, true, FTexts, nullptr, &questions);
    dialog.findChild<QComboBox*>("cboDbfType")->setCurrentIndex(c.Flavour);
    auto* grid = dialog.findChild<QTableWidget*>("grdStru");
    // Brings the grid down to one row: a row is inserted first, then the top row is deleted until
    // one remains, and the loop below fills that row with the first letter.
    dialog.InsertRow();
    while (grid->rowCount() > 1) {
      grid->setCurrentCell(0, 0);
      dialog.DeleteRow();
    }
    std::string expected;
    for (int i = 0; c.Letters[i]; ++i) {
      const char letter = c.Letters[i];
      // Each letter after the first adds a row at the end; r is always the last row.
      if (i > 0) dialog.InsertRow();
      const int r = grid->rowCount() - 1;
      // Column 0 is the name, 1 the type, 3 the decimals; N and F get two decimals.
      QVERIFY(dialog.EditCell(r, 0, QString("F_%1").arg(QChar(letter))));
      QVERIFY(dialog.EditCell(r, 1, QString(QChar(letter))));
      if (letter == 'N' || letter == 'F') QVERIFY(dialog.EditCell(r, 3, "2"));
      // F is stored as N, so for flavour 1 the text begins "F_C:C F_N:N F_F:N ".
      expected += std::string("F_") + letter + ":" + (letter == 'F' ? 'N' : letter) + " ";
    }
    // Only Visual FoxPro fields take null values; its V, Q and nullable fields share the hidden
    // _NullFlags field.
    QCOMPARE(dialog.EditCell(0, 4, "Y"), c.Flavour == 3);
    // The hidden field comes after the visible ones, so it is appended last.
    if (c.Flavour == 3) expected += "_NullFlags:0";
    const std::string file = dir.File("flavour" + std::to_string(c.Flavour) + ".dbf");
    // AskFileName supplies the target so CreateDbf writes to file without showing a file dialog.
    dialog.AskFileName = [&] { return file; };
    QVERIFY(dialog.findChild<QPushButton*>("sbCreateDBF")->isEnabled());
    dialog.CreateDbf();
    QVERIFY2(questions.Errors.empty(), questions.Errors.empty() ? "" : questions.Errors[0].c_str());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ResultFile(), file);
    // The snippet prints the hex version byte, the record count and the name:type pairs joined by
    // spaces, the same shape as expected.
    const std::string out =
        // dbfread has no parsers of Visual FoxPro 9's Q and W fields: they read as raw bytes.
        Peer(
            "import dbfread, dbfread.field_parser as fp\n"
            "class P(fp.FieldParser):\n"
            "  def parseQ(self, field, data): return data\n"
            "  def parseW(self, field, data): return data\n"
            "t = dbfread.DBF(\"" +
            file +
            "\", parserclass=P); print(hex(t.header.dbversion), len(t), \" \".join(f.name + \":\" "
            "+ f.type for f "
            "in t.fields))");
    if (out.find("No module") != std::string::npos) QSKIP("python3-dbfread is not installed");
    // Both sides are trimmed: expected ends in a space for flavours 0 to 2 and the output ends in
    // a newline.
    QCOMPARE(QString::fromStdString(out).trimmed(),
             QString::fromStdString(std::string(c.Version) + " 0 " + expected).trimmed());
    if (c.Flavour != 3) continue;
    // The engine reads the flags back: the structure editor of the new table shows them.
    TxbTable table;
    OpenTable(table, file);
    QVERIFY(table.IsNullableField("F_C"));
    QVERIFY(!table.IsNullableField("F_N"));
    TfmStruct again(&table, false, false, FTexts, nullptr, &questions);
    // Fourteen rows, one per letter of "CNFDLMGIBYTVQW", so _NullFlags is not a row; row 11 is the
    // V field.
    QCOMPARE(again.Rows().size(), size_t(14));
    QCOMPARE(again.Rows()[11].Type, 'V');
    // Row 0 is F_C, the field made nullable above.
    QVERIFY(again.Rows()[0].Nullable);
  }
}

// Creating onto the very file the dialog's table has open is refused with one error and leaves the
// file byte for byte as it was.
void TStructureDialogsTest::CreateRefusesTheOpenTableItself() {
  test::TempDir dir;
  const std::string path = dir.File("self.dbf");
  MakeSample(path, 3);
  const test::Bytes before = test::ReadFileBytes(path);
  TxbTable table;
  OpenTable(table, path);
  TRecordedQuestions questions;
  TfmStruct dialog(&table, false, false, FTexts, nullptr, &questions);
  dialog.AskFileName = [&] { return path; };
  dialog.CreateDbf();
  QCOMPARE(questions.Errors.size(), size_t(1));
  QCOMPARE(questions.Errors[0], std::string("Error. Could not create itself."));
  QVERIFY(test::ReadFileBytes(path) == before);
}

void TStructureDialogsTest::ModifyCarriesRecordsMemosAndTags() {
  test::TempDir dir;
  const std::string path = dir.File("orders.dbf");
  // Ten thousand records, so deleted ones, memos and empty memos all occur many times.
  const int kRecords = 10000;
  MakeSample(path, kRecords);
  TxbTable table;
  OpenTable(table, path);
  TRecordedQuestions questions;
  TfmStruct dialog(&table, false, false, FTexts, nullptr, &questions);
  auto* grid = dialog.findChild<QTableWidget*>("grdStru");
  // One row per field of MakeSample's six.
  QCOMPARE(grid->rowCount(), 6);
  // Rename NAME to CUSTOMER, QTY (digits in C) becomes N(8), drop BORN, move OK to the front,
  // add REMARK C(5).
  QVERIFY(dialog.EditCell(1, 0, "customer"));
  QVERIFY(dialog.EditCell(2, 1, "N"));
  // Row 3 is BORN; once it is gone row 3 is OK, and three moves up bring it to row 0, giving OK,
  // ID, CUSTOMER, QTY, NOTES.
  grid->setCurrentCell(3, 0);
  dialog.DeleteRow();
  grid->setCurrentCell(3, 0);  // OK
  for (int i = 0; i < 3; ++i) dialog.MoveRow(-1);
  dialog.InsertRow();
  // The inserted row is row 5, the last one.
  QVERIFY(dialog.EditCell(5, 0, "REMARK"));
  QVERIFY(dialog.EditCell(5, 1, "C"));
  QVERIFY(dialog.EditCell(5, 2, "5"));
  QVERIFY(!dialog.EditCell(5, 2, "300"));  // refused: C holds at most 254
  QVERIFY(dialog.findChild<QPushButton*>("sbModifyDBF")->isEnabled());
  dialog.ModifyDbf();
  QVERIFY2(questions.Errors.empty(), questions.Errors.empty() ? "" : questions.Errors[0].c_str());
  // After a successful modify the table is open again with the new structure.
  QVERIFY(table.Active());

  std::vector<std::string> names;
  for (int i = 0; i < table.FieldCount(); ++i) names.push_back(table.Fields(i).FieldName());
  QCOMPARE(names, (std::vector<std::string>{"OK", "ID", "CUSTOMER", "QTY", "NOTES", "REMARK"}));
  QCOMPARE(table.FieldTypeByName("QTY"), 'N');
  // Deleted records are visited too, so n counts all 10000 and IsDeleted is checked on each
  // seventh.
  table.SetUseDeleted(true);
  int n = 0;
  for (table.First(); !table.Eof(); table.Next()) {
    ++n;
    QCOMPARE(table.FieldByName("ID").AsFloat(), double(n));
    // Record n holds "Name " + (kRecords - n): record 1 is Name 9999, record 10000 is Name 0.
    QCOMPARE(table.FieldByName("CUSTOMER").AsString(), "Name " + std::to_string(kRecords - n));
    QCOMPARE(table.FieldByName("QTY").AsFloat(), double(n * 3));
    QCOMPARE(table.FieldByName("OK").AsBoolean(), n % 2 == 1);
    QCOMPARE(table.FieldByName("NOTES").AsString(),
             n % 3 ? "memo of " + std::to_string(n) : std::string());
    // REMARK is new, so every record reads it as null.
    QVERIFY(table.FieldByName("REMARK").IsNull());
    QCOMPARE(table.IsDeleted(), n % 7 == 0);
  }
  QCOMPARE(n, kRecords);
  QCOMPARE(table.IndexCount(), 3);
  // The tag NAME follows its field; NAMEQTY only holds the name and keeps it.
  QCOMPARE(table.IndexOfTag("NAME"), 0);
  const int name = table.IndexOfTag("CUSTOMER");
  QCOMPARE(QString::fromStdString(table.IndexExpression(name)), QString("CUSTOMER"));
  // The FOR condition stays OK, since the OK field kept its name.
  QCOMPARE(table.Cursor()->TagByOrdinal(name)->ForExpr(), std::string("OK"));
  QCOMPARE(QString::fromStdString(table.IndexExpression(table.IndexOfTag("NAMEQTY"))),
           QString("UPPER(CUSTOMER)+STR(ID,6)"));
  table.Close();
  std::string out;
  // The command line checks all three tags against the records; both the exit status and the
  // summary line must be clean.
  const int status =
      test::RunCommand(std::string(ORVANE_CLI_PATH) + " index check " + path + " 2>&1", &out);
  QVERIFY2(status == 0, out.c_str());
  QVERIFY2(out.find("3 tags checked, 0 problems") != std::string::npos, out.c_str());
  // The modify leaves no .orvane-work file beside the table.
  QVERIFY(!fs::exists(path + ".orvane-work"));
  test::RunCommand(std::string(ORVANE_CLI_PATH) + " index list " + path, &out);
  QVERIFY2(out.find(",CUSTOMER,CUSTOMER,OK,F,T,") != std::string::npos, out.c_str());  // descending
  // Two other readers see the new structure and values: the first record, its memo, a record
  // without memo and the last one.
  const std::string memo = QByteArray("memo of 1").toHex().toStdString();
  // Lines of "V", record, field and value, separated by tabs.
  const std::string lines[] = {
      "V\t1\tCUSTOMER\tName 9999",  "V\t1\tID\t1.000000", "V\t1\tQTY\t3.000000",
      "V\t1\tNOTES\t" + memo,       "V\t3\tNOTES\t",      "V\t1\tOK\tT",
      "V\t10000\tCUSTOMER\tName 0", "V\t10000\tOK\tF",    "V\t1\tREMARK\t"};
  for (const char* peer : {"/usr/bin/perl tests/peers/readback_xbase.pl",
                           "/usr/bin/python3 tests/peers/readback_dbf.py"}) {
    test::RunCommand(std::string("cd ") + ORVANE_SOURCE_DIR + " && " + peer + " " + path + " 2>&1",
                     &out);
    // A reader that cannot run prints NOPEER first and is skipped.
    if (out.rfind("NOPEER", 0) == 0) continue;
    // Each expected line must appear whole: after a newline or at the very start of the output.
    for (const std::string& line : lines)
      QVERIFY2(out.find("\n" + line + "\n") != std::string::npos || out.rfind(line + "\n", 0) == 0,
               qPrintable(QString::fromStdString(std::string(peer) + ": " + line + "\n" +
                                                 out.substr(0, 600))));
  }
}

void TStructureDialogsTest::FailingConversionLeavesFilesByteIdentical() {
  test::TempDir dir;
  const std::string path = dir.File("fail.dbf");
  // The other QTY values reach at most 50 * 3 = 150, which fits N(3), so only the edited last
  // record fails.
  MakeSample(path, 50);
  {
    TxbTable table;
    OpenTable(table, path);
    table.Last();
    table.Edit();
    table.SetFieldTyped("QTY", "12345678");  // does not fit N(3)
    table.Post();
    table.Close();
  }
  // Table, memo file and compound index are all compared afterwards.
  const std::vector<std::string> files = {path, dir.File("fail.fpt"), dir.File("fail.cdx")};
  std::vector<test::Bytes> before;
  for (const std::string& f : files) before.push_back(test::ReadFileBytes(f));
  TxbTable table;
  OpenTable(table, path);
  TRecordedQuestions questions;
  TfmStruct dialog(&table, false, false, FTexts, nullptr, &questions);
  // Row 2 is QTY, turned into N(3).
  QVERIFY(dialog.EditCell(2, 1, "N"));
  QVERIFY(dialog.EditCell(2, 2, "3"));
  dialog.ModifyDbf();
  QCOMPARE(questions.Errors.size(), size_t(1));
  // The message is the heading, a carriage return, then the field that failed.
  QVERIFY2(questions.Errors[0].find("Error of DBF modifying:\rField QTY conversion error") == 0,
           questions.Errors[0].c_str());
  // After the failure the table is open again with its three tags.
  QVERIFY(table.Active());
  QCOMPARE(table.IndexCount(), 3);
  table.Close();
  for (size_t i = 0; i < files.size(); ++i)
    QVERIFY2(test::ReadFileBytes(files[i]) == before[i], files[i].c_str());
  QVERIFY(!fs::exists(path + ".orvane-work"));
}

void TStructureDialogsTest::IndexManagerMakesAndDropsTagsOfEveryKind() {
  test::TempDir dir;
  struct TCase {
    TCreateDbfType Flavour;
    int Kind;              // chosen in cboIndexType
    const char* Files[2];  // the files of the first and the second tag
  };
  // Kinds 0 and 3 put both tags in one file named after the table; kinds 2, 4 and 5 make one file
  // per tag named after the tag.
  const TCase cases[] = {
      {TCreateDbfType::VFP3, 0, {"t0.cdx", "t0.cdx"}},
      {TCreateDbfType::DbaseIV, 3, {"t1.mdx", "t1.mdx"}},
      {TCreateDbfType::FoxPro2, 2, {"NAME.idx", "ID.idx"}},
      {TCreateDbfType::DbaseIII, 4, {"NAME.ndx", "ID.ndx"}},
      {TCreateDbfType::DbaseIII, 5, {"NAME.ntx", "ID.ntx"}},
  };
  int i = 0;
  for (const TCase& c : cases) {
    // The tables are t0.dbf to t4.dbf, matching the file names in cases.
    const std::string path = dir.File("t" + std::to_string(i++) + ".dbf");
    {
      TxbTable table;
      table.SetDatabaseName(dir.Path());
      table.SetTableName(fs::path(path).filename().string());
      TxbTableCreate create;
      create.CreateFields = {"ID;N;5;0", "NAME;C;10;0"};
      create.DbfTable = &table;
      create.DbfType = c.Flavour;
      create.Execute();
      // IDs run from 30 down to 1, so the ID order starts at 1 only if the new tag sorts.
      for (int r = 0; r < 30; ++r) {
        table.Append();
        table.SetFieldTyped("ID", std::to_string(30 - r));
        table.SetFieldTyped("NAME", std::string(1, char('a' + r % 26)));
        table.Post();
      }
      table.Close();
    }
    TxbTable table;
    OpenTable(table, path);
    TRecordedQuestions questions;
    TfmIndex dialog(table, false, FTexts, nullptr, &questions);
    QVERIFY(dialog.Tags().empty());
    QVERIFY(dialog.findChild<QPushButton*>("sbAddTag")->isEnabled());  // the first field's
    dialog.findChild<QComboBox*>("cboIndexType")->setCurrentIndex(c.Kind);
    dialog.AddTag("NAME");
    dialog.findChild<QComboBox*>("cboIndexType")->setCurrentIndex(c.Kind);
    // Only the second tag, ID, is unique.
    dialog.findChild<QCheckBox*>("chkUniq")->setChecked(true);
    dialog.AddTag("ID");
    QVERIFY2(questions.Errors.empty(), questions.Errors.empty() ? "" : questions.Errors[0].c_str());
    QCOMPARE(dialog.Tags().size(), size_t(2));
    std::vector<TxbTagDefinition> tags = dialog.Tags();
    // Sorting names descending puts NAME before ID, matching Files[0] and Files[1].
    std::sort(tags.begin(), tags.end(),
              [](const auto& a, const auto& b) { return a.Name > b.Name; });
    for (int t = 0; t < 2; ++t)
      QCOMPARE(QString::fromStdString(fs::path(tags[t].File).filename().string()).toUpper(),
               QString(c.Files[t]).toUpper());
    QVERIFY(tags[1].Unique && !tags[0].Unique);
    if (c.Flavour == TCreateDbfType::VFP3) SaveScreenshot(dialog, "indexes.png");
    // The order of the new tag reads the records sorted.
    table.SetIndexName("ID");
    table.First();
    QCOMPARE(table.FieldByName("ID").AsFloat(), 1.0);
    // Back to record order before the tags are dropped.
    table.SetIndexName("");
    dialog.findChild<QLineEdit*>("edTag")->setText("NAME");
    // DeleteTag drops the tag named in edTag.
    dialog.DeleteTag();
    QCOMPARE(dialog.Tags().size(), size_t(1));
    // DeleteFiles removes the remaining tag, and no file of either tag may stay on disk, shared or
    // not.
    dialog.DeleteFiles();
    QVERIFY(dialog.Tags().empty());
    for (const char* f : c.Files) QVERIFY2(!fs::exists(dir.File(f)), f);
    table.Close();
  }
}

// A tag whose expression does not compile is refused with the compiler's text after the heading,
// and one repeating an existing expression is refused too; neither touches the .CDX.
void TStructureDialogsTest::IndexManagerShowsTheCompilersMessage() {
  test::TempDir dir;
  const std::string path = dir.File("bad.dbf");
  MakeSample(path, 5);
  const test::Bytes before = test::ReadFileBytes(dir.File("bad.cdx"));
  TxbTable table;
  OpenTable(table, path);
  TRecordedQuestions questions;
  TfmIndex dialog(table, false, FTexts, nullptr, &questions);
  QCOMPARE(dialog.Tags().size(), size_t(3));
  dialog.findChild<QLineEdit*>("edTag")->setText("BAD");
  dialog.findChild<QLineEdit*>("edExpr")->setText("NOSUCH+1");
  dialog.AddTag();
  QCOMPARE(questions.Errors.size(), size_t(1));
  QVERIFY2(questions.Errors[0].find("Error of index creation:\r") == 0,
           questions.Errors[0].c_str());
  // Some text from the compiler must follow the heading.
  QVERIFY(questions.Errors[0].size() > std::string("Error of index creation:\r").size());
  QCOMPARE(dialog.Tags().size(), size_t(3));
  dialog.findChild<QLineEdit*>("edExpr")->setText("ID");
  dialog.AddTag();
  // ID is already the expression of MakeSample's ID tag.
  QCOMPARE(questions.Errors.back(), std::string("Expression of index already exists."));
  table.Close();
  QVERIFY(test::ReadFileBytes(dir.File("bad.cdx")) == before);

  TxbTable again;
  OpenTable(again, path);
  // The structure editor on the reopened table gives the second screenshot.
  TfmStruct structure(&again, false, false, FTexts, nullptr, &questions);
  SaveScreenshot(structure, "structure.png");
}

void TStructureDialogsTest::IndexFileSelectionMovesNamesOnce() {
  TxBaseInd dialog;
  dialog.SrcList()->addItems({"A.NTX", "B.NTX", "C.IDX", "D.NDX"});
  dialog.DstList()->addItems({"B.NTX"});
  SaveScreenshot(dialog, "select-index-files.png");  // showing it runs FormActivate
  const auto texts = [](QListWidget* list) {
    QStringList names;
    for (int i = 0; i < list->count(); ++i) names << list->item(i)->text();
    return names;
  };
  // B.NTX is already chosen, so showing the dialog drops it from the source.
  QCOMPARE(texts(dialog.SrcList()), QStringList({"A.NTX", "C.IDX", "D.NDX"}));
  QVERIFY(dialog.findChild<QPushButton*>("ExcludeBtn")->isEnabled());
  dialog.SrcList()->item(0)->setSelected(true);
  dialog.SrcList()->item(2)->setSelected(true);
  dialog.IncludeBtnClick();
  QCOMPARE(texts(dialog.SrcList()), QStringList({"C.IDX"}));
  // Selected lists B.NTX first, then the two moved names.
  QCOMPARE(dialog.Selected(), QStringList({"B.NTX", "D.NDX", "A.NTX"}));
  // A name the other list holds stays where it is.
  dialog.SrcList()->addItem("A.NTX");
  dialog.SrcList()->clearSelection();
  dialog.SrcList()->item(1)->setSelected(true);
  dialog.IncludeBtnClick();
  QCOMPARE(texts(dialog.SrcList()), QStringList({"C.IDX", "A.NTX"}));
  // The second A.NTX is deleted, leaving C.IDX for IncAllBtnClick to move.
  delete dialog.SrcList()->takeItem(1);
  dialog.IncAllBtnClick();
  // Once every name has moved, IncludeBtn is disabled.
  QVERIFY(!dialog.findChild<QPushButton*>("IncludeBtn")->isEnabled());
  dialog.ExcAllBtnClick();
  // All four names come back to the source, leaving nothing chosen.
  QCOMPARE(dialog.SrcList()->count(), 4);
  QVERIFY(dialog.Selected().isEmpty());
  QVERIFY(!dialog.findChild<QPushButton*>("ExAllBtn")->isEnabled());
}

}  // namespace orvane

int main(int argc, char** argv) {
  // QApplication must exist before any widget is built; qExec runs every private slot.
  QApplication app(argc, argv);
  orvane::TStructureDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "structure_dialogs_test.moc"
