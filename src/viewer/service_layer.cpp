/*
 * Builds the service file paths from a folder and the shared base name. It opens the settings
 * file, falling back to in-memory settings when it cannot, and writes the file that records the
 * chosen service folder.
 */
#include "viewer/service_layer.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "viewer/folder_listing.h"

namespace orvane {

std::string SettingsFilePath(const std::string& serviceFolder) {
  return WithFinalSlash(serviceFolder) + kServiceBaseName + ".ini";
}

std::string HistoryTablePath(const std::string& serviceFolder) {
  return WithFinalSlash(serviceFolder) + kServiceBaseName + ".dbf";
}

std::string ExtensionListPath(const std::string& serviceFolder) {
  return WithFinalSlash(serviceFolder) + kServiceBaseName + ".ext";
}

std::string ServiceDirFilePath(const std::string& programFolder) {
  return WithFinalSlash(programFolder) + kServiceBaseName + ".dir";
}

std::unique_ptr<TViewerSettings> OpenViewerSettings(const std::string& serviceFolder,
                                                    const std::string& unableText,
                                                    std::string& error) {
  error.clear();
  // An empty service folder gives settings that live only in memory, and no error.
  if (serviceFolder.empty()) return std::make_unique<TViewerSettings>();
  std::string name = SettingsFilePath(serviceFolder);
  try {
    return std::make_unique<TViewerSettings>(std::make_unique<TovIniFile>(kSettingsSection, name));
  } catch (const EovIniFileError& e) {
    // The parts are separated by "\r". In-memory settings are still returned, so the caller always
    // gets settings.
    error = unableText + "\r" + name + "\r" + e.what();
    return std::make_unique<TViewerSettings>();
  }
}

void WriteServiceDirFile(const std::string& programFolder, const std::string& serviceFolder) {
  std::string name = ServiceDirFilePath(programFolder);
  // Truncating replaces any folder written before; the newline ends the single line.
  std::ofstream out(name, std::ios::trunc);
  out << WithoutFinalSlash(serviceFolder) << "\n";
  out.close();
  // Closing first makes a failed flush show in the stream state; errno supplies the system's
  // reason.
  if (!out) throw EovIniFileError("Cannot write " + name + ": " + std::strerror(errno));
}

}  // namespace orvane
