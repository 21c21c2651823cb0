/*
 * Exercises TKeyedTexts: built-in English messages looked up by a key compared without case, and
 * component texts kept per form section. It also covers replacement through Set, a partial reset
 * to English, and the free functions that turn stored texts into display form and fill their
 * placeholders.
 */
#include "settings/keyed_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace orvane {
namespace {

TEST(KeyedTextsTest, BuiltInEnglishMessagesByKey) {
  TKeyedTexts texts;
  struct TCase {
    const char* Key;
    const char* Text;
  };
  const TCase cases[] = {
      {"xSOKButton", "OK"},
      {"xDlgOverwrite", "Overwrite the existing file:#13%s?"},
      {"xbDlgText072", "Rows remained: %d (Esc to abort)"},
      {"xBtnHintFindRecord", "Find / Step"},
      {"xExportErrUnknwn", "Error of Export:#13%s"},
      {"ovErrOpenDBF", "ERROR OF DATABASE OPENING."},
      {"ovErrSQLCreate2", "MSSQL Server Database \"%s\" already exists."},
      {"ovMsgRestart", "Program must be restarted."},
      {"ovErrFormatParam",
       "Parameter \"Format\" from SCHEMA.INI does not correspond to the extension."},
      {"ovMesBoxItem1", "On message box"},
      {"ovmsgready", "Ready"},  // keys are compared without case
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(texts.Message(row.Key), row.Text);
  }
  EXPECT_THROW(texts.Message("ovNoSuchKey"), std::logic_error);
}

TEST(KeyedTextsTest, PublicKeysInReadingOrderEachOnce) {
  TKeyedTexts texts;
  std::vector<std::string> keys = texts.PublicKeys();
  // 28 + 12 + 27 + 4 + 103 = 174 keys at least; keys[28] being xbDlgCaption1 shows that 28 keys,
  // starting at xSOKButton, come before it.
  ASSERT_GE(keys.size(), 28u + 12 + 27 + 4 + 103);
  EXPECT_EQ(keys.front(), "xSOKButton");
  EXPECT_EQ(keys[28], "xbDlgCaption1");
  auto at = [&keys](const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) - keys.begin();
  };
  EXPECT_LT(at("ovOnlyOneCopy"), at("ovErrFormatParam"));
  EXPECT_EQ(std::count(keys.begin(), keys.end(), "xBtnDeleteRecordQuestion"), 1);
  // A key missing from the list makes std::find return end, so its position equals the list size.
  EXPECT_EQ(at("ovSelDirItem0"), static_cast<long>(keys.size()));  // in TfmParams
}

TEST(KeyedTextsTest, ComponentTextsAndReplacement) {
  TKeyedTexts texts;
  texts.SetBuiltIn("TfmOrvane", "Caption.mnuOpen", "Open...");
  EXPECT_EQ(texts.Component("TfmOrvane", "caption.MNUOPEN"), "Open...");
  EXPECT_TRUE(texts.Set("TfmOrvane", "Caption.mnuOpen", "Ouvrir..."));
  EXPECT_EQ(texts.Component("TfmOrvane", "Caption.mnuOpen"), "Ouvrir...");
  // Set only replaces a text that already has a built-in entry; for an unknown key it returns
  // false and adds nothing, so Component still throws.
  EXPECT_FALSE(texts.Set("TfmOrvane", "Caption.mnuNothing", "x"));
  EXPECT_THROW(texts.Component("TfmOrvane", "Caption.mnuNothing"), std::logic_error);
  EXPECT_TRUE(texts.Set(kPublicSection, "xMsgDlgYes", "Oui"));
  EXPECT_TRUE(texts.Set(kPublicSection, "ovMsgReady", "Prêt"));
  // ResetToEnglish restores only some keys: xMsgDlgYes returns to Yes while the replaced
  // ovMsgReady keeps its text.
  texts.ResetToEnglish();
  EXPECT_EQ(texts.Message("xMsgDlgYes"), "Yes");
  EXPECT_EQ(texts.Message("ovMsgReady"), "Prêt");  // not a reset key
}

TEST(KeyedTextsTest, DisplayAndFormat) {
  // #13 and #9 become a line break and a tab; CR LF and a lone CR each become one line break.
  EXPECT_EQ(DisplayText("a#13b#9c\r\nd\re"), "a\nb\tc\nd\ne");
  EXPECT_EQ(FormatText("Version %s.%s", {"2.0", "51"}), "Version 2.0.51");
  // %d takes the first argument, %% gives one percent sign, and a %s with no argument left becomes
  // empty.
  EXPECT_EQ(FormatText("%d%% of %s", {"5"}), "5% of ");
}

}  // namespace
}  // namespace orvane
