// The record navigator in the main window: placed above the grid, linked to the open table and
// the grid; its buttons, keys, the title-click sort, Find (F7) and the grid's rows following the
// table. Saves navigator.png.

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <memory>

#include "controls/navigator.h"
#include "dataset/xb_table.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/viewer_fakes.h"

namespace orvane {

namespace fs = std::filesystem;
using B = TxbNavigateBtn;

// QTest runs each private slot as a test function, calling init before and cleanup after it; every
// test calls Open first, so each one works on a freshly built PEOPLE table and a new main window.
class TNavigatorWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void NavigatorSitsAboveTheGridWithCaptions();
  void ButtonsAndKeysMoveTheGridToo();
  void TitleClicksOrderThenUnorderTheRows();
  void FindAsksThroughTheTableAndDeleteAsksTheWindow();
  void ReadOnlyTablesHideTheEditingButtons();
  void SavesTheNavigatorScreenshot();

 private:
  // readOnly is written into the window's settings before the file is opened, so the table opens
  // with the editing buttons already hidden.
  void Open(bool readOnly = false);
  TxbNavigator* Nav() { return FWindow->Navigator(); }
  QTableView* Grid() { return FWindow->Grid(); }
  TxbTable* Table() { return FWindow->Opener().EngineTable(); }
  // Reads the engine cursor's record, while Grid()->currentIndex() reads the view; the tests check
  // both to show that they move together.
  std::string Name() { return Table()->FieldByName("NAME").AsString(); }
  QString Cell(int row, int column) {
    return Grid()->model()->data(Grid()->model()->index(row, column)).toString();
  }
  // Keys go to the focused grid, so navigator shortcuts such as Ctrl+3 are tested as they reach
  // the window from the grid.
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Grid(), static_cast<Qt::Key>(key), modifiers);
  }

  // Kept alive until the end of cleanup, after the window and the folder are gone, so its settings
  // hold for the whole test.
  std::unique_ptr<test::EngineSettingsGuard> FCodePages;
  std::unique_ptr<test::TempDir> FDir;
  std::string FTable;
  fs::path FSavedDir;
  // Filled through dialogs->Shown with each message the window shows; cleared in init so each test
  // starts empty.
  std::vector<test::TRecordingDialogs::TShown> FShown;
  // Non-owning: the window owns the dialogs after the move in Open, so this pointer is valid only
  // while FWindow lives.
  test::TRecordingDialogs* FDialogs = nullptr;
  // Reset first in cleanup, before the working directory is restored and the temporary folder is
  // removed.
  std::unique_ptr<TfmOrvane> FWindow;
};

// PEOPLE.DBF (FoxPro 2) with PEOPLE.CDX: NAME C(10) tag NAME on UPPER(NAME), AMOUNT N(8,2) tag
// AMOUNT. Natural order Dora, alice, Carol, bob, Eve.
void TNavigatorWindowTest::init() {
  FCodePages = std::make_unique<test::EngineSettingsGuard>(1252, 437);
  FDir = std::make_unique<test::TempDir>();
  FTable = FDir->File("PEOPLE.DBF");
  {
    // The inner block ends the builder's life before TxbTable opens the same PEOPLE.DBF.
    std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(TCreateDbfType::FoxPro2, FTable);
    build->AddField("NAME", 'C', 0, 10);
    build->AddField("AMOUNT", 'N', 2, 8);
    build->Build();
  }
  TxbTable table;
  table.SetDatabaseName(FDir->Path());
  table.SetTableName("PEOPLE.DBF");
  table.Open();
  const char* names[] = {"Dora", "alice", "Carol", "bob", "Eve"};
  for (int i = 0; i < 5; ++i) {
    table.Append();
    table.FieldByName("NAME").SetAsString(names[i]);
    // AMOUNT is 10 * (i + 1): Dora 10, alice 20, Carol 30, bob 40, Eve 50, so ascending AMOUNT
    // order equals natural order and the value 40 finds bob.
    table.FieldByName("AMOUNT").SetAsFloat(10.0 * (i + 1));
    table.Post();
  }
  // UPPER(NAME) makes the tag ignore case: alice, bob, Carol, Dora, Eve, which the title-click
  // test checks at rows 0 and 4.
  table.CreateIndexTag("PEOPLE.CDX", "NAME", "UPPER(NAME)", true);
  table.CreateIndexTag("PEOPLE.CDX", "AMOUNT", "AMOUNT", true);
  table.Close();
  FSavedDir = fs::current_path();
  // The working directory becomes the table's folder, so the relative "PEOPLE.CDX" in Open
  // resolves there.
  fs::current_path(FDir->Path());
  FShown.clear();
}

void TNavigatorWindowTest::cleanup() {
  // The window goes first, while the working directory and the folder it uses still exist.
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
  FCodePages.reset();
}

void TNavigatorWindowTest::Open(bool readOnly) {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FDir->Path() + "/service/";
  startup.Service.Mode = 4;
  fs::create_directories(startup.Service.Folder);
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  // The window takes ownership of the recording dialogs; FDialogs keeps only a raw pointer to
  // them.
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  FWindow->Settings().WriteBool("ReadOnly", readOnly);
  FWindow->resize(900, 500);
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  // A failing QVERIFY2 here returns only from Open, with LastErrorText as the message; the calling
  // test carries on from its next line.
  QVERIFY2(FWindow->OpenFileByPath(FTable), FWindow->LastErrorText().c_str());
  FWindow->RefreshUserInterface(true);
  QVERIFY(Table() != nullptr);
  // If the window did not attach the index file, PEOPLE.CDX is attached, so the NAME and AMOUNT
  // tags are there for sorting and Find.
  if (Table()->IndexFiles().empty()) Table()->ChangeIndexFiles({"PEOPLE.CDX"});
  Grid()->setFocus();
  // Starts every test on row 0, column 0, which is Dora's record.
  Grid()->setCurrentIndex(Grid()->model()->index(0, 0));
}

void TNavigatorWindowTest::NavigatorSitsAboveTheGridWithCaptions() {
  Open();
  QVERIFY(Nav() != nullptr);
  QVERIFY(Nav()->isVisible());
  QCOMPARE(Nav()->parentWidget(), FWindow->NavigatorPlace());
  // Thirteen buttons at 40 by 35 with captions; once HideCaption is set they shrink to 30 by 25.
  QCOMPARE(Nav()->size(), QSize(13 * 40, 35));
  QCOMPARE(Nav()->Button(B::xbNext)->text(), QString("Down"));
  QCOMPARE(Nav()->Button(B::xbNext)->toolTip(), QString("Next record (Ctrl+3)"));
  QCOMPARE(Nav()->DataSet(), static_cast<TDataSet*>(Table()));
  // Both origins are mapped into window coordinates, so the y values can be compared even though
  // the widgets have different parents.
  QVERIFY(Nav()->mapTo(FWindow.get(), QPoint(0, 0)).y() <
          Grid()->mapTo(FWindow.get(), QPoint(0, 0)).y());
  FWindow->Settings().WriteBool("HideCaption", true);
  FWindow->RefreshUserInterface(true);
  QCOMPARE(Nav()->size(), QSize(13 * 30, 25));
  // With no data set left, the navigator is hidden and First reports itself off.
  FWindow->CloseEverything();
  FWindow->RefreshUserInterface(true);
  QVERIFY(!Nav()->isVisible());
  QVERIFY(!Nav()->ButtonState(B::xbFirst));
}

void TNavigatorWindowTest::ButtonsAndKeysMoveTheGridToo() {
  Open();
  // Next moves from Dora to alice, and the grid follows to row 1.
  QTest::mouseClick(Nav()->Button(B::xbNext), Qt::LeftButton);
  QCOMPARE(Name(), std::string("alice"));
  QCOMPARE(Grid()->currentIndex().row(), 1);
  Key(Qt::Key_3, Qt::ControlModifier);
  QCOMPARE(Name(), std::string("Carol"));
  QCOMPARE(Grid()->currentIndex().row(), 2);
  // Ctrl+4 goes to the last record, Eve on row 4, and Next is disabled there; Ctrl+2 and Ctrl+1
  // then go back.
  Key(Qt::Key_4, Qt::ControlModifier);
  QCOMPARE(Name(), std::string("Eve"));
  QCOMPARE(Grid()->currentIndex().row(), 4);
  QVERIFY(!Nav()->Button(B::xbNext)->isEnabled());
  Key(Qt::Key_2, Qt::ControlModifier);
  QCOMPARE(Grid()->currentIndex().row(), 3);
  Key(Qt::Key_1, Qt::ControlModifier);
  QCOMPARE(Name(), std::string("Dora"));
  QCOMPARE(Grid()->currentIndex().row(), 0);
  QVERIFY(!Nav()->Button(B::xbPrior)->isEnabled());
  // Insert with the right button: a copy of the record, saved with Ctrl+8.
  QTest::mouseClick(Nav()->Button(B::xbInsert), Qt::RightButton);
  // A right-click on Insert enters insert state, where Next is disabled and Post is enabled.
  QCOMPARE(Table()->State(), TDataSetState::dsInsert);
  QVERIFY(Nav()->Button(B::xbPost)->isEnabled());
  QVERIFY(!Nav()->Button(B::xbNext)->isEnabled());
  Key(Qt::Key_8, Qt::ControlModifier);
  QCOMPARE(Table()->State(), TDataSetState::dsBrowse);
  // The copy of Dora is appended, so there are 6 records and the new row 5 reads Dora.
  QCOMPARE(Table()->RecordCount(), 6);
  QCOMPARE(Grid()->model()->rowCount(), 6);
  QCOMPARE(Cell(5, 0), QString("Dora"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TNavigatorWindowTest::TitleClicksOrderThenUnorderTheRows() {
  Open();
  QHeaderView* header = Grid()->horizontalHeader();
  // Clicks 5 pixels into section 0 (NAME), halfway down the header.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  QCOMPARE(Table()->IndexName(), std::string("NAME"));
  QCOMPARE(Cell(0, 0), QString("alice"));
  QCOMPARE(Cell(4, 0), QString("Eve"));
  QVERIFY(header->isSortIndicatorShown());
  QCOMPARE(header->sortIndicatorSection(), 0);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
  // The second click on the same title drops the tag, so the rows go back to natural order, Dora
  // first, with no indicator.
  QCOMPARE(Table()->IndexName(), std::string());
  QCOMPARE(Cell(0, 0), QString("Dora"));
  QVERIFY(!header->isSortIndicatorShown());
  // F8 sorts by the selected column, as Sort of the pop-up menu does.
  Grid()->setCurrentIndex(Grid()->model()->index(0, 1));
  // Column 1 is AMOUNT, so F8 picks the AMOUNT tag.
  Key(Qt::Key_F8);
  QCOMPARE(Table()->IndexName(), std::string("AMOUNT"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
}

void TNavigatorWindowTest::FindAsksThroughTheTableAndDeleteAsksTheWindow() {
  Open();
  std::vector<std::string> asked;
  // Records each prompt as label=value and answers 40; returning true accepts the value.
  Table()->OnAskSearchValue = [&](const std::string& label, std::string& value) {
    asked.push_back(label + "=" + value);
    value = "40";
    return true;
  };
  Grid()->setCurrentIndex(Grid()->model()->index(0, 1));
  Key(Qt::Key_F7);  // a number column: the search dialog, not the pop-up search
  QCOMPARE(asked.size(), size_t(1));
  // The value offered is the current record's AMOUNT, Dora's 10, and the label is the field name.
  QVERIFY2(asked[0] == "AMOUNT=10", asked[0].c_str());
  QCOMPARE(Name(), std::string("bob"));
  QCOMPARE(Table()->IndexName(), std::string("AMOUNT"));
  // bob is row 3 in both AMOUNT order and natural order, since the two orders match.
  QCOMPARE(Grid()->currentIndex().row(), 3);
  QCOMPARE(Cell(3, 0), QString("bob"));
  // A value that is not there: the window's information box tells it.
  Table()->OnAskSearchValue = [&](const std::string&, std::string& value) {
    asked.push_back("second");
    value = "41";
    return true;
  };
  // Ctrl+0 asks again; 41 matches nothing, so the record stays on bob and the column stays AMOUNT.
  Key(Qt::Key_0, Qt::ControlModifier);
  QCOMPARE(Name(), std::string("bob"));
  QCOMPARE(asked.size(), size_t(2));
  QCOMPARE(Grid()->currentIndex().column(), 1);
  QVERIFY(!FShown.empty());
  QCOMPARE(FShown.back().Text, std::string("Exact match value not found: \"41\""));
  // Delete asks the window's question; No keeps the record.
  FDialogs->Answer = false;
  FShown.clear();
  QTest::mouseClick(Nav()->Button(B::xbDelete), Qt::LeftButton);
  QCOMPARE(FShown.size(), size_t(1));
  QCOMPARE(FShown[0].Text, std::string("Delete record?"));
  QVERIFY(!Table()->IsDeleted());
  // Shift+click deletes without asking, so no second message is recorded.
  QTest::mouseClick(Nav()->Button(B::xbDelete), Qt::LeftButton, Qt::ShiftModifier);
  QCOMPARE(FShown.size(), size_t(1));
  QVERIFY(Nav()->ConfirmDelete);  // the window switches it on again after every action
  // bob is gone from the rows (deleted records are hidden), once the model has counted them.
  QCOMPARE(Name(), std::string("Eve"));
  // The cell read is discarded; only its effect on the model matters before the model's pending
  // work is run.
  Cell(4, 0);
  // The loop is capped at 100 rounds, so a model that keeps reporting work cannot hang the test.
  for (int i = 0; i < 100 && FWindow->Opener().GridModel()->ProcessPendingWork(); ++i) {
  }
  // Five records minus the deleted bob leaves 4 rows.
  QCOMPARE(Grid()->model()->rowCount(), 4);
}

void TNavigatorWindowTest::ReadOnlyTablesHideTheEditingButtons() {
  Open(true);
  for (B b : {B::xbInsert, B::xbEdit, B::xbDelete, B::xbPost, B::xbCancel})
    QVERIFY(!Nav()->ButtonVisible(b));
  // 13 buttons minus the 5 hidden ones leaves 8, each still 40 wide.
  QCOMPARE(Nav()->size(), QSize(8 * 40, 35));
  // The Delete shortcut does nothing here: no record is marked and all 5 remain.
  Key(Qt::Key_7, Qt::ControlModifier);  // Delete is not there
  QVERIFY(!Table()->IsDeleted());
  QCOMPARE(Table()->RecordCount(), 5);
}

void TNavigatorWindowTest::SavesTheNavigatorScreenshot() {
  Open();
  // Moves to alice before the window is captured.
  Key(Qt::Key_3, Qt::ControlModifier);
  // mkpath creates the folder named by the ORVANE_SCREENSHOT_DIR macro if it is not there yet.
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/navigator.png";
  QVERIFY(FWindow->grab().save(file));
}

}  // namespace orvane

int main(int argc, char** argv) {
  // Uses the offscreen platform unless QT_QPA_PLATFORM is already set, so the tests run without a
  // display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TNavigatorWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "navigator_window_test.moc"
