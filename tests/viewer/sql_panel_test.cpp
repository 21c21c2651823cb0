// The SQL panel's editor on a real folder: names and values dropped from the tree and the grid,
// quoted for SQLite; loading SQL text in every encoding and saving it; the memo field's load and
// save; the editor's own keys and the keys it leaves to the window.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "support/dbf_builder.h"
#include "support/temp_dir.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/sql_memo.h"
#include "viewer/viewer_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

}  // namespace

class TSqlPanelTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void DropsTreeNamesQuotedForSqlite();
  void DropsGridValuesAsLiterals();
  void LoadsEveryEncodingAndSavesUtf8();
  void LoadsAndSavesTheMemoField();
  void EditorKeysAndKeysLeftToTheWindow();
  void CreateStatementShowsTheNewTable();

 private:
  void Start();
  TNodeItem* Node(const std::string& name);
  // Drops a drag of format at the end of the editor's text; answers whether it was accepted.
  bool Drop(const char* format);
  QString Text() { return FMemo->toPlainText(); }
  bool Shown(const std::string& kind, const std::string& text);

  std::unique_ptr<test::TempDir> FDir;
  std::string FFolder;
  fs::path FSavedDir;
  std::vector<test::TRecordingDialogs::TShown> FShown;
  test::TRecordingDialogs* FDialogs = nullptr;
  std::unique_ptr<TfmOrvane> FWindow;
  TSqlMemo* FMemo = nullptr;
};

void TSqlPanelTest::init() {
  FDir = std::make_unique<test::TempDir>();
  FFolder = FDir->Path() + "/data";
  fs::create_directories(FFolder + "/sub");
  fs::create_directories(FDir->Path() + "/service");
  test::TDbfLayout people;
  people.Version = 0x03;
  people.Fields = {{"NAME", 'C', 10}, {"BORN", 'D', 8}, {"AGE", 'N', 5, 1}, {"OK", 'L', 1}};
  //                NAME          BORN        AGE      OK
  people.Records = {std::string(" O'Brien   ") + "19800131" + " 42.5" + "T",
                    std::string(" Bob       ") + "        " + " -3.0" + "F"};
  test::WriteDbf(FFolder + "/people.dbf", people);
  test::TDbfLayout odd;
  odd.Fields = {{"ORDER", 'C', 4}, {"NAME", 'C', 4}, {"QTY", 'N', 3}};
  odd.Records = {" a   b     1"};
  test::WriteDbf(FFolder + "/my table.dbf", odd);
  test::WriteFileText(FFolder + "/sales.csv", "Region,Q1\r\nNorth,100\r\n");
  FSavedDir = fs::current_path();
  fs::current_path(FFolder);
  FShown.clear();
}

void TSqlPanelTest::cleanup() {
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
}

void TSqlPanelTest::Start() {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FDir->Path() + "/service/";
  startup.Service.Mode = 4;
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  FWindow->Settings().Write("ShowSQLPanel", "1");
  FWindow->Settings().Write("ReadOnly", "0");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  FMemo = FWindow->findChild<TSqlMemo*>("SqlMemo");
  QVERIFY(FMemo);
}

TNodeItem* TSqlPanelTest::Node(const std::string& name) {
  for (TNodeItem* node : FWindow->Tree()->AllNodes())
    if (node->Data().Name == name) return node;
  return nullptr;
}

bool TSqlPanelTest::Drop(const char* format) {
  QMimeData mime;
  mime.setData(format, "x");
  FMemo->moveCursor(QTextCursor::End);
  const QPoint end = FMemo->cursorRect().center();
  QDragEnterEvent enter(end, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(FMemo->viewport(), &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(end), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(FMemo->viewport(), &drop);
  return drop.isAccepted();
}

bool TSqlPanelTest::Shown(const std::string& kind, const std::string& text) {
  for (const auto& s : FShown)
    if (s.Kind == kind && (s.Caption + "|" + s.Text).find(text) != std::string::npos) return true;
  return false;
}

void TSqlPanelTest::DropsTreeNamesQuotedForSqlite() {
  Start();
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));  // the folder's SQL connection
  TDataTree* tree = FWindow->Tree();
  // The tree's drags carry the format the editor takes.
  tree->SelectNode(Node("people.dbf"));
  std::unique_ptr<QMimeData> dragged(tree->model()->mimeData({tree->currentIndex()}));
  QVERIFY(dragged && dragged->hasFormat(kTreeDragFormat));

  // A table node into an empty editor: a query of it; into text: its reference at the point.
  struct TCase {
    const char* Node;
    const char* Empty;  // the line an empty editor gets
  };
  const TCase cases[] = {
      {"people.dbf", "SELECT * FROM people"},
      {"my table.dbf", "SELECT * FROM \"my table\""},
      {"sales.csv", "SELECT * FROM \"sales#csv\""},
  };
  for (const TCase& c : cases) {
    tree->SelectNode(Node(c.Node));
    FMemo->clear();
    QVERIFY(Drop(kTreeDragFormat));
    QCOMPARE(Text(), QString(c.Empty));
  }
  FMemo->setPlainText("SELECT * FROM ");
  tree->SelectNode(Node("my table.dbf"));
  QVERIFY(Drop(kTreeDragFormat));
  QCOMPARE(Text(), QString("SELECT * FROM \"my table\""));
  QCOMPARE(QApplication::focusWidget(), FMemo);
  // A folder node gives its caption.
  tree->SelectNode(Node("sub"));
  FMemo->setPlainText("x ");
  QVERIFY(Drop(kTreeDragFormat));
  QCOMPARE(Text(), QString("x sub"));

  // The quick-open template of the extension, when Quick Open is on.
  FWindow->Settings().Write("QuickOpen", "1");
  FWindow->Settings().Write("DBF", "SELECT * FROM %s LIMIT 100");
  tree->SelectNode(Node("my table.dbf"));
  FMemo->clear();
  QVERIFY(Drop(kTreeDragFormat));
  QCOMPARE(Text(), QString("SELECT * FROM \"my table\" LIMIT 100"));

  // Field nodes of the open table: qualified by the table, SQLite keywords quoted; the first
  // selected, then the others from the last back; the multi-selection is cleared.
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/my table.dbf"));
  TNodeItem* table = Node("my table.dbf");
  tree->ListFields(table);
  QCOMPARE(table->childCount(), 3);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->clearSelection();
  tree->setCurrentItem(table->ChildNode(0));
  for (int i = 0; i < 3; ++i) table->ChildNode(i)->setSelected(true);
  FMemo->clear();
  QVERIFY(Drop(kTreeDragFormat));
  QCOMPARE(Text(), QString("\"my table\".\"ORDER\", \"my table\".QTY, \"my table\".NAME"));
  QCOMPARE(tree->selectedItems().size(), 1);

  // Nothing real selected in the tree: the drag is refused.
  tree->setCurrentItem(nullptr);
  FMemo->clear();
  QVERIFY(!Drop(kTreeDragFormat));
  QCOMPARE(Text(), QString());
}

void TSqlPanelTest::DropsGridValuesAsLiterals() {
  Start();
  QVERIFY(!Drop(kGridDragFormat));  // no data set open
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  QTableView* grid = FWindow->Grid();
  auto* model = qobject_cast<TDataSetGridModel*>(grid->model());
  QVERIFY(model);
  struct TCase {
    int Row, Column;
    const char* Inserted;
  };
  const TCase cases[] = {
      {0, 0, "'O''Brien'"}, {0, 1, "'1980-01-31'"}, {0, 2, "42.5"}, {0, 3, "1"},
      {1, 0, "'Bob'"},      {1, 1, "NULL"},         {1, 2, "-3"},   {1, 3, "0"},
  };
  for (const TCase& c : cases) {
    grid->setCurrentIndex(model->index(c.Row, c.Column));
    FMemo->setPlainText("WHERE x = ");
    QVERIFY(Drop(kGridDragFormat));
    QCOMPARE(Text(), QString("WHERE x = ") + c.Inserted);
  }
}

void TSqlPanelTest::LoadsEveryEncodingAndSavesUtf8() {
  Start();
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  auto* load = FWindow->findChild<QToolButton*>("sbSqlLoad");
  auto* save = FWindow->findChild<QToolButton*>("sbSqlSave");
  const QString expected = QString::fromUtf8("SELECT 'caf\u00e9 \u20ac'\nFROM people");
  struct TCase {
    const char* Label;
    std::string Bytes;
  };
  std::string utf16le = "\xFF\xFE", utf16be = "\xFE\xFF";
  for (char16_t unit : expected.toStdU16String()) {
    utf16le += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    utf16be += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
  }
  const TCase cases[] = {
      {"UTF-8", "SELECT 'caf\xC3\xA9 \xE2\x82\xAC'\nFROM people"},
      {"UTF-8 with BOM", "\xEF\xBB\xBFSELECT 'caf\xC3\xA9 \xE2\x82\xAC'\r\nFROM people"},
      {"UTF-16 LE", utf16le},
      {"UTF-16 BE", utf16be},
      {"ANSI 1252", "SELECT 'caf\xE9 \x80'\nFROM people"},
  };
  for (const TCase& c : cases) {
    const std::string file = FFolder + "/in.sql";
    test::WriteFileText(file, c.Bytes);
    FDialogs->Chosen = file;
    FMemo->clear();
    load->click();
    QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
    QCOMPARE(Text().replace("\r", ""), expected);
  }
  QVERIFY(Shown("file", "SQL files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT|" + FFolder));

  // Saving writes UTF-8 without a BOM and clears the modified flag; a blank editor saves nothing.
  FDialogs->Chosen = FFolder + "/out.sql";
  FMemo->document()->setModified(true);
  save->click();
  QCOMPARE(test::ReadFileText(FFolder + "/out.sql"),
           std::string("SELECT 'caf\xC3\xA9 \xE2\x82\xAC'\nFROM people\n"));
  QVERIFY(!FMemo->document()->isModified());
  QVERIFY(Shown("save", "Save SQL|SQL files (*.SQL)|*.SQL|Text files (*.TXT)|*.TXT|" + FFolder));
  FMemo->setPlainText("  \n ");
  FShown.clear();
  save->click();
  QVERIFY(FShown.empty());

  // A file that cannot be read is an error; the editor keeps its text.
  FMemo->setPlainText("kept");
  FDialogs->Chosen = FFolder + "/missing.sql";
  load->click();
  QCOMPARE(FWindow->LastErrorText(), "Cannot read " + FFolder + "/missing.sql");
  QCOMPARE(Text(), QString("kept"));
}

void TSqlPanelTest::LoadsAndSavesTheMemoField() {
  test::TDbfLayout notes;
  notes.Version = 0x30;
  notes.Fields = {{"CODE", 'C', 4}, {"NOTE", 'M', 4}};
  notes.Records = {std::string(" A   ") + std::string(4, '\0')};
  test::WriteDbf(FFolder + "/notes.dbf", notes);
  // An empty FoxPro memo file: the header's next free block after the 512-byte header.
  std::string fpt(512, '\0');
  fpt[3] = 8;
  fpt[7] = 64;
  test::WriteFileText(FFolder + "/notes.fpt", fpt);
  Start();
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/notes.dbf"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  auto* memoField = FWindow->findChild<QPlainTextEdit*>("MemoField");
  QVERIFY(memoField && memoField->isVisible() && !memoField->isReadOnly());

  // Load Text into the focused memo field: posted to the record.
  test::WriteFileText(FFolder + "/note.txt", "\xEF\xBB\xBFline one\nline two");
  FDialogs->Chosen = FFolder + "/note.txt";
  memoField->setFocus();
  FWindow->findChild<QToolButton*>("sbSqlLoad")->click();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QVERIFY(Shown("file", "Text files (*.TXT)|*.TXT|" + FFolder));
  QCOMPARE(memoField->toPlainText(), QString("line one\nline two"));
  QVERIFY(!memoField->document()->isModified());
  QCOMPARE(Text(), QString());

  // Save Text writes the memo field's text.
  FDialogs->Chosen = FFolder + "/back.txt";
  memoField->setFocus();
  FWindow->findChild<QToolButton*>("sbSqlSave")->click();
  QVERIFY(Shown("save", "Save Text|Text files (*.TXT)|*.TXT"));
  QCOMPARE(test::ReadFileText(FFolder + "/back.txt"), std::string("line one\nline two"));

  // Read-only data set: Load goes to the SQL editor.
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/notes.dbf"));
  FWindow->Settings().Write("ReadOnly", "1");
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/notes.dbf"));
  memoField->setFocus();
  FShown.clear();
  FDialogs->Chosen = FFolder + "/note.txt";
  FWindow->findChild<QToolButton*>("sbSqlLoad")->click();
  QVERIFY(Shown("file", "SQL files (*.SQL)"));
  QCOMPARE(Text(), QString("line one\nline two"));
}

void TSqlPanelTest::EditorKeysAndKeysLeftToTheWindow() {
  Start();
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  auto* model = qobject_cast<TDataSetGridModel*>(FWindow->Grid()->model());
  FWindow->Grid()->setCurrentIndex(model->index(1, 0));
  FMemo->setFocus();

  // Ctrl+Y deletes the caret's line; Ctrl+A selects all.
  FMemo->setPlainText("one\ntwo\nthree");
  QTextCursor cursor = FMemo->textCursor();
  cursor.setPosition(5);
  FMemo->setTextCursor(cursor);
  QCOMPARE(FMemo->CurrentLine(), 1);
  QCOMPARE(FMemo->CaretColumn(), 1);
  QTest::keyClick(FMemo, Qt::Key_Y, Qt::ControlModifier);
  QCOMPARE(Text(), QString("one\nthree"));
  FMemo->InsertAtCaret("mid ");
  QCOMPARE(Text(), QString("one\nmid three"));
  QTest::keyClick(FMemo, Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(FMemo->textCursor().selectedText(), QString("one\u2029mid three"));

  // Alt with 1..7, N and P, and the plain keys of a read-only data set, stay in the editor; the
  // grid's record does not move.
  for (bool readOnly : {false, true}) {
    FWindow->Settings().Write("ReadOnly", readOnly ? "1" : "0");
    QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
    FWindow->Grid()->setCurrentIndex(model->index(1, 0));
    FMemo->setFocus();
    FMemo->clear();
    for (Qt::Key key : {Qt::Key_1, Qt::Key_4, Qt::Key_7, Qt::Key_N, Qt::Key_P}) {
      QTest::keyClick(FMemo, key, Qt::AltModifier);
      QTest::keyClick(FMemo, key);
    }
    QCOMPARE(Text(), QString("114477nnpp"));
    QCOMPARE(model->CurrentRow(), 1);
  }
  // Keys the editor does not use reach the window: Ctrl+1 (the navigator's First) and
  // Shift+Ctrl+Y (clear the editor).
  QTest::keyClick(FMemo, Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(model->CurrentRow(), 0);
  FMemo->setPlainText("SELECT 1");
  QTest::keyClick(FMemo, Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(Text(), QString());
}

// A structure statement brings the tree up to date; the open table stays open.
void TSqlPanelTest::CreateStatementShowsTheNewTable() {
  Start();
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  QVERIFY(!Node("newt.dbf"));
  TNodeItem* active = FWindow->Tree()->ActiveNode();
  auto* update = FWindow->findChild<QToolButton*>("sbSqlUpdate");
  FMemo->setPlainText("CREATE TABLE newt\n(NAME VARCHAR(10), AGE INTEGER)");
  update->click();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QVERIFY(Node("newt.dbf"));
  QVERIFY(FWindow->Opener().State().DataSetOpen);
  QCOMPARE(FWindow->Tree()->ActiveNode(), active);
  FMemo->setPlainText("INSERT INTO newt VALUES ('a', 1), ('b', 2)");
  update->click();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  FMemo->setPlainText("SELECT COUNT(*) FROM newt");
  FWindow->findChild<QToolButton*>("sbSqlSelect")->click();
  auto* model = qobject_cast<TDataSetGridModel*>(FWindow->Grid()->model());
  QCOMPARE(model->data(model->index(0, 0)).toString(), QString("2"));
}

}  // namespace orvane

QTEST_MAIN(orvane::TSqlPanelTest)
#include "sql_panel_test.moc"
