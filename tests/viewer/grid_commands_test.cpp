// The main window's grid commands and its memo-field editor, on real tables opened through the
// xBase opener: memo cells, editing a memo (read back with python3-dbfread), binary fields,
// read-only tables.

#include <QApplication>
#include <QDir>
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

 private:
  void Open(bool readOnly);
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

// NOTES.DBF, FoxPro 2 with an FPT: NAME, NOTE (memo), PIC (general). Records: a long memo of
// two lines and a 5-byte picture; no memo; a short Cyrillic memo (code page 1251).
void TGridCommandsTest::init() {
  FCodePages = std::make_unique<test::EngineSettingsGuard>(1251, 866);
  FDir = std::make_unique<test::TempDir>();
  FTable = FDir->Path() + "/NOTES.DBF";
  {
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, FTable);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("NOTE", 'M', 0, 10);
    build->AddField("PIC", 'G', 0, 10);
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
  QCOMPARE(Grid()->model()->columnCount(), 3);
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

}  // namespace orvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TGridCommandsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "grid_commands_test.moc"
