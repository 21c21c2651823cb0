#include "viewer/xbase_opener.h"

#include <filesystem>

#include "dataset/xb_cursor.h"
#include "engine/core/code_page.h"
#include "engine/index/index_tag.h"
#include "export/export_values.h"
#include "viewer/error_rules.h"
#include "viewer/grid_columns.h"
#include "viewer/sql_text.h"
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
  ConnectSql(fs::path(path).parent_path().string());
  FState.Connected = FSql != nullptr;
  FState.AdoConnected = FSql != nullptr;
  FState.DriverText = FSql != nullptr ? kSqlDriverText : XBaseDriverText();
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
  const bool wasOpen = FTable->Active() || FQuery != nullptr;
  FModel->Attach(nullptr);
  FTable->Close();
  FQuery.reset();
  const bool connected = FSql != nullptr;
  FState = TSourceState();
  FState.Connected = FState.AdoConnected = connected;
  if (connected) FState.DriverText = kSqlDriverText;
  if (wasOpen && Events()) Events()->SourceClosed();
}

void TXBaseOpener::CloseAll() {
  CloseDataSets();
  FSql.reset();
  FState = TSourceState();
}

// The connection follows the folder of the table opened last; a folder that cannot be read
// leaves the table without SQL.
void TXBaseOpener::ConnectSql(const std::string& folder) {
  const std::string wanted = folder.empty() ? std::string("./") : folder + "/";
  if (FSql != nullptr && FSql->Folder() == wanted) return;
  FSql.reset();
  try {
    FSql = std::make_unique<TSqlFolder>(wanted);
  } catch (const std::exception&) {  // the table still shows; only SQL is missing
    FSql.reset();
  }
}

int TXBaseOpener::SqlDialect() const {
  return FSql != nullptr ? kDialectSqlite : kDialectNone;
}

void TXBaseOpener::RunSqlSelect(const std::string& statement) {
  if (FSql == nullptr) TSourceOpener::RunSqlSelect(statement);
  // The table gives way to the result; an exclusive open would keep SQLite from reading it.
  auto query = std::make_unique<TSqlQuery>();
  if (FTable->Active() && FTable->Exclusive()) {
    FModel->Attach(nullptr);
    FTable->Close();
  }
  query->OpenQuery(*FSql, statement);
  const std::string displayName = FState.DisplayName;
  FModel->Attach(nullptr);
  FTable->Close();
  FQuery = std::move(query);
  FState.DataSetOpen = true;
  FState.EngineOpen = false;
  FState.QueryMode = true;
  FState.CanModify = false;
  FState.Editing = false;
  FState.Empty = FQuery->IsEmpty();
  FState.DisplayName = (displayName.empty() ? std::string() : displayName + " : ") + "Query";
  FState.TableInfo.clear();
  FState.RecordInfo = RecordInfoText(FQuery->RecNo(), FQuery->RecordCount(), false);
  FModel->Attach(FQuery.get());
  SelectColumn(0);
  if (Events()) Events()->SourceOpened();
}

long long TXBaseOpener::RunSqlStatement(const std::string& statement) {
  if (FSql == nullptr) return TSourceOpener::RunSqlStatement(statement);
  const bool tableShown = FTable->Active();
  if (tableShown) {
    try {
      FTable->CheckBrowseMode();
    } catch (const std::exception&) {  // an edit that cannot be posted is dropped
      FTable->Cancel();
    }
  }
  const long long changes = FSql->Run(statement, nullptr).Changes;
  if (tableShown) {
    // The grid model keeps the rows it has shown; it reads them again after a new attach.
    FModel->Attach(nullptr);
    try {
      FTable->Refresh();
    } catch (const std::exception&) {  // the statement ran; a refresh that fails changes nothing
    }
    FModel->Attach(FTable.get());
    RefreshState();
    if (Events()) Events()->SourceScrolled();
  }
  return changes;
}

void TXBaseOpener::RefreshSqlTables() {
  if (FSql != nullptr) FSql->Refresh();
}

void TXBaseOpener::CancelEdit() {
  if (!FTable->Active()) return;
  const TDataSetState state = FTable->State();
  if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert) FTable->Cancel();
  RefreshState();
}

std::vector<std::string> TXBaseOpener::FieldNames() const {
  std::vector<std::string> names;
  const TDataSet* shown =
      FQuery != nullptr ? static_cast<const TDataSet*>(FQuery.get()) : FTable.get();
  if (!shown->Active()) return names;
  for (int i = 0; i < shown->FieldCount(); ++i) names.push_back(shown->Fields(i).FieldName());
  return names;
}

}  // namespace orvane
