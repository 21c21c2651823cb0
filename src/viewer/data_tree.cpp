/*
 * Drives the file and database tree of the main window: a QTreeWidget whose items are TNodeItem
 * objects carrying TNodeData. Folders are listed lazily on first expansion and fields when a table
 * binds. Expansion goes through one-shot permission flags, FExpandAllowed and FCollapseAllowed,
 * together with ChangeAllowed. Mouse, keyboard and command paths end in OpenSelectedNode,
 * RefreshSelected, CloseFromTree or UpLevel, which call back into TTreeHost to open, close and
 * refresh. FActive and FLastOpened point into the tree and are cleared whenever their items are
 * deleted.
 */
#include "viewer/data_tree.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <cmath>
#include <filesystem>

#include "dialogs/qt_string.h"
#include "viewer/sql_memo.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Builds 16 icons, two per image group, in the order of the table below. FImages is indexed with
// ImageIndexOf, so that function must return a value below 16.
std::vector<QIcon> MakeImageList(const QStyle* style) {
  // Closed and open picture of each image group 0..7.
  const QStyle::StandardPixmap pictures[16] = {
      QStyle::SP_DirClosedIcon,      QStyle::SP_DirOpenIcon,             // folder
      QStyle::SP_DirLinkIcon,        QStyle::SP_DirLinkOpenIcon,         // container
      QStyle::SP_DriveHDIcon,        QStyle::SP_DriveNetIcon,            // database
      QStyle::SP_FileIcon,           QStyle::SP_FileDialogContentsView,  // table or file
      QStyle::SP_FileDialogListView, QStyle::SP_FileDialogDetailedView,  // second table list
      QStyle::SP_FileLinkIcon,       QStyle::SP_FileDialogContentsView,  // second extension
      QStyle::SP_ArrowRight,         QStyle::SP_ArrowRight,              // field
      QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxQuestion,      // other
  };
  std::vector<QIcon> icons;
  for (QStyle::StandardPixmap p : pictures) icons.push_back(style->standardIcon(p));
  return icons;
}

// When there is no '/', rfind returns npos and npos + 1 wraps to 0, so the whole string comes
// back. For example, "/data/a.dbf" gives "a.dbf" and "a.dbf" gives "a.dbf".
std::string FileNameOf(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

// Joins Path, Name and a trailing slash, then removes one character of each "//" until none
// remain. The search restarts from the beginning each time, so "///" becomes "/". For example,
// Path "/data/" with Name "sub" gives "/data/sub/".
std::string FolderOfNode(const TNodeData& data) {
  std::string folder = data.Path + data.Name + "/";
  for (size_t at = folder.find("//"); at != std::string::npos; at = folder.find("//"))
    folder.erase(at, 1);
  return folder;
}

// Packs Shift as 1, Control as 2 and Alt as 4, ignoring other modifiers. The keypad flag is
// stripped first so keypad keys compare equal to main-keyboard ones. TreeKey compares against 2
// (Ctrl alone) and 3 (Shift+Ctrl).
uint8_t ExactModifiers(const QKeyEvent* e) {
  Qt::KeyboardModifiers m = e->modifiers() & ~Qt::KeypadModifier;
  return static_cast<uint8_t>((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
                              (m & Qt::AltModifier ? 4 : 0));
}

}  // namespace

TNodeItem::TNodeItem(TNodeKind kind, const std::string& path, const std::string& name)
    : QTreeWidgetItem(QStringList{Q(name)}) {
  // A back pointer from the data to its own item.
  FData.Node = this;
  FData.Kind = kind;
  FData.ImageGroup = ImageGroupOf(kind);
  FData.Path = path;
  FData.Name = name;
}

// Double-click expansion is turned off because mouseDoubleClickEvent opens the node instead.
// Drag-only mode feeds mimeData. Mouse tracking lets mouseMoveEvent switch the selection mode on
// hover.
TDataTree::TDataTree(TTreeHost& host, QWidget* parent) : QTreeWidget(parent), FHost(host) {
  setObjectName("tvData");
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(false);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setMouseTracking(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  FImages = MakeImageList(style());
  connect(this, &QTreeWidget::itemExpanded, this, &TDataTree::ItemExpanded);
  connect(this, &QTreeWidget::itemCollapsed, this, &TDataTree::ItemCollapsed);
}

// --- building and listing

void TDataTree::Clear() {
  // Nulled before clear() deletes the items, so neither pointer is left dangling.
  FActive = nullptr;
  FLastOpened = nullptr;
  clear();
}

// Rebuilds the tree from the process's current directory. If current_path fails, the error code is
// ignored and folder is empty. The root is selected only when selectRoot is set, nothing is open
// or connected, and AddNode did not already select a node.
void TDataTree::BuildTree(bool selectRoot) {
  setUpdatesEnabled(false);
  Clear();
  std::error_code ec;
  std::string folder = fs::current_path(ec).string();
  TRootNode root = RootNodeFor(folder, FHost.Drives());
  TNodeItem* node = AddNode(TNodeKind::Folder, root.Path, root.Name, nullptr);
  setUpdatesEnabled(true);
  if (node) {
    FExpandAllowed = true;
    node->setExpanded(true);
    FExpandAllowed = false;
    if (selectRoot && !FHost.OpenOrConnected() && !currentItem()) SelectNode(node);
  }
  setFocus();
  FTreeFolder = folder;
}

TNodeItem* TDataTree::AddNode(TNodeKind kind, const std::string& path, const std::string& name,
                              TNodeItem* parent) {
  // "." and ".." never become nodes, and callers get null for them.
  if (name == "." || name == "..") return nullptr;
  try {
    auto* node = new TNodeItem(kind, path, name);  // owned by the tree from the next line on
    if (parent)
      parent->addChild(node);
    else
      addTopLevelItem(node);
    // Containers show an expander before they have children, so they can be expanded and listed
    // lazily.
    if (InSet(TNodeSet::Container, kind))
      node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    UpdateImage(node);
    std::string source = FHost.CurrentSourceName();
    // The first node whose name matches the open source, ignoring case, becomes selected and last
    // opened. Later matches are skipped because a current item then exists.
    if (!source.empty() && SameTextNoCase(source, name) && !currentItem()) {
      SelectNode(node);
      FLastOpened = node;
    }
    return node;
  } catch (const std::exception& e) {
    FHost.ReportError(e.what());
    return nullptr;
  }
}

// Lists a folder only once: non-folders and folders that already have children are skipped.
// RefreshSelected deletes the children first to force a new listing.
void TDataTree::ListFolder(TNodeItem* node) {
  if (!node || node->Data().Kind != TNodeKind::Folder || node->childCount() > 0) return;
  const std::string folder = FolderOfNode(node->Data());
  // Suppresses the lazy listing in ItemExpanded while children are being added.
  FListing = true;
  setUpdatesEnabled(false);
  // Qualified because the member ListFolder hides the free function.
  for (const TListedEntry& entry : ::orvane::ListFolder(folder, FHost.ListingOptions()))
    AddNode(entry.Kind, folder, entry.Name, node);
  setUpdatesEnabled(true);
  FListing = false;
  // After listing, an empty folder loses its expander.
  node->setChildIndicatorPolicy(node->childCount() > 0
                                    ? QTreeWidgetItem::ShowIndicator
                                    : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TDataTree::ListFields(TNodeItem* node) {
  // Fields are not listed in query mode, or when the node already has children.
  if (!node || node->childCount() > 0 || FHost.QueryMode()) return;
  try {
    for (const std::string& name : FHost.FieldNamesOf(FullPath(node)))
      AddNode(TNodeKind::Field, std::string(), name, node);
  } catch (const std::exception& e) {
    FHost.ReportError(e.what());
  }
}

// Nulls FActive and FLastOpened when they are strict descendants of node, because takeChildren and
// delete destroy those items. Node itself is kept.
void TDataTree::DeleteChildren(TNodeItem* node) {
  if (FActive && Inside(FActive, node) && FActive != node) FActive = nullptr;
  if (FLastOpened && Inside(FLastOpened, node) && FLastOpened != node) FLastOpened = nullptr;
  for (QTreeWidgetItem* child : node->takeChildren()) delete child;
}

// --- queries

TNodeItem* TDataTree::RootNode() const {
  // Null when the tree is empty. The casts here are valid because AddNode creates only TNodeItem
  // objects.
  return static_cast<TNodeItem*>(topLevelItem(0));
}
TNodeItem* TDataTree::SelectedNode() const {
  return static_cast<TNodeItem*>(currentItem());
}

TNodeKind TDataTree::SelectedKind() const {
  TNodeItem* node = SelectedNode();
  return node ? node->Data().Kind : TNodeKind::None;
}

void TDataTree::SelectNode(TNodeItem* node) {
  if (!node) return;
  setCurrentItem(node);
  node->setSelected(true);
}

std::vector<TNodeItem*> TDataTree::AllNodes() const {
  std::vector<TNodeItem*> nodes;
  // Pre-order walk of every item, including children of collapsed nodes. const_cast is needed
  // because the iterator takes a non-const tree.
  for (QTreeWidgetItemIterator it(const_cast<TDataTree*>(this)); *it; ++it)
    nodes.push_back(static_cast<TNodeItem*>(*it));
  return nodes;
}

// A linear search, used to check whether a node survived an open that may have rebuilt the tree.
bool TDataTree::Contains(const TNodeItem* node) const {
  for (TNodeItem* n : AllNodes())
    if (n == node) return true;
  return false;
}

// Node counts as inside itself; callers that need a strict descendant add a != test.
bool TDataTree::Inside(const TNodeItem* node, const TNodeItem* ancestor) const {
  for (const QTreeWidgetItem* n = node; n; n = n->parent())
    if (n == ancestor) return true;
  return false;
}

// NodeFullPath gets the data of up to two ancestors, with null for each missing one.
std::string TDataTree::FullPath(const TNodeItem* node) const {
  if (!node) return std::string();
  TNodeItem* parent = node->ParentNode();
  TNodeItem* grandparent = parent ? parent->ParentNode() : nullptr;
  return NodeFullPath(node->Data(), parent ? &parent->Data() : nullptr,
                      grandparent ? &grandparent->Data() : nullptr);
}

// A node is active when a holder is bound to it, or when it is an expanded container.
bool TDataTree::IsActive(const TNodeItem* node) const {
  if (!node) return false;
  if (node->Data().Holder) return true;
  return InSet(TNodeSet::Container, node->Data().Kind) && node->isExpanded();
}

int TDataTree::ImageIndex(const TNodeItem* node) const {
  return ImageIndexOf(node->Data().ImageGroup, IsActive(node));
}

void TDataTree::UpdateImage(TNodeItem* node) {
  if (node) node->setIcon(0, FImages[static_cast<size_t>(ImageIndex(node))]);
}

// --- expanding and collapsing

bool TDataTree::ChangeAllowed(TNodeItem* node) {
  if (!node) return false;
  const TNodeKind kind = node->Data().Kind;
  if (InSet(TNodeSet::Container, kind)) return true;
  return FClickOnButton || !InSet(TNodeSet::Openable, kind) || node->childCount() == 0 ||
         IsActive(node);
}

// The permission flag is one-shot: a caller sets it true and it is consumed here. When it is
// false, ChangeAllowed decides instead. Listing runs before expanding so the node has children to
// show.
void TDataTree::SetExpandedChecked(TNodeItem* node, bool expanded) {
  if (!node || node->isExpanded() == expanded) return;
  if (expanded) ListFolder(node);
  bool& permission = expanded ? FExpandAllowed : FCollapseAllowed;
  if (!permission && !ChangeAllowed(node)) return;
  permission = false;
  node->setExpanded(expanded);
}

// Handles expansions that Qt performs itself, such as an expander click. It lists lazily unless a
// listing is already in progress, and refreshes the icon, because a container's active state
// follows its expansion.
void TDataTree::ItemExpanded(QTreeWidgetItem* item) {
  auto* node = static_cast<TNodeItem*>(item);
  if (!FListing && node->childCount() == 0) ListFolder(node);
  UpdateImage(node);
}

void TDataTree::ItemCollapsed(QTreeWidgetItem* item) {
  UpdateImage(static_cast<TNodeItem*>(item));
}

void TDataTree::ExpandSelected() {
  TNodeItem* node = SelectedNode();
  if (!node || node->isExpanded()) return;
  ListFolder(node);
  // A node that still has no children after listing has nothing to expand.
  if (node->childCount() == 0) return;
  FExpandAllowed = true;
  SetExpandedChecked(node, true);
}

void TDataTree::CollapseSelected() {
  TNodeItem* node = SelectedNode();
  if (!node || !node->isExpanded()) return;
  FCollapseAllowed = true;
  SetExpandedChecked(node, false);
}

// --- commands

void TDataTree::OpenSelectedNode() {
  TNodeItem* node = SelectedNode();
  // Alt held means no open.
  if (!node || (QApplication::queryKeyboardModifiers() & Qt::AltModifier)) return;
  // The last error is cleared first, so LastErrorPending reflects only this open.
  FHost.ClearLastError();
  try {
    TWaitGuard wait(FHost);
    const TNodeKind kind = node->Data().Kind;
    bool toggled = false;
    // An inactive container is listed and, in single-click mode away from the expander, toggled.
    // An inactive file-kind node is opened by its full path. Active nodes skip both steps.
    if (!IsActive(node)) {
      if (InSet(TNodeSet::Container, kind)) {
        ListFolder(node);
        if (FHost.SingleClickMode() && !FClickOnButton) {
          node->setExpanded(!node->isExpanded());
          toggled = true;
        }
      } else if (InSet(TNodeSet::FileKinds, kind)) {
        FHost.OpenFileByPath(FullPath(node));
      }
    }
    // Opening may rebuild the tree and delete node, so it is touched only if it is still present.
    // It is also skipped after an error. Non-table nodes are expanded unless they were just
    // toggled.
    if (Contains(node) && !FHost.LastErrorPending()) {
      if (!toggled && !InSet(TNodeSet::TableOrFile, kind)) {
        FExpandAllowed = true;
        SetExpandedChecked(node, true);
      }
      SelectNode(node);
    }
  } catch (const std::exception& e) {
    // On failure, everything is closed before the error is reported.
    FHost.CloseAll();
    FHost.ReportError(e.what());
  }
  // The window is refreshed on every path, including after an exception.
  FHost.RefreshWindow(false);
}

// Refresh needs an expanded selected node. A container qualifies when nothing is open, or when the
// active node lies outside it. A database qualifies when it is active and no data set is open. A
// table or file qualifies when it is active and its source is not read-only by nature.
bool TDataTree::RefreshAllowed() const {
  TNodeItem* node = SelectedNode();
  if (!node || !node->isExpanded()) return false;
  const TNodeKind kind = node->Data().Kind;
  if (InSet(TNodeSet::Container, kind))
    return !FHost.OpenOrConnected() || (FActive && !Inside(FActive, node));
  if (InSet(TNodeSet::Database, kind)) return IsActive(node) && !FHost.DataSetOpen();
  if (InSet(TNodeSet::TableOrFile, kind)) return IsActive(node) && !FHost.SourceReadOnlyByNature();
  return false;
}

void TDataTree::RefreshSelected() {
  if (!RefreshAllowed()) return;
  TNodeItem* node = SelectedNode();
  // Children go first, so ListFolder and ListFields, which skip nodes that have children, list
  // again.
  DeleteChildren(node);
  if (InSet(TNodeSet::Container, node->Data().Kind))
    ListFolder(node);
  else
    ListFields(node);
  FHost.RefreshWindow(true);
  FExpandAllowed = true;
  SetExpandedChecked(node, true);
}

// Close applies when something is open and the selected node is one of these: any container; an
// active database, table or file; an ancestor of the active node in query mode; or, with no active
// node, a file-kind node that has children.
bool TDataTree::CloseAllowed() const {
  TNodeItem* node = SelectedNode();
  if (!node || !FHost.OpenOrConnected()) return false;
  const TNodeKind kind = node->Data().Kind;
  if (InSet(TNodeSet::Container, kind)) return true;
  if (InSet(TNodeSet::Database, kind) || InSet(TNodeSet::TableOrFile, kind)) {
    if (IsActive(node)) return true;
  }
  if (FHost.QueryMode() && FActive && Inside(node, FActive)) return true;
  return !FActive && InSet(TNodeSet::FileKinds, kind) && node->childCount() > 0;
}

void TDataTree::CloseFromTree() {
  if (!CloseAllowed()) return;
  const TNodeKind kind = SelectedNode()->Data().Kind;
  // Folders and databases, or a state with no data set open, close everything. Otherwise only the
  // data sets are closed.
  if (InSet(TNodeSet::FolderOrDatabase, kind) || !FHost.DataSetOpen())
    FHost.CloseAll();
  else
    FHost.CloseDataSets();
  FHost.RefreshWindow(false);
}

bool TDataTree::UpLevel() {
  TNodeItem* node = SelectedNode();
  TNodeItem* root = RootNode();
  // A drive root (a root node without a path) cannot go up.
  if (!node || node->Data().Name.size() <= 1 || !root || root->Data().Path.empty()) return false;
  std::error_code ec;
  fs::path left = fs::current_path(ec);
  if (ec) return false;
  // Moves the process's current directory to its parent. If that fails, it tries to return to the
  // directory it left, and false lets the key fall through. For example, leaving /data/sub
  // rebuilds the tree at /data and expands "sub".
  fs::current_path(left.parent_path(), ec);
  if (ec) {
    fs::current_path(left, ec);
    return false;
  }
  FHost.CloseAll();
  BuildTree(false);
  std::string leftName = left.filename().string();
  for (TNodeItem* n : AllNodes()) {
    if (n != RootNode() && n->Data().Kind == TNodeKind::Folder && n->Data().Name == leftName) {
      FExpandAllowed = true;
      SetExpandedChecked(n, true);
      break;
    }
  }
  SelectNode(RootNode());
  FHost.RefreshWindow(false);
  return true;
}

void TDataTree::SelectNodeByFileName(const std::string& path) {
  std::string name = FileNameOf(path);
  TNodeItem* found = nullptr;
  for (TNodeItem* n : AllNodes()) {
    // An empty name, from a path ending in '/', matches the first node of the walk, which is the
    // root. Otherwise the first node in tree order with the same name, ignoring case, wins.
    if (name.empty() || SameTextNoCase(n->Data().Name, name)) {
      found = n;
      break;
    }
  }
  if (!found) return;
  SelectNode(found);
  ScrollSelectedDown();
  if (InSet(TNodeSet::ExpandOnSelection, found->Data().Kind)) {
    FExpandAllowed = true;
    SetExpandedChecked(found, true);
  }
}

void TDataTree::ScrollSelectedDown() {
  QTreeWidgetItem* top = currentItem();
  // Steps up about viewport height divided by 30 items, stopping at the top, and scrolls that item
  // to the top. For example, a 300-pixel viewport gives 10 items above the selection.
  int rows = static_cast<int>(std::lround(viewport()->height() / 30.0));
  for (int i = 0; i < rows && top; ++i) {
    QTreeWidgetItem* above = itemAbove(top);
    if (!above) break;
    top = above;
  }
  if (top) scrollToItem(top, QAbstractItemView::PositionAtTop);
}

// Folder keeps its trailing slash; with no '/', rfind wraps and folder is empty. The first node
// whose Path equals folder is a child of the folder node, so its parent is where the file belongs.
// Nothing happens if that parent is collapsed, or if no node has that Path.
void TDataTree::AddNewFileNode(const std::string& path) {
  std::string folder = path.substr(0, path.rfind('/') + 1);
  std::string name = FileNameOf(path);
  for (TNodeItem* n : AllNodes()) {
    if (n->Data().Path != folder) continue;
    TNodeItem* parent = n->ParentNode();
    if (!parent || !parent->isExpanded()) return;
    for (int i = 0; i < parent->childCount(); ++i) {
      // An existing node of the same name gets its children dropped instead of a duplicate being
      // added.
      if (SameTextNoCase(parent->ChildNode(i)->Data().Name, name)) {
        DeleteChildren(parent->ChildNode(i));
        return;
      }
    }
    AddNode(TNodeKind::File, folder, name, parent);
    return;
  }
}

// --- binding to the open source

void TDataTree::BindDataSet(const void* holder) {
  TNodeItem* node = SelectedNode();
  if (!node) return;
  // A selected field binds its parent table instead, which then becomes selected.
  if (node->Data().Kind == TNodeKind::Field && node->ParentNode()) {
    node = node->ParentNode();
    SelectNode(node);
  }
  // Only a table or file node takes the holder. For those, the node becomes both active and last
  // opened, and its fields are listed.
  if (!InSet(TNodeSet::TableOrFile, node->Data().Kind)) return;
  node->Data().HolderKind = THolderKind::DataSet;
  node->Data().Holder = holder;
  FActive = node;
  FLastOpened = node;
  ListFields(node);
  UpdateImage(node);
}

void TDataTree::UnbindDataSet() {
  TNodeItem* node = FActive;
  if (!node) return;
  node->Data().HolderKind = THolderKind::Nothing;
  node->Data().Holder = nullptr;
  // For connection tables, activity falls back to the parent, so the connection stays active.
  // Otherwise no node is active.
  FActive = InSet(TNodeSet::ConnectionTable, node->Data().Kind) ? node->ParentNode() : nullptr;
  UpdateImage(node);
}

// --- mouse

bool TDataTree::OnPlusMinusButton(const QPoint& position) const {
  QModelIndex index = indexAt(position);
  if (!index.isValid()) return false;
  QRect rect = visualRect(index);
  return position.x() < rect.left() && position.x() >= rect.left() - indentation();
}

void TDataTree::mousePressEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  FPressPosition = pos;
  auto* node = static_cast<TNodeItem*>(itemAt(pos));
  // Shift or Alt with a left click widens the tree and swallows the event. Under the extended
  // selection used over fields, those modifiers pass through to normal selection.
  if (event->button() == Qt::LeftButton &&
      selectionMode() != QAbstractItemView::ExtendedSelection &&
      (event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
    FHost.WidenTree();
    event->accept();
    return;
  }
  // Listing before Qt expands from the click gives the expansion children to show.
  if (node && event->button() == Qt::LeftButton && OnPlusMinusButton(pos)) ListFolder(node);
  // ChangeAllowed and OpenSelectedNode read this flag for the rest of the click.
  FClickOnButton = node && OnPlusMinusButton(pos);
  QTreeWidget::mousePressEvent(event);
  // The node is selected after the base handling, so the pop-up menu acts on the right-clicked
  // node.
  if (node && event->button() == Qt::RightButton) SelectNode(node);
}

void TDataTree::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint pos = event->position().toPoint();
  FClickOnButton = OnPlusMinusButton(pos);
  QTreeWidget::mouseReleaseEvent(event);
  // In single-click mode, a left release on an item, at the press point and away from the
  // expander, opens that item.
  if (FHost.SingleClickMode() && event->button() == Qt::LeftButton && pos == FPressPosition &&
      !FClickOnButton && itemAt(pos))
    OpenSelectedNode();
}

void TDataTree::mouseDoubleClickEvent(QMouseEvent* event) {
  auto* node = static_cast<TNodeItem*>(itemAt(event->position().toPoint()));
  if (!node || OnPlusMinusButton(event->position().toPoint())) {
    QTreeWidget::mouseDoubleClickEvent(event);
    return;
  }
  SelectNode(node);
  OpenSelectedNode();
  event->accept();
}

void TDataTree::mouseMoveEvent(QMouseEvent* event) {
  // Hovering a field allows extended selection so several fields can be dragged. The mode is left
  // alone while the left button is held, so it cannot change mid-drag.
  if (!(event->buttons() & Qt::LeftButton)) {
    auto* node = static_cast<TNodeItem*>(itemAt(event->position().toPoint()));
    bool field = node && node->Data().Kind == TNodeKind::Field;
    setSelectionMode(field ? QAbstractItemView::ExtendedSelection
                           : QAbstractItemView::SingleSelection);
  }
  QTreeWidget::mouseMoveEvent(event);
}

// --- keys

void TDataTree::keyPressEvent(QKeyEvent* event) {
  // Tree keys come first, then keys shared with the window; either one consumes the event.
  if (TreeKey(event) || FHost.SharedKey(event)) {
    event->accept();
    return;
  }
  const int key = event->key();
  if (key == Qt::Key_Asterisk) {  // would list every folder below
    event->accept();
    return;
  }
  TNodeItem* node = SelectedNode();
  // Right lists before expanding. Both Right and Left are swallowed when ChangeAllowed forbids the
  // change.
  if ((key == Qt::Key_Right && node && !node->isExpanded()) ||
      (key == Qt::Key_Left && node && node->isExpanded())) {
    if (key == Qt::Key_Right) ListFolder(node);
    if (!ChangeAllowed(node)) {
      event->accept();
      return;
    }
  }
  QTreeWidget::keyPressEvent(event);
}

bool TDataTree::TreeKey(QKeyEvent* event) {
  const int key = event->key();
  const uint8_t mods = ExactModifiers(event);
  TNodeItem* node = SelectedNode();
  // Ctrl+C copies the selected node's caption; it is consumed even with no selection.
  if (mods == 2 && key == Qt::Key_C) {
    if (node) QApplication::clipboard()->setText(node->text(0));
    return true;
  }
  if (mods == 3 && (key == Qt::Key_Down || key == Qt::Key_Up))
    return SiblingKey(key == Qt::Key_Down ? 1 : -1);
  // Enter, Return or Space expands a node that is not openable, or is already active, and opens
  // any other node.
  if (mods == 0 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    if (!node) return true;
    if (!InSet(TNodeSet::Openable, node->Data().Kind) || IsActive(node))
      ExpandSelected();
    else
      OpenSelectedNode();
    return true;
  }
  if (mods == 0 && FHost.SingleClickMode() && (key == Qt::Key_Down || key == Qt::Key_Up))
    return SingleClickMove(key == Qt::Key_Down ? 1 : -1);
  // The plus and minus signs match on their text, so they work with any modifiers.
  if (event->text() == "+") {
    ExpandSelected();
    return true;
  }
  if (event->text() == "-") {
    CollapseSelected();
    return true;
  }
  if (mods == 0 && key == Qt::Key_Backspace && node && node->isExpanded()) {
    CollapseSelected();
    return true;
  }
  if (mods == 2 && key == Qt::Key_Backspace) return UpLevel();
  // Ctrl+R is consumed even when a refresh is not allowed.
  if (mods == 2 && key == Qt::Key_R) {
    if (RefreshAllowed()) RefreshSelected();
    return true;
  }
  return false;
}

// Moves to the previous or next item under the same parent only when that parent is expanded.
// Returns true even at either end, so the key never reaches default handling.
bool TDataTree::SiblingKey(int direction) {
  TNodeItem* node = SelectedNode();
  if (!node) return true;
  QTreeWidgetItem* parent = node->parent();
  int index = parent ? parent->indexOfChild(node) : indexOfTopLevelItem(node);
  int count = parent ? parent->childCount() : topLevelItemCount();
  int next = index + direction;
  if (next < 0 || next >= count || (parent && !parent->isExpanded())) return true;
  auto* sibling = static_cast<TNodeItem*>(parent ? parent->child(next) : topLevelItem(next));
  SelectNode(sibling);
  if (FHost.SingleClickMode() && InSet(TNodeSet::TableOrFile, sibling->Data().Kind))
    OpenSelectedNode();
  return true;
}

// Returns false when there is no table or file item next in display order, so the default arrow
// movement runs instead.
bool TDataTree::SingleClickMove(int direction) {
  TNodeItem* node = SelectedNode();
  if (!node) return false;
  auto* next = static_cast<TNodeItem*>(direction > 0 ? itemBelow(node) : itemAbove(node));
  if (!next || !InSet(TNodeSet::TableOrFile, next->Data().Kind)) return false;
  SelectNode(next);
  OpenSelectedNode();
  return true;
}

QMimeData* TDataTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  QMimeData* mime = QTreeWidget::mimeData(items);
  QStringList names;
  for (QTreeWidgetItem* item : items) names << item->text(0);
  // Sets the plain text and kTreeDragFormat to the node captions joined by ", ", the latter as
  // UTF-8, but only when the base class returned data.
  if (mime) {
    mime->setText(names.join(", "));
    // What the SQL editor inserts is decided at the drop, from the tree's selection.
    mime->setData(kTreeDragFormat, names.join(", ").toUtf8());
  }
  return mime;
}

}  // namespace orvane
