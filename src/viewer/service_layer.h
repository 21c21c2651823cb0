#pragma once
// The settings part of the program's start: the service folder, the settings file
// "OrvaneDBF.ini" (section "OrvaneDBF") in it, and the service files beside it. Plain C++.
//
// Service files, in the service folder unless said otherwise:
//   OrvaneDBF.ini                  the settings
//   OrvaneDBF.dbf / .cdx / .fpt    the folder-history table with its index and memo file
//   OrvaneDBF.ext                  optional extension exclusion list, one ".EXT" per line
//   OrvaneDBF.dir                  in the program's own folder: the service folder chosen in the
//                                  Options dialog, without its final '/'

#include <string>

#include "settings/service_folder.h"
#include "settings/viewer_settings.h"

namespace orvane {

inline constexpr const char* kServiceBaseName = "OrvaneDBF";

std::string SettingsFilePath(const std::string& serviceFolder);
std::string HistoryTablePath(const std::string& serviceFolder);
std::string ExtensionListPath(const std::string& serviceFolder);
std::string ServiceDirFilePath(const std::string& programFolder);

// Opens the settings file of a service folder; an empty folder (service layer off) gives
// in-memory settings. A file that cannot be created gives in-memory settings and, in `error`,
// "Unable to create INI file:", "\r", the file name, "\r" and the reason.
std::unique_ptr<TViewerSettings> OpenViewerSettings(const std::string& serviceFolder,
                                                    const std::string& unableText,
                                                    std::string& error);

// Writes "OrvaneDBF.dir" in the program folder with `serviceFolder` without its final '/'.
// Raises EovIniFileError with the reason when it cannot be written.
void WriteServiceDirFile(const std::string& programFolder, const std::string& serviceFolder);

}  // namespace orvane
