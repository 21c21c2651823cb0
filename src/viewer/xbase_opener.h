#pragma once
// TXBaseOpener: the window's opener of sources. xBase tables (".DBF", the second extension, any
// table file in all-files mode) open in the engine dataset `xbData` (a TxbTable) and show in the
// grid through TDataSetGridModel; text (".CSV", ".TAB"), HTML (".HTM", ".HTML") and XML
// (".XML", ".CDS") files open read-only through their readers (sources/source_kind.h) and show
// in the same grid; any other file opens nothing.
//
// Text and HTML files: before the reader opens, the SCHEMA.INI beside the file gets a section
// for it when it has none (EnsureSchemaIniSection, with the request's text settings); an
// existing section is never changed. The display name is the file name, " : " and the table
// reference (data.csv -> "data.csv : data#csv"). XML files that are no data packet are read
// as ADO XML; their errors read "Unknown data format." and a line break before the reader's
// message. Driver texts, with our readers standing in for the platform's providers:
//   text and HTML      "{ADO: OrvaneDBF.Text for Text}"
//   ADO XML            "{ADO: OrvaneDBF.Text for XML}"
//   XML data packet    "{dbX: Borland Data Packet XML}"
//   .CDS file          "{dbX: Borland Client Data Set}"
//
// Opening a table, with the code of the attempt:
//   0  opened in the engine with its indexes;
//   3  the engine raised: the error passes to the window, nothing is open;
//   1  opened, but index files failed (IndexError): there is no other driver to show the table,
//      so it is opened again read-only without indexes ("fallback failed": Indexes, Structure
//      and maintenance stay disabled) and the index error is reported to the window.
// A table named on the command line (window not visible yet) is treated the same way; its
// error is shown once the window is.
// The folder-history table opens read-only and shared whatever the checks say.
//
// Run-time options of `xbData`: SilentIndexErrors always, Interactive from the request,
// DeferIndexSelection from DbfNonCompoundIdx. After an open: number formats for the grid, the
// state (display name, base name, driver text "{xBase without SQL} ", table and record info),
// then TSourceEvents::SourceOpened. Moves, edits and posts refresh the record info and call
// SourceScrolled, except while the grid model itself moves the table.
//
// SQL: with a table open, the table's folder is connected to the SQL back end (sql_folder.h),
// driver text "{xBase & SQLite} ", dialect SQLite. A SELECT's result (a TSqlQuery) replaces the
// table in the grid (query mode: the table is closed, the connection stays); other statements
// run on the folder and the open table is refreshed. Closing the data sets keeps the
// connection; CloseAll drops it.
//
// Owns the table, the query, the connection and the grid model; the model is detached before
// a data set closes.

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "settings/keyed_texts.h"
#include "sources/source_kind.h"
#include "sql/sql_folder.h"
#include "sql/sql_query.h"
#include "viewer/grid_model.h"
#include "viewer/source_opener.h"

namespace orvane {

class TXBaseOpener : public TSourceOpener {
 public:
  explicit TXBaseOpener(const TKeyedTexts& texts);
  ~TXBaseOpener() override;

  void OpenFile(const TOpenRequest& request) override;
  void CloseDataSets() override;
  void CloseAll() override;
  void CancelEdit() override;
  const TSourceState& State() const override { return FState; }
  std::vector<std::string> FieldNames() const override;
  TDataSetGridModel* GridModel() override { return FModel.get(); }
  void SelectColumn(int column) override;
  int SqlDialect() const override;
  void RunSqlSelect(const std::string& statement) override;
  long long RunSqlStatement(const std::string& statement) override;
  void RefreshSqlTables() override;

  static constexpr const char* kSqlDriverText = "{xBase & SQLite} ";
  TxbTable* EngineTable() override;

  // "{xBase without SQL} ", with the Russian word for "without" on systems whose ANSI code
  // page is 1251.
  static std::string XBaseDriverText();

 private:
  void OpenXBase(const TOpenRequest& request);
  void OpenOtherSource(const TOpenRequest& request);
  void RefreshSourceState();
  // The open data set (the table or a source); nullptr when nothing is open.
  TDataSet* OpenDataSet() const;
  void AfterOpen(const std::string& path, bool history, bool fallbackFailed);
  void RefreshState();
  void DataSetMoved();
  void ConnectSql(const std::string& folder);

  const TKeyedTexts& FTexts;
  std::unique_ptr<TxbTable> FTable;
  std::unique_ptr<TSourceDataSet> FSource;
  std::unique_ptr<TSqlQuery> FQuery;
  std::unique_ptr<TSqlFolder> FSql;
  std::unique_ptr<TDataSetGridModel> FModel;
  TSourceState FState;
  bool FTextReaders = true;  // the switches of the last OpenFile
  bool FSqlBackEnd = true;
};

}  // namespace orvane
