/*
 * Holds the built-in English texts in constant key/text arrays and serves them through
 * TKeyedTexts, a map of sections to key-text maps that both compare with ASCII case folded. The
 * constructor fills TxPublicSection from the six public groups in order and TfmParams from the
 * radio-group items. Windows then add their own sections with SetBuiltIn, and a language file can
 * only overwrite keys already present, through Set. ResetToEnglish restores only the first group
 * before each load, and DisplayText and FormatText turn a stored text into the one shown.
 */
#include "settings/keyed_texts.h"

#include <span>
#include <stdexcept>

namespace orvane {
namespace {

// One built-in entry; both pointers refer to string literals of static lifetime, and the
// constructor copies their text into the maps.
struct TText {
  const char* Key;
  const char* Text;
};

// Reset to English every time texts are loaded: the classic select-directory dialog, the
// standard message boxes and the common questions.
constexpr TText kResetTexts[] = {
    {"xSOKButton", "OK"},
    {"xSCancelButton", "Cancel"},
    {"xSSelectDirCap", "Select Directory"},
    {"xSDirNameCap", "Directory Name:"},
    {"xSDrivesCap", "Drives:"},
    {"xSDirsCap", "Directories:"},
    {"xSFilesCap", "Files: (*.*)"},
    {"xSNetworkCap", "Network..."},
    {"xMsgDlgWarning", "Warning"},
    {"xMsgDlgError", "Error"},
    {"xMsgDlgInformation", "Information"},
    {"xMsgDlgConfirm", "Confirm"},
    {"xMsgDlgYes", "Yes"},
    {"xMsgDlgNo", "No"},
    {"xMsgDlgOK", "OK"},
    {"xMsgDlgCancel", "Cancel"},
    {"xMsgDlgAbort", "Abort"},
    {"xMsgDlgRetry", "Retry"},
    {"xMsgDlgIgnore", "Ignore"},
    {"xMsgDlgAll", "All"},
    {"xMsgDlgNoToAll", "No to All"},
    {"xMsgDlgYesToAll", "Yes to All"},
    {"xMsgDlgHelp", "Help"},
    {"xBtnDeleteRecordQuestion", "Delete record?"},
    {"xBtnDeleteAllRecordQuestion", "Delete all selected records?"},
    {"xMsgCaption", "Information"},
    {"xCnfrmCaption", "Confirm"},
    {"xDlgOverwrite", "Overwrite the existing file:#13%s?"},
};

// Engine dialogs, navigator and export texts: set once, replaced only by a file that has them.
constexpr TText kEngineTexts[] = {
    {"xbDlgCaption1", "Load filter"},
    {"xbDlgText01",
     "Index %s has expression:#13%s#13Expected expression:#13%s#13Replace this index?"},
    {"xbDlgText02", "Create %s Compound Index for field %s?"},
    {"xbDlgText031", "Index for field %s"},
    {"xbDlgText032", "Index file name with extension:"},
    {"xbDlgText033", "%s Index File name:"},
    {"xbDlgText051", "ESC key was pressed. Cancel work?"},
    {"xbDlgText070", "Rows remained : unknown (Esc to abort)"},
    {"xbDlgText071", "Rows remained : 0"},
    {"xbDlgText072", "Rows remained: %d (Esc to abort)"},
    {"xbDlgText080", "Primary Index is missing.#13Create it with field %s?"},
    {"xbDlgText081", "Create index for field %s?"},
};
// xBtnDeleteRecordQuestion also appears in kResetTexts with the same text. The constructor stores
// it once, with this later entry overwriting the earlier one. xBtnDeleteAllRecordQuest is a
// different key from the reset group's xBtnDeleteAllRecordQuestion, so both are stored.
constexpr TText kNavigatorTexts[] = {
    {"xBtnCapFirstRecord", "Top"},
    {"xBtnCapPriorRecord", "Up"},
    {"xBtnCapNextRecord", "Down"},
    {"xBtnCapLastRecord", "Bottom"},
    {"xBtnCapInsertRecord", "New"},
    {"xBtnCapEditRecord", "Edit"},
    {"xBtnCapDeleteRecord", "Delete"},
    {"xBtnCapPostEdit", "Save"},
    {"xBtnCapCancelEdit", "Cancel"},
    {"xBtnCapFindRecord", "Find"},
    {"xBtnCapFilterRecord", "Filter"},
    {"xBtnCapPrintRecord", "Print"},
    {"xBtnCapRefreshRecord", "Refresh"},
    {"xBtnHintFirstRecord", "First record"},
    {"xBtnHintPriorRecord", "Prior record"},
    {"xBtnHintNextRecord", "Next record"},
    {"xBtnHintLastRecord", "Last record"},
    {"xBtnHintInsertRecord", "Insert / Copy"},
    {"xBtnHintEditRecord", "Edit record"},
    {"xBtnHintDeleteRecord", "Delete record"},
    {"xBtnHintPostEdit", "Save record"},
    {"xBtnHintCancelEdit", "Cancel edit"},
    {"xBtnHintFindRecord", "Find / Step"},
    {"xBtnHintFilterRecord", "Filter / Hide"},
    {"xBtnHintPrintRecord", "Print data"},
    {"xBtnHintRefreshRecord", "Refresh data"},
    {"xBtnDeleteRecordQuestion", "Delete record?"},
    {"xBtnDeleteAllRecordQuest", "Delete all selected records?"},
};
constexpr TText kExportTexts[] = {
    {"xExportErrNoAsgn", "Data Set is not assigned"},
    {"xExportErrNoActv", "Data Set is not active"},
    {"xExportErrNoName", "File Name to write is missing"},
    {"xExportErrUnknwn", "Error of Export:#13%s"},
};

// The main window's messages, in reading order.
constexpr TText kWindowTexts[] = {
    {"ovOnlyOneCopy", "Only one copy at a time"},
    {"ovIncorrectFile", "File has incorrect format"},
    {"ovMenuWizard", "Wizard"},
    {"ovMenuNet", "Connection"},
    {"ovMenuSize", "Width"},
    {"ovMenuSizeHint", "Adjust for size"},
    {"ovChangeFont", "&Change font"},
    {"ovErrFileCreate", "Cannot create the file %s."},
    {"ovErrDbfConvert", "Cannot convert DBF from OEM (MS-DOS) to ANSI (Windows)."},
    {"ovErrFormat", "Unknown data format."},
    {"ovErrNetworkPath", "Invalid UNC name: %s"},
    {"ovMenuODBC", "ODBC DSN..."},
    {"ovMenuODBCHint", "ODBC Data Sources"},
    {"ovMenuBDE", "BDE Aliases"},
    {"ovMenuBDEHint", "Borland Database Aliases"},
    {"ovMenuQuickOpen", "Quick Open"},
    {"ovMenuQuickOpenHint", "Limiting results of Select Query"},
    {"ovMenuHide", "Hide"},
    {"ovMenuSort", "Sort"},
    {"ovMenuFind", "Find"},
    {"ovMenuFilter", "Filter"},
    {"ovSendMail", "Send an e-mail to the developer?"},
    {"ovErrNotDelete", "Cannot delete the file %s."},
    {"ovErrNotFound", "File %s not found."},
    {"ovErrImport", "Error of importing:"},
    {"ovErrExport", "Error of exporting:"},
    {"ovErrSQLCreate1", "Error of MSSQL-Server file creation:"},
    {"ovErrSQLCreate2", "MSSQL Server Database \"%s\" already exists."},
    {"ovErrUDLCreate", "Error of Data Link file creation:"},
    {"ovErrDSNCreate1", "ODBC: Error of loading ODBCCP32.DLL."},
    {"ovErrDSNCreate2", "ODBC: Error of getting address for SQLCreateDataSource"},
    {"ovErrDSNCreate3", "ODBC: Error of getting address for SQLInstallerError"},
    {"ovErrMyIdxCreate", "Error of MySQL index creation:"},
    {"ovErrBdeSession", "Current BDE session was lost."},
    {"ovDlgUnRegExtens", "All file extensions of the %s are unregistered."},
    {"ovMenuCreateCaption", "Create %s"},
    {"ovMenuSimpleXmlCaption", "Simple"},
    {"ovFormNewTableCaption", "New table structure for %s"},
    {"ovLblTableNameCaption", "&1 Table Name:"},
    {"ovBtnCreateSQLCaption", "&2 Create SQL"},
    {"ovLblDecimalSepCaption", "Decimal separator for CSV/TAB/HTM files:"},
    {"ovLblServerName", "Server name:"},
    {"ovErrSrvrNotStared", "Database server \"%s\" is not started. Continue?"},
    {"ovDlgFileName", "File Name:"},
    {"ovErrorSQL", "SQL Error:"},
    {"ovListTabCaption", "List"},
    {"ovDownloadTabCaption", "Download"},
    {"ovChkDisableCaption", "Temporarily disable"},
    {"ovMenuHowTo", "How to..."},
    {"ovMenuTipsFor", "Tips for..."},
    {"ovDlgRegExtens", "Use the %s to open its all file extensions, except XLS,XML,HTML?"},
    {"ovDlgErrPlugin", "May be this is a fatal error:#13%s#13Do you want to close program?"},
    {"ovDlgDBSave", "Save changes to database?"},
    {"ovDlgSqlSave", "Save SQL text?"},
    {"ovDlgReindex", "Reindex the file?"},
    {"ovDlgPack", "Pack the file?"},
    {"ovDlgZap", "Delete all records?"},
    {"ovDlgDeleteIdx", "Delete index file(s)?"},
    {"ovDlgRenCaption", "Rename"},
    {"ovDlgRenPrompt", "Enter new name:"},
    {"ovDlgUdlTxt", "DataLink File Name:"},
    {"xExportDlgCap", "Export to %s"},
    {"ovInfoText1", "Length:"},
    {"ovInfoText2", "Fields:"},
    {"ovInfoText3", "Code Page:"},
    {"ovInfoText4", "Collate:"},
    {"ovInfoText5", "Index:"},
    {"ovInfoText6", "[Filter]"},
    {"ovInfoText7", "Language:"},
    {"ovInfoText8", "[SQL-Filter]"},
    {"ovMsgOK", "Completed."},
    {"ovMsgReady", "Ready"},
    {"ovMsgDriversInfo", "Database drivers from Registry and Disk:"},
    {"ovMsgUserCancel", "Operation has been aborted."},
    {"ovMsgWait", "Wait..."},
    {"ovExportMsg3", "Can not replace itself."},
    {"ovMsgRestart", "Program must be restarted."},
    {"ovMsgDbfEmptyCP", "Code page of DBF is empty (zero)!"},
    {"ovMsgDbfConvert", "Translate characters of DBF from %s to %s?"},
    {"ovMsgSaveStatus", "Save status of window to file %s?"},
    {"ovBadDataSet", "Database is empty or not open."},
    {"ovErrExcelBook", "Delete all rows of Excel, except table."},
    {"ovErrRename", "Error renaming of file %s :#13%s"},
    {"ovErrBdeCon", "BDE connection failed."},
    {"ovErrSchema", "Error reading of schema of database:"},
    {"ovErrUnknDbf", "Error of opening, maybe unknown format of DBF."},
    {"ovErrorSelect", "Error of SQL Select:"},
    {"ovErrMemory", "Not enough memory."},
    {"ovErrCreate", "Unexpected error of window creation:"},
    {"ovErrOpenDBF", "ERROR OF DATABASE OPENING."},
    {"ovErrDestroyWindow", "Error of destroying window of program:"},
    {"ovErrCreateDBF", "Error of DBF creation:"},
    {"ovErrCreateIdx", "Error of index creation:"},
    {"ovErrCreateSelfDBF", "Error. Could not create itself."},
    {"ovErrCreateCopyDBF", "Error of creation the copy of DBF."},
    {"ovErrModifyDBF", "Error of DBF modifying:"},
    {"ovErrIdxExisting", "Index already exists."},
    {"ovErrIdxExpExisting", "Expression of index already exists."},
    {"ovErrIdxInvalidExp", "Invalid expression of index."},
    {"ovErrIdxNotExisting", "Index name not found."},
    {"ovErrIdxDeleteError", "Error of index deleting:"},
    {"ovErrFlieExisting", "File %s already exists."},
    {"ovErrFormatParam",
     "Parameter \"Format\" from SCHEMA.INI does not correspond to the extension."},
};

// Further texts of the main window. A language file may replace them under the same keys.
constexpr TText kProgramTexts[] = {
    {"ovAppTitle", "Orvane DBF Viewer"},
    {"ovDirNotFound", "Directory not found:"},
    {"ovOpenFilter",
     "Database Files (*.dbf;*.csv;*.tab;*.htm;*.html;*.cds;*.xml)|"
     "*.DBF;*.CSV;*.HTM;*.HTML;*.TAB;*.CDS;*.XML"},
    {"ovKeyboardTips",
     "Ctrl+Click on the SQL Panel: change the panel position.\r"
     "Double click on the title: change height of a dialog box.\r\r"
     "Shift+Ctrl+O keys: show the Options dialog box.\r"
     "Shift+Ctrl+I keys: show the Index Files dialog box.\r"
     "Shift+Ctrl+J keys: toggle DbfWithoutIndexes option.\r\r"
     "INI : DbfExportToDbase3 for exporting to dBase III DBF.\r"
     "INI : NoDoubleQuotes, AllowTextAppend to CSV and TAB.\r"
     "ForceFoxPro: FoxPro is run-time preferences for DBF files."},
    {"ovShiftCtrlJError", "ShiftCtrlJClick Error:"},
    {"ovAboutCaption", "About %s"},
    {"ovAboutProduct", "Orvane DBF Viewer && DBF Converter"},
    {"ovAboutVersion", "Version %s.%s"},
    {"ovAboutExecFile", "Execute File:"},
    {"ovAboutServiceFiles", "Service Files (#%s):"},
    {"ovProcedureError", "Procedure \"%s\".#13%s"},
    {"ovErrCreateMenuCaption", "Menu Item \"Create DBF\" has invalid caption."},
    {"ovErrLanguageFile", "Language file not found:"},
    {"ovErrIniCreate", "Unable to create INI file:"},
    {"ovStartupCaption", "OrvaneDBF"},
    {"ovMemoBlobSize", "%s bytes"},
};

// Item texts of the Options dialog's two radio groups (section TfmParams).
constexpr TText kParamsTexts[] = {
    {"ovSelDirItem0", "Via Borland dialog box"},
    {"ovSelDirItem1", "Via Windows dialog box"},
    {"ovMesBoxItem0", "On status bar"},
    {"ovMesBoxItem1", "On message box"},
};

// The groups of TxPublicSection in reading order.
std::vector<std::span<const TText>> PublicGroups() {
  // kParamsTexts is left out because its keys live in TfmParams and are listed by ParamsKeys. The
  // order here decides which text wins for a repeated key in the constructor and where PublicKeys
  // places that key.
  return {kResetTexts, kEngineTexts, kNavigatorTexts, kExportTexts, kWindowTexts, kProgramTexts};
}

// Case folding is ASCII only: just a–z are raised, so bytes of other characters must match
// exactly, and a length difference decides at once.
bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// Searching resumes after the inserted text, so a replacement is never scanned again. E.g.
// "a\r\n\r\nb" with "\r\n"→"\n" matches at 1, gives "a\n\r\nb", resumes at 2 and ends as "a\n\nb".
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

// This is the ordering for both maps. Bytes are compared after raising a–z, as unsigned values,
// and on a common prefix the shorter string comes first. So "caption.mnuopen" and
// "Caption.mnuOpen" are the same key, and "Hint" sorts before "Hints".
bool TKeyedTexts::TNoCaseLess::operator()(const std::string& a, const std::string& b) const {
  size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// Window sections are not created here; each appears when SetBuiltIn first names it.
TKeyedTexts::TKeyedTexts() {
  TSection& pub = FSections[kPublicSection];
  for (std::span<const TText> group : PublicGroups())
    for (const TText& t : group) pub[t.Key] = t.Text;
  TSection& params = FSections[kParamsSection];
  for (const TText& t : kParamsTexts) params[t.Key] = t.Text;
}

// The views are copied into std::string because the maps' comparator takes std::string only. A
// missing section and a missing key raise the same logic_error, e.g. "Unknown text key:
// TxPublicSection.ovNoSuchKey".
const std::string& TKeyedTexts::Lookup(std::string_view section, std::string_view key) const {
  auto s = FSections.find(std::string(section));
  if (s != FSections.end()) {
    auto k = s->second.find(std::string(key));
    if (k != s->second.end()) return k->second;
  }
  throw std::logic_error("Unknown text key: " + std::string(section) + "." + std::string(key));
}

// Only the four TfmParams keys are routed to that section, matched without case, so
// "OVSELDIRITEM0" reads TfmParams. Every other key is looked up in TxPublicSection and raises if
// absent there.
const std::string& TKeyedTexts::Message(std::string_view key) const {
  for (const TText& t : kParamsTexts)
    if (SameNoCase(key, t.Key)) return Lookup(kParamsSection, key);
  return Lookup(kPublicSection, key);
}

// Any section may be named, TxPublicSection included, and unknown keys raise the same logic_error.
const std::string& TKeyedTexts::Component(std::string_view section, std::string_view key) const {
  return Lookup(section, key);
}

// This is the test that does not raise: it gives false for an unknown section as well as an
// unknown key.
bool TKeyedTexts::Has(std::string_view section, std::string_view key) const {
  auto s = FSections.find(std::string(section));
  return s != FSections.end() && s->second.count(std::string(key)) > 0;
}

// operator[] creates the section and the key on demand, so besides the constructor this is the
// only way keys are added. A key differing only in case replaces the existing text and keeps the
// stored key's spelling.
void TKeyedTexts::SetBuiltIn(std::string_view section, std::string_view key,
                             std::string_view text) {
  FSections[std::string(section)][std::string(key)] = std::string(text);
}

// Never creates anything: with an unknown section or key the table is unchanged, which keeps a
// language file from adding keys that Lookup would later accept.
bool TKeyedTexts::Set(std::string_view section, std::string_view key, std::string_view text) {
  auto s = FSections.find(std::string(section));
  if (s == FSections.end()) return false;
  auto k = s->second.find(std::string(key));
  if (k == s->second.end()) return false;
  k->second = std::string(text);
  return true;
}

// Only the reset group is restored. Every other text keeps what the last Set gave it, so a later
// file without those keys leaves the earlier language's text in place.
void TKeyedTexts::ResetToEnglish() {
  TSection& pub = FSections[kPublicSection];
  for (const TText& t : kResetTexts) pub[t.Key] = t.Text;
}

// Duplicates are dropped by a linear case-insensitive scan of the keys gathered so far, keeping
// the first position. So xBtnDeleteRecordQuestion is listed once, within the reset group.
std::vector<std::string> TKeyedTexts::PublicKeys() const {
  std::vector<std::string> keys;
  auto add = [&keys](const char* key) {
    for (const std::string& k : keys)
      if (SameNoCase(k, key)) return;
    keys.emplace_back(key);
  };
  for (std::span<const TText> group : PublicGroups())
    for (const TText& t : group) add(t.Key);
  return keys;
}

// Static because it reads only the constant array, so the result does not depend on anything Set
// or SetBuiltIn changed.
std::vector<std::string> TKeyedTexts::ParamsKeys() {
  std::vector<std::string> keys;
  for (const TText& t : kParamsTexts) keys.emplace_back(t.Key);
  return keys;
}

// The "\r\n" pass must run before the lone "\r" pass: "a\r\nb" becomes "a\nb", whereas the reverse
// order would give "a\n\nb". Texts written with "\r", such as ovKeyboardTips, also come out with
// "\n".
std::string DisplayText(std::string_view text) {
  std::string out(text);
  ReplaceAll(out, "#13", "\n");
  ReplaceAll(out, "#9", "\t");
  ReplaceAll(out, "\r\n", "\n");
  ReplaceAll(out, "\r", "\n");
  return out;
}

// "%s" and "%d" both take the next argument, which is already text. A placeholder without an
// argument inserts nothing but still uses its slot, and extra arguments are ignored. Any other
// "%x" and a final lone "%" are copied unchanged. E.g. "Rows remained: %d (Esc to abort)" with
// {"12"} gives "Rows remained: 12 (Esc to abort)", and "100%%" gives "100%".
std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size()) {
      char c = format[i + 1];
      if (c == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (c == 's' || c == 'd') {
        if (next < args.size()) out += args[next];
        ++next;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

}  // namespace orvane
