/*
 * Checks the engine's byte-level text helpers under ANSI and OEM code pages chosen with
 * EngineSettingsGuard. The helpers cover case mapping, the character classes used to guess whether
 * text is OEM, file name handling, padding and trimming, and locale-aware comparison. Bytes builds
 * a string from byte values so each row states its input exactly.
 */
#include "engine/core/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/engine_settings_guard.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;

std::string Bytes(std::initializer_list<int> values) {
  std::string result;
  // Values above 127 are narrowed to char, keeping their low eight bits.
  for (int v : values) result += static_cast<char>(v);
  return result;
}

TEST(TextTest, OemCaseOnA1251SystemUsesTheFixed866Mapping) {
  EngineSettingsGuard guard(1251, 866);
  struct Row {
    int byte;
    int upper;
    int lower;
  };
  // Each row gives a byte and its expected upper and lower forms. Rows whose three columns match,
  // such as 0xB0 and 0x31, have no case in this mapping.
  const Row rows[] = {
      {0xA0, 0x80, 0xA0}, {0xE5, 0x95, 0xE5}, {0x80, 0x80, 0xA0}, {0x9F, 0x9F, 0xEF},
      {0xF1, 0xF0, 0xF1}, {0xF0, 0xF0, 0xF1}, {0x61, 0x41, 0x61}, {0x5A, 0x5A, 0x7A},
      {0xB0, 0xB0, 0xB0}, {0xF2, 0xF2, 0xF2}, {0x31, 0x31, 0x31},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.byte);
    const std::string text = Bytes({row.byte});
    EXPECT_EQ(Bytes({row.upper}), OemUpperText(text));
    EXPECT_EQ(Bytes({row.lower}), OemLowerText(text));
  }
}

TEST(TextTest, OemCaseOnOtherSystemsGoesThroughAnsi) {
  EngineSettingsGuard guard(1252, 850);
  // ü ç ø ░ ß a  ->  Ü Ç Ø ░ ß A   (850 bytes; ░ has no ANSI counterpart, ß no capital)
  const std::string text = Bytes({0x81, 0x87, 0x9B, 0xB0, 0xE1, 'a'});
  EXPECT_EQ(Bytes({0x9A, 0x80, 0x9D, 0xB0, 0xE1, 'A'}), OemUpperText(text));
  // Lower of upper gives back the input, so every letter here maps one to one.
  EXPECT_EQ(text, OemLowerText(OemUpperText(text)));
  std::string buffer = text;
  // Only the first two bytes change; the third keeps its lower-case value.
  OemUpperBuffer(buffer.data(), 2);
  EXPECT_EQ(Bytes({0x9A, 0x80, 0x9B, 0xB0, 0xE1, 'a'}), buffer);
}

TEST(TextTest, AnsiCaseFollowsTheAnsiCodePage) {
  struct Row {
    int ansi;
    std::string text;
    std::string upper;
    std::string lowerOfUpper;
  };
  const std::vector<Row> rows = {
      {1251, Bytes({0xE0, 0xFF, 0xB8, 0xB3, 'q'}), Bytes({0xC0, 0xDF, 0xA8, 0xB2, 'Q'}),
       Bytes({0xE0, 0xFF, 0xB8, 0xB3, 'q'})},
      // sharp s and micro have no capital in 1252
      {1252, Bytes({0xE9, 0xFF, 0x9A, 0xDF, 0xB5}), Bytes({0xC9, 0x9F, 0x8A, 0xDF, 0xB5}),
       Bytes({0xE9, 0xFF, 0x9A, 0xDF, 0xB5})},
      // final sigma upper-cases to the capital of the ordinary sigma
      {1253, Bytes({0xE1, 0xDC, 0xF2}), Bytes({0xC1, 0xA2, 0xD3}), Bytes({0xE1, 0xDC, 0xF3})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ansi);
    EngineSettingsGuard guard(row.ansi, 866);
    EXPECT_EQ(row.upper, UpperText(row.text));
    EXPECT_EQ(row.lowerOfUpper, LowerText(row.upper));
    // UpperChar on one byte must agree with UpperText on the first byte.
    EXPECT_EQ(static_cast<uint8_t>(row.upper[0]), UpperChar(static_cast<uint8_t>(row.text[0])));
  }
}

TEST(TextTest, AnsiCaseLeavesDoubleByteCharactersAlone) {
  EngineSettingsGuard guard(932, 932);
  // 0x83 0x61 is one katakana character whose trail byte is 'a'.
  std::string text = Bytes({0x83, 0x61, 'a', 0xB1});
  // The lead byte and its trail byte are skipped as a pair, so only the lone 'a' after them is
  // upper-cased and 0xB1 stays as it is.
  UpperBuffer(text.data(), text.size());
  EXPECT_EQ(Bytes({0x83, 0x61, 'A', 0xB1}), text);
}

TEST(TextTest, CharClassSeparatesOemAndAnsiLetters) {
  struct Row {
    int ansi;
    int byte;
    int charClass;
  };
  // Classes range from 0 for ASCII to 3, and a byte's class depends on the ANSI code page: 0xB0 is
  // 3 under 1251 but 1 under 1252.
  const Row rows[] = {
      {1251, 0x41, 0}, {1251, 0x80, 1}, {1251, 0xAF, 1}, {1251, 0xA8, 3}, {1251, 0xB0, 3},
      {1251, 0xC0, 2}, {1251, 0xDF, 2}, {1251, 0xE0, 3}, {1251, 0xF1, 3}, {1251, 0xF2, 2},
      {1251, 0xFF, 2}, {1252, 0xE9, 2}, {1252, 0x8A, 2}, {1252, 0xB0, 1}, {1252, 0x80, 1},
      {1253, 0xE1, 2}, {1253, 0xA3, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.ansi) + " " + std::to_string(row.byte));
    EngineSettingsGuard guard(row.ansi, 866);
    EXPECT_EQ(row.charClass, CharClass(static_cast<uint8_t>(row.byte)));
  }
}

TEST(TextTest, RunTestNeedsThreeLettersOfOneClassInARow) {
  EngineSettingsGuard guard(1251, 866);
  struct Row {
    std::string text;
    size_t n;
    int expected;
  };
  // RunTest returns 1 or 2 once three bytes of that class follow each other, and 3 when no run
  // reaches three. ASCII and class 3 break both runs, while a letter of the other class breaks
  // neither.
  const std::vector<Row> rows = {
      {Bytes({0x80, 0x81, 0x41, 0x82}), 4, 3},
      {Bytes({0x80, 0x81, 0x82}), 3, 1},
      {Bytes({0x80, 0x81, 0x82}), 2, 3},  // only the first n bytes count
      {Bytes({0xC0, 0xC1, 0xC2}), 3, 2},
      {Bytes({0x80, 0xC0, 0x81, 0xC1, 0x82}), 5, 1},  // the other class does not reset
      {Bytes({0x80, 0x81, 0xB0, 0x82, 0x83}), 5, 3},  // class 3 resets both
      {"", 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(row.expected, RunTest(reinterpret_cast<const uint8_t*>(row.text.data()), row.n));
  }
}

TEST(TextTest, FirstLetterDecidesWhetherTextLooksOem) {
  EngineSettingsGuard guard(1251, 866);
  struct Row {
    std::string text;
    int firstLetter;
    bool looksOem;
  };
  // FirstLetterTest skips ASCII and class 3 bytes and returns the class of the first byte left, or
  // 3 if none remains. LooksOem is false only when that class is 2.
  const std::vector<Row> rows = {
      {Bytes({'A', 0xB0, 0xC0, 0x80}), 2, false},
      {Bytes({'A', 0x80, 0xC0}), 1, true},
      {"NAME", 3, true},
      {Bytes({0xE0, 0xF0}), 3, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text));
    EXPECT_EQ(row.firstLetter, FirstLetterTest(row.text));
    EXPECT_EQ(row.looksOem, LooksOem(row.text));
  }
}

TEST(TextTest, FileNamesUseTheExtensionOfTheLastComponent) {
  struct Row {
    const char* name;
    const char* withDbf;
    const char* base;
  };
  // A dot in a folder name, as in data.v2, is no extension. DefaultExt adds the dot when the given
  // extension lacks one, and BaseName drops the folders and only the last extension.
  const Row rows[] = {
      {"people", "people.dbf", "people"},
      {"people.txt", "people.txt", "people"},
      {"/data/people.DBF", "/data/people.DBF", "people"},
      {"/data.v2/people", "/data.v2/people.dbf", "people"},
      {"archive.tar.gz", "archive.tar.gz", "archive.tar"},
      {"./people", "./people.dbf", "people"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.withDbf, DefaultExt(row.name, ".dbf"));
    EXPECT_EQ(row.withDbf, DefaultExt(row.name, "dbf"));
    EXPECT_EQ(row.base, BaseName(row.name));
  }
}

TEST(TextTest, PadTextGrowsAndTrimRightSpacesCutsOnlySpaces) {
  std::string text = "AB";
  PadText(text, '*', 5);
  EXPECT_EQ("AB***", text);
  // PadText only grows text; a smaller target length leaves it unchanged.
  PadText(text, '*', 3);
  EXPECT_EQ("AB***", text);
  std::string spaced = " A\tB  ";
  // Only trailing spaces go, not the inner tab or the leading space. All-blank text becomes empty.
  TrimRightSpaces(spaced);
  EXPECT_EQ(" A\tB", spaced);
  std::string blanks = "   ";
  TrimRightSpaces(blanks);
  EXPECT_EQ("", blanks);
}

TEST(TextTest, CompareTextSortsLikeAUserExpects) {
  struct Row {
    int ansi;
    std::string a;
    std::string b;
    int withCase;
    int noCase;
  };
  // With case, a lower-case letter sorts before its capital, but both sort before the next letter,
  // unlike plain byte order. Without case the two are equal, and a prefix sorts first.
  const std::vector<Row> rows = {
      {1252, "a", "b", -1, -1},
      {1252, "a", "A", -1, 0},
      {1252, "A", "b", -1, -1},
      {1252, "abc", "ab", 1, 1},
      {1252, "ABC", "abc", 1, 0},
      {1252, "1", "a", -1, -1},
      {1252, "-", "1", -1, -1},
      {1252, "e", Bytes({0xE9}), -1, -1},  // e before é
      {1252, Bytes({0xE9}), "f", -1, -1},  // é before f
      {1252, Bytes({0xC9}), Bytes({0xE9}), 1, 0},
      {1252, "same", "same", 0, 0},
      {1251, Bytes({0xE5}), Bytes({0xB8}), -1, -1},  // е before ё
      {1251, Bytes({0xB8}), Bytes({0xE6}), -1, -1},  // ё before ж
      {1251, Bytes({0xDF}), Bytes({0xFF}), 1, 0},    // Я after я
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.a) + " " + testing::PrintToString(row.b));
    EngineSettingsGuard guard(row.ansi, 866);
    EXPECT_EQ(row.withCase, CompareText(row.a, row.b));
    // Swapping the arguments must negate the result, which holds only if results are exactly -1, 0
    // or 1.
    EXPECT_EQ(-row.withCase, CompareText(row.b, row.a));
    EXPECT_EQ(row.noCase, CompareTextNoCase(row.a, row.b));
  }
}

}  // namespace
}  // namespace orvane
