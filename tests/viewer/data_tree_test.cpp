// TDataTree on a fixture folder, with a host that records what the tree asks of the window.

#include "viewer/data_tree.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <filesystem>
#include <memory>

#include "support/dbf_builder.h"
#include "support/temp_dir.h"
#include "viewer/source_opener.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Stands in for the window: it answers the tree's questions from its public fields and records or
// counts each request. Open is one flag that serves as both an open source and an open dataset.
class TFakeHost : public TTreeHost {
 public:
  TListingOptions ListingOptions() override {
    TListingOptions options;
    // With the default Ext2, readme.txt is not listed; one test sets "txt" to add it as a
    // second-extension file.
    options.Ext2 = SecondDbfExtension(Ext2);
    return options;
  }
  std::vector<std::string> Drives() override { return {"/"}; }
  bool SingleClickMode() override { return SingleClick; }
  bool OpenOrConnected() override { return Open; }
  bool DataSetOpen() override { return Open; }
  bool QueryMode() override { return false; }
  bool SourceReadOnlyByNature() override { return false; }
  std::string CurrentSourceName() override { return SourceName; }
  // Acts like a successful open: records the path, marks the source open and binds the tree, so
  // the tree can list the table's fields.
  bool OpenFileByPath(const std::string& path) override {
    Opened.push_back(path);
    Open = true;
    if (Tree) Tree->BindDataSet(this);
    return true;
  }
  // Counts each close and unbinds the tree, which clears its active node.
  void CloseAll() override {
    ++Closes;
    Open = false;
    if (Tree) Tree->UnbindDataSet();
  }
  void CloseDataSets() override { CloseAll(); }
  // Reads the real field names from the table file, so an opened people.dbf lists NAME and AGE.
  std::vector<std::string> FieldNamesOf(const std::string& path) override {
    return ReadTableFieldNames(path);
  }
  void ClearLastError() override { Error.clear(); }
  bool LastErrorPending() override { return !Error.empty(); }
  void ReportError(const std::string& text) override { Error = text; }
  // Waits rises and falls in pairs, and a test checks that it is back at zero after an open.
  void BeginWait() override { ++Waits; }
  void EndWait() override { --Waits; }
  void RefreshWindow(bool) override {}
  void WidenTree() override { ++Widened; }
  bool SharedKey(QKeyEvent*) override { return false; }

  // Set after the tree exists so that opening and closing can call back into it.
  TDataTree* Tree = nullptr;
  std::string Ext2 = "~~~";
  bool SingleClick = false;
  bool Open = false;
  std::string SourceName;
  std::vector<std::string> Opened;
  std::string Error;
  int Closes = 0;
  int Waits = 0;
  int Widened = 0;
};

// Names of a node's direct children, in display order.
std::vector<std::string> ChildNames(const TNodeItem* node) {
  std::vector<std::string> names;
  for (int i = 0; i < node->childCount(); ++i) names.push_back(node->ChildNode(i)->Data().Name);
  return names;
}

// Finds a direct child by exact name, or null when there is none.
TNodeItem* Child(const TNodeItem* node, const std::string& name) {
  for (int i = 0; i < node->childCount(); ++i)
    if (node->ChildNode(i)->Data().Name == name) return node->ChildNode(i);
  return nullptr;
}

}  // namespace

// Qt Test object. init gives each test a fresh temporary folder as the current directory, a shown
// tree over it and a model tester, and cleanup undoes them in reverse.
class TDataTreeTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void BuildsRootFolderAndListsItOnce();
  void ExpandsFoldersLazilyAndVetoesClosedFileNodes();
  void OpensFileNodesAndListsTheirFields();
  void RefreshRelistsAFolder();
  void UpLevelGoesToTheParentFolderAndStopsAtDriveRoots();
  void SelectsByFileNameInTreeOrder();
  void AddsNewFileNodesOnce();
  void CloseFromTreeFollowsTheRule();
  void KeysCopyAndSiblings();
  void ShiftClickWidensTheTree();

 private:
  void MakeFixture();
  TNodeItem* Root() { return FTree->RootNode(); }

  std::unique_ptr<test::TempDir> FDir;
  std::string FFolder;
  fs::path FSavedDir;
  TFakeHost FHost;
  std::unique_ptr<TDataTree> FTree;
  std::unique_ptr<QAbstractItemModelTester> FTester;
};

// Builds data/ with two subfolders, the same two-record table at two depths, a CSV file and a text
// file; the tests expect folders listed before recognized files.
void TDataTreeTest::MakeFixture() {
  FFolder = FDir->Path() + "/data";
  fs::create_directories(FFolder + "/sub/deeper");
  fs::create_directories(FFolder + "/Archive");
  test::TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 10}, {"AGE", 'N', 3}};
  // Each record string is the one-byte deletion flag, then NAME padded to 10 characters, then AGE
  // right-aligned in 3.
  layout.Records = {" Ann        42", " Bob        17"};
  test::WriteDbf(FFolder + "/people.dbf", layout);
  test::WriteDbf(FFolder + "/sub/people.dbf", layout);
  test::WriteFileText(FFolder + "/list.csv", "a,b\n");
  test::WriteFileText(FFolder + "/readme.txt", "x");
}

void TDataTreeTest::init() {
  FDir = std::make_unique<test::TempDir>();
  MakeFixture();
  // The tree is built from the current directory, so the test moves into the data folder and
  // cleanup moves back.
  FSavedDir = fs::current_path();
  fs::current_path(FFolder);
  // Resets the host's counters and fields before the tree that refers to it is made.
  FHost = TFakeHost();
  FTree = std::make_unique<TDataTree>(FHost);
  FHost.Tree = FTree.get();
  // The tester checks the tree's model for consistency while the test runs and reports through Qt
  // Test.
  FTester = std::make_unique<QAbstractItemModelTester>(
      FTree->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  FTree->resize(200, 400);
  FTree->show();
  // Each test starts with the root folder listed, expanded and selected.
  FTree->BuildTree(true);
}

void TDataTreeTest::cleanup() {
  // The tester goes before the tree it watches, and the working directory is restored before the
  // temporary folder it points into is deleted.
  FTester.reset();
  FTree.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
}

void TDataTreeTest::BuildsRootFolderAndListsItOnce() {
  QCOMPARE(FTree->objectName(), QString("tvData"));
  QCOMPARE(FTree->topLevelItemCount(), 1);
  QCOMPARE(Root()->Data().Name, std::string("data"));
  // The root's Path is its parent folder with a trailing slash, while a file node's Path is the
  // folder that holds it.
  QCOMPARE(Root()->Data().Path, FDir->Path() + "/");
  QCOMPARE(FTree->SelectedNode(), Root());
  QVERIFY(Root()->isExpanded());
  QCOMPARE(ChildNames(Root()),
           (std::vector<std::string>{"Archive", "sub", "list.csv", "people.dbf"}));
  QCOMPARE(FTree->ImageIndex(Root()), 1);  // an expanded folder shows its open picture
  TNodeItem* people = Child(Root(), "people.dbf");
  QCOMPARE(people->Data().Kind, TNodeKind::File);
  QCOMPARE(people->Data().Path, FFolder + "/");
  QCOMPARE(FTree->FullPath(people), FFolder + "/people.dbf");
  QCOMPARE(FTree->ImageIndex(people), 6);
  QCOMPARE(FTree->TreeFolder(), FFolder);

  // With "txt" as the second extension, a rebuild lists readme.txt last as a SecondExtFile node.
  FHost.Ext2 = "txt";
  FTree->BuildTree(true);
  QCOMPARE(ChildNames(Root()).back(), std::string("readme.txt"));
  QCOMPARE(Child(Root(), "readme.txt")->Data().Kind, TNodeKind::SecondExtFile);
}

void TDataTreeTest::ExpandsFoldersLazilyAndVetoesClosedFileNodes() {
  TNodeItem* sub = Child(Root(), "sub");
  // Subfolders are not listed until they are first expanded, but they still show the expand
  // indicator.
  QCOMPARE(sub->childCount(), 0);
  QCOMPARE(sub->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
  FTree->SelectNode(sub);
  QTest::keyClick(FTree.get(), Qt::Key_Return);
  QVERIFY(sub->isExpanded());
  QCOMPARE(ChildNames(sub), (std::vector<std::string>{"deeper", "people.dbf"}));
  // Minus and Backspace collapse and Plus expands; the folder is read only on its first expansion.
  QTest::keyClick(FTree.get(), Qt::Key_Minus);
  QVERIFY(!sub->isExpanded());
  QTest::keyClick(FTree.get(), Qt::Key_Plus);
  QVERIFY(sub->isExpanded());
  QTest::keyClick(FTree.get(), Qt::Key_Backspace);
  QVERIFY(!sub->isExpanded());
  QCOMPARE(sub->childCount(), 2);  // listed once

  TNodeItem* deeper = Child(sub, "deeper");
  FTree->SelectNode(sub);
  FTree->ExpandSelected();
  FTree->SelectNode(deeper);
  FTree->ExpandSelected();
  // An empty folder drops its indicator once it has been listed.
  QCOMPARE(deeper->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);

  // A file node that holds field children but is no longer open is opened, not expanded.
  TNodeItem* people = Child(Root(), "people.dbf");
  FTree->SelectNode(people);
  FTree->OpenSelectedNode();
  QCOMPARE(people->childCount(), 2);
  FHost.CloseAll();
  people->setExpanded(false);
  // Right arrow is refused here because the node's field list belongs to a table that is no longer
  // open.
  QTest::keyClick(FTree.get(), Qt::Key_Right);
  QVERIFY(!people->isExpanded());
  FTree->ExpandSelected();  // the command's one-shot permission allows it
  QVERIFY(people->isExpanded());
}

void TDataTreeTest::OpensFileNodesAndListsTheirFields() {
  TNodeItem* people = Child(Root(), "people.dbf");
  FTree->SelectNode(people);
  QTest::keyClick(FTree.get(), Qt::Key_Return);
  QCOMPARE(FHost.Opened, std::vector<std::string>{FFolder + "/people.dbf"});
  // A Waits count back at zero shows that each BeginWait had its EndWait.
  QCOMPARE(FHost.Waits, 0);
  QCOMPARE(FTree->ActiveNode(), people);
  QCOMPARE(FTree->ImageIndex(people), 7);
  QCOMPARE(ChildNames(people), (std::vector<std::string>{"NAME", "AGE"}));
  QCOMPARE(people->ChildNode(0)->Data().Kind, TNodeKind::Field);
  QCOMPARE(FTree->ImageIndex(people->ChildNode(0)), 12);

  // Enter on the open node expands it instead of opening it again.
  QTest::keyClick(FTree.get(), Qt::Key_Return);
  QCOMPARE(FHost.Opened.size(), size_t(1));
  QVERIFY(people->isExpanded());

  // Opening with a field node selected binds its table node.
  FHost.CloseAll();
  QCOMPARE(FTree->ActiveNode(), nullptr);
  FTree->SelectNode(people->ChildNode(1));
  FTree->BindDataSet(&FHost);
  QCOMPARE(FTree->SelectedNode(), people);
  QCOMPARE(FTree->ActiveNode(), people);

  // A double click opens a node.
  FHost.CloseAll();
  TNodeItem* csv = Child(Root(), "list.csv");
  // The click point comes from the item's rectangle on screen, which is why init shows and sizes
  // the tree.
  QRect rect = FTree->visualItemRect(csv);
  QTest::mouseDClick(FTree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
  QCOMPARE(FHost.Opened.back(), FFolder + "/list.csv");
}

void TDataTreeTest::RefreshRelistsAFolder() {
  FTree->SelectNode(Root());
  // An empty file named .dbf is enough for the listing.
  test::WriteFileText(FFolder + "/added.dbf", "");
  QVERIFY(FTree->RefreshAllowed());
  QTest::keyClick(FTree.get(), Qt::Key_R, Qt::ControlModifier);
  QVERIFY(Child(Root(), "added.dbf") != nullptr);
  QVERIFY(Root()->isExpanded());

  FHost.Open = true;  // something open outside the folder node: no refresh
  QVERIFY(!FTree->RefreshAllowed());
}

void TDataTreeTest::UpLevelGoesToTheParentFolderAndStopsAtDriveRoots() {
  FTree->SelectNode(Root());
  // Ctrl+Backspace moves up a level: the current directory changes, the old root becomes an
  // expanded child, and the open source is closed once.
  QTest::keyClick(FTree.get(), Qt::Key_Backspace, Qt::ControlModifier);
  QCOMPARE(fs::current_path().string(), FDir->Path());
  QCOMPARE(Root()->Data().Name, fs::path(FDir->Path()).filename().string());
  QCOMPARE(FTree->SelectedNode(), Root());
  TNodeItem* left = Child(Root(), "data");
  QVERIFY(left && left->isExpanded());
  QCOMPARE(FHost.Closes, 1);

  // At the file system root the root node has no parent path, and UpLevel returns false without
  // moving.
  fs::current_path("/");
  FTree->BuildTree(true);
  QCOMPARE(Root()->Data().Name, std::string("/"));
  QCOMPARE(Root()->Data().Path, std::string());
  QVERIFY(!FTree->UpLevel());
  QCOMPARE(fs::current_path().string(), std::string("/"));
}

void TDataTreeTest::SelectsByFileNameInTreeOrder() {
  FTree->SelectNode(Child(Root(), "sub"));
  FTree->ExpandSelected();
  // The match ignores case: PEOPLE.DBF finds people.dbf.
  FTree->SelectNodeByFileName(FFolder + "/sub/PEOPLE.DBF");
  QCOMPARE(FTree->SelectedNode(), Child(Child(Root(), "sub"), "people.dbf"));
  FTree->SelectNodeByFileName("/elsewhere/people.dbf");
  QCOMPARE(FTree->SelectedNode()->ParentNode(), Child(Root(), "sub"));  // first in tree order

  // A rebuild selects the node named after the host's current source and remembers it as the last
  // opened node.
  FHost.SourceName = "list.csv";  // a rebuilt tree selects the source's node
  FTree->BuildTree(true);
  QCOMPARE(FTree->SelectedNode(), Child(Root(), "list.csv"));
  QCOMPARE(FTree->LastOpenedNode(), Child(Root(), "list.csv"));
}

void TDataTreeTest::AddsNewFileNodesOnce() {
  // A file in a listed folder is appended at the end of that folder as a file node.
  FTree->AddNewFileNode(FFolder + "/export.dbf");
  QCOMPARE(ChildNames(Root()).back(), std::string("export.dbf"));
  QCOMPARE(Child(Root(), "export.dbf")->Data().Kind, TNodeKind::File);
  TNodeItem* people = Child(Root(), "people.dbf");
  FTree->SelectNode(people);
  FTree->OpenSelectedNode();
  FHost.CloseAll();
  QCOMPARE(people->childCount(), 2);
  // Adding a file that already has a node does not add a duplicate; it drops the node's old field
  // children, and the root keeps 5 children.
  FTree->AddNewFileNode(FFolder + "/people.dbf");
  QCOMPARE(people->childCount(), 0);
  QCOMPARE(Root()->childCount(), 5);
  FTree->AddNewFileNode(FDir->Path() + "/elsewhere/x.dbf");  // no node of that folder
  QCOMPARE(Root()->childCount(), 5);
}

void TDataTreeTest::CloseFromTreeFollowsTheRule() {
  TNodeItem* people = Child(Root(), "people.dbf");
  FTree->SelectNode(people);
  QVERIFY(!FTree->CloseAllowed());  // nothing open
  FTree->OpenSelectedNode();
  QVERIFY(FTree->CloseAllowed());
  FTree->SelectNode(Child(Root(), "list.csv"));
  QVERIFY(!FTree->CloseAllowed());  // an inactive file node without fields
  // On a folder node, Close is allowed while something is open.
  FTree->SelectNode(Root());
  QVERIFY(FTree->CloseAllowed());
  FTree->CloseFromTree();
  QVERIFY(!FHost.Open);
  QCOMPARE(FTree->ActiveNode(), nullptr);
}

void TDataTreeTest::KeysCopyAndSiblings() {
  FTree->SelectNode(Child(Root(), "Archive"));
  // Ctrl+C copies the selected node's name to the clipboard.
  QTest::keyClick(FTree.get(), Qt::Key_C, Qt::ControlModifier);
  QCOMPARE(QApplication::clipboard()->text(), QString("Archive"));
  // Ctrl+Shift+Down and Up move between siblings; a second Up at the first sibling stays put.
  QTest::keyClick(FTree.get(), Qt::Key_Down, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(FTree->SelectedNode(), Child(Root(), "sub"));
  QTest::keyClick(FTree.get(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(FTree.get(), Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
  QCOMPARE(FTree->SelectedNode(), Child(Root(), "Archive"));

  FHost.SingleClick = true;  // moving onto a file node opens it
  FTree->SelectNode(Child(Root(), "sub"));
  QTest::keyClick(FTree.get(), Qt::Key_Down);
  QCOMPARE(FHost.Opened, std::vector<std::string>{FFolder + "/list.csv"});
  QTest::keyClick(FTree.get(), Qt::Key_Asterisk);  // never lists everything below
  QCOMPARE(Child(Root(), "sub")->childCount(), 0);
}

void TDataTreeTest::ShiftClickWidensTheTree() {
  QRect rect = FTree->visualItemRect(Child(Root(), "sub"));
  // A Shift+click asks the host to widen the tree, and a right click leaves the item under it
  // selected.
  QTest::mouseClick(FTree->viewport(), Qt::LeftButton, Qt::ShiftModifier, rect.center());
  QCOMPARE(FHost.Widened, 1);
  QTest::mouseClick(FTree->viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
  QCOMPARE(FTree->SelectedNode(), Child(Root(), "sub"));
}

}  // namespace orvane

int main(int argc, char** argv) {
  // Runs offscreen unless a platform is already chosen, so the test needs no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TDataTreeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "data_tree_test.moc"
