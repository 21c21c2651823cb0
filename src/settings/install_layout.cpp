/*
 * Locates the shipped files from the executable's folder. An installed layout is recognised by a
 * ../share/orvanedbf folder. Language files are sought there, then in lang/ beside the program,
 * then in the program folder itself.
 */
#include "settings/install_layout.h"

#include <filesystem>

namespace orvane {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// Normalising removes the "bin/.." step, so "/usr/bin/../share/orvanedbf/lang" becomes
// "/usr/share/orvanedbf/lang/".
std::string WithSlash(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  if (!text.empty() && text.back() != '/') text += '/';
  return text;
}

fs::path SharedDataFolder(const std::string& programFolder) {
  return fs::path(programFolder) / ".." / "share" / "orvanedbf";
}

}  // namespace

bool IsInstalledProgramFolder(const std::string& programFolder) {
  return !programFolder.empty() && IsFolder(SharedDataFolder(programFolder));
}

std::string LanguageFolder(const std::string& programFolder) {
  const fs::path installed = SharedDataFolder(programFolder) / "lang";
  if (IsFolder(installed)) return WithSlash(installed);
  const fs::path beside = fs::path(programFolder) / "lang";
  if (IsFolder(beside)) return WithSlash(beside);
  return WithSlash(programFolder);
}

}  // namespace orvane
