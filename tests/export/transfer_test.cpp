// Copying records from one dataset into another (dataset/transfer.h); here for the export
// tests' recording progress sink.

#include "dataset/transfer.h"

#include <gtest/gtest.h>

#include "dataset/bookmark_list.h"
#include "dataset/data_source.h"
#include "export_fixture.h"
#include "support/engine_settings_guard.h"

namespace orvane::test {
namespace {

// Three appended rows (n1/101/1 to n3/103/3) with EXTRA 0.5 and NOTE left unset, over field names
// that only partly match the destination's. The cursor is left on record 1 so tests can move it
// and then check that the transfer puts it back.
std::unique_ptr<TMemDataSet> MakeSource() {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("NAME", TFieldType::ftString, 10);
  data->FieldDefs().Add("Customer No.", TFieldType::ftInteger);
  data->FieldDefs().Add("QTY", TFieldType::ftInteger);
  data->FieldDefs().Add("EXTRA", TFieldType::ftFloat);
  data->FieldDefs().Add("NOTE", TFieldType::ftMemo);
  data->Open();
  for (int i = 1; i <= 3; ++i) {
    data->Append();
    data->FieldByName("NAME").SetAsString("n" + std::to_string(i));
    data->FieldByName("Customer No.").SetAsInteger(100 + i);
    data->FieldByName("QTY").SetAsInteger(i);
    data->FieldByName("EXTRA").SetAsFloat(0.5);
    data->Post();
  }
  data->First();
  return data;
}

// A lower-case "name", "Customer_No" in place of "Customer No.", QTY as a five-character string so
// integers arrive as text, and no EXTRA, so that source field has no target; the expected rows
// below show each of these mappings.
std::unique_ptr<TMemDataSet> MakeDestination() {
  auto data = std::make_unique<TMemDataSet>();
  data->FieldDefs().Add("name", TFieldType::ftString, 10);
  data->FieldDefs().Add("Customer_No", TFieldType::ftInteger);
  data->FieldDefs().Add("QTY", TFieldType::ftString, 5);
  data->FieldDefs().Add("NOTE", TFieldType::ftMemo);
  data->Open();
  return data;
}

// Reads each record from the first as its field texts joined by "|"; it moves the cursor and
// leaves it at Eof.
std::vector<std::string> Rows(TDataSet& data) {
  std::vector<std::string> rows;
  data.First();
  while (!data.Eof()) {
    std::string row;
    // The bar goes before each field but the first, so four fields give three bars and an empty
    // NOTE leaves a trailing bar, as in "n1|101|1|".
    for (int i = 0; i < data.FieldCount(); ++i)
      row += (i > 0 ? "|" : "") + data.Fields(i).AsString();
    rows.push_back(row);
    data.Next();
  }
  return rows;
}

TEST(TransferDataSetTest, CopiesByNameAndBySafeName) {
  auto source = MakeSource();
  // Starting on record 2 shows that the copy still begins at the first record and that the source
  // is back on record 2 afterwards.
  source->Next();
  auto destination = MakeDestination();
  TRecordingSink sink;
  // No selection means every record; the result is the number of records posted.
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", &sink), 3);
  EXPECT_EQ(Rows(*destination), (std::vector<std::string>{"n1|101|1|", "n2|102|2|", "n3|103|3|"}));
  EXPECT_EQ(source->RecNo(), 2);
  EXPECT_TRUE(sink.Errors.empty());
}

TEST(TransferDataSetTest, SelectionCopiesOnlySelectedRows) {
  auto source = MakeSource();
  TDataSource dataSource(source.get());
  TBookmarkList selection(dataSource);
  // Record 3 is selected before record 1, yet the destination gets n1 before n3, so records are
  // copied in dataset order.
  source->SetRecNo(3);
  selection.SetCurrentRowSelected(true);
  source->SetRecNo(1);
  selection.SetCurrentRowSelected(true);
  auto destination = MakeDestination();
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), &selection, "", "", nullptr), 2);
  EXPECT_EQ(Rows(*destination), (std::vector<std::string>{"n1|101|1|", "n3|103|3|"}));
}

// With 450 records and every post failing, the copy gives up after 200 failures without one
// success and leaves the source on record 7.
TEST(TransferDataSetTest, EveryPostFailingStopsAfterTwoHundredRecords) {
  auto source = MakeNumberedDataSet(450);
  source->SetRecNo(7);
  auto destination = MakeNumberedDataSet(0);
  destination->BeforePost = [](TDataSet&) { throw EDatabaseError("Key violation"); };
  TRecordingSink sink;
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", &sink), 0);
  // The abort notice comes first, then the summary: 200 of 450 is 44.44 %, followed by the error
  // text.
  EXPECT_EQ(sink.Errors,
            (std::vector<std::string>{
                "Transfer Error|200 first records not transferred. Transfer aborted.",
                "Transfer Error|200 records not transferred (i.e. 44.44 %).\r\nKey violation"}));
  EXPECT_EQ(destination->RecordCount(), 0);
  EXPECT_EQ(source->RecNo(), 7);
}

// With QTY 1 to 100, the 50 even values fail with one message and 99 with another, so 51 fail and
// 49 are copied (51 of 100 is 51.00 %); each distinct message is listed once, in the order first
// met.
TEST(TransferDataSetTest, RepeatedFailureIsListedOnce) {
  auto source = MakeNumberedDataSet(100);
  auto destination = MakeNumberedDataSet(0);
  destination->BeforePost = [](TDataSet& data) {
    if (data.FieldByName("QTY").AsInteger() % 2 == 0) throw EDatabaseError("Key violation");
    if (data.FieldByName("QTY").AsInteger() == 99) throw EDatabaseError("Odd failure");
  };
  TRecordingSink sink;
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", &sink), 49);
  EXPECT_EQ(sink.Errors, (std::vector<std::string>{
                             "Transfer Error|51 records not transferred (i.e. 51.00 %).\r\n"
                             "Key violation\r\nOdd failure"}));
}

// A closed destination is opened for the copy, gets one post per record, and is closed again
// afterwards.
TEST(TransferDataSetTest, ClosedDestinationIsOpenedAndClosedAgain) {
  auto source = MakeSource();
  auto destination = MakeDestination();
  destination->Close();
  int posted = 0;
  destination->AfterPost = [&](TDataSet&) { ++posted; };
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", nullptr), 3);
  EXPECT_EQ(posted, 3);
  EXPECT_FALSE(destination->Active());
}

TEST(TransferDataSetTest, DestinationThatCannotOpenCopiesNothing) {
  auto source = MakeSource();
  auto destination = MakeDestination();
  destination->Close();
  destination->BeforeOpen = [](TDataSet&) { throw EDatabaseError("no such table"); };
  TRecordingSink sink;
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", &sink), 0);
  // When opening the destination fails, nothing is copied and the open error follows a "\r" under
  // the "Export" caption.
  EXPECT_EQ(sink.Errors,
            std::vector<std::string>{"Export|Destination Dataset is not active:\rno such table"});
}

TEST(TransferDataSetTest, SourceMustBeOpen) {
  auto destination = MakeDestination();
  TMemDataSet closed;
  // A null source and a closed source both throw instead of returning 0.
  for (TDataSet* source : {static_cast<TDataSet*>(nullptr), static_cast<TDataSet*>(&closed)}) {
    try {
      TransferDataSet(source, destination.get(), nullptr, "", "", nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
      EXPECT_STREQ(e.what(), "Source Dataset is not active.");
    }
  }
}

TEST(TransferDataSetTest, Utf8MemosAreDecodedOrEncodedForTheOtherSide) {
  EngineSettingsGuard guard(1252, 850);
  const std::string image = "\xC3\x83\xC2\xA9t\xC3\x83\xC2\xA9";  // "été" read as 1252
  const std::string text = "\xC3\xA9t\xC3\xA9";                   // "été"
  // One case: the character-set names for source and destination, the memo stored in the source
  // and the memo expected in the destination.
  struct Row {
    const char* SourceCharSet;
    const char* DestinationCharSet;
    std::string Stored;
    std::string Copied;
  };
  // A UTF8 source is decoded, a "unicode_fss" destination is encoded as UTF8 would be, and
  // matching or empty names copy the bytes unchanged.
  const Row rows[] = {
      {"UTF8", "", image, text},
      {"", "unicode_fss", text, image},
      {"UTF8", "UTF8", image, image},
      {"", "", image, image},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.SourceCharSet) + ">" + row.DestinationCharSet);
    auto source = MakeSource();
    // The source is on record 1 here, so the memo goes into the first record, the one read back
    // below.
    source->Edit();
    source->FieldByName("NOTE").SetAsString(row.Stored);
    source->Post();
    auto destination = MakeDestination();
    TransferDataSet(source.get(), destination.get(), nullptr, row.SourceCharSet,
                    row.DestinationCharSet, nullptr);
    destination->First();
    EXPECT_EQ(destination->FieldByName("NOTE").AsString(), row.Copied);
  }
}

TEST(TransferDataSetTest, EscAnsweredYesStops) {
  auto source = MakeNumberedDataSet(5);
  auto destination = MakeNumberedDataSet(0);
  TRecordingSink sink;
  // The Esc reported at the fourth progress poll is answered yes; by then three records have been
  // posted and they are kept.
  sink.EscAtPoll = {4};
  sink.Answers = {true};
  EXPECT_EQ(TransferDataSet(source.get(), destination.get(), nullptr, "", "", &sink), 3);
  EXPECT_EQ(destination->RecordCount(), 3);
}

}  // namespace
}  // namespace orvane::test
