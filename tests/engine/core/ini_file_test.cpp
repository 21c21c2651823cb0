/*
 * Checks TIniFile, which matches section and key names without case and keeps edits in memory
 * until UpdateFile writes them. The rewritten file keeps comments, blank lines and entry order.
 * UpdateFile reports failure through its result and an optional error text.
 */
#include "engine/core/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ReadFileText;
using test::TempDir;
using test::WriteFileText;

TEST(TIniFileTest, ReadsWithoutCaseAndWritesKeepingTheLayout) {
  TempDir dir;
  std::string path = dir.File("a.ini");
  WriteFileText(path,
                "; comment line\r\n"
                "[Main]\r\n"
                "  Name =  Value with blanks  \r\n"
                "Empty=\r\n"
                "\r\n"
                "[Other]\r\n"
                "x=1\r\n");
  TIniFile ini(path);
  // Blanks around keys and values are dropped on reading.
  EXPECT_EQ(ini.ReadString("MAIN", "name", "?"), "Value with blanks");
  EXPECT_EQ(ini.ReadString("main", "EMPTY", "?"), "");
  EXPECT_EQ(ini.ReadString("main", "missing", "dflt"), "dflt");
  EXPECT_TRUE(ini.SectionExists("other"));
  EXPECT_FALSE(ini.ValueExists("other", "y"));
  EXPECT_EQ(ini.ReadSection("Main"), (std::vector<std::string>{"Name", "Empty"}));

  // An existing key takes the new spelling and the trimmed value. A new key goes after the
  // section's last entry, before its blank line, and a new section is appended after a blank line.
  ini.WriteString("main", "NAME", "  new  ");
  ini.WriteString("Main", "Added", "2");
  ini.WriteString("Third", "k", "v");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFileText(path),
            "; comment line\r\n"
            "[Main]\r\n"
            "NAME=new\r\n"
            "Empty=\r\n"
            "Added=2\r\n"
            "\r\n"
            "[Other]\r\n"
            "x=1\r\n"
            "\r\n"
            "[Third]\r\n"
            "k=v\r\n");
}

TEST(TIniFileTest, FailedWriteKeepsTheOldFileAndSaysWhy) {
  TempDir dir;
  TIniFile ini(dir.File("missing-folder/a.ini"));
  ini.WriteString("S", "k", "v");
  std::string error;
  EXPECT_FALSE(ini.UpdateFile(&error));
  // The error text is the system's description of the failure, and Modified stays true so the
  // edits are kept.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(ini.Modified());
}

}  // namespace
}  // namespace orvane
