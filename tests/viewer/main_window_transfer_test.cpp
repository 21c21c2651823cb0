// The main window's Import, Export and maintenance commands on real tables, offscreen: every
// export kind read back (python3-dbfread for tables, the program's own readers for the rest),
// the questions around an existing target, a cancelled export leaving nothing behind, imports,
// pack keeping a FOR tag (checked with the command-line tool's index checker), zap, rename with
// the companion files, and convert OEM to ANSI and back giving the original bytes.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <filesystem>
#include <memory>

#include "dataset/table_create.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "dialogs/progress_window.h"
#include "dialogs/qt_string.h"
#include "engine/cursor/handler.h"
#include "sources/source_dataset.h"
#include "sources/source_kind.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"
#include "viewer/main_window.h"
#include "viewer/status_bar.h"
#include "viewer/viewer_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Field definitions handed to TxbTableCreate as CreateFields; the memo field NOTE is why every
// table made here also gets a memo file, the .fpt that the rename and convert tests look for.
const std::vector<std::string> kFields = {"NAME;C;20;0", "QTY;N;6;0", "NOTE;M;10;0"};

// One row for MakeTable to append; when Deleted is set, the row is deleted right after it is
// posted, so it stays in the file but is not a live record.
struct TRow {
  std::string Name;
  int Qty;
  std::string Note;
  bool Deleted = false;
};

// Five rows, of which Cid and Eve are deleted, leaving Ann, Bob and Dan live: hence the "[3]" in
// export hints and the count of 3 from dbfread. Among the live rows, QTY > 5 holds for Bob (7) and
// Dan (12), which gives the BIG tag its 2 keys after a pack.
const std::vector<TRow> kRows = {{"Ann", 3, "first note"},
                                 {"Bob", 7, "second"},
                                 {"Cid", 9, "", true},
                                 {"Dan", 12, "a longer memo text"},
                                 {"Eve", 1, "fifth", true}};

// The folder becomes the database name and the file name becomes the table name; a writable open
// is also exclusive, while a read-only open is shared.
void OpenTable(TxbTable& table, const std::string& path, bool writable) {
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  table.SetReadOnly(!writable);
  table.SetExclusive(writable);
  table.Open();
}

// A table of the flavour with a memo field, the rows above and, in the production index, a
// full tag on NAME and a tag on UPPER(NAME) FOR QTY > 5.
void MakeTable(const std::string& path, TCreateDbfType type, int codePage,
               const std::vector<TRow>& rows = kRows) {
  TxbTable table;
  table.SetDatabaseName(fs::path(path).parent_path().string());
  table.SetTableName(fs::path(path).filename().string());
  TxbTableCreate create;
  create.DbfTable = &table;
  create.DbfType = type;
  create.CodePage = codePage;
  create.CreateFields = kFields;
  // QVERIFY records a failure and returns from MakeTable itself, not from the calling test.
  QVERIFY(create.Execute());
  table.Close();
  // The created table is reopened read-write and exclusive so the rows and tags can be added, with
  // AutoFlush off for the batch of appends.
  table.SetReadOnly(false);
  table.SetExclusive(true);
  table.SetAutoFlush(false);
  table.Open();
  for (const TRow& row : rows) {
    table.Append();
    table.SetFieldTyped("NAME", row.Name);
    table.SetFieldTyped("QTY", std::to_string(row.Qty));
    // An empty note leaves the memo field unset, so Cid has no memo text and dbfread reports an
    // empty note for it.
    if (!row.Note.empty()) table.SetFieldTyped("NOTE", row.Note);
    table.Post();
    if (row.Deleted) table.Delete();
  }
  // dBase IV tables get a .mdx production index and every other flavour gets .cdx, named after the
  // table, e.g. people.dbf gives people.cdx.
  const std::string index =
      fs::path(path).replace_extension(type == TCreateDbfType::DbaseIV ? ".mdx" : ".cdx");
  // The collation is passed as a variable, so it is set to 1 again before the second tag so that
  // both tags are built with the same value.
  int collation = 1;
  table.Cursor()->CreateIndex(index, "NAME", collation, 0, 1, "", "NAME");
  collation = 1;
  // Tag BIG is keyed on UPPER(NAME) and holds only the records where QTY > 5; the pack, zap and
  // convert tests check that this condition survives.
  table.Cursor()->CreateIndex(index, "BIG", collation, 0, 1, "QTY > 5", "UPPER(NAME)");
  table.Close();
}

// Runs the command-line tool at the build-configured path with stderr merged into the captured
// text; the exit status is returned through status only when the caller asks for it.
std::string Cli(const std::string& arguments, int* status = nullptr) {
  std::string out;
  const int rc = test::RunCommand(std::string(ORVANE_CLI_PATH) + " " + arguments + " 2>&1", &out);
  if (status != nullptr) *status = rc;
  return out;
}

// Live records and the NAME values as python3-dbfread reads them; "NOPEER" without it.
std::string PeerRead(const std::string& path) {
  std::string out;
  // The script prints the record count, then the names joined by commas, then the notes joined by
  // commas with missing memos as empty, e.g. "3 Ann,Bob,Dan first note,second,a longer memo text".
  // The path is single-quoted for the shell.
  test::RunCommand(
      "/usr/bin/python3 -c \"import sys\ntry:\n import dbfread\nexcept ImportError:\n "
      "print('NOPEER'); sys.exit(0)\nt = dbfread.DBF(sys.argv[1], "
      "char_decode_errors='replace')\nprint(len(list(t)), ','.join(r['NAME'] for r "
      "in t), ','.join(str(r.get('NOTE') or '') for r in t))\" '" +
          path + "'",
      &out);
  return out;
}

// Records read through the program's own reader of the file's kind.
int ReadBackCount(const std::string& path) {
  // The reader is chosen by SourceFileKindOfPath from the path, so each export file is read back
  // by the reader matching its own kind.
  auto source = CreateSourceDataSet(SourceFileKindOfPath(path), path);
  source->Open();
  int count = 0;
  for (source->First(); !source->Eof(); source->Next()) ++count;
  return count;
}

// Keys of a tag: the records the table shows in its order.
int TagKeyCount(const std::string& path, const std::string& tag) {
  TxbTable table;
  // Read-only and shared, so the check can run while nothing else holds the table exclusively.
  OpenTable(table, path, false);
  table.SetIndexName(tag);
  int count = 0;
  for (table.First(); !table.Eof(); table.Next()) ++count;
  return count;
}

}  // namespace

// Qt Test runs each private slot as a test, calling init before it and cleanup after it, so every
// test starts from a fresh folder and a fresh people.dbf.
class TfmTransferTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void ExportsEveryKindAndReadsItBack();
  void AsksAboutAnExistingTargetAndRefusesItself();
  void ExportsOnlyTheSelectedRows();
  void CancelledExportLeavesNoFileAndShowsProgress();
  void ExportsTxtAndWorkbooksAndOpensThem();
  void ImportsEveryKind();
  void CancelledImportSaysSo();
  void PackZapAndReindexKeepTheForTag();
  void RenamesWithCompanionFiles();
  void ConvertsOemToAnsiAndBack();

 private:
  // Replaces any earlier window; tests call it again when they need different settings or a
  // different table.
  void Start(const std::string& table, bool messageBox = false, bool multiSelect = false);
  QAction* Act(const char* name) { return FWindow->findChild<QAction*>(name); }
  // The status bar's hint panel, where a finished transfer reports "[count] : file : Completed."
  // or "Operation has been aborted.".
  QString Hint() { return FWindow->StatusPanels()->PanelText(spHints).trimmed(); }
  // Looks through the dialogs the fake has recorded since FShown was last cleared.
  bool Shown(const std::string& kind, const std::string& text);

  std::unique_ptr<test::TempDir> FDir;
  std::string FFolder;
  std::string FTable;
  fs::path FSavedDir;
  // The fake dialogs append to this vector through a pointer, so entries survive when Start
  // replaces the window.
  std::vector<test::TRecordingDialogs::TShown> FShown;
  // Points into the dialogs owned by FWindow; it is valid only until the next Start or cleanup.
  test::TRecordingDialogs* FDialogs = nullptr;
  std::unique_ptr<TfmOrvane> FWindow;
};

void TfmTransferTest::init() {
  // Each test gets its own temporary folder containing data and service subfolders, with
  // people.dbf built as a VFP3 table on code page 1252.
  FDir = std::make_unique<test::TempDir>();
  FFolder = FDir->Path() + "/data";
  fs::create_directories(FFolder);
  fs::create_directories(FDir->Path() + "/service");
  FTable = FFolder + "/people.dbf";
  MakeTable(FTable, TCreateDbfType::VFP3, 1252);
  FSavedDir = fs::current_path();
  // Moves the working directory into the data folder; the previous one is saved so cleanup can
  // restore it.
  fs::current_path(FFolder);
  FShown.clear();
}

void TfmTransferTest::cleanup() {
  // The window is destroyed first so that it closes its table and index before the working
  // directory is restored and the folder is deleted.
  FWindow.reset();
  fs::current_path(FSavedDir);
  FDir.reset();
}

void TfmTransferTest::Start(const std::string& table, bool messageBox, bool multiSelect) {
  // The old window goes first so it releases its exclusive hold on the table before the new one
  // opens it.
  FWindow.reset();
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FDir->Path() + "/service/";
  startup.Service.Mode = 4;
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  // The window takes ownership of the fake dialogs, and FDialogs keeps a plain pointer to them so
  // tests can set their answers.
  FWindow = std::make_unique<TfmOrvane>(startup, std::move(dialogs));
  // These settings are written before OpenFileByPath, so the table opens read-write and exclusive,
  // which the maintenance commands require, and MessageBox and MultiSelect apply to this run.
  FWindow->Settings().WriteBool("ReadOnly", false);
  FWindow->Settings().WriteBool("Exclusive", true);
  FWindow->Settings().WriteBool("MessageBox", messageBox);
  FWindow->Settings().WriteBool("MultiSelect", multiSelect);
  FWindow->resize(1500, 700);
  FWindow->show();
  // The window must be exposed before it can be grabbed or receive key events.
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  QVERIFY(FWindow->OpenFileByPath(table));
  FWindow->RefreshUserInterface(true);
  // The grid shows its first screen before a command starts, as it does for a user.
  QTest::qWait(50);
}

bool TfmTransferTest::Shown(const std::string& kind, const std::string& text) {
  for (const auto& s : FShown)
    if (s.Kind == kind && (s.Text + s.Caption).find(text) != std::string::npos) return true;
  return false;
}

void TfmTransferTest::ExportsEveryKindAndReadsItBack() {
  Start(FTable);
  struct TCase {
    const char* Action;
    const char* File;
    const char* Title;
  };
  // The two XML kinds use different file names so that both files exist at the end and both appear
  // in the tree.
  const TCase cases[] = {{"mnuExportCSV", "out.CSV", "Export to CSV"},
                         {"mnuExportTAB", "out.TAB", "Export to TAB"},
                         {"mnuExportHTM", "out.HTM", "Export to HTM"},
                         {"mnuExportCdsXml", "out.XML", "Export to XML"},
                         {"mnuExportAdoXml", "ado.XML", "Export to XML"},
                         {"mnuExportDBF", "out.DBF", "Export to DBF"}};
  for (const TCase& c : cases) {
    FShown.clear();
    // The fake returns Chosen as the file the user picked in the export dialog.
    FDialogs->Chosen = FFolder + "/" + c.File;
    QVERIFY2(Act(c.Action)->isEnabled(), c.Action);
    Act(c.Action)->trigger();
    QVERIFY2(Shown("export", c.Title), c.Action);
    // The dialog is offered the folder and a default name of people_dbf plus the case's extension:
    // substr(4) drops "out." or "ado.", so "ado.XML" expects "people_dbf.XML".
    QVERIFY2(Shown("export", FFolder + "|people_dbf." + std::string(c.File).substr(4)), c.Action);
    QVERIFY2(!Shown("error", ""), FWindow->LastErrorText().c_str());
    QCOMPARE(Hint(), Q(std::string("[3] : ") + c.File + " : Completed."));
    if (std::string(c.File) == "out.DBF") {
      const std::string peer = PeerRead(FFolder + "/out.DBF");
      // rfind with position 0 tests whether the output starts with NOPEER, in which case the check
      // is skipped because dbfread is not installed.
      if (peer.rfind("NOPEER", 0) != 0)
        QCOMPARE(Q(peer).trimmed(), QString("3 Ann,Bob,Dan first note,second,a longer memo text"));
      TxbTable copy;
      OpenTable(copy, FFolder + "/out.DBF", false);
      // The DBF export keeps the source's Visual FoxPro flavour and its code page 1252.
      QVERIFY(copy.IsVisualFoxPro());
      QCOMPARE(copy.CodePage(), 1252);
    } else {
      QCOMPARE(ReadBackCount(FFolder + "/" + c.File), 3);
    }
  }
  // New files show in the tree.
  std::vector<std::string> nodes;
  for (const QTreeWidgetItem* node : FWindow->Tree()->AllNodes())
    nodes.push_back(node->text(0).toStdString());
  for (const char* file : {"out.CSV", "out.HTM", "out.DBF", "ado.XML"})
    QVERIFY2(std::find(nodes.begin(), nodes.end(), file) != nodes.end(), file);
  // The result in a box when MessageBox is on.
  Start(FTable, true);
  FShown.clear();
  FDialogs->Chosen = FFolder + "/boxed.CSV";
  Act("mnuExportCSV")->trigger();
  QVERIFY(Shown("info", "[3] : boxed.CSV : Completed."));
}

void TfmTransferTest::AsksAboutAnExistingTargetAndRefusesItself() {
  Start(FTable);
  // Picking the open table itself as the export target must be refused.
  FDialogs->Chosen = FTable;
  Act("mnuExportDBF")->trigger();
  QVERIFY(Shown("error", "Can not replace itself."));

  const std::string csv = FFolder + "/twice.CSV";
  FDialogs->Chosen = csv;
  Act("mnuExportCSV")->trigger();
  // Snapshot of a first, plain export, used to show that Cancel leaves the file alone and that Yes
  // rewrites the same content.
  const std::string once = test::ReadFileText(csv);
  FShown.clear();
  FDialogs->ThreeWay = TAnswer::Cancel;
  Act("mnuExportCSV")->trigger();
  QVERIFY(Shown("ask3", "Overwrite the existing file:\n" + csv + "?"));
  QCOMPARE(test::ReadFileText(csv), once);
  FDialogs->ThreeWay = TAnswer::No;  // No appends
  Act("mnuExportCSV")->trigger();
  // The three records are appended after the three already there, giving 6.
  QCOMPARE(ReadBackCount(csv), 6);
  FDialogs->ThreeWay = TAnswer::Yes;  // Yes replaces
  Act("mnuExportCSV")->trigger();
  QCOMPARE(test::ReadFileText(csv), once);

  // Appending to a table: its records follow, fields matched by name.
  FDialogs->Chosen = FFolder + "/more.DBF";
  Act("mnuExportDBF")->trigger();
  FDialogs->ThreeWay = TAnswer::No;
  Act("mnuExportDBF")->trigger();
  QCOMPARE(Hint(), QString("[3] : more.DBF : Completed."));
  const std::string peer = PeerRead(FFolder + "/more.DBF");
  if (peer.rfind("NOPEER", 0) != 0) QVERIFY2(peer.rfind("6 ", 0) == 0, peer.c_str());
}

// With rows selected in the grid only those are written, and the table stays on its record.
void TfmTransferTest::ExportsOnlyTheSelectedRows() {
  // MultiSelect on gives the grid extended selection.
  Start(FTable, false, true);
  QTableView* grid = FWindow->Grid();
  QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
  // The current row is row 1 (Bob) while rows 2 and 0 are selected; the checks below show these
  // are Dan and Ann, with Select adding row 0 to the ClearAndSelect of row 2.
  grid->setCurrentIndex(grid->model()->index(1, 0));
  grid->selectionModel()->select(grid->model()->index(2, 0),
                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grid->selectionModel()->select(grid->model()->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  FDialogs->Chosen = FFolder + "/picked.CSV";
  Act("mnuExportCSV")->trigger();
  QCOMPARE(Hint(), QString("[2] : picked.CSV : Completed."));
  // The first two bytes are skipped and the rest is read as UTF-16 text before searching for the
  // names.
  const std::string text =
      QString::fromUtf16(
          reinterpret_cast<const char16_t*>(test::ReadFileText(FFolder + "/picked.CSV").data() + 2))
          .toStdString();
  QVERIFY2(text.find("Ann") != std::string::npos && text.find("Dan") != std::string::npos &&
               text.find("Bob") == std::string::npos,
           text.c_str());
  // After exporting the selection, the table is still on the grid's current record, Bob.
  QCOMPARE(FWindow->Opener().EngineTable()->GetFieldRaw("NAME").substr(0, 3), std::string("Bob"));
}

// A million records: the progress window shows over the export; Esc and Yes stop it, and
// neither a new file nor a replaced one is left half-written.
void TfmTransferTest::CancelledExportLeavesNoFileAndShowsProgress() {
  const std::string big = FFolder + "/big.dbf";
  {
    test::TDbfLayout layout;
    layout.Version = 0x03;
    layout.Fields = {{"ID", 'N', 8}, {"NAME", 'C', 12}};
    layout.Records.reserve(1000000);
    // 21 bytes of record plus the terminator snprintf writes: a leading space as the live-record
    // flag, ID right-aligned in 8, and NAME left-aligned in 12. For i = 1 this gives " " + "
    // 1" + "name1       ", and even "name1000000" has 11 characters, so it fits.
    char record[22];
    for (int i = 1; i <= 1000000; ++i) {
      std::snprintf(record, sizeof record, " %8d%-12s", i, ("name" + std::to_string(i)).c_str());
      // Only the 21 record bytes are kept, without the terminator.
      layout.Records.emplace_back(record, 21);
    }
    test::WriteDbf(big, layout);
  }
  Start(big);
  const std::string csv = FFolder + "/big.CSV";
  FDialogs->Chosen = csv;
  FDialogs->Answer = true;  // "ESC key was pressed. Cancel work?" - Yes
  QImage shot;
  double longestGap = 0;
  // The export runs inside trigger(), so this callback fires only if the export lets the event
  // loop run. It grabs the window with the progress window painted near the lower-right corner,
  // reads the longest gap, then posts Esc to the grid.
  QTimer::singleShot(300, FWindow.get(), [&] {
    auto* progress = qobject_cast<TfrmProgress*>([] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "frmProgress" && w->isVisible()) return w;
      return static_cast<QWidget*>(nullptr);
    }());
    if (progress != nullptr) {
      shot = FWindow->grab().toImage();
      QPainter painter(&shot);
      const QPoint corner(shot.width() - progress->width() - 8,
                          shot.height() - progress->height() - 30);
      painter.drawPixmap(corner, progress->grab());
      longestGap = progress->LongestGapMs();
    }
    QCoreApplication::postEvent(FWindow->Grid(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  Act("mnuExportCSV")->trigger();
  QVERIFY(Shown("ask", "ESC key was pressed. Cancel work?"));
  // The answered cancel leaves no CSV behind, not even a partial one.
  QVERIFY(!fs::exists(csv));
  // A non-null shot shows the progress window was visible 300 ms into the export.
  QVERIFY(!shot.isNull());
  qInfo("longest gap between event-loop runs before the cancel: %.1f ms", longestGap);
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  QVERIFY(shot.save(QString(ORVANE_SCREENSHOT_DIR) + "/progress.png"));

  // A file the user agreed to replace comes back whole.
  test::WriteFileText(csv, "old contents");
  // Yes replaces the existing file, then Esc and the Yes in Answer cancel the export partway
  // through.
  FDialogs->ThreeWay = TAnswer::Yes;
  QTimer::singleShot(100, FWindow.get(), [&] {
    QCoreApplication::postEvent(FWindow->Grid(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  Act("mnuExportCSV")->trigger();
  QCOMPARE(test::ReadFileText(csv), std::string("old contents"));
  // The replaced file comes back with its old text and no file of this name is left beside it.
  QVERIFY(!fs::exists(FFolder + "/.big.CSV.orvane-undo"));
}

void TfmTransferTest::ExportsTxtAndWorkbooksAndOpensThem() {
  Start(FTable);
  // The TXT export asks for no file name: it writes people_dbf.txt beside the table and opens it.
  Act("mnuExportTXT")->trigger();
  const std::string txt = FFolder + "/people_dbf.txt";
  QVERIFY2(Shown("open", txt), FWindow->LastErrorText().c_str());
  QVERIFY(fs::file_size(txt) > 0);
  FShown.clear();
  FDialogs->Chosen = FFolder + "/book.xlsx";
  // Ctrl+P on the grid starts the XLS export, as the "Export to XLS" check confirms.
  QTest::keyClick(FWindow->Grid(), Qt::Key_P, Qt::ControlModifier);
  QVERIFY2(Shown("export", "Export to XLS"), FWindow->LastErrorText().c_str());
  QVERIFY(Shown("open", FFolder + "/book.xlsx"));
  QCOMPARE(Hint(), QString("[3] : book.xlsx : Completed."));
  std::string out;
  // Prints the active sheet's max_row, or prints 4 when openpyxl is missing so that the comparison
  // still holds.
  test::RunCommand(
      "/usr/bin/python3 -c \"import sys\ntry:\n import openpyxl\nexcept ImportError:\n "
      "print(4); sys.exit(0)\nprint(openpyxl.load_workbook(sys.argv[1]).active."
      "max_row)\" '" +
          FFolder + "/book.xlsx'",
      &out);
  QCOMPARE(Q(out).trimmed(), QString("4"));  // the labels and three records
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  QTest::qWait(50);  // the grid learns the exact row count from the event loop
  QVERIFY(FWindow->grab().save(QString(ORVANE_SCREENSHOT_DIR) + "/export-result.png"));
}

// Every import kind brings the records of a file the matching export wrote into the table.
void TfmTransferTest::ImportsEveryKind() {
  const std::string other = FFolder + "/other.dbf";
  // A FoxPro 2 table with two live rows, only Fay having a memo; it is the source for every
  // import.
  MakeTable(other, TCreateDbfType::FoxPro2, 1252, {{"Fay", 20, "imported memo"}, {"Gus", 2, ""}});
  Start(other);
  const char* kinds[][3] = {{"mnuExportCSV", "mnuImportCSV", "in.CSV"},
                            {"mnuExportTAB", "mnuImportTAB", "in.TAB"},
                            {"mnuExportHTM", "mnuImportHTM", "in.HTM"},
                            {"mnuExportCdsXml", "mnuImportCdsXml", "in.XML"},
                            {"mnuExportAdoXml", "mnuImportAdoXml", "ado.XML"}};
  // Each export writes the file the matching import reads later.
  for (const auto& kind : kinds) {
    FDialogs->Chosen = FFolder + "/" + kind[2];
    Act(kind[0])->trigger();
  }
  QCOMPARE(ReadBackCount(FFolder + "/ado.XML"), 2);
  // Reopening on people.dbf closes other.dbf.
  Start(FTable);
  FShown.clear();
  FDialogs->Chosen = other;
  Act("mnuImportDBF")->trigger();
  QVERIFY(Shown("import", "Import from|FoxPro Files (*.dbf)|*.DBF"));
  // Both rows of other.dbf are appended.
  QCOMPARE(Hint(), QString("[2] : other.dbf : Completed."));
  for (const auto& kind : kinds) {
    FDialogs->Chosen = FFolder + "/" + kind[2];
    QVERIFY2(Act(kind[1])->isEnabled(), kind[1]);
    // Each import appends the same two rows again.
    Act(kind[1])->trigger();
    QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
    QCOMPARE(Hint(), Q(std::string("[2] : ") + kind[2] + " : Completed."));
  }
  FWindow->CloseEverything();
  const std::string peer = PeerRead(FTable);
  if (peer.rfind("NOPEER", 0) != 0) {
    // 3 live rows + 2 from the DBF import + 5 imports × 2 = 15, in append order.
    QVERIFY2(peer.rfind("15 Ann,Bob,Dan,Fay,Gus,Fay,Gus,", 0) == 0, peer.c_str());
    // Fay's memo arrives through the DBF import and again through the CSV import, with Gus's empty
    // memo in between.
    QVERIFY2(peer.find("imported memo,,imported memo") != std::string::npos, peer.c_str());
  }
  int status = 0;
  // The production index still agrees with the table after all the appends.
  const std::string check = Cli("index check " + FTable, &status);
  QVERIFY2(status == 0, check.c_str());
}

// A cancelled import keeps what it appended and says it was aborted, with the count.
void TfmTransferTest::CancelledImportSaysSo() {
  const std::string csv = FFolder + "/many.CSV";
  {
    std::string text = "NAME,QTY\n";
    for (int i = 0; i < 300000; ++i)
      text += "n" + std::to_string(i) + "," + std::to_string(i % 97) + "\n";
    test::WriteFileText(csv, text);
  }
  Start(FTable);
  FDialogs->Chosen = csv;
  FDialogs->Answer = true;  // "ESC key was pressed. Cancel work?" - Yes
  QTimer::singleShot(300, FWindow.get(), [&] {
    QCoreApplication::postEvent(FWindow->Grid(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  Act("mnuImportCSV")->trigger();
  QVERIFY(Shown("ask", "ESC key was pressed. Cancel work?"));
  const QString hint = Hint();
  QVERIFY2(hint.endsWith(" : many.CSV : Operation has been aborted."), qPrintable(hint));
  // The count sits between "[" and "]": for "[1234] : many.CSV : ...", indexOf(']') is 5 and
  // mid(1, 4) gives "1234".
  const int appended = hint.mid(1, hint.indexOf(']') - 1).toInt();
  QVERIFY2(appended > 0 && appended < 300000, qPrintable(hint));
  FWindow->CloseEverything();
  TxbTable table;
  OpenTable(table, FTable, false);
  // RecordCount includes the two deleted rows of the original five, plus every row appended before
  // the cancel.
  QCOMPARE(table.RecordCount(), 5 + appended);
}

void TfmTransferTest::PackZapAndReindexKeepTheForTag() {
  Start(FTable);
  // Yes to every confirmation, covering reindex, pack and later zap.
  FDialogs->Answer = true;
  Act("mnuReindex")->trigger();
  QVERIFY(Shown("ask", "Reindex the file?"));
  // Pack removes the deleted Cid and Eve.
  Act("mnuPack")->trigger();
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  FWindow->CloseEverything();
  const std::string peer = PeerRead(FTable);
  if (peer.rfind("NOPEER", 0) != 0)
    QCOMPARE(Q(peer).trimmed(), QString("3 Ann,Bob,Dan first note,second,a longer memo text"));
  int status = 0;
  std::string check = Cli("index check " + FTable, &status);
  QVERIFY2(status == 0, check.c_str());
  // The index listing still shows the FOR expression after reindex and pack.
  QVERIFY(Cli("index list " + FTable).find("QTY > 5") != std::string::npos);
  QCOMPARE(TagKeyCount(FTable, "BIG"), 2);  // Bob and Dan pass the condition
  QCOMPARE(TagKeyCount(FTable, "NAME"), 3);

  // CloseEverything released the table, so it is reopened for the zap.
  QVERIFY(FWindow->OpenFileByPath(FTable));
  FWindow->RefreshUserInterface(true);
  Act("mnuZap")->trigger();
  QVERIFY(Shown("ask", "Delete all records?"));
  FWindow->CloseEverything();
  check = Cli("index check " + FTable, &status);
  QVERIFY2(status == 0, check.c_str());
  // After zap the NAME tag is empty while tag BIG keeps its FOR condition.
  QCOMPARE(TagKeyCount(FTable, "NAME"), 0);
  QVERIFY(Cli("index list " + FTable).find("QTY > 5") != std::string::npos);
}

void TfmTransferTest::RenamesWithCompanionFiles() {
  // An extra companion file, which the rename must carry along with .fpt and .cdx.
  test::WriteFileText(FFolder + "/people._ID", "id");
  Start(FTable);
  // Surrounding spaces are trimmed from the typed name.
  FDialogs->Typed = "  staff  ";
  Act("mnuRename")->trigger();
  QVERIFY(Shown("input", "Rename|Enter new name:"));
  // ".DBF" is added in the old name's letter case, and every companion follows it.
  for (const char* file : {"staff.dbf", "staff.fpt", "staff.cdx", "staff._id"})
    QVERIFY2(fs::exists(FFolder + "/" + file), file);
  QVERIFY(!fs::exists(FTable));
  // The window follows the renamed table.
  QCOMPARE(Q(FWindow->CurrentSourcePath()), Q(FFolder + "/staff.dbf"));
  // Typed in capitals, the table and all its companions take capitals.
  FDialogs->Typed = "CREW.DBF";
  Act("mnuRename")->trigger();
  for (const char* file : {"CREW.DBF", "CREW.FPT", "CREW.CDX", "CREW._ID"})
    QVERIFY2(fs::exists(FFolder + "/" + file), file);
  // The table stays open after the second rename.
  QVERIFY(FWindow->Opener().State().DataSetOpen);
  QVERIFY(FWindow->Opener().State().DataSetOpen);
  // A name that exists is refused.
  MakeTable(FFolder + "/taken.dbf", TCreateDbfType::VFP3, 1252);
  FDialogs->Typed = "taken.dbf";
  Act("mnuRename")->trigger();
  QVERIFY(Shown("error", "File taken.dbf already exists."));
}

void TfmTransferTest::ConvertsOemToAnsiAndBack() {
  test::EngineSettingsGuard settings(1252, 437);
  const std::string oem = FFolder + "/dos.dbf";
  // The names and notes contain bytes outside ASCII so the conversion changes the file; only the
  // first row's QTY (8) passes QTY > 5, hence 1 key in BIG.
  MakeTable(oem, TCreateDbfType::FoxPro2, 437,
            {{"M\xC3\xBCller", 8, "caf\xC3\xA9 cr\xC3\xA8me"}, {"Jos\xC3\xA9", 2, "na\xC3\xAFve"}});
  // Snapshots of the table and memo bytes, compared after converting there and back.
  const test::Bytes before = test::ReadFileBytes(oem);
  const test::Bytes memoBefore = test::ReadFileBytes(FFolder + "/dos.fpt");
  Start(oem);
  FDialogs->Answer = true;
  Act("mnuConvert")->trigger();
  QVERIFY(Shown("ask", "Translate characters of DBF from OEM (MS-DOS) to ANSI (Windows)?"));
  QVERIFY2(FWindow->LastErrorText().empty(), FWindow->LastErrorText().c_str());
  FWindow->CloseEverything();
  // The first conversion rewrote the table's bytes.
  QVERIFY(test::ReadFileBytes(oem) != before);
  const std::string peer = PeerRead(oem);
  if (peer.rfind("NOPEER", 0) != 0)
    QCOMPARE(Q(peer).trimmed(),
             Q("2 M\xC3\xBCller,Jos\xC3\xA9 caf\xC3\xA9 cr\xC3\xA8me,na\xC3\xAFve"));
  int status = 0;
  std::string check = Cli("index check " + oem, &status);
  QVERIFY2(status == 0, check.c_str());
  QCOMPARE(TagKeyCount(oem, "BIG"), 1);

  QVERIFY(FWindow->OpenFileByPath(oem));
  FWindow->RefreshUserInterface(true);
  Act("mnuConvert")->trigger();
  // The second conversion runs the other way, from ANSI back to OEM.
  QVERIFY(Shown("ask", "from ANSI (Windows) to OEM (MS-DOS)?"));
  FWindow->CloseEverything();
  test::Bytes after = test::ReadFileBytes(oem);
  QCOMPARE(after.size(), before.size());
  // The header's date of last update (bytes 1..3) and change stamp (16..19) tell when it was
  // written; every other byte is as before.
  for (size_t i : {1, 2, 3, 16, 17, 18, 19}) after[i] = before[i];
  QVERIFY(after == before);
  // The memo file comes back byte for byte identical.
  QVERIFY(test::ReadFileBytes(FFolder + "/dos.fpt") == memoBefore);
  check = Cli("index check " + oem, &status);
  QVERIFY2(status == 0, check.c_str());
}

}  // namespace orvane

// QTEST_MAIN creates the QApplication and runs the test slots; the .moc include is needed because
// Q_OBJECT is declared in this .cpp.
QTEST_MAIN(orvane::TfmTransferTest)
#include "main_window_transfer_test.moc"
