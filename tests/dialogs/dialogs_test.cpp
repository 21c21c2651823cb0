// The Options, history, code-page and driver dialogs, driven offscreen through their controls.

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/code_page_dialog.h"
#include "dialogs/code_page_list.h"
#include "dialogs/drivers_dialog.h"
#include "dialogs/history_dialog.h"
#include "dialogs/params_dialog.h"
#include "engine/core/code_page.h"
#include "settings/folder_history.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Shows the dialog and waits until the platform reports it exposed, so grab() paints real content.
// It then saves a PNG under ORVANE_SCREENSHOT_DIR, creating the folder first, and checks that the
// file is not empty. A failed QVERIFY here returns from this helper only: the failure is recorded,
// but the calling test goes on.
void SaveScreenshot(QWidget& dialog, const char* name) {
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/" + name;
  QVERIFY(dialog.grab().save(file));
  QVERIFY(QFileInfo(file).size() > 0);
}

// Finds the group box by object name and returns its radio buttons in findChildren order, so index
// 1 is the group's second choice.
QRadioButton* Radio(QWidget& dialog, const char* group, int index) {
  return dialog.findChild<QGroupBox*>(group)->findChildren<QRadioButton*>().at(index);
}

}  // namespace

// QTest::qExec runs each private slot below as one test, calling init before it and cleanup after
// it.
class TDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each test gets a fresh temporary folder, so the settings file and tables one test writes never
  // reach the next.
  void init();
  void cleanup();
  void OptionsWriteEverySettingAndReadItBack();
  void OptionsCancelWritesNothing();
  void OptionsNormaliseFieldsWhenLeft();
  void CodePageChangesOnlyTheLanguageDriverByte();
  void CodePagePreviewDecodesWithTheChosenPage();
  void CodePageAnalyzeSelectsThePageOfTheText();
  void HistoryListsFoldersByUseAndDeletes();
  void HistoryKeysEndOrDelete();
  void DriverReportListsTheBuildsParts();
  void ApplyTextsReachesColumnsTitlesAndPatterns();

 private:
  std::unique_ptr<TovIniFile> Settings();
  std::unique_ptr<test::TempDir> FDir;
  // One default TKeyedTexts is handed to every dialog and history object in these tests.
  TKeyedTexts FTexts;
};

// Creates the folder that Settings() and every table path below are built from.
void TDialogsTest::init() {
  FDir = std::make_unique<test::TempDir>();
}

// Ends the temporary folder's lifetime before the next test's init makes a new one.
void TDialogsTest::cleanup() {
  FDir.reset();
}

// Each call opens a new object on the same OrvaneDBF.ini, so a test can write through one instance
// and read the file back through another.
std::unique_ptr<TovIniFile> TDialogsTest::Settings() {
  return std::make_unique<TovIniFile>("OrvaneDBF", FDir->File("OrvaneDBF.ini"));
}

// Each control of the dialog changed away from its default, OK, and the settings file read anew.
void TDialogsTest::OptionsWriteEverySettingAndReadItBack() {
  // Each row names a control, the settings key it feeds, and the value the file must hold after
  // OK.
  struct TRow {
    const char* Control;
    const char* Key;
    const char* Value;  // what the file must hold afterwards
  };
  // Check boxes are toggled, so their Value is the opposite of their state when the dialog opens;
  // NoMaximize expecting "0" means it started checked. Edits get Value typed in, and combos and
  // radio groups move to their second item.
  const TRow rows[] = {
      {"chkNoMaximize", "NoMaximize", "0"},    {"chkFlatInterface", "FlatInterface", "1"},
      {"chkSingleClick", "SingleClick", "1"},  {"chkRecordCount", "RecordCount", "0"},
      {"chkNoHeader", "NoHeader", "1"},        {"chkDisableJet", "DisableJet", "1"},
      {"chkDisableVfp", "DisableVfp", "1"},    {"edtDbfExt2", "DbfExt2", "ABC"},
      {"edtGridColSize", "GridColSize", "40"}, {"edtDelimiter", "Delimiter", "|"},
      {"edtDecimalSep", "DecimalSep", ","},    {"rgMessageBox", "MessageBox", "1"},
      {"rgSelectDir", "SelectDirectory", "1"}, {"cboExportEncoding", "ExportEncoding", "UTF-8"},
  };
  {
    // The block ends before reading back, so this settings object and the dialog are gone before a
    // fresh one reads the file.
    TViewerSettings settings(Settings());
    // The service folder is passed with a trailing slash, yet the read-only edit must show the
    // path without it.
    TfmParams dialog(settings, FDir->Path() + "/", TParamsPage::Common, {"engine 0.1"}, FTexts);
    QCOMPARE(dialog.CurrentPage(), TParamsPage::Common);
    QCOMPARE(dialog.findChild<QLineEdit*>("edtServiceDir")->text(),
             QString::fromStdString(FDir->Path()));
    QVERIFY(dialog.findChild<QLineEdit*>("edtServiceDir")->isReadOnly());
    // Controls are told apart by class; a radio group is found as a QGroupBox, and Radio picks its
    // second button.
    for (const TRow& row : rows) {
      QObject* control = dialog.findChild<QObject*>(row.Control);
      QVERIFY2(control, row.Control);
      if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(!box->isChecked());
      if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(row.Value);
      if (auto* combo = qobject_cast<QComboBox*>(control)) combo->setCurrentIndex(1);
      if (qobject_cast<QGroupBox*>(control)) Radio(dialog, row.Control, 1)->setChecked(true);
    }
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
  }
  // A new object reads the file, so every compared value had to be written to disk, not only held
  // in memory.
  auto ini = Settings();
  for (const TRow& row : rows) QCOMPARE(ini->ReadKey(row.Key), std::string(row.Value));
  // ... and the dialog shows what the file holds.
  TViewerSettings settings(std::move(ini));
  // This instance has no service folder or version list and starts on the View page, yet it must
  // still show every stored value.
  TfmParams again(settings, "", TParamsPage::View, {}, FTexts);
  QCOMPARE(again.findChild<QCheckBox*>("chkSingleClick")->isChecked(), true);
  QCOMPARE(again.findChild<QCheckBox*>("chkNoMaximize")->isChecked(), false);
  QCOMPARE(again.findChild<QLineEdit*>("edtGridColSize")->text(), QString("40"));
  QVERIFY(Radio(again, "rgMessageBox", 1)->isChecked());
  QVERIFY(Radio(again, "rgSelectDir", 1)->isChecked());
  QCOMPARE(again.findChild<QComboBox*>("cboExportEncoding")->currentText(), QString("UTF-8"));
  QCOMPARE(again.findChild<QTabWidget*>("ParamPages")->tabText(2), QString("Drivers"));
  SaveScreenshot(again, "options.png");
}

// Changes made before Cancel must leave the file as it was.
void TDialogsTest::OptionsCancelWritesNothing() {
  {
    TViewerSettings settings(Settings());
    TfmParams dialog(settings, "", TParamsPage::View, {}, FTexts);
    dialog.findChild<QCheckBox*>("chkSingleClick")->setChecked(true);
    dialog.findChild<QLineEdit*>("edtDbfExt2")->setText("X*");
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
  }
  auto ini = Settings();
  // SingleClick and DbfExt2 read back as before the edits, and no ExportEncoding key appears at
  // all.
  QCOMPARE(ini->ReadKey("SingleClick"), std::string("0"));
  QCOMPARE(ini->ReadKey("DbfExt2"), std::string("~~~"));
  QVERIFY(!ini->HasKey("ExportEncoding"));
}

void TDialogsTest::OptionsNormaliseFieldsWhenLeft() {
  struct TRow {
    const char* Key;
    const char* Typed;
    const char* Kept;
  };
  // The expected default delimiter follows the system ANSI page: ";" under 1251, "," under any
  // other page.
  const std::string delimiter = AnsiCodePage() == 1251 ? ";" : ",";
  // Traced rules: a column size from 8 to 64 is kept, while 7, 65 or an empty field becomes 16. A
  // blank decimal separator becomes ".". An empty delimiter takes the system default, " ; " is
  // trimmed to ";", and " TXT " is trimmed to "TXT".
  const TRow rows[] = {
      {"GridColSize", "7", "16"},
      {"GridColSize", "64", "64"},
      {"GridColSize", "65", "16"},
      {"GridColSize", "8", "8"},
      {"GridColSize", "", "16"},
      {"DecimalSep", " ", "."},
      {"Delimiter", "", delimiter.c_str()},
      {"Delimiter", " ; ", ";"},
      {"DbfExt2", " TXT ", "TXT"},
  };
  for (const TRow& row : rows) {
    QCOMPARE(NormalizedOption(row.Key, row.Typed), std::string(row.Kept));
  }
  // In the dialog: leaving the field applies the rule; OK writes "*.*" for an extension with "*".
  TViewerSettings settings(Settings());
  // The dialog is shown so that focus and typed keys reach the edit.
  TfmParams dialog(settings, "", TParamsPage::Common, {}, FTexts);
  dialog.show();
  auto* size = dialog.findChild<QLineEdit*>("edtGridColSize");
  size->setFocus();
  size->clear();
  QTest::keyClicks(size, "7x");  // the letter is refused
  QCOMPARE(size->text(), QString("7"));
  // Emitting editingFinished runs the same rule as leaving the field, with no second widget to
  // move focus to.
  emit size->editingFinished();  // the field is left
  QCOMPARE(size->text(), QString("16"));
  // Save() writes without closing the dialog; an extension containing "*" is stored as "*.*".
  dialog.findChild<QLineEdit*>("edtDbfExt2")->setText("A*");
  dialog.Save();
  QCOMPARE(settings.Read("DbfExt2"), std::string("*.*"));
  QCOMPARE(settings.Read("GridColSize"), std::string("16"));
}

namespace {

// A FoxPro table marked as Russian MS-DOS (866) whose text is Russian in 866: "Привет" and
// "Мир".
void WriteRussianTable(const std::string& path) {
  // Each record is 12 bytes: a space as the not-deleted flag, 8 bytes of NAME, then 3 of QTY. The
  // explicit length 9 keeps the flag and all eight name bytes.
  test::TDbfLayout layout;
  layout.Version = 0x30;
  layout.LanguageDriver = 0x65;
  layout.Fields = {{"NAME", 'C', 8}, {"QTY", 'N', 3}};
  layout.Records = {std::string(" \x8F\xE0\xA8\xA2\xA5\xE2  ", 9) + " 12",
                    std::string(" \x8C\xA8\xE0     ", 9) + "  3"};
  test::WriteDbf(path, layout);
}

// The table takes its folder and file name separately, so the path is split. readOnly decides
// whether the dialog may write the header.
void OpenTable(TxbTable& table, const std::string& path, bool readOnly) {
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetExclusive(true);
  table.SetReadOnly(readOnly);
  table.Open();
}

// Maps a language-driver byte to its row in lstCodePages, so tests select entries by byte, not by
// position.
int EntryOf(uint8_t driver) {
  return CodePageEntryIndex(driver);
}

// Answers the code-page dialog's questions and keeps what it was told.
class TAnswers : public TCodePageQuestions {
 public:
  explicit TAnswers(bool yes) : FYes(yes) {}
  bool AskYesNo(const std::string& text) override {
    Asked.push_back(text);
    return FYes;
  }
  void ShowInfo(const std::string& text) override { Told.push_back(text); }
  void ShowError(const std::string& text) override { Told.push_back(text); }
  std::vector<std::string> Asked, Told;

 private:
  bool FYes;
};

// Sets the system's ANSI and OEM pages for one test and puts the old ones back.
class TSystemPages {
 public:
  // The current pages are saved before they are overridden. The destructor puts them back even
  // when a failed check leaves the test early.
  TSystemPages(int ansi, int oem) : FAnsi(AnsiCodePage()), FOem(OemCodePage()) {
    SetAnsiCodePage(ansi);
    SetOemCodePage(oem);
  }
  ~TSystemPages() {
    SetAnsiCodePage(FAnsi);
    SetOemCodePage(FOem);
  }

 private:
  int FAnsi, FOem;
};

}  // namespace

void TDialogsTest::CodePageChangesOnlyTheLanguageDriverByte() {
  const std::string path = FDir->File("russian.dbf");
  WriteRussianTable(path);
  const test::Bytes before = test::ReadFileBytes(path);
  {
    TxbTable table;
    OpenTable(table, path, false);
    // Opened writable. The first selection comes from the header's driver byte, 0x65.
    TfmCodePage same(table, FTexts);
    QCOMPARE(same.SelectedDriver(), uint8_t(0x65));
    QCOMPARE(same.findChild<QListWidget*>("lstCodePages")->count(), 69);
    // Change() on the entry that is already current leaves the dialog rejected and the file byte
    // for byte the same.
    same.Change();  // the entry that is already current: nothing happens
    QCOMPARE(same.result(), int(QDialog::Rejected));
    QCOMPARE(test::ReadFileBytes(path), before);

    TfmCodePage dialog(table, FTexts);
    auto* list = dialog.findChild<QListWidget*>("lstCodePages");
    // Choosing the 0xC9 entry and pressing OK must rewrite the driver both in the open table and
    // on disk.
    list->setCurrentRow(EntryOf(0xC9));
    QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(table.LanguageDriver(), uint8_t(0xC9));
    table.Close();
  }
  const test::Bytes after = test::ReadFileBytes(path);
  QCOMPARE(after.size(), before.size());
  // Byte 29 of a dBase header holds the language driver, so every other byte must be unchanged.
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == 29) continue;
    QVERIFY2(after[i] == before[i], qPrintable(QString("byte %1 changed").arg(i)));
  }
  QCOMPARE(int(after[29]), 0xC9);
}

void TDialogsTest::CodePagePreviewDecodesWithTheChosenPage() {
  const std::string path = FDir->File("russian.dbf");
  WriteRussianTable(path);
  TxbTable table;
  OpenTable(table, path, true);
  // Moving to record 2 first lets the later RecNo check prove that the dialog restores the
  // dataset's position.
  table.Next();  // the dialog puts the dataset back where it was
  TfmCodePage dialog(table, FTexts);
  auto* grid = dialog.findChild<QTableView*>("grdPreview");
  auto cell = [grid](int row, int column) {
    return grid->model()->index(row, column).data().toString();
  };
  // Column 0 decodes with the table's own page and column 1 with the selected page, so the two
  // agree until another entry is chosen.
  QCOMPARE(grid->model()->rowCount(), 2);
  QCOMPARE(cell(0, 0), QString("Привет"));
  QCOMPARE(cell(1, 0), QString("Мир"));
  QCOMPARE(cell(0, 1), QString("Привет"));
  QVERIFY(grid->model()->headerData(0, Qt::Horizontal).toString().endsWith("[866]"));
  dialog.findChild<QListWidget*>("lstCodePages")->setCurrentRow(EntryOf(0xC9));
  QVERIFY(cell(0, 1) != cell(0, 0));  // 866 bytes read as 1251 are not Russian words
  // The expected text comes from DecodeToUtf8 with the same bytes under 1251, not from a fixed
  // string.
  QCOMPARE(cell(0, 1), QString::fromStdString(DecodeToUtf8("\x8F\xE0\xA8\xA2\xA5\xE2", 1251)));
  QVERIFY(grid->model()->headerData(1, Qt::Horizontal).toString().endsWith("[1251]"));
  QCOMPARE(table.RecNo(), 2);
  SaveScreenshot(dialog, "codepage.png");
}

// "Analyze" guesses OEM or ANSI from the letters of the character fields, turns the page into
// a language-driver byte (dBase IV's own byte for 866) and selects that entry; "No" leaves the
// selection alone and nothing is written either way.
void TDialogsTest::CodePageAnalyzeSelectsThePageOfTheText() {
  // The system pages are fixed at 1251 and 866, so the guess does not depend on the machine
  // running the test.
  const TSystemPages russian(1251, 866);
  struct TCase {
    const char* Name;
    uint8_t Version;
    std::string Text;  // the NAME field's bytes, 8 of them
    bool Yes;
    uint8_t Expected;
  };
  const std::string oem("\x8F\xE0\xA8\xA2\xA5\xE2  ", 8);   // Привет in 866
  const std::string ansi("\xCF\xF0\xE8\xE2\xE5\xF2  ", 8);  // Привет in 1251
  // Traced: Visual FoxPro with OEM text gives 0x65, and with ANSI text gives 0xC9. dBase IV with
  // OEM text gives 0x26. Answering No keeps the 0x01 from the header.
  const TCase cases[] = {
      {"Visual FoxPro, OEM text", 0x30, oem, true, 0x65},
      {"Visual FoxPro, ANSI text", 0x30, ansi, true, 0xC9},
      {"dBase IV, OEM text", 0x8B, oem, true, 0x26},
      {"answered No", 0x30, ansi, false, 0x01},
  };
  for (const TCase& c : cases) {
    // The same file is rewritten for every case. The inner block closes the table before the next
    // case writes it.
    const std::string path = FDir->File("analyze.dbf");
    test::TDbfLayout layout;
    layout.Version = c.Version;
    layout.LanguageDriver = 0x01;
    layout.Fields = {{"NAME", 'C', 8}};
    layout.Records = {" " + c.Text, " " + c.Text};
    test::WriteDbf(path, layout);
    const test::Bytes before = test::ReadFileBytes(path);
    {
      TxbTable table;
      OpenTable(table, path, true);
      TAnswers answers(c.Yes);
      // Passing answers lets the dialog's question be answered without a message box.
      TfmCodePage dialog(table, FTexts, nullptr, &answers);
      QVERIFY2(dialog.SelectedDriver() == 0x01, c.Name);
      QTest::mouseClick(dialog.findChild<QPushButton*>("AnalyzeButton"), Qt::LeftButton);
      // One click asks exactly one question, with this wording, and shows no info or error.
      QCOMPARE(answers.Asked.size(), size_t(1));
      QCOMPARE(answers.Asked[0],
               std::string("Проверить символы DBF и предложить подходящий Code Page?"));
      QVERIFY2(answers.Told.empty(), c.Name);
      QVERIFY2(dialog.SelectedDriver() == c.Expected,
               qPrintable(QString("%1: 0x%2").arg(c.Name).arg(dialog.SelectedDriver(), 0, 16)));
    }
    // Even after Yes, Analyze only changes the selection; the file stays as written.
    QVERIFY2(test::ReadFileBytes(path) == before, c.Name);
  }
}

void TDialogsTest::HistoryListsFoldersByUseAndDeletes() {
  const std::string service = FDir->Path() + "/service/";
  fs::create_directories(service);
  // The history is kept in the service folder and must be usable there.
  TFolderHistory history(service, FTexts);
  QVERIFY(history.Active());
  // Use counts become often 3, seldom 2 and once 1. The dialog still shows 4 rows, and the
  // last-row check also allows RecordedFolder(service).
  for (int i = 0; i < 3; ++i) {
    history.Update("/data/often");
    if (i < 2) history.Update("/data/seldom");  // alternating, so that every use counts
  }
  history.Update("/data/once");
  TfmHistory dialog(history, FTexts);
  auto* grid = dialog.findChild<QTableView*>("grdHistory");
  QCOMPARE(dialog.RowCount(), 4);
  QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Directory"));
  QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(), QString("Counter"));
  // Rows are ordered by use count, highest first, and the selection starts on the first row.
  QCOMPARE(dialog.SelectedFolder(), std::string("/data/often"));
  QCOMPARE(grid->model()->index(0, 1).data().toString(), QString("3"));
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnLast"), Qt::LeftButton);
  const std::string last = dialog.SelectedFolder();
  QVERIFY(last == "/data/once" || last == TFolderHistory::RecordedFolder(service));
  SaveScreenshot(dialog, "history.png");
  // First, then Next, lands on the second row, seldom.
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnFirst"), Qt::LeftButton);
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnNext"), Qt::LeftButton);
  QCOMPARE(dialog.SelectedFolder(), std::string("/data/seldom"));
  // Delete removes the selected row at once. Refresh rereads the table to show the row was deleted
  // there too.
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnDelete"), Qt::LeftButton);
  QCOMPARE(dialog.RowCount(), 3);
  dialog.Refresh();  // read from the table again: the row is gone there too
  QCOMPARE(dialog.RowCount(), 3);
  for (int row = 0; row < 3; ++row)
    QVERIFY(grid->model()->index(row, 0).data().toString() != "/data/seldom");
}

void TDialogsTest::HistoryKeysEndOrDelete() {
  const std::string service = FDir->Path() + "/service/";
  fs::create_directories(service);
  TFolderHistory history(service, FTexts);
  history.Update("/data/one");
  history.Update("/data/two");
  struct TRow {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Rows;    // rows left
    int Result;  // -1: the dialog goes on
  };
  // Traced from 3 rows: Insert and a plain Delete change nothing, Ctrl+Delete leaves 2, and
  // Shift+Delete leaves 1. Return accepts the dialog, while Escape and Ctrl+F4 reject it.
  const TRow rows[] = {
      {Qt::Key_Insert, Qt::NoModifier, 3, -1},
      {Qt::Key_Delete, Qt::NoModifier, 3, -1},
      {Qt::Key_Delete, Qt::ControlModifier, 2, -1},
      {Qt::Key_Delete, Qt::ShiftModifier, 1, -1},
      {Qt::Key_Return, Qt::NoModifier, 1, QDialog::Accepted},
      {Qt::Key_Escape, Qt::NoModifier, 1, QDialog::Rejected},
      {Qt::Key_F4, Qt::ControlModifier, 1, QDialog::Rejected},
  };
  TfmHistory dialog(history, FTexts);
  dialog.show();
  QVERIFY(QTest::qWaitForWindowExposed(&dialog));
  auto* grid = dialog.findChild<QTableView*>("grdHistory");
  for (const TRow& row : rows) {
    // Return and Escape close the dialog, so every key starts from result -1 with the dialog shown
    // again. Without this, a row would see the previous row's result.
    dialog.setResult(-1);
    dialog.show();
    grid->setFocus();
    QTest::keyClick(grid, row.Key, row.Modifiers);
    QCOMPARE(dialog.RowCount(), row.Rows);
    QCOMPARE(dialog.result(), row.Result);
  }
}

void TDialogsTest::DriverReportListsTheBuildsParts() {
  // With default availability, row 0 is the engine with a version, while rows 1 and 2 report
  // kNotAvailable. Turning TextReaders on gives row 1 a version.
  auto rows = DriverRows(TDriverAvailability{});
  QVERIFY(rows.size() >= 5);
  QVERIFY(QString::fromStdString(rows[0].Name).contains("xBase engine"));
  QVERIFY(rows[0].Version != kNotAvailable);
  QCOMPARE(rows[1].Version, std::string(kNotAvailable));  // text readers switched off / not built
  QCOMPARE(rows[2].Version, std::string(kNotAvailable));
  TDriverAvailability on;
  on.TextReaders = true;
  QVERIFY(DriverRows(on)[1].Version != kNotAvailable);

  // The dialog takes the rows as given and shows each version as a label's text.
  TfmDrvsInfo dialog(rows, FTexts);
  QCOMPARE(dialog.windowTitle(), QString("Database drivers from Registry and Disk:"));
  QStringList texts;
  for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
  QVERIFY(texts.contains(QString::fromStdString(rows[3].Version)));  // Qt's own version
  SaveScreenshot(dialog, "drivers.png");
  // A Space key on the dialog must close it as accepted.
  QTest::keyClick(&dialog, Qt::Key_Space);
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Grid column titles (DisplayLabel), file dialog titles (Title) and captions kept as patterns:
// the language file replaces them, an empty value leaves the text, and WindowTexts answers the
// patterns in the order Caption, DisplayLabel, Hint, Title.
void TDialogsTest::ApplyTextsReachesColumnsTitlesAndPatterns() {
  QDialog window;
  window.setObjectName("TfmSample");
  auto* label = new QLabel(&window);
  label->setObjectName("lblName");
  auto* grid = new QTableWidget(0, 2, &window);
  grid->setObjectName("grdRows");
  grid->setHorizontalHeaderLabels({"Field", "Size"});
  // Column titles and the save dialog's title are registered under names, so the language file can
  // address them.
  NameColumnTitle(&window, "colName", grid->model(), 0);
  NameColumnTitle(&window, "colSize", grid->model(), 1);
  QObject* save = DialogTitle(&window, "dlgSave", "Save rows");
  // SetPatternText keeps the pattern and shows it filled with the argument; the window gets one
  // pattern and the label another.
  SetPatternText(&window, "Rows of %s", "PEOPLE");
  SetPatternText(label, "Values of %s:", "NAME");
  label->setToolTip("Name");
  QCOMPARE(window.windowTitle(), QString("Rows of PEOPLE"));
  QCOMPARE(label->text(), QString("Values of NAME:"));
  using TTexts = std::vector<std::pair<std::string, std::string>>;
  // Keys are the text kind, then a dot and the widget's or item's name; the window's own caption
  // has no suffix. Patterns are listed unfilled.
  QCOMPARE(WindowTexts(&window), (TTexts{{"Caption", "Rows of %s"},
                                         {"Caption.lblName", "Values of %s:"},
                                         {"DisplayLabel.colName", "Field"},
                                         {"DisplayLabel.colSize", "Size"},
                                         {"Hint.lblName", "Name"},
                                         {"Title.dlgSave", "Save rows"}}));

  // Written with a UTF-8 byte order mark and CRLF lines, under a section named after the window's
  // object name. DisplayLabel.colSize is empty, so the "Size" header must stay.
  const std::string path = FDir->File("xBaseGerman.lng");
  std::ofstream(path, std::ios::binary)
      << "\xEF\xBB\xBF\r\n[TfmSample]\r\nCaption=Zeilen von %s\r\n"
         "Caption.lblName=Werte von %s:\r\n"
         "DisplayLabel.colName=Feld\r\nDisplayLabel.colSize=\r\n"
         "Title.dlgSave=Zeilen speichern\r\n";
  TUtf8IniFile file(path);
  QVERIFY(!file.Failed());
  ApplyTexts(&window, &file);
  QCOMPARE(window.windowTitle(), QString("Zeilen von PEOPLE"));
  QCOMPARE(label->text(), QString("Werte von NAME:"));
  QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("Feld"));
  QCOMPARE(grid->horizontalHeaderItem(1)->text(), QString("Size"));
  QCOMPARE(DialogTitleText(save), QString("Zeilen speichern"));
  // After ApplyTexts, the stored caption pattern is the translated one, not the filled text.
  QCOMPARE(WindowTexts(&window).front().second, std::string("Zeilen von %s"));
}

}  // namespace orvane

int main(int argc, char** argv) {
  // Runs offscreen unless QT_QPA_PLATFORM is already set, so the tests need no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TDialogsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialogs_test.moc"
