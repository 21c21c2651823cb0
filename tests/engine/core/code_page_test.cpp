/*
 * Tests the code-page layer: which ANSI and OEM pages a locale name maps to, which environment
 * variable names the user locale, decoding table bytes to UTF-8 and encoding back, and OEM/ANSI
 * conversion through Unicode. EngineSettingsGuard sets the engine's ANSI and OEM pages for a test,
 * as decoding code page 0 and both conversions depend on them; EnvVar does the same for one
 * environment variable.
 */
#include "engine/core/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/engine_settings_guard.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;

// Lets bytes above 0x7F be written as plain numbers instead of escapes.
std::string Bytes(std::initializer_list<int> values) {
  std::string result;
  for (int v : values) result += static_cast<char>(v);
  return result;
}

// Sets or unsets one environment variable for the lifetime of the object.
class EnvVar {
 public:
  // The old value is saved before anything changes; a null value unsets the variable.
  EnvVar(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  // Puts back the saved value, or unsets the variable if it had none.
  ~EnvVar() {
    if (FOld) {
      setenv(FName, FOld->c_str(), 1);
    } else {
      unsetenv(FName);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
  const char* FName;
  std::optional<std::string> FOld;
};

// Names are matched on language and, for Chinese and English, region; a codeset or @ suffix does
// not change the result, and C, POSIX and the empty name get 1252 and 437, as en_US does.
TEST(CodePageTest, DefaultPagesFollowTheLanguageOfTheLocale) {
  struct Row {
    const char* locale;
    int ansi;
    int oem;
  };
  const Row rows[] = {
      {"ru_RU.UTF-8", 1251, 866},
      {"uk_UA", 1251, 866},
      {"sr_RS@latin", 1251, 866},
      {"pl_PL.ISO-8859-2", 1250, 852},
      {"el_GR.UTF-8", 1253, 737},
      {"tr_TR", 1254, 857},
      {"he_IL", 1255, 862},
      {"ar_EG.UTF-8", 1256, 720},
      {"lv_LV", 1257, 775},
      {"ja_JP.eucJP", 932, 932},
      {"zh_CN.GB18030", 936, 936},
      {"zh_TW.UTF-8", 950, 950},
      {"zh_HK", 950, 950},
      {"ko_KR", 949, 949},
      {"th_TH", 874, 874},
      {"de_DE", 1252, 850},
      {"fr_CA.UTF-8", 1252, 850},
      {"sv_SE", 1252, 850},
      {"en_US.UTF-8", 1252, 437},
      {"C", 1252, 437},
      {"C.UTF-8", 1252, 437},
      {"POSIX", 1252, 437},
      {"", 1252, 437},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.locale);
    const TxbCodePagePair pages = CodePagesForLocale(row.locale);
    EXPECT_EQ(row.ansi, pages.Ansi);
    EXPECT_EQ(row.oem, pages.Oem);
  }
}

TEST(CodePageTest, UserLocaleIsLcAllThenLcCtypeThenLang) {
  // All three variables are unset first, so the host's locale cannot leak in and the result is the
  // empty name.
  EnvVar lcAll("LC_ALL", nullptr);
  EnvVar lcCtype("LC_CTYPE", nullptr);
  EnvVar lang("LANG", nullptr);
  EXPECT_EQ("", UserLocaleName());
  EXPECT_EQ(1252, CodePagesForLocale(UserLocaleName()).Ansi);
  {
    EnvVar ru("LANG", "ru_RU.UTF-8");
    EXPECT_EQ("ru_RU.UTF-8", UserLocaleName());
    EnvVar de("LC_CTYPE", "de_DE");
    EXPECT_EQ("de_DE", UserLocaleName());
    // An empty LC_ALL counts as unset, so LC_CTYPE still wins.
    EnvVar emptyAll("LC_ALL", "");
    EXPECT_EQ("de_DE", UserLocaleName());
    EnvVar pl("LC_ALL", "pl_PL");
    EXPECT_EQ("pl_PL", UserLocaleName());
  }
}

TEST(CodePageTest, DecodesTableTextToUtf8) {
  // With ANSI set to 1251, code page 0 decodes as 1251.
  EngineSettingsGuard guard(1251, 866);
  struct Row {
    int codePage;
    std::string bytes;
    const char* utf8;
  };
  const Row rows[] = {
      {866, Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0xF0, 0xC4}), "ПриветЁ─"},
      {1251, Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0xA8, 0xB9}), "ПриветЁ№"},
      {437, Bytes({0x81, 0xE1, 0xB0, 0xE0, 0x9C}), "üß░α£"},
      {1252, Bytes({0x80, 0xE9, 0x9F}), "€éŸ"},
      {932, Bytes({0x82, 0xA0, 0x93, 0xFA, 0x96, 0x7B, 0x41, 0xB1}), "あ日本Aｱ"},
      {936, Bytes({0xD6, 0xD0, 0xCE, 0xC4}), "中文"},
      {10007, Bytes({0x8F, 0xE0}), "Па"},
      {10006, Bytes({0xE1, 0xA1}), "αΓ"},
      {720, Bytes({0xA0, 0xE8}), "بك"},
      {620, Bytes({0x86, 0x9C, 0xA5}), "ąŁŃ"},
      {0, Bytes({0xC0}), "А"},  // code page 0: the ANSI code page
      // ASCII runs longer than eight bytes around and between other characters.
      {1252, "0123456789abcdefXYZ" + Bytes({0xE9}) + "0123456789abcdef\x7F",
       "0123456789abcdefXYZé0123456789abcdef\x7F"},
      {866, "Long ASCII prefix: " + Bytes({0x8F, 0xE0}) + "!", "Long ASCII prefix: Пр!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codePage);
    EXPECT_EQ(row.utf8, DecodeToUtf8(row.bytes, row.codePage));
  }
}

// Each undefined byte and each cut-off or invalid sequence becomes one U+FFFD, and a bad lead byte
// does not swallow the ASCII byte after it.
TEST(CodePageTest, UndecodableBytesBecomeReplacementCharacters) {
  struct Row {
    int codePage;
    std::string bytes;
    const char* utf8;
  };
  const Row rows[] = {
      {1251, Bytes({0x41, 0x98, 0x42}), "A\uFFFDB"},  // 0x98 is not defined in 1251
      {932, Bytes({0x41, 0x82}), "A\uFFFD"},          // lead byte cut off at the end
      {932, Bytes({0xFF, 0x41}), "\uFFFDA"},
      {936, Bytes({0x81, 0x30, 0x42}), "\uFFFD0B"},
      {950, Bytes({0xA4}), "\uFFFD"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codePage);
    EXPECT_EQ(row.utf8, DecodeToUtf8(row.bytes, row.codePage));
  }
}

// Each character the page lacks and each broken UTF-8 sequence becomes one '?'.
TEST(CodePageTest, EncodesUtf8WithQuestionMarksForMissingCharacters) {
  struct Row {
    int codePage;
    const char* utf8;
    std::string bytes;
  };
  const Row rows[] = {
      {866, "Привет ё", Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x20, 0xF1})},
      {1252, "日本 é", Bytes({'?', '?', ' ', 0xE9})},
      {932, "あ日€", Bytes({0x82, 0xA0, 0x93, 0xFA, '?'})},
      {1252, "a\xC3", Bytes({'a', '?'})},  // cut-off UTF-8
      {932, "\xE6x", Bytes({'?', 'x'})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.utf8);
    EXPECT_EQ(row.bytes, EncodeFromUtf8(row.utf8, row.codePage));
  }
}

// Characters 1251 lacks become ASCII look-alikes or '?', so the trip back restores only the first
// nine bytes.
TEST(CodePageTest, ConvertsBetweenOemAndAnsiThroughUnicode) {
  EngineSettingsGuard guard(1251, 866);
  // "Привет Ёё" and box drawing ─ │ ┌ and the shade ░, which 1251 lacks.
  const std::string oem =
      Bytes({0x8F, 0xE0, 0xA8, 0xA2, 0xA5, 0xE2, 0x20, 0xF0, 0xF1, 0xC4, 0xB3, 0xDA, 0xB0});
  const std::string ansi =
      Bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2, 0x20, 0xA8, 0xB8, '-', '|', '+', '?'});
  // One output byte per input byte, so the buffer is the size of the input.
  std::string converted(oem.size(), '\0');
  OemToAnsi(reinterpret_cast<const uint8_t*>(oem.data()),
            reinterpret_cast<uint8_t*>(converted.data()), oem.size());
  EXPECT_EQ(ansi, converted);

  // Back, in place; the look-alikes stay ASCII.
  AnsiToOem(reinterpret_cast<const uint8_t*>(converted.data()),
            reinterpret_cast<uint8_t*>(converted.data()), converted.size());
  EXPECT_EQ(oem.substr(0, 9) + "-|+?", converted);
}

// Conversion follows SetOemCodePage: after switching to 850 the same call decodes with 850.
TEST(CodePageTest, OemToAnsiFollowsChangedCodePages) {
  EngineSettingsGuard guard(1252, 437);
  const uint8_t oem[] = {0x81, 0xE0, 0x9C};  // ü α £
  uint8_t ansi[3] = {};
  OemToAnsi(oem, ansi, 3);
  EXPECT_EQ(0xFC, ansi[0]);
  EXPECT_EQ('a', ansi[1]);  // no alpha in 1252: its look-alike
  EXPECT_EQ(0xA3, ansi[2]);
  SetOemCodePage(850);
  const uint8_t oem850[] = {0x9D};  // Ø in 850 (¥ in 437)
  OemToAnsi(oem850, ansi, 1);
  EXPECT_EQ(0xD8, ansi[0]);
}

}  // namespace
}  // namespace orvane
