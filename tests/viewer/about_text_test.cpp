/*
 * Checks the About box strings built with a default TKeyedTexts. The caption uses the program's
 * file name without its folder or extension ("viewer.bin" gives "viewer"). FileVersionText joins
 * the version parts, and AboutText lays out the product line, the version, the program path and
 * the service files.
 */
#include "viewer/about_text.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(AboutTextTest, CaptionAndText) {
  TKeyedTexts texts;
  EXPECT_EQ(AboutCaption(texts, "/opt/orvane/bin/orvanedbf"), "About orvanedbf");
  EXPECT_EQ(AboutCaption(texts, "/opt/x/viewer.bin"), "About viewer");
  // Major and minor are joined by a dot, and release and build follow a space run together: 2, 0,
  // 5, 1 gives "2.0 51".
  EXPECT_EQ(FileVersionText(2, 0, 5, 1), "2.0 51");
  TAboutFacts facts;
  facts.Major = 2;
  facts.Minor = 10;
  facts.Release = 3;
  facts.Build = 7;
  facts.ProgramPath = "/opt/orvane/bin/orvanedbf";
  // The expected text shows this ServiceMode of 4 as "#5".
  facts.ServiceMode = 4;
  facts.SettingsFile = "/opt/orvane/bin/OrvaneDBF.ini";
  facts.HistoryTable = "/opt/orvane/bin/OrvaneDBF.dbf";
  EXPECT_EQ(AboutText(texts, facts),
            "Orvane DBF Viewer && DBF Converter\n"
            "Version 2.10.37\n"  // "2.10 37": the first four characters, then the rest
            "Execute File:\n/opt/orvane/bin/orvanedbf\n\n"
            "Service Files (#5):\n"
            "/opt/orvane/bin/OrvaneDBF.ini\n/opt/orvane/bin/OrvaneDBF.dbf");
  // A set extension file follows the history table on a line of its own.
  facts.ExtensionFile = "/opt/orvane/bin/OrvaneDBF.ext";
  EXPECT_NE(AboutText(texts, facts).find("OrvaneDBF.dbf\n/opt/orvane/bin/OrvaneDBF.ext"),
            std::string::npos);
}

}  // namespace
}  // namespace orvane
