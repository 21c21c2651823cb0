/*
 * Sends reads and writes either to the owned settings file or, when there is none, to an in-memory
 * map seeded with the defaults; Active tells which of the two is in use.
 */
#include "settings/viewer_settings.h"

namespace orvane {
TViewerSettings::TViewerSettings() {
  for (const auto& [key, value] : DefaultSettings()) FMemory[key] = value;
}

// A null pointer gives the same in-memory behaviour as the default constructor.
TViewerSettings::TViewerSettings(std::unique_ptr<TovIniFile> file) : FFile(std::move(file)) {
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
  return it == FMemory.end() ? std::string() : it->second;
}

void TViewerSettings::Write(const std::string& key, const std::string& value) {
  if (!FFile) {
    FMemory[key] = value;
    return;
  }
  FFile->WriteKey(key, value);
  // Saving after every write puts the change on disk at once, so an unwritable file raises
  // EovIniFileError from the call that made the change.
  FFile->Save();
}

}  // namespace orvane
