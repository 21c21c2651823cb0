#pragma once
// The language files the program ships, made from its own texts so that they never drift from
// the code: the English file holds every key with its built-in English text; a file for a
// language that awaits its translator holds the same keys and English texts under a header
// that says so. Both are UTF-8 with the byte-order mark, an empty first line and CRLF line
// ends (language_file layout in settings/language.h).
//
// EnglishLanguageFile builds the main window and each dialog offscreen with the built-in texts
// (no language file applied) and collects what apply-texts would replace. Requires a
// QApplication.

#include <string>
#include <vector>

namespace orvane {

std::string EnglishLanguageFile();
std::string PlaceholderLanguageFile(const std::string& language, const std::string& englishFile);

// The languages of the Language menu that have their own translation in lang/; the others get
// placeholders.
std::vector<std::string> TranslatedLanguages();

}  // namespace orvane
