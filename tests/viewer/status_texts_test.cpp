/*
 * Checks the status-bar helpers that work on plain values: the panel width estimate, which panels
 * fit a bar width, and the record, table, caption and hint texts. Every TKeyedTexts here is
 * default-constructed, so the expected strings are the default wording.
 */
#include "viewer/status_texts.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(StatusTextsTest, WidthEstimate) {
  // In these two cases the estimate is the average width times the character count less two, which
  // gives 126 for 20 characters. The 9-character case keeps its measured 54.
  EXPECT_EQ(EstimatePanelWidth(20, 7, 200), 7 * 18);           // measured wider: the estimate
  EXPECT_EQ(EstimatePanelWidth(20, 7, 100), (100 + 126) / 2);  // narrower: the mean
  EXPECT_EQ(EstimatePanelWidth(9, 6, 54), 54);
}

TEST(StatusTextsTest, NarrowBarLosesItsLastPanelsFirst) {
  // Panels drop from the end until the rest fit, and the zero-width panel is never kept. The kept
  // panels total 470, so 390 fits once the 80 goes, 389 also loses the 40, and below the first
  // panel's 100 nothing is kept.
  std::array<int, kStatusPanelCount> widths = {100, 0, 200, 50, 40, 80};
  auto keep = FitStatusPanels(widths, 1000);
  EXPECT_EQ(keep, (std::array<bool, 6>{true, false, true, true, true, true}));
  keep = FitStatusPanels(widths, 390);
  EXPECT_EQ(keep, (std::array<bool, 6>{true, false, true, true, true, false}));
  keep = FitStatusPanels(widths, 389);
  EXPECT_EQ(keep, (std::array<bool, 6>{true, false, true, true, false, false}));
  keep = FitStatusPanels(widths, 99);
  EXPECT_EQ(keep, (std::array<bool, 6>{false, false, false, false, false, false}));
}

TEST(StatusTextsTest, RecordInfo) {
  // Only a current record from 1 to the count, with the flag false, gives "current-count", and
  // every other case gives "0-0".
  EXPECT_EQ(RecordInfoText(3, 10, false), "3-10");
  EXPECT_EQ(RecordInfoText(0, 0, false), "0-0");
  EXPECT_EQ(RecordInfoText(11, 10, false), "0-0");
  EXPECT_EQ(RecordInfoText(0, 10, false), "0-0");
  EXPECT_EQ(RecordInfoText(5, 10, true), "0-0");
}

TEST(StatusTextsTest, TableInfo) {
  TKeyedTexts texts;
  TTableInfoFacts facts;
  facts.TableType = "FoxPro";
  facts.RecordLength = 31;
  facts.FieldCount = 3;
  facts.CodePage = 1252;
  facts.Collation = 1;
  EXPECT_EQ(TableInfoText(facts, texts),
            "FoxPro  Length: 31  Fields: 3  Code Page: 1252  Collate: Machine");
  // A zero code page shows the language byte in decimal in parentheses (0x57 is 87). The collation
  // number picks the name, and the tag and both filter flags append their parts in this order.
  facts.CodePage = 0;
  facts.LanguageByte = 0x57;
  facts.Collation = 3;
  facts.IndexTag = "NAME";
  facts.OrderFiltered = true;
  facts.DataSetFiltered = true;
  EXPECT_EQ(TableInfoText(facts, texts),
            "FoxPro  Length: 31  Fields: 3  Code Page: 0(87)  Collate: Russian  Index: NAME  "
            "[Filter]  [SQL-Filter]");
}

TEST(StatusTextsTest, CaptionAndHints) {
  // With no file the caption is the last folder component (or "/") and then the folder. With a
  // file, its folder, minus the trailing slash, replaces the current folder.
  EXPECT_EQ(WindowCaption("", "", "/home/ann/data"), "data - /home/ann/data");
  EXPECT_EQ(WindowCaption("", "", "/"), "/ - /");
  EXPECT_EQ(WindowCaption("people.dbf", "/home/ann/data/", "/tmp"), "people.dbf - /home/ann/data");
  TKeyedTexts texts;
  EXPECT_EQ(ReadyHint(texts), "  Ready");
  EXPECT_EQ(WaitHint(texts), "  Wait...");
  EXPECT_EQ(PaddedPanelText("x"), " x ");
  EXPECT_EQ(PaddedPanelText(""), "");
}

}  // namespace
}  // namespace orvane
