/*
 * Opens a file either in the engine table `xbData` or in a read-only source data set, and keeps
 * the window's TSourceState in step with whichever data set the grid model shows. OpenFile hands
 * the request to OpenXBase or OpenOtherSource. Each of these closes the previous data sets, opens
 * the new one, fills the state, attaches the model and signals SourceOpened. Table hooks and the
 * model's current-row signal all lead to DataSetMoved, which rebuilds the state. The SQL
 * connection in FSql outlives the data sets: AfterOpen connects it, RunSqlSelect swaps a query
 * result in for the table, and CloseAll drops it.
 */
#include "viewer/xbase_opener.h"

#include <filesystem>

#include "engine/core/code_page.h"
#include "engine/core/file.h"
#include "export/export_values.h"
#include "export/schema_ini.h"
#include "viewer/error_rules.h"
#include "viewer/grid_columns.h"
#include "viewer/sql_text.h"
#include "viewer/status_texts.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// Groups the reader file kinds into the window's source kinds: CSV and TAB are both Text, and both
// XML readers count as Xml.
TSourceKind WindowKind(TSourceFileKind kind) {
  switch (kind) {
    case TSourceFileKind::Csv:
    case TSourceFileKind::Tab:
      return TSourceKind::Text;
    case TSourceFileKind::Html:
      return TSourceKind::Html;
    case TSourceFileKind::DataPacket:
    case TSourceFileKind::AdoXml:
      return TSourceKind::Xml;
    case TSourceFileKind::Cds:
      return TSourceKind::Cds;
    case TSourceFileKind::None:
      break;
  }
  return TSourceKind::Other;
}

std::string SourceDriverText(TSourceFileKind kind) {
  switch (kind) {
    case TSourceFileKind::DataPacket:
      return "{dbX: Borland Data Packet XML}";
    case TSourceFileKind::Cds:
      return "{dbX: Borland Client Data Set}";
    case TSourceFileKind::AdoXml:
      return "{ADO: OrvaneDBF.Text for XML}";
    default:
      return "{ADO: OrvaneDBF.Text for Text}";
  }
}

}  // namespace

// Every hook of the table and the model's current-row signal lead into DataSetMoved, so edits,
// posts, deletes and moves all refresh the same state.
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
  // Tells the grid whether the current row is deleted. This is checked only while the model shows
  // the engine table, never a source or a query.
  FModel->RowDeleted = [this] { return FModel->DataSet() == FTable.get() && FTable->IsDeleted(); };
  FModel->OnError = [this](const std::string& text) {
    if (Events()) Events()->SourceError(text);
  };
}

TXBaseOpener::~TXBaseOpener() {
  // Detaches the model so that it holds no data set pointer while the owned data sets are
  // destroyed.
  FModel->Attach(nullptr);
}

std::string TXBaseOpener::XBaseDriverText() {
  return std::string("{xBase ") + (AnsiCodePage() == 1251 ? "\u0431\u0435\u0437" : "without") +
         " SQL} ";
}

void TXBaseOpener::OpenFile(const TOpenRequest& request) {
  // The switches are kept from the request, because ConnectSql and the state read them after this
  // call returns.
  FTextReaders = request.TextReaders;
  FSqlBackEnd = request.SqlBackEnd;
  TSecondExt ext2 = request.Ext2;
  // xBase detection comes first, so a file that passes IsXBaseFile never reaches the text, HTML or
  // XML readers.
  if (IsXBaseFile(request.Path, ext2)) {
    OpenXBase(request);
    return;
  }
  if (SourceFileKindOfPath(request.Path) != TSourceFileKind::None) OpenOtherSource(request);
  // Any other file opens nothing: the window stays empty.
}

void TXBaseOpener::OpenOtherSource(const TOpenRequest& request) {
  CloseDataSets();
  const TSourceFileKind kind = SourceFileKindOfPath(request.Path);
  // This check throws before SCHEMA.INI is touched, so a refused file leaves no section behind.
  if (!FTextReaders && (IsTextKind(kind) || kind == TSourceFileKind::Html))
    throw EViewerError(request.Path + ": the text readers are switched off in Options");
  if (IsTextKind(kind) || kind == TSourceFileKind::Html)
    EnsureSchemaIniSection(request.Path, kind == TSourceFileKind::Html,
                           kind == TSourceFileKind::Tab, request.NoHeader, request.TextSettings);
  FSource = CreateSourceDataSet(kind, request.Path);
  FSource->SetName(kind == TSourceFileKind::DataPacket || kind == TSourceFileKind::Cds ? "cdsData"
                                                                                       : "adoData");
  auto moved = [this](TDataSet&) { DataSetMoved(); };
  FSource->AfterScroll = moved;
  try {
    // On a failed open the source is released so that OpenDataSet cannot report a half-opened set.
    // Only ADO XML errors get the format message in front; other kinds rethrow unchanged.
    FSource->Open();
  } catch (const std::exception& e) {
    FSource.reset();
    if (kind == TSourceFileKind::AdoXml)
      throw EViewerError(FTexts.Message("ovErrFormat") + "\r" + e.what());
    throw;
  }
  // True marks the set read-only for number formatting, since sources are never editable.
  ApplyNumberFormats(*FSource, true);
  FState = TSourceState();
  FState.Kind = WindowKind(kind);
  FState.DataSetOpen = true;
  FState.TextReaders = FTextReaders;
  FState.AdoAvailable = true;
  // Data packets and .CDS files are not ADO tables, so only text, HTML and ADO XML mark
  // AdoTableOpen.
  FState.AdoTableOpen = kind != TSourceFileKind::DataPacket && kind != TSourceFileKind::Cds;
  FState.DisplayName = fs::path(request.Path).filename().string();
  if (IsTextKind(kind) || kind == TSourceFileKind::Html)
    FState.DisplayName += " : " + SourceTableReference(kind, request.Path);
  FState.BaseName = MakeSafeName(FState.DisplayName);
  FState.DriverText = SourceDriverText(kind);
  FModel->Attach(FSource.get());
  RefreshSourceState();
  SelectColumn(0);
  if (Events()) Events()->SourceOpened();
}

TDataSet* TXBaseOpener::OpenDataSet() const {
  // When the engine table is active it is preferred over a source. A SQL query is not considered
  // here.
  if (FTable->Active()) return FTable.get();
  if (FSource && FSource->Active()) return FSource.get();
  return nullptr;
}

void TXBaseOpener::RefreshSourceState() {
  FState.Editing = false;
  FState.Empty = FSource->IsEmpty();
  FState.CanModify = false;
  // Sources have no insertion row, so the record info is "<recNo>-<count>" or "0-0".
  FState.RecordInfo = RecordInfoText(FSource->RecNo(), FSource->RecordCount(), false);
}

void TXBaseOpener::OpenXBase(const TOpenRequest& request) {
  CloseDataSets();
  const fs::path path(request.Path);
  // Only a non-empty path is compared, so an empty history setting never matches.
  const bool history = !request.Path.empty() && !request.HistoryTable.empty() &&
                       SameFile(request.Path, request.HistoryTable);
  FTable->SetDatabaseName(path.parent_path().string());
  FTable->SetTableName(path.filename().string());
  // The history table is the program's own: never exclusive, never written from the grid.
  FTable->SetReadOnly(request.ReadOnly || history);
  FTable->SetExclusive(request.Exclusive && !history);
  FTable->Interactive = request.Interactive;
  FTable->DeferIndexSelection = request.DeferIndexSelection;
  FTable->SetUseDeleted(request.ShowDeleted);
  FTable->AutoOpenIndexes = true;
  FTable->Open();  // an error leaves the table closed and goes to the window
  std::string indexError;
  // An index failure does not throw. The table opens anyway, and the error is read back here.
  if (FTable->IndexError()) {
    // No other driver can show the table with its indexes: it is shown read-only without them.
    indexError = FTable->IndexErrorText();
    FTable->Close();
    FTable->SetReadOnly(true);
    FTable->AutoOpenIndexes = false;
    // AutoOpenIndexes is set back to true on both paths, so the next table tries its indexes again
    // even when the reopen throws.
    try {
      FTable->Open();
    } catch (...) {
      FTable->AutoOpenIndexes = true;
      throw;
    }
    FTable->AutoOpenIndexes = true;
  }
  AfterOpen(request.Path, history, !indexError.empty());
  // The index error is reported after AfterOpen, so the window already shows the read-only table
  // when the message arrives.
  if (!indexError.empty() && Events()) Events()->SourceError(indexError);
}

void TXBaseOpener::AfterOpen(const std::string& path, bool history, bool fallbackFailed) {
  // Number formats treat the table as read-only whenever the engine refuses changes, as after the
  // fallback or for the history table.
  ApplyNumberFormats(*FTable, !FTable->CanModify());
  FState = TSourceState();
  FState.Kind = TSourceKind::XBase;
  FState.DataSetOpen = true;
  FState.EngineOpen = !fallbackFailed;
  FState.FallbackFailed = fallbackFailed;
  FState.IsHistoryTable = history;
  FState.InDatabaseContainer = FTable->IsInDatabase();
  // The text, HTML and XML readers are built in: every import kind can feed the table
  // unless the text readers are switched off.
  FState.TextReaders = FTextReaders;
  FState.AdoAvailable = true;
  FState.DisplayName = fs::path(path).filename().string();
  FState.BaseName = MakeSafeName(FState.DisplayName);
  // The connection must be settled before the driver text, which depends on whether FSql exists.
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
  if (FSource && FSource->Active()) RefreshSourceState();
  if (!FTable->Active()) return;
  const TDataSetState state = FTable->State();
  FState.Editing = state == TDataSetState::dsEdit || state == TDataSetState::dsInsert;
  FState.Empty = FTable->IsEmpty();
  FState.CanModify = FTable->CanModify();
  const int order = FTable->CurrentIndexNo();
  TTableInfoFacts facts;
  facts.TableType = FTable->TableTypeName();
  facts.RecordLength = FTable->RecordLength();
  facts.FieldCount = FTable->FieldDescCount();
  facts.CodePage = FTable->CodePage();
  facts.LanguageByte = FTable->LanguageDriver();
  // Without an order the collation of the first tag is the one seeks and ranges would use.
  facts.Collation = FTable->IndexCollation(order != 0 ? order : 1);
  facts.IndexTag = FTable->IndexTagName(order);
  facts.OrderFiltered = FTable->IndexHasFor(order);
  facts.DataSetFiltered = FTable->Filtered();
  FState.TableInfo = TableInfoText(facts, FTexts);
  // While a record is being inserted, the record info reads "0-0".
  FState.RecordInfo =
      RecordInfoText(FTable->RecNo(), FTable->RecordCount(), state == TDataSetState::dsInsert);
}

void TXBaseOpener::DataSetMoved() {
  // Moves made by the grid model itself are ignored while it is busy, and nothing is refreshed
  // when no table or source is open.
  if (FModel->Busy() || OpenDataSet() == nullptr) return;
  RefreshState();
  if (Events()) Events()->SourceScrolled();
}

void TXBaseOpener::SelectColumn(int column) {
  TField* field = FModel->ColumnField(column);
  if (field == nullptr) {
    FState.FieldInfo.clear();
    return;
  }
  // Sources other than the engine's table (text files, query results) tell the type by name.
  if (!FTable->Active()) {
    FState.FieldInfo =
        std::string(FieldTypeName(field->DataType())) + "(" + std::to_string(field->Size()) + ")";
    return;
  }
  const std::string& name = field->FieldName();
  FState.FieldInfo = std::string(1, FTable->FieldTypeByName(name)) + "(" +
                     std::to_string(FTable->FieldLengthByName(name)) + "," +
                     std::to_string(FTable->FieldDecimalsByName(name)) + ")";
}

void TXBaseOpener::CloseDataSets() {
  // Whether anything was open is taken before closing, so SourceClosed fires only when a data set
  // or a query was actually shown.
  const bool wasOpen = OpenDataSet() != nullptr || FQuery != nullptr;
  FModel->Attach(nullptr);
  FTable->Close();
  FQuery.reset();
  FSource.reset();
  const bool connected = FSql != nullptr;
  FState = TSourceState();
  // The state is reset, but it still reports a connection that survives the close, along with its
  // driver text.
  FState.Connected = FState.AdoConnected = connected;
  if (connected) FState.DriverText = kSqlDriverText;
  if (wasOpen && Events()) Events()->SourceClosed();
}

void TXBaseOpener::CloseAll() {
  CloseDataSets();
  FSql.reset();
  // The state is cleared again after FSql is gone, so Connected ends false.
  FState = TSourceState();
}

// The connection follows the folder of the table opened last; a folder that cannot be read
// leaves the table without SQL.
void TXBaseOpener::ConnectSql(const std::string& folder) {
  if (!FSqlBackEnd) {
    FSql.reset();
    return;
  }
  // The folder gets a trailing slash, and an empty folder becomes "./". A connection to that same
  // folder is reused instead of being rebuilt.
  const std::string wanted = folder.empty() ? std::string("./") : folder + "/";
  if (FSql != nullptr && FSql->Folder() == wanted) return;
  FSql.reset();
  try {
    // If the constructor throws, FSql stays null, and the table stays open without SQL.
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
  // A table shown as "data.dbf" becomes "data.dbf : Query", and a source without a name becomes
  // just "Query".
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
      // Any pending edit is posted before the statement runs on the file. If posting throws, the
      // edit is cancelled instead.
      FTable->CheckBrowseMode();
    } catch (const std::exception&) {  // an edit that cannot be posted is dropped
      FTable->Cancel();
    }
  }
  // Returns the number of changes the back end reports for the statement.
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
  // The state is refreshed even when no edit was pending.
  RefreshState();
}

std::vector<std::string> TXBaseOpener::FieldNames() const {
  std::vector<std::string> names;
  // A query result takes precedence, because OpenDataSet never returns the query.
  const TDataSet* shown =
      FQuery != nullptr ? static_cast<const TDataSet*>(FQuery.get()) : OpenDataSet();
  if (shown == nullptr || !shown->Active()) return names;
  for (int i = 0; i < shown->FieldCount(); ++i) names.push_back(shown->Fields(i).FieldName());
  return names;
}

TxbTable* TXBaseOpener::EngineTable() {
  // Returns nullptr in query mode and while a source is open, since the table is closed then.
  return FTable && FTable->Active() ? FTable.get() : nullptr;
}

}  // namespace orvane
