#pragma once
// TSourceOpener: the main window's one way to open and close sources. The window decides when
// to open (tree, command line, dropped files, "Open...") and what the commands may do; the
// opener owns the data components, fills TSourceState and tells the window, through
// TSourceEvents, when a data set or connection opened or closed and when the current record
// moved. The window shows whatever the opener's grid model presents in its grid place.
//
// Every kind of file the tree shows opens through TXBaseOpener (xbase_opener.h).

#include <string>
#include <vector>

#include "export/export_settings.h"
#include "settings/keyed_texts.h"
#include "viewer/folder_listing.h"
#include "viewer/source_state.h"

namespace orvane {

class TDataSetGridModel;
class TxbTable;

// Called by the opener; the window binds the tree, refreshes its state and status bar.
class TSourceEvents {
 public:
  virtual ~TSourceEvents() = default;
  virtual void SourceOpened() = 0;    // a data set opened (after the window's AfterOpen)
  virtual void SourceClosed() = 0;    // a data set closed
  virtual void SourceScrolled() = 0;  // the current record or the data set's state changed
  // An error that did not stop the source from opening (indexes that failed), or of editing in
  // the grid; the window records and shows it.
  virtual void SourceError(const std::string& text) = 0;
};

struct TOpenRequest {
  std::string Path;                  // the file to open
  bool ReadOnly = true;              // the Read Only check
  bool Exclusive = false;            // the Exclusive check
  bool Interactive = true;           // the window is visible (false for a file of the command line)
  TSecondExt Ext2;                   // the second DBF extension (DbfExt2)
  bool DeferIndexSelection = false;  // DbfNonCompoundIdx is "1"
  std::string HistoryTable;          // the folder-history table, opened read-only when chosen
  // Text and HTML sources: the delimiter and decimal separator of a SCHEMA.INI section written
  // for a file that has none ("Delimiter", "DecimalSep"), and whether it says that the first
  // row holds no column names ("NoHeader").
  TExportSettings TextSettings = TExportSettings::Defaults();
  bool NoHeader = false;
  bool ShowDeleted = false;  // xBase tables show records marked deleted ("ShowDeleted")
  // The Options' "Temporarily disable" switches: the CSV, TAB and HTML readers ("DisableJet":
  // such files are refused and the table offers no text import) and the SQL back end
  // ("DisableVfp": no folder connection, the SQL panel stays inactive).
  bool TextReaders = true;
  bool SqlBackEnd = true;
};

class TSourceOpener {
 public:
  virtual ~TSourceOpener() = default;
  void SetEvents(TSourceEvents* events) { FEvents = events; }

  // Opens a file by path; the window has closed everything before. Raises on failure (the
  // window records the error text).
  virtual void OpenFile(const TOpenRequest& request) = 0;
  // Closes the data sets and keeps a SQL back-end connection.
  virtual void CloseDataSets() = 0;
  // Closes data sets and connections and clears the driver state.
  virtual void CloseAll() = 0;
  // Cancels the edit of the current record (Exit while editing).
  virtual void CancelEdit() = 0;
  virtual const TSourceState& State() const = 0;
  // The field names of the open data set in field order (the tree's field nodes).
  virtual std::vector<std::string> FieldNames() const = 0;
  // The grid's model of the open data set; nullptr when the opener has no grid.
  virtual TDataSetGridModel* GridModel() { return nullptr; }
  // The grid's current column changed: "FieldInfo" follows it.
  virtual void SelectColumn(int /*column*/) {}
  // --- the SQL back end connected for the open source's folder (none by default)
  // The dialect of sql_text.h; 0 while nothing is connected.
  virtual int SqlDialect() const { return 0; }
  // Runs a SELECT whose result replaces the grid's data set (query mode). Raises the back
  // end's error, leaving the grid as it was.
  virtual void RunSqlSelect(const std::string& statement);
  // Runs any other statement and refreshes the open data set; answers the rows changed.
  virtual long long RunSqlStatement(const std::string& statement);
  // The folder's tables changed (CREATE, DROP): the back end looks at the folder again.
  virtual void RefreshSqlTables() {}
  // The engine table that is open (the code-page dialog works on it); nullptr when none is.
  virtual TxbTable* EngineTable() { return nullptr; }
  // Identity of the open data set, stored in the tree node that shows it.
  const void* Holder() const { return this; }

 protected:
  TSourceEvents* Events() const { return FEvents; }

 private:
  TSourceEvents* FEvents = nullptr;
};

// The field names of a DBF table, read from its descriptors (opened shared and read-only).
// Raises the engine's error when the table cannot be opened.
std::vector<std::string> ReadTableFieldNames(const std::string& path);

}  // namespace orvane
