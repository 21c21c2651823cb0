/*
 * Holds the main window's command table as static data: the main menu, the pop-up menu, the
 * Language names and a few non-menu captions and hints. Each menu row is a positional
 * TMenuItemDef, in the order name, parent, caption, shortcut, Tag, visibility, checkability, radio
 * group and hint; fields left out take their defaults. The accessors return spans over these
 * static arrays, so the spans stay valid for the whole run. RegisterMainWindowTexts turns every
 * row into keyed built-in texts under kMainWindowSection.
 */
#include "viewer/command_table.h"

#include <string>
#include <vector>

namespace orvane {
namespace {

// Fifteen names in Language menu order. Each name must match the suffix of one "mnuLanguage" item
// in kMainMenu, because that item's name is "mnuLanguage" plus the name.
constexpr const char* kLanguages[] = {"English", "Bulgarian", "Croatian", "Czech",   "Dutch",
                                      "French",  "German",    "Greek",    "Italian", "Kazakh",
                                      "Polish",  "Romanian",  "Russian",  "Spanish", "Ukrainian"};

// A single radio group shared by every Language item, so checking one language unchecks the rest.
// No other item uses a non-zero group.
constexpr int kLanguageGroup = 9;
// A negative Tag, so the Import and Export separators never carry one of the 0..4 or 31..33 Tags
// that their file-type items use.
constexpr int kSeparatorTag = -1;  // separators of the Import and Export menus

// clang-format off
const TMenuItemDef kMainMenu[] = {
    {"FileMenu", "", "&File", ""},
    {"mnuOpen", "FileMenu", "Open...", "Ctrl+O"},
    {"mnuHistory", "FileMenu", "History...", "Ctrl+H"},
    {"N1", "FileMenu", "-", ""},
    {"mnuCreate", "FileMenu", "Create", ""},
    {"mnuCreateDBF", "mnuCreate", "DBF-File", "", 4, true, false, 0, "FoxPro/dBase/Clipper"},
    {"N2", "FileMenu", "-", ""},
    {"mnuClose", "FileMenu", "Close", "Ctrl+W"},
    {"N3", "FileMenu", "-", ""},
    {"mnuExit", "FileMenu", "Exit", "Alt+X"},

    {"ViewMenu", "", "&View", ""},
    {"mnuSQLPanel", "ViewMenu", "SQL Panel", "F3", 0, true, true},
    {"mnuHideTree", "ViewMenu", "Hide Tree", "F4", 0, true, true},
    {"mnuHideCaption", "ViewMenu", "Hide Captions", "", 0, false, true},
    {"mnuHideHint", "ViewMenu", "Hide Tool Tips", "", 0, true, true},
    {"N4", "ViewMenu", "-", ""},
    {"mnuMultiSelect", "ViewMenu", "Multi Select", "", 0, true, true},
    {"mnuShowDeleted", "ViewMenu", "Show Deleted", "", 0, true, true},
    {"N5", "ViewMenu", "-", ""},
    {"mnuReadOnly", "ViewMenu", "Read Only", "", 0, true, true},
    {"mnuExclusive", "ViewMenu", "Exclusive", "", 0, true, true},
    {"mnuLister", "ViewMenu", "Lister", "", 0, false},

    {"mnuImport", "", "&Import", ""},
    {"mnuImportCSV", "mnuImport", "CSV-File", "", 0},
    {"mnuImportTAB", "mnuImport", "TAB-File", "", 1},
    {"mnuImportHTM", "mnuImport", "HTM-File", "", 2},
    {"mnuImportXML", "mnuImport", "XML-File", "", 3},
    {"mnuImportSimpleXml", "mnuImportXML", "Simple", "", 31, false},
    {"mnuImportCdsXml", "mnuImportXML", "CDS XML", "", 32},
    {"mnuImportAdoXml", "mnuImportXML", "ADO XML", "", 33},
    {"N6", "mnuImport", "-", "", kSeparatorTag},
    {"mnuImportDBF", "mnuImport", "DBF-File", "", 4},

    {"ExportMenu", "", "&Export", ""},
    {"mnuExportTXT", "ExportMenu", "TXT-File", "", 0, true, false, 0, "Microsoft Notepad"},
    {"mnuExportXLS", "ExportMenu", "XLS-File", "", 0, true, false, 0, "Microsoft Excel"},
    {"N7", "ExportMenu", "-", "", kSeparatorTag},
    {"mnuExportCSV", "ExportMenu", "CSV-File", "", 0},
    {"mnuExportTAB", "ExportMenu", "TAB-File", "", 1},
    {"mnuExportHTM", "ExportMenu", "HTM-File", "", 2},
    {"mnuExportXML", "ExportMenu", "XML-File", "", 3},
    {"mnuExportCdsXml", "mnuExportXML", "CDS XML", "", 32},
    {"mnuExportAdoXml", "mnuExportXML", "ADO XML", "", 33},
    {"mnuExportDBF", "ExportMenu", "DBF-File", "", 4},

    {"ToolsMenu", "", "&Tools", ""},
    {"mnuIndex", "ToolsMenu", "Indexes", "F5"},
    {"mnuStruct", "ToolsMenu", "Structure", "F6"},
    {"N8", "ToolsMenu", "-", ""},
    {"mnuReindex", "ToolsMenu", "Reindex", ""},
    {"mnuPack", "ToolsMenu", "Pack DB", ""},
    {"mnuZap", "ToolsMenu", "Zap DB", ""},
    {"mnuRename", "ToolsMenu", "Rename", ""},
    {"N9", "ToolsMenu", "-", ""},
    {"mnuAutoCP", "ToolsMenu", "Page Code", ""},
    {"mnuConvert", "ToolsMenu", "Convert", ""},
    {"N10", "ToolsMenu", "-", ""},
    {"mnuParameters", "ToolsMenu", "Options...", ""},
    {"mnuLanguage", "ToolsMenu", "Language", ""},
    {"mnuLanguageEnglish", "mnuLanguage", "English", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageBulgarian", "mnuLanguage", "Bulgarian", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageCroatian", "mnuLanguage", "Croatian", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageCzech", "mnuLanguage", "Czech", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageDutch", "mnuLanguage", "Dutch", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageFrench", "mnuLanguage", "French", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageGerman", "mnuLanguage", "German", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageGreek", "mnuLanguage", "Greek", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageItalian", "mnuLanguage", "Italian", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageKazakh", "mnuLanguage", "Kazakh", "", 0, true, true, kLanguageGroup},
    {"mnuLanguagePolish", "mnuLanguage", "Polish", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageRomanian", "mnuLanguage", "Romanian", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageRussian", "mnuLanguage", "Russian", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageSpanish", "mnuLanguage", "Spanish", "", 0, true, true, kLanguageGroup},
    {"mnuLanguageUkrainian", "mnuLanguage", "Ukrainian", "", 0, true, true, kLanguageGroup},

    {"HelpMenu", "", "&Help", ""},
    {"mnuDriversInfo", "HelpMenu", "DB Drivers", ""},
    {"mnuErrorInfo", "HelpMenu", "Error data", ""},
    {"N11", "HelpMenu", "-", ""},
    {"mnuInternet", "HelpMenu", "Website", ""},
    {"N12", "HelpMenu", "-", ""},
    {"mnuAbout", "HelpMenu", "About...", ""},
};

// The pop-up menu's items all hang off "LocalMenu" and have no shortcut, because their keys are
// written into the caption. The SQL template items carry Tags 1 to 4. The second Hide Tool Tips
// item is hidden but checkable.
const TMenuItemDef kLocalMenu[] = {
    {"mnuExpand", "LocalMenu", "Expand (Plus)", ""},
    {"mnuCollapse", "LocalMenu", "Collapse (Minus)", ""},
    {"mnuUpLevel", "LocalMenu", "UpLevel (Ctrl+BkSp)", ""},
    {"mnuRefresh", "LocalMenu", "Refresh (Ctrl+R)", ""},
    {"mnuOpen2", "LocalMenu", "Open (Enter)", ""},
    {"mnuClose2", "LocalMenu", "Close (Ctrl+W)", ""},
    {"N21", "LocalMenu", "-", ""},
    {"mnuSqlClear", "LocalMenu", "Clear SQL (Ctrl+Y)", ""},
    {"mnuSqlTmplSel", "LocalMenu", "SQL Select (S+Ctrl+J)", "", 1},
    {"mnuSqlTmplIns", "LocalMenu", "SQL Insert (I+Ctrl+J)", "", 2},
    {"mnuSqlTmplUpd", "LocalMenu", "SQL Update (U+Ctrl+J)", "", 3},
    {"mnuSqlTmplDel", "LocalMenu", "SQL Delete (D+Ctrl+J)", "", 4},
    {"N22", "LocalMenu", "-", ""},
    {"mnuFind", "LocalMenu", "Find (F7)", ""},
    {"mnuFilter", "LocalMenu", "Filter", ""},
    {"mnuHide", "LocalMenu", "Hide", ""},
    {"mnuSort", "LocalMenu", "Sort (F8)", ""},
    {"mnuSize", "LocalMenu", "Size (F9)", "", 0, true, false, 0, "Adjust for size"},
    {"mnuDeleteRecord", "LocalMenu", "Delete (Ctrl+Del)", ""},
    {"mnuRecallRecord", "LocalMenu", "Recall (Ctrl+Del)", ""},
    {"N23", "LocalMenu", "-", ""},
    {"mnuHideHint2", "LocalMenu", "Hide Tool Tips", "", 0, false, true},
    {"mnuSQLPanel2", "LocalMenu", "SQL Panel (F3)", "", 0, true, true},
    {"N24", "LocalMenu", "-", ""},
    {"mnuCopy", "LocalMenu", "Copy (Ctrl+C)", ""},
    {"mnuPaste", "LocalMenu", "Paste (Ctrl+V)", ""},
};
// clang-format on

struct TComponentText {
  // Full key, prefix included; a bare "Caption" is the window title.
  const char* Key;
  const char* Text;
};

// Texts of controls that are not menu items. These are registered after both menus.
const TComponentText kComponentTexts[] = {
    {"Caption", "Orvane DBF Viewer"},
    {"Caption.ReclamaLabel", "OrvaneDBF: view, edit and convert xBase tables"},
    {"Hint.sbSqlLoad", "Load SQL text (Shift+Ctrl+L)"},
    {"Hint.sbSqlSelect", "Run SELECT (Shift+Ctrl+R)"},
    {"Hint.sbSqlUpdate", "Run statement (Shift+Ctrl+U)"},
    {"Hint.sbSqlSave", "Save SQL text (Shift+Ctrl+S)"},
};

// Adds "Caption.<name>" for every item, separators included, whose caption is "-". "Hint.<name>"
// is added only when the hint's first character is not the terminator. For example, mnuExportTXT
// yields Caption.mnuExportTXT = "TXT-File" and Hint.mnuExportTXT = "Microsoft Notepad", while
// mnuOpen yields only a caption.
void RegisterItems(TKeyedTexts& texts, std::span<const TMenuItemDef> items) {
  for (const TMenuItemDef& item : items) {
    std::string name = item.Name;
    texts.SetBuiltIn(kMainWindowSection, "Caption." + name, item.Caption);
    // Dereferences Hint, so a row must never set it to null; the default is "".
    if (*item.Hint) texts.SetBuiltIn(kMainWindowSection, "Hint." + name, item.Hint);
  }
}

}  // namespace

// The span covers the whole static array, so it always has the array's length.
std::span<const TMenuItemDef> MainMenuItems() {
  return kMainMenu;
}
std::span<const TMenuItemDef> LocalMenuItems() {
  return kLocalMenu;
}
std::span<const char* const> MenuLanguages() {
  return kLanguages;
}

// Registers the main menu first, then the pop-up menu, then the component texts. Keys do not
// collide, because pop-up names differ from main-menu names (mnuOpen2 versus mnuOpen).
void RegisterMainWindowTexts(TKeyedTexts& texts) {
  RegisterItems(texts, MainMenuItems());
  RegisterItems(texts, LocalMenuItems());
  for (const TComponentText& t : kComponentTexts)
    texts.SetBuiltIn(kMainWindowSection, t.Key, t.Text);
}

}  // namespace orvane
