// TxbNavigator: what the buttons do (normal and alternate actions) and the sort by a column.

#include <QHeaderView>
#include <QMessageBox>
#include <QString>
#include <QTableView>

#include "controls/navigator.h"
#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "dataset/dataset.h"
#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "dialogs/progress_window.h"
#include "dialogs/search_dialogs.h"
#include "engine/core/text.h"
#include "export/excel_export.h"
#include "export/export_values.h"
#include "settings/keyed_texts.h"

namespace orvane {
namespace {

// Field types the sort, find and filter commands work on: text, numbers, dates, logicals.
bool IsScalarField(const TField& field) {
  // Memo, wide memo, blob and unknown types are refused; every other type counts as scalar.
  switch (field.DataType()) {
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftUnknown:
      return false;
    default:
      return true;
  }
}

// The field a command acts on: a lookup field stands for its key field; other calculated
// fields for none.
TField* KeyFieldOf(TField* field) {
  if (field == nullptr) return nullptr;
  // The key is looked up by the lookup field's KeyFields name on its own dataset; a name that is
  // not found gives nullptr.
  if (field->FieldKind() == TFieldKind::fkLookup && field->DataSet() != nullptr)
    return field->DataSet()->FindField(field->KeyFields());
  return field->FieldKind() == TFieldKind::fkData ? field : nullptr;
}

// The forms of a filter text tried in turn: as typed, each word capitalised, lower, upper.
std::vector<std::string> FilterVariants(const std::string& text) {
  const QString typed = QString::fromStdString(text);
  // Example: "new york-city" gives "new york-city", "New York-City", "new york-city" and "NEW
  // YORK-CITY"; equal forms are tried again.
  QString proper = typed.toLower();
  bool wordStart = true;
  for (QChar& c : proper) {
    // Letters and digits continue a word; any other character starts a new one, so only a
    // character after a space or punctuation becomes upper case.
    if (c.isLetterOrNumber()) {
      if (wordStart) c = c.toUpper();
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return {text, proper.toStdString(), typed.toLower().toStdString(), typed.toUpper().toStdString()};
}

// The field types a workbook of a table takes; system fields of Visual FoxPro are left out.
bool PrintableTable(TxbTable& table) {
  for (int i = 0; i < table.FieldCount(); ++i) {
    const TField& field = table.Fields(i);
    // One data field of unknown type makes the whole table unprintable; calculated and lookup
    // fields are not checked.
    if (field.FieldKind() == TFieldKind::fkData && field.DataType() == TFieldType::ftUnknown)
      return false;
  }
  return true;
}

// Leaves the dataset's events and controls quiet for the guard's life.
class TQuietDataSet {
 public:
  // The destructor re-enables controls even when the guarded code throws.
  explicit TQuietDataSet(TDataSet& dataSet) : FDataSet(dataSet) { FDataSet.DisableControls(); }
  ~TQuietDataSet() { FDataSet.EnableControls(); }
  TQuietDataSet(const TQuietDataSet&) = delete;
  TQuietDataSet& operator=(const TQuietDataSet&) = delete;

 private:
  TDataSet& FDataSet;
};

}  // namespace

void TxbNavigator::Run(TxbNavigateBtn b, bool alternate, Qt::KeyboardModifiers modifiers) {
  TDataSet* dataSet = DataSet();
  // A missing or closed dataset or a button whose computed state is off makes the call do nothing,
  // whatever ShowButtonStates shows.
  if (dataSet == nullptr || !dataSet->Active() || !FStates[Index(b)]) return;
  // The grid takes the focus before BeforeAction, so any dialog it opens returns focus to the
  // grid.
  FocusGrid();
  if (BeforeAction && !BeforeAction(b)) return;
  // Every command after Last may change or reorder the records, so the remembered first and last
  // records are forgotten.
  if (b > TxbNavigateBtn::xbLast) FBofMark = FEofMark = TBookmark();
  // The guard's destructor runs when Run leaves, normally or through an exception from the action.
  struct TAfter {
    TxbNavigator& Owner;
    TxbNavigateBtn B;
    ~TAfter() {
      // OnClick runs also after a failed action; its own failure must not hide that one.
      try {
        if (Owner.OnClick) Owner.OnClick(B);
      } catch (const std::exception&) {
      }
      // The focus goes back to the grid after the action, since a dialog may have taken it.
      Owner.FocusGrid();
    }
  } after{*this, b};
  if (alternate)
    AlternateAction(b, *dataSet);
  else
    NormalAction(b, *dataSet, modifiers);
}

void TxbNavigator::NormalAction(TxbNavigateBtn b, TDataSet& dataSet,
                                Qt::KeyboardModifiers modifiers) {
  switch (b) {
    case TxbNavigateBtn::xbFirst:
      return dataSet.First();
    case TxbNavigateBtn::xbPrior:
      return dataSet.Prior();
    case TxbNavigateBtn::xbNext:
      return dataSet.Next();
    case TxbNavigateBtn::xbLast:
      return dataSet.Last();
    case TxbNavigateBtn::xbInsert:
      return dataSet.Insert();
    case TxbNavigateBtn::xbEdit:
      return dataSet.Edit();
    case TxbNavigateBtn::xbDelete:
      return DeleteAction(dataSet, modifiers);
    case TxbNavigateBtn::xbPost:
      return dataSet.Post();
    case TxbNavigateBtn::xbCancel:
      return dataSet.Cancel();
    case TxbNavigateBtn::xbFind:
      // An assigned OnFindClick, OnFilterClick or OnPrintClick replaces the built-in command
      // entirely.
      return OnFindClick ? OnFindClick(dataSet) : FindAction(dataSet);
    case TxbNavigateBtn::xbFilter:
      return OnFilterClick ? OnFilterClick(dataSet) : FilterAction(dataSet, modifiers);
    case TxbNavigateBtn::xbPrint:
      return OnPrintClick ? OnPrintClick(dataSet) : PrintAction(dataSet);
    case TxbNavigateBtn::xbRefresh:
      try {
        dataSet.Refresh();
      } catch (const std::exception&) {  // a refresh that fails leaves the records shown
      }
      return;
  }
}

void TxbNavigator::AlternateAction(TxbNavigateBtn b, TDataSet& dataSet) {
  switch (b) {
    case TxbNavigateBtn::xbInsert:
      return OnInsertRightClick ? OnInsertRightClick(dataSet) : DuplicateRecord(dataSet);
    case TxbNavigateBtn::xbFind:
      if (OnFindRightClick) return OnFindRightClick(dataSet);
      return PopupSearch(dataSet);
    case TxbNavigateBtn::xbFilter:
      if (OnFilterRightClick) return OnFilterRightClick(dataSet);
      return ChooseFields(dataSet);
    case TxbNavigateBtn::xbPrint:
      // Print and Refresh have no built-in alternate action; only their events run. Other buttons
      // do nothing.
      if (OnPrintRightClick) OnPrintRightClick(dataSet);
      return;
    case TxbNavigateBtn::xbRefresh:
      if (OnRefreshRightClick) OnRefreshRightClick(dataSet);
      return;
    default:
      return;
  }
}

// Shift held: no question, and ConfirmDelete stays off until the next Delete without Shift.
void TxbNavigator::DeleteAction(TDataSet& dataSet, Qt::KeyboardModifiers modifiers) {
  ConfirmDelete = !(modifiers & Qt::ShiftModifier);
  std::unique_ptr<TBookmarkList> rows = TakeSelectedRows();
  if (rows != nullptr) {
    // Several selected rows are deleted together after a single question.
    if (ConfirmDelete && !Ask(FTexts.Message("xBtnDeleteAllRecordQuest"))) return;
    rows->Delete();
    return;
  }
  if (ConfirmDelete && !Ask(FTexts.Message("xBtnDeleteRecordQuestion"))) return;
  dataSet.Delete();
}

void TxbNavigator::FindAction(TDataSet& dataSet) {
  if (auto* table = dynamic_cast<TxbTable*>(&dataSet)) {
    // A table searches through its own FindInField in the selected field, an empty name when there
    // is none; the sort marker follows only a find that succeeds with a column known.
    const int column = SelectedColumn();
    if (table->FindInField(SelectedFieldName()) && column >= 0)
      SetSortMarker(column, table->IndexIsAscending(table->CurrentIndexNo()));
    return;
  }
  TField* shown = FGrid != nullptr ? SelectedField() : LocateField;
  // Neither a grid nor LocateField: the navigator raises the error kMsgNavLocateMissing.
  if (FGrid == nullptr && LocateField == nullptr) DatabaseError(kMsgNavLocateMissing);
  TField* field = KeyFieldOf(shown);
  // A calculated field, a lookup without its key field, or a memo or blob field ends the command
  // silently.
  if (field == nullptr || !IsScalarField(*field)) return;
  // The prompt shows the displayed field's label but proposes the key field's current value, since
  // the search runs on the key.
  const std::string value = AskSearchValue(this, shown->DisplayLabel(), field->AsString());
  // An empty answer is taken as cancel.
  if (value.empty()) return;
  const TLocateOptions options{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey};
  if (!dataSet.Locate(field->FieldName(), {TValue(value)}, options)) Tell(kMsgSearchNotFound);
}

void TxbNavigator::FilterAction(TDataSet& dataSet, Qt::KeyboardModifiers modifiers) {
  if (auto* table = dynamic_cast<TxbTable*>(&dataSet)) {
    if (modifiers & Qt::AltModifier) return ExpressionFilter(dataSet);
    const int column = SelectedColumn();
    if (table->RangeByField(SelectedFieldName()) && column >= 0)
      SetSortMarker(column, table->IndexIsAscending(table->CurrentIndexNo()));
    return;
  }
  // On other datasets Filter toggles: with a filter on it is switched off, and the cursor goes to
  // the first record.
  if (dataSet.Filtered()) {
    dataSet.SetFiltered(false);
    dataSet.First();
    return;
  }
  std::string text;
  // Options are set before the dialog, so the filter the user types is applied without regard to
  // case.
  dataSet.SetFilterOptions({TFilterOption::foCaseInsensitive});
  if (!AskFilterText(dataSet, static_cast<int>(TFilterDialect::Client), text)) return;
  try {
    dataSet.SetFilterText(text);
    dataSet.SetFiltered(true);
  } catch (const std::exception& error) {
    // A text the dataset rejects leaves it unfiltered and is raised again with the dataset's
    // message appended.
    DatabaseError(std::string(kMsgFilterInvalid) + "\n" + error.what());
  }
}

// A table's xBase filter expression: switched off again when one is on; otherwise asked for
// and tried as typed and in three letter cases until one leaves records.
void TxbNavigator::ExpressionFilter(TDataSet& dataSet) {
  if (dataSet.Filtered()) {
    // The current record is remembered before unfiltering and restored afterwards, when a bookmark
    // exists.
    const TBookmark current = dataSet.GetBookmark();
    dataSet.SetFiltered(false);
    if (!current.empty()) dataSet.GotoBookmark(current);
    return;
  }
  dataSet.SetFilterOptions({TFilterOption::foCaseInsensitive});
  std::string text;
  if (!AskFilterText(dataSet, static_cast<int>(TFilterDialect::xBase), text)) return;
  try {
    // The first variant that leaves records stays active; when none does, the dataset is
    // unfiltered at the first record.
    if (TryFilterVariants(dataSet, text)) return;
    dataSet.First();
    Tell(kMsgFilterEmpty);
  } catch (const std::exception& error) {
    // A failing expression also leaves the dataset unfiltered before the message is shown.
    dataSet.SetFiltered(false);
    Tell(std::string(kMsgFilterInvalid) + "\n" + error.what());
  }
}

bool TxbNavigator::TryFilterVariants(TDataSet& dataSet, const std::string& text) {
  for (const std::string& variant : FilterVariants(text)) {
    dataSet.SetFilterText(variant);
    dataSet.SetFiltered(true);
    dataSet.First();
    if (!dataSet.IsEmpty()) return true;
    // An empty result is undone before the next form is tried.
    dataSet.SetFiltered(false);
  }
  return false;
}

void TxbNavigator::PrintAction(TDataSet& dataSet) {
  if (!dataSet.Active() || dataSet.IsEmpty()) {
    Tell(kMsgNavDataSetEmpty);
    return;
  }
  auto* table = dynamic_cast<TxbTable*>(&dataSet);
  // A table with a field of unknown type raises kMsgUnsupportedFieldType rather than writing a
  // workbook.
  if (table != nullptr && !PrintableTable(*table)) DatabaseError(kMsgUnsupportedFieldType);
  std::string file = XlsBookName;
  if (file.empty()) file = table != nullptr ? table->TableName() : dataSet.Name();
  const TBookmark current = dataSet.GetBookmark();
  // Only a selection of more than one row limits the export; otherwise every record is written.
  std::unique_ptr<TBookmarkList> rows = TakeSelectedRows();
  TfrmProgress progress(window(),
                        AskYesNo ? TfrmProgress::TAskEvent(AskYesNo) : TfrmProgress::TAskEvent());
  progress.UseStatusBar(ProgressStatusBar);
  TExportOptions options;
  options.Selection = rows.get();
  options.Progress = &progress;
  TExcelOptions excel;
  excel.Title = XlsCaption;
  ExportToExcel(&dataSet, file, excel, options);
  // The name used is kept, so the next Print writes the same workbook.
  XlsBookName = file;
  // The export moves through the records, so the record current before it is restored.
  if (!current.empty()) dataSet.GotoBookmark(current);
}

// The alternate Insert: a new record holding the current record's values, left to be posted.
void TxbNavigator::DuplicateRecord(TDataSet& dataSet) {
  if (dataSet.IsEmpty()) return;
  // Values are read before Append, since after it the fields belong to the new record; only data
  // fields are copied.
  std::vector<std::pair<TField*, TValue>> values;
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    TField& field = dataSet.Fields(i);
    if (field.FieldKind() == TFieldKind::fkData) values.emplace_back(&field, field.Value());
  }
  try {
    dataSet.Append();
    for (auto& [field, value] : values) {
      try {
        field->SetValue(value);
      } catch (const std::exception&) {  // a read-only or counter field keeps its new value
      }
    }
  } catch (const std::exception&) {  // a dataset that takes no record stays as it is
  }
}

void TxbNavigator::PopupSearch(TDataSet& dataSet) {
  if (FGrid == nullptr) return;
  const int column = SelectedColumn();
  TField* field = SelectedField();
  // Only data fields of string or wide string type can be searched this way; anything else ends
  // the command silently.
  if (field == nullptr || field->FieldKind() != TFieldKind::fkData ||
      (field->DataType() != TFieldType::ftString && field->DataType() != TFieldType::ftWideString))
    return;
  // While the flag is set, SortByColumn neither hands Alt or Shift to GridTitleClick nor switches
  // an existing order back off; the guard clears it even on failure.
  FPopupRunning = true;
  struct TEnd {
    bool& Flag;
    ~TEnd() { Flag = false; }
  } end{FPopupRunning};
  // The records are first ordered by the searched column, so the search runs in that order.
  SortByColumn(column);
  const QModelIndex cell = FGrid->currentIndex();
  QRect rect = FGrid->visualRect(cell);
  // The cell's rectangle is in viewport coordinates; shifting by the viewport's position places
  // the pop-up over the cell in grid coordinates.
  rect.translate(FGrid->viewport()->pos());
  RunPopupSearch(FGrid, field->AsString(), field->FieldName(), dataSet, rect);
  FGrid->setFocus();
}

// The alternate Filter: back to natural order (markers cleared), then the visible fields.
void TxbNavigator::ChooseFields(TDataSet& dataSet) {
  if (FGrid == nullptr) return;
  if (auto* table = dynamic_cast<TxbTable*>(&dataSet)) {
    // The index is dropped with controls disabled, so the grid is not redrawn during the switch.
    TQuietDataSet quiet(dataSet);
    table->SetIndexName("");
  }
  ClearSortMarkers();
  ChooseVisibleFields(FGrid, dataSet, SelectedFieldName());
}

void TxbNavigator::SortByColumn(int column, Qt::KeyboardModifiers modifiers) {
  // Alt or Shift on a title click hands the click to GridTitleClick alone, with no sort.
  if (!FPopupRunning && (modifiers & (Qt::AltModifier | Qt::ShiftModifier))) {
    if (GridTitleClick) GridTitleClick(column);
    return;
  }
  TDataSet* dataSet = DataSet();
  // Sorting happens only in browse state, with a grid and a column-to-field function.
  if (FGrid == nullptr || dataSet == nullptr || !dataSet->Active() ||
      dataSet->State() != TDataSetState::dsBrowse || !FColumnField)
    return;
  TField* field = KeyFieldOf(FColumnField(column));
  if (field == nullptr || !IsScalarField(*field)) return;
  // The current cell moves to the clicked column on the same row, so Find and Filter then act on
  // it.
  if (FGrid->currentIndex().isValid() && FGrid->currentIndex().column() != column)
    FGrid->setCurrentIndex(FGrid->model()->index(FGrid->currentIndex().row(), column));
  if (TitleClickChain == 1 && !FPopupRunning && GridTitleClick) GridTitleClick(column);
  if (auto* table = dynamic_cast<TxbTable*>(dataSet)) {
    TQuietDataSet quiet(*dataSet);
    // Example: an index expression "upper(name)" becomes "UPPER(NAME)" and then "NAME" once every
    // "UPPER(" and ")" is removed; a click on field NAME then finds that order already active.
    std::string key = UpperText(table->IndexExpression(table->CurrentIndexNo()));
    for (const char* cut : {"UPPER(", ")"})
      for (size_t at = key.find(cut); at != std::string::npos; at = key.find(cut))
        key.erase(at, std::string(cut).size());
    // A second click on the sorted column returns the table to natural order; the pop-up search
    // keeps the existing order instead.
    if (!key.empty() && SameText(key, field->FieldName())) {
      if (!FPopupRunning) {
        table->SetIndexName("");
        ClearSortMarkers();
      }
    } else if (table->SortByField(field->FieldName())) {
      SetSortMarker(column, table->IndexIsAscending(table->CurrentIndexNo()));
    }
    // The new order invalidates the remembered first and last records, and the cursor goes to the
    // first record.
    FBofMark = FEofMark = TBookmark();
    table->First();
  }
  if (TitleClickChain == 2 && GridTitleClick) GridTitleClick(column);
  if (OnSorted) OnSorted();
}

// --- helpers

void TxbNavigator::FocusGrid() {
  if (FGrid != nullptr && FGrid->isVisible() && FGrid->isEnabled()) FGrid->setFocus();
}

int TxbNavigator::SelectedColumn() const {
  // With a grid but no current cell, column 0 is used; without a grid the answer is -1.
  if (FGrid == nullptr || !FGrid->currentIndex().isValid()) return FGrid != nullptr ? 0 : -1;
  return FGrid->currentIndex().column();
}

TField* TxbNavigator::SelectedField() const {
  const int column = SelectedColumn();
  return column >= 0 && FColumnField ? FColumnField(column) : nullptr;
}

std::string TxbNavigator::SelectedFieldName() const {
  // Without a grid the name is LocateField's, or empty when that is unset too.
  TField* field = FGrid != nullptr ? SelectedField() : LocateField;
  return field != nullptr ? field->FieldName() : std::string();
}

void TxbNavigator::SetSortMarker(int column, bool ascending) {
  if (FGrid == nullptr) return;
  QHeaderView* header = FGrid->horizontalHeader();
  header->setSortIndicatorShown(true);
  header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TxbNavigator::ClearSortMarkers() {
  if (FGrid == nullptr) return;
  QHeaderView* header = FGrid->horizontalHeader();
  // Column -1 removes the indicator from every section before it is hidden.
  header->setSortIndicator(-1, Qt::AscendingOrder);
  header->setSortIndicatorShown(false);
}

bool TxbNavigator::AskFilterText(TDataSet& dataSet, int dialect, std::string& text) {
  if (AskFilter) return AskFilter(dataSet, dialect, text, SelectedFieldName());
  return BuildSqlFilter(this, dataSet, static_cast<TFilterDialect>(dialect), text,
                        SelectedFieldName());
}

// The grid's selection when it holds several records; nullptr otherwise.
std::unique_ptr<TBookmarkList> TxbNavigator::TakeSelectedRows() {
  if (!SelectedRows) return nullptr;
  std::unique_ptr<TBookmarkList> rows = SelectedRows(*FSource);
  // A single selected row counts as no selection, so Delete and Print act on the current record
  // only.
  return rows != nullptr && rows->Count() > 1 ? std::move(rows) : nullptr;
}

void TxbNavigator::Tell(const std::string& text) {
  if (ShowMessage)
    ShowMessage(text);
  else
    QMessageBox::information(this, QString(), QString::fromStdString(text));
}

bool TxbNavigator::Ask(const std::string& question) {
  if (AskYesNo) return AskYesNo(question);
  return QMessageBox::question(this, QString(), QString::fromStdString(question)) ==
         QMessageBox::Yes;
}

}  // namespace orvane
