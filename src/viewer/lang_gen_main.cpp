// orvanedbf-langgen DIR: writes the English language file and the files of the languages that
// await their translator into DIR (the repository's lang/ folder), from the program's texts.

#include <QApplication>
#include <algorithm>
#include <fstream>
#include <iostream>

#include "settings/language.h"
#include "viewer/command_table.h"
#include "viewer/language_files.h"

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "orvanedbf-langgen: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: orvanedbf-langgen DIR\n";
    return 2;
  }
  QApplication app(argc, argv);
  const std::string dir = std::string(argv[1]) + "/";
  const std::string english = orvane::EnglishLanguageFile();
  bool ok = WriteFile(dir + orvane::LanguageFileName(orvane::kEnglish), english);
  const auto translated = orvane::TranslatedLanguages();
  for (const char* language : orvane::MenuLanguages()) {
    if (std::find(translated.begin(), translated.end(), language) != translated.end()) continue;
    ok = WriteFile(dir + orvane::LanguageFileName(language),
                   orvane::PlaceholderLanguageFile(language, english)) &&
         ok;
  }
  return ok ? 0 : 1;
}
