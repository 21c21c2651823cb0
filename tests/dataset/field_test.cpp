// Field classes: value conversions, texts and formats, ranges, blob streams, calculated and
// lookup fields, on the in-memory dataset.

#include <gtest/gtest.h>

#include <cmath>

#include "dataset/blob_stream.h"
#include "dataset/dataset_fixture.h"
#include "dataset/field_types.h"
#include "engine/core/dbf_date.h"
#include "support/engine_settings_guard.h"

namespace orvane {
namespace {

using test::EngineSettingsGuard;
using test::ErrorOf;

// Turns a calendar date into the floating-point date serial that date fields hold, by way of the
// engine's day number. The tests add day fractions to it, for example +0.5 for noon and +0.75 for
// 18:00.
double Serial(int year, int month, int day) {
  return DateSerialFromDayNumber(EncodeDayNumber(year, month, day));
}

// One field of every type, one record being appended.
std::unique_ptr<TMemDataSet> MakeAllTypes() {
  auto dataSet = std::make_unique<TMemDataSet>();
  TFieldDefs& defs = dataSet->FieldDefs();
  defs.Add("F_STR", TFieldType::ftString, 5);
  defs.Add("F_WSTR", TFieldType::ftWideString, 3);
  defs.Add("F_SMALL", TFieldType::ftSmallint);
  defs.Add("F_INT", TFieldType::ftInteger);
  defs.Add("F_WORD", TFieldType::ftWord);
  defs.Add("F_AUTO", TFieldType::ftAutoInc);
  defs.Add("F_FLOAT", TFieldType::ftFloat);
  defs.Add("F_BCD", TFieldType::ftBCD, 2);
  defs.Add("F_CURR", TFieldType::ftCurrency);
  defs.Add("F_BOOL", TFieldType::ftBoolean);
  defs.Add("F_DATE", TFieldType::ftDate);
  defs.Add("F_TIME", TFieldType::ftTime);
  defs.Add("F_DT", TFieldType::ftDateTime);
  defs.Add("F_MEMO", TFieldType::ftMemo);
  defs.Add("F_WMEMO", TFieldType::ftWideMemo);
  defs.Add("F_BLOB", TFieldType::ftBlob);
  dataSet->Open();
  dataSet->Append();
  return dataSet;
}

// Each row clears one field, sets its display format and assigns a value. It then checks the
// refusal text, AsString, DisplayText and nullness. A refused value must leave the field as it was
// after the clear.
TEST(TFieldTest, ValuesConvertToTheFieldKindAndShowInItsFormats) {
  EngineSettingsGuard guard;
  auto dataSet = MakeAllTypes();
  // The date serial for 31 January 2024 at midnight. The date and time rows add fractions to it to
  // get noon and 18:00.
  const double jan31 = Serial(2024, 1, 31);
  struct Row {
    const char* field;
    TValue input;
    const char* displayFormat;  // "" for none
    std::string asString;       // "" also means null
    const char* displayText;
    const char* error;  // "" when the value is accepted
  };
  // Notable rows: size 5 cuts "abcdefg" to "abcde", and the wide size 3 keeps three characters of
  // a Cyrillic word. An integer field rounds 2.5 up to 3. Setting an empty string leaves the field
  // null. A date field drops the noon part of jan31+0.5. A non-empty memo displays as "(MEMO)" and
  // an empty one as "(Memo)".
  const Row rows[] = {
      {"F_STR", TValue("abcdefg"), "", "abcde", "abcde", ""},
      {"F_STR", TValue(""), "", "", "", ""},
      {"F_STR", TValue(12.5), "", "12.5", "12.5", ""},
      {"F_WSTR", TValue("жёлтый"), "", "жёл", "жёл", ""},
      {"F_INT", TValue(" 7 "), "", "7", "7", ""},
      {"F_INT", TValue(2.5), "", "3", "3", ""},
      {"F_INT", TValue(1234), "#0.00", "1234", "1234.00", ""},
      {"F_INT", TValue("12x"), "", "", "", "'12x' is not a valid integer value"},
      {"F_INT", TValue(int64_t{3000000000}), "", "", "",
       "3000000000 is not a valid value for field 'F_INT'. The allowed range is -2147483648 to "
       "2147483647"},
      {"F_SMALL", TValue(40000), "", "", "",
       "40000 is not a valid value for field 'F_SMALL'. The allowed range is -32768 to 32767"},
      {"F_WORD", TValue(-1), "", "", "",
       "-1 is not a valid value for field 'F_WORD'. The allowed range is 0 to 65535"},
      {"F_AUTO", TValue(true), "", "1", "1", ""},
      {"F_FLOAT", TValue("3.5"), "", "3.5", "3.5", ""},
      {"F_FLOAT", TValue(1234.567), "###0.00", "1234.567", "1234.57", ""},
      {"F_FLOAT", TValue("abc"), "", "", "", "'abc' is not a valid floating point value"},
      {"F_BCD", TValue(1.25), "", "1.25", "1.25", ""},
      {"F_CURR", TValue(3), "", "3", "3.00", ""},
      {"F_BOOL", TValue("t"), "", "True", "True", ""},
      {"F_BOOL", TValue("FALSE"), "", "False", "False", ""},
      {"F_BOOL", TValue(0), "", "False", "False", ""},
      {"F_BOOL", TValue("x"), "", "", "", "'x' is not a valid boolean value for field 'F_BOOL'"},
      {"F_DATE", TValue("31.01.2024"), "", "31.01.2024", "31.01.2024", ""},
      {"F_DATE", TValue::DateTime(jan31 + 0.5), "yyyy-mm-dd", "31.01.2024", "2024-01-31", ""},
      {"F_DATE", TValue("31.02.2024"), "", "", "", "'31.02.2024' is not a valid date"},
      {"F_TIME", TValue("18:00"), "", "18:00:00", "18:00:00", ""},
      {"F_TIME", TValue(jan31 + 0.75), "hh:nn", "18:00:00", "18:00", ""},
      {"F_TIME", TValue("noon"), "", "", "", "'noon' is not a valid time"},
      {"F_DT", TValue("31.01.2024 12:30"), "", "31.01.2024 12:30:00", "31.01.2024 12:30:00", ""},
      {"F_DT", TValue::DateTime(jan31), "", "31.01.2024", "31.01.2024", ""},
      {"F_DT", TValue("31.01.2024 25:00"), "", "", "",
       "'31.01.2024 25:00' is not a valid date and time"},
      {"F_MEMO", TValue("line 1\r\nline 2"), "", "line 1\r\nline 2", "(MEMO)", ""},
      {"F_MEMO", TValue(""), "", "", "(Memo)", ""},
      {"F_WMEMO", TValue("ü"), "", "ü", "(WIDEMEMO)", ""},
      {"F_BLOB", TValue(std::string("\0\x01\x02", 3)), "", std::string("\0\x01\x02", 3), "(BLOB)",
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.field) + " <- " + row.input.AsText());
    TField& field = dataSet->FieldByName(row.field);
    // Without the clear, a refused row would still show the previous row's value, and its ""
    // expectations would fail.
    field.Clear();
    // Only numeric and date-time fields take a display format. The rows for other fields carry "",
    // and "" sets no format.
    if (auto* numeric = dynamic_cast<TNumericField*>(&field)) {
      numeric->SetDisplayFormat(row.displayFormat);
    } else if (auto* dateTime = dynamic_cast<TDateTimeField*>(&field)) {
      dateTime->SetDisplayFormat(row.displayFormat);
    }
    // ErrorOf yields the text of what SetValue threw, or "" when nothing was thrown. That lines up
    // with the rows' error column.
    EXPECT_EQ(ErrorOf([&] { field.SetValue(row.input); }), row.error);
    EXPECT_EQ(field.AsString(), row.asString);
    EXPECT_EQ(field.DisplayText(), row.displayText);
    // The rows use an empty AsString to mean null. This holds here because every row expecting ""
    // is either refused after the clear or is an empty string or empty memo, which these fields
    // keep as null.
    EXPECT_EQ(field.IsNull(), row.asString.empty());
  }
}

TEST(TFieldTest, TypedAccessorsAndEditTexts) {
  EngineSettingsGuard guard;
  auto dataSet = MakeAllTypes();
  TField& date = dataSet->FieldByName("F_DATE");
  // 2024 is a leap year, so 29.02 parses and is stored as a date-time value.
  date.SetAsString("29.02.2024");
  EXPECT_EQ(date.AsDateTime(), Serial(2024, 2, 29));
  EXPECT_EQ(date.Value().Kind(), TValueKind::vkDateTime);
  // A date field keeps only the day. Serial(1 March)+0.9 reads back as "01.03.2024", not as 2
  // March.
  date.SetAsFloat(Serial(2024, 3, 1) + 0.9);
  EXPECT_EQ(date.AsString(), "01.03.2024");

  auto& price = static_cast<TFloatField&>(dataSet->FieldByName("F_FLOAT"));
  price.SetDisplayFormat("###0.00");
  // The edit format drives Text() and the display format drives DisplayText(). So 1234.567 shows
  // as "1234.6" when edited and "1234.57" when displayed, and AsInteger rounds it to 1235.
  price.SetEditFormat("0.0");
  price.SetAsFloat(1234.567);
  EXPECT_EQ(price.DisplayText(), "1234.57");
  EXPECT_EQ(price.Text(), "1234.6");
  EXPECT_EQ(price.AsInteger(), 1235);
  // With ',' as the engine's decimal separator, SetText parses "3,25" and DisplayText writes it
  // back with a comma.
  EngineLocale().DecimalSeparator = ',';
  price.SetText("3,25");
  EXPECT_EQ(price.AsFloat(), 3.25);
  EXPECT_EQ(price.DisplayText(), "3,25");

  TField& flag = dataSet->FieldByName("F_BOOL");
  flag.SetAsBoolean(true);
  EXPECT_EQ(flag.AsInteger(), 1);
  EXPECT_EQ(flag.Value(), TValue(true));

  TField& name = dataSet->FieldByName("F_STR");
  // The handler replaces both texts. The display flag is true for DisplayText and false for Text,
  // which gives "<xab>" and "[xab]".
  name.OnGetText = [](const TField& f, std::string& text, bool display) {
    text = (display ? "<" : "[") + f.AsString() + (display ? ">" : "]");
  };
  // OnSetText takes over SetText, so the stored value is "x" followed by the typed text, and not
  // the text itself.
  name.OnSetText = [](TField& f, std::string_view text) { f.SetAsString("x" + std::string(text)); };
  name.SetText("ab");
  EXPECT_EQ(name.AsString(), "xab");
  EXPECT_EQ(name.DisplayText(), "<xab>");
  EXPECT_EQ(name.Text(), "[xab]");

  // A string field's default width is its size. A smallint's default width of 6 fits "-32768".
  // SetDisplayWidth overrides the default.
  EXPECT_EQ(dataSet->FieldByName("F_STR").DisplayWidth(), 5);
  EXPECT_EQ(dataSet->FieldByName("F_SMALL").DisplayWidth(), 6);
  dataSet->FieldByName("F_SMALL").SetDisplayWidth(9);
  EXPECT_EQ(dataSet->FieldByName("F_SMALL").DisplayWidth(), 9);
  EXPECT_EQ(std::string(FieldTypeName(dataSet->FieldByName("F_WMEMO").DataType())), "WideMemo");
}

TEST(TFieldTest, OnValidateSeesTheNewValueAndMayRefuseIt) {
  auto dataSet = test::MakeNumbered({1});
  TField& id = dataSet->FieldByName("ID");
  std::vector<TValue> seen;
  // The handler runs with the new value already in the field. Throwing undoes the change: after -5
  // is refused, the field still holds 5, yet the handler saw both values, as 64-bit integers.
  id.OnValidate = [&](const TField& f) {
    seen.push_back(f.Value());
    if (f.AsInteger() < 0) throw EDatabaseError("no negatives");
  };
  // Writes in browse state are refused, so the test calls Edit before changing the ID.
  dataSet->Edit();
  id.SetAsInteger(5);
  EXPECT_EQ(ErrorOf([&] { id.SetAsInteger(-5); }), "no negatives");
  EXPECT_EQ(id.AsInteger(), 5);
  EXPECT_EQ(seen, (std::vector<TValue>{TValue(int64_t{5}), TValue(int64_t{-5})}));
}

TEST(TBlobStreamTest, StreamsReadAndWriteInPiecesAndCommitToTheRecord) {
  auto dataSet = MakeAllTypes();
  TField& memo = dataSet->FieldByName("F_MEMO");
  memo.SetAsString("0123456789");
  // Posting leaves the dataset in browse state, where only read streams may be opened, as the next
  // checks show.
  dataSet->Post();

  auto reader = dataSet->CreateBlobStream(memo, TBlobStreamMode::bmRead);
  char chunk[4];
  std::string read;
  // Reads come back in pieces of at most 4 bytes: 4, 4, 2, then 0, which ends the loop.
  for (int64_t n; (n = reader->Read(chunk, sizeof chunk)) > 0;) read.append(chunk, n);
  EXPECT_EQ(read, "0123456789");
  EXPECT_EQ(reader->Read(chunk, 1), 0);
  // Seek returns the absolute position: 10 − 3 = 7. A read of 4 bytes from there gets only the 3
  // that remain.
  EXPECT_EQ(reader->Seek(-3, TSeekOrigin::soEnd), 7);
  EXPECT_EQ(reader->Read(chunk, 4), 3);

  EXPECT_EQ(ErrorOf([&] { dataSet->CreateBlobStream(memo, TBlobStreamMode::bmWrite); }),
            "Dataset not in edit or insert mode");
  // A non-blob field gets no stream at all: nullptr, not an error.
  EXPECT_EQ(dataSet->CreateBlobStream(dataSet->FieldByName("F_INT"), TBlobStreamMode::bmRead),
            nullptr);

  dataSet->Edit();
  {
    // This writer is destroyed without Commit, so everything it wrote is dropped. The next block
    // repeats the same writes and commits them.
    auto writer = dataSet->CreateBlobStream(memo, TBlobStreamMode::bmReadWrite);
    writer->Seek(2, TSeekOrigin::soBeginning);
    writer->Write("abc", 3);
    writer->Seek(12, TSeekOrigin::soBeginning);
    writer->Write("Z", 1);
    // Not committed: the record keeps its text.
  }
  EXPECT_EQ(memo.AsString(), "0123456789");
  auto writer = dataSet->CreateBlobStream(memo, TBlobStreamMode::bmReadWrite);
  writer->Seek(2, TSeekOrigin::soBeginning);
  writer->Write("abc", 3);
  // Seeking to 12 past the 10-byte end and writing fills bytes 10 and 11 with zeros. That gives a
  // 13-byte value.
  writer->Seek(12, TSeekOrigin::soBeginning);
  writer->Write("Z", 1);
  writer->Commit();
  EXPECT_EQ(memo.AsString(), std::string("01abc56789\0\0Z", 13));
  // A write-only stream starts empty. Committing it with nothing written leaves the memo null.
  auto emptier = dataSet->CreateBlobStream(memo, TBlobStreamMode::bmWrite);
  emptier->Commit();
  EXPECT_TRUE(memo.IsNull());
  // The commits changed only the edit buffer. Cancel brings back the posted "0123456789".
  dataSet->Cancel();
  EXPECT_EQ(memo.AsString(), "0123456789");

  // A read-only field refuses a write stream even when the dataset is in edit state.
  memo.SetReadOnly(true);
  dataSet->Edit();
  EXPECT_EQ(ErrorOf([&] { dataSet->CreateBlobStream(memo, TBlobStreamMode::bmWrite); }),
            "Field 'F_MEMO' cannot be modified");
}

// Orders with a calculated total and a lookup of the customer's name.
struct OrdersFixture {
  std::unique_ptr<TMemDataSet> customers = std::make_unique<TMemDataSet>();
  std::unique_ptr<TMemDataSet> orders = std::make_unique<TMemDataSet>();
  // Counts OnCalcFields calls, so a test can check how often calculated fields are worked out.
  int calcCount = 0;

  OrdersFixture() {
    customers->FieldDefs().Add("ID", TFieldType::ftInteger);
    customers->FieldDefs().Add("NAME", TFieldType::ftString, 20);
    customers->Open();
    test::AddRow(*customers, {TValue(1), TValue("Ann")});
    test::AddRow(*customers, {TValue(2), TValue("Bob")});

    TFieldDefs& defs = orders->FieldDefs();
    defs.Add("ID", TFieldType::ftInteger);
    defs.Add("CUST", TFieldType::ftInteger);
    defs.Add("QTY", TFieldType::ftInteger);
    defs.Add("PRICE", TFieldType::ftFloat);
    // The data fields are made from the definitions before the calculated and lookup fields are
    // added beside them.
    for (int i = 0; i < defs.Count(); ++i) defs[i].CreateField(*orders);
    auto total = std::make_unique<TFloatField>("TOTAL");
    total->SetFieldKind(TFieldKind::fkCalculated);
    orders->AddField(std::move(total));
    auto name = std::make_unique<TStringField>("CUST_NAME", 20);
    // CUST_NAME looks up the order's CUST value in customers.ID and shows that customer's NAME.
    name->SetFieldKind(TFieldKind::fkLookup);
    name->SetKeyFields("CUST");
    name->SetLookupDataSet(customers.get());
    name->SetLookupKeyFields("ID");
    name->SetLookupResultField("NAME");
    orders->AddField(std::move(name));
    // TOTAL = QTY × PRICE, which gives 2×1.5=3, 3×4=12 and 1×9=9 for the three orders.
    orders->OnCalcFields = [this](TDataSet& ds) {
      ++calcCount;
      ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("QTY").AsFloat() *
                                         ds.FieldByName("PRICE").AsFloat());
    };
    orders->Open();
    test::AddRow(*orders, {TValue(10), TValue(1), TValue(2), TValue(1.5)});
    test::AddRow(*orders, {TValue(11), TValue(2), TValue(3), TValue(4.0)});
    // Customer 3 does not exist, so this order's lookup name comes back empty.
    test::AddRow(*orders, {TValue(12), TValue(3), TValue(1), TValue(9.0)});
    orders->First();
  }
};

TEST(TCalculatedFieldTest, CalculatedAndLookupFieldsFollowTheRecord) {
  OrdersFixture f;
  TDataSet& orders = *f.orders;
  struct Row {
    int64_t id;
    const char* total;
    const char* name;
  };
  // Totals print without decimals when whole: 3 rather than 3.0.
  const Row rows[] = {{10, "3", "Ann"}, {11, "12", "Bob"}, {12, "9", ""}};
  size_t i = 0;
  for (orders.First(); !orders.Eof(); orders.Next(), ++i) {
    SCOPED_TRACE(rows[i].id);
    EXPECT_EQ(orders.FieldByName("ID").AsInteger(), rows[i].id);
    EXPECT_EQ(orders.FieldByName("TOTAL").AsString(), rows[i].total);
    EXPECT_EQ(orders.FieldByName("CUST_NAME").AsString(), rows[i].name);
    // Calculated and lookup fields have no field number (-1).
    EXPECT_EQ(orders.FieldByName("CUST_NAME").FieldNo(), -1);
  }

  orders.First();
  orders.Edit();
  orders.FieldByName("QTY").SetAsInteger(10);
  orders.FieldByName("CUST").SetAsInteger(2);
  // After the QTY change the total is 10×1.5 = 15. Moving CUST to 2 makes the lookup give "Bob" at
  // once.
  EXPECT_EQ(orders.FieldByName("TOTAL").AsFloat(), 15);  // recalculated at once
  EXPECT_EQ(orders.FieldByName("CUST_NAME").AsString(), "Bob");
  // With automatic calculation off, changing QTY to 20 leaves TOTAL at 15 until the post. The post
  // re-reads the record and gives 20×1.5 = 30.
  orders.SetAutoCalcFields(false);
  orders.FieldByName("QTY").SetAsInteger(20);
  EXPECT_EQ(orders.FieldByName("TOTAL").AsFloat(), 15);
  orders.Post();
  EXPECT_EQ(orders.FieldByName("TOTAL").AsFloat(), 30);  // re-read after the post

  // Locate can match a calculated field. TOTAL 12 is order 11 (3×4.0).
  EXPECT_TRUE(orders.Locate("TOTAL", {TValue(12)}, {}));
  EXPECT_EQ(orders.FieldByName("ID").AsInteger(), 11);
  // Lookup by the lookup field: order 10 now belongs to customer 2, so it is the first "Bob"
  // found, with TOTAL 30.
  EXPECT_EQ(orders.Lookup("CUST_NAME", {TValue("Bob")}, "ID;TOTAL"),
            (std::vector<TValue>{TValue(int64_t{10}), TValue(30.0)}));

  // Refresh recalculates. A calc handler that writes a data field is then refused, because the
  // dataset is in browse state.
  orders.OnCalcFields = [](TDataSet& ds) { ds.FieldByName("QTY").SetAsInteger(0); };
  EXPECT_EQ(ErrorOf([&] { orders.Refresh(); }), "Dataset not in edit or insert mode");
}

TEST(TCalculatedFieldTest, CalculatedFieldsAreComputedOncePerRecordRead) {
  OrdersFixture f;
  // The count is reset because the fixture's own appends and First already ran the handler. Last
  // and Prior each read one record, which makes 2.
  f.calcCount = 0;
  f.orders->Last();
  f.orders->Prior();
  EXPECT_EQ(f.calcCount, 2);
}

}  // namespace
}  // namespace orvane
