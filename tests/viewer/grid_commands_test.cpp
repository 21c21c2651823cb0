// The main window's grid commands and its memo-field editor, on real tables opened through the
// xBase opener: memo cells, editing a memo (read back with python3-dbfread), binary fields,
// read-only tables.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QDir>
#include <QFont>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <memory>

#include "dataset/xb_table.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/viewer_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

const std::string kLongMemo =
    "The first line of a memo that is longer than any grid cell shows\r\nsecond line";

}  // namespace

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

 private:
  void Open(bool readOnly);
  // Deletion flags of the table file's records, '*' or ' '.
  std::string Flags();
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Grid(), static_cast<Qt::Key>(key), modifiers);
  }
  QTableView* Grid() { return FWindow->Grid(); }
  QPlainTextEdit* MemoField() { return FWindow->findChild<QPlainTextEdit*>("MemoField"); }
  QString Cell(int row, int column) {
    return Grid()->model()->data(Grid()->model()->index(row, column)).toString();
  }
  void GoTo(int row, int column) {
    Grid()->setFocus();
    Grid()->setCurrentIndex(Grid()->model()->index(row, column));
  }

  std::unique_ptr<test::EngineSettingsGuard> FCodePages;
  std::unique_ptr<test::TempDir> FDir;
  std::string FTable;
  fs::path FSavedDir;
  std::vector<test::TRecordingDialogs::TShown> FShown;
  std::unique_ptr<TfmOrvane> FWindow;
};

// NOTES.DBF, FoxPro 2 with an FPT: NAME, NOTE (memo), PIC (general), QTY (5..7). Records: a long
// memo of two lines and a 5-byte picture; no memo; a short Cyrillic memo (code page 1251).
void TGridCommandsTest::init() {
  FCodePages = std::make_unique<test::EngineSettingsGuard>(1251, 866);
  FDir = std::make_unique<test::TempDir>();
  FTable = FDir->Path() + "/NOTES.DBF";
  {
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
    if (!memos[i].empty()) table.FieldByName("NOTE").SetAsString(memos[i]);
    if (i == 0) table.FieldByName("PIC").SetAsString(std::string("\x01\x02\x00\x03\x04", 5));
    table.FieldByName("QTY").SetAsInteger(i + 5);
    table.Post();
  }
  table.Close();
  FSavedDir = fs::current_path();
  fs::current_path(FDir->Path());
  FShown.clear();
}

void TGridCommandsTest::cleanup() {
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
  FCodePages.reset();
}

void TGridCommandsTest::Open(bool readOnly) {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FDir->Path() + "/service/";
  startup.Service.Mode = 4;
  fs::create_directories(startup.Service.Folder);
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  FWindow->Settings().WriteBool("ReadOnly", readOnly);
  FWindow->Settings().WriteBool("ShowSQLPanel", true);
  FWindow->resize(900, 500);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY2(FWindow->OpenFileByPath(FTable), FWindow->LastErrorText().c_str());
  FWindow->RefreshUserInterface(true);
}

void TGridCommandsTest::MemoCellsShowTheStartOfTheirText() {
  Open(true);
  QCOMPARE(Grid()->model()->columnCount(), 4);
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
  QCOMPARE(memo->toPlainText(), QString::fromStdString(kLongMemo).replace("\r\n", "\n"));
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
  QTest::keyClick(memo, Qt::Key_Return, Qt::ControlModifier);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QCOMPARE(Cell(1, 1), QString("Новая") + QChar(0x2026));
  // Leaving the editor posts too.
  GoTo(2, 0);
  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, "!");
  Grid()->setFocus();
  QCOMPARE(Cell(2, 1), QString("Привет!"));
  FWindow.reset();

  std::string out;
  const std::string script = FDir->Path() + "/memos.py";
  test::WriteFileText(script,
                      "import dbfread, sys\n"
                      "for r in dbfread.DBF(sys.argv[1], encoding='cp1251'):\n"
                      "    print(repr(r['NOTE']))\n");
  const int rc = test::RunCommand("/usr/bin/python3 " + script + " " + FTable + " 2>&1", &out);
  if (out.find("No module named") != std::string::npos) QSKIP("python3-dbfread is not installed");
  QCOMPARE(rc, 0);
  QCOMPARE(QString::fromStdString(out),
           QString("'%1'\n'Новая\\r\\nline'\n'Привет!'\n")
               .arg(QString::fromStdString(kLongMemo).replace("\r\n", "\\r\\n")));
}

void TGridCommandsTest::MemoEditorShowsBinaryFieldsBySize() {
  Open(false);
  GoTo(0, 2);
  QPlainTextEdit* memo = MemoField();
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
  QCOMPARE(memo->toPlainText(), QString());
}

void TGridCommandsTest::SavesTheMemoScreenshot() {
  Open(false);
  GoTo(0, 1);
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/grid-memo.png";
  QVERIFY(FWindow->grab().save(file));
}

std::string TGridCommandsTest::Flags() {
  const std::string bytes = test::ReadFileText(FTable);
  const size_t header = static_cast<uint8_t>(bytes[8]) | static_cast<uint8_t>(bytes[9]) << 8;
  const size_t length = static_cast<uint8_t>(bytes[10]) | static_cast<uint8_t>(bytes[11]) << 8;
  std::string flags;
  for (size_t at = header; at + length <= bytes.size(); at += length) flags += bytes[at];
  return flags;
}

void TGridCommandsTest::DeletesRecallsAndShowsDeletedRecords() {
  Open(false);
  GoTo(0, 0);
  Key(Qt::Key_Delete, Qt::ShiftModifier);  // no question
  QVERIFY(FShown.empty());
  QCOMPARE(Flags(), std::string("*  "));
  // The row count follows once the rows are read (the header still counts 3 records).
  Cell(2, 0);
  FWindow->Opener().GridModel()->ProcessPendingWork();
  QCOMPARE(Grid()->model()->rowCount(), 2);
  QCOMPARE(Cell(0, 0), QString("Bob"));

  // Shown again, struck out and grey; Ctrl+Del on it recalls it.
  FWindow->findChild<QAction*>("mnuShowDeleted")->trigger();
  QCOMPARE(FWindow->Settings().Read("ShowDeleted"), std::string("1"));
  QCOMPARE(Grid()->model()->rowCount(), 3);
  QCOMPARE(Cell(0, 0), QString("Ann"));
  QVERIFY(
      Grid()->model()->data(Grid()->model()->index(0, 1), Qt::FontRole).value<QFont>().strikeOut());
  QCOMPARE(Grid()->model()->data(Grid()->model()->index(0, 0), Qt::ForegroundRole).value<QColor>(),
           QColor(Qt::gray));
  QVERIFY(!Grid()->model()->data(Grid()->model()->index(1, 0), Qt::FontRole).isValid());
  GoTo(0, 0);
  Key(Qt::Key_Delete, Qt::ControlModifier);
  QCOMPARE(Flags(), std::string("   "));
  QVERIFY(!Grid()->model()->data(Grid()->model()->index(0, 0), Qt::FontRole).isValid());

  // Ctrl+Del asks; No keeps the record.
  GoTo(2, 0);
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
  QCOMPARE(QApplication::clipboard()->text(), QString("Ann 5"));
  GoTo(2, 0);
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
    const bool scalarOnly = std::string(name) == "mnuFind" || std::string(name) == "mnuSort";
    QVERIFY2(action->isVisible() && action->isEnabled() == !scalarOnly, name);
  }
  GoTo(0, 0);
  FWindow->PrepareLocalMenu();
  QVERIFY(FWindow->findChild<QAction*>("mnuSort")->isEnabled());
  QVERIFY(FWindow->findChild<QAction*>("mnuFind")->isEnabled());
  QVERIFY(FWindow->findChild<QAction*>("mnuSize")->isEnabled());
}

}  // namespace orvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TGridCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_commands_test.moc"
