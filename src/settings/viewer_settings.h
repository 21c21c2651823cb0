#pragma once
// TViewerSettings: the main window's view of the settings file. It owns the TovIniFile of the
// service folder; when the service layer is off it keeps the defaults and any changes in memory
// for this run only. Every write is saved at once.

#include <map>
#include <memory>
#include <string>

#include "settings/ov_ini_file.h"

namespace orvane {

inline constexpr const char* kSettingsSection = "OrvaneDBF";

class TViewerSettings {
 public:
  TViewerSettings();  // off: in memory
  explicit TViewerSettings(std::unique_ptr<TovIniFile> file);
  TViewerSettings(const TViewerSettings&) = delete;
  TViewerSettings& operator=(const TViewerSettings&) = delete;

  bool Active() const { return FFile != nullptr; }
  std::string FileName() const;
  bool HasKey(const std::string& key) const;
  std::string Read(const std::string& key) const;
  bool ReadBool(const std::string& key) const { return Read(key) == "1"; }
  // Raises EovIniFileError when the file cannot be written.
  void Write(const std::string& key, const std::string& value);
  void WriteBool(const std::string& key, bool value) { Write(key, value ? "1" : "0"); }

 private:
  std::unique_ptr<TovIniFile> FFile;
  std::map<std::string, std::string> FMemory;
};

}  // namespace orvane
