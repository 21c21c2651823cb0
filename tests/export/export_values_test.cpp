// Safe names, value texts, escapes and settings shared by the writers.

#include "export/export_values.h"

#include <gtest/gtest.h>

#include "dataset/db_types.h"
#include "dataset/field_types.h"
#include "export_fixture.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// A null Expected selects the error branch, in which Error is the exact message expected. The rows
// show that each run of blanks or punctuation turns into one underscore, that underscores at
// either end are cut, and that non-ASCII letters in the stem are kept.
TEST(MakeSafeNameTest, Cases) {
  struct Row {
    const char* Input;
    const char* Expected;  // nullptr: raises Error
    const char* Error;
  };
  const Row rows[] = {
      {"Customer No.", "Customer_No", nullptr},
      {"a  b", "a_b", nullptr},
      {"  spaced  ", "spaced", nullptr},
      {"", "", nullptr},
      {"   ", "", nullptr},
      {"_lead", "lead", nullptr},
      {"x__y___", "x_y", nullptr},
      {"order-items.v2", "order_items_v2", nullptr},
      {"a{b}|c~d", "a_b_c_d", nullptr},
      {"Q&A?!", "Q_A", nullptr},
      {"\xD0\x98\xD0\xBC\xD1\x8F", "\xD0\x98\xD0\xBC\xD1\x8F", nullptr},  // Имя stays
      {"//server/share", nullptr, "File Name has path of file."},
      {"C:data", nullptr, "File Name has path of file."},
      {"dir\\file", nullptr, "File Name has path of file."},
      {"name.\xC3\xA9xt", nullptr, "File Extension contains non ASCII characters."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Input);
    if (row.Expected != nullptr) {
      EXPECT_EQ(MakeSafeName(row.Input), row.Expected);
    } else {
      // ADD_FAILURE runs only when no exception is thrown. An exception other than EDatabaseError
      // propagates and fails the test.
      try {
        MakeSafeName(row.Input);
        ADD_FAILURE() << "no error";
      } catch (const EDatabaseError& e) {
        EXPECT_STREQ(e.what(), row.Error);
      }
    }
  }
}

// The guard is given 1251 and 866. Under those settings the numero sign counts as a separator and
// merges with the blank after it, which gives a single underscore.
TEST(MakeSafeNameTest, NumeroSignOfCyrillicWindowsBecomesUnderscore) {
  EngineSettingsGuard guard(1251, 866);
  EXPECT_EQ(MakeSafeName("Doc\xE2\x84\x96 5"), "Doc_5");  // "Doc№ 5"
}

// SetUp builds the data under the default locale, then switches the engine decimal separator to a
// comma. The tests can then show that the decimal separator in the output comes from
// settings.DecimalSep and not from the locale. The guard is declared before data, so the dataset
// is destroyed before the guard.
class ExportValueTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    data = MakeTypedDataSet();
    // Values are stored; from now on they are shown with a decimal comma.
    EngineLocale().DecimalSeparator = ',';
  }
  // Only DecimalSep differs from PlainSettings, and only the Text member of the result is
  // returned.
  std::string Text(const char* field, TExportValueStyle style, char32_t decimalSep = U'.') {
    TExportSettings settings = PlainSettings();
    settings.DecimalSep = decimalSep;
    return ExportValueText(data->FieldByName(field), style, settings, false).Text;
  }
  EngineSettingsGuard guard;
  std::unique_ptr<TMemDataSet> data;
};

// In this table Quotable is true only for the string field S and the memo M. Number, Boolean and
// date texts are marked unquotable.
TEST_F(ExportValueTextTest, FirstRecord) {
  struct Row {
    const char* Field;
    const char* TextStyle;
    const char* XmlStyle;
    bool Quotable;
  };
  const Row rows[] = {
      {"S", "Smith", "Smith", true},
      {"I", "42", "42", false},
      {"F", "3.5", "3.5", false},  // 3,5 in the locale, '.' from DecimalSep
      {"B", "12.5", "12.5", false},
      {"C", "1234.50", "1234.50", false},
      {"L", "1", "TRUE", false},
      {"D", "31.01.2024", "2024-01-31T00:00:00", false},
      {"T", "13:45:10", "1899-12-30T13:45:10", false},
      {"DT", "31.01.2024 13:45:10", "2024-01-31T13:45:10", false},
      {"M", "line1\r\nline2", "line1\r\nline2", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Field);
    EXPECT_EQ(Text(row.Field, TExportValueStyle::Text), row.TextStyle);
    EXPECT_EQ(Text(row.Field, TExportValueStyle::Xml), row.XmlStyle);
    EXPECT_EQ(ExportValueText(data->FieldByName(row.Field), TExportValueStyle::Text,
                              PlainSettings(), false)
                  .Quotable,
              row.Quotable);
  }
  // Any character given as DecimalSep replaces the separator, so 3.5 becomes "3;5".
  EXPECT_EQ(Text("F", TExportValueStyle::Text, U';'), "3;5");
}

// Next moves to record 2, where every field is null.
TEST_F(ExportValueTextTest, NullValuesAreEmptyWhateverTheType) {
  data->Next();
  for (const char* field : {"S", "I", "F", "C", "L", "D", "T", "DT", "M", "WM"}) {
    SCOPED_TRACE(field);
    EXPECT_EQ(Text(field, TExportValueStyle::Text), "");
    EXPECT_EQ(Text(field, TExportValueStyle::Xml), "");
  }
}

// Record 3 stored DT as a date alone, so its Text style value has no time part. The same record's
// False Boolean gives "0" in Text style and "FALSE" in Xml style.
TEST_F(ExportValueTextTest, MidnightDateTimeHasNoTime) {
  data->Last();
  EXPECT_EQ(Text("DT", TExportValueStyle::Text), "01.01.2000");
  EXPECT_EQ(Text("L", TExportValueStyle::Text), "0");
  EXPECT_EQ(Text("L", TExportValueStyle::Xml), "FALSE");
}

// The fields come back in definition order, without the blob PIC and the hidden HID.
TEST(ExportFieldsTest, BlobsAndHiddenFieldsAreLeftOut) {
  EngineSettingsGuard guard;
  auto data = MakeTypedDataSet();
  std::string names;
  for (const TField* field : ExportableFields(*data)) names += field->FieldName() + " ";
  EXPECT_EQ(names, "S W I SI WD AI F B C L D T DT M WM ");
}

// Marking PIC as plain binary makes the XML list include it in its definition position, which is
// last among the visible fields. If the field were not a TBlobField, the reference dynamic_cast
// would throw std::bad_cast.
TEST(ExportFieldsTest, XmlWritersAddPlainBinaryFieldsOnly) {
  EngineSettingsGuard guard;
  auto data = MakeTypedDataSet();
  auto names = [&] {
    std::string list;
    for (const TField* field : XmlExportableFields(*data)) list += field->FieldName() + " ";
    return list;
  };
  EXPECT_EQ(names(), "S W I SI WD AI F B C L D T DT M WM ");  // a picture stays out
  dynamic_cast<TBlobField&>(data->FieldByName("PIC")).SetPlainBinary(true);
  EXPECT_EQ(names(), "S W I SI WD AI F B C L D T DT M WM PIC ");
}

// Padding follows the input length modulo 3: one byte gives two characters and "==", and two bytes
// give three characters and "=". For 00 01 FF, the bits 00000000 00000001 11111111 split into 0,
// 0, 7 and 63, which gives "AAH/".
TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<std::string, std::string> rows[] = {{"", ""},
                                                      {"f", "Zg=="},
                                                      {"fo", "Zm8="},
                                                      {"foo", "Zm9v"},
                                                      {"foob", "Zm9vYg=="},
                                                      {"fooba", "Zm9vYmE="},
                                                      {"foobar", "Zm9vYmFy"},
                                                      {std::string("\x00\x01\xFF", 3), "AAH/"}};
  for (const auto& [bytes, expected] : rows) EXPECT_EQ(Base64(bytes), expected) << expected;
}

// DecodeUtf8Memo changes a text only when its characters map back through the 1252 code page to a
// valid UTF-8 byte sequence. "été" fails because its mapped bytes are not valid UTF-8, and
// Cyrillic fails because 1252 cannot hold it. EncodeUtf8Memo performs the reverse step. In
// IsUtf8CharSet, "utf8" and "Unicode_FSS" count as UTF-8 but the hyphenated "UTF-8" does not.
TEST(Utf8MemoTest, DecodesByteImagesAndKeepsUnicodeText) {
  EngineSettingsGuard guard(1252, 850);
  struct Row {
    const char* Input;
    const char* Expected;
  };
  const Row rows[] = {
      {"plain", "plain"},
      {"\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9", "\xC3\xA9t\xC3\xA9"},  // "Ã©tÃ©" -> "été"
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                  // "été": not UTF-8 bytes
      {"\xD0\x9F\xD1\x80", "\xD0\x9F\xD1\x80"},                    // Cyrillic: not in 1252
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Input);
    EXPECT_EQ(DecodeUtf8Memo(row.Input), row.Expected);
  }
  EXPECT_EQ(EncodeUtf8Memo("\xC3\xA9t\xC3\xA9"), "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9");
  EXPECT_TRUE(IsUtf8CharSet("utf8"));
  EXPECT_TRUE(IsUtf8CharSet("Unicode_FSS"));
  EXPECT_FALSE(IsUtf8CharSet("UTF-8"));
  EXPECT_FALSE(IsUtf8CharSet("WIN1252"));
}

// HtmlEscape leaves the quote alone. XmlEscape with true escapes the quote, tab, CR and LF as
// entities. With false it keeps the quote, tab and LF but still writes CR as &#13;. A control byte
// such as 0x01 is replaced by a three-byte sequence.
TEST(EscapeTest, Cases) {
  EXPECT_EQ(CsvQuote("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvQuote(""), "\"\"");
  EXPECT_EQ(HtmlEscape("<b>&amp;</b> > \"x\""), "&lt;b&gt;&amp;amp;&lt;/b&gt; &gt; \"x\"");
  EXPECT_EQ(XmlEscape("a\"b<\t\r\n>&", true), "a&quot;b&lt;&#9;&#13;&#10;&gt;&amp;");
  EXPECT_EQ(XmlEscape("a\"b<\t\r\n>&", false), "a\"b&lt;\t&#13;\n&gt;&amp;");
  EXPECT_EQ(XmlEscape(std::string("x\x01y", 3), false), "x\xEF\xBF\xBDy");
}

// The name is trimmed, and the extension is added only when the last path part has none. A dot in
// a directory name does not count as one. A blank name gives "".
TEST(ExportFileNameTest, Cases) {
  EXPECT_EQ(ExportFileName("  /tmp/a/report ", ".CSV"), "/tmp/a/report.CSV");
  EXPECT_EQ(ExportFileName("/tmp/a.b/report.txt", ".CSV"), "/tmp/a.b/report.txt");
  EXPECT_EQ(ExportFileName("/tmp/a.b/report", ".CSV"), "/tmp/a.b/report.CSV");
  EXPECT_EQ(ExportFileName("   ", ".CSV"), "");
}

// Unknown names, "C" and the empty string all fall back to 1033. A suffix such as ".UTF-8" does
// not change the result, while the "@latin" modifier picks a distinct identifier.
TEST(ExportSettingsTest, LocaleIdentifiers) {
  struct Row {
    const char* Locale;
    int Lcid;
  };
  const Row rows[] = {
      {"de_DE.UTF-8", 1031}, {"en_GB", 2057}, {"en_US.UTF-8", 1033}, {"ru_RU", 1049},
      {"pt_BR", 1046},       {"pt_PT", 2070}, {"zh_TW.Big5", 1028},  {"zh_CN", 2052},
      {"C", 1033},           {"", 1033},      {"xx_YY", 1033},       {"sr_RS@latin", 3098}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Locale);
    EXPECT_EQ(LocaleIdForName(row.Locale), row.Lcid);
  }
}

}  // namespace
}  // namespace orvane::test
