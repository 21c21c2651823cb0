// The main window's grid commands and its memo-field editor, on real tables opened through the
// xBase opener: memo cells, editing a memo (read back with python3-dbfread), binary fields,
// read-only tables; several rows and cells selected; the grid's keys and new records.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "dataset/xb_table.h"
#include "engine/core/locale.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"
#include "viewer/grid_columns.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/new_record_defaults.h"
#include "viewer/status_bar.h"
#include "viewer/status_texts.h"
#include "viewer/viewer_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

const std::string kLongMemo =
    "The first line of a memo that is longer than any grid cell shows\r\nsecond line";

}  // namespace

// QtTest runs each private slot as a test, calling init before and cleanup after it, so every test
// starts from a freshly built NOTES.DBF and builds its own window.
class TGridCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void MemoCellsShowTheStartOfTheirText();
  void MemoEditorFollowsTheRecordAndPostsEdits();
  void MemoEditorShowsBinaryFieldsBySize();
  void MemoEditorIsReadOnlyOnReadOnlyTables();
  void SavesTheMemoScreenshot();
  void DeletesRecallsAndShowsDeletedRecords();
  void ReadOnlyTablesRefuseDeleteAndPaste();
  void CopiesCellsAndRecordsAndPastesCells();
  void SizeFitsColumnsAndNavigatorCommandsFollowTheColumn();
  void CopiesABlockOfSelectedCells();
  void CopiesDeletesAndRecallsSelectedRecords();
  void ExportsOnlyTheSelectedRecords();
  void SavesTheSelectionScreenshot();
  void EnterMovesAlongTheRecordAndTabToTheNextCell();
  void NewRecordsStartWithTheDateAndTime();
  void InsKeyGivesAnEmptyTableARow();
  void TypedSeparatorsAndLogicalDigitsAreTranslated();
  void KeysReachBothEndsOfAMillionRows();
  void FieldInfoNamesTheTypeOfOtherSources();
  void ColumnWidthsAndNumberFormatsAfterOpen();
  void CopiesAndPastesBetweenGridTreeAndSqlEditor();

 private:
  void Open(bool readOnly, const std::string& table = std::string(), bool multiSelect = false);
  // Ctrl+click (or Shift+click) on the row indicator of row.
  void ClickIndicator(int row, Qt::KeyboardModifiers modifiers);
  // Answers of python3-dbfread over table: one repr() per live record of `expression`, which
  // sees the record as r; empty when dbfread is missing (the caller skips).
  QString ReadBack(const std::string& table, const std::string& expression);
  // DATES.DBF, Visual FoxPro: NAME C(10), BORN D, STAMP T, OK L, with one record "Ann" (or
  // none).
  std::string MakeDatesTable(bool withRecord = true);
  // Deletion flags of the table file's records, '*' or ' '.
  std::string Flags();
  // Sends one key press to the grid, whatever widget has focus.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Grid(), static_cast<Qt::Key>(key), modifiers);
  }
  QTableView* Grid() { return FWindow->Grid(); }
  QPlainTextEdit* MemoField() { return FWindow->findChild<QPlainTextEdit*>("MemoField"); }
  // Also called for its side effect alone, to have a row read before ProcessPendingWork updates
  // the row count.
  QString Cell(int row, int column) {
    return Grid()->model()->data(Grid()->model()->index(row, column)).toString();
  }
  // Focuses the grid first so keys sent afterwards reach it at this cell.
  void GoTo(int row, int column) {
    Grid()->setFocus();
    Grid()->setCurrentIndex(Grid()->model()->index(row, column));
  }

  // Holds the engine's code page settings for one test and puts them back when reset in cleanup.
  std::unique_ptr<test::EngineSettingsGuard> FCodePages;
  std::unique_ptr<test::TempDir> FDir;
  std::string FTable;
  // init moves the working directory into the temporary folder; cleanup restores this one before
  // the folder is deleted.
  fs::path FSavedDir;
  // Every dialog the window shows is appended here through the recording dialogs' pointer; init
  // empties it.
  std::vector<test::TRecordingDialogs::TShown> FShown;
  // Valid only while FWindow lives; tests set Answer to reply Yes and Chosen to pick a file name.
  test::TRecordingDialogs* FDialogs = nullptr;  // owned by the window
  std::unique_ptr<TfmOrvane> FWindow;
};

// NOTES.DBF, FoxPro 2 with an FPT: NAME, NOTE (memo), PIC (general), QTY (5..7). Records: a long
// memo of two lines and a 5-byte picture; no memo; a short Cyrillic memo (code page 1251).
void TGridCommandsTest::init() {
  // Code page 1251 lets the Cyrillic memo be written and read back; the guard restores the
  // previous settings.
  FCodePages = std::make_unique<test::EngineSettingsGuard>(1251, 866);
  FDir = std::make_unique<test::TempDir>();
  FTable = FDir->Path() + "/NOTES.DBF";
  {
    // The builder writes the empty table on Build; the block ends before the table is opened for
    // records.
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, FTable);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("NOTE", 'M', 0, 10);
    build->AddField("PIC", 'G', 0, 10);
    build->AddField("QTY", 'N', 0, 5);
    build->Build();
  }
  TxbTable table;
  table.SetDatabaseName(FDir->Path());
  table.SetTableName("NOTES.DBF");
  table.Open();
  table.SetCodePage(1251);
  const char* names[] = {"Ann", "Bob", "Ivan"};
  const std::string memos[] = {kLongMemo, "", "Привет"};
  for (int i = 0; i < 3; ++i) {
    table.Append();
    table.FieldByName("NAME").SetAsString(names[i]);
    // Bob's NOTE stays unset, giving the empty memo expected in row 1.
    if (!memos[i].empty()) table.FieldByName("NOTE").SetAsString(memos[i]);
    // Five bytes with a zero inside, so the length is passed explicitly; the memo editor later
    // reports it as "5 bytes".
    if (i == 0) table.FieldByName("PIC").SetAsString(std::string("\x01\x02\x00\x03\x04", 5));
    // QTY becomes 5, 6 and 7 for Ann, Bob and Ivan.
    table.FieldByName("QTY").SetAsInteger(i + 5);
    table.Post();
  }
  table.Close();
  FSavedDir = fs::current_path();
  fs::current_path(FDir->Path());
  FShown.clear();
}

// The window goes first, releasing the open table and its dialogs; then the working directory is
// restored before the temporary folder is removed, and the code pages last.
void TGridCommandsTest::cleanup() {
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
  FCodePages.reset();
}

// Settings are written to the new window before OpenFileByPath, so the open and the grid use them;
// the program path and service folder point into the temporary folder.
void TGridCommandsTest::Open(bool readOnly, const std::string& table, bool multiSelect) {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FDir->Path() + "/service/";
  startup.Service.Mode = 4;
  fs::create_directories(startup.Service.Folder);
  // The window takes ownership of the dialogs; FDialogs keeps a raw pointer so tests can change
  // the answers later.
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  FWindow->Settings().WriteBool("ReadOnly", readOnly);
  FWindow->Settings().WriteBool("ShowSQLPanel", true);
  FWindow->Settings().WriteBool("MultiSelect", multiSelect);
  FWindow->resize(900, 500);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  const std::string path = table.empty() ? FTable : table;
  // On failure the window's last error text is given as the reason.
  QVERIFY2(FWindow->OpenFileByPath(path), FWindow->LastErrorText().c_str());
  // Applies the settings written above, including the SQL panel that carries the memo editor.
  FWindow->RefreshUserInterface(true);
}

void TGridCommandsTest::MemoCellsShowTheStartOfTheirText() {
  Open(true);
  QCOMPARE(Grid()->model()->columnCount(), 4);
  // The long memo is shown as its opening 48 characters and an ellipsis (U+2026).
  QCOMPARE(Cell(0, 1), QString("The first line of a memo that is longer than any") + QChar(0x2026));
  QCOMPARE(Cell(1, 1), QString());
  QCOMPARE(Cell(2, 1), QString("Привет"));
  QCOMPARE(Cell(0, 2), QString("(BLOB)"));  // binary fields keep their type name
}

void TGridCommandsTest::MemoEditorFollowsTheRecordAndPostsEdits() {
  Open(false);
  QPlainTextEdit* memo = MemoField();
  QVERIFY(memo->isVisible());
  QVERIFY(memo->width() > 100);
  QVERIFY(!memo->isReadOnly());
  // The editor shows LF line ends where the file holds CR LF.
  QCOMPARE(memo->toPlainText(), QString::fromStdString(kLongMemo).replace("\r\n", "\n"));
  // The editor follows the grid's current record: Ivan's memo, then Bob's empty one.
  GoTo(2, 0);
  QCOMPARE(memo->toPlainText(), QString("Привет"));
  GoTo(1, 0);
  QCOMPARE(memo->toPlainText(), QString());

  // Typed text waits for the post; Esc drops it.
  memo->setFocus();
  QTest::keyClicks(memo, "dropped");
  QTest::keyClick(memo, Qt::Key_Escape);
  QCOMPARE(memo->toPlainText(), QString());

  memo->insertPlainText("Новая");  // typed: QTest types ASCII only
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, "line");
  // Ctrl+Return posts the memo; with two lines the cell shows the first line and an ellipsis.
  QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QCOMPARE(Cell(1, 1), QString("Новая") + QChar(0x2026));
  // Leaving the editor posts too.
  GoTo(2, 0);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "!");
  // Giving focus back to the grid is enough to post the "!" appended in the editor.
  Grid()->setFocus();
  QCOMPARE(Cell(2, 1), QString("Привет!"));
  // Destroying the window closes the table before an outside program reads the file.
  FWindow.reset();

  std::string out;
  const std::string script = FDir->Path() + "/memos.py";
  test::WriteFileText(script,
                      "import dbfread, sys\n"
                      "for r in dbfread.DBF(sys.argv[1], encoding='cp1251'):\n"
                      "    print(repr(r['NOTE']))\n");
  // stderr is joined to the output so a missing dbfread module shows up in out and the test is
  // skipped rather than failed.
  const int rc = test::RunCommand("/usr/bin/python3 " + script + " " + FTable + " 2>&1", &out);
  if (out.find("No module named") != std::string::npos) QSKIP("python3-dbfread is not installed");
  QCOMPARE(rc, 0);
  // One repr per record: the Return typed in the editor was stored as CR LF, so Bob's memo reads
  // 'Новая\r\nline', and Ivan's carries the appended "!".
  QCOMPARE(QString::fromStdString(out),
           QString("'%1'\n'Новая\\r\\nline'\n'Привет!'\n")
               .arg(QString::fromStdString(kLongMemo).replace("\r\n", "\\r\\n")));
}

void TGridCommandsTest::MemoEditorShowsBinaryFieldsBySize() {
  Open(false);
  GoTo(0, 2);
  QPlainTextEdit* memo = MemoField();
  // A general field is not shown as text; the editor reports its size and cannot be edited.
  QCOMPARE(memo->toPlainText(), QString("5 bytes"));
  QVERIFY(memo->isReadOnly());
  // Other columns leave the editor on the field it shows.
  GoTo(0, 0);
  QCOMPARE(memo->toPlainText(), QString("5 bytes"));
  GoTo(0, 1);
  QVERIFY(!memo->isReadOnly());
  QVERIFY(memo->toPlainText().startsWith("The first line"));
}

void TGridCommandsTest::MemoEditorIsReadOnlyOnReadOnlyTables() {
  Open(true);
  QPlainTextEdit* memo = MemoField();
  QVERIFY(memo->isVisible());
  QVERIFY(memo->isReadOnly());
  // Without the SQL panel the editor is hidden and bound to nothing.
  FWindow->Settings().WriteBool("ShowSQLPanel", false);
  FWindow->RefreshUserInterface(true);
  QVERIFY(!memo->isVisible());
  // Hidden with the panel, the editor also drops the field's text.
  QCOMPARE(memo->toPlainText(), QString());
}

void TGridCommandsTest::SavesTheMemoScreenshot() {
  Open(false);
  GoTo(0, 1);
  // ORVANE_SCREENSHOT_DIR comes from the build; the folder is made if missing.
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/grid-memo.png";
  QVERIFY(FWindow->grab().save(file));
}

// Reads the table file directly, not through the engine, so the test sees what reached the disk.
std::string TGridCommandsTest::Flags() {
  const std::string bytes = test::ReadFileText(FTable);
  // DBF header: bytes 8 and 9 hold the header size and bytes 10 and 11 the record size, low byte
  // first; the uint8_t cast keeps a byte above 127 from turning negative.
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  const size_t length = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
  std::string flags;
  // The first byte of each record is its deletion flag; a tail shorter than a record, such as the
  // end-of-file byte, is not counted. NOTES.DBF gives three characters.
  for (size_t at = header; at + length <= bytes.size(); at += length) flags += bytes[at];
  return flags;
}

void TGridCommandsTest::DeletesRecallsAndShowsDeletedRecords() {
  Open(false);
  GoTo(0, 0);
  // Shift+Del marks the current record at once; FShown staying empty shows that no question was
  // asked.
  Key(Qt::Key_Delete, Qt::ShiftModifier);  // no question
  QVERIFY(FShown.empty());
  QCOMPARE(Flags(), std::string("*  "));
  // The row count follows once the rows are read (the header still counts 3 records).
  Cell(2, 0);
  // The header still counts three records, so rowCount drops to 2 only after the model's pending
  // work is processed.
  FWindow->Opener().GridModel()->ProcessPendingWork();
  QCOMPARE(Grid()->model()->rowCount(), 2);
  QCOMPARE(Cell(0, 0), QString("Bob"));

  // Shown again, struck out and grey; Ctrl+Del on it recalls it.
  FWindow->findChild<QAction*>("mnuShowDeleted")->trigger();
  QCOMPARE(FWindow->Settings().Read("ShowDeleted"), std::string("1"));
  QCOMPARE(Grid()->model()->rowCount(), 3);
  QCOMPARE(Cell(0, 0), QString("Ann"));
  // Deleted rows are drawn struck out and grey; live rows give no font at all.
  QVERIFY(
      Grid()->model()->data(Grid()->model()->index(0, 1), Qt::FontRole).value<QFont>().strikeOut());
  QCOMPARE(Grid()->model()->data(Grid()->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
           QColor(Qt::gray));
  QVERIFY(!Grid()->model()->data(Grid()->model()->index(1, 0), Qt::FontRole).isValid());
  GoTo(0, 0);
  // On a marked record Ctrl+Del recalls it, clearing the flag.
  Key(Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Flags(), std::string("   "));
  QVERIFY(!Grid()->model()->data(Grid()->model()->index(0, 0), Qt::FontRole).isValid());

  // Ctrl+Del asks; No keeps the record.
  GoTo(2, 0);
  // On a live record Ctrl+Del asks first; the recording dialogs answer No, so nothing changes.
  Key(Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(FShown.size(), size_t(1));
  QCOMPARE(FShown[0].Text, std::string("Delete record?"));
  QCOMPARE(Flags(), std::string("   "));
  // The pop-up menu offers Delete on a live record and Recall on a marked one.
  FWindow->PrepareLocalMenu();
  QVERIFY(FWindow->findChild<QAction*>("mnuDeleteRecord")->isVisible());
  QVERIFY(!FWindow->findChild<QAction*>("mnuRecallRecord")->isVisible());
  FWindow->findChild<QAction*>("mnuDeleteRecord")->trigger();  // answered No again
  QCOMPARE(Flags(), std::string("   "));
  // Shift+Del marks Ivan without a question; with deleted records shown his row stays, so three
  // rows remain.
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  QCOMPARE(Flags(), std::string("  *"));
  QCOMPARE(Grid()->model()->rowCount(), 3);
  FWindow->PrepareLocalMenu();
  QVERIFY(FWindow->findChild<QAction*>("mnuRecallRecord")->isVisible());
  FWindow->findChild<QAction*>("mnuRecallRecord")->trigger();
  QCOMPARE(Flags(), std::string("   "));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TGridCommandsTest::ReadOnlyTablesRefuseDeleteAndPaste() {
  Open(true);
  GoTo(0, 0);
  // Shift+Del, Ctrl+V and the Paste menu item are all tried; none changes the file or the cell,
  // and none reports an error.
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  QApplication::clipboard()->setText("Zed");
  Key(Qt::Key_V, Qt::ControlModifier);
  FWindow->findChild<QAction*>("mnuPaste")->trigger();
  QCOMPARE(Flags(), std::string("   "));
  QCOMPARE(Cell(0, 0), QString("Ann"));
  QVERIFY(FWindow->LastErrorText().empty());
}

void TGridCommandsTest::CopiesCellsAndRecordsAndPastesCells() {
  Open(false);
  GoTo(0, 1);
  Key(Qt::Key_C, Qt::ControlModifier);  // a memo cell copies the whole memo
  QCOMPARE(QApplication::clipboard()->text().toStdString(), kLongMemo);
  Key(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);  // memo and blob left out
  // The record's other fields are joined by one space, so NAME and QTY give "Ann 5".
  QCOMPARE(QApplication::clipboard()->text(), QString("Ann 5"));
  GoTo(2, 0);
  // The menu item copies the current cell, like Ctrl+C.
  FWindow->findChild<QAction*>("mnuCopy")->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QString("Ivan"));

  QApplication::clipboard()->setText("Zed");
  GoTo(1, 0);
  Key(Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(Cell(1, 0), QString("Zed"));
  QApplication::clipboard()->setText("42");
  GoTo(1, 3);
  FWindow->findChild<QAction*>("mnuPaste")->trigger();
  QCOMPARE(Cell(1, 3), QString("42"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  // The window is closed and the file opened again with a new engine table to check that the
  // pasted values reached disk; MoveBy(1) steps to Bob's record.
  FWindow.reset();
  TxbTable table;
  table.SetDatabaseName(FDir->Path());
  table.SetTableName("NOTES.DBF");
  table.Open();
  table.MoveBy(1);
  QCOMPARE(table.FieldByName("NAME").AsString(), std::string("Zed"));
  QCOMPARE(table.FieldByName("QTY").AsInteger(), int64_t(42));
}

void TGridCommandsTest::SizeFitsColumnsAndNavigatorCommandsFollowTheColumn() {
  Open(false);
  FWindow->Settings().WriteBool("MultiSelect", true);
  GoTo(0, 1);
  const int before = Grid()->columnWidth(1);
  const int textWidth = Grid()->fontMetrics().horizontalAdvance(Cell(0, 1));
  // F9 widens the current column at least to the width of its shown text.
  Key(Qt::Key_F9);
  QVERIFY(Grid()->columnWidth(1) > before);
  QVERIFY(Grid()->columnWidth(1) >= textWidth);
  // F8 on a memo column sorts nothing; the pop-up menu offers Filter and Hide there, and Find
  // and Sort only on a column of text, numbers or dates.
  Key(Qt::Key_F8);
  QVERIFY(FWindow->LastErrorText().empty());
  FWindow->PrepareLocalMenu();
  for (const char* name : {"mnuFind", "mnuFilter", "mnuHide", "mnuSort"}) {
    QAction* action = FWindow->findChild<QAction*>(name);
    // Find and Sort need a text, number or date column, so on the memo column they are expected
    // visible but disabled, while Filter and Hide are enabled.
    const bool scalarOnly = std::string(name) == "mnuFind" || std::string(name) == "mnuSort";
    QVERIFY2(action->isVisible() && action->isEnabled() == !scalarOnly, name);
  }
  GoTo(0, 0);
  FWindow->PrepareLocalMenu();
  QVERIFY(FWindow->findChild<QAction*>("mnuSort")->isEnabled());
  QVERIFY(FWindow->findChild<QAction*>("mnuFind")->isEnabled());
  QVERIFY(FWindow->findChild<QAction*>("mnuSize")->isEnabled());
}

// --- several rows and cells selected

void TGridCommandsTest::ClickIndicator(int row, Qt::KeyboardModifiers modifiers) {
  // The click lands in the middle of the row's header section, in the header viewport's
  // coordinates.
  QHeaderView* rows = Grid()->verticalHeader();
  const QPoint at(rows->width() / 2,
                  rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, modifiers, at);
}

QString TGridCommandsTest::ReadBack(const std::string& table, const std::string& expression) {
  const std::string script = FDir->Path() + "/read_back.py";
  // The expression is pasted into the script as it stands and evaluated once per record r.
  test::WriteFileText(script,
                      "import dbfread, sys\n"
                      "for r in dbfread.DBF(sys.argv[1], encoding='cp1251'):\n"
                      "    print(repr(" +
                          expression + "))\n");
  std::string out;
  const int rc = test::RunCommand("/usr/bin/python3 " + script + " " + table + " 2>&1", &out);
  // An import failure means dbfread is missing, reported as an empty result.
  if (out.find("No module named") != std::string::npos) return QString();
  // A failing script returns its output after "failed: ", so a comparison shows what went wrong.
  return QString::fromStdString(rc == 0 ? out : "failed: " + out);
}

void TGridCommandsTest::CopiesABlockOfSelectedCells() {
  Open(false, std::string(), true);
  GoTo(0, 0);
  // Two Shift+Down presses extend the selection from Ann to Ivan in the first column; each row
  // copies as one line.
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_Down, Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QString("Ann\nBob\nIvan"));
  // A cell of another column added with Ctrl+click joins its row's line after a tab.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Grid()->visualRect(Grid()->model()->index(1, 3)).center());
  FWindow->findChild<QAction*>("mnuCopy")->trigger();
  // Bob's line holds his name and, after a tab, the QTY cell added with Ctrl+click; the other rows
  // get nothing after the name.
  QCOMPARE(QApplication::clipboard()->text(), QString("Ann\nBob\t6\nIvan"));
  // A whole memo holding a line break is quoted as spreadsheets expect.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid()->visualRect(Grid()->model()->index(0, 0)).center());
  Key(Qt::Key_Right, Qt::ShiftModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  // Shift+Right selects Ann's NAME and NOTE; the memo holds CR LF, so it is wrapped in double
  // quotes.
  QCOMPARE(QApplication::clipboard()->text(), "Ann\t\"" + QString::fromStdString(kLongMemo) + "\"");
  // One cell alone copies as before: the memo's text as it is.
  GoTo(0, 1);
  Key(Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text().toStdString(), kLongMemo);
}

void TGridCommandsTest::CopiesDeletesAndRecallsSelectedRecords() {
  Open(false, std::string(), true);
  GoTo(0, 0);
  // Indicator clicks select whole records: Ann, then Ivan added with Ctrl.
  ClickIndicator(0, Qt::NoModifier);
  ClickIndicator(2, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ShiftModifier | Qt::ControlModifier);
  // Each selected record copies as one line, memo and blob left out.
  QCOMPARE(QApplication::clipboard()->text(), QString("Ann 5\nIvan 7"));

  // Ctrl+Del asks once for all of them; No keeps them.
  Key(Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(FShown.size(), size_t(1));
  QCOMPARE(FShown[0].Text, std::string("Delete all selected records?"));
  QCOMPARE(Flags(), std::string("   "));
  // From here the recording dialogs answer Yes, so the next Ctrl+Del marks both selected records.
  FDialogs->Answer = true;
  Key(Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Flags(), std::string("* *"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  Cell(2, 0);
  FWindow->Opener().GridModel()->ProcessPendingWork();
  QCOMPARE(Grid()->model()->rowCount(), 1);
  QCOMPARE(Cell(0, 0), QString("Bob"));
  // dbfread skips records marked deleted, so only Bob is printed.
  const QString live = ReadBack(FTable, "r['NAME']");
  if (live.isEmpty()) QSKIP("python3-dbfread is not installed");
  QCOMPARE(live, QString("'Bob'\n"));

  // Shown again and selected, both marked: Shift+Del recalls them without a question.
  FWindow->findChild<QAction*>("mnuShowDeleted")->trigger();
  QCOMPARE(Grid()->model()->rowCount(), 3);
  ClickIndicator(0, Qt::NoModifier);
  ClickIndicator(2, Qt::ControlModifier);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  QCOMPARE(Flags(), std::string("   "));
  // Still two questions in all, both from Ctrl+Del; recalling with Shift+Del asked nothing.
  QCOMPARE(FShown.size(), size_t(2));
  // A selection of live and marked records: Shift+Del marks the live ones; the menu's Recall
  // recalls every marked one.
  ClickIndicator(0, Qt::NoModifier);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  // Ann alone is selected and live, so she is marked.
  QCOMPARE(Flags(), std::string("*  "));
  ClickIndicator(0, Qt::NoModifier);
  ClickIndicator(1, Qt::ShiftModifier);
  Key(Qt::Key_Delete, Qt::ShiftModifier);
  // Ann is already marked and Bob live: Shift+Del marks Bob and leaves Ann marked rather than
  // recalling her.
  QCOMPARE(Flags(), std::string("** "));
  ClickIndicator(2, Qt::NoModifier);
  ClickIndicator(0, Qt::ShiftModifier);  // the current record is a marked one
  FWindow->PrepareLocalMenu();
  // Recall clears every marked record of the selection, Ann and Bob.
  FWindow->findChild<QAction*>("mnuRecallRecord")->trigger();
  QCOMPARE(Flags(), std::string("   "));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TGridCommandsTest::ExportsOnlyTheSelectedRecords() {
  Open(true, std::string(), true);
  GoTo(0, 0);
  ClickIndicator(0, Qt::NoModifier);
  ClickIndicator(2, Qt::ControlModifier);
  // The CSV file is UTF-16: its ASCII letters read without their zero bytes.
  const auto exported = [](const std::string& path) {
    // Reading as Latin-1 turns each UTF-16 code unit into a letter and a zero character; removing
    // the zeros leaves ASCII text, and CRs become spaces.
    return QString::fromLatin1(test::ReadFileText(path)).remove(QChar(0)).replace('\r', ' ');
  };
  const std::string picked = FDir->Path() + "/picked.CSV";
  // The recording dialogs return this path as the chosen export file.
  FDialogs->Chosen = picked;
  FWindow->findChild<QAction*>("mnuExportCSV")->trigger();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  const QString text = exported(picked);
  QVERIFY2(text.contains("Ann") && text.contains("Ivan") && !text.contains("Bob"),
           qPrintable(text));
  // A selection of cells, not of whole rows, exports every record.
  QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Grid()->visualRect(Grid()->model()->index(1, 0)).center());
  // Rows 1 and 2 of the first column are now selected as cells.
  Key(Qt::Key_Down, Qt::ShiftModifier);
  const std::string all = FDir->Path() + "/all.CSV";
  FDialogs->Chosen = all;
  FWindow->findChild<QAction*>("mnuExportCSV")->trigger();
  const QString every = exported(all);
  QVERIFY2(every.contains("Ann") && every.contains("Bob") && every.contains("Ivan"),
           qPrintable(every));
}

void TGridCommandsTest::SavesTheSelectionScreenshot() {
  Open(false, std::string(), true);
  GoTo(0, 0);
  ClickIndicator(0, Qt::NoModifier);
  ClickIndicator(2, Qt::ControlModifier);
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  QVERIFY(FWindow->grab().save(QString(ORVANE_SCREENSHOT_DIR) + "/grid-selection.png"));
}

// --- keys and new records

std::string TGridCommandsTest::MakeDatesTable(bool withRecord) {
  const std::string path = FDir->Path() + "/DATES.DBF";
  {
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::VFP3, path);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("BORN", 'D', 0, 8);
    build->AddField("STAMP", 'T', 0, 8);
    build->AddField("OK", 'L', 0, 1);
    build->Build();
  }
  // Without a record the table is left empty for the Ins test.
  if (!withRecord) return path;
  TxbTable table;
  table.SetDatabaseName(FDir->Path());
  table.SetTableName("DATES.DBF");
  table.Open();
  table.Append();
  table.FieldByName("NAME").SetAsString("Ann");
  // Dates are stored as day counts from the QDate epoch used here; STAMP adds half a day, which is
  // noon.
  table.FieldByName("BORN").SetAsDateTime(QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3)));
  table.FieldByName("STAMP").SetAsDateTime(QDate(1899, 12, 30).daysTo(QDate(2001, 2, 3)) + 0.5);
  table.FieldByName("OK").SetAsBoolean(true);
  table.Post();
  table.Close();
  return path;
}

void TGridCommandsTest::EnterMovesAlongTheRecordAndTabToTheNextCell() {
  Open(false);
  // Shorthand for a model index to compare with the grid's current index.
  const auto at = [this](int row, int column) { return Grid()->model()->index(row, column); };
  GoTo(1, 3);
  // Return moves right along the record and wraps from the last column, QTY, to the first;
  // Shift+Return goes back, wrapping from the first to the last.
  Key(Qt::Key_Return);
  QCOMPARE(Grid()->currentIndex(), at(1, 0));
  Key(Qt::Key_Return, Qt::ShiftModifier);
  QCOMPARE(Grid()->currentIndex(), at(1, 3));
  // Keypad Enter with Shift acts like Shift+Return.
  Key(Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
  QCOMPARE(Grid()->currentIndex(), at(1, 2));
  Key(Qt::Key_Tab);
  QCOMPARE(Grid()->currentIndex(), at(1, 3));
  // Enter in a cell's editor posts the cell and moves on along the record.
  GoTo(1, 0);
  // A letter key opens the cell's editor with that letter; the rest is typed into the editor,
  // which has focus.
  Key(Qt::Key_Z);
  QTest::keyClicks(QApplication::focusWidget(), "oe");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(Grid()->currentIndex(), at(1, 1));
  QCOMPARE(Cell(1, 0), QString("zoe"));  // QTest types lower case
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TGridCommandsTest::NewRecordsStartWithTheDateAndTime() {
  const std::string dates = MakeDatesTable();
  Open(false, dates);
  TxbTable* table = FWindow->Opener().EngineTable();
  GoTo(0, 0);
  // Ins starts a new record at the current row, with BORN set to today and STAMP to the current
  // time.
  Key(Qt::Key_Insert);
  QCOMPARE(table->State(), TDataSetState::dsInsert);
  const double now = CurrentDateSerial();
  // CurrentDateSerial is a day count with the time as fraction, so its floor is today's date.
  QCOMPARE(table->FieldByName("BORN").AsDateTime(), std::floor(now));
  // 2/1440 of a day is two minutes, leaving room for the time taken since the insert.
  QVERIFY(std::abs(table->FieldByName("STAMP").AsDateTime() - now) < 2.0 / 1440);
  QCOMPARE(Cell(0, 0), QString());
  // The new row is row 0: its name is empty and its date is filled.
  QVERIFY(!Cell(0, 1).isEmpty());
  // Esc drops the new record.
  Key(Qt::Key_Escape);
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  QCOMPARE(Cell(0, 0), QString("Ann"));
  // A name typed into it and Enter post it with its dates.
  Key(Qt::Key_Insert);
  Key(Qt::Key_B);
  // Typed after the B key opened the editor; QTest types lower case, so the posted name is "bob".
  QTest::keyClicks(QApplication::focusWidget(), "ob");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  QCOMPARE(table->RecordCount(), 2);
  // Leaving a new record for another row posts it; the rows are read again.
  GoTo(0, 0);
  Key(Qt::Key_Insert);
  // Down leaves the new, still empty record, which posts it, making three records.
  Key(Qt::Key_Down);
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  QCOMPARE(table->RecordCount(), 3);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  Cell(2, 0);
  // Lets the grid count the posted records before rowCount is checked.
  FWindow->Opener().GridModel()->ProcessPendingWork();
  QCOMPARE(Grid()->model()->rowCount(), 3);
  // A read-only table refuses Ins.
  FWindow.reset();
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  // STAMP is cut to its date part since its time depends on when the test ran.
  const QString rows = ReadBack(dates, "(r['NAME'], str(r['BORN']), str(r['STAMP'])[:10])");
  if (rows.isEmpty()) QSKIP("python3-dbfread is not installed");
  // Both new records carry today's date in both date fields; the last one has an empty name.
  QCOMPARE(rows,
           QString("('Ann', '2001-02-03', '2001-02-03')\n('bob', '%1', '%1')\n('', '%1', '%1')\n")
               .arg(today));
  // Reopened read-only, Ins leaves the table browsing.
  Open(true, dates);
  GoTo(0, 0);
  Key(Qt::Key_Insert);
  QCOMPARE(FWindow->Opener().EngineTable()->State(), TDataSetState::dsBrowse);
}

void TGridCommandsTest::TypedSeparatorsAndLogicalDigitsAreTranslated() {
  // The engine locale is global, so it is copied first and put back once the window is gone.
  const TxbLocale saved = EngineLocale();
  EngineLocale().DateSeparator = '.';
  EngineLocale().ShortDateFormat = "dd.MM.yyyy";
  const std::string dates = MakeDatesTable();
  Open(false, dates);
  GoTo(0, 3);
  // 0 typed into a logical cell means false.
  Key(Qt::Key_0);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QCOMPARE(FWindow->Opener().EngineTable()->FieldByName("OK").AsBoolean(), false);
  GoTo(0, 1);
  Key(Qt::Key_0);
  // The 0 key opened the editor; "/" and "-" typed into a date become the locale's "." separator.
  QTest::keyClicks(QApplication::focusWidget(), "4/05-2024");
  QCOMPARE(qobject_cast<QLineEdit*>(QApplication::focusWidget())->text(), QString("04.05.2024"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  GoTo(0, 3);
  // 1 means true.
  Key(Qt::Key_1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  FWindow.reset();
  EngineLocale() = saved;
  const QString rows = ReadBack(dates, "(r['NAME'], str(r['BORN']), r['OK'])");
  if (rows.isEmpty()) QSKIP("python3-dbfread is not installed");
  // The typed text was read day first, as the locale's format says.
  QCOMPARE(rows, QString("('Ann', '2024-05-04', True)\n"));
}

// One N(7) field numbering 1,000,000 records: Ctrl+End, Ctrl+Home, PgUp and PgDn land on
// the right records at once, without the rows between being read.
void TGridCommandsTest::KeysReachBothEndsOfAMillionRows() {
  constexpr int kCount = 1000000;
  const std::string path = FDir->Path() + "/BIG.DBF";
  {
    // A 32-byte header, one 32-byte field descriptor and a terminator byte: 65 bytes in all.
    std::string bytes(65, '\0');
    bytes[0] = 0x03;
    // Record count at bytes 4 to 7, low byte first.
    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((kCount >> (8 * i)) & 0xFF);
    // Header size 65 and record size 8: one deletion-flag byte and seven digits.
    bytes[8] = 65;
    bytes[10] = 8;
    // Field name "N" at byte 32, type 'N' at offset 11 of the descriptor and length 7 at offset
    // 16.
    bytes.replace(32, 1, "N");
    bytes[32 + 11] = 'N';
    bytes[32 + 16] = 7;
    // Ends the field descriptors.
    bytes[64] = 0x0D;
    // Reserves the whole file at once: header, 8 bytes per record and the end byte.
    bytes.reserve(65 + 8 * static_cast<size_t>(kCount) + 1);
    char record[16];
    for (int n = 1; n <= kCount; ++n) {
      // A space as the live deletion flag, then the number right-aligned in seven characters, 8
      // bytes; snprintf's terminating zero is not appended.
      std::snprintf(record, sizeof record, " %7d", n);
      bytes.append(record, 8);
    }
    // End-of-file byte, after the last record.
    bytes += '\x1A';
    test::WriteFileText(path, bytes);
  }
  Open(false, path);
  TxbTable* table = FWindow->Opener().EngineTable();
  GoTo(0, 0);
  QElapsedTimer timer;
  timer.start();
  Key(Qt::Key_End, Qt::ControlModifier);
  // The elapsed time is only printed; no limit is checked.
  qInfo("Ctrl+End over %d rows: %lld ms", kCount, static_cast<long long>(timer.elapsed()));
  QCOMPARE(Grid()->currentIndex().row(), kCount - 1);
  // RecNo counts from 1, one above the grid row.
  QCOMPARE(table->RecNo(), kCount);
  QCOMPARE(Cell(kCount - 1, 0), QString("1000000"));
  Key(Qt::Key_PageUp);
  const int up = Grid()->currentIndex().row();
  // One page up lands between 1 and 98 rows back, and RecNo follows.
  QVERIFY(up < kCount - 1 && up > kCount - 100);
  QCOMPARE(table->RecNo(), up + 1);
  Key(Qt::Key_Home, Qt::ControlModifier);
  QCOMPARE(Grid()->currentIndex().row(), 0);
  QCOMPARE(table->RecNo(), 1);
  Key(Qt::Key_PageDown);
  const int down = Grid()->currentIndex().row();
  QVERIFY(down > 0 && down < 100);
  QCOMPARE(table->RecNo(), down + 1);
  QCOMPARE(Cell(down, 0), QString::number(down + 1));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TGridCommandsTest::FieldInfoNamesTheTypeOfOtherSources() {
  Open(false);
  GoTo(0, 3);
  // The Field panel shows QTY's DBF type, length and decimals.
  QCOMPARE(FWindow->StatusPanels()->PanelText(spField).trimmed(), QString("N(5,0)"));
  const std::string csv = FDir->Path() + "/people.csv";
  test::WriteFileText(csv, "NAME,QTY\nAnn,5\n");
  FWindow->OpenFileByPath(csv);
  FWindow->RefreshUserInterface(true);
  GoTo(0, 0);
  // A CSV column has no DBF type letter, so the panel names one of the listed types with its size.
  const QString info = FWindow->StatusPanels()->PanelText(spField).trimmed();
  QVERIFY2(
      QRegularExpression("^(String|WideString|Memo|WideMemo)\\(\\d+\\)$").match(info).hasMatch(),
      qPrintable(info));
}

void TGridCommandsTest::CopiesAndPastesBetweenGridTreeAndSqlEditor() {
  Open(false);
  QAction* copy = FWindow->findChild<QAction*>("mnuCopy");
  QAction* paste = FWindow->findChild<QAction*>("mnuPaste");
  // The tree gives the selected node's caption.
  FWindow->Tree()->SelectNodeByFileName(FTable);
  QVERIFY(FWindow->Tree()->SelectedNode() != nullptr);
  FWindow->Tree()->setFocus();
  QApplication::clipboard()->clear();
  copy->trigger();
  QCOMPARE(QApplication::clipboard()->text(), FWindow->Tree()->SelectedNode()->text(0));
  QVERIFY(QApplication::clipboard()->text().contains("NOTES", Qt::CaseInsensitive));

  // A grid cell goes into the SQL editor at its caret.
  auto* sql = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  sql->setPlainText("SELECT * FROM notes WHERE name = ''");
  GoTo(2, 0);
  Key(Qt::Key_C, Qt::ControlModifier);
  sql->setFocus();
  QTextCursor caret = sql->textCursor();
  // Puts the caret between the two closing quotes of the query so the pasted name lands inside
  // them.
  caret.setPosition(sql->toPlainText().size() - 1);
  sql->setTextCursor(caret);
  paste->trigger();
  QCOMPARE(sql->toPlainText(), QString("SELECT * FROM notes WHERE name = 'Ivan'"));

  // The SQL editor's selection goes to the clipboard, and from there into a cell.
  caret.setPosition(14);
  caret.setPosition(19, QTextCursor::KeepAnchor);
  sql->setTextCursor(caret);
  copy->trigger();
  QCOMPARE(QApplication::clipboard()->text(), QString("notes"));
  GoTo(1, 0);
  Key(Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(Cell(1, 0), QString("notes"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

// WIDE.DBF: a 254-character field, a short one and a number with decimals.
void TGridCommandsTest::ColumnWidthsAndNumberFormatsAfterOpen() {
  const std::string path = FDir->Path() + "/WIDE.DBF";
  {
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, path);
    build->AddField("LONGTXT", 'C', 0, 254);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("PRICE", 'N', 4, 12);
    build->Build();
    TxbTable table;
    table.SetDatabaseName(FDir->Path());
    table.SetTableName("WIDE.DBF");
    table.Open();
    table.Append();
    table.FieldByName("LONGTXT").SetAsString("x");
    table.FieldByName("NAME").SetAsString("Ann");
    table.FieldByName("PRICE").SetAsFloat(3.5);
    table.Post();
  }
  Open(true, path);
  // Writes the settings into the open window and opens the same file again, so the new widths are
  // worked out with them.
  const auto reopen = [&](bool readOnly, bool multiSelect) {
    FWindow->Settings().Write("GridColSize", "10");
    FWindow->Settings().WriteBool("ReadOnly", readOnly);
    FWindow->Settings().WriteBool("MultiSelect", multiSelect);
    QVERIFY2(FWindow->OpenFileByPath(path), FWindow->LastErrorText().c_str());
  };
  // Average character width of the grid font, the unit the expected widths are measured in.
  const int average = AverageCharWidth(Grid()->fontMetrics());
  // Read-only without Multi Select: the wide field is GridColSize average characters wide.
  reopen(true, false);
  // GridColSize 10 caps the 254-character field at 10 average characters; NAME, 10 wide, keeps at
  // least that.
  QCOMPARE(Grid()->columnWidth(0), average * 10);
  QVERIFY(Grid()->columnWidth(1) >= average * 10);
  QCOMPARE(Cell(0, 2), QString("3.5"));  // "##################.####"
  // Writable: every column keeps its field's width.
  reopen(false, false);
  // A writable table keeps the full field width, 254 characters for LONGTXT.
  QVERIFY(Grid()->columnWidth(0) >= average * 254);
  QCOMPARE(Cell(0, 2), QString("3.5"));
  // Read-only with Multi Select: the columns fit what the rows show, at least 7 characters.
  reopen(true, true);
  // The only value is "x", so the width falls near the 7-character minimum and stays below 20.
  QVERIFY(Grid()->columnWidth(0) >= average * 7);
  QVERIFY(Grid()->columnWidth(0) < average * 20);
}

void TGridCommandsTest::InsKeyGivesAnEmptyTableARow() {
  const std::string dates = MakeDatesTable(false);
  Open(false, dates);
  TxbTable* table = FWindow->Opener().EngineTable();
  QCOMPARE(Grid()->model()->rowCount(), 0);
  Grid()->setFocus();
  Key(Qt::Key_Insert);
  // An empty table gets its first row on Ins, shown at once.
  QCOMPARE(table->State(), TDataSetState::dsInsert);
  QCOMPARE(Grid()->model()->rowCount(), 1);
  QVERIFY(!Cell(0, 1).isEmpty());  // today's date
  Key(Qt::Key_Escape);
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  // Esc removes the unposted row again.
  QCOMPARE(Grid()->model()->rowCount(), 0);
  Key(Qt::Key_Insert);
  // Ins puts the current cell on the new row's first column, so the E key starts editing NAME.
  QCOMPARE(Grid()->currentIndex(), Grid()->model()->index(0, 0));
  Key(Qt::Key_E);
  QTest::keyClicks(QApplication::focusWidget(), "va");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QCOMPARE(table->State(), TDataSetState::dsBrowse);
  QCOMPARE(table->RecordCount(), 1);
  QCOMPARE(Grid()->model()->rowCount(), 1);
  QCOMPARE(Cell(0, 0), QString("eva"));
}

}  // namespace orvane

int main(int argc, char** argv) {
  // Uses Qt's offscreen platform unless one is set already, so the tests run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TGridCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_commands_test.moc"
