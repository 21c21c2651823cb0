// The main window's menus: the main menu and the pop-up menu built from the command table, the
// handlers behind their items, and the pop-up menu's per-opening visibility rules.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>

#include "dataset/xb_table.h"
#include "dialogs/qt_string.h"
#include "viewer/command_table.h"
#include "viewer/main_window.h"

namespace orvane {
namespace {

// The handlers of the menu items, by name; the items handled by a name pattern follow in
// ConnectCommands.
struct THandler {
  // Object name of the menu action, compared with the keys of FActions.
  const char* Name;
  // Window method run with no arguments when the item fires.
  void (TfmOrvane::*Method)();
};

// Same pairing for commands that act on the data tree FTree rather than on the window.
struct TTreeHandler {
  const char* Name;
  void (TDataTree::*Method)();
};

}  // namespace

// Looks the name up among every item AddMenuItem built, main and pop-up alike. An unknown name
// gives nullptr without inserting anything, which is why callers check the result.
QAction* TfmOrvane::Action(const std::string& name) const {
  auto it = FActions.find(name);
  return it == FActions.end() ? nullptr : it->second;
}

// Uses the action's text if it is not empty, else the Caption. text of the main-window section,
// else its Hint. text, else the bare name. Example: "&Open..." becomes "Open", because ampersands
// are removed and trailing dots stripped.
std::string TfmOrvane::CaptionOf(const std::string& name) const {
  std::string caption = name;
  if (QAction* action = Action(name); action && !action->text().isEmpty())
    caption = action->text().toStdString();
  else if (FTexts.Has(kMainWindowSection, "Caption." + name))
    caption = FTexts.Component(kMainWindowSection, "Caption." + name);
  else if (FTexts.Has(kMainWindowSection, "Hint." + name))
    caption = FTexts.Component(kMainWindowSection, "Hint." + name);
  std::string plain;
  for (char c : caption)
    if (c != '&') plain += c;
  while (!plain.empty() && plain.back() == '.') plain.pop_back();
  return plain;
}

// An item named as the Parent of some MainMenuItems entry becomes a submenu, of its parent or of
// the menu bar when Parent is empty. A "-" caption becomes a separator and anything else a plain
// action. menus.at throws unless the parent was built first, so definitions must list each parent
// before its children.
void TfmOrvane::AddMenuItem(const TMenuItemDef& item, std::map<std::string, QMenu*>& menus) {
  const std::string name = item.Name;
  const QString caption = Q(FTexts.Component(kMainWindowSection, "Caption." + name));
  QAction* action = nullptr;
  bool hasItems = false;
  for (const auto& other : MainMenuItems()) hasItems = hasItems || name == other.Parent;
  QMenu* parentMenu = *item.Parent ? menus.at(item.Parent) : nullptr;
  if (hasItems) {
    QMenu* menu = parentMenu ? parentMenu->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(Q(name));
    menu->setToolTipsVisible(true);
    menus[name] = menu;
    action = menu->menuAction();
  } else if (std::string(item.Caption) == "-") {
    action = parentMenu->addSeparator();
  } else {
    action = parentMenu->addAction(caption);
  }
  action->setObjectName(Q(name));
  // The tag is read back in ConnectCommands as the number passed to the export, import and
  // SQL-template handlers.
  action->setData(item.Tag);
  action->setVisible(item.Visible);
  action->setCheckable(item.Checkable);
  if (*item.Shortcut) action->setShortcut(QKeySequence(QString(item.Shortcut)));
  if (FTexts.Has(kMainWindowSection, "Hint." + name)) {
    QString hint = Q(FTexts.Component(kMainWindowSection, "Hint." + name));
    action->setToolTip(hint);
    action->setStatusTip(hint);
  }
  // All radio items from both tables share one group, created on first need, so checking one
  // unchecks the others.
  if (item.RadioGroup) {
    if (!FLanguageGroup) FLanguageGroup = new QActionGroup(this);
    FLanguageGroup->addAction(action);
  }
  // A later item with the same name replaces the earlier entry, so Action returns the one built
  // last.
  FActions[name] = action;
}

// The pop-up menu is registered under "LocalMenu" before its items are added, so LocalMenuItems
// can name it as their parent. English starts checked until a language is selected.
void TfmOrvane::BuildMenus() {
  menuBar()->setObjectName("MainMenu");
  std::map<std::string, QMenu*> menus;
  for (const TMenuItemDef& item : MainMenuItems()) AddMenuItem(item, menus);
  FLocalMenu = new QMenu(this);
  FLocalMenu->setObjectName("LocalMenu");
  menus["LocalMenu"] = FLocalMenu;
  for (const TMenuItemDef& item : LocalMenuItems()) AddMenuItem(item, menus);
  if (QAction* english = Action("mnuLanguageEnglish")) english->setChecked(true);
}

// Walks FActions, so it must run after BuildMenus. Later matches override earlier ones:
// "mnuExportXLS" first gets mnuExportClick(tag) from its prefix, then the table's
// mnuExportXLSClick replaces it. A name that matches nothing keeps the empty handler.
void TfmOrvane::ConnectCommands() {
  static const THandler kHandlers[] = {
      {"mnuOpen", &TfmOrvane::mnuOpenClick},
      {"mnuHistory", &TfmOrvane::mnuHistoryClick},
      {"mnuAutoCP", &TfmOrvane::mnuAutoCPClick},
      {"mnuParameters", &TfmOrvane::mnuParametersClick},
      {"mnuDriversInfo", &TfmOrvane::mnuDriversInfoClick},
      {"mnuStruct", &TfmOrvane::mnuStructClick},
      {"mnuCreateDBF", &TfmOrvane::mnuCreateDatabaseClick},
      {"mnuIndex", &TfmOrvane::mnuIndexClick},
      {"mnuClose", &TfmOrvane::mnuCloseClick},
      {"mnuExit", &TfmOrvane::mnuExitClick},
      {"mnuSQLPanel", &TfmOrvane::mnuSqlPanelClick},
      {"mnuSQLPanel2", &TfmOrvane::mnuSqlPanelClick},
      {"mnuHideTree", &TfmOrvane::mnuHideTreeClick},
      {"mnuHideCaption", &TfmOrvane::mnuHideCaptionClick},
      {"mnuHideHint", &TfmOrvane::mnuHideHintClick},
      {"mnuHideHint2", &TfmOrvane::mnuHideHintClick},
      {"mnuMultiSelect", &TfmOrvane::mnuMultiSelectClick},
      {"mnuReadOnly", &TfmOrvane::mnuReadOnlyClick},
      {"mnuExclusive", &TfmOrvane::mnuExclusiveClick},
      {"mnuErrorInfo", &TfmOrvane::mnuErrorInfoClick},
      {"mnuInternet", &TfmOrvane::mnuInternetClick},
      {"mnuAbout", &TfmOrvane::mnuAboutClick},
      {"mnuCopy", &TfmOrvane::mnuCopyClick},
      {"mnuPaste", &TfmOrvane::mnuPasteClick},
      {"mnuSqlClear", &TfmOrvane::mnuSqlClearClick},
      {"mnuShowDeleted", &TfmOrvane::mnuShowDeletedClick},
      {"mnuSize", &TfmOrvane::mnuSizeClick},
      {"mnuRecallRecord", &TfmOrvane::RecallRecord},
      {"mnuExportTXT", &TfmOrvane::mnuExportTXTClick},
      {"mnuExportXLS", &TfmOrvane::mnuExportXLSClick},
      {"mnuReindex", &TfmOrvane::mnuReindexClick},
      {"mnuPack", &TfmOrvane::mnuPackClick},
      {"mnuZap", &TfmOrvane::mnuZapClick},
      {"mnuRename", &TfmOrvane::mnuRenameClick},
      {"mnuConvert", &TfmOrvane::mnuConvertClick},
  };
  static const TTreeHandler kTreeCommands[] = {
      {"mnuExpand", &TDataTree::ExpandSelected},   {"mnuCollapse", &TDataTree::CollapseSelected},
      {"mnuRefresh", &TDataTree::RefreshSelected}, {"mnuOpen2", &TDataTree::OpenSelectedNode},
      {"mnuClose2", &TDataTree::CloseFromTree},
  };
  for (auto& [name, action] : FActions) {
    // Submenu actions and separators are skipped, since they open or divide rather than trigger.
    if (action->isSeparator() || action->menu()) continue;
    std::function<void()> run = [] {};
    const int tag = action->data().toInt();
    // rfind with position 0 succeeds only when the name starts with the prefix.
    if (name.rfind("mnuExport", 0) == 0) run = [this, tag] { mnuExportClick(tag); };
    if (name.rfind("mnuImport", 0) == 0) run = [this, tag] { mnuImportClick(tag); };
    for (const THandler& h : kHandlers)
      if (name == h.Name) run = [this, m = h.Method] { (this->*m)(); };
    for (const TTreeHandler& h : kTreeCommands)
      if (name == h.Name) run = [tree = FTree, m = h.Method] { (tree->*m)(); };
    if (name == "mnuUpLevel") run = [this] { FTree->UpLevel(); };
    if (name.rfind("mnuSqlTmpl", 0) == 0)
      run = [this, tag = action->data().toInt()] { mnuSqlTemplateClick(tag); };
    if (name == "mnuLister") run = [] {};
    if (name == "mnuFind") run = [this] { mnuFindClick(); };
    if (name == "mnuFilter") run = [this] { mnuFilterClick(); };
    if (name == "mnuHide") run = [this] { mnuHideClick(); };
    if (name == "mnuSort") run = [this] { mnuSortClick(); };
    if (name == "mnuDeleteRecord") run = [this] { DeleteRecord(true); };
    // The action itself is passed so mnuLanguageClick can read the language from its object name.
    if (name.rfind("mnuLanguage", 0) == 0) run = [this, a = action] { mnuLanguageClick(a); };
    // Every item runs its handler through RunCommand, including the empty ones.
    connect(action, &QAction::triggered, this, [this, run] { RunCommand(run); });
  }
  // Qt emits customContextMenuRequested only for widgets whose context-menu policy is
  // Qt::CustomContextMenu.
  for (QWidget* w : std::initializer_list<QWidget*>{FTree, FGrid, FSqlMemo, FDataPanel}) {
    connect(w, &QWidget::customContextMenuRequested, this,
            [this, w](const QPoint& pos) { ShowLocalMenu(w, pos); });
  }
}

// --- the pop-up menu

TLocalMenuInput TfmOrvane::LocalMenuInput() const {
  // A snapshot of focus, tree, SQL editor, grid and clipboard state, taken each time
  // ComputeLocalMenu needs it.
  TLocalMenuInput in;
  QWidget* focus = QApplication::focusWidget();
  TNodeItem* node = FTree->SelectedNode();
  in.TreeFocused = focus == FTree;
  in.SelectedKind = FTree->SelectedKind();
  // A node counts as having children if it has child items or is set to show the expand indicator
  // anyway.
  in.SelectedHasChildren = node && (node->childCount() > 0 ||
                                    node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
  in.SelectedExpanded = node && node->isExpanded();
  in.SelectedActive = FTree->IsActive(node);
  in.TreeShown = !FSettings->ReadBool("HideTree");
  in.NetworkRoot = FTree->NetworkRoot();
  in.RefreshAllowed = FTree->RefreshAllowed();
  in.CloseAllowed = FTree->CloseAllowed();
  in.SqlMemoFocused = focus == FSqlMemo;
  in.SqlMemoEmpty = FSqlMemo->document()->isEmpty();
  in.SqlMemoHasSelection = FSqlMemo->textCursor().hasSelection();
  in.GridFocused = focus == FGrid;
  in.ScalarFieldSelected = GridScalarFieldSelected();
  in.Browsing = FOpener->State().DataSetOpen && !FOpener->State().Editing;
  in.TreeHeldFieldNode = in.SelectedKind == TNodeKind::Field;
  in.ClipboardHasText = !QApplication::clipboard()->text().isEmpty();
  in.SomeControlFocused = focus != nullptr;
  TxbTable* table = FOpener->EngineTable();
  // Only an active engine table can report its current record as deleted; other data sets give
  // false.
  in.CurrentDeleted = table != nullptr && table->Active() && table->IsDeleted();
  return in;
}

// Applies visibility and enabled state for every computed name that has an action; checked state
// is applied only to checkable items.
void TfmOrvane::PrepareLocalMenu() {
  TWindowState state = WindowState();
  TCommandState items = ComputeLocalMenu(LocalMenuInput(), state, ComputeCommandState(state));
  for (const auto& [name, item] : items) {
    QAction* action = Action(name);
    if (!action) continue;
    action->setVisible(item.Visible);
    action->setEnabled(item.Enabled);
    if (action->isCheckable()) action->setChecked(item.Checked);
  }
}

// The pop-up menu is prepared again on every opening so it matches the focus and state at that
// moment. The position is mapped from the source widget's coordinates to the screen.
void TfmOrvane::ShowLocalMenu(QWidget* source, const QPoint& position) {
  PrepareLocalMenu();
  FLocalMenu->popup(source->mapToGlobal(position));
}

// --- clipboard commands of the pop-up menu

void TfmOrvane::mnuCopyClick() {
  // Copy follows focus: the tree node's first-column text, the SQL editor's selection, or the
  // grid's selected cells. In the grid, the current cell's text is the fallback when
  // CopySelectedCells returns false.
  QWidget* focus = QApplication::focusWidget();
  if (focus == FTree && FTree->SelectedNode()) {
    QApplication::clipboard()->setText(FTree->SelectedNode()->text(0));
  } else if (focus == FSqlMemo) {
    FSqlMemo->copy();
  } else if (focus == FGrid && FGrid->currentIndex().isValid() && !CopySelectedCells()) {
    QApplication::clipboard()->setText(QString::fromStdString(GridCellCopyText()));
  }
}

// Pastes plain text at the SQL editor's cursor, or into the grid through PasteIntoGrid. With focus
// elsewhere, it does nothing.
void TfmOrvane::mnuPasteClick() {
  if (QApplication::focusWidget() == FSqlMemo) {
    FSqlMemo->insertPlainText(QApplication::clipboard()->text());
    return;
  }
  if (QApplication::focusWidget() == FGrid) PasteIntoGrid();
}

void TfmOrvane::mnuSqlClearClick() {
  FSqlMemo->clear();
  // Resets the document's modified flag so the cleared editor reads as unchanged.
  FSqlMemo->document()->setModified(false);
}

}  // namespace orvane
