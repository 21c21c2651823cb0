#pragma once
// Language files: the user-interface texts of one language, a UTF-8 initialisation file named
// "xBase<Language>.lng" ("xBaseRussian.lng"). Layout:
//
//   EF BB BF 0D 0A        the UTF-8 byte-order mark and an empty first line
//   [TxPublicSection]     message texts shared by all windows: key=text
//   [TfmParams]           the four radio-item texts of the Options dialog, and its components
//   [<window class>]      Caption=<the window's caption>, and <Property>.<component>=<text>
//                         for the properties Caption, DisplayLabel, Hint and Title
//   [Info]                Site=<web address of the Website command>
//
// In message texts "#13" stands for a line break and "#9" for a tab. A key missing from a file
// keeps the text that was current before: English for the reset keys, otherwise the text of the
// previously loaded language.
//
// Where the files are (first folder that has the file wins): the program's folder, the service
// folder (where an installed program keeps its settings), the installed data folder
// "<prefix>/share/orvanedbf/lang/" relative to the program ("<prefix>/bin/orvanedbf"), and the
// source tree's "lang/" for a program run from its build folder.
//
// The file of the current language is held process-wide (CurrentLanguageFile) so that every
// window applies it to itself when it is created, without being handed it.

#include <memory>
#include <string>
#include <vector>

#include "settings/keyed_texts.h"
#include "settings/ov_ini_file.h"

namespace orvane {

inline constexpr const char* kLanguageSetting = "Language";
inline constexpr const char* kEnglish = "English";
inline constexpr const char* kInfoSection = "Info";

// "xBase" + language + ".lng".
std::string LanguageFileName(const std::string& language);
// Every letter after a non-letter in upper case, every other ASCII letter in lower case
// ("russian" -> "Russian", "SOUTH-african" -> "South-African"); bytes beyond ASCII are kept.
std::string ProperCaseLanguage(const std::string& language);

// The folders searched for language files, in order, each with its final '/'; empty folders
// are left out.
std::vector<std::string> LanguageFolders(const std::string& programFolder,
                                         const std::string& serviceFolder);
// The path of the language's file in the first folder that has it; "" when none has.
std::string FindLanguageFile(const std::string& language, const std::vector<std::string>& folders);

// Loads the message texts of a language file into `texts`: first the reset keys go back to
// English, then every key of TxPublicSection and TfmParams that the file holds replaces its
// text. A failed file (no byte-order mark) loads nothing after the reset. The driver report's
// title loses its last character, as the report adds its own punctuation.
void LoadMessageTexts(TKeyedTexts& texts, const TUtf8IniFile& file);

// The language file every window applies to itself; nullptr while the built-in English texts
// are in use.
std::shared_ptr<const TUtf8IniFile> CurrentLanguageFile();
void SetCurrentLanguageFile(std::shared_ptr<const TUtf8IniFile> file);

}  // namespace orvane
