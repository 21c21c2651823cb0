// The settings the viewer hands to the export writers, read from the settings file.

#include <gtest/gtest.h>

#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"
#include "viewer/export_settings_from.h"

namespace orvane::test {
namespace {

TEST(ExportSettingsTest, ReadFromTheSettingsFile) {
  TempDir dir;
  {
    EngineSettingsGuard guard(1251, 866);
    TovIniFile ini("OrvaneDBF", dir.File("OrvaneDBF.ini"));
    TExportSettings settings = ExportSettingsFrom(ini);
    EXPECT_EQ(settings.Delimiter, U';');  // the default written for code page 1251
    EXPECT_EQ(settings.DecimalSep, U'.');
    EXPECT_FALSE(settings.NoDoubleQuotes);
    ini.WriteKey("Delimiter", "|x");
    ini.WriteKey("DecimalSep", ",");
    ini.WriteKey("NoDoubleQuotes", "1");
    settings = ExportSettingsFrom(ini);
    EXPECT_EQ(settings.Delimiter, U'|');
    EXPECT_EQ(settings.DecimalSep, U',');
    EXPECT_TRUE(settings.NoDoubleQuotes);
    ini.WriteKey("Delimiter", "");
    EXPECT_EQ(ExportSettingsFrom(ini).Delimiter, U';');
  }
}

}  // namespace
}  // namespace orvane::test
