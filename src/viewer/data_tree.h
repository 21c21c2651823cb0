#pragma once
// TDataTree (`tvData`): the data-source tree. It shows the process's current directory as one
// root folder node with its subfolders and data files, and, under the node of the open table,
// its fields. Each node is a TNodeItem that owns its TNodeData.
//
// State: the active node (the node whose source is open, drawn with its "open" picture), the
// last opened node, one-shot expand and collapse permissions set by the Expand and Collapse
// commands, and whether the last mouse-up hit a node's plus/minus button. A folder is listed
// once, on first expansion; only Refresh reads it again.
//
// The tree asks its host (the main window) for everything outside itself: opening a file,
// closing, the listing options, the open source and error reporting. Errors while listing or
// adding a node are reported through the host and that node is skipped.

#include <QIcon>
#include <QPoint>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "viewer/folder_listing.h"
#include "viewer/node_data.h"

namespace orvane {

class TNodeItem : public QTreeWidgetItem {
 public:
  TNodeItem(TNodeKind kind, const std::string& path, const std::string& name);
  TNodeData& Data() { return FData; }
  const TNodeData& Data() const { return FData; }
  TNodeItem* ParentNode() const { return static_cast<TNodeItem*>(parent()); }
  TNodeItem* ChildNode(int i) const { return static_cast<TNodeItem*>(child(i)); }

 private:
  TNodeData FData;
};

// What the tree needs from the window around it.
class TTreeHost {
 public:
  virtual ~TTreeHost() = default;
  virtual TListingOptions ListingOptions() = 0;
  virtual std::vector<std::string> Drives() = 0;
  virtual bool SingleClickMode() = 0;
  virtual bool OpenOrConnected() = 0;
  virtual bool DataSetOpen() = 0;
  virtual bool QueryMode() = 0;
  // XML, CDS and HTML sources cannot be refreshed from the tree.
  virtual bool SourceReadOnlyByNature() = 0;
  // The file name (without folder) of the source open now, "" when none.
  virtual std::string CurrentSourceName() = 0;
  // Opens a file by path; errors are recorded by the window, which returns false then.
  virtual bool OpenFileByPath(const std::string& path) = 0;
  virtual void CloseAll() = 0;
  virtual void CloseDataSets() = 0;
  // The field names of the open data set (`path` is the node's full path).
  virtual std::vector<std::string> FieldNamesOf(const std::string& path) = 0;
  virtual void ClearLastError() = 0;
  virtual bool LastErrorPending() = 0;
  virtual void ReportError(const std::string& text) = 0;
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
  // Brings the window up to date after a tree command; unless quiet, shows a pending error.
  virtual void RefreshWindow(bool quiet) = 0;
  // Shift or Alt with a left click: the tree takes a quarter of the client panel.
  virtual void WidenTree() = 0;
  // The window's shared key handler; true when it consumed the key.
  virtual bool SharedKey(QKeyEvent* event) = 0;
};

// The wait cursor and "Wait..." for the guard's lifetime, released on every path.
class TWaitGuard {
 public:
  explicit TWaitGuard(TTreeHost& host) : FHost(host) { FHost.BeginWait(); }
  ~TWaitGuard() { FHost.EndWait(); }
  TWaitGuard(const TWaitGuard&) = delete;
  TWaitGuard& operator=(const TWaitGuard&) = delete;

 private:
  TTreeHost& FHost;
};

class TDataTree : public QTreeWidget {
  Q_OBJECT

 public:
  explicit TDataTree(TTreeHost& host, QWidget* parent = nullptr);

  // Deletes every node and builds the root folder node for the current directory, then
  // expands (lists) it; selects it when `selectRoot`.
  void BuildTree(bool selectRoot);
  void Clear();
  const std::string& TreeFolder() const { return FTreeFolder; }
  bool NetworkRoot() const { return false; }  // UNC paths have no counterpart here

  TNodeItem* RootNode() const;
  TNodeItem* SelectedNode() const;
  TNodeKind SelectedKind() const;
  TNodeItem* ActiveNode() const { return FActive; }
  TNodeItem* LastOpenedNode() const { return FLastOpened; }
  void SelectNode(TNodeItem* node);
  // Nodes in tree order (depth first).
  std::vector<TNodeItem*> AllNodes() const;
  bool Contains(const TNodeItem* node) const;
  std::string FullPath(const TNodeItem* node) const;
  int ImageIndex(const TNodeItem* node) const;
  // The node is active: its data set or connection is attached, or it is an expanded container.
  bool IsActive(const TNodeItem* node) const;

  // Commands.
  void OpenSelectedNode();
  void ExpandSelected();    // "Expand (Plus)"
  void CollapseSelected();  // "Collapse (Minus)"
  bool RefreshAllowed() const;
  void RefreshSelected();
  bool CloseAllowed() const;
  void CloseFromTree();
  // Makes the parent folder the tree's folder; true when the current folder changed.
  bool UpLevel();
  // Selects the first node named like the file of `path` (the first node when it has no file
  // name) and scrolls it into the upper part of the tree.
  void SelectNodeByFileName(const std::string& path);
  // After an export or a new structure wrote `path`: appends a node for it under its folder's
  // node, or, when one exists, removes that node's field children.
  void AddNewFileNode(const std::string& path);

  // Binding to the open source.
  void BindDataSet(const void* holder);
  void UnbindDataSet();

  // Lists the folder of a folder node once.
  void ListFolder(TNodeItem* node);
  void ListFields(TNodeItem* node);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // Dragged nodes also carry their names as text.
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;

 private:
  TNodeItem* AddNode(TNodeKind kind, const std::string& path, const std::string& name,
                     TNodeItem* parent);
  void UpdateImage(TNodeItem* node);
  bool ChangeAllowed(TNodeItem* node);
  void SetExpandedChecked(TNodeItem* node, bool expanded);
  bool TreeKey(QKeyEvent* event);
  bool SiblingKey(int direction);
  bool SingleClickMove(int direction);
  bool OnPlusMinusButton(const QPoint& position) const;
  bool Inside(const TNodeItem* node, const TNodeItem* ancestor) const;
  void DeleteChildren(TNodeItem* node);
  void ScrollSelectedDown();
  void ItemExpanded(QTreeWidgetItem* item);
  void ItemCollapsed(QTreeWidgetItem* item);

  TTreeHost& FHost;
  std::vector<QIcon> FImages;  // tvImageList: closed and open picture of each image group
  std::string FTreeFolder;
  TNodeItem* FActive = nullptr;
  TNodeItem* FLastOpened = nullptr;
  bool FExpandAllowed = false;
  bool FCollapseAllowed = false;
  bool FClickOnButton = false;
  bool FListing = false;
  QPoint FPressPosition;
};

}  // namespace orvane
