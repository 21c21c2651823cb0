#pragma once
// TSourceState: what the main window needs to know about the source that is open (nothing, an
// xBase table, a text or HTML table, an XML or CDS file, a query result) to decide its command
// state, status bar and caption. The opener (source_opener.h) keeps it up to date; nothing here
// refers to the dataset or widgets.

#include <string>

namespace orvane {

enum class TSourceKind {
  None,   // nothing open
  XBase,  // a table of the xBase engine (".DBF", the second extension, all-files mode)
  Text,   // ".CSV", ".TAB"
  Html,   // ".HTM", ".HTML"
  Xml,    // ".XML" (data packets and other XML)
  Cds,    // ".CDS"
  Other,
};

struct TSourceState {
  TSourceKind Kind = TSourceKind::None;
  bool DataSetOpen = false;          // the grid shows a data set
  bool Connected = false;            // a SQL back end is connected
  bool AdoConnected = false;         // ... and it is the OLE DB stand-in (not the database engine)
  bool EngineOpen = false;           // the xBase engine opened the table
  bool FallbackOpen = false;         // the database engine shows the table
  bool FallbackFailed = false;       // the engine shows the table read-only without its indexes
  bool QueryMode = false;            // the grid shows a SQL SELECT result
  bool QuickQuery = false;           // ... of the quick-open template
  bool CanModify = false;            // the data set can be modified at all
  bool Editing = false;              // the data set is editing or inserting
  bool Empty = true;                 // at its beginning and at its end at once
  bool IsHistoryTable = false;       // the open table is the folder-history table
  bool InDatabaseContainer = false;  // the table belongs to a Visual FoxPro database container
  bool ContainerDriver = false;      // a container-aware driver is available
  bool AdoTableOpen = false;         // the OLE DB table set (not a query) is open
  bool BookmarksSupported = false;   // its provider supports bookmarks
  bool TextReaders = false;          // the text and HTML readers are available
  bool AdoAvailable = false;         // the ADO XML reader/writer is available

  // Texts of the status panels that the source fills, and the display name of the caption.
  std::string DisplayName;  // file name, with " : " and table name or "Query"/"QuickQuery"
  std::string BaseName;     // a safe file-name stem of the display name
  std::string DriverText;
  std::string DatabaseInfo;
  std::string TableInfo;
  std::string RecordInfo;
  std::string FieldInfo;
};

inline bool ReadOnlyByNature(TSourceKind kind) {
  return kind == TSourceKind::Xml || kind == TSourceKind::Cds || kind == TSourceKind::Html;
}

}  // namespace orvane
