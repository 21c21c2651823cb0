// TfmOrvane started on a fixture folder with a service folder of its own, recording dialogs and,
// where a test opens tables, an opener that reads their field names.

#include "viewer/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "dataset/xb_table.h"
#include "dialogs/qt_string.h"
#include "settings/folder_history.h"
#include "settings/ov_ini_file.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"
#include "viewer/command_table.h"
#include "viewer/grid_model.h"
#include "viewer/service_layer.h"
#include "viewer/status_bar.h"
#include "viewer/viewer_fakes.h"
#include "viewer/window_sizing.h"

namespace orvane {
namespace {

const std::string kNotesError =
    "/notes.csv: line 1: the quoted value that starts here is not closed";

namespace fs = std::filesystem;

}  // namespace

// Qt Test runs each private slot as one test, calling init before it and cleanup after it. Every
// test builds its own window through Start and keeps it in FWindow, so cleanup can destroy it
// before the working directory and the temporary tree go away.
class TfmOrvaneTest : public QObject {
  Q_OBJECT

 private slots:
  // Builds a fresh temporary tree for each test: a data folder with an empty sub folder, a
  // separate service folder, a two-record people.dbf and the broken notes.csv. It then makes data
  // the working directory, which is the folder the window shows when started with no arguments.
  void init();
  // Order matters: the window is destroyed first, because closing it writes settings into the
  // service folder (TogglesHideTreeAndSqlPanel reads them back afterwards). Then the working
  // directory is restored, and only then is the temporary tree removed.
  void cleanup();
  void StartsWithSettingsLayoutAndCaption();
  void BuildsTheWholeCommandTable();
  void AppliesCommandStateWithNothingOpen();
  void TogglesHideTreeAndSqlPanel();
  void OpeningReportsReaderErrorsThroughTheErrorPath();
  void OpensTextHtmlAndXmlSourcesReadOnly();
  void OpensTablesThroughTheOpenerAndShowsThem();
  void OpensATableMovesEditsPostsAndCloses();
  void TableWithAFailingIndexOpensReadOnly();
  void CommandLineShowsFoldersAndOpensFiles();
  void OpensOneDroppedFileOnly();
  void ChangesFolderOrReportsIt();
  void AboutBoxNamesTheServiceFiles();
  void ExitCancelsAnEditFirst();
  void SqlPanelRunsStatementsOnTheFolder();
  void DisabledTextReadersAndSqlStayOff();
  void ApplicationErrorsAskBeforeClosing();
  void PopUpMenuFollowsTheFocus();
  void ServiceLayerOffRunsOnDefaults();
  void SavesAScreenshot();

 private:
  // Builds a window on the fixture's service folder with a dialog recorder that appends to FShown.
  // With fakeOpener false the opener stays empty and the window runs its own opener; the tests
  // that call it "the real opener" use that path.
  std::unique_ptr<TfmOrvane> Start(std::vector<std::string> arguments = {},
                                   bool fakeOpener = false);
  // Looks an action up by object name and returns null if none exists, which the QVERIFY2 in
  // BuildsTheWholeCommandTable reports by name.
  QAction* Act(const char* name) { return FWindow->findChild<QAction*>(name); }
  QString Panel(TStatusPanel panel) { return FWindow->StatusPanels()->PanelText(panel); }
  // True if any recorded dialog has exactly this kind and contains the text anywhere, so callers
  // may pass only part of a message.
  bool Shown(const std::string& kind, const std::string& text);

  std::unique_ptr<test::TempDir> FDir;
  std::string FFolder;
  // Ends with a slash, so service file names such as "OrvaneDBF.ini" are appended without a
  // separator; FFolder has no trailing slash and callers add "/".
  std::string FService;
  fs::path FSavedDir;
  // Lives in the test object, not the window, so records survive a window being reset and can
  // still be checked after the window closes; init clears it for each test.
  std::vector<test::TRecordingDialogs::TShown> FShown;
  // Non-owning; the window owns the dialogs and the opener, so these pointers are valid only while
  // FWindow lives.
  test::TRecordingDialogs* FDialogs = nullptr;
  test::TFakeOpener* FOpener = nullptr;
  std::unique_ptr<TfmOrvane> FWindow;
};

void TfmOrvaneTest::init() {
  FDir = std::make_unique<test::TempDir>();
  FFolder = FDir->Path() + "/data";
  FService = FDir->Path() + "/service/";
  fs::create_directories(FFolder + "/sub");
  fs::create_directories(FService);
  test::TDbfLayout layout;
  // Header version byte passed to the builder as it stands.
  layout.Version = 0x30;
  layout.Fields = {{"NAME", 'C', 15}, {"BORN", 'D', 8}};
  // Each record is one flag byte (a space marks a live record in dBase files), then NAME padded to
  // its 15 characters, then BORN as 8 digits YYYYMMDD. That gives 1 + 15 + 8 = 24 bytes per
  // record.
  layout.Records = {" Ann Lee        19800131", " Bob Stone      19991224"};
  test::WriteDbf(FFolder + "/people.dbf", layout);
  // A text table whose quote never closes: opening it is an error of its reader.
  test::WriteFileText(FFolder + "/notes.csv", "\"a;b\n");
  FSavedDir = fs::current_path();
  // Start is always called after this, so the window sees data as the current folder.
  fs::current_path(FFolder);
  FShown.clear();
}

void TfmOrvaneTest::cleanup() {
  // Also destroys the dialogs and opener, so FDialogs and FOpener dangle until the next Start.
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
}

std::unique_ptr<TfmOrvane> TfmOrvaneTest::Start(std::vector<std::string> arguments,
                                                bool fakeOpener) {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FService;
  // Service mode passed through as it stands.
  startup.Service.Mode = 4;
  startup.Arguments = std::move(arguments);
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  std::unique_ptr<TSourceOpener> opener;
  // Reset on every call, so a test that uses the window's own opener can't reach the fake from an
  // earlier window.
  FOpener = nullptr;
  if (fakeOpener) {
    auto fake = std::make_unique<test::TFakeOpener>();
    FOpener = fake.get();
    opener = std::move(fake);
  }
  // The opener argument may be empty here; that is how the window is told to use its own.
  return std::make_unique<TfmOrvane>(startup, std::move(dialogs), std::move(opener));
}

bool TfmOrvaneTest::Shown(const std::string& kind, const std::string& text) {
  for (const auto& s : FShown)
    if (s.Kind == kind && s.Text.find(text) != std::string::npos) return true;
  return false;
}

void TfmOrvaneTest::StartsWithSettingsLayoutAndCaption() {
  FWindow = Start();
  // The ini is written during construction, before show.
  QVERIFY(fs::exists(FService + "OrvaneDBF.ini"));
  {
    TovIniFile ini("OrvaneDBF", FService + "OrvaneDBF.ini");
    // Every key of DefaultSettings must be present, not only the ones the window changes.
    for (const auto& [key, value] : DefaultSettings()) QVERIFY2(ini.HasKey(key), key.c_str());
  }
  for (const char* name :
       {"tvData",       "TreeSplitter", "ClientPanel",  "DataPanel", "xbNav",      "ReclamaPanel",
        "ReclamaLabel", "xbGrd",        "SqlSplitter",  "SqlPanel",  "BtnsPanel",  "sbSqlLoad",
        "sbSqlSelect",  "sbSqlUpdate",  "sbSqlSave",    "SqlMemo",   "BlobSplit",  "MemoField",
        "xbStat",       "DriverInfo",   "DatabaseInfo", "TableInfo", "RecordInfo", "FieldInfo",
        "HintsInfo",    "tbLine1",      "tbLine2",      "MainMenu",  "LocalMenu"})
    QVERIFY2(FWindow->findChild<QObject*>(name), name);
  // Visibility and sizes are checked only after exposure: QWidget::isVisible is false for every
  // child of a window that has not been shown.
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // Caption is "<folder name> - <full path>", here "data - <temp>/data".
  QCOMPARE(FWindow->windowTitle(), Q("data - " + FFolder));
  QCOMPARE(Panel(spHints), QString("   Ready "));
  QCOMPARE(Panel(spDriver), QString());
  QVERIFY(FWindow->findChild<QWidget*>("tvData")->isVisible());
  QCOMPARE(FWindow->findChild<QWidget*>("tvData")->width(), 175);
  QVERIFY(FWindow->findChild<QWidget*>("SqlPanel")->isVisible());
  QCOMPARE(FWindow->findChild<QWidget*>("SqlPanel")->height(), 104);
  // With nothing open, the grid, the navigator and the memo field stay hidden.
  QVERIFY(!FWindow->findChild<QWidget*>("xbGrd")->isVisible());
  QVERIFY(!FWindow->findChild<QWidget*>("xbNav")->isVisible());
  QVERIFY(!FWindow->findChild<QWidget*>("MemoField")->isVisible());
  QCOMPARE(FWindow->findChild<QWidget*>("BtnsPanel")->width(), 26);

  // The expected size comes from the same placement function applied to the primary screen's
  // available area, so the comparison holds on any screen size.
  QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  TWindowPlacement placement =
      ComputeWindowPlacement({area.x(), area.y(), area.width(), area.height()}, false, true);
  QCOMPARE(FWindow->size(), QSize(placement.Bounds.Width, placement.Bounds.Height));
  // A clean start shows no dialog at all.
  QVERIFY(FShown.empty());
}

void TfmOrvaneTest::BuildsTheWholeCommandTable() {
  FWindow = Start();
  // Each entry of the command table must exist as an action. Separators (caption "-") are checked
  // only for their tag; every other entry is checked for caption, shortcut, visibility and tag.
  for (const TMenuItemDef& item : MainMenuItems()) {
    QAction* action = Act(item.Name);
    QVERIFY2(action, item.Name);
    if (std::string(item.Caption) == "-") {
      QVERIFY(action->isSeparator());
      QCOMPARE(action->data().toInt(), item.Tag);
      continue;
    }
    QCOMPARE(action->text(), QString(item.Caption));
    QCOMPARE(action->shortcut(), QKeySequence(QString(item.Shortcut)));
    QCOMPARE(action->isVisible(), item.Visible);
    QCOMPARE(action->data().toInt(), item.Tag);
  }
  // Spot checks written out by hand, so a change to these entries in the table is caught even
  // though the loop above follows the table.
  QCOMPARE(Act("mnuOpen")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
  QCOMPARE(Act("mnuExit")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
  QCOMPARE(Act("mnuSQLPanel")->shortcut(), QKeySequence(Qt::Key_F3));
  QCOMPARE(Act("mnuCreateDBF")->toolTip(), QString("FoxPro/dBase/Clipper"));
  // Separators carry tags too; N6 has -1.
  QCOMPARE(Act("N6")->data().toInt(), -1);
  QVERIFY(!Act("mnuHideCaption")->isVisible());
  QVERIFY(!Act("mnuImportSimpleXml")->isVisible());
  QCOMPARE(Act("mnuImportCdsXml")->data().toInt(), 32);

  QMenuBar* bar = FWindow->findChild<QMenuBar*>("MainMenu");
  QStringList top;
  for (QAction* a : bar->actions()) top << a->text();
  QCOMPARE(top, (QStringList{"&File", "&View", "&Import", "&Export", "&Tools", "&Help"}));

  QMenu* languages = FWindow->findChild<QMenu*>("mnuLanguage");
  // The language menu has 15 entries, from English to Ukrainian. Its exclusive group keeps a
  // single entry checked, English at start.
  QCOMPARE(languages->actions().size(), 15);
  QCOMPARE(languages->actions().first()->text(), QString("English"));
  QVERIFY(languages->actions().first()->isChecked());
  QCOMPARE(languages->actions().last()->text(), QString("Ukrainian"));
  QVERIFY(languages->actions().first()->actionGroup()->isExclusive());

  QMenu* local = FWindow->LocalMenu();
  QStringList captions;
  for (QAction* a : local->actions())
    if (!a->isSeparator()) captions << a->text();
  // Separators are left out of the count of 22.
  QCOMPARE(captions.size(), 22);
  QCOMPARE(captions.first(), QString("Expand (Plus)"));
  QCOMPARE(captions.last(), QString("Paste (Ctrl+V)"));
  // The local menu's Open carries no shortcut; a second action with Ctrl+O would make that
  // shortcut ambiguous in Qt.
  QVERIFY(Act("mnuOpen2")->shortcut().isEmpty());
}

void TfmOrvaneTest::AppliesCommandStateWithNothingOpen() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY(!Act("mnuClose")->isEnabled());
  // Exclusive and ReadOnly are only enabled while nothing is open (compare
  // OpensTablesThroughTheOpenerAndShowsThem); ReadOnly starts checked.
  QVERIFY(Act("mnuExclusive")->isEnabled());
  QVERIFY(Act("mnuReadOnly")->isEnabled());
  QVERIFY(Act("mnuReadOnly")->isChecked());
  QVERIFY(!Act("mnuIndex")->isEnabled());
  QVERIFY(!Act("mnuExportCSV")->isEnabled());
  QVERIFY(!Act("mnuErrorInfo")->isEnabled());
  QVERIFY(Act("mnuSQLPanel")->isChecked());
  QVERIFY(!FWindow->findChild<QToolButton*>("sbSqlSelect")->isEnabled());

  // Triggering writes the setting at once, as "1", without any dialog.
  Act("mnuExclusive")->trigger();
  QCOMPARE(FWindow->Settings().Read("Exclusive"), std::string("1"));
  QVERIFY(Act("mnuExclusive")->isChecked());
  // "Create DBF" opens the structure editor in create mode even with nothing open.
  QString caption;
  // The zero-delay timer is queued before trigger and runs inside the modal dialog's own event
  // loop. It records the caption and rejects the dialog, so trigger returns instead of blocking
  // the test.
  QTimer::singleShot(0, [&caption] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      caption = dialog->windowTitle();
      dialog->reject();
    }
  });
  Act("mnuCreateDBF")->trigger();
  QCOMPARE(caption, QString("Structure of UNTITLED"));
  // A command that fails shows its error, which "Error Info" shows again.
  FDialogs->Chosen = FDir->Path() + "/gone";
  Act("mnuOpen")->trigger();
  const std::string gone = "Directory not found:\n" + FDir->Path() + "/gone";
  QVERIFY(Shown("error", gone));
  QVERIFY(Act("mnuErrorInfo")->isEnabled());
  // Cleared so the next check proves that Error Info shows the message again, rather than finding
  // the first record.
  FShown.clear();
  Act("mnuErrorInfo")->trigger();
  QVERIFY(Shown("error", gone));
}

void TfmOrvaneTest::TogglesHideTreeAndSqlPanel() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  TDataTree* tree = FWindow->Tree();
  // F4 hides the tree and also empties it (0 top-level items). Showing it again rebuilds it from
  // the current folder, with "data" as root.
  QTest::keyClick(FWindow.get(), Qt::Key_F4);
  QVERIFY(!tree->isVisible());
  QCOMPARE(tree->topLevelItemCount(), 0);
  QCOMPARE(FWindow->Settings().Read("HideTree"), std::string("1"));
  QVERIFY(Act("mnuHideTree")->isChecked());
  Act("mnuHideTree")->trigger();
  QVERIFY(tree->isVisible());
  QCOMPARE(tree->RootNode()->Data().Name, std::string("data"));
  QCOMPARE(FWindow->Settings().Read("HideTree"), std::string("0"));

  QTest::keyClick(FWindow.get(), Qt::Key_F3);
  QVERIFY(!FWindow->findChild<QWidget*>("SqlPanel")->isVisible());
  QCOMPARE(FWindow->Settings().Read("ShowSQLPanel"), std::string("0"));
  Act("mnuSQLPanel")->trigger();
  QVERIFY(FWindow->findChild<QWidget*>("SqlPanel")->isVisible());
  // The window is destroyed before the ini is read, so the values are checked on disk rather than
  // in memory.
  FWindow.reset();
  TovIniFile ini("OrvaneDBF", FService + "OrvaneDBF.ini");
  QCOMPARE(ini.ReadKey("ShowSQLPanel"), std::string("1"));
  QCOMPARE(ini.ReadKey("HideTree"), std::string("0"));
}

void TfmOrvaneTest::OpeningReportsReaderErrorsThroughTheErrorPath() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  TDataTree* tree = FWindow->Tree();
  TNodeItem* notes = nullptr;
  // Keeps the last match; the fixture holds a single notes.csv.
  for (TNodeItem* n : tree->AllNodes())
    if (n->Data().Name == "notes.csv") notes = n;
  QVERIFY(notes);
  tree->SelectNode(notes);
  // Return on a tree node opens it through the window's own opener. The reader's error becomes
  // LastErrorText and is shown, but the path is still recorded as the current source.
  QTest::keyClick(tree, Qt::Key_Return);
  const std::string expected = FFolder + kNotesError;
  QCOMPARE(FWindow->LastErrorText(), expected);
  QVERIFY(Shown("error", expected));
  QCOMPARE(FWindow->CurrentSourcePath(), FFolder + "/notes.csv");
  QVERIFY(Act("mnuErrorInfo")->isEnabled());
  QVERIFY(!Act("mnuClose")->isEnabled());
  // No node becomes active and the caption keeps the folder, so a failed open leaves the window as
  // if nothing were open.
  QCOMPARE(tree->ActiveNode(), nullptr);
  QCOMPARE(Panel(spHints), QString("   Ready "));
  QCOMPARE(FWindow->windowTitle(), Q("data - " + FFolder));
}

void TfmOrvaneTest::OpensTablesThroughTheOpenerAndShowsThem() {
  // Uses the fake opener, which records each requested path and reports field names. After the
  // open, the people node gets one child per field: NAME, then BORN.
  FWindow = Start({}, true);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  TDataTree* tree = FWindow->Tree();
  tree->SelectNodeByFileName("people.dbf");
  TNodeItem* people = tree->SelectedNode();
  QTest::keyClick(tree, Qt::Key_Return);
  QCOMPARE(FOpener->Requests, std::vector<std::string>{FFolder + "/people.dbf"});
  QCOMPARE(tree->ActiveNode(), people);
  QCOMPARE(people->childCount(), 2);
  QCOMPARE(people->ChildNode(1)->Data().Name, std::string("BORN"));
  QCOMPARE(FWindow->windowTitle(), Q("people.dbf - " + FFolder));
  // The fake opener's driver text; the window's own opener reports " {xBase & SQLite}  " for the
  // same file.
  QCOMPARE(Panel(spDriver), QString(" {xBase without SQL}  "));
  // Record panel reads "<current>-<count>": record 1 of 2 here, and " 2-2 " after moving down in
  // OpensATableMovesEditsPostsAndCloses.
  QCOMPARE(Panel(spRecord), QString(" 1-2 "));
  QVERIFY(FWindow->Grid()->isVisible());
  QVERIFY(FWindow->NavigatorPlace()->isVisible());
  QVERIFY(Act("mnuClose")->isEnabled());
  QVERIFY(!Act("mnuExclusive")->isEnabled());
  QVERIFY(!Act("mnuReadOnly")->isEnabled());
  QVERIFY(Act("mnuIndex")->isEnabled());
  QVERIFY(!Act("mnuPack")->isEnabled());  // read-only and shared
  QVERIFY(Act("mnuExportCSV")->isEnabled());
  QVERIFY(FWindow->LastErrorText().empty());

  // Ctrl+W closes the table: the grid hides, no node is active and the caption returns to the
  // folder.
  QTest::keyClick(FWindow.get(), Qt::Key_W, Qt::ControlModifier);
  QVERIFY(!FOpener->State().DataSetOpen);
  QVERIFY(!FWindow->Grid()->isVisible());
  QCOMPARE(tree->ActiveNode(), nullptr);
  QCOMPARE(people->childCount(), 2);  // the fields stay until a refresh
  QCOMPARE(FWindow->windowTitle(), Q("data - " + FFolder));

  // Reopens the table, then selects the root and focuses the tree. PrepareLocalMenu then sets up
  // the local menu for that focus, and its Close still closes the table that is open although the
  // selection has moved.
  tree->SelectNode(people);
  QTest::keyClick(tree, Qt::Key_Return);
  tree->SelectNode(tree->RootNode());
  tree->setFocus();
  FWindow->PrepareLocalMenu();
  Act("mnuClose2")->trigger();
  QVERIFY(!FOpener->State().DataSetOpen);
}

// The real opener: the table opens in the grid from the tree, the grid moves the table, a typed
// value is posted to the file, and the panels, the caption and the history follow.
void TfmOrvaneTest::OpensATableMovesEditsPostsAndCloses() {
  FWindow = Start();
  // Written before the open so the table opens writable.
  FWindow->Settings().Write("ReadOnly", "0");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  TDataTree* tree = FWindow->Tree();
  tree->SelectNodeByFileName("people.dbf");
  QTest::keyClick(tree, Qt::Key_Return);
  // On failure the error text is printed as the message.
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QTableView* grid = FWindow->Grid();
  auto* model = qobject_cast<TDataSetGridModel*>(grid->model());
  QVERIFY(model);
  QVERIFY(grid->isVisible());
  QCOMPARE(model->rowCount(), 2);
  QCOMPARE(model->columnCount(), 2);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("NAME"));
  // The file stores " Bob Stone      " (flag byte plus 15 padded characters); the model shows the
  // value without the padding.
  QCOMPARE(model->data(model->index(1, 0)).toString(), QString("Bob Stone"));
  QCOMPARE(FWindow->windowTitle(), Q("people.dbf - " + FFolder));
  QCOMPARE(Panel(spDriver), QString(" {xBase & SQLite}  "));
  QCOMPARE(Panel(spRecord), QString(" 1-2 "));
  // Field panel gives type, width and decimals of the current column: NAME is C(15,0), and BORN
  // after moving right is D(8,0).
  QCOMPARE(Panel(spField), QString(" C(15,0) "));
  // Length 24 is the record size worked out where the fixture is built: 1 + 15 + 8.
  QVERIFY2(Panel(spTable).contains("Length: 24  Fields: 2"), qPrintable(Panel(spTable)));
  QVERIFY(Act("mnuIndex")->isEnabled());
  QVERIFY(!Act("mnuReadOnly")->isEnabled());
  QVERIFY(FWindow->History());
  // The first successful open in a folder counts 1 in the folder history.
  QCOMPARE(FWindow->History()->Counter(FFolder), 1);

  // Moving in the grid moves the table; the panels follow.
  grid->setFocus();
  QTest::keyClick(grid, Qt::Key_Down);
  QCOMPARE(Panel(spRecord), QString(" 2-2 "));
  QTest::keyClick(grid, Qt::Key_Right);
  QCOMPARE(Panel(spField), QString(" D(8,0) "));
  // Back on NAME, so F2 edits a character field.
  QTest::keyClick(grid, Qt::Key_Left);

  // Typing replaces the cell; Enter posts it to the file.
  QTest::keyClick(grid, Qt::Key_F2);
  QWidget* editor = QApplication::focusWidget();
  QVERIFY(editor && editor != grid);
  // Select-all first, so the typed text replaces the cell instead of being inserted into it.
  QTest::keySequence(editor, QKeySequence::SelectAll);
  QTest::keyClicks(editor, "Bob Jones");
  QTest::keyClick(editor, Qt::Key_Return);
  // The delegate commits from the event loop.
  QTRY_COMPARE(model->data(model->index(1, 0)).toString(), QString("Bob Jones"));
  QVERIFY(!FWindow->Opener().State().Editing);
  {
    // A second, read-only table reads the file itself. That proves the post reached disk and is
    // not only held in the model; Next moves from Ann to Bob.
    TxbTable check;
    check.SetDatabaseName(FFolder);
    check.SetTableName("people.dbf");
    check.SetReadOnly(true);
    check.Open();
    check.Next();
    QCOMPARE(check.FieldByName("NAME").AsString(), std::string("Bob Jones"));
  }
  // A value the field cannot take is reported and leaves the record as it was.
  QVERIFY(!model->setData(model->index(0, 1), "not a date"));
  QVERIFY(Shown("error", "not a date"));
  QVERIFY(!FWindow->Opener().State().Editing);

  // Hiding and showing the tree with a table open rebuilds it, and the open table's node comes
  // back active and selected.
  QTest::keyClick(FWindow.get(), Qt::Key_F4);
  QVERIFY(!tree->isVisible());
  QTest::keyClick(FWindow.get(), Qt::Key_F4);
  QVERIFY(tree->isVisible());
  QCOMPARE(tree->ActiveNode(), tree->SelectedNode());
  QTest::keyClick(FWindow.get(), Qt::Key_F3);
  QVERIFY(!FWindow->findChild<QWidget*>("SqlPanel")->isVisible());
  QTest::keyClick(FWindow.get(), Qt::Key_F3);
  QVERIFY(FWindow->findChild<QWidget*>("SqlPanel")->isVisible());

  // Closing empties the model to 0 rows and clears the record panel, though the grid model object
  // stays the same.
  QTest::keyClick(FWindow.get(), Qt::Key_W, Qt::ControlModifier);
  QVERIFY(!FWindow->Opener().State().DataSetOpen);
  QVERIFY(!grid->isVisible());
  QCOMPARE(model->rowCount(), 0);
  QCOMPARE(Panel(spRecord), QString());
  QCOMPARE(FWindow->windowTitle(), Q("data - " + FFolder));
}

// An index file that cannot be read: the table opens read-only without it and the error is
// shown; the table's own commands stay off.
void TfmOrvaneTest::TableWithAFailingIndexOpensReadOnly() {
  test::TDbfLayout layout;
  layout.Version = 0x30;
  // Set with no .cdx beside it yet; the next lines write one of 1024 'x' bytes that cannot be read
  // as an index.
  layout.TableFlags = 0x01;  // has a production index
  layout.Fields = {{"NAME", 'C', 10}};
  layout.Records = {" Ann", " Bob"};
  test::WriteDbf(FFolder + "/broken.dbf", layout);
  test::WriteFileText(FFolder + "/broken.cdx", std::string(1024, 'x'));
  FWindow = Start();
  FWindow->Settings().Write("ReadOnly", "0");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->Tree()->SelectNodeByFileName("broken.dbf");
  QTest::keyClick(FWindow->Tree(), Qt::Key_Return);
  // The table still opens, without its index; the opener's state reports FallbackFailed.
  QVERIFY(FWindow->Opener().State().DataSetOpen);
  QVERIFY(FWindow->Opener().State().FallbackFailed);
  // rfind with position 0 tests for a prefix: the error must begin with "Error opening index:".
  QVERIFY2(FWindow->LastErrorText().rfind("Error opening index:", 0) == 0,
           FWindow->LastErrorText().c_str());
  QVERIFY(Shown("error", "Error opening index:"));
  QVERIFY(!Act("mnuIndex")->isEnabled());
  QVERIFY(!Act("mnuStruct")->isEnabled());
  QCOMPARE(FWindow->Grid()->model()->rowCount(), 2);
  // Cells are not editable even though ReadOnly was set to "0", because this open falls back to
  // read-only.
  QVERIFY(!(FWindow->Grid()->model()->flags(FWindow->Grid()->model()->index(0, 0)) &
            Qt::ItemIsEditable));
}

void TfmOrvaneTest::CommandLineShowsFoldersAndOpensFiles() {
  // A folder argument with a trailing slash becomes the working directory without the slash, and
  // the tree is rooted at "sub".
  FWindow = Start({FFolder + "/sub/"});
  QCOMPARE(fs::current_path().string(), FFolder + "/sub");
  QCOMPARE(FWindow->Tree()->RootNode()->Data().Name, std::string("sub"));
  FWindow.reset();

  fs::current_path(FFolder);
  // A path that does not exist leaves the working directory as it was.
  FWindow = Start({FDir->Path() + "/missing"});
  QCOMPARE(fs::current_path().string(), FFolder);
  FWindow.reset();

  // Starting from the service folder shows that a file argument moves the working directory to the
  // file's own folder.
  fs::current_path(FService);
  FWindow = Start({FFolder + "/people.dbf"}, true);
  QCOMPARE(fs::current_path().string(), FFolder);
  QCOMPARE(FOpener->Requests, std::vector<std::string>{FFolder + "/people.dbf"});
  QCOMPARE(FWindow->Tree()->SelectedNode()->Data().Name, std::string("people.dbf"));
  QCOMPARE(FWindow->Tree()->ActiveNode(), FWindow->Tree()->SelectedNode());
  FWindow.reset();

  // An opening error during start-up is only recorded. It is shown by the first
  // RefreshUserInterface after show, and a second refresh shows nothing, so the pending error is
  // shown once.
  FWindow = Start({FFolder + "/notes.csv"});  // an opening error: recorded, not shown
  QCOMPARE(FWindow->LastErrorText(), FFolder + kNotesError);
  QVERIFY(FShown.empty());
  FWindow->show();  // the start-up shows the window, then what is pending
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->RefreshUserInterface();
  QVERIFY(Shown("error", FFolder + kNotesError));
  FShown.clear();
  FWindow->RefreshUserInterface();
  QVERIFY(FShown.empty());
}

void TfmOrvaneTest::OpensOneDroppedFileOnly() {
  FWindow = Start({}, true);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // Sends drag-enter, then drop, at the same point, each with the same mime data of file URLs.
  auto drop = [this](const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    // A drop reaches the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FWindow.get(), &enter);
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(FWindow.get(), &event);
  };
  QUrl people = QUrl::fromLocalFile(Q(FFolder + "/people.dbf"));
  QUrl notes = QUrl::fromLocalFile(Q(FFolder + "/notes.csv"));
  // A drop of two files opens neither of them.
  drop({people, notes});
  QVERIFY(FOpener->Requests.empty());
  test::WriteFileText(FFolder + "/sub/paper.txt", "x");
  drop({QUrl::fromLocalFile(Q(FFolder + "/sub/paper.txt"))});  // no known extension
  QVERIFY(FOpener->Requests.empty());
  drop({people});
  QCOMPARE(FOpener->Requests, std::vector<std::string>{FFolder + "/people.dbf"});
  QVERIFY(FOpener->State().DataSetOpen);
  QCOMPARE(FWindow->Tree()->ActiveNode()->Data().Name, std::string("people.dbf"));
  // Dropping the file that is already open makes no second request; the count stays 1.
  drop({people});  // already open
  QCOMPARE(FOpener->Requests.size(), size_t(1));
}

void TfmOrvaneTest::ChangesFolderOrReportsIt() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FDialogs->Chosen = FFolder + "/sub";
  // With the tree shown, Ctrl+O asks for a folder (a "folder" record). Choosing sub reroots the
  // tree and sets the caption to "sub - <temp>/data/sub".
  QTest::keyClick(FWindow.get(), Qt::Key_O, Qt::ControlModifier);
  QCOMPARE(FShown.back().Kind, std::string("folder"));
  QCOMPARE(FWindow->Tree()->RootNode()->Data().Name, std::string("sub"));
  QCOMPARE(FWindow->windowTitle(), Q("sub - " + FFolder + "/sub"));

  FDialogs->Chosen = FDir->Path() + "/gone";
  Act("mnuOpen")->trigger();
  QVERIFY(Shown("error", "Directory not found:\n" + FDir->Path() + "/gone"));
  // A missing folder is reported and the working directory stays on sub.
  QCOMPARE(fs::current_path().string(), FFolder + "/sub");

  // With the tree hidden, "Open..." asks for a file.
  Act("mnuHideTree")->trigger();
  FDialogs->Chosen = FFolder + "/notes.csv";
  Act("mnuOpen")->trigger();
  QCOMPARE(FShown.back().Kind, std::string("error"));
  bool askedForFile = false;
  // Scans every record, because the file chooser comes before the error that ends the list.
  for (const auto& s : FShown)
    askedForFile =
        askedForFile || (s.Kind == "file" && s.Caption.rfind("Database Files (*.dbf;", 0) == 0);
  QVERIFY(askedForFile);
  // The opening error comes first, the earlier error text after it.
  QCOMPARE(FWindow->LastErrorText(),
           FFolder + kNotesError + "\rDirectory not found:\n" + FDir->Path() + "/gone");
}

void TfmOrvaneTest::AboutBoxNamesTheServiceFiles() {
  // Written before Start so the extension file is listed as the third service file.
  test::WriteFileText(FService + "OrvaneDBF.ext", ".txt\n");
  FWindow = Start();
  Act("mnuAbout")->trigger();
  QCOMPARE(FShown.size(), size_t(1));
  // The caption names the program file, "orvanedbf" from the program path under bin.
  QCOMPARE(FShown[0].Caption, std::string("About orvanedbf"));
  const std::string& text = FShown[0].Text;
  QVERIFY(text.rfind("Orvane DBF Viewer && DBF Converter\nVersion 0.1.00\n", 0) == 0);
  QVERIFY(text.find("Execute File:\n" + FDir->Path() + "/bin/orvanedbf") != std::string::npos);
  QVERIFY(text.find("Service Files (#5):\n" + FService + "OrvaneDBF.ini\n" + FService +
                    "OrvaneDBF.dbf\n" + FService + "OrvaneDBF.ext") != std::string::npos);
}

// The real opener on the other kinds of source: each opens read-only in the grid with its
// display name and driver text; a text file without a SCHEMA.INI section gets one.
void TfmOrvaneTest::OpensTextHtmlAndXmlSourcesReadOnly() {
  // One header line and two data rows, one of them a quoted value holding a comma, hence Rows 2.
  // The table in sales.htm has one data row and packet.xml has three ROW elements.
  test::WriteFileText(FFolder + "/sales.csv", "Region,Q1\r\nNorth,100\r\n\"S, East\",250\r\n");
  test::WriteFileText(FFolder + "/sales.htm",
                      "<table><tr><th>Region</th><th>Q1</th></tr><tr><td>North</td><td>1</td></tr>"
                      "</table>");
  test::WriteFileText(FFolder + "/packet.xml",
                      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"N\" "
                      "fieldtype=\"i4\"/></FIELDS></METADATA><ROWDATA><ROW N=\"7\"/><ROW N=\"8\"/>"
                      "<ROW N=\"9\"/></ROWDATA></DATAPACKET>");
  test::WriteFileText(FFolder + "/other.xml", "<root/>");
  FWindow = Start();
  FWindow->Settings().Write("ReadOnly", "0");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // Expected row count, driver text and caption prefix for each source opened.
  struct TCase {
    const char* File;
    int Rows;
    QString Driver;
    std::string Title;
  } cases[] = {
      {"sales.csv", 2, " {ADO: OrvaneDBF.Text for Text} ", "sales.csv : sales#csv"},
      {"sales.htm", 1, " {ADO: OrvaneDBF.Text for Text} ", "sales.htm : sales"},
      {"packet.xml", 3, " {dbX: Borland Data Packet XML} ", "packet.xml"},
  };
  for (const TCase& c : cases) {
    // Each open replaces the previous one, so after the loop the grid shows packet.xml, whose
    // first cell is "7".
    QVERIFY(FWindow->OpenFileByPath(FFolder + "/" + c.File));
    QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
    auto* model = qobject_cast<TDataSetGridModel*>(FWindow->Grid()->model());
    QVERIFY(model);
    QCOMPARE(model->rowCount(), c.Rows);
    QCOMPARE(Panel(spDriver), c.Driver);
    QCOMPARE(FWindow->windowTitle(), Q(c.Title + " - " + FFolder));
    QVERIFY(!Act("mnuIndex")->isEnabled());
  }
  auto* model = qobject_cast<TDataSetGridModel*>(FWindow->Grid()->model());
  QCOMPARE(model->data(model->index(0, 0)).toString(), QString("7"));
  // Opening the text sources writes a SCHEMA.INI section for each into the data folder, with CRLF
  // line ends.
  const std::string schema = test::ReadFileText(FFolder + "/SCHEMA.INI");
  QVERIFY2(schema.find("[sales.csv]\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\n"
                       "Format=CSVDelimited\r\n") != std::string::npos,
           schema.c_str());
  QVERIFY(schema.find("[sales.htm]\r\nColNameHeader=True\r\nCharacterSet=ANSI\r\nFormat=HTML") !=
          std::string::npos);
  // An XML file without the expected schema is refused; the message puts "Unknown data format."
  // first, then the reader's own text, joined by "\r".
  QVERIFY(!FWindow->OpenFileByPath(FFolder + "/other.xml"));
  QCOMPARE(FWindow->LastErrorText(),
           "Unknown data format.\r" + FFolder + "/other.xml: no ADO recordset schema in this file");
}

void TfmOrvaneTest::ExitCancelsAnEditFirst() {
  FWindow = Start({}, true);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  // The fake opener reports an edit in progress; Alt+X cancels it, and the window stays open.
  FOpener->SetEditing(true);
  QTest::keyClick(FWindow.get(), Qt::Key_X, Qt::AltModifier);
  QVERIFY(FWindow->isVisible());
  QVERIFY(!FOpener->State().Editing);

  auto* memo = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  memo->setPlainText("SELECT * FROM people");
  memo->document()->setModified(true);
  // Refuses the save question; the window closes without writing the SQL text.
  FDialogs->Answer = false;
  Act("mnuExit")->trigger();
  QVERIFY(Shown("ask", "Save SQL text?"));
  QVERIFY(!FWindow->isVisible());
}

// The Options' "Temporarily disable" switches: text sources are refused and offered to no
// import, and the SQL back end is not connected.
void TfmOrvaneTest::DisabledTextReadersAndSqlStayOff() {
  test::WriteFileText(FFolder + "/sales.csv", "Region,Q1\r\nNorth,100\r\n");
  FWindow = Start();
  FWindow->Settings().Write("ReadOnly", "0");
  FWindow->Settings().Write("ShowSQLPanel", "1");
  // Written after Start but before any open; the later reopen with both set to "0" shows the opens
  // read these values each time.
  FWindow->Settings().Write("DisableJet", "1");
  FWindow->Settings().Write("DisableVfp", "1");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY(!FWindow->OpenFileByPath(FFolder + "/sales.csv"));
  QVERIFY2(FWindow->LastErrorText().find("the text readers are switched off in Options") !=
               std::string::npos,
           FWindow->LastErrorText().c_str());
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  // With the text readers off, CSV import is disabled while DBF import stays on, and the driver
  // text loses SQLite.
  QVERIFY(!Act("mnuImportCSV")->isEnabled());
  QVERIFY(Act("mnuImportDBF")->isEnabled());
  QVERIFY(!Panel(spDriver).contains("SQLite"));
  QVERIFY(!FWindow->findChild<QToolButton*>("sbSqlSelect")->isEnabled());

  FWindow->Settings().Write("DisableJet", "0");
  FWindow->Settings().Write("DisableVfp", "0");
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  QVERIFY(Act("mnuImportCSV")->isEnabled());
  QCOMPARE(Panel(spDriver), QString(" {xBase & SQLite}  "));
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/sales.csv"));
}

void TfmOrvaneTest::SqlPanelRunsStatementsOnTheFolder() {
  FWindow = Start();
  FWindow->Settings().Write("ShowSQLPanel", "1");
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY(FWindow->OpenFileByPath(FFolder + "/people.dbf"));
  QCOMPARE(Panel(spDriver), QString(" {xBase & SQLite}  "));
  auto* memo = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  auto* select = FWindow->findChild<QToolButton*>("sbSqlSelect");
  auto* update = FWindow->findChild<QToolButton*>("sbSqlUpdate");
  QVERIFY(memo && select && update && select->isEnabled() && update->isEnabled());
  auto* model = qobject_cast<TDataSetGridModel*>(FWindow->Grid()->model());
  QVERIFY(model);

  // Run statement writes through the table; the grid shows the change. Run SELECT refuses it.
  memo->setPlainText("UPDATE people\n   SET NAME = 'Ann Smith'\n WHERE NAME = 'Ann Lee'");
  // Run SELECT leaves an UPDATE unrun, so the cell still reads "Ann Lee"; Run statement executes
  // it against the file.
  select->click();
  QCOMPARE(model->data(model->index(0, 0)).toString(), QString("Ann Lee"));
  update->click();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QCOMPARE(model->data(model->index(0, 0)).toString(), QString("Ann Smith"));

  // A lower-case SELECT over several lines replaces the grid's content (query mode).
  memo->setPlainText("select NAME, BORN\nfrom people\nwhere BORN > '1990-01-01'");
  memo->setFocus();
  // Shift+Ctrl+R runs the lower-case SELECT and puts the grid into query mode. Only Bob (born
  // 1999-12-24) passes BORN > '1990-01-01'; Ann was born in 1980. Dates come back as
  // year-month-day text.
  QTest::keyClick(memo, Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  QVERIFY(FWindow->Opener().State().QueryMode);
  QCOMPARE(model->rowCount(), 1);
  QCOMPARE(model->data(model->index(0, 0)).toString(), QString("Bob Stone"));
  QCOMPARE(model->data(model->index(0, 1)).toString(), QString("1999-12-24"));

  // Errors are recorded and shown with the panel's prefix; the connection stays.
  memo->setPlainText("SELECT * FROM nope");
  select->click();
  // Select errors get the "Error of SQL Select: " prefix and statement errors the "SQL Error: "
  // prefix, each followed by "\r" and the engine's message.
  QCOMPARE(FWindow->LastErrorText(), std::string("Error of SQL Select: \rno such table: nope"));
  QVERIFY(Shown("error", "no such table: nope"));
  memo->setPlainText("DELETE FROM nope");
  update->click();
  QCOMPARE(FWindow->LastErrorText(), std::string("SQL Error: \rno such table: nope"));
  QVERIFY(FWindow->Opener().State().Connected);

  // Templates: Ctrl+J expands the letter at the end; nothing happens in an empty editor.
  memo->clear();
  // With nothing in the editor there is no letter to expand, so Ctrl+J leaves it empty.
  QTest::keyClick(memo, Qt::Key_J, Qt::ControlModifier);
  QCOMPARE(memo->toPlainText(), QString());
  QTest::keyClicks(memo, "u");
  QTest::keyClick(memo, Qt::Key_J, Qt::ControlModifier);
  // "u" expands to the UPDATE template, and the expansion does not mark the document modified. The
  // Delete template menu item then replaces the whole text.
  QCOMPARE(memo->toPlainText(), QString("UPDATE \nSET \nWHERE "));
  QVERIFY(!memo->document()->isModified());
  Act("mnuSqlTmplDel")->trigger();
  QCOMPARE(memo->toPlainText(), QString("DELETE FROM \nWHERE "));

  // Exit asks to save modified SQL text and writes it as UTF-8.
  memo->setPlainText("SELECT 'caf\u00e9' FROM people");
  memo->document()->setModified(true);
  FDialogs->Answer = true;
  FDialogs->Chosen = FFolder + "/saved.sql";
  Act("mnuExit")->trigger();
  QVERIFY(Shown("ask", "Save SQL text?"));
  // The save dialog's record contains the data folder, the folder it starts in.
  QVERIFY(Shown("save", FFolder));
  QCOMPARE(test::ReadFileText(FFolder + "/saved.sql"),
           std::string("SELECT 'caf\u00e9' FROM people\n"));
  QVERIFY(!FWindow->isVisible());
}

void TfmOrvaneTest::ApplicationErrorsAskBeforeClosing() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FDialogs->Answer = false;
  // Answer false: the question is shown with the exception's message and the window stays open.
  FWindow->HandleApplicationException(std::runtime_error("odd failure"));
  QVERIFY(
      Shown("ask", "May be this is a fatal error:\nodd failure\nDo you want to close program?"));
  QVERIFY(FWindow->isVisible());
  FShown.clear();
  // An invalid_argument shows no question at all.
  FWindow->HandleApplicationException(std::invalid_argument("conversion"));
  QVERIFY(FShown.empty());
  FDialogs->Answer = true;
  FWindow->HandleApplicationException(std::runtime_error("odd failure"));
  QVERIFY(!FWindow->isVisible());
}

void TfmOrvaneTest::PopUpMenuFollowsTheFocus() {
  FWindow = Start();
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // Focus only lands on a widget once the window is active, and PrepareLocalMenu chooses items by
  // the focused widget.
  FWindow->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  TDataTree* tree = FWindow->Tree();
  tree->setFocus();
  tree->SelectNodeByFileName("people.dbf");
  FWindow->PrepareLocalMenu();
  // With the tree focused, tree items such as Open and Up Level show while Find, SQL and hint
  // items are hidden.
  QVERIFY(Act("mnuOpen2")->isVisible());
  QVERIFY(Act("mnuOpen2")->isEnabled());
  QVERIFY(Act("mnuUpLevel")->isVisible());
  QVERIFY(!Act("mnuFind")->isVisible());
  QVERIFY(!Act("mnuSqlClear")->isVisible());
  QVERIFY(!Act("mnuHideHint2")->isVisible());

  auto* memo = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  memo->setFocus();
  FWindow->PrepareLocalMenu();
  // With the memo focused, the SQL items appear instead and the tree's Open hides.
  QVERIFY(!Act("mnuOpen2")->isVisible());
  QVERIFY(Act("mnuSqlTmplSel")->isVisible());
  QVERIFY(Act("mnuSqlTmplSel")->isEnabled());
  QVERIFY(!Act("mnuSqlClear")->isEnabled());

  // Shift+Ctrl+T shows the list of key combinations as an info message.
  QTest::keyClick(memo, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  QVERIFY(Shown("info", "Shift+Ctrl+O keys: show the Options dialog box.\nShift+Ctrl+I keys"));
}

void TfmOrvaneTest::ServiceLayerOffRunsOnDefaults() {
  // No service folder is given, only an error text, and the window is built without an opener
  // argument.
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Error = "The program's own folder cannot be found.";
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  // The service error is reported once, in a dialog captioned "OrvaneDBF".
  QCOMPARE(FShown.size(), size_t(1));
  QCOMPARE(FShown[0].Caption, std::string("OrvaneDBF"));
  // Settings stay inactive and run on defaults held in memory (FontName is Tahoma). Toggles still
  // change them, but no ini is created in the service folder.
  QVERIFY(!FWindow->Settings().Active());
  QCOMPARE(FWindow->Settings().Read("FontName"), std::string("Tahoma"));
  Act("mnuMultiSelect")->trigger();
  QVERIFY(FWindow->Settings().ReadBool("MultiSelect"));
  QVERIFY(!fs::exists(FService + "OrvaneDBF.ini"));
}

// The main window with a demo table of samples/ open, for people to look at.
void TfmOrvaneTest::SavesAScreenshot() {
  // ORVANE_SOURCE_DIR and ORVANE_SCREENSHOT_DIR are supplied from outside the source; the test is
  // skipped when the sample table is absent.
  const std::string sample = std::string(ORVANE_SOURCE_DIR) + "/samples/customers.dbf";
  if (!fs::exists(sample)) QSKIP("samples/customers.dbf is missing");
  // The sample is opened from the command line by the window's own opener.
  FWindow = Start({sample});
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY2(FWindow->Opener().State().DataSetOpen, FWindow->LastErrorText().c_str());
  QVERIFY(FWindow->Grid()->isVisible());
  QCOMPARE(FWindow->Grid()->model()->rowCount(), 3);
  QCOMPARE(FWindow->Grid()->model()->data(FWindow->Grid()->model()->index(0, 0)).toString(),
           QString("Smith & Sons"));
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  QString file = QString(ORVANE_SCREENSHOT_DIR) + "/main.png";
  // grab renders the window to a pixmap, which is saved as PNG; the non-zero size check confirms
  // something was written.
  QVERIFY(FWindow->grab().save(file));
  QVERIFY(QFileInfo(file).size() > 0);
}

}  // namespace orvane

int main(int argc, char** argv) {
  // Uses Qt's offscreen platform unless the caller chose one, so the tests run without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication must exist before the test object's windows are created.
  QApplication app(argc, argv);
  orvane::TfmOrvaneTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_test.moc"
