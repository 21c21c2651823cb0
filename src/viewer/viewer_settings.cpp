/*
 * Reads the export settings from an ini file, and stores the viewer's settings either in an ini
 * file or, when none is given, in a map seeded with the defaults. Each TViewerSettings method
 * checks FFile first, so one object never mixes the two stores.
 */
#include "viewer/viewer_settings.h"

#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The first character of a UTF-8 setting, or fallback when the setting is empty.
char32_t FirstChar(const std::string& text, char32_t fallback) {
  // The fallback is returned only for an empty setting; otherwise just the first code point is
  // kept, so ";;" gives ';'.
  if (text.empty()) return fallback;
  size_t pos = 0;
  return NextUtf8Char(text, pos);
}

}  // namespace

TExportSettings ExportSettingsFrom(const TovIniFile& settings) {
  TExportSettings result = TExportSettings::Defaults();
  // A missing or empty key keeps the default delimiter or separator, so only a written value
  // overrides it.
  result.Delimiter = FirstChar(settings.ReadKey("Delimiter"), result.Delimiter);
  result.DecimalSep = FirstChar(settings.ReadKey("DecimalSep"), result.DecimalSep);
  result.NoDoubleQuotes = settings.ReadBool("NoDoubleQuotes");
  return result;
}

TViewerSettings::TViewerSettings() {
  // The in-memory store starts from the defaults, so Read returns them before anything has been
  // written.
  for (const auto& [key, value] : DefaultSettings()) FMemory[key] = value;
}

TViewerSettings::TViewerSettings(std::unique_ptr<TovIniFile> file) : FFile(std::move(file)) {
  // A given file is not seeded: its own keys answer every Read.
  if (!FFile)
    for (const auto& [key, value] : DefaultSettings()) FMemory[key] = value;
}

std::string TViewerSettings::FileName() const {
  return FFile ? FFile->FileName() : std::string();
}

bool TViewerSettings::HasKey(const std::string& key) const {
  return FFile ? FFile->HasKey(key) : FMemory.count(key) > 0;
}

std::string TViewerSettings::Read(const std::string& key) const {
  if (FFile) return FFile->ReadKey(key);
  auto it = FMemory.find(key);
  // A key missing from memory reads as an empty string, with no error.
  return it == FMemory.end() ? std::string() : it->second;
}

void TViewerSettings::Write(const std::string& key, const std::string& value) {
  if (!FFile) {
    FMemory[key] = value;
    return;
  }
  FFile->WriteKey(key, value);
  // The file is saved after every single write, so a write never waits for a later flush.
  FFile->Save();
}

}  // namespace orvane
