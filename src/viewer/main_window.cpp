/*
 * Constructs the viewer's main window. The constructor sets up the dialogs, the opener, the
 * settings and the folder history, builds the widgets, menus and commands in a fixed sequence,
 * then builds the tree and opens the command-line path. BuildLayout puts the tree and the data
 * panel in a splitter; BuildDataPanel stacks the navigator, the banner and a grid/SQL splitter;
 * BuildSqlPanel adds the button strip and the SQL and memo editors. Tree selection changes reach
 * RefreshUserInterface through a short single-shot timer. Dropped files and the command-line path
 * go through RunCommand. The destructor detaches the tree, the grid model and the opener before
 * the child widgets go.
 */
#include "viewer/main_window.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>
#include <filesystem>

#include "dialogs/qt_string.h"
#include "settings/folder_history.h"
#include "settings/install_layout.h"
#include "viewer/command_table.h"
#include "viewer/folder_listing.h"
#include "viewer/grid_model.h"
#include "viewer/memo_field_editor.h"
#include "viewer/qt_user_dialogs.h"
#include "viewer/service_layer.h"
#include "viewer/sql_memo.h"
#include "viewer/status_bar.h"
#include "viewer/window_sizing.h"
#include "viewer/xbase_opener.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Start sizes in pixels; after the first layout the splitters share out extra space by their
// stretch factors.
constexpr int kTreeWidth = 175;
constexpr int kTreeMinWidth = 40;
constexpr int kNavigatorHeight = 35;
constexpr int kSqlPanelHeight = 104;
constexpr int kButtonStripWidth = 26;
constexpr int kMemoFieldWidth = 167;
// Tree changes that come closer together than this restart the timer, so a quick run of them
// refreshes the window once.
constexpr int kSelectionDelayMs = 50;

QFrame* SeparatorBar(const char* name, QWidget* parent) {
  auto* bar = new QFrame(parent);
  bar->setObjectName(name);
  bar->setFrameShape(QFrame::HLine);
  bar->setFrameShadow(QFrame::Sunken);
  bar->setFixedHeight(kSeparatorBarHeight);
  return bar;
}

// Swallows tool tips while Hide Tool Tips is checked; removed from the application with its
// parent, the window.
class TToolTipFilter : public QObject {
 public:
  TToolTipFilter(QObject* parent, std::function<bool()> hidden)
      : QObject(parent), FHidden(std::move(hidden)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    // Returning true stops the tool tip; every other event passes on. HideHint is read anew on
    // each tool tip, so a changed setting applies at once.
    return event->type() == QEvent::ToolTip && FHidden();
  }

 private:
  std::function<bool()> FHidden;
};

}  // namespace

TfmOrvane::TfmOrvane(const TViewerStartup& startup, std::unique_ptr<TUserDialogs> dialogs,
                     std::unique_ptr<TSourceOpener> opener)
    : FStartup(startup), FDialogs(std::move(dialogs)), FOpener(std::move(opener)) {
  setObjectName(kMainWindowSection);
  RegisterMainWindowTexts(FTexts);
  // Dialogs and opener may be passed in; missing ones are made here, before the error hook below,
  // which calls FDialogs.
  if (!FDialogs) FDialogs = MakeQtUserDialogs(this, FTexts);
  if (!FOpener) FOpener = std::make_unique<TXBaseOpener>(FTexts);
  // The hook captures this and is cleared in the destructor.
  TUtf8IniFile::SetErrorHook([this](const std::string& message) { FDialogs->ShowError(message); });
  FOpener->SetEvents(this);

  const std::string& service = FStartup.Service.Folder;
  std::string settingsError;
  FSettings = OpenViewerSettings(service, FTexts.Message("ovErrIniCreate"), settingsError);
  // With no service folder, the error from choosing the folder is shown; otherwise the error from
  // opening the settings is shown.
  std::string startupError = service.empty() ? FStartup.Service.Error : settingsError;
  if (!startupError.empty())
    FDialogs->ShowInfo(FTexts.Message("ovStartupCaption"), DisplayText(startupError));
  QFont windowFont = font();
  windowFont.setFamily(Q(FSettings->Read("FontName")));
  setFont(windowFont);
  // The extension exclusions are loaded only when a service folder exists.
  if (!service.empty()) FExclusions = LoadExtensionList(ExtensionListPath(service));
  OpenHistory();
  FDrives = DriveRoots();
  FHintText = ReadyHint(FTexts);

  // BuildLayout creates the widgets, FTree and FGrid among them, that the rest of this constructor
  // works with.
  BuildLayout();
  ConnectGrid();
  BuildNavigator();
  BuildMenus();
  ConnectCommands();
  ConnectSqlPanel();
  ApplyPlacement();
  setAcceptDrops(true);
  // Parented to the window, the filter watches every object of the application.
  FToolTipFilter = new TToolTipFilter(this, [this] { return FSettings->ReadBool("HideHint"); });
  qApp->installEventFilter(FToolTipFilter);
  ResolveLanguage();
  ApplyFlatInterface();

  // A widget under construction is not yet shown, so isVisible() gives false here.
  if (!FSettings->ReadBool("HideTree")) FTree->BuildTree(isVisible());
  OpenCommandLine();
  RefreshUserInterface(false);
}

TfmOrvane::~TfmOrvane() {
  // FClosing is set before any teardown step below.
  FClosing = true;
  // Unhooked first, so an INI error during teardown no longer reaches FDialogs.
  TUtf8IniFile::SetErrorHook(nullptr);
  // The members go before the child widgets: nothing may call back into them from here on.
  delete FToolTipFilter;
  // Cuts every tree connection to this window, the timer lambda included, so clearing the tree
  // fires no handler here.
  disconnect(FTree, nullptr, this, nullptr);
  try {
    FTree->Clear();
    // The grid lets go of its model before the opener closes everything.
    FGrid->setModel(nullptr);
    FOpener->SetEvents(nullptr);
    FOpener->CloseAll();
  } catch (...) {
    // An error while the window goes away leaves nothing to show it in.
    std::_Exit(EXIT_FAILURE);
  }
}

// --- layout

void TfmOrvane::BuildLayout() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The separator bars sit above and below the client panel, which takes all the stretch.
  FLine1 = SeparatorBar("tbLine1", central);
  FClientPanel = new QWidget(central);
  FClientPanel->setObjectName("ClientPanel");
  FLine2 = SeparatorBar("tbLine2", central);
  column->addWidget(FLine1);
  column->addWidget(FClientPanel, 1);
  column->addWidget(FLine2);

  auto* row = new QHBoxLayout(FClientPanel);
  row->setContentsMargins(0, 0, 0, 0);
  FTreeSplitter = new QSplitter(Qt::Horizontal, FClientPanel);
  FTreeSplitter->setObjectName("TreeSplitter");
  // With collapsing off, the tree can shrink only down to kTreeMinWidth.
  FTreeSplitter->setChildrenCollapsible(false);
  FTree = new TDataTree(*this, FTreeSplitter);
  FTree->setMinimumWidth(kTreeMinWidth);
  FTreeSplitter->addWidget(FTree);
  FTreeSplitter->addWidget(BuildDataPanel());
  FTreeSplitter->setStretchFactor(1, 1);
  // 1000 is just a large share; with stretch factor 1, the data panel takes whatever is left
  // beyond kTreeWidth.
  FTreeSplitter->setSizes({kTreeWidth, 1000});
  row->addWidget(FTreeSplitter);
  setCentralWidget(central);

  FStatus = new TStatusBar(this);
  setStatusBar(FStatus);
  FSelectionTimer = new QTimer(this);
  FSelectionTimer->setSingleShot(true);
  FSelectionTimer->setInterval(kSelectionDelayMs);
  // The refresh passes true, unlike the one at the end of the constructor.
  connect(FSelectionTimer, &QTimer::timeout, this, [this] { RefreshUserInterface(true); });
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { FSelectionTimer->start(); });
}

QWidget* TfmOrvane::BuildDataPanel() {
  FDataPanel = new QWidget(FTreeSplitter);
  FDataPanel->setObjectName("DataPanel");
  FDataPanel->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* column = new QVBoxLayout(FDataPanel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // The navigator and the banner start hidden.
  FNavigator = new QWidget(FDataPanel);  // the record navigator's place
  FNavigator->setObjectName("xbNav");
  FNavigator->setFixedHeight(kNavigatorHeight);
  FNavigator->hide();
  FBanner = new QWidget(FDataPanel);
  FBanner->setObjectName("ReclamaPanel");
  auto* bannerRow = new QHBoxLayout(FBanner);
  FBannerLabel =
      new QLabel(Q(FTexts.Component(kMainWindowSection, "Caption.ReclamaLabel")), FBanner);
  FBannerLabel->setObjectName("ReclamaLabel");
  FBannerLabel->setStyleSheet("QLabel { color: blue; font-weight: bold; }");
  FBannerLabel->setCursor(Qt::PointingHandCursor);
  // The window's own eventFilter watches this label, the grid, the SQL editor and the memo field.
  FBannerLabel->installEventFilter(this);
  bannerRow->addWidget(FBannerLabel);
  FBanner->hide();

  FSqlSplitter = new QSplitter(Qt::Vertical, FDataPanel);
  FSqlSplitter->setObjectName("SqlSplitter");
  FSqlSplitter->setChildrenCollapsible(false);
  auto* gridPlace = new QWidget(FSqlSplitter);  // empty while nothing is open
  gridPlace->setObjectName("GridPlace");
  auto* gridLayout = new QVBoxLayout(gridPlace);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  FGrid = new QTableView(gridPlace);
  FGrid->setObjectName("xbGrd");
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  FGrid->installEventFilter(this);
  // The grid starts hidden, so gridPlace stays empty space until it is shown.
  FGrid->hide();
  gridLayout->addWidget(FGrid);
  FSqlSplitter->addWidget(gridPlace);
  FSqlSplitter->addWidget(BuildSqlPanel());
  FSqlSplitter->setStretchFactor(0, 1);
  FSqlSplitter->setSizes({1000, kSqlPanelHeight});

  column->addWidget(FNavigator);
  column->addWidget(FBanner);
  column->addWidget(FSqlSplitter, 1);
  return FDataPanel;
}

QWidget* TfmOrvane::BuildSqlPanel() {
  FSqlPanel = new QWidget(FSqlSplitter);
  FSqlPanel->setObjectName("SqlPanel");
  auto* row = new QHBoxLayout(FSqlPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* buttons = new QWidget(FSqlPanel);
  buttons->setObjectName("BtnsPanel");
  buttons->setFixedWidth(kButtonStripWidth);
  auto* strip = new QVBoxLayout(buttons);
  strip->setContentsMargins(1, 1, 1, 1);
  strip->setSpacing(1);
  // Names and icons pair up by index. Each name also picks its tool tip key, for example
  // Hint.sbSqlLoad.
  const char* names[4] = {"sbSqlLoad", "sbSqlSelect", "sbSqlUpdate", "sbSqlSave"};
  const QStyle::StandardPixmap icons[4] = {QStyle::SP_DialogOpenButton, QStyle::SP_MediaPlay,
                                           QStyle::SP_BrowserReload, QStyle::SP_DialogSaveButton};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(buttons);
    button->setObjectName(names[i]);
    button->setIcon(style()->standardIcon(icons[i]));
    button->setAutoRaise(true);
    button->setToolTip(Q(FTexts.Component(kMainWindowSection, std::string("Hint.") + names[i])));
    strip->addWidget(button);
    // FSqlButtons keeps the buttons in the same order as names.
    FSqlButtons[static_cast<size_t>(i)] = button;
  }
  strip->addStretch(1);
  FBlobSplit = new QSplitter(Qt::Horizontal, FSqlPanel);
  FBlobSplit->setObjectName("BlobSplit");
  FSqlMemo = new TSqlMemo(FBlobSplit);
  FSqlMemo->setObjectName("SqlMemo");
  FSqlMemo->setContextMenuPolicy(Qt::CustomContextMenu);
  FSqlMemo->installEventFilter(this);
  FMemoField = new QPlainTextEdit(FBlobSplit);
  FMemoField->setObjectName("MemoField");
  // The memo field starts read-only and hidden, to the right of the SQL editor in FBlobSplit.
  FMemoField->setReadOnly(true);
  FMemoField->installEventFilter(this);
  FMemoField->hide();
  // The editor takes FMemoField by reference; FBlobSplit owns the widget itself.
  FMemoEditor = std::make_unique<TMemoFieldEditor>(*FMemoField, FTexts);
  FBlobSplit->addWidget(FSqlMemo);
  FBlobSplit->addWidget(FMemoField);
  FBlobSplit->setStretchFactor(0, 1);
  FBlobSplit->setSizes({1000, kMemoFieldWidth});
  row->addWidget(buttons);
  row->addWidget(FBlobSplit, 1);
  return FSqlPanel;
}

void TfmOrvane::ApplyPlacement() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a 1024 x 768 area at the origin is assumed.
  QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  TWindowPlacement placement =
      ComputeWindowPlacement({area.x(), area.y(), area.width(), area.height()},
                             FSettings->ReadBool("HideCaption"), FSettings->ReadBool("NoMaximize"));
  FLine1->setVisible(placement.SeparatorBars);
  FLine2->setVisible(placement.SeparatorBars);
  const TRect& b = placement.Bounds;
  setGeometry(b.X, b.Y, b.Width, b.Height);
  // Maximizing is added to the existing state flags rather than replacing them.
  if (placement.Maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

// The folder history lives in the service folder; an earlier one may wait in the documents
// folder. Its start-up messages are shown like those of the settings.
void TfmOrvane::OpenHistory() {
  const std::string& service = FStartup.Service.Folder;
  if (service.empty()) return;
  std::vector<std::string> earlier;
  // The earlier history in Documents is offered only when HOME is set.
  if (const char* home = std::getenv("HOME"))
    earlier.push_back(std::string(home) + "/Documents/" + kHistoryBaseName);
  FHistory = std::make_unique<TFolderHistory>(service, FTexts, earlier);
  if (!FHistory->StartupMessage().empty())
    FDialogs->ShowInfo(FTexts.Message("ovStartupCaption"), DisplayText(FHistory->StartupMessage()));
  // An inactive history is dropped, so FHistory is null both then and when there is no service
  // folder.
  if (!FHistory->Active()) FHistory.reset();
}

// --- start-up: the command line

void TfmOrvane::OpenCommandLine() {
  // Only the first argument counts; an empty one opens nothing.
  if (FStartup.Arguments.empty() || FStartup.Arguments[0].empty()) return;
  std::error_code ec;
  // A relative path is resolved against the current folder; if that fails, nothing opens.
  fs::path given = fs::absolute(FStartup.Arguments[0], ec);
  if (ec) return;
  if (fs::is_regular_file(given, ec)) {
    // The lambda holds its own copy of the path.
    RunCommand([this, given] {
      ChangeFolder(given.parent_path().string());
      FCurrentSourcePath = given.string();
      // The tree node is selected only while the tree is shown.
      if (!FSettings->ReadBool("HideTree")) FTree->SelectNodeByFileName(FCurrentSourcePath);
      OpenFileByPath(given.string());
    });
    return;
  }
  // A path that is neither a file nor a folder opens nothing.
  if (fs::is_directory(given, ec)) RunCommand([this, given] { ChangeFolder(given.string()); });
}

// --- files dropped from the desktop

void TfmOrvane::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TfmOrvane::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // The drop is accepted even when it is ignored below; only a single local file goes on.
  event->acceptProposedAction();
  if (urls.size() != 1 || !urls[0].isLocalFile()) return;
  std::string path = urls[0].toLocalFile().toStdString();
  RunCommand([this, path] { OpenDroppedFile(path); });
}

void TfmOrvane::OpenDroppedFile(const std::string& path) {
  TSecondExt ext2 = SecondDbfExtension(FSettings->Read("DbfExt2"));
  if (!IsKnownFile(path, ext2)) return;
  // The file already open, compared without case, is not opened again.
  if (FOpener->State().DataSetOpen && SameTextNoCase(path, FCurrentSourcePath)) return;
  const bool treeShown = !FSettings->ReadBool("HideTree");
  CloseEverything();
  // With the tree hidden, the tree is cleared instead of following the new file.
  if (!treeShown) FTree->Clear();
  std::string previousFolder = fs::path(FCurrentSourcePath).parent_path().string();
  std::string folder = fs::path(path).parent_path().string();
  FCurrentSourcePath = path;
  // Example: dropping /data/b.dbf while /data/a.dbf is open keeps the folder and only opens the
  // file.
  if (folder != previousFolder) ChangeFolder(folder);
  if (treeShown) FTree->SelectNodeByFileName(path);
  OpenFileByPath(path);
  // The focus goes to the tree after the file opens.
  if (treeShown) FTree->setFocus();
}

void TfmOrvane::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // FStatus is null until BuildLayout, so a resize before then skips the status texts.
  if (FStatus) UpdateStatusTexts();
}

}  // namespace orvane
