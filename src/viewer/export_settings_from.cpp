/*
 * Fills the export writers' settings from either settings class through one template that reads
 * each key through a member function pointer. Each field starts from TExportSettings::Defaults.
 * Delimiter and DecimalSep replace their default only when the stored text is not empty;
 * NoDoubleQuotes is always replaced.
 */
#include "viewer/export_settings_from.h"

#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The first character of a UTF-8 setting, or fallback when the setting is empty.
char32_t FirstChar(const std::string& text, char32_t fallback) {
  if (text.empty()) return fallback;
  size_t pos = 0;
  // Only the first code point is decoded and the rest is ignored, so ";;" gives ';' and a
  // multi-byte UTF-8 character is kept whole.
  return NextUtf8Char(text, pos);
}

template <class TSettings>
TExportSettings Build(const TSettings& settings,
                      std::string (TSettings::*read)(const std::string&) const) {
  TExportSettings result = TExportSettings::Defaults();
  result.Delimiter = FirstChar((settings.*read)("Delimiter"), result.Delimiter);
  result.DecimalSep = FirstChar((settings.*read)("DecimalSep"), result.DecimalSep);
  // Any text but exactly "1", such as "" or "true", gives false, whatever the default holds.
  result.NoDoubleQuotes = (settings.*read)("NoDoubleQuotes") == "1";
  return result;
}

}  // namespace

TExportSettings ExportSettingsFrom(const TovIniFile& settings) {
  return Build(settings, &TovIniFile::ReadKey);
}

TExportSettings ExportSettingsFrom(const TViewerSettings& settings) {
  return Build(settings, &TViewerSettings::Read);
}

}  // namespace orvane
