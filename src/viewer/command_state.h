#pragma once
// The enabled, checked and visible state of every command of the main window as a plain
// function of the window's state. The window (main_window.h) fills TWindowState after each
// command, calls these functions and applies the result to its menu items by name.

#include <map>
#include <string>

#include "viewer/node_data.h"
#include "viewer/source_state.h"

namespace orvane {

struct TWindowState {
  TSourceState Source;
  // Menu checks as stored in the settings.
  bool ReadOnlyChecked = true;
  bool ExclusiveChecked = false;
  bool HideCaptionChecked = false;
  bool HideHintChecked = false;
  bool HideTreeChecked = false;
  bool MultiSelectChecked = false;
  bool ShowDeletedChecked = false;
  // The record navigator that Find, Filter, Hide and Sort hand over to is built; until then
  // those commands are disabled.
  bool NavigatorAvailable = false;
  bool SqlPanelChecked = true;
  bool ErrorPending = false;  // a last error text is recorded
};

struct TItemState {
  bool Enabled = true;
  bool Checked = false;
  bool Visible = true;
};

using TCommandState = std::map<std::string, TItemState>;

bool SomethingOpen(const TSourceState& s);
// The data set is read-only: nothing open; not modifiable; Read Only checked; an XML, CDS or
// HTML source; a query result over an xBase file or through the database engine; an xBase
// table opened by the fallback paths or inside a database container while a container-aware
// driver is available.
bool DataSetReadOnly(const TWindowState& w);
// Multi Select is possible: nothing open; an OLE DB table set with bookmarks; an xBase, XML or
// CDS source; a query result.
bool MultiSelectEnabled(const TSourceState& s);

// Every main-menu item whose state depends on the window state, by control name: checks of
// Read Only (forced on for read-only kinds), Exclusive, Hide Captions, Hide Tool Tips, Hide
// Tree, SQL Panel and Multi Select, and the enabling rules of all commands.
TCommandState ComputeCommandState(const TWindowState& w);

// What decides the pop-up menu each time it opens.
struct TLocalMenuInput {
  bool TreeFocused = false;
  TNodeKind SelectedKind = TNodeKind::None;
  bool SelectedHasChildren = false;
  bool SelectedExpanded = false;
  bool SelectedActive = false;
  bool TreeShown = true;
  bool NetworkRoot = false;
  bool RefreshAllowed = false;  // the tree's Refresh rule
  bool CloseAllowed = false;    // the tree's Close rule
  bool SqlMemoFocused = false;
  bool SqlMemoEmpty = true;
  bool SqlMemoHasSelection = false;
  bool GridFocused = false;
  bool Browsing = false;             // the data set is open and neither editing nor inserting
  bool ScalarFieldSelected = false;  // the grid's field is text, number or date
  bool TreeHeldFieldNode = false;    // the tree's selected node is a field node
  bool ClipboardHasText = false;
  bool CurrentDeleted = false;  // the current record of an engine table is marked deleted
  bool SomeControlFocused = false;
};

// Visibility and enabling of the pop-up menu items; "SQL Panel (F3)" mirrors `menu`'s
// mnuSQLPanel.
TCommandState ComputeLocalMenu(const TLocalMenuInput& in, const TWindowState& w,
                               const TCommandState& menu);

}  // namespace orvane
