// The main window's record navigator: placed above the grid, linked to the grid and to the open
// data set, and the grid's Find, Filter, Hide and Sort commands that hand over to it.

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableView>
#include <filesystem>

#include "controls/navigator.h"
#include "dataset/bookmark_list.h"
#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "dialogs/search_dialogs.h"
#include "viewer/grid_model.h"
#include "viewer/main_window.h"
#include "viewer/memo_text.h"
#include "viewer/status_bar.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

bool IsTextField(const TField* field) {
  return field != nullptr && (field->DataType() == TFieldType::ftString ||
                              field->DataType() == TFieldType::ftWideString);
}

}  // namespace

void TfmOrvane::BuildNavigator() {
  FNav = new TxbNavigator(FTexts, FNavigator);
  auto* layout = new QHBoxLayout(FNavigator);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FNav);
  layout->addStretch();
  FNav->SetShowCaption(true);
  FNav->TitleClickChain = 2;
  FNav->SetLocateGrid(FGrid, [this](int column) -> TField* {
    TDataSetGridModel* model = FOpener->GridModel();
    return model != nullptr ? model->ColumnField(column) : nullptr;
  });
  FNav->Runner = [this](const std::function<void()>& action) { RunCommand(action); };
  FNav->BeforeAction = [this](TxbNavigateBtn b) { return NavigatorBeforeAction(b); };
  FNav->OnClick = [this](TxbNavigateBtn b) { NavigatorClicked(b); };
  FNav->OnSorted = [this] { FollowNavigatorMove(TxbNavigateBtn::xbRefresh); };
  FNav->AskYesNo = [this](const std::string& text) { return FDialogs->AskYesNo(text, false); };
  FNav->ShowMessage = [this](const std::string& text) {
    FDialogs->ShowInfo(FTexts.Message("xMsgDlgInformation"), text);
  };
  FNav->SelectedRows = [this](TDataSource& source) { return SelectedRows(source); };
  FNav->ProgressStatusBar = FStatus;   // Print reports on the bar
  FNav->HandleKey(0, Qt::NoModifier);  // the shortcut texts in the hints
}

// The navigator follows the data set of the grid; an engine table asks its find and range
// questions with the search dialogs and tells the outcome in an information box.
void TfmOrvane::LinkNavigator() {
  TDataSetGridModel* model = FOpener->GridModel();
  TDataSet* dataSet = model != nullptr ? model->DataSet() : nullptr;
  FNav->SetDataSet(dataSet != nullptr && dataSet->Active() ? dataSet : nullptr);
  TxbTable* table = FOpener->EngineTable();
  if (table == nullptr) return;
  table->OnAskSearchValue = [this](const std::string& label, std::string& value) {
    value = AskSearchValue(this, label, value);
    return !value.empty();
  };
  table->OnAskKeyRange = [this](TxbKeyRangeQuestion& question) {
    return AskKeyRange(this, question);
  };
  table->OnMessage = [this](const std::string& text) {
    FDialogs->ShowInfo(FTexts.Message("xMsgDlgInformation"), text);
  };
}

// The read-only look hides the editing buttons; captions and tool tips follow the settings.
void TfmOrvane::UpdateNavigator(const TWindowState& state) {
  const bool readOnly = DataSetReadOnly(state);
  std::vector<TxbNavigateBtn> shown;
  for (int i = 0; i < kNavButtonCount; ++i) {
    const auto b = static_cast<TxbNavigateBtn>(i);
    const bool editing = b >= TxbNavigateBtn::xbInsert && b <= TxbNavigateBtn::xbCancel;
    if (!readOnly || !editing) shown.push_back(b);
  }
  FNav->SetVisibleButtons(shown);
  FNav->SetShowCaption(!state.HideCaptionChecked);
  FNav->ShowHints(!FSettings->ReadBool("HideHint"));
}

// Delete is refused on a read-only data set; Print names the workbook after the source.
bool TfmOrvane::NavigatorBeforeAction(TxbNavigateBtn b) {
  if (b == TxbNavigateBtn::xbDelete) return !DataSetReadOnly(WindowState());
  if (b == TxbNavigateBtn::xbPrint) return PrepareWorkbookName();
  return true;
}

bool TfmOrvane::PrepareWorkbookName() {
  const fs::path source(FCurrentSourcePath);
  const std::string name = (source.parent_path() / source.stem()).string();
  if (name.empty()) return true;
  FNav->XlsBookName = name + ".xlsx";
  std::error_code ec;
  return !fs::exists(FNav->XlsBookName, ec) || ConfirmOverwrite(FNav->XlsBookName);
}

void TfmOrvane::NavigatorClicked(TxbNavigateBtn b) {
  FNav->ConfirmDelete = true;
  FollowNavigatorMove(b);
}

// The grid's rows follow what the navigator did to the data set: a move by one row or to the
// first one keeps the rows read; anything else reads them again around the current record.
void TfmOrvane::FollowNavigatorMove(TxbNavigateBtn b) {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || model->DataSet() == nullptr || !model->DataSet()->Active()) return;
  TDataSet& dataSet = *model->DataSet();
  // A new record of an empty table needs a row to be typed into.
  if (dataSet.State() == TDataSetState::dsInsert) ShowNewRecordRow(*model);
  if (dataSet.State() != TDataSetState::dsBrowse) return;
  const int row = model->CurrentRow();
  // Reading the rows again resets the view's current cell; the column stays the user's.
  const int column = std::max(0, FGrid->currentIndex().column());
  bool followed = false;
  if (b == TxbNavigateBtn::xbFirst) followed = model->FollowCurrent(0);
  if (b == TxbNavigateBtn::xbPrior) followed = dataSet.Bof() || model->FollowCurrent(row - 1);
  if (b == TxbNavigateBtn::xbNext) followed = dataSet.Eof() || model->FollowCurrent(row + 1);
  if (!followed) model->Reload();
  if (model->CurrentRow() < 0) return;
  FSyncingGrid = true;
  FGrid->setCurrentIndex(model->index(model->CurrentRow(), column));
  FSyncingGrid = false;
}

bool TfmOrvane::GridScalarFieldSelected() const {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || !FGrid->currentIndex().isValid()) return false;
  const TField* field = model->ColumnField(FGrid->currentIndex().column());
  return field != nullptr && !IsMemoOrBlobType(field->DataType());
}

bool TfmOrvane::NavigatorKey(QKeyEvent* event) {
  if (!FOpener->State().DataSetOpen || !(event->modifiers() & Qt::ControlModifier)) return false;
  bool consumed = false;
  RunCommand([&] { consumed = FNav->HandleKey(event->key(), event->modifiers()); });
  return consumed;
}

// --- the grid's commands

// Find (F7): the pop-up search for a text field, the search dialog for others.
void TfmOrvane::mnuFindClick() {
  TDataSetGridModel* model = FOpener->GridModel();
  if (model == nullptr || !FOpener->State().DataSetOpen) return;
  const TField* field = model->ColumnField(std::max(0, FGrid->currentIndex().column()));
  if (IsTextField(field))
    FNav->ClickAlternate(TxbNavigateBtn::xbFind);
  else
    FNav->ClickNormal(TxbNavigateBtn::xbFind);
}

// Filter: an engine table offers its expression filter (as if Alt were held on the button).
void TfmOrvane::mnuFilterClick() {
  const bool table = FOpener->EngineTable() != nullptr;
  FNav->ClickNormal(TxbNavigateBtn::xbFilter, table ? Qt::AltModifier : Qt::NoModifier);
}

void TfmOrvane::mnuHideClick() {
  FNav->ClickAlternate(TxbNavigateBtn::xbFilter);
}

void TfmOrvane::mnuSortClick() {
  if (!FGrid->currentIndex().isValid()) return;
  FNav->SortByColumn(FGrid->currentIndex().column());
}

}  // namespace orvane
