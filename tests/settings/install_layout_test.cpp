/*
 * Builds four folder layouts under a temporary folder and checks, for a program in usr/bin, which
 * language folder LanguageFolder returns and whether IsInstalledProgramFolder reports the layout
 * as installed.
 */
#include "settings/install_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Which language folder a program finds, for the folders that exist around it.
TEST(InstallLayoutTest, LanguageFolderInstalledThenBesideTheProgramThenTheProgramFolder) {
  struct Case {
    const char* Name;
    std::vector<const char*> Folders;  // made under a fresh temporary folder
    const char* Expected;              // relative to it
    bool Installed;
  };
  // An existing usr/share/orvanedbf marks the layout as installed; share/orvanedbf/lang then wins
  // over usr/bin/lang, and when it is absent the program folder itself is returned.
  const Case cases[] = {
      {"installed",
       {"usr/bin", "usr/share/orvanedbf/lang", "usr/bin/lang"},
       "usr/share/orvanedbf/lang/",
       true},
      {"installed without language files yet",
       {"usr/bin", "usr/share/orvanedbf"},
       "usr/bin/",
       true},
      {"build tree or unpacked", {"usr/bin", "usr/bin/lang"}, "usr/bin/lang/", false},
      {"bare program folder", {"usr/bin", "usr/share/other"}, "usr/bin/", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    for (const char* folder : c.Folders) fs::create_directories(dir.File(folder));
    const std::string program = dir.File("usr/bin");
    // Expected folders end in a slash, as in "usr/bin/", so results compare as plain strings.
    EXPECT_EQ(LanguageFolder(program), dir.File(c.Expected));
    EXPECT_EQ(IsInstalledProgramFolder(program), c.Installed);
  }
}

}  // namespace
}  // namespace orvane
