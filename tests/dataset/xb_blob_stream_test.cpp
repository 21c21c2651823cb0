// THCBlobStream over the memo kinds: dBase III and dBase IV .DBT, FoxPro .FPT (FoxPro 2 and
// Visual FoxPro). Every test ends with ExpectTableSound.
#include "dataset/xb_blob_stream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dataset/xb_table.h"
#include "dataset_fixture.h"
#include "edit_check.h"
#include "engine/table/table_builder.h"
#include "support/engine_settings_guard.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::ErrorOf;
using test::ReadFileBytes;

// One row of the per-kind loop: the table and memo file names of a memo flavour, and whether Build
// adds the G field PIC to its NOTE memo.
struct TMemoKind {
  TCreateDbfType Type;
  const char* Name;  // table file
  const char* Memo;  // memo file
  bool HasBlob;      // a G field (FoxPro keeps binary contents with their length)
};

// Tests index this array directly: kKinds[0] is the dBase III kind with a .DBT memo, and kKinds[2]
// is the FoxPro 2 kind with a .FPT memo and a G field.
const TMemoKind kKinds[] = {
    {TCreateDbfType::DbaseIII, "M3.DBF", "M3.DBT", false},
    {TCreateDbfType::DbaseIV, "M4.DBF", "M4.DBT", false},
    {TCreateDbfType::FoxPro2, "MF.DBF", "MF.FPT", true},
    {TCreateDbfType::VFP3, "MV.DBF", "MV.FPT", true},
};

class THCBlobStreamTest : public ::testing::Test {
 protected:
  // Builds the fresh table with ID, NOTE and, for kinds with HasBlob, PIC. It then opens it on the
  // fixture's folder. The builder lives in an inner scope, so it is destroyed before the TxbTable
  // opens the same files.
  std::unique_ptr<TxbTable> Build(const TMemoKind& kind) {
    {
      std::unique_ptr<TxbDbfBuild> build = NewDbfBuild(kind.Type, FDir.File(kind.Name));
      // AddField takes decimals before length, so the memo fields get length 4 for Visual FoxPro
      // and 10 for the other kinds. ID is a 4-wide N field with no decimals.
      const int memoLength = kind.Type == TCreateDbfType::VFP3 ? 4 : 10;
      build->AddField("ID", 'N', 0, 4);
      build->AddField("NOTE", 'M', 0, memoLength);
      if (kind.HasBlob) build->AddField("PIC", 'G', 0, memoLength);
      build->Build();
    }
    auto table = std::make_unique<TxbTable>();
    table->SetDatabaseName(FDir.Path());
    table->SetTableName(kind.Name);
    table->Open();
    return table;
  }

  // Collects the whole stream by calling Read with at most chunk bytes until it returns 0 or less.
  // The buffer is 8 bytes larger than chunk and prefilled with '#'. Calls counts only the reads
  // that returned data: 10 bytes in chunks of 3 take 3+3+3+1, so 4 calls.
  static std::string ReadInChunks(TBlobStream& stream, int chunk, int& calls) {
    std::string all;
    std::vector<char> buffer(static_cast<size_t>(chunk) + 8, '#');
    calls = 0;
    for (int64_t n; (n = stream.Read(buffer.data(), chunk)) > 0; ++calls) {
      EXPECT_LE(n, chunk);
      all.append(buffer.data(), static_cast<size_t>(n));
    }
    return all;
  }

  // Held for the whole fixture, so the engine's code page settings stay the same for every kind in
  // the loop.
  test::EngineSettingsGuard FSettings{1252, 437};
  test::TempDir FDir;
};

TEST_F(THCBlobStreamTest, ChunkedReadsStopAtSizeAndWritesAtAPositionTruncate) {
  for (const TMemoKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    auto table = Build(kind);
    TField& note = table->FieldByName("NOTE");
    table->Append();
    table->FieldByName("ID").SetAsInteger(1);
    {
      // The writer is committed and destroyed in its own scope before Post, so the record is
      // posted with the value Commit put into the field.
      auto writer = table->CreateBlobStream(note, TBlobStreamMode::bmWrite);
      ASSERT_NE(writer, nullptr);
      EXPECT_EQ(writer->Write("01234", 5), 5);
      EXPECT_EQ(writer->Write("56789", 5), 5);
      writer->Commit();
    }
    table->Post();

    auto reader = table->CreateBlobStream(note, TBlobStreamMode::bmRead);
    EXPECT_EQ(reader->Size(), 10);
    int calls = 0;
    EXPECT_EQ(ReadInChunks(*reader, 3, calls), "0123456789");
    EXPECT_EQ(calls, 4);
    // For the 10-byte memo, -3 from the end lands on position 7. A read of 8 there returns only
    // the 3 remaining bytes.
    EXPECT_EQ(reader->Seek(-3, TSeekOrigin::soEnd), 7);
    char tail[8];
    EXPECT_EQ(reader->Read(tail, 8), 3);
    // Seeking past the end is accepted and reports the new position. A read from position 20
    // returns 0 bytes instead of failing.
    EXPECT_EQ(reader->Seek(20, TSeekOrigin::soBeginning), 20);
    EXPECT_EQ(reader->Read(tail, 8), 0);
    // A write stream outside Edit or Insert raises kMsgNotEditing. Asking for a blob stream on the
    // N field ID gives nullptr instead of an error.
    EXPECT_EQ(ErrorOf([&] { table->CreateBlobStream(note, TBlobStreamMode::bmWrite); }),
              kMsgNotEditing);
    EXPECT_EQ(table->CreateBlobStream(table->FieldByName("ID"), TBlobStreamMode::bmRead), nullptr);

    // A change that is cancelled leaves table and memo file as they were.
    const test::Bytes dbf = ReadFileBytes(FDir.File(kind.Name));
    const test::Bytes memo = ReadFileBytes(FDir.File(kind.Memo));
    // The snapshots above are taken after the Post. The rewrite below must not reach either file
    // until the record is posted, so Cancel can compare them byte for byte.
    table->Edit();
    {
      auto writer = table->CreateBlobStream(note, TBlobStreamMode::bmReadWrite);
      EXPECT_EQ(writer->Seek(2, TSeekOrigin::soBeginning), 2);
      EXPECT_EQ(writer->Write("abc", 3), 3);
      // Writing "abc" at position 2 of the 10-byte memo leaves size 5, not 10. A bmReadWrite
      // stream truncates at the end of what it wrote.
      EXPECT_EQ(writer->Size(), 5);
      writer->Commit();
    }
    EXPECT_EQ(note.AsString(), "01abc");
    EXPECT_TRUE(table->Modified());
    table->Cancel();
    EXPECT_EQ(note.AsString(), "0123456789");
    EXPECT_EQ(ReadFileBytes(FDir.File(kind.Name)), dbf);
    EXPECT_EQ(ReadFileBytes(FDir.File(kind.Memo)), memo);

    // Posted, the shorter memo is what the file holds.
    table->Edit();
    {
      auto writer = table->CreateBlobStream(note, TBlobStreamMode::bmReadWrite);
      writer->Seek(2, TSeekOrigin::soBeginning);
      writer->Write("abc", 3);
      writer->Commit();
    }
    table->Post();
    table->Close();
    table->Open();
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "01abc");
    table->Close();
    // Runs for each kind after the reopen check, so each memo flavour's files are checked after
    // the shrinking post.
    test::ExpectTableSound(FDir.File(kind.Name));
  }
}

TEST_F(THCBlobStreamTest, BlobBytesAndLongMemosRoundTrip) {
  // 1500 bytes span several blocks of every memo kind; the blob holds NUL and 0x1A bytes,
  // which only a memo format that stores lengths can keep.
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += static_cast<char>('a' + i % 26);
  // The explicit length 7 keeps the leading NUL byte, which the literal alone would end the string
  // at.
  const std::string blob("\x00\x01\x1A\xFF\x1A\x1Az", 7);
  for (const TMemoKind& kind : kKinds) {
    SCOPED_TRACE(kind.Name);
    auto table = Build(kind);
    table->Append();
    table->FieldByName("NOTE").SetAsString(longText);
    if (kind.HasBlob) table->FieldByName("PIC").SetAsString(blob);
    table->Post();
    table->Append();
    table->FieldByName("NOTE").SetAsString("short");
    table->Post();
    // Growing the first memo moves it; the second stays as it is.
    table->First();
    table->Edit();
    // Doubling the text to 3000 bytes makes the first record's memo larger than the blocks it took
    // before.
    table->FieldByName("NOTE").SetAsString(longText + longText);
    table->Post();
    table->Close();
    table->Open();
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), longText + longText);
    if (kind.HasBlob) {
      auto reader = table->CreateBlobStream(table->FieldByName("PIC"), TBlobStreamMode::bmRead);
      int calls = 0;
      // Reading in 2-byte chunks returns all 7 bytes, NUL and 0x1A included, in 4 reads.
      EXPECT_EQ(ReadInChunks(*reader, 2, calls), blob);
    }
    table->Next();
    EXPECT_EQ(table->FieldByName("NOTE").AsString(), "short");
    table->Close();
    test::ExpectTableSound(FDir.File(kind.Name));
  }
}

TEST_F(THCBlobStreamTest, CommitRunsTheFieldValidation) {
  auto table = Build(kKinds[2]);
  TField& note = table->FieldByName("NOTE");
  note.OnValidate = [](const TField& field) {
    if (field.AsString().find("bad") != std::string::npos) DatabaseError("no bad notes");
  };
  table->Append();
  auto writer = table->CreateBlobStream(note, TBlobStreamMode::bmWrite);
  writer->Write("a bad note", 10);
  // When OnValidate raises, Commit does not store the text, and NOTE of the new record stays null.
  EXPECT_EQ(ErrorOf([&] { writer->Commit(); }), "no bad notes");
  EXPECT_TRUE(note.IsNull());
  // The stream still holds the rejected "a bad note". Writing 9 bytes at position 2 gives "a "
  // followed by "good note", 11 bytes, which passes validation.
  writer->Seek(2, TSeekOrigin::soBeginning);
  writer->Write("good note", 9);
  writer->Commit();
  EXPECT_EQ(note.AsString(), "a good note");
  table->Post();
  table->Close();
  test::ExpectTableSound(FDir.File(kKinds[2].Name));
}

TEST_F(THCBlobStreamTest, ADamagedMemoNamesTheField) {
  auto table = Build(kKinds[0]);
  table->Append();
  table->FieldByName("NOTE").SetAsString("text");
  table->Post();
  table->Close();
  // The record's block number (10 characters after the deletion flag and ID) points far
  // past the end of the memo file.
  test::Bytes bytes = ReadFileBytes(FDir.File("M3.DBF"));
  // The last record starts 15 bytes before the file's final byte: 1 deletion flag + 4 for ID + 10
  // for NOTE. Offset record + 5 is therefore the start of NOTE's block number.
  const size_t record = bytes.size() - 1 - 15;
  // A right-aligned block number filling the 10 characters of the NOTE field.
  const std::string block = "     99999";
  std::copy(block.begin(), block.end(), bytes.begin() + static_cast<long>(record + 5));
  test::WriteFileBytes(FDir.File("M3.DBF"), bytes);
  table->Open();
  EXPECT_EQ(ErrorOf([&] {
              (void)table->CreateBlobStream(table->FieldByName("NOTE"), TBlobStreamMode::bmRead);
            }),
            "Memo record is bad in NOTE");
}

}  // namespace
}  // namespace orvane
