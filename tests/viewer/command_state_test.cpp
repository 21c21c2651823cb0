/*
 * Tests ComputeCommandState, which turns a TWindowState (the window's menu checks plus facts about
 * the open source) into the enabled and checked state of each named menu command. It also tests
 * ComputeLocalMenu, which derives the context menu from a TLocalMenuInput, the window state and
 * the main menu state. Most tests start from a state such as WritableTable, change one fact and
 * look up the expected commands by their menu names. Table-driven tests copy the base state for
 * each row, so one row's change cannot carry over into the next.
 */
#include "viewer/command_state.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

// Default state: no source and no connection, with the window's default checks.
TWindowState Nothing() {
  return TWindowState{};
}

// A writable xBase table opened by the engine with Exclusive checked.
TWindowState WritableTable() {
  TWindowState w;
  w.ReadOnlyChecked = false;
  w.ExclusiveChecked = true;
  w.Source.Kind = TSourceKind::XBase;
  w.Source.DataSetOpen = true;
  w.Source.EngineOpen = true;
  w.Source.CanModify = true;
  w.Source.Empty = false;
  return w;
}

// Shorthands that look up one command's flags by its menu name.
bool Enabled(const TCommandState& c, const std::string& name) {
  return c.at(name).Enabled;
}
bool Checked(const TCommandState& c, const std::string& name) {
  return c.at(name).Checked;
}

TEST(CommandStateTest, NothingOpenEnablesOnlyWhatNeedsNoSource) {
  TCommandState c = ComputeCommandState(Nothing());
  for (const char* name :
       {"mnuHistory", "mnuExclusive", "mnuReadOnly", "mnuHideTree", "mnuMultiSelect"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Enabled(c, name));
  }
  for (const char* name : {"mnuClose", "mnuIndex", "mnuStruct", "mnuReindex", "mnuPack", "mnuZap",
                           "mnuRename", "mnuAutoCP", "mnuConvert", "mnuErrorInfo", "mnuImportCSV",
                           "mnuImportDBF", "mnuImportXML", "mnuImportAdoXml", "mnuExportCSV",
                           "mnuExportTXT", "mnuExportXLS", "mnuExportDBF", "mnuExportAdoXml"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Enabled(c, name));
  }
  EXPECT_TRUE(Checked(c, "mnuReadOnly"));  // the default setting
  // The SQL panel check is also on in the default state.
  EXPECT_TRUE(Checked(c, "mnuSQLPanel"));
}

// Once a table is open, or a connection is made even without a dataset, the Exclusive and Read
// Only checks can no longer be toggled, while Close becomes available.
TEST(CommandStateTest, OpenSourceOrConnectionLocksExclusiveAndReadOnly) {
  TWindowState w = WritableTable();
  TCommandState c = ComputeCommandState(w);
  EXPECT_FALSE(Enabled(c, "mnuExclusive"));
  EXPECT_FALSE(Enabled(c, "mnuReadOnly"));
  EXPECT_TRUE(Enabled(c, "mnuClose"));
  TWindowState connection;
  connection.Source.Connected = true;
  c = ComputeCommandState(connection);
  EXPECT_FALSE(Enabled(c, "mnuExclusive"));
  EXPECT_TRUE(Enabled(c, "mnuClose"));
}

TEST(CommandStateTest, MaintenanceNeedsWritableExclusiveEngineTableOutsideContainer) {
  // Each row names a case, changes one fact of WritableTable, and gives the expected enabling of
  // the maintenance commands and of Index and Structure.
  struct TCase {
    const char* What;
    void (*Change)(TWindowState&);
    bool Maintain;
    bool IndexesAndStructure;
  };
  const TCase cases[] = {
      {"writable exclusive engine table", [](TWindowState&) {}, true, true},
      {"not exclusive", [](TWindowState& w) { w.ExclusiveChecked = false; }, false, true},
      {"read only checked", [](TWindowState& w) { w.ReadOnlyChecked = true; }, false, true},
      {"cannot modify", [](TWindowState& w) { w.Source.CanModify = false; }, false, true},
      {"inside a database container", [](TWindowState& w) { w.Source.InDatabaseContainer = true; },
       false, true},
      {"fallback failed: read-only through the engine without indexes",
       [](TWindowState& w) {
         // A failed fallback leaves the engine closed, so the table is still shown but can be
         // neither maintained nor indexed nor restructured.
         w.Source.FallbackFailed = true;
         w.Source.EngineOpen = false;
       },
       false, false},
      {"query result over the table", [](TWindowState& w) { w.Source.QueryMode = true; }, false,
       true},
  };
  // Each row starts from a fresh WritableTable so its change does not leak into the next row.
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    TWindowState w = WritableTable();
    row.Change(w);
    TCommandState c = ComputeCommandState(w);
    for (const char* name :
         {"mnuReindex", "mnuPack", "mnuZap", "mnuRename", "mnuAutoCP", "mnuConvert"})
      EXPECT_EQ(Enabled(c, name), row.Maintain) << name;
    EXPECT_EQ(Enabled(c, "mnuIndex"), row.IndexesAndStructure);
    EXPECT_EQ(Enabled(c, "mnuStruct"), row.IndexesAndStructure);
  }
}

// Importing needs a writable source; CSV import additionally needs text readers, and ADO XML in
// either direction needs ADO, while exporting needs a non-empty source.
TEST(CommandStateTest, ImportAndExportFollowWritabilityReadersAndContent) {
  TWindowState w = WritableTable();
  TCommandState c = ComputeCommandState(w);
  EXPECT_TRUE(Enabled(c, "mnuImportDBF"));
  // CDS XML import needs no extra reader or library flag, unlike CSV and ADO XML.
  EXPECT_TRUE(Enabled(c, "mnuImportCdsXml"));
  EXPECT_FALSE(Enabled(c, "mnuImportCSV"));  // no text readers
  EXPECT_FALSE(Enabled(c, "mnuImportAdoXml"));
  EXPECT_TRUE(Enabled(c, "mnuExportCSV"));
  EXPECT_FALSE(Enabled(c, "mnuExportAdoXml"));
  w.Source.TextReaders = true;
  w.Source.AdoAvailable = true;
  c = ComputeCommandState(w);
  EXPECT_TRUE(Enabled(c, "mnuImportCSV"));
  EXPECT_TRUE(Enabled(c, "mnuImportAdoXml"));
  EXPECT_TRUE(Enabled(c, "mnuExportAdoXml"));
  // An empty source disables the exports, even though the writable-table flags are unchanged.
  w.Source.Empty = true;
  c = ComputeCommandState(w);
  EXPECT_FALSE(Enabled(c, "mnuExportCSV"));
  EXPECT_FALSE(Enabled(c, "mnuExportTXT"));
  // Checking Read Only disables importing into the table.
  w.ReadOnlyChecked = true;
  c = ComputeCommandState(w);
  EXPECT_FALSE(Enabled(c, "mnuImportDBF"));
}

// XML, CDS and HTML sources are shown checked as read-only although the check is cleared and
// CanModify is set; a text source follows the cleared check.
TEST(CommandStateTest, ReadOnlyKindsForceTheReadOnlyCheck) {
  TWindowState w;
  w.ReadOnlyChecked = false;
  w.Source.DataSetOpen = true;
  w.Source.CanModify = true;
  for (TSourceKind kind : {TSourceKind::Xml, TSourceKind::Cds, TSourceKind::Html}) {
    w.Source.Kind = kind;
    EXPECT_TRUE(Checked(ComputeCommandState(w), "mnuReadOnly"));
    EXPECT_TRUE(DataSetReadOnly(w));
  }
  w.Source.Kind = TSourceKind::Text;
  EXPECT_FALSE(Checked(ComputeCommandState(w), "mnuReadOnly"));
  EXPECT_FALSE(DataSetReadOnly(w));
}

// The History command is disabled while the history table itself is the source, and a pending
// error enables Error Info.
TEST(CommandStateTest, HistoryTableAndErrorData) {
  TWindowState w = WritableTable();
  w.Source.IsHistoryTable = true;
  EXPECT_FALSE(Enabled(ComputeCommandState(w), "mnuHistory"));
  w.ErrorPending = true;
  EXPECT_TRUE(Enabled(ComputeCommandState(w), "mnuErrorInfo"));
}

// A text source without bookmark support has multi-select both disabled and unchecked even though
// the check was on; an open ADO table that supports bookmarks restores both.
TEST(CommandStateTest, MultiSelectDisabledSourcesAlsoUncheck) {
  TWindowState w;
  w.MultiSelectChecked = true;
  w.Source.DataSetOpen = true;
  w.Source.Kind = TSourceKind::Text;
  TCommandState c = ComputeCommandState(w);
  EXPECT_FALSE(Enabled(c, "mnuMultiSelect"));
  EXPECT_FALSE(Checked(c, "mnuMultiSelect"));
  w.Source.AdoTableOpen = true;
  w.Source.BookmarksSupported = true;
  c = ComputeCommandState(w);
  EXPECT_TRUE(Enabled(c, "mnuMultiSelect"));
  EXPECT_TRUE(Checked(c, "mnuMultiSelect"));
}

// A file node selected in the focused tree: Open and Up Level are shown and enabled, the grid, SQL
// and hint items are hidden, and Copy works because a control has focus.
TEST(CommandStateTest, LocalMenuTreeItemsNeedAnActiveTree) {
  TWindowState w;
  TCommandState menu = ComputeCommandState(w);
  TLocalMenuInput in;
  in.TreeFocused = true;
  in.SelectedKind = TNodeKind::File;
  in.SomeControlFocused = true;
  TCommandState c = ComputeLocalMenu(in, w, menu);
  EXPECT_TRUE(c.at("mnuOpen2").Visible);
  EXPECT_TRUE(c.at("mnuOpen2").Enabled);
  EXPECT_TRUE(c.at("mnuUpLevel").Visible);
  EXPECT_TRUE(c.at("mnuUpLevel").Enabled);
  EXPECT_FALSE(c.at("mnuExpand").Enabled);
  EXPECT_FALSE(c.at("mnuFind").Visible);
  EXPECT_FALSE(c.at("mnuSqlClear").Visible);
  EXPECT_FALSE(c.at("mnuSQLPanel2").Visible);
  EXPECT_FALSE(c.at("mnuHideHint2").Visible);
  EXPECT_TRUE(c.at("mnuCopy").Enabled);

  // A node that is already the active one cannot be opened again.
  in.SelectedActive = true;
  EXPECT_FALSE(ComputeLocalMenu(in, w, menu).at("mnuOpen2").Enabled);

  in.SelectedKind = TNodeKind::Field;  // a field node makes the tree inactive
  in.TreeHeldFieldNode = true;
  c = ComputeLocalMenu(in, w, menu);
  EXPECT_FALSE(c.at("mnuOpen2").Visible);
  EXPECT_FALSE(c.at("mnuSQLPanel2").Visible);  // the tree held a field node

  // A folder with children can be expanded but not collapsed while it is closed, and cannot be
  // opened.
  in.SelectedKind = TNodeKind::Folder;
  in.TreeHeldFieldNode = false;
  in.SelectedHasChildren = true;
  c = ComputeLocalMenu(in, w, menu);
  EXPECT_TRUE(c.at("mnuExpand").Enabled);
  EXPECT_FALSE(c.at("mnuCollapse").Enabled);
  EXPECT_FALSE(c.at("mnuOpen2").Enabled);  // folders are not openable

  // With a dataset open, Up Level is disabled.
  w.Source.DataSetOpen = true;
  EXPECT_FALSE(ComputeLocalMenu(in, w, menu).at("mnuUpLevel").Enabled);
}

// With the SQL memo focused and empty, Clear is shown but disabled, while a template can still be
// chosen and the clipboard text pasted; Copy has no selection to copy.
TEST(CommandStateTest, LocalMenuSqlAndGridItems) {
  TWindowState w;
  TCommandState menu = ComputeCommandState(w);
  TLocalMenuInput in;
  in.SqlMemoFocused = true;
  in.SqlMemoEmpty = true;
  in.ClipboardHasText = true;
  in.SomeControlFocused = true;
  TCommandState c = ComputeLocalMenu(in, w, menu);
  EXPECT_TRUE(c.at("mnuSqlClear").Visible);
  EXPECT_FALSE(c.at("mnuSqlClear").Enabled);
  EXPECT_TRUE(c.at("mnuSqlTmplSel").Enabled);
  EXPECT_TRUE(c.at("mnuPaste").Enabled);
  EXPECT_FALSE(c.at("mnuCopy").Enabled);
  // With text selected in the memo, Clear and Copy become enabled, while Paste and template delete
  // are expected disabled.
  in.SqlMemoEmpty = false;
  in.SqlMemoHasSelection = true;
  c = ComputeLocalMenu(in, w, menu);
  EXPECT_TRUE(c.at("mnuSqlClear").Enabled);
  EXPECT_FALSE(c.at("mnuSqlTmplDel").Enabled);
  EXPECT_TRUE(c.at("mnuCopy").Enabled);
  EXPECT_FALSE(c.at("mnuPaste").Enabled);

  // A grid that is browsing an xBase source with a scalar field selected and text on the
  // clipboard.
  TLocalMenuInput grid;
  grid.GridFocused = true;
  grid.Browsing = true;
  grid.ScalarFieldSelected = true;
  grid.ClipboardHasText = true;
  grid.SomeControlFocused = true;
  w.Source.DataSetOpen = true;
  w.Source.Kind = TSourceKind::XBase;
  c = ComputeLocalMenu(grid, w, menu);
  // Without the record navigator its commands stay disabled.
  for (const char* name : {"mnuFind", "mnuFilter", "mnuHide", "mnuSort"}) {
    EXPECT_TRUE(c.at(name).Visible) << name;
    EXPECT_FALSE(c.at(name).Enabled) << name;
  }
  // With the record navigator available, its commands and Size are enabled, and the SQL panel item
  // mirrors the main menu's check.
  w.NavigatorAvailable = true;
  c = ComputeLocalMenu(grid, w, menu);
  for (const char* name : {"mnuFind", "mnuFilter", "mnuHide", "mnuSort", "mnuSize"}) {
    EXPECT_TRUE(c.at(name).Visible) << name;
    EXPECT_TRUE(c.at(name).Enabled) << name;
  }
  EXPECT_TRUE(c.at("mnuSQLPanel2").Visible);
  EXPECT_TRUE(c.at("mnuSQLPanel2").Checked);
  EXPECT_FALSE(c.at("mnuPaste").Enabled);  // Read Only is checked
  // Without a scalar field selected, Sort and Find are disabled while Hide still works.
  grid.ScalarFieldSelected = false;
  c = ComputeLocalMenu(grid, w, menu);
  EXPECT_FALSE(c.at("mnuSort").Enabled);
  EXPECT_FALSE(c.at("mnuFind").Enabled);
  EXPECT_TRUE(c.at("mnuHide").Enabled);
}

// Delete and Recall take turns: only one is visible, chosen by whether the current record carries
// a deletion mark.
TEST(CommandStateTest, LocalMenuDeletionMarks) {
  TWindowState w;
  w.ReadOnlyChecked = false;
  w.Source.DataSetOpen = true;
  w.Source.Kind = TSourceKind::XBase;
  w.Source.CanModify = true;
  w.Source.Empty = false;
  TLocalMenuInput grid;
  grid.GridFocused = true;
  grid.Browsing = true;
  TCommandState c = ComputeLocalMenu(grid, w, ComputeCommandState(w));
  EXPECT_TRUE(c.at("mnuDeleteRecord").Visible && c.at("mnuDeleteRecord").Enabled);
  EXPECT_FALSE(c.at("mnuRecallRecord").Visible);
  grid.CurrentDeleted = true;
  c = ComputeLocalMenu(grid, w, ComputeCommandState(w));
  EXPECT_FALSE(c.at("mnuDeleteRecord").Visible);
  EXPECT_TRUE(c.at("mnuRecallRecord").Visible && c.at("mnuRecallRecord").Enabled);
  // Each row turns off one condition that Recall needs for a deleted record: writable, browsing,
  // non-empty, xBase and not a query result.
  struct TCase {
    const char* Name;
    void (*Change)(TWindowState&, TLocalMenuInput&);
  } const cases[] = {
      {"read-only", [](TWindowState& s, TLocalMenuInput&) { s.ReadOnlyChecked = true; }},
      {"editing", [](TWindowState&, TLocalMenuInput& in) { in.Browsing = false; }},
      {"empty", [](TWindowState& s, TLocalMenuInput&) { s.Source.Empty = true; }},
      {"text source", [](TWindowState& s, TLocalMenuInput&) { s.Source.Kind = TSourceKind::Text; }},
      {"query", [](TWindowState& s, TLocalMenuInput&) { s.Source.QueryMode = true; }},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    // Copies keep the deleted, writable xBase state as the base of every row.
    TWindowState changed = w;
    TLocalMenuInput in = grid;
    row.Change(changed, in);
    // The main menu state is recomputed from the changed window state, because the local menu is
    // derived from both.
    c = ComputeLocalMenu(in, changed, ComputeCommandState(changed));
    EXPECT_FALSE(c.at("mnuRecallRecord").Enabled);
  }
}

}  // namespace
}  // namespace orvane
