#pragma once
// The text of the About box. Plain C++.

#include <string>

#include "settings/keyed_texts.h"

namespace orvane {

struct TAboutFacts {
  int Major = 0, Minor = 0, Release = 0, Build = 0;  // the program's version numbers
  std::string ProgramPath;                           // the running program file
  int ServiceMode = 6;        // the service-folder mode; the box shows it plus one
  std::string SettingsFile;   // "" when the service layer is off
  std::string HistoryTable;   // "OrvaneDBF.dbf" in the service folder
  std::string ExtensionFile;  // "OrvaneDBF.ext" in the service folder, "" when it is missing
};

// The version numbers as "%d.%d %d%d" (major, minor, release, build).
std::string FileVersionText(int major, int minor, int release, int build);
// "About " and the program file's name without folder and extension.
std::string AboutCaption(const TKeyedTexts& texts, const std::string& programPath);
// The product line, "Version a.b" made of the version text's first four characters and the
// rest without its points, "Execute File:" with the program's path, an empty line, then
// "Service Files (#<mode + 1>):" and the service files one per line. Paths keep their case:
// file names are case-sensitive here. Line breaks are "\n".
std::string AboutText(const TKeyedTexts& texts, const TAboutFacts& facts);

}  // namespace orvane
