// The fixed-width listing.

#include "export/txt_listing.h"

#include <gtest/gtest.h>

#include "export_fixture.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

// Three records over a six-character name, an integer, a memo and a blob; the third is empty
// except for QTY -1, and the blob never appears as a column.
class TxtListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineLocale() = TxbLocale();
    data.FieldDefs().Add("NAME", TFieldType::ftString, 6);
    data.FieldDefs().Add("QTY", TFieldType::ftInteger);
    data.FieldDefs().Add("NOTE", TFieldType::ftMemo);
    data.FieldDefs().Add("PIC", TFieldType::ftBlob);
    data.Open();
    Add("Smith", 42, "a\r\nb");
    Add("Jones", 7, "a very long memo text");
    Add("", -1, "");
    data.First();
  }
  void Add(const char* name, int qty, const char* note) {
    data.Append();
    data.FieldByName("NAME").SetAsString(name);
    data.FieldByName("QTY").SetAsInteger(qty);
    data.FieldByName("NOTE").SetAsString(note);
    data.Post();
  }
  // The listing must start with the UTF-16 little-endian byte-order mark FF FE; the rest is turned
  // into UTF-8 for comparison with literals.
  std::string Listing(const std::string& fileName) {
    const std::string bytes = ReadFileText(fileName);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
    return Utf8FromUtf16(bytes.substr(2));
  }
  EngineSettingsGuard guard;
  TempDir dir;
  TMemDataSet data;
};

TEST_F(TxtListingTest, ColumnsFromTheFirstRecordAndLongerTextsPushRight) {
  std::string fileName = dir.File("My List.dbf");
  const TExportResult result = ExportToTxt(&data, fileName, 0, TExportOptions());
  // The name is passed by reference and rewritten: lower case, space to underscore, .txt
  // extension.
  EXPECT_EQ(fileName, dir.File("my_list.txt"));
  // Columns are two spaces apart, so the header's "QTY" ends at 6 + 2 + 11 = 19; the memo's line
  // break becomes a space and a longer memo is not cut.
  EXPECT_EQ(result.Rows, 3);
  // NAME: size 6; QTY: display width 11, right-aligned; NOTE: display width 10.
  EXPECT_EQ(Listing(fileName),
            "NAME            QTY  NOTE      \r\n"
            "Smith            42  a b       \r\n"
            "Jones             7  a very long memo text\r\n"
            "                 -1            \r\n");
}

// The 17-character label widens QTY to 17, and the first record's memo, 15 characters once its
// line break is a space, widens NOTE past its display width of 2; a longer value in a later record
// only pushes its own line.
TEST_F(TxtListingTest, LabelsAndFirstValuesWidenColumns) {
  data.FieldByName("QTY").SetDisplayLabel("Quantity in stock");
  data.FieldByName("NOTE").SetDisplayWidth(2);
  data.First();
  data.Edit();
  data.FieldByName("NOTE").SetAsString("first\r\nmemo text");
  data.Post();
  std::string fileName = dir.File("w");
  ExportToTxt(&data, fileName, 0, TExportOptions());
  EXPECT_EQ(Listing(fileName),
            "NAME    Quantity in stock  NOTE           \r\n"
            "Smith                  42  first memo text\r\n"
            "Jones                   7  a very long memo text\r\n"
            "                       -1                 \r\n");
}

TEST_F(TxtListingTest, EmptyNameIsAnError) {
  // A name of blanks only counts as missing.
  std::string fileName = "  ";
  try {
    ExportToTxt(&data, fileName, 0, TExportOptions());
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Text File Name is missing");
  }
}

}  // namespace
}  // namespace orvane::test
