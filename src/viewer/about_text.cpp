/*
 * Builds the About box strings: a version text from four numbers, a caption from the program file
 * name, and a body put together from keyed message templates filled by FormatText.
 */
#include "viewer/about_text.h"

#include <algorithm>

namespace orvane {
namespace {

std::string Trim(const std::string& text) {
  size_t b = text.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = text.find_last_not_of(' ');
  return text.substr(b, e - b + 1);
}

}  // namespace

std::string FileVersionText(int major, int minor, int release, int build) {
  return std::to_string(major) + "." + std::to_string(minor) + " " + std::to_string(release) +
         std::to_string(build);
}

std::string AboutCaption(const TKeyedTexts& texts, const std::string& programPath) {
  // Keeps what follows the last '/'; a dot at position 0 is not taken as the start of an
  // extension.
  std::string name = programPath.substr(programPath.rfind('/') + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return FormatText(texts.Message("ovAboutCaption"), {name});
}

std::string AboutText(const TKeyedTexts& texts, const TAboutFacts& f) {
  std::string version = FileVersionText(f.Major, f.Minor, f.Release, f.Build);
  // Version 1, 2, 3, 4 gives "1.2 34": the first four characters trim to "1.2", the rest to "34",
  // and then the points are dropped from the rest.
  std::string first = Trim(version.substr(0, 4));
  std::string rest = version.size() > 4 ? Trim(version.substr(4)) : std::string();
  rest.erase(std::remove(rest.begin(), rest.end(), '.'), rest.end());
  std::string text = DisplayText(texts.Message("ovAboutProduct")) + "\n";
  text += FormatText(texts.Message("ovAboutVersion"), {first, rest}) + "\n";
  text += texts.Message("ovAboutExecFile") + "\n" + f.ProgramPath + "\n\n";
  text += FormatText(texts.Message("ovAboutServiceFiles"), {std::to_string(f.ServiceMode + 1)});
  for (const std::string* file : {&f.SettingsFile, &f.HistoryTable, &f.ExtensionFile})
    if (!file->empty()) text += "\n" + *file;
  return text;
}

}  // namespace orvane
