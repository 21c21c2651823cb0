/*
 * Builds the language files as text: it constructs the main window and the dialogs and writes what
 * WindowTexts collects from each, section by section, through TFileWriter. EnglishLanguageFile
 * clears the current language file first and sets the previous one back before it returns. A
 * temporary folder holds the sample table, the folder history and the window's program path.
 * PlaceholderLanguageFile puts the body of the English file under its own header.
 */
#include "viewer/language_files.h"

#include <QTemporaryDir>
#include <sstream>

#include "dataset/table_create.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/code_page_dialog.h"
#include "dialogs/drivers_dialog.h"
#include "dialogs/history_dialog.h"
#include "dialogs/index_dialog.h"
#include "dialogs/index_files_dialog.h"
#include "dialogs/params_dialog.h"
#include "dialogs/search_forms.h"
#include "dialogs/struct_dialog.h"
#include "settings/folder_history.h"
#include "settings/language.h"
#include "viewer/command_table.h"
#include "viewer/main_window.h"

namespace orvane {
namespace {

// Every line ends in CR LF, comment and section lines included; PlaceholderLanguageFile's skip of
// comment lines relies on this two-character end.
constexpr const char* kLineEnd = "\r\n";

class TFileWriter {
 public:
  // Each writer starts with the byte-order mark and an empty line; PlaceholderLanguageFile cuts
  // exactly this header off the English file.
  TFileWriter() { FOut << "\xEF\xBB\xBF" << kLineEnd; }
  void Comment(const std::string& text) { FOut << "; " << text << kLineEnd; }
  // A blank line goes before each section header.
  void Section(const std::string& name) { FOut << kLineEnd << "[" << name << "]" << kLineEnd; }
  void Key(const std::string& key, const std::string& text) {
    FOut << key << "=" << text << kLineEnd;
  }
  void Keys(const std::vector<std::pair<std::string, std::string>>& texts) {
    for (const auto& [key, text] : texts) Key(key, text);
  }
  std::string Text() const { return FOut.str(); }

 private:
  std::ostringstream FOut;
};

// Texts are one line each in the file: line breaks travel as "#13".
std::string OneLine(const std::string& text) {
  std::string out;
  // CR and LF are each replaced on their own, so a CRLF pair becomes #13#13.
  for (char c : text) out += c == '\n' || c == '\r' ? std::string("#13") : std::string(1, c);
  return out;
}

std::vector<std::pair<std::string, std::string>> OneLine(
    std::vector<std::pair<std::string, std::string>> texts) {
  for (auto& [key, text] : texts) text = OneLine(text);
  return texts;
}

void MessageSections(TFileWriter& file, const TKeyedTexts& texts) {
  file.Section(kPublicSection);
  for (const std::string& key : texts.PublicKeys()) file.Key(key, OneLine(texts.Message(key)));
  file.Section(kParamsSection);
  // Params texts go out as they are, without OneLine.
  for (const std::string& key : TKeyedTexts::ParamsKeys()) file.Key(key, texts.Message(key));
}

std::vector<std::pair<std::string, std::string>> MainWindowTexts(const QTemporaryDir& dir) {
  TViewerStartup startup;
  startup.ProgramPath = dir.filePath("bin/orvanedbf").toStdString();
  startup.BuiltInTexts = true;
  TfmOrvane window(startup);
  auto texts = WindowTexts(&window);
  // The first collected text is replaced by the Caption component registered in the window's
  // texts.
  texts.front().second = window.Texts().Component(kMainWindowSection, "Caption");
  return texts;
}

// The dialogs are only built here, never shown: nothing is asked or told.
class TQuietQuestions : public TCodePageQuestions {
 public:
  // Every yes/no question is answered no.
  bool AskYesNo(const std::string&) override { return false; }
  void ShowInfo(const std::string&) override {}
  void ShowError(const std::string&) override {}
};

void WindowSection(TFileWriter& file, QWidget& window) {
  file.Section(window.objectName().toStdString());
  file.Keys(OneLine(WindowTexts(&window)));
}

// A small table of one field in `dir`, open, for the dialogs that need one to be built.
void CreateSampleTable(TxbTable& table, const QTemporaryDir& dir) {
  table.SetDatabaseName(dir.path().toStdString());
  table.SetTableName("sample");
  TxbTableCreate create;
  create.CreateFields = {"NAME;C;10;0"};
  create.DbfTable = &table;
  create.Execute();
}

// The table design, index and search dialogs, in a fixed order.
void TableDialogSections(TFileWriter& file, const TKeyedTexts& texts, const QTemporaryDir& dir) {
  TxbTable table;
  CreateSampleTable(table, dir);
  TQuietQuestions questions;
  {
    // Each dialog in braces is destroyed before the next one is built.
    TfmStruct dialog(nullptr, false, true, texts, nullptr, &questions);
    WindowSection(file, dialog);
  }
  {
    TfmIndex dialog(table, false, texts, nullptr, &questions);
    WindowSection(file, dialog);
  }
  // Declared after table, these dialogs are destroyed before it when the function returns.
  TxBaseInd indexFiles(nullptr);
  WindowSection(file, indexFiles);
  TfrmFindDBF find(nullptr, "", "");
  WindowSection(file, find);
  TfrmFilterDBF range(nullptr, TxbKeyRangeQuestion{});
  WindowSection(file, range);
  TfrmFilterDlg filter(nullptr, table, TFilterDialect::xBase, {}, &questions);
  WindowSection(file, filter);
  TfrmFilterDlg2 filterText(nullptr, table, TFilterDialect::xBase, {}, &questions);
  WindowSection(file, filterText);
  TfrmVsbleFlds visible(nullptr, table, "");
  WindowSection(file, visible);
}

}  // namespace

std::string EnglishLanguageFile() {
  QTemporaryDir dir;
  auto previous = CurrentLanguageFile();
  // With no language file applied, TKeyedTexts and each window built below carry the built-in
  // texts.
  SetCurrentLanguageFile(nullptr);
  TKeyedTexts texts;
  TFileWriter file;
  file.Comment("OrvaneDBF language file: English, the built-in texts.");
  file.Comment("Made by orvanedbf-langgen from the program's texts; translations keep its keys.");
  MessageSections(file, texts);
  {
    TViewerSettings settings;
    // No section header is written here: these keys land in the params section that
    // MessageSections wrote last.
    TfmParams params(settings, "", TParamsPage::View, {}, texts);
    file.Keys(OneLine(WindowTexts(&params)));
  }
  file.Section(kMainWindowSection);
  file.Keys(OneLine(MainWindowTexts(dir)));
  {
    // The history uses the temporary folder, with a trailing slash, as its service folder.
    TFolderHistory history(dir.path().toStdString() + "/", texts);
    TfmHistory dialog(history, texts);
    file.Section("TfmHistory");
    file.Keys(OneLine(WindowTexts(&dialog)));
  }
  {
    TxbTable table;
    TfmCodePage dialog(table, texts);
    file.Section("TfmCodePage");
    file.Keys(OneLine(WindowTexts(&dialog)));
  }
  {
    TfmDrvsInfo dialog({}, texts);
    file.Section("TfmDrvsInfo");
    file.Keys(OneLine(WindowTexts(&dialog)));
  }
  TableDialogSections(file, texts, dir);
  file.Section(kInfoSection);
  // The info section ends the file with an empty Site key.
  file.Key("Site", "");
  SetCurrentLanguageFile(previous);
  return file.Text();
}

std::string PlaceholderLanguageFile(const std::string& language, const std::string& englishFile) {
  const std::string header = "\xEF\xBB\xBF\r\n";
  // Cuts the English header so that the new writer's own header is not doubled.
  std::string body = englishFile.substr(header.size());
  // Skip the English file's own comment lines.
  while (body.rfind(";", 0) == 0) body = body.substr(body.find(kLineEnd) + 2);
  TFileWriter file;
  file.Comment("OrvaneDBF language file: " + language + ".");
  file.Comment("This file awaits its translator: it holds every key with its English text.");
  file.Comment("Translate the texts after '=' and keep the keys, the sections and \"%s\".");
  // The body keeps its leading blank line, so the first section still follows a blank line.
  return file.Text() + body;
}

std::vector<std::string> TranslatedLanguages() {
  return {"English", "French", "German", "Russian", "Spanish", "Ukrainian"};
}

}  // namespace orvane
