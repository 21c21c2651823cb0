/*
 * Derives the enabled, checked and visible states of menu commands from a snapshot of the window
 * and its data source. ComputeCommandState fills the main menu through the helper setters.
 * ComputeLocalMenu fills the context menu and copies the SQL panel item from the main menu state
 * it is given, so the main state must be computed first. DataSetReadOnly and MultiSelectEnabled
 * are rules that both use.
 */
#include "viewer/command_state.h"

namespace orvane {
namespace {

bool OpenOrConnected(const TSourceState& s) {
  return SomethingOpen(s) || s.Connected;
}

bool WritableOpen(const TWindowState& w) {
  return w.Source.DataSetOpen && !DataSetReadOnly(w);
}

// Text imports also need the text readers, and the ADO XML import needs ADO.
void SetImport(TCommandState& c, const TWindowState& w) {
  bool writable = WritableOpen(w);
  bool text = writable && w.Source.TextReaders;
  c["mnuImportCSV"].Enabled = text;
  c["mnuImportTAB"].Enabled = text;
  c["mnuImportHTM"].Enabled = text;
  c["mnuImportXML"].Enabled = writable;
  c["mnuImportSimpleXml"].Enabled = writable;
  c["mnuImportCdsXml"].Enabled = writable;
  c["mnuImportDBF"].Enabled = writable;
  c["mnuImportAdoXml"].Enabled = writable && w.Source.AdoAvailable;
}

void SetExport(TCommandState& c, const TWindowState& w) {
  bool data = w.Source.DataSetOpen && !w.Source.Empty;
  for (const char* name : {"mnuExportCSV", "mnuExportTAB", "mnuExportXML", "mnuExportCdsXml",
                           "mnuExportHTM", "mnuExportDBF", "mnuExportTXT", "mnuExportXLS"})
    c[name].Enabled = data;
  // The ADO XML writer is the program's own: any data set can be written with it.
  c["mnuExportAdoXml"].Enabled = data && w.Source.AdoAvailable;
}

void SetMaintenance(TCommandState& c, const TWindowState& w) {
  const TSourceState& s = w.Source;
  // Reindex, pack, zap, rename and code-page fixing need a writable, exclusively opened engine
  // table outside a database container; conversion also needs an xBase source.
  bool maintain = WritableOpen(w) && w.ExclusiveChecked && s.EngineOpen && !s.InDatabaseContainer;
  for (const char* name : {"mnuReindex", "mnuPack", "mnuZap", "mnuRename", "mnuAutoCP"})
    c[name].Enabled = maintain;
  c["mnuConvert"].Enabled = maintain && s.Kind == TSourceKind::XBase;
  c["mnuIndex"].Enabled = s.EngineOpen;
  c["mnuStruct"].Enabled = s.EngineOpen;
}

void SetChecks(TCommandState& c, const TWindowState& w) {
  const TSourceState& s = w.Source;
  // A source that is read-only by nature shows Read Only checked even when the user did not check
  // it.
  c["mnuReadOnly"].Checked = w.ReadOnlyChecked || (SomethingOpen(s) && ReadOnlyByNature(s.Kind));
  c["mnuExclusive"].Checked = w.ExclusiveChecked;
  c["mnuHideCaption"].Checked = w.HideCaptionChecked;
  c["mnuHideHint"].Checked = w.HideHintChecked;
  c["mnuHideTree"].Checked = w.HideTreeChecked;
  c["mnuHideTree"].Enabled = true;
  c["mnuSQLPanel"].Checked = w.SqlPanelChecked;
  bool multi = MultiSelectEnabled(s);
  c["mnuMultiSelect"].Enabled = multi;
  c["mnuMultiSelect"].Checked = multi && w.MultiSelectChecked;
  c["mnuShowDeleted"].Checked = w.ShowDeletedChecked;
}

}  // namespace

bool SomethingOpen(const TSourceState& s) {
  return s.DataSetOpen;
}

// The checks run from general to xBase-specific. A data set counts as read-only when it is not
// open or not modifiable, when the user chose read-only, or when its kind is read-only by nature.
// Query results of xBase or of a non-ADO database connection also count, as do xBase tables opened
// through the fallback, after a failed fallback, or through a container driver.
bool DataSetReadOnly(const TWindowState& w) {
  const TSourceState& s = w.Source;
  if (!s.DataSetOpen || !s.CanModify || w.ReadOnlyChecked) return true;
  if (ReadOnlyByNature(s.Kind)) return true;
  bool databaseEngine = s.Connected && !s.AdoConnected;
  if (s.QueryMode && (s.Kind == TSourceKind::XBase || databaseEngine)) return true;
  if (s.Kind == TSourceKind::XBase) {
    if (s.FallbackOpen || s.FallbackFailed) return true;
    if (s.InDatabaseContainer && s.ContainerDriver) return true;
  }
  return false;
}

bool MultiSelectEnabled(const TSourceState& s) {
  // With nothing open, or in query mode, the command stays enabled; otherwise ADO tables need
  // bookmarks, and only the xBase, XML and CDS kinds qualify without them.
  if (!s.DataSetOpen || s.QueryMode) return true;
  if (s.AdoTableOpen && s.BookmarksSupported) return true;
  return s.Kind == TSourceKind::XBase || s.Kind == TSourceKind::Xml || s.Kind == TSourceKind::Cds;
}

TCommandState ComputeCommandState(const TWindowState& w) {
  const TSourceState& s = w.Source;
  TCommandState c;
  SetChecks(c, w);
  c["mnuHistory"].Enabled = !SomethingOpen(s) || !s.IsHistoryTable;
  c["mnuClose"].Enabled = OpenOrConnected(s);
  // Exclusive and Read Only are opening options, so they change only while nothing is open or
  // connected.
  c["mnuExclusive"].Enabled = !OpenOrConnected(s);
  c["mnuReadOnly"].Enabled = !OpenOrConnected(s);
  SetImport(c, w);
  SetExport(c, w);
  SetMaintenance(c, w);
  c["mnuErrorInfo"].Enabled = w.ErrorPending;
  return c;
}

TCommandState ComputeLocalMenu(const TLocalMenuInput& in, const TWindowState& w,
                               const TCommandState& menu) {
  TCommandState c;
  // Tree commands apply only to a focused tree with a non-field node selected.
  bool treeActive =
      in.TreeFocused && in.SelectedKind != TNodeKind::Field && in.SelectedKind != TNodeKind::None;
  for (const char* name : {"mnuExpand", "mnuCollapse", "mnuRefresh", "mnuOpen2", "mnuClose2"})
    c[name].Visible = treeActive;
  c["mnuUpLevel"].Visible = treeActive && in.TreeShown && !in.NetworkRoot;
  c["mnuExpand"].Enabled = in.SelectedHasChildren && !in.SelectedExpanded;
  c["mnuCollapse"].Enabled = in.SelectedExpanded;
  c["mnuUpLevel"].Enabled = !OpenOrConnected(w.Source);
  c["mnuRefresh"].Enabled = in.RefreshAllowed;
  c["mnuOpen2"].Enabled = InSet(TNodeSet::Openable, in.SelectedKind) && !in.SelectedActive;
  c["mnuClose2"].Enabled = in.CloseAllowed;

  c["mnuSqlClear"] = {!in.SqlMemoEmpty, false, in.SqlMemoFocused};
  for (const char* name : {"mnuSqlTmplSel", "mnuSqlTmplIns", "mnuSqlTmplUpd", "mnuSqlTmplDel"})
    c[name] = {in.SqlMemoEmpty, false, in.SqlMemoFocused};

  bool hide = w.Source.DataSetOpen && in.Browsing;
  bool sort = hide && in.ScalarFieldSelected;
  const bool navigator = w.NavigatorAvailable;
  c["mnuHide"] = {hide && navigator, false, in.GridFocused};
  c["mnuFilter"] = {hide && navigator, false, in.GridFocused};
  c["mnuSize"] = {hide && MultiSelectEnabled(w.Source), false, in.GridFocused};
  c["mnuSort"] = {sort && navigator, false, in.GridFocused};
  c["mnuFind"] = {sort && navigator, false, in.GridFocused};
  // Deletion marks belong to xBase tables; a marked record offers Recall instead of Delete.
  const bool mark = hide && w.Source.Kind == TSourceKind::XBase && !w.Source.QueryMode &&
                    !w.Source.Empty && WritableOpen(w);
  // The two items differ only in their third value, which follows the current record's deletion
  // mark.
  c["mnuDeleteRecord"] = {mark, false, in.GridFocused && !in.CurrentDeleted};
  c["mnuRecallRecord"] = {mark, false, in.GridFocused && in.CurrentDeleted};

  // The local SQL panel item copies the main menu's state, its check included, or takes a default
  // when the main state lacks that item.
  TItemState panel = menu.count("mnuSQLPanel") ? menu.at("mnuSQLPanel") : TItemState{};
  panel.Visible = in.GridFocused || (!treeActive && !in.SqlMemoFocused && !in.TreeHeldFieldNode);
  c["mnuSQLPanel2"] = panel;
  c["mnuHideHint2"].Visible = false;

  c["mnuCopy"] = {treeActive || in.GridFocused || in.SqlMemoHasSelection, false,
                  in.SomeControlFocused};
  // Paste needs clipboard text and either an SQL memo with no selection or a grid on a writable
  // data set.
  bool paste = in.ClipboardHasText && ((in.SqlMemoFocused && !in.SqlMemoHasSelection) ||
                                       (in.GridFocused && WritableOpen(w)));
  c["mnuPaste"] = {paste, false, in.SomeControlFocused};
  return c;
}

}  // namespace orvane
