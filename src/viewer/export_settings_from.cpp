#include "viewer/export_settings_from.h"

#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The first character of a UTF-8 setting, or fallback when the setting is empty.
char32_t FirstChar(const std::string& text, char32_t fallback) {
  if (text.empty()) return fallback;
  size_t pos = 0;
  return NextUtf8Char(text, pos);
}

}  // namespace

TExportSettings ExportSettingsFrom(const TovIniFile& settings) {
  TExportSettings result = TExportSettings::Defaults();
  result.Delimiter = FirstChar(settings.ReadKey("Delimiter"), result.Delimiter);
  result.DecimalSep = FirstChar(settings.ReadKey("DecimalSep"), result.DecimalSep);
  result.NoDoubleQuotes = settings.ReadBool("NoDoubleQuotes");
  return result;
}

}  // namespace orvane
