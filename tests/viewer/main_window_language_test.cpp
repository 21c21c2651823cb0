// The main window's language and its dialogs: the English file made from the code, switching to
// German and Russian and back, a malformed file, the table dialogs in another language, and the
// Options, History and Exit commands.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <functional>

#include "dataset/xb_table.h"
#include "dialogs/history_dialog.h"
#include "dialogs/params_dialog.h"
#include "dialogs/search_forms.h"
#include "dialogs/struct_dialog.h"
#include "settings/folder_history.h"
#include "settings/language.h"
#include "settings/ov_ini_file.h"
#include "support/dbf_builder.h"
#include "support/temp_dir.h"
#include "viewer/language_files.h"
#include "viewer/main_window.h"
#include "viewer/qt_user_dialogs.h"
#include "viewer/viewer_fakes.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Runs `act` on the modal dialog once it is shown (exec() blocks the test otherwise).
void OnModal(std::function<void(QWidget*)> act) {
  // A zero-delay timer fires only once the event loop runs inside the dialog's exec(), so OnModal
  // must be called before the call that opens the dialog. That call blocks until the dialog
  // closes. If no modal widget is active when the timer fires, act is skipped.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) act(modal);
  });
}

}  // namespace

// Each slot starts from init's fresh temporary folder and builds the window through Start, with
// recording dialogs and a fake opener in place of the desktop's.
class TfmOrvaneLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void EnglishFileIsMadeFromTheCode();
  void SwitchesToGermanAndRussianAndBack();
  void TableDialogsFollowTheLanguage();
  void MalformedLanguageFileChangesNothing();
  void FileKindCaptionsFollowTheWordOrder();
  void OptionsChangeWhatTheyGovern();
  void HistoryDialogOpensAFolder();
  void ExitSavesTheSqlTextWhenAsked();

 private:
  std::unique_ptr<TfmOrvane> Start();
  QAction* Act(const char* name) { return FWindow->findChild<QAction*>(name); }
  QString MenuTitle(const char* name) { return FWindow->findChild<QMenu*>(name)->title(); }
  bool Shown(const std::string& kind, const std::string& text);
  void Switch(const char* language);
  void Screenshot(const char* name);

  // Holds data/, service/ and bin/ for one test; deleting it removes them all.
  std::unique_ptr<test::TempDir> FDir;
  std::string FFolder;
  std::string FService;
  // The current directory before init moved into the data folder; cleanup restores it.
  fs::path FSavedDir;
  // Filled by the recording dialogs through the pointer Start gives them; Shown() searches it.
  std::vector<test::TRecordingDialogs::TShown> FShown;
  // Points into the dialogs object handed to the window in Start, so it is valid only while
  // FWindow holds that window.
  test::TRecordingDialogs* FDialogs = nullptr;
  std::unique_ptr<TfmOrvane> FWindow;
};

// people.abc copies people.dbf under an extension the tree ignores until Options adds it. The test
// then changes into the data folder, where the window starts.
void TfmOrvaneLanguageTest::init() {
  FDir = std::make_unique<test::TempDir>();
  FFolder = FDir->Path() + "/data";
  FService = FDir->Path() + "/service/";
  fs::create_directories(FFolder + "/sub");
  fs::create_directories(FService);
  fs::create_directories(FDir->Path() + "/bin");
  test::TDbfLayout layout;
  layout.Version = 0x30;
  layout.Fields = {{"NAME", 'C', 15}};
  layout.Records = {" Ann Lee        "};
  test::WriteDbf(FFolder + "/people.dbf", layout);
  test::WriteDbf(FFolder + "/people.abc", layout);
  FSavedDir = fs::current_path();
  fs::current_path(FFolder);
  FShown.clear();
}

// The window goes first, then the shared language file is cleared so the next test starts in
// English. The directory is restored before the temporary folder it points into is deleted.
void TfmOrvaneLanguageTest::cleanup() {
  FWindow.reset();
  SetCurrentLanguageFile(nullptr);
  fs::current_path(FSavedDir);
  FDir.reset();
}

// The program path lies in bin/, so a language file written there is found first, as
// MalformedLanguageFileChangesNothing needs.
std::unique_ptr<TfmOrvane> TfmOrvaneLanguageTest::Start() {
  TViewerStartup startup;
  startup.ProgramPath = FDir->Path() + "/bin/orvanedbf";
  startup.Service.Folder = FService;
  startup.Service.Mode = 4;
  auto dialogs = std::make_unique<test::TRecordingDialogs>();
  dialogs->Shown = &FShown;
  FDialogs = dialogs.get();
  return std::make_unique<TfmOrvane>(startup, std::move(dialogs),
                                     std::make_unique<test::TFakeOpener>());
}

// Matches on kind and on a substring of the text; empty text matches any dialog of that kind.
bool TfmOrvaneLanguageTest::Shown(const std::string& kind, const std::string& text) {
  for (const auto& s : FShown)
    if (s.Kind == kind && s.Text.find(text) != std::string::npos) return true;
  return false;
}

// The action name is mnuLanguage followed by the language, and the setting must hold that name
// exactly.
void TfmOrvaneLanguageTest::Switch(const char* language) {
  Act((std::string("mnuLanguage") + language).c_str())->trigger();
  QCOMPARE(FWindow->Settings().Read("Language"), std::string(language));
}

// Hovering the File menu's action before grabbing puts it in the picture; an empty saved file
// fails the test.
void TfmOrvaneLanguageTest::Screenshot(const char* name) {
  FWindow->show();
  QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  FWindow->findChild<QMenu*>("FileMenu")->menuAction()->hover();
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/" + name;
  QVERIFY(FWindow->grab().save(file));
  QVERIFY(QFileInfo(file).size() > 0);
}

// The shipped English file is exactly what the program's texts give: run the target
// "language-files" after changing a text.
void TfmOrvaneLanguageTest::EnglishFileIsMadeFromTheCode() {
  // The shipped English file must equal what the code's texts produce.
  const std::string shipped =
      test::ReadFileText(std::string(ORVANE_SOURCE_DIR) + "/lang/xBaseEnglish.lng");
  const std::string made = EnglishLanguageFile();
  QVERIFY2(made == shipped, "lang/xBaseEnglish.lng is stale: build the target language-files");
  // The Greek file must be exactly the placeholder built from the English text.
  const std::string placeholder =
      test::ReadFileText(std::string(ORVANE_SOURCE_DIR) + "/lang/xBaseGreek.lng");
  QCOMPARE(placeholder, PlaceholderLanguageFile("Greek", made));
}

void TfmOrvaneLanguageTest::SwitchesToGermanAndRussianAndBack() {
  FWindow = Start();
  QCOMPARE(MenuTitle("FileMenu"), QString("&File"));
  QCOMPARE(Act("mnuImportCSV")->text(), QString("CSV-File"));
  QVERIFY(Act("mnuLanguageEnglish")->isChecked());

  Switch("German");
  QVERIFY(Act("mnuLanguageGerman")->isChecked());
  QCOMPARE(MenuTitle("FileMenu"), QString("&Datei"));
  QCOMPARE(MenuTitle("mnuLanguage"), QString("Sprache"));
  QCOMPARE(Act("mnuOpen")->text(), QString("Öffnen..."));
  QCOMPARE(Act("mnuImportCSV")->text(), QString("CSV-Datei"));
  QCOMPARE(Act("mnuFind")->text(), QString("Suchen (F7)"));
  QCOMPARE(FWindow->Texts().Message("xMsgDlgYes"), std::string("Ja"));
  {
    // The options dialog takes the window's texts, so it shows German too.
    TfmParams options(FWindow->Settings(), "", TParamsPage::View, {}, FWindow->Texts());
    QCOMPARE(options.windowTitle(), QString("Optionen"));
    QCOMPARE(options.findChild<QPushButton*>("btnCancel")->text(), QString("Abbrechen"));
    QCOMPARE(options.findChild<QWidget*>("chkSingleClick")->property("text").toString(),
             QString("Tabelle mit einfachem Klick öffnen"));
  }
  {
    // A message box of the desktop's dialogs answers with the language's buttons.
    auto boxes = MakeQtUserDialogs(FWindow.get(), FWindow->Texts());
    QStringList buttons;
    // Collects the box's button texts and rejects it; sorting makes the comparison independent of
    // button order.
    OnModal([&buttons](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      box->reject();
    });
    boxes->AskYesNo("?", false);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{"Ja", "Nein"}));
  }
  Screenshot("main-de.png");

  Switch("Russian");
  QCOMPARE(MenuTitle("FileMenu"), QString("&Файл"));
  QCOMPARE(Act("mnuImportCSV")->text(), QString("CSV-файл"));
  QCOMPARE(Act("mnuExit")->text(), QString("Выход"));
  QCOMPARE(FWindow->Texts().Message("xMsgDlgNo"), std::string("Нет"));
  {
    TfmParams options(FWindow->Settings(), "", TParamsPage::View, {}, FWindow->Texts());
    QCOMPARE(options.windowTitle(), QString("Параметры"));
  }
  Screenshot("main-ru.png");

  // French is checked only for the file-kind caption.
  Switch("French");
  QCOMPARE(Act("mnuImportCSV")->text(), QString("Fichier CSV"));

  Switch("English");
  QCOMPARE(MenuTitle("FileMenu"), QString("&File"));
  QCOMPARE(MenuTitle("mnuLanguage"), QString("Language"));
  QCOMPARE(Act("mnuOpen")->text(), QString("Open..."));
  QCOMPARE(Act("mnuImportCSV")->text(), QString("CSV-File"));
  QCOMPARE(FWindow->Texts().Message("xMsgDlgYes"), std::string("Yes"));
  TfmParams options(FWindow->Settings(), "", TParamsPage::View, {}, FWindow->Texts());
  QCOMPARE(options.windowTitle(), QString("Options"));

  // The language is remembered: the next start is in Russian.
  FWindow->Settings().Write("Language", "russian");
  FWindow = Start();
  QCOMPARE(FWindow->Settings().Read("Language"), std::string("Russian"));
  QCOMPARE(MenuTitle("FileMenu"), QString("&Файл"));
}

// The structure editor and the SQL filter take their captions, buttons and column titles from
// the language file, and English restores them.
void TfmOrvaneLanguageTest::TableDialogsFollowTheLanguage() {
  FWindow = Start();
  TxbTable table;
  table.SetDatabaseName(FFolder);
  table.SetTableName("people.dbf");
  table.Open();
  struct {
    const char* Language;
    const char* Structure;
    const char* Close;
    const char* Filter;
    const char* Cancel;
    const char* FieldColumn;
  } rows[] = {
      {"German", "Struktur von UNTITLED", "&4 Schließen", "SQL-Filter", "&2 Abbrechen", "Feldname"},
      {"Russian", "Структура UNTITLED", "&4 Закрыть", "SQL-фильтр", "&2 Отмена", "Имя поля"},
      {"English", "Structure of UNTITLED", "&4 Close", "SQL Filter", "&2 Cancel", "Field Name"}};
  for (const auto& row : rows) {
    Switch(row.Language);
    // The structure editor gets the window's texts; with no table its title shows UNTITLED.
    TfmStruct structure(nullptr, false, true, FWindow->Texts());
    QCOMPARE(structure.windowTitle(), QString(row.Structure));
    QCOMPARE(structure.findChild<QPushButton*>("btnClose")->text(), QString(row.Close));
    // The filter dialog gets no texts argument, yet its captions change with each Switch.
    TfrmFilterDlg filter(nullptr, table, TFilterDialect::xBase, {}, nullptr);
    QCOMPARE(filter.windowTitle(), QString(row.Filter));
    QCOMPARE(filter.findChild<QPushButton*>("btnCancel")->text(), QString(row.Cancel));
    auto* grid = filter.findChild<QTableWidget*>("grdFilt");
    QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString(row.FieldColumn));
  }
}

// A language file without its byte-order mark in the program folder (searched first) is
// reported and leaves texts, check marks and the setting as they were.
void TfmOrvaneLanguageTest::MalformedLanguageFileChangesNothing() {
  // The file lacks the byte-order mark and sits in bin/, where it is found before any shipped
  // German file.
  const std::string bad = FDir->Path() + "/bin/xBaseGerman.lng";
  test::WriteFileText(bad, "[TfmOrvane]\r\nCaption.FileMenu=&Datei\r\n");
  FWindow = Start();
  Act("mnuLanguageGerman")->trigger();
  // The error names the bad file; every check after it shows English texts and settings unchanged.
  QVERIFY(Shown("error", "UTF8 BOM bytes not found in " + bad));
  QCOMPARE(FWindow->Settings().Read("Language"), std::string("English"));
  QVERIFY(Act("mnuLanguageEnglish")->isChecked());
  QVERIFY(!Act("mnuLanguageGerman")->isChecked());
  QCOMPARE(MenuTitle("FileMenu"), QString("&File"));
  QCOMPARE(FWindow->Texts().Message("xMsgDlgYes"), std::string("Yes"));
}

// French and Spanish put the file word before the kind, while German and Ukrainian put it after
// with a hyphen.
void TfmOrvaneLanguageTest::FileKindCaptionsFollowTheWordOrder() {
  FWindow = Start();
  struct {
    const char* Language;
    const char* ImportCsv;
    const char* ExportTxt;
  } rows[] = {{"French", "Fichier CSV", "Fichier TXT"},
              {"Spanish", "Archivo CSV", "Archivo TXT"},
              {"German", "CSV-Datei", "TXT-Datei"},
              {"Ukrainian", "CSV-файл", "TXT-файл"},
              {"English", "CSV-File", "TXT-File"}};
  for (const auto& row : rows) {
    Switch(row.Language);
    QCOMPARE(Act("mnuImportCSV")->text(), QString(row.ImportCsv));
    QCOMPARE(Act("mnuExportTXT")->text(), QString(row.ExportTxt));
  }
}

// Options through the main window: each setting that acts now changes what it governs.
void TfmOrvaneLanguageTest::OptionsChangeWhatTheyGovern() {
  FWindow = Start();
  auto* tree = FWindow->Tree();
  auto treeHas = [tree](const char* name) {
    return !tree->findItems(name, Qt::MatchRecursive | Qt::MatchFixedString).isEmpty();
  };
  QVERIFY(treeHas("people.dbf"));
  // Before Options, only the .dbf extension shows in the tree.
  QVERIFY(!treeHas("people.abc"));
  QVERIFY(!static_cast<TTreeHost&>(*FWindow).SingleClickMode());
  // Queued before mnuParameters: it sets ABC as the second extension, single click and the flat
  // look, clears NoMaximize, picks the second folder-selection button, then presses OK.
  OnModal([](QWidget* modal) {
    modal->findChild<QLineEdit*>("edtDbfExt2")->setText("ABC");
    modal->findChild<QCheckBox*>("chkSingleClick")->setChecked(true);
    modal->findChild<QCheckBox*>("chkFlatInterface")->setChecked(true);
    modal->findChild<QCheckBox*>("chkNoMaximize")->setChecked(false);
    modal->findChild<QGroupBox*>("rgSelectDir")->findChildren<QRadioButton*>()[1]->setChecked(true);
    QTest::mouseClick(modal->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  // The restart question gets No, so the window carries on and the changes can be checked.
  FDialogs->Answer = false;  // "Program must be restarted." answered No
  Act("mnuParameters")->trigger();
  QVERIFY(treeHas("people.abc"));  // the second extension: tree rebuilt
  QVERIFY(static_cast<TTreeHost&>(*FWindow).SingleClickMode());  // at once
  QCOMPARE(tree->frameShape(), QFrame::NoFrame);                 // flat
  // NoMaximize works at the next start; the new extension must reach the file manager too.
  QVERIFY(Shown("ask",
                "DBF extension was changed, you must change WINCMD.INI.\n"
                "Program must be restarted."));
  FShown.clear();
  // With no chosen folder the folder dialog returns nothing; only its showing is checked.
  FDialogs->Chosen.reset();
  Act("mnuOpen")->trigger();
  QVERIFY(Shown("folder", ""));
  // Options are saved to OrvaneDBF.ini in the service folder; the second radio button stores 1.
  TovIniFile ini("OrvaneDBF", FService + "OrvaneDBF.ini");
  QCOMPARE(ini.ReadKey("SelectDirectory"), std::string("1"));
  QCOMPARE(ini.ReadKey("DbfExt2"), std::string("ABC"));
  // Shift+Ctrl+O opens the dialog too, on the page used last.
  bool opened = false;
  // Sent to the tree, Shift+Ctrl+O opens the options dialog; the callback rejects it after
  // checking its type.
  OnModal([&opened](QWidget* modal) {
    opened = qobject_cast<TfmParams*>(modal) != nullptr;
    qobject_cast<QDialog*>(modal)->reject();
  });
  QTest::keyClick(FWindow->Tree(), Qt::Key_O, Qt::ShiftModifier | Qt::ControlModifier);
  QVERIFY(opened);
}

void TfmOrvaneLanguageTest::HistoryDialogOpensAFolder() {
  FWindow = Start();
  QVERIFY(FWindow->History());
  // The sub folder is recorded twice and the others once, so sub comes first.
  FWindow->History()->Update(FFolder + "/sub");
  FWindow->History()->Update(FFolder);
  FWindow->History()->Update(FFolder + "/sub");
  FWindow->History()->Update("/no/such/folder");
  std::string chosen;
  OnModal([&chosen](QWidget* modal) {
    auto* dialog = qobject_cast<TfmHistory*>(modal);
    // The first selected row is read before Return opens it.
    chosen = dialog->SelectedFolder();  // the most used first
    QTest::keyClick(dialog->findChild<QTableView*>("grdHistory"), Qt::Key_Return);
  });
  Act("mnuHistory")->trigger();
  // Compared in the form the history records it.
  QCOMPARE(chosen, TFolderHistory::RecordedFolder(FFolder + "/sub"));
  QCOMPARE(fs::current_path().string(), FFolder + "/sub");
  // Escape leaves the folder as it is.
  OnModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
  Act("mnuHistory")->trigger();
  QCOMPARE(fs::current_path().string(), FFolder + "/sub");
  // A folder that no longer exists leaves the history when chosen.
  OnModal([](QWidget* modal) {
    auto* grid = modal->findChild<QTableView*>("grdHistory");
    for (int row = 0; row < grid->model()->rowCount(); ++row)
      if (grid->model()->index(row, 0).data().toString() == "/no/such/folder")
        grid->setCurrentIndex(grid->model()->index(row, 0));
    QTest::keyClick(grid, Qt::Key_Return);
  });
  int rows = 0;
  // This trigger consumes the callback queued just above; the next OnModal is for the trigger
  // after it.
  Act("mnuHistory")->trigger();
  OnModal([&rows](QWidget* modal) {
    rows = qobject_cast<TfmHistory*>(modal)->RowCount();
    qobject_cast<QDialog*>(modal)->reject();
  });
  Act("mnuHistory")->trigger();
  // Three rows remain of the recorded folders once the missing one is dropped.
  QCOMPARE(rows, 3);  // service folder, data and data/sub
  QCOMPARE(fs::current_path().string(), FFolder + "/sub");
}

void TfmOrvaneLanguageTest::ExitSavesTheSqlTextWhenAsked() {
  FWindow = Start();
  FWindow->show();
  auto* memo = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  memo->setPlainText("SELECT * FROM people");
  memo->document()->setModified(true);
  const std::string target = FDir->File("query.sql");
  // Yes to saving, and the file dialog returns target.
  FDialogs->Answer = true;
  FDialogs->Chosen = target;
  Act("mnuExit")->trigger();
  QVERIFY(Shown("ask", "Save SQL text?"));
  // The saved text gains a trailing newline, and the window then closes.
  QCOMPARE(test::ReadFileText(target), std::string("SELECT * FROM people\n"));
  QVERIFY(!FWindow->isVisible());
  QVERIFY(FWindow->LastErrorText().empty());

  // A file that cannot be written is reported and the program stays, with its text.
  FWindow = Start();
  FWindow->show();
  memo = FWindow->findChild<QPlainTextEdit*>("SqlMemo");
  memo->setPlainText("SELECT 1");
  memo->document()->setModified(true);
  FDialogs->Answer = true;
  FDialogs->Chosen = FDir->Path() + "/no/such/folder/q.sql";
  Act("mnuExit")->trigger();
  // The failed save keeps the window open, records the error and leaves the memo text.
  QVERIFY(FWindow->isVisible());
  QVERIFY(FWindow->LastErrorText().find("Cannot write") != std::string::npos);
  QCOMPARE(memo->toPlainText(), QString("SELECT 1"));
}

}  // namespace orvane

// Uses the offscreen platform unless one is set, so the widgets need no display; QApplication must
// exist before any widget.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TfmOrvaneLanguageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_window_language_test.moc"
