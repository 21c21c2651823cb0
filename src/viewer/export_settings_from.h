#pragma once
// Export settings chosen from the settings file. The writers in export/ take a TExportSettings
// and know nothing of the settings file; the programs fill it from there.

#include "export/export_settings.h"
#include "settings/ov_ini_file.h"
#include "settings/viewer_settings.h"

namespace orvane {

// What the export writers take from the settings file: "Delimiter" and "DecimalSep" (their first
// character) and "NoDoubleQuotes"; a missing or empty value keeps its default.
TExportSettings ExportSettingsFrom(const TovIniFile& settings);
TExportSettings ExportSettingsFrom(const TViewerSettings& settings);

}  // namespace orvane
