/*
 * Finds and loads the language files named "xBase<Language>.lng" and keeps the one in use.
 * LanguageFolders builds an ordered search list without repeats, and FindLanguageFile returns the
 * first regular file found along it. LoadMessageTexts resets the English group, then copies the
 * file's non-empty values onto existing keys. The file in use lives in one function-local shared
 * pointer, read and replaced through CurrentLanguageFile and SetCurrentLanguageFile.
 */
#include "settings/language.h"

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const TUtf8IniFile>& CurrentFile() {
  static std::shared_ptr<const TUtf8IniFile> file;
  return file;
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Removes the last UTF-8 character (with its continuation bytes).
void DropLastCharacter(std::string& text) {
  while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
  // Continuation bytes (10xxxxxx) are removed first, then the lead byte, so a two-byte "é" at the
  // end loses both its bytes.
  if (!text.empty()) text.pop_back();
}

}  // namespace

std::string LanguageFileName(const std::string& language) {
  return "xBase" + language + ".lng";
}

// Each ASCII letter is upper-cased after a non-letter and lower-cased after a letter, and bytes
// from 0x80 up count as letters, e.g. "BRAZIL-portuguese" becomes "Brazil-Portuguese".
std::string ProperCaseLanguage(const std::string& language) {
  std::string out = language;
  bool afterLetter = false;
  for (char& c : out) {
    bool letter = IsAsciiLetter(c);
    if (letter && !afterLetter && c >= 'a') c = static_cast<char>(c - 32);
    if (letter && afterLetter && c <= 'Z') c = static_cast<char>(c + 32);
    afterLetter = letter || static_cast<unsigned char>(c) >= 0x80;
  }
  return out;
}

std::vector<std::string> LanguageFolders(const std::string& programFolder,
                                         const std::string& serviceFolder) {
  std::vector<std::string> folders;
  auto add = [&folders](const std::string& folder) {
    if (folder.empty()) return;
    std::string f = WithSlash(folder);
    for (const std::string& known : folders)
      if (known == f) return;
    folders.push_back(f);
  };
  add(programFolder);
  add(serviceFolder);
  // parent_path of "/usr/bin" gives "/usr", so "/usr/share/orvanedbf/lang/" is tried third.
  if (!programFolder.empty())
    add((fs::path(programFolder).parent_path() / "share" / "orvanedbf" / "lang").string());
#ifdef ORVANE_SOURCE_LANG_DIR
  add(ORVANE_SOURCE_LANG_DIR);
#endif
  return folders;
}

std::string FindLanguageFile(const std::string& language, const std::vector<std::string>& folders) {
  if (language.empty()) return std::string();
  std::error_code ec;
  for (const std::string& folder : folders) {
    std::string path = folder + LanguageFileName(language);
    if (fs::is_regular_file(path, ec)) return path;
  }
  return std::string();
}

void LoadMessageTexts(TKeyedTexts& texts, const TUtf8IniFile& file) {
  texts.ResetToEnglish();
  // The reset comes first, so a failed file still leaves the English reset texts in place.
  if (file.Failed()) return;
  for (const std::string& key : texts.PublicKeys()) {
    std::string value = file.ReadText(kPublicSection, key, std::string());
    if (value.empty()) continue;
    if (key == "ovMsgDriversInfo") DropLastCharacter(value);
    texts.Set(kPublicSection, key, value);
  }
  for (const std::string& key : TKeyedTexts::ParamsKeys()) {
    std::string value = file.ReadText(kParamsSection, key, std::string());
    if (!value.empty()) texts.Set(kParamsSection, key, value);
  }
}

std::shared_ptr<const TUtf8IniFile> CurrentLanguageFile() {
  return CurrentFile();
}

void SetCurrentLanguageFile(std::shared_ptr<const TUtf8IniFile> file) {
  CurrentFile() = std::move(file);
}

}  // namespace orvane
