// The direct texts of an engine table must be the texts the field objects give, character for
// character: every value of generated tables is written both ways and compared, under several
// locales, decimal separators and code pages. The direct cells of the spreadsheet writers are
// compared with the field objects' values the same way.
#include "export/direct_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dataset/field.h"
#include "dataset/xb_cursor.h"
#include "dataset/xb_table.h"
#include "engine/core/locale.h"
#include "export/direct_cells.h"
#include "export/export_file.h"
#include "export/export_values.h"
#include "export_fixture.h"
#include "support/dbf_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::TDbfFieldLayout;
using test::TDbfLayout;

// Cuts the text to width, then pads it with blanks to exactly width, on the left when right is
// set: "12.5" at width 6 right gives "  12.5", "abcdefgh" at width 4 gives "abcd". Every piece of
// a record then has its field's exact length, so the offsets of the later fields hold.
std::string Fit(std::string text, size_t width, bool right) {
  if (text.size() > width) text.resize(width);
  const std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

// Texts of number fields: plain decimals of every shape, and the odd ones a direct reading must
// leave to the field objects (exponents, '+', a comma, too many digits or decimals, NULs).
std::string RandomNumber(std::mt19937& random, int width, int decimals) {
  // Several of these are longer than the narrow fields (the 16- and 17-digit ones against SM's 4),
  // so Fit keeps only their leading characters, which gives still other odd texts.
  static const char* const kOdd[] = {"",
                                     "0",
                                     "-0",
                                     "0.00",
                                     "-0.00",
                                     ".",
                                     "-",
                                     ".5",
                                     "-.5",
                                     "5.",
                                     "007.50",
                                     "1e5",
                                     "+5",
                                     "1,5",
                                     "1 2",
                                     "12.345",
                                     "0.001",
                                     "1234567890123456",
                                     "-999999999999999",
                                     "123456789012.34",
                                     "0.000001",
                                     "99999999999999999",
                                     "100000",
                                     "1000000000000000"};
  // Each pick(random) call draws afresh from 0 to 9, so a value below 3 means three draws in ten
  // take an odd text.
  std::uniform_int_distribution<int> pick(0, 9);
  if (pick(random) < 3) {
    std::uniform_int_distribution<size_t> odd(0, std::size(kOdd) - 1);
    return kOdd[odd(random)];
  }
  // One draw in ten of the rest gives "1", a NUL and "2"; the explicit length 3 keeps the NUL from
  // ending the literal.
  if (pick(random) == 0)
    return std::string(
        "1\0"
        "2",
        3);
  // Mostly as many decimals as the field has, now and then fewer or more.
  std::uniform_int_distribution<int> digits(1, std::max(1, std::min(12, width - decimals - 2)));
  // Used for the two draws in ten that give 0 to 3 decimals whatever the field has.
  std::uniform_int_distribution<int> otherDecimals(0, 3);
  std::uniform_int_distribution<int> digit(0, 9);
  // A minus sign three draws in ten.
  std::string text = pick(random) < 3 ? "-" : "";
  // The integer part is limited so that sign, point and decimals still fit: width 12 with 2
  // decimals allows up to min(12, 12-2-2) = 8 digits, width 4 with 0 decimals up to 2; leading
  // zeros can come up.
  const int integer = digits(random);
  for (int i = 0; i < integer; ++i) text += static_cast<char>('0' + digit(random));
  // Eight draws in ten use the field's own decimals.
  const int fraction = pick(random) < 8 ? decimals : otherDecimals(random);
  if (fraction > 0) {
    text += '.';
    for (int i = 0; i < fraction; ++i) text += static_cast<char>('0' + digit(random));
  }
  return text;
}

// Two draws in ten give an odd date text (blank, too short, impossible month or day, letters); the
// rest are YYYYMMDD with days only up to 28, so every month holds them.
std::string RandomDate(std::mt19937& random) {
  static const char* const kOdd[] = {"",         "00000000", "20230230", "19001301", "2023010",
                                     "2023 101", "15821010", "00010101", "99991231", "20000229",
                                     "19000229", "abcdefgh", "0000",     "20231301"};
  std::uniform_int_distribution<int> pick(0, 9);
  if (pick(random) < 2) {
    std::uniform_int_distribution<size_t> odd(0, std::size(kOdd) - 1);
    return kOdd[odd(random)];
  }
  std::uniform_int_distribution<int> year(1, 9999);
  std::uniform_int_distribution<int> month(1, 12);
  std::uniform_int_distribution<int> day(1, 28);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", year(random), month(random), day(random));
  return text;
}

// Length runs from 0 to width; half the texts stay within kPool, the others take a byte from 0x80
// to 0xFF three times in ten; a NUL only after the fourth character. sizeof kPool - 2 leaves out
// the literal's terminating NUL, and the pool holds quote, comma, semicolon, tab and control bytes
// to drive CSV quoting.
std::string RandomText(std::mt19937& random, int width) {
  static const char kPool[] = "abcXYZ 019\",;\t\x01\x1F";
  std::uniform_int_distribution<int> length(0, width);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<size_t> poolChar(0, sizeof kPool - 2);
  std::uniform_int_distribution<int> high(0x80, 0xFF);
  std::string text;
  const int n = length(random);
  const bool ascii = kind(random) < 5;
  for (int i = 0; i < n; ++i) {
    const int k = kind(random);
    if (!ascii && k < 3) {
      text += static_cast<char>(high(random));
    } else if (k == 9 && i > 3) {
      text += '\0';
    } else {
      text += kPool[poolChar(random)];
    }
  }
  return text;
}

// One parameter set: the engine's decimal and date settings, the export's decimal separator,
// whether Write is asked to quote, and whether the date field is expected to be direct.
struct TLocaleCase {
  const char* Name;
  char DecimalSeparator;
  const char* ShortDateFormat;
  char DateSeparator;
  char32_t ExportDecimalSep;
  bool Quote;
  bool DatesDirect;
};

// Google Test calls this to show a parameter in failure messages.
void PrintTo(const TLocaleCase& locale, std::ostream* out) {
  *out << locale.Name << ": decimal '" << locale.DecimalSeparator << "', date \""
       << locale.ShortDateFormat << "\", quotes " << (locale.Quote ? "on" : "off");
}

// Each test gets its own temporary directory for the generated tables.
class DirectTextsTest : public ::testing::TestWithParam<TLocaleCase> {
 protected:
  // A table of the given version and language driver with a field of every direct kind (and
  // an I field in Visual FoxPro tables), filled with generated values.
  std::unique_ptr<TxbTable> Generated(uint8_t version, uint8_t driver, int records) {
    TDbfLayout layout;
    layout.Version = version;
    layout.LanguageDriver = driver;
    layout.Fields = {{"NAME", 'C', 12},    {"AMT", 'N', 12, 2}, {"BIG", 'N', 18, 0},
                     {"RATE", 'F', 10, 3}, {"QTY", 'N', 8, 0},  {"SM", 'N', 4, 0},
                     {"BORN", 'D', 8},     {"OK", 'L', 1}};
    // Only version 0x30 is treated as a Visual FoxPro table here.
    const bool fox = version == 0x30;
    if (fox) layout.Fields.push_back({"CNT", 'I', 4});
    // Seeded from version and driver alone, so each table holds the same values in every run and
    // under every locale.
    std::mt19937 random(version * 7919u + driver);
    std::uniform_int_distribution<int> logical(0, 11);
    std::uniform_int_distribution<int32_t> integer(-2000000000, 2000000000);
    // Twelve characters, matching logical's range 0 to 11; the terminating NUL is never picked.
    const char kLogical[] = "TtYyFfNn ?\xC4\xCD";
    for (int r = 0; r < records; ++r) {
      // The blank deletion flag.
      std::string record = " ";
      record += Fit(RandomText(random, 12), 12, false);
      record += Fit(RandomNumber(random, 12, 2), 12, true);
      record += Fit(RandomNumber(random, 18, 0), 18, true);
      record += Fit(RandomNumber(random, 10, 3), 10, true);
      record += Fit(RandomNumber(random, 8, 0), 8, true);
      record += Fit(RandomNumber(random, 4, 0), 4, true);
      record += Fit(RandomDate(random), 8, false);
      record += kLogical[logical(random)];
      // Every 17th record has four blanks in place of the binary integer.
      if (fox) record += r % 17 == 0 ? std::string("    ") : test::LE32Bytes(integer(random));
      layout.Records.push_back(record);
    }
    // One file per version and driver, e.g. version 3 with driver 87 gives "G3_87.DBF".
    const std::string name = "G" + std::to_string(version) + "_" + std::to_string(driver) + ".DBF";
    test::WriteDbf(FDir.File(name), layout);
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(name);
    table->SetReadOnly(true);
    table->Open();
    return table;
  }

  test::EngineSettingsGuard FGuard{1252, 437};
  test::TempDir FDir;
};

// The engine locale is set before the tables are opened and read, so the field objects' texts
// follow it.
TEST_P(DirectTextsTest, EveryValueReadsAsTheFieldsWriteIt) {
  const TLocaleCase& locale = GetParam();
  EngineLocale().DecimalSeparator = locale.DecimalSeparator;
  EngineLocale().ShortDateFormat = locale.ShortDateFormat;
  EngineLocale().DateSeparator = locale.DateSeparator;
  TExportSettings settings = test::PlainSettings();
  // The export's own decimal separator; the last case uses a character beyond ASCII.
  settings.DecimalSep = locale.ExportDecimalSep;

  struct TTableCase {
    uint8_t Version;
    uint8_t Driver;
  };
  // Three language drivers on dBASE III tables and one Visual FoxPro table.
  for (const TTableCase& tableCase : {TTableCase{0x03, 0x57}, TTableCase{0x03, 0x65},
                                      TTableCase{0x03, 0xC9}, TTableCase{0x30, 0xC9}}) {
    SCOPED_TRACE("version " + std::to_string(tableCase.Version) + ", driver " +
                 std::to_string(tableCase.Driver));
    std::unique_ptr<TxbTable> table = Generated(tableCase.Version, tableCase.Driver, 1000);
    const std::vector<TField*> fields = ExportableFields(*table);
    // Indexes into direct are the indexes of fields, so field i and direct column i are the same
    // field.
    TDirectTexts direct(*table, fields, settings);
    // Counts, per field, the values the direct path wrote itself.
    std::vector<int> hits(fields.size(), 0);
    // Dates are left to the fields when the short date format names months.
    for (size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(direct.IsDirect(i), locale.DatesDirect || fields[i]->FieldName() != "BORN")
          << fields[i]->FieldName();
    int records = 0;
    for (table->First(); !table->Eof(); table->Next(), ++records) {
      // Each record of an engine table must start a direct read.
      ASSERT_TRUE(direct.BeginRecord());
      for (size_t i = 0; i < fields.size(); ++i) {
        const TExportValue value =
            ExportValueText(*fields[i], TExportValueStyle::Text, settings, false);
        // The expected text is what the field objects give, quoted only when quoting is on and the
        // value is of a quotable kind.
        const std::string expected =
            locale.Quote && value.Quotable ? CsvQuote(value.Text) : value.Text;
        // Exactly the room the writer promises: the sanitizer catches a write beyond it.
        std::vector<char> room(direct.MaxBytes(i));
        // A null result means the value is left to the field objects; nothing is compared then.
        const char* end = direct.Write(i, locale.Quote, room.data());
        if (end == nullptr) continue;
        ++hits[i];
        // The written bytes are UTF-16, converted for the comparison.
        const std::string written(static_cast<const char*>(room.data()), end);
        ASSERT_EQ(test::Utf8FromUtf16(written), expected)
            << fields[i]->FieldName() << " of record " << table->RecNo() << ": raw \""
            << table->Cursor()->GetBytes(table->FieldDescNo(*fields[i])) << "\"";
      }
    }
    EXPECT_EQ(records, 1000);
    // The ordinary values are read directly; only the odd ones are left to the fields.
    for (size_t i = 0; i < fields.size(); ++i) {
      if (direct.IsDirect(i)) {
        // With 1000 records, more than 600 values of each direct field must be read directly.
        EXPECT_GT(hits[i], records * 6 / 10) << fields[i]->FieldName();
      }
    }
  }
}

// The spreadsheet writers' direct cells: the same generated tables, every value compared with
// what the field objects give (the writers' way for a cell that is not direct).
TEST_P(DirectTextsTest, EveryCellReadsAsTheFieldsGiveIt) {
  const TLocaleCase& locale = GetParam();
  EngineLocale().DecimalSeparator = locale.DecimalSeparator;
  EngineLocale().ShortDateFormat = locale.ShortDateFormat;
  EngineLocale().DateSeparator = locale.DateSeparator;
  const TExportSettings settings = test::PlainSettings();
  // Both dBASE III and Visual FoxPro tables, with one driver.
  for (const uint8_t version : {uint8_t{0x03}, uint8_t{0x30}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::unique_ptr<TxbTable> table = Generated(version, 0xC9, 1000);
    const std::vector<TField*> fields = ExportableFields(*table);
    // The cell reader takes no export settings.
    TDirectCells direct(*table, fields);
    std::vector<int> hits(fields.size(), 0);
    for (table->First(); !table->Eof(); table->Next()) {
      ASSERT_TRUE(direct.BeginRecord());
      for (size_t i = 0; i < fields.size(); ++i) {
        // Unlike the texts, every field is direct for cells, the date too.
        ASSERT_TRUE(direct.IsDirect(i)) << fields[i]->FieldName();
        const TDirectCell cell = direct.Read(i);
        // A Fallback cell is one the writers take from the field objects.
        if (cell.Kind == TDirectCellKind::Fallback) continue;
        ++hits[i];
        const TField& field = *fields[i];
        const TValue value = field.Value();
        const std::string where = field.FieldName() + " of record " +
                                  std::to_string(table->RecNo()) + ": raw \"" +
                                  table->Cursor()->GetBytes(table->FieldDescNo(field)) + "\"";
        // Text fields: an empty text must be an Empty cell, any other a Text cell with the same
        // characters.
        if (field.DataType() == TFieldType::ftString) {
          const std::string text =
              ExportValueText(field, TExportValueStyle::Text, settings, false).Text;
          ASSERT_EQ(cell.Kind, text.empty() ? TDirectCellKind::Empty : TDirectCellKind::Text)
              << where;
          ASSERT_EQ(std::string(cell.Text), text) << where;
          continue;
        }
        // For the other kinds a cell is Empty exactly when the field's value is null.
        ASSERT_EQ(cell.Kind == TDirectCellKind::Empty, value.IsNull()) << where;
        if (value.IsNull()) continue;
        switch (cell.Kind) {
          case TDirectCellKind::Number: {
            // Compared with memcmp, so that -0 against 0 fails where == would pass.
            const double expected = value.AsFloat();  // bit for bit: -0 stays -0
            ASSERT_EQ(std::memcmp(&cell.Number, &expected, sizeof expected), 0)
                << where << ": " << cell.Number << " against " << expected;
            break;
          }
          case TDirectCellKind::Boolean:
            ASSERT_EQ(cell.Boolean, value.AsBoolean()) << where;
            break;
          case TDirectCellKind::Date:
            // A date cell carries its serial number in Number.
            ASSERT_EQ(cell.Number, value.AsDateTime()) << where;
            break;
          default:
            // Text and Empty cells are handled above, so any other kind here fails.
            FAIL() << where << ": cell kind " << static_cast<int>(cell.Kind);
        }
      }
    }
    // More than 600 of the 1000 values of every field are read directly.
    for (size_t i = 0; i < fields.size(); ++i) EXPECT_GT(hits[i], 600) << fields[i]->FieldName();
  }
}

// Six locales; only MonthNames expects the date field to be left to the field objects.
INSTANTIATE_TEST_SUITE_P(
    Locales, DirectTextsTest,
    ::testing::Values(TLocaleCase{"German", '.', "dd.MM.yyyy", '.', U'.', true, true},
                      TLocaleCase{"CommaUS", ',', "M/d/yyyy", '/', U',', true, true},
                      TLocaleCase{"IsoUnquoted", '.', "yyyy-MM-dd", '-', U';', false, true},
                      TLocaleCase{"ShortYear", ',', "d/M/yy", '.', U'.', true, true},
                      TLocaleCase{"MonthNames", '.', "dd MMM yyyy", '/', U'.', true, false},
                      TLocaleCase{"QuotedText", '.', "'Day' d 'of' m, yyy", '/', U'\u066B', true,
                                  true}),
    [](const ::testing::TestParamInfo<TLocaleCase>& param) {
      // The case name becomes the test's name suffix.
      return std::string(param.param.Name);
    });

// Fields that are not plain data of an engine table take the field objects' way.
TEST(DirectTextsFieldsTest, OtherFieldsAndDataSetsAreNotDirect) {
  test::EngineSettingsGuard guard{1252, 437};
  test::TempDir dir;
  TDbfLayout layout;
  layout.Fields = {{"NAME", 'C', 6}, {"AMT", 'N', 8, 2}};
  layout.Records = {" abc      1.50"};
  test::WriteDbf(dir.File("T.DBF"), layout);
  TxbTable table;
  table.SetDatabaseName(dir.Path());
  table.SetTableName("T.DBF");
  table.Open();
  // A text handler on the second field makes that field take the field objects' way.
  table.Fields(1).OnGetText = [](const TField&, std::string& text, bool) { text = "x"; };
  std::vector<TField*> fields = ExportableFields(table);
  TDirectTexts direct(table, fields, test::PlainSettings());
  EXPECT_TRUE(direct.IsDirect(0));
  EXPECT_FALSE(direct.IsDirect(1));
  ASSERT_TRUE(direct.BeginRecord());
  std::string out;
  // A field that is not direct appends nothing and reports false.
  EXPECT_FALSE(direct.AppendUtf16Le(1, true, out));
  EXPECT_TRUE(out.empty());

  // A memory data set is not an engine table: no field is direct and no record can begin.
  std::unique_ptr<TMemDataSet> memory = test::MakeTypedDataSet();
  fields = ExportableFields(*memory);
  TDirectTexts none(*memory, fields, test::PlainSettings());
  for (size_t i = 0; i < fields.size(); ++i) EXPECT_FALSE(none.IsDirect(i));
  EXPECT_FALSE(none.BeginRecord());
}

}  // namespace
}  // namespace orvane
