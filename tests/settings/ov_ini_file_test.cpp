/*
 * Tests TovIniFile, which opens one section of an INI file, adds every missing default key and
 * saves changed keys when destroyed; its defaults follow the engine code pages. Also tests
 * TUtf8IniFile, which reads a file only when it starts with the UTF-8 byte-order mark and reports
 * a failure through a settable hook.
 */
#include "settings/ov_ini_file.h"

#include <gtest/gtest.h>

#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

TEST(TovIniFileTest, FirstOpenWritesEveryKeyWithItsDefault) {
  // With code pages 1251 and 866 the default Delimiter is a semicolon; under 1252 and 850 in the
  // next test it is a comma.
  test::EngineSettingsGuard russian(1251, 866);
  TempDir dir;
  std::string path = dir.File("OrvaneDBF.ini");
  {
    TovIniFile ini("OrvaneDBF", path);
    EXPECT_EQ(ini.ReadKey("Delimiter"), ";");
    EXPECT_EQ(ini.ReadKey("GridColSize"), "16");
    EXPECT_EQ(ini.ReadKey("CSV"), "SELECT TOP 1000 * FROM %s");
    EXPECT_FALSE(ini.HasKey("AllowTextAppend"));
  }
  TIniFile written(path);
  // Once the object is gone, the file's section holds 32 keys.
  EXPECT_EQ(written.ReadSection("OrvaneDBF").size(), 32u);
}

TEST(TovIniFileTest, MissingKeyIsAddedAndOthersKept) {
  test::EngineSettingsGuard western(1252, 850);
  TempDir dir;
  std::string path = dir.File("OrvaneDBF.ini");
  std::string content = "[OrvaneDBF]\r\n";
  for (const auto& [key, value] : DefaultSettings())
    if (key != "FontSize") content += key + "=" + (key == "Language" ? "Russian" : value) + "\r\n";
  WriteFileText(path, content);
  {
    TovIniFile ini("OrvaneDBF", path);
    EXPECT_EQ(ini.ReadKey("FontSize"), "8");
    EXPECT_EQ(ini.ReadKey("Language"), "Russian");
    EXPECT_EQ(ini.ReadKey("Delimiter"), ",");
    ini.WriteKey("MultiSelect", "1");
  }
  TovIniFile again("OrvaneDBF", path);
  EXPECT_TRUE(again.ReadBool("MultiSelect")) << "destruction saves changed keys";
  // The HTML entry is the last 32 bytes of content (5 for "HTML=", 25 for the query, 2 for CR LF).
  // Finding it there followed by FontSize=8 shows the missing key was appended right after the
  // existing ones.
  EXPECT_EQ(ReadFileText(path).rfind("HTML=SELECT TOP 1000 * FROM %s\r\nFontSize=8\r\n"),
            content.size() - 32)
      << "the missing key is appended to the section";
}

TEST(TovIniFileTest, EmptyNameIsRefused) {
  try {
    TovIniFile ini("OrvaneDBF", "");
    FAIL();
  } catch (const EovIniFileError& e) {
    EXPECT_STREQ(e.what(), "Name of initialization file is empty.");
  }
}

TEST(TUtf8IniFileTest, RequiresTheByteOrderMark) {
  TempDir dir;
  std::vector<std::string> shown;
  TUtf8IniFile::SetErrorHook([&](const std::string& m) { shown.push_back(m); });
  std::string bare = dir.File("xBaseRussian.lng");
  WriteFileText(bare, "[Texts]\nkey=value\n");
  TUtf8IniFile noMark(bare);
  EXPECT_TRUE(noMark.Failed());
  EXPECT_EQ(noMark.FailMessage(), "UTF8 BOM bytes not found in " + bare);
  // A failed file answers every read with the default given.
  EXPECT_EQ(noMark.ReadText("Texts", "key", "built-in"), "built-in");

  std::string good = dir.File("xBaseGerman.lng");
  WriteFileText(good, "\xEF\xBB\xBF[Texts]\r\nkey = Größe\r\n");
  TUtf8IniFile marked(good);
  EXPECT_FALSE(marked.Failed());
  // Section and key match without case, and blanks around '=' are dropped.
  EXPECT_EQ(marked.ReadText("texts", "KEY", "x"), "Größe");

  std::string created = dir.File("xBaseNew.lng");
  // A file that does not exist is created holding just the byte-order mark and is not a failure;
  // the hook received one message only.
  TUtf8IniFile fresh(created);
  EXPECT_FALSE(fresh.Failed());
  EXPECT_EQ(ReadFileText(created), "\xEF\xBB\xBF");
  TUtf8IniFile::SetErrorHook(nullptr);
  EXPECT_EQ(shown, (std::vector<std::string>{"UTF8 BOM bytes not found in " + bare}));
}

}  // namespace
}  // namespace orvane
