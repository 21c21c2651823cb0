#include "viewer/xbase_opener.h"

#include <filesystem>

#include "dataset/xb_cursor.h"
#include "engine/core/code_page.h"
#include "engine/index/index_tag.h"
#include "export/export_values.h"
#include "viewer/error_rules.h"
#include "viewer/grid_columns.h"
#include "viewer/status_texts.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Sources of other kinds that come with their own readers.
bool OtherSourceKind(const std::string& path) {
  const std::string ext = UpperAscii(FileExtension(path));
  for (const char* known : {".CSV", ".TAB", ".HTM", ".HTML", ".XML", ".CDS"})
    if (ext == known) return true;
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

TXBaseOpener::TXBaseOpener(const TKeyedTexts& texts)
    : FTexts(texts),
      FTable(std::make_unique<TxbTable>()),
      FModel(std::make_unique<TDataSetGridModel>()) {
  FTable->SetName("xbData");
  FTable->SilentIndexErrors = true;
  auto moved = [this](TDataSet&) { DataSetMoved(); };
  FTable->AfterScroll = moved;
  FTable->AfterEdit = moved;
  FTable->AfterInsert = moved;
  FTable->AfterPost = moved;
  FTable->AfterCancel = moved;
  FTable->AfterDelete = moved;
  FModel->OnCurrentChanged = [this] { DataSetMoved(); };
  FModel->OnError = [this](const std::string& text) {
    if (Events()) Events()->SourceError(text);
  };
}

TXBaseOpener::~TXBaseOpener() {
  FModel->Attach(nullptr);
}

std::string TXBaseOpener::XBaseDriverText() {
  return std::string("{xBase ") + (AnsiCodePage() == 1251 ? "\u0431\u0435\u0437" : "without") +
         " SQL} ";
}

void TXBaseOpener::OpenFile(const TOpenRequest& request) {
  TSecondExt ext2 = request.Ext2;
  if (IsXBaseFile(request.Path, ext2)) {
    OpenXBase(request);
    return;
  }
  if (OtherSourceKind(request.Path))
    throw EViewerError(FormatText(FTexts.Message("ovMsgNotAvailable"), {request.Path}));
  // Any other file opens nothing: the window stays empty.
}

void TXBaseOpener::OpenXBase(const TOpenRequest& request) {
  CloseDataSets();
  const fs::path path(request.Path);
  const bool history = SameFile(request.Path, request.HistoryTable);
  FTable->SetDatabaseName(path.parent_path().string());
  FTable->SetTableName(path.filename().string());
  // The history table is the program's own: never exclusive, never written from the grid.
  FTable->SetReadOnly(request.ReadOnly || history);
  FTable->SetExclusive(request.Exclusive && !history);
  FTable->Interactive = request.Interactive;
  FTable->DeferIndexSelection = request.DeferIndexSelection;
  FTable->AutoOpenIndexes = true;
  FTable->Open();  // an error leaves the table closed and goes to the window
  std::string indexError;
  if (FTable->IndexError()) {
    // No other driver can show the table with its indexes: it is shown read-only without them.
    indexError = FTable->IndexErrorText();
    FTable->Close();
    FTable->SetReadOnly(true);
    FTable->AutoOpenIndexes = false;
    try {
      FTable->Open();
    } catch (...) {
      FTable->AutoOpenIndexes = true;
      throw;
    }
    FTable->AutoOpenIndexes = true;
  }
  AfterOpen(request.Path, history, !indexError.empty());
  if (!indexError.empty() && Events()) Events()->SourceError(indexError);
}

void TXBaseOpener::AfterOpen(const std::string& path, bool history, bool fallbackFailed) {
  ApplyNumberFormats(*FTable, !FTable->CanModify());
  FState = TSourceState();
  FState.Kind = TSourceKind::XBase;
  FState.DataSetOpen = true;
  FState.EngineOpen = !fallbackFailed;
  FState.FallbackFailed = fallbackFailed;
  FState.IsHistoryTable = history;
  FState.InDatabaseContainer = FTable->IsInDatabase();
  FState.DisplayName = fs::path(path).filename().string();
  FState.BaseName = MakeSafeName(FState.DisplayName);
  FState.DriverText = XBaseDriverText();
  FModel->Attach(FTable.get());
  RefreshState();
  SelectColumn(0);
  if (Events()) Events()->SourceOpened();
}

void TXBaseOpener::RefreshState() {
  if (!FTable->Active()) return;
  const TDataSetState state = FTable->State();
  FState.Editing = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
  FState.Empty = FTable->IsEmpty();
  FState.CanModify = FTable->CanModify();
  TxbTableCursor& cursor = *FTable->Cursor();
  TTableInfoFacts facts;
  facts.TableType = FTable->TableTypeName();
  facts.RecordLength = cursor.RecordLength();
  facts.FieldCount = static_cast<int>(cursor.FieldDescs().size());
  facts.CodePage = FTable->CodePage();
  facts.LanguageByte = FTable->LanguageDriver();
  facts.Collation = cursor.CurrentCollation();
  facts.IndexTag = cursor.OrderName();
  facts.OrderFiltered = cursor.Order() != nullptr && cursor.Order()->HasFor();
  facts.DataSetFiltered = FTable->Filtered();
  FState.TableInfo = TableInfoText(facts, FTexts);
  FState.RecordInfo =
      RecordInfoText(FTable->RecNo(), FTable->RecordCount(), state == TDataSetState::dsInsert);
}

void TXBaseOpener::DataSetMoved() {
  if (FModel->Busy() || !FTable->Active()) return;
  RefreshState();
  if (Events()) Events()->SourceScrolled();
}

void TXBaseOpener::SelectColumn(int column) {
  TField* field = FModel->ColumnField(column);
  if (field == nullptr || !FTable->Active()) {
    FState.FieldInfo.clear();
    return;
  }
  const std::string& name = field->FieldName();
  FState.FieldInfo = std::string(1, FTable->FieldTypeByName(name)) + "(" +
                     std::to_string(FTable->FieldLengthByName(name)) + "," +
                     std::to_string(FTable->FieldDecimalsByName(name)) + ")";
}

void TXBaseOpener::CloseDataSets() {
  const bool wasOpen = FTable->Active();
  FModel->Attach(nullptr);
  FTable->Close();
  FState = TSourceState();
  if (wasOpen && Events()) Events()->SourceClosed();
}

void TXBaseOpener::CancelEdit() {
  if (!FTable->Active()) return;
  const TDataSetState state = FTable->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) FTable->Cancel();
  RefreshState();
}

std::vector<std::string> TXBaseOpener::FieldNames() const {
  std::vector<std::string> names;
  if (!FTable->Active()) return names;
  for (int i = 0; i < FTable->FieldCount(); ++i) names.push_back(FTable->Fields(i).FieldName());
  return names;
}

TxbTable* TXBaseOpener::EngineTable() {
  return FTable && FTable->Active() ? FTable.get() : nullptr;
}

}  // namespace orvane
