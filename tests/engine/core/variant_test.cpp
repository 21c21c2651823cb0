/*
 * Checks TxbVariant, a cell that holds nothing, text, raw bytes, a float, a date, a logical or an
 * integer. The tests cover ordering with Compare, conversion through the As getters, number text
 * in both directions, and buffer handling: capacity, appending, weighting, trimming, padding and
 * copying. The helpers each build a cell of one kind so rows can mix kinds. Compare raises a
 * mismatch for kinds that cannot be ordered against each other. A raw cell compares with every
 * kind by reading its bytes in the other kind's layout.
 */
#include "engine/core/variant.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/engine_settings_guard.h"
#include "engine/core/errors.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;

TxbVariant Text(std::string_view text) {
  TxbVariant cell;
  cell.SetText(text);
  return cell;
}

TxbVariant Raw(std::vector<uint8_t> bytes) {
  TxbVariant cell;
  cell.SetRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
  return cell;
}

TxbVariant Float(double value) {
  TxbVariant cell;
  cell.SetFloat(value);
  return cell;
}

TxbVariant Date(int32_t dayNumber) {
  TxbVariant cell;
  cell.SetDate(dayNumber);
  return cell;
}

TxbVariant Logical(bool value) {
  TxbVariant cell;
  cell.SetLogical(value);
  return cell;
}

TxbVariant Integer(int32_t value) {
  TxbVariant cell;
  cell.SetInteger(value);
  return cell;
}

std::string Hex(const TxbVariant& cell) {
  std::string text;
  // Writes bytes as decimal numbers, each followed by a space.
  for (int32_t i = 0; i < cell.Length(); ++i) text += std::to_string(cell.Data()[i]) + " ";
  return text;
}

TEST(TxbVariantTest, CompareOrdersKeysAndCountsMatchedBytes) {
  std::array<uint8_t, 256> upper{};
  // Upper-cases only a to z; Compare maps both sides through it when given one.
  for (int b = 0; b < 256; ++b) upper[b] = static_cast<uint8_t>(b >= 'a' && b <= 'z' ? b - 32 : b);
  struct Row {
    const char* name;
    TxbVariant self;
    TxbVariant other;
    const uint8_t* table;
    int result;
    int matched;
  };
  // Compare returns its last argument, 7, when self is a text prefix of other, and -1, 0 or 1
  // otherwise. For text, matched is the 1-based position of the first differing byte, or one past
  // the shorter length when none differs: 'AB' against 'AC' gives 2, equal 'AB' gives 3. Empty
  // text and non-text kinds leave matched at 0, and a raw prefix simply sorts lower.
  const Row rows[] = {
      {"text prefix", Text("AB"), Text("ABC"), nullptr, 7, 3},
      {"text differs", Text("AB"), Text("AC"), nullptr, -1, 2},
      {"text longer", Text("ABC"), Text("AB"), nullptr, 1, 3},
      {"text equal", Text("AB"), Text("AB"), nullptr, 0, 3},
      {"text high bytes unsigned", Text("\xE0"), Text("a"), nullptr, 1, 1},
      {"text through table", Text("abc"), Text("ABC"), upper.data(), 0, 4},
      {"raw prefix is no prefix", Raw({'A', 'B'}), Raw({'A', 'B', 'C'}), nullptr, -1, 3},
      {"raw against text", Raw({'a', 'b', 'c'}), Text("abd"), nullptr, -1, 3},
      {"empty text below text", Text(""), Text("A"), nullptr, -1, 0},
      {"empty cells equal", TxbVariant(), TxbVariant(), nullptr, 0, 0},
      {"empty cell below text", TxbVariant(), Text("A"), nullptr, -1, 0},
      {"text above empty cell", Text("A"), TxbVariant(), nullptr, 1, 0},
      {"floats", Float(1.5), Float(2.5), nullptr, -1, 0},
      {"dates", Date(2460370), Date(2460369), nullptr, 1, 0},
      {"logicals", Logical(true), Logical(false), nullptr, 1, 0},
      {"logicals equal", Logical(false), Logical(false), nullptr, 0, 0},
      {"integers", Integer(-5), Integer(7), nullptr, -1, 0},
      {"raw day number against date", Raw({0xD2, 0x8A, 0x25, 0x00}), Date(2460370), nullptr, 0, 0},
      {"integer against big-endian raw", Integer(258), Raw({0, 0, 1, 2}), nullptr, 0, 0},
  };
  // The raw bytes D2 8A 25 00 read little-endian are 0x00258AD2 = 2460370, equal to the date.
  // Against an integer the bytes are read big-endian, so 00 00 01 02 is 258.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int matched = -1;
    EXPECT_EQ(row.result, row.self.Compare(&row.other, matched, row.table, 7));
    EXPECT_EQ(row.matched, matched);
  }
  int matched = -1;
  // A null other acts as an empty cell: text sorts above it, and an empty cell equals it.
  EXPECT_EQ(1, Text("A").Compare(nullptr, matched, nullptr, 7));
  EXPECT_EQ(0, TxbVariant().Compare(nullptr, matched, nullptr, 7));
}

TEST(TxbVariantTest, CompareOfIncompatibleKindsRaisesMismatch) {
  struct Row {
    const char* name;
    TxbVariant self;
    TxbVariant other;
  };
  // Date with text, text with float, integer with float and logical with date all raise, even
  // where the values look alike.
  const Row rows[] = {
      {"date with text", Date(2460370), Text("20240229")},
      {"text with float", Text("1"), Float(1)},
      {"integer with float", Integer(1), Float(1)},
      {"logical with date", Logical(true), Date(1)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int matched = 0;
    try {
      row.self.Compare(&row.other, matched, nullptr, -1);
      ADD_FAILURE() << "no error raised";
    } catch (const ExbTableError& error) {
      EXPECT_STREQ("Variant types mismatch for compare", error.what());
    }
  }
  // A raw cell compares with every kind.
  int matched = 0;
  const TxbVariant raw = Raw({1, 2, 3, 4, 5, 6, 7, 8});
  // Both operand orders are tried, since either side may be the raw one.
  for (const TxbVariant& other : {Text("x"), Float(1), Date(1), Logical(true), Integer(1)}) {
    EXPECT_NO_THROW(raw.Compare(&other, matched, nullptr, -1));
    EXPECT_NO_THROW(other.Compare(&raw, matched, nullptr, -1));
  }
}

TEST(TxbVariantTest, CompareRawFloatOrdersTheStoredBytes) {
  // 1.0 is 00 00 00 00 00 00 F0 3F and 2.0 is 00 00 00 00 00 00 00 40 in memory.
  const TxbVariant one = Float(1);
  const TxbVariant two = Float(2);
  int matched = 0;
  EXPECT_EQ(-1, one.Compare(&two, matched, nullptr, -1));
  // CompareRawFloat orders the stored bytes from the first. The first six are equal and byte 7 is
  // F0 against 00, so 1.0 sorts above 2.0 and matched is 7.
  EXPECT_EQ(1, one.CompareRawFloat(&two, matched, nullptr, -1));
  EXPECT_EQ(7, matched);
}

TEST(TxbVariantTest, GettersConvertEveryKind) {
  EngineSettingsGuard guard(1251, 866);
  EngineLocale().ShortDateFormat = "dd.MM.yyyy";
  // nullopt: the getter is not asked (it would raise, or its result says nothing here).
  struct Row {
    const char* name;
    TxbVariant cell;
    bool logical;
    std::optional<int32_t> date;
    std::optional<int32_t> integer;
    std::optional<double> number;
    std::string text;
  };
  // AsLogical is true for text T and for numbers nonzero after truncation, so 0.5 is false and
  // -2.5 true; a date reads false. AsDate truncates floats and gives 0 below kFirstDayNumber,
  // while AsInteger truncates toward zero and saturates at INT32_MAX. A raw cell reads as a
  // little-endian date (1) but a big-endian integer (16777216).
  const Row rows[] = {
      {"text T", Text("T"), true, {}, {}, {}, "T"},
      {"text number", Text(" 42 "), false, {}, 42, 42, " 42 "},
      {"text DBF date", Text("20240229"), false, 2460370, 20240229, 20240229, "20240229"},
      {"text date time", Text("29.02.2024 12:00"), false, {}, {}, 45351.5, "29.02.2024 12:00"},
      {"float", Float(3.75), true, 0, 3, 3.75, "3.75"},
      {"float below one", Float(0.5), false, 0, 0, 0.5, "0.5"},
      {"float day number", Float(2460370.9), true, 2460370, 2460370, 2460370.9, "2460370.9"},
      {"negative float", Float(-2.5), true, 0, -2, -2.5, "-2.5"},
      {"huge float", Float(1e300), true, 0, INT32_MAX, 1e300, "1E300"},
      {"date", Date(2460370), false, 2460370, 2460370, 2460370, "29.02.2024"},
      {"no date", Date(0), false, 0, 0, 0, "          "},
      {"logical", Logical(true), true, 0, 0, 1, "T"},
      {"logical false", Logical(false), false, 0, 0, 0, "F"},
      {"raw", Raw({1, 0, 0, 0}), true, 1, 16777216, {}, std::string("\x01\0\0\0", 4)},
      {"integer day number", Integer(2460370), true, 2460370, 2460370, 2460370, "2460370"},
      {"integer before year 1", Integer(5), true, 0, 5, 5, "5"},
      {"negative integer", Integer(-7), true, 0, -7, -7, "-7"},
      {"empty", TxbVariant(), false, 0, 0, 0, ""},
      {"empty text", Text(""), false, 0, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.logical, row.cell.AsLogical());
    EXPECT_EQ(row.text, row.cell.AsText());
    if (row.date) {
      EXPECT_EQ(*row.date, row.cell.AsDate());
    }
    if (row.integer) {
      EXPECT_EQ(*row.integer, row.cell.AsInteger());
    }
    if (row.number) {
      EXPECT_DOUBLE_EQ(*row.number, row.cell.AsFloat());
    }
  }
  // Read little-endian, the bytes are 0x4000000000000001, which is 2 plus its lowest mantissa step
  // of 2^-51.
  EXPECT_DOUBLE_EQ(2.0000000000000004, Raw({1, 0, 0, 0, 0, 0, 0, 0x40}).AsFloat());
  EXPECT_TRUE(Text("\xE4").AsLogical());  // Cyrillic de of code page 1251
  EXPECT_FALSE(Text("N").AsLogical());
}

TEST(TxbVariantTest, FloatTextIsTheShortestRoundTripInGeneralFormat) {
  EngineSettingsGuard guard;
  struct Row {
    double value;
    const char* text;
  };
  // AsText keeps the fewest digits that read back to the same double. Fifteen integer digits stay
  // plain, but 1e15 switches to exponent form, with capital E and no plus sign. Negative zero
  // prints as 0, and non-finite values as NAN or -INF.
  const Row rows[] = {
      {0.1, "0.1"},           {100, "100"},   {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},         {1e20, "1E20"}, {0.0001, "0.0001"},
      {1.5e-7, "1.5E-7"},     {-0.0, "0"},    {1.0 / 3, "0.3333333333333333"},
      {-2.5e100, "-2.5E100"}, {NAN, "NAN"},   {-INFINITY, "-INF"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(row.text, Float(row.value).AsText());
  }
  EngineLocale().DecimalSeparator = ',';
  // DecimalSeparator applies to writing number text and to reading it.
  EXPECT_EQ("2,5", Float(2.5).AsText());
  EXPECT_DOUBLE_EQ(2.5, Text("2,5").AsFloat());
}

TEST(TxbVariantTest, TextThatIsNoNumberRaises) {
  EngineSettingsGuard guard;
  struct Row {
    const char* text;
    bool asInteger;
    const char* message;
  };
  // Trailing junk, a doubled sign, a value beyond the integer range, a second decimal point and
  // spelled-out infinity all raise. The message names the kind of number expected.
  const Row rows[] = {
      {"12abc", true, "'12abc' is not a valid integer value"},
      {"--5", true, "'--5' is not a valid integer value"},
      {"4294967296", true, "'4294967296' is not a valid integer value"},
      {"abc", false, "'abc' is not a valid floating point value"},
      {"1.5.2", false, "'1.5.2' is not a valid floating point value"},
      {"inf", false, "'inf' is not a valid floating point value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    try {
      if (row.asInteger) {
        Text(row.text).AsInteger();
      } else {
        Text(row.text).AsFloat();
      }
      ADD_FAILURE() << "no error raised";
    } catch (const ExbTableError& error) {
      EXPECT_EQ(row.message, std::string(error.what()));
    }
  }
  // '$' after the sign marks hexadecimal, so $1F is 31. Float text may carry leading blanks and an
  // exponent.
  EXPECT_EQ(-31, Text("-$1F").AsInteger());
  EXPECT_DOUBLE_EQ(-1250, Text(" -1.25e3").AsFloat());
  EngineLocale().DecimalSeparator = ',';
  // Once ',' is the separator, a '.' is no longer accepted.
  EXPECT_THROW(Text("1.5").AsFloat(), ExbTableError);
}

TEST(TxbVariantTest, AppendRawAddsBytesAndMakesTheCellRaw) {
  TxbVariant cell = Raw({1, 2});
  const uint8_t more[] = {3, 4, 5};
  // AppendRaw copies after the existing bytes and makes the cell Raw. Appending zero bytes changes
  // nothing, not even the kind.
  cell.AppendRaw(more, 3);
  EXPECT_EQ(TxbVariantKind::Raw, cell.Kind());
  EXPECT_EQ("1 2 3 4 5 ", Hex(cell));

  TxbVariant text = Text("ab");
  text.AppendRaw(more, 0);
  EXPECT_EQ(TxbVariantKind::Text, text.Kind());
  text.AppendRaw(more, 1);
  EXPECT_EQ(TxbVariantKind::Raw, text.Kind());
  EXPECT_EQ("ab\x03", text.AsText());
}

TEST(TxbVariantTest, SetLengthReallocatesOnlyBeyondTheCapacity) {
  TxbVariant cell(8);
  EXPECT_EQ(8, cell.Capacity());
  cell.SetText("abcdef");
  // Shrinking keeps the kind and the bytes, and growing within Capacity keeps the kind too.
  cell.SetLength(2);
  EXPECT_EQ(TxbVariantKind::Text, cell.Kind());
  EXPECT_EQ("ab", cell.AsText());
  cell.SetLength(8);
  EXPECT_EQ(TxbVariantKind::Text, cell.Kind());
  // Growing past Capacity reallocates to exactly 12 bytes, keeps the old bytes and resets the kind
  // to Empty.
  cell.SetLength(12);
  EXPECT_EQ(TxbVariantKind::Empty, cell.Kind());
  EXPECT_EQ(12, cell.Capacity());
  EXPECT_EQ(0, std::memcmp(cell.Data(), "abcdef", 6));
  cell.SetKeepRaw(true);
  // Clear frees the buffer but keeps the KeepRaw flag.
  cell.Clear();
  EXPECT_EQ(nullptr, cell.Data());
  EXPECT_EQ(0, cell.Capacity());
  EXPECT_TRUE(cell.KeepRaw());
}

TEST(TxbVariantTest, TextOperationsApplyToTextOnly) {
  EngineSettingsGuard guard(1251, 866);
  std::array<uint8_t, 512> weights{};
  // The first table, at 0 to 255, gives b + 1 with blank 22. The second, at 256 to 511, gives b +
  // 2 with blank 19. So 'a' (97) weighs 98 or 99.
  for (int b = 0; b < 256; ++b) {
    weights[b] = static_cast<uint8_t>(b == ' ' ? 22 : b + 1);
    weights[256 + b] = static_cast<uint8_t>(b == ' ' ? 19 : b + 2);
  }
  TxbVariant cell;
  cell.SetTextWeighted("ab ", weights.data(), TxbWeightTable::First);
  EXPECT_EQ("98 99 22 ", Hex(cell));
  cell.SetTextWeighted("ab \x0F", weights.data(), TxbWeightTable::First);  // 0x0F weighs 16
  // Trailing weights go, both the 16 and the blank 22 before it, leaving 98 99.
  cell.TrimWeights(TxbWeightTable::First);
  EXPECT_EQ("98 99 ", Hex(cell));
  cell.SetTextWeighted("ab ", weights.data(), TxbWeightTable::Second);
  EXPECT_EQ("99 100 19 ", Hex(cell));
  cell.TrimWeights(TxbWeightTable::First);  // 19 is no blank weight of the first table
  EXPECT_EQ("99 100 19 ", Hex(cell));
  cell.TrimWeights(TxbWeightTable::Second);
  EXPECT_EQ("99 100 ", Hex(cell));

  TxbVariant key;
  key.SetKeepRaw(true);
  // With KeepRaw set the text is stored as it is rather than as weights, so trimming removes the
  // trailing spaces themselves.
  key.SetTextWeighted("ab  ", weights.data(), TxbWeightTable::First);
  key.TrimWeights(TxbWeightTable::First);
  EXPECT_EQ("ab", key.AsText());

  TxbVariant text = Text("\xE0\xE1z  ");  // "абz" in 1251
  text.TrimSpaces();
  // Translate with no table upper-cases through the 1251 code page, after TrimSpaces has dropped
  // the trailing blanks.
  text.Translate(nullptr);
  EXPECT_EQ("\xC0\xC1Z", text.AsText());
  text.PadTo(5);
  EXPECT_EQ("\xC0\xC1Z  ", text.AsText());
  // PadTo never shortens.
  text.PadTo(2);
  EXPECT_EQ(5, text.Length());

  TxbVariant raw = Raw({'a', ' ', ' '});
  // Trimming, translating and padding leave a Raw cell unchanged.
  raw.TrimSpaces();
  raw.Translate(nullptr);
  raw.PadTo(6);
  EXPECT_EQ("a  ", raw.AsText());
}

TEST(TxbVariantTest, CopiesAreIndependent) {
  TxbVariant original = Text("abc");
  original.SetKeepRaw(true);
  TxbVariant copy(original);
  // The copy owns separate bytes and inherits KeepRaw.
  copy.Data()[0] = 'x';
  EXPECT_EQ("abc", original.AsText());
  EXPECT_EQ("xbc", copy.AsText());
  EXPECT_TRUE(copy.KeepRaw());

  TxbVariant assigned = Integer(5);
  assigned = original;
  EXPECT_EQ(TxbVariantKind::Text, assigned.Kind());
  // Assign(nullptr) empties the cell and frees its buffer.
  assigned.Assign(nullptr);
  EXPECT_EQ(TxbVariantKind::Empty, assigned.Kind());
  EXPECT_EQ(nullptr, assigned.Data());
}

}  // namespace
}  // namespace orvane
