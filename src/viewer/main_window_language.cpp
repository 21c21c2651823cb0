// The main window's language: choosing the language file at start, switching it from the
// Language menu, applying it to the window and rebuilding the file-kind captions of the Create,
// Import and Export menus.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "controls/navigator.h"
#include "dialogs/apply_texts.h"
#include "export/export_settings.h"
#include "settings/language.h"
#include "viewer/main_window.h"
#include "viewer/status_texts.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLanguagePrefix = "mnuLanguage";

QString WithoutHotkey(QString caption) {
  return caption.remove('&');
}

// The languages whose file word reads in lower case after the kind ("CSV-файл").
bool LowerCaseFileWord(const std::string& language) {
  return language == "Russian" || language == "Kazakh" || language == "Ukrainian";
}

}  // namespace

std::vector<std::string> TfmOrvane::LanguageSearchFolders() const {
  return LanguageFolders(fs::path(FStartup.ProgramPath).parent_path().string(),
                         FStartup.Service.Folder);
}

void TfmOrvane::ResolveLanguage() {
  if (FStartup.BuiltInTexts) {
    RebuildFileKindCaptions(kEnglish);
    return;
  }
  std::string language = ProperCaseLanguage(FSettings->Read(kLanguageSetting));
  if (language.empty() || FindLanguageFile(language, LanguageSearchFolders()).empty())
    language = kEnglish;
  if (FSettings->Read(kLanguageSetting) != language) FSettings->Write(kLanguageSetting, language);
  try {
    SelectLanguage(language);
  } catch (const std::exception& e) {
    RecordError(FormatText(FTexts.Message("ovProcedureError"), {"SelectLanguage", e.what()}));
  }
}

bool TfmOrvane::SelectLanguage(const std::string& language) {
  const std::string path = FindLanguageFile(language, LanguageSearchFolders());
  if (path.empty()) {
    FTexts.ResetToEnglish();
    SetCurrentLanguageFile(nullptr);
    RebuildFileKindCaptions(language);
    if (FNav != nullptr) FNav->ApplyLanguage();
    return false;
  }
  auto file = std::make_shared<const TUtf8IniFile>(path);
  if (file->Failed()) return false;  // its error was shown; the texts stay as they are
  LoadMessageTexts(FTexts, *file);
  ExportTexts() =
      TExportTexts{FTexts.Message("xExportErrNoAsgn"), FTexts.Message("xExportErrNoActv"),
                   FTexts.Message("xExportErrNoName"), FTexts.Message("xExportErrUnknwn")};
  SetCurrentLanguageFile(file);
  ApplyTexts(this, file.get());
  RebuildFileKindCaptions(language);
  FSiteAddress = file->ReadText(kInfoSection, "Site", std::string());
  FHintText = ReadyHint(FTexts);
  if (FNav != nullptr) FNav->ApplyLanguage();
  if (QAction* item = Action(kLanguagePrefix + language)) item->setChecked(true);
  return true;
}

// Every item of the Create, Import and Export menus shows its three-letter file kind with the
// word for "file" of the File menu: "CSV-File", "CSV-Datei", "Fichier CSV", "Archivo CSV". The
// kind stands where "DBF" stands in the Create item's caption, and the word order follows that
// caption: a kind in front is joined with "-", a kind after the word with a blank.
void TfmOrvane::RebuildFileKindCaptions(const std::string& language) {
  QMenu* create = findChild<QMenu*>("mnuCreate");
  QString createCaption = QString::fromStdString(FTexts.Message("ovMenuCreateCaption"));
  create->setTitle(createCaption.remove("%s").remove(' '));
  const QString dbfCaption = WithoutHotkey(Action("mnuCreateDBF")->text());
  const qsizetype at = dbfCaption.indexOf("DBF");
  if (at < 0) throw EViewerError(FTexts.Message("ovErrCreateMenuCaption"));
  QString fileWord = WithoutHotkey(findChild<QMenu*>("FileMenu")->title());
  if (LowerCaseFileWord(language)) fileWord = fileWord.toLower();
  for (const char* menuName : {"mnuCreate", "mnuImport", "ExportMenu"}) {
    for (QAction* item : findChild<QMenu*>(menuName)->actions()) {
      if (item->isSeparator()) continue;
      const QString kind = WithoutHotkey(item->text()).mid(at, 3);
      item->setText(at > 0 ? fileWord + " " + kind : kind + "-" + fileWord);
    }
  }
  auto set = [this](const char* name, const std::string& key, const char* suffix) {
    Action(name)->setText(QString::fromStdString(FTexts.Message(key)) + suffix);
  };
  set("mnuImportSimpleXml", "ovMenuSimpleXmlCaption", "");
  set("mnuHide", "ovMenuHide", "");
  set("mnuFind", "ovMenuFind", " (F7)");
  set("mnuSort", "ovMenuSort", " (F8)");
  set("mnuFilter", "ovMenuFilter", "");
  set("mnuSize", "ovMenuSize", " (F9)");
  const QString sizeHint = QString::fromStdString(FTexts.Message("ovMenuSizeHint"));
  Action("mnuSize")->setToolTip(sizeHint);
  Action("mnuSize")->setStatusTip(sizeHint);
  Action("mnuSQLPanel2")->setText(Action("mnuSQLPanel")->text() + " (F3)");
}

void TfmOrvane::mnuLanguageClick(QAction* item) {
  const std::string current = FSettings->Read(kLanguageSetting);
  const std::string language =
      item->objectName().toStdString().substr(std::string(kLanguagePrefix).size());
  if (QAction* checked = Action(kLanguagePrefix + current)) checked->setChecked(true);
  if (language == current) return;
  const std::string path = FindLanguageFile(language, LanguageSearchFolders());
  if (path.empty()) {
    throw EViewerError(FTexts.Message("ovErrLanguageFile") + "\n" +
                       LanguageSearchFolders().front() + LanguageFileName(language));
  }
  if (!SelectLanguage(language)) return;
  FSettings->Write(kLanguageSetting, language);
}

}  // namespace orvane
