// The three memo formats on their own: block arithmetic, reuse of blocks, the dBase IV free
// list, FoxPro record types, encryption, damaged memos, the write lock and renaming, plus a
// randomised run of rewrites checked against an in-memory model.

#include "engine/table/memo_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "support/child_process.h"
#include "support/expect_error.h"
#include "support/temp_dir.h"

namespace orvane {
namespace {

using test::Bytes;

// Version bytes of the tables whose memo files are tested; Open and Reopen pass them to
// TxbMemo::Create, and MemoPath uses them to choose between the .dbt and .fpt name.
constexpr uint8_t kDBase3 = 0x83;
constexpr uint8_t kDBase4 = 0x8B;
constexpr uint8_t kFoxPro = 0xF5;

// Empty memo files as the table builders write them.
Bytes EmptyDbt3() {
  // A 512-byte header whose first four bytes hold the next free block as LE32 (1 here), one letter
  // at offset 8 (the rename test later finds the base name there), then a single 0x1A. Tests that
  // drop that marker resize the file back to 512.
  Bytes b(513, 0);
  b[0] = 1;
  std::memcpy(&b[8], "T", 1);
  b[512] = 0x1A;
  return b;
}

// Only 24 bytes, shorter than any block; Open pads the header out to the block size, as
// DBase4OpenPadsTheHeaderAndReadsTheBlockSize checks. The next free block is 1 and the block size
// sits as LE16 at offset 20.
Bytes EmptyDbt4(uint32_t blockSize = 512) {
  Bytes b(24, 0);
  b[0] = 1;
  std::memcpy(&b[8], "T", 1);
  b[18] = 0x02;
  b[19] = 0x01;
  PutLE16(&b[20], static_cast<uint16_t>(blockSize));
  return b;
}

// The FPT header is always 512 bytes, so the first free block is 512 / blockSize rounded up and
// stored big-endian: 64 gives 8, 512 gives 1, 1 gives 512. The block size goes at offset 6.
Bytes EmptyFpt(uint16_t blockSize = 64) {
  Bytes b(512, 0);
  PutBE32(&b[0], (512 + blockSize - 1) / blockSize);
  PutBE16(&b[6], blockSize);
  return b;
}

// Characters cycle through 23 values starting at fill, so a memo read back shifted by a byte or
// cut at a block boundary no longer compares equal.
std::string Text(size_t n, char fill = 'a') {
  std::string s(n, fill);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(fill + i % 23);
  return s;
}

// Each test gets its own temporary directory. The memo belongs to a table t.dbf there, and the
// memo file's name comes from that table path.
class TxbMemoTest : public ::testing::Test {
 protected:
  // Writes the memo file of table t.dbf and opens it for the version's format.
  std::unique_ptr<TxbMemo> Open(uint8_t version, const Bytes& file, bool shared = false,
                                const std::string& key = std::string()) {
    // The file is written first so that Create opens exactly these bytes.
    test::WriteFileBytes(MemoPath(version), file);
    return Reopen(version, shared, key);
  }
  std::unique_ptr<TxbMemo> Reopen(uint8_t version, bool shared = false,
                                  const std::string& key = std::string(), bool readWrite = true) {
    // The memo file is found from the table path, so tests can reopen it after closing it or after
    // another process has touched it.
    return TxbMemo::Create(nullptr, version, shared, readWrite, key, FDir.File("t.dbf"));
  }
  std::string MemoPath(uint8_t version) const {
    return FDir.File(TxbMemo::IsFptVersion(version) ? "t.fpt" : "t.dbt");
  }
  Bytes FileBytes(uint8_t version) const { return test::ReadFileBytes(MemoPath(version)); }

  // Block 0 as the old block means the slot had no memo. The returned block is where the text now
  // lives, either the old block or a new one.
  static uint32_t Write(TxbMemo& memo, const std::string& text, uint32_t block = 0) {
    return memo.WriteMemo(text.data(), block, static_cast<int64_t>(text.size()));
  }
  static std::string Read(TxbMemo& memo, uint32_t block) {
    // The buffer is one byte longer than the memo because ReadMemo can write a terminating NUL
    // after the data; BlockZeroReadsEmpty sees that NUL at buffer[0]. The resize trims it off
    // again.
    int64_t size = memo.MemoLength(block);
    std::string out(static_cast<size_t>(size) + 1, '\0');
    memo.ReadMemo(out.data(), block, size);
    out.resize(static_cast<size_t>(size));
    return out;
  }

  test::TempDir FDir;
};

// --- dBase III --------------------------------------------------------------------------------

TEST_F(TxbMemoTest, DBase3MemoOf510BytesTakesOneBlockAnd511Two) {
  auto memo = Open(kDBase3, EmptyDbt3());
  // 510 bytes plus the two 0x1A end markers fill one 512-byte block exactly. 511 + 2 = 513 spill
  // into a second block, so that memo takes blocks 2 and 3.
  EXPECT_EQ(Write(*memo, Text(510)), 1u);
  EXPECT_EQ(memo->BlockCount(), 1u);
  EXPECT_EQ(Write(*memo, Text(511)), 2u);
  EXPECT_EQ(memo->BlockCount(), 2u);
  // Blocks 1 to 3 are taken, so the next memo starts at block 4.
  EXPECT_EQ(Write(*memo, "x"), 4u);
  Bytes b = FileBytes(kDBase3);
  // The header block and blocks 1 to 4 make five blocks. The last block is padded to a full 512
  // bytes, and the header's next free block is 5.
  EXPECT_EQ(b.size(), 5u * 512);
  EXPECT_EQ(GetLE32(b.data()), 5u);
  // The end markers follow the data: 510 + 2 fill block 1, 511 + 2 spill into block 3.
  EXPECT_EQ(b[512 + 510], 0x1A);
  EXPECT_EQ(b[512 + 511], 0x1A);
  EXPECT_EQ(b[1024 + 511], 0x1A);
  EXPECT_EQ(b[1024 + 512], 0x1A);
  EXPECT_EQ(Read(*memo, 1), Text(510));
  EXPECT_EQ(Read(*memo, 2), Text(511));
  EXPECT_EQ(Read(*memo, 4), "x");
}

TEST_F(TxbMemoTest, DBase3ShorterRewriteReusesBlocksLongerMovesToTheEnd) {
  auto memo = Open(kDBase3, EmptyDbt3());
  // 1000 + 2 markers need two blocks (1 and 2), so the next memo lands at block 3.
  const uint32_t a = Write(*memo, Text(1000));
  const uint32_t b = Write(*memo, "second");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 3u);
  // "short" fits the two blocks it replaces, so it stays at block 1.
  EXPECT_EQ(Write(*memo, "short", a), a);
  EXPECT_EQ(Read(*memo, a), "short");
  // 1600 + 2 needs four blocks, more than the two held, so the memo moves to blocks 4 to 7. dBase
  // III keeps no free list, so blocks 1 and 2 are lost and the next memo starts at block 8.
  const uint32_t moved = Write(*memo, Text(1600), a);
  EXPECT_EQ(moved, 4u) << "a longer memo goes to the end";
  EXPECT_EQ(Write(*memo, "third"), 8u) << "the old blocks are not reused";
  EXPECT_EQ(Read(*memo, b), "second");
  EXPECT_EQ(Read(*memo, moved), Text(1600));
}

TEST_F(TxbMemoTest, DBase3MemoWithoutEndMarkerReads65519Bytes) {
  Bytes file = EmptyDbt3();
  // Truncating to 512 drops the empty file's 0x1A, so the 70000 bytes of 'x' have no end marker
  // anywhere.
  file.resize(512);
  file.resize(512 + 70000, 'x');
  auto memo = Open(kDBase3, file);
  EXPECT_EQ(memo->MemoLength(1), 65519);
  EXPECT_TRUE(Read(*memo, 1) == std::string(65519, 'x'));
}

TEST_F(TxbMemoTest, DBase3MemoCutShortReadsToTheEndAndIsNeverRewrittenInPlace) {
  Bytes file = EmptyDbt3();
  file.resize(512);
  // 512 + 700 = 1212 bytes ends inside block 2, so the first block wholly past the end is block 3.
  file.insert(file.end(), 700, 'y');  // a memo of two blocks whose end marker is missing
  auto memo = Open(kDBase3, file);
  EXPECT_TRUE(Read(*memo, 1) == std::string(700, 'y'));
  // Rewriting a memo that has no end marker never overwrites its bytes in place; the new text goes
  // past the end of the file.
  const uint32_t block = Write(*memo, "new", 1);
  EXPECT_EQ(block, 3u);
  const Bytes after = FileBytes(kDBase3);
  EXPECT_TRUE(Bytes(after.begin() + 512, after.begin() + 1212) ==
              Bytes(file.begin() + 512, file.end()))
      << "the damaged memo is kept";
}

TEST_F(TxbMemoTest, BlockZeroReadsEmpty) {
  // Block 0 means "no memo" in every format: the size comes back as 0 with a NUL in the buffer,
  // the total is only the block header, and an empty write to block 0 returns 0.
  for (uint8_t version : {kDBase3, kDBase4, kFoxPro}) {
    SCOPED_TRACE(version);
    auto memo = Open(version, version == kDBase3   ? EmptyDbt3()
                              : version == kDBase4 ? EmptyDbt4()
                                                   : EmptyFpt());
    char buffer[4] = {'a', 'b', 'c', 'd'};
    int64_t size = 4;
    memo->ReadMemo(buffer, 0, size);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(memo->MemoLength(0), 0);
    EXPECT_EQ(memo->MemoTotal(0), memo->BlockHeaderSize());
    EXPECT_EQ(memo->WriteMemo("", 0, 0), 0u);
  }
}

TEST_F(TxbMemoTest, NextFreeBlockOfAGarbageHeaderIsReplacedByTheEndOfTheFile) {
  Bytes file = EmptyDbt3();
  file.resize(512);
  const std::string old = "old memo";
  file.insert(file.end(), old.begin(), old.end());
  file.push_back(0x1A);
  file.push_back(0x1A);
  // Each header value is ignored. 0 and 1 point at the header and at the live memo, and 16777216
  // points far past the end. The write lands at block 2, the first block past the 522-byte file,
  // and the header is rewritten to 3.
  for (uint32_t header : {0u, 1u, 16777216u}) {
    SCOPED_TRACE(header);
    PutLE32(file.data(), header);
    auto memo = Open(kDBase3, file);
    EXPECT_EQ(Write(*memo, "new"), 2u);
    EXPECT_EQ(Read(*memo, 1), old);
    EXPECT_EQ(GetLE32(FileBytes(kDBase3).data()), 3u);
  }
}

// --- dBase IV ---------------------------------------------------------------------------------

TEST_F(TxbMemoTest, DBase4OpenPadsTheHeaderAndReadsTheBlockSize) {
  // With 64-byte blocks the 24-byte header is padded to one full block.
  auto memo = Open(kDBase4, EmptyDbt4(64));
  EXPECT_EQ(memo->BlockSize(), 64u);
  EXPECT_EQ(memo->BlockHeaderSize(), 8);
  EXPECT_EQ(FileBytes(kDBase4).size(), 64u);
  // 56 data bytes plus the 8-byte block header fill block 1 exactly. 57 + 8 = 65 take blocks 2 and
  // 3, so "z" goes to block 4.
  EXPECT_EQ(Write(*memo, Text(56)), 1u);
  EXPECT_EQ(Write(*memo, Text(57)), 2u);
  EXPECT_EQ(Write(*memo, "z"), 4u);
  Bytes b = FileBytes(kDBase4);
  // Block 1's header holds FF FF, then LE16 8, then the length as LE32. That length counts the
  // header: 56 + 8 = 64.
  EXPECT_EQ(b[64], 0xFF);
  EXPECT_EQ(b[65], 0xFF);
  EXPECT_EQ(GetLE16(&b[66]), 8);
  EXPECT_EQ(GetLE32(&b[68]), 64u);
  EXPECT_EQ(GetLE32(b.data()), 5u) << "the empty free list points past the end";
  EXPECT_EQ(Read(*memo, 2), Text(57));
  // Block headers carry the length; no end marker follows the data.
  EXPECT_EQ(std::string(b.begin() + 4 * 64 + 9, b.end()), std::string(64 - 9, '\0'));
}

TEST_F(TxbMemoTest, DBase4ReplacingAMemoOfTheSameSizeReusesTheFreedRun) {
  auto memo = Open(kDBase4, EmptyDbt4());
  // 2000 + 8 = 2008 bytes need four 512-byte blocks (1 to 4), so "keep" goes to block 5.
  const uint32_t a = Write(*memo, Text(2000));
  const uint32_t b = Write(*memo, "keep");
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 5u);
  // The old run is freed before the new memo is placed, so a memo of the same size takes it back
  // and the file stays at the header plus five blocks.
  EXPECT_EQ(Write(*memo, Text(2000, 'k'), a), a);
  EXPECT_EQ(Read(*memo, a), Text(2000, 'k'));
  EXPECT_EQ(FileBytes(kDBase4).size(), 6u * 512);
  EXPECT_EQ(Read(*memo, b), "keep");
}

TEST_F(TxbMemoTest, DBase4FreeRunsAreSplitAndTheRestStaysListed) {
  auto memo = Open(kDBase4, EmptyDbt4());
  const uint32_t a = Write(*memo, Text(2000));  // blocks 1..4
  const uint32_t b = Write(*memo, "keep");      // block 5
  // 3000 + 8 needs six blocks, so the memo goes to blocks 6 to 11. The freed blocks 1 to 4 start
  // the free list.
  const uint32_t c = Write(*memo, Text(3000), a);
  EXPECT_EQ(c, 6u) << "the freed run of 4 blocks is too small for 6";
  Bytes file = FileBytes(kDBase4);
  EXPECT_EQ(GetLE32(file.data()), 1u) << "the freed run heads the list";
  // The first free block holds the next run (12, the end of the file) as LE32, followed by its own
  // length in blocks.
  EXPECT_EQ(GetLE32(&file[512]), 12u) << "and ends it at the new end";
  EXPECT_EQ(GetLE32(&file[512 + 4]), 4u);
  const uint32_t d = Write(*memo, "tiny");
  EXPECT_EQ(d, 1u) << "first fit takes the front of the run";
  file = FileBytes(kDBase4);
  // "tiny" took block 1, so the run now starts at block 2 with three blocks left and still points
  // on to 12.
  EXPECT_EQ(GetLE32(file.data()), 2u);
  EXPECT_EQ(GetLE32(&file[1024]), 12u);
  EXPECT_EQ(GetLE32(&file[1024 + 4]), 3u);
  // 1500 + 8 needs three blocks, which uses up the run; the list head falls back to the end of the
  // file.
  EXPECT_EQ(Write(*memo, Text(1500)), 2u) << "the rest of the run fits exactly";
  EXPECT_EQ(GetLE32(FileBytes(kDBase4).data()), 12u);
  EXPECT_EQ(Read(*memo, b), "keep");
  EXPECT_EQ(Read(*memo, c), Text(3000));
  EXPECT_EQ(Read(*memo, d), "tiny");
}

TEST_F(TxbMemoTest, DBase4CyclicOrDamagedFreeListEndsAtTheEndOfTheFile) {
  auto memo = Open(kDBase4, EmptyDbt4());
  // 600 + 8 bytes need two blocks. The memo is closed before its bytes are edited, and each round
  // reopens the edited copy.
  Write(*memo, Text(600));  // blocks 1..2
  Write(*memo, "x");        // block 3
  memo.reset();
  // Block 1's entry is given a run that points to itself, a run of zero blocks pointing past the
  // end, and a run of 50 blocks in a four-block file. In every case the free list is abandoned,
  // and the three-block memo goes to block 4 at the end of the file with block 3 untouched.
  for (auto [next, count] : std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {7, 0}, {9, 50}}) {
    SCOPED_TRACE(testing::Message() << next << "/" << count);
    memo.reset();
    Bytes file = FileBytes(kDBase4);
    file.resize(4 * 512);
    PutLE32(file.data(), 1);  // the list: block 1 ...
    PutLE32(&file[512], next);
    PutLE32(&file[512 + 4], count);
    memo = Open(kDBase4, file);
    EXPECT_EQ(Write(*memo, Text(1500)), 4u);
    EXPECT_EQ(Read(*memo, 3), "x");
  }
}

TEST_F(TxbMemoTest, DBase4DamagedBlockHeaderRaisesAndIsNeverFreed) {
  auto memo = Open(kDBase4, EmptyDbt4());
  const uint32_t a = Write(*memo, Text(100));
  memo.reset();
  Bytes file = FileBytes(kDBase4);
  // 'Q' replaces the first FF of block 1's header, so the header no longer matches.
  file[512] = 'Q';
  memo = Open(kDBase4, file);
  const std::string message = "xBase memo record has format error - " + MemoPath(kDBase4);
  test::ExpectEngineError([&] { memo->MemoLength(a); }, 1005, 6199, message);
  test::ExpectEngineError(
      [&] {
        int64_t size = 10;
        char buffer[10];
        memo->ReadMemo(buffer, a, size);
      },
      1005, 6199, message);
  int64_t length = -1;
  // ProbeLength reports the damage as false instead of raising, as MemoLength and ReadMemo do.
  EXPECT_FALSE(memo->ProbeLength(a, length));
  // The damaged run is not put on the free list. The new memo goes to block 2 at the end, the
  // header's next free block becomes 3, and the broken bytes stay.
  EXPECT_EQ(Write(*memo, "fresh", a), 2u);
  EXPECT_EQ(GetLE32(FileBytes(kDBase4).data()), 3u) << "nothing was freed";
  EXPECT_EQ(FileBytes(kDBase4)[512], 'Q');
}

TEST_F(TxbMemoTest, EmptyRewriteReleasesTheOldMemo) {
  auto memo = Open(kDBase4, EmptyDbt4());
  const uint32_t a = Write(*memo, Text(700));
  // An empty rewrite returns block 0 and puts the old two blocks (708 bytes) at the head of the
  // free list; the 908-byte memo then fits them again.
  EXPECT_EQ(Write(*memo, "", a), 0u);
  EXPECT_EQ(GetLE32(FileBytes(kDBase4).data()), a);
  EXPECT_EQ(Write(*memo, Text(900)), a);
}

// --- FoxPro -----------------------------------------------------------------------------------

TEST_F(TxbMemoTest, FoxProRecordTypesAndBlockSize) {
  Bytes file = EmptyFpt(64);
  // Appends one record: a big-endian type and length, the data, then padding to the next 64-byte
  // boundary. The return value is the block it starts at, which is 512 / 64 = 8 for the first
  // record.
  auto add = [&](uint32_t type, const std::string& data) {
    const uint32_t block = static_cast<uint32_t>(file.size() / 64);
    Bytes head(8);
    PutBE32(&head[0], type);
    PutBE32(&head[4], static_cast<uint32_t>(data.size()));
    file.insert(file.end(), head.begin(), head.end());
    file.insert(file.end(), data.begin(), data.end());
    file.resize((file.size() + 63) / 64 * 64, 0);
    return block;
  };
  const uint32_t text = add(1, "text memo");
  const uint32_t picture = add(0, std::string("\x89PNG\0\x01", 6));
  const uint32_t object = add(2, "ole object");
  // Each record here fits one block, so after three records the next free block is 11.
  PutBE32(file.data(), static_cast<uint32_t>(file.size() / 64));
  auto memo = Open(kFoxPro, file);
  EXPECT_EQ(memo->BlockSize(), 64u);
  EXPECT_EQ(text, 8u);
  EXPECT_EQ(Read(*memo, text), "text memo");
  EXPECT_EQ(Read(*memo, picture), std::string("\x89PNG\0\x01", 6));
  // The type-2 record still has an 8-byte block header, so its total is 8 although it reads as
  // empty.
  EXPECT_EQ(memo->MemoLength(object), 0) << "a record of type 2 reads as an empty memo";
  EXPECT_EQ(memo->MemoTotal(object), 8);
}

TEST_F(TxbMemoTest, FoxProRewritesInPlaceWhenTheMemoFitsItsBlocks) {
  auto memo = Open(kFoxPro, EmptyFpt(64));
  // 100 + 8 = 108 bytes take blocks 8 and 9, so "second" lands at block 10.
  const uint32_t a = Write(*memo, Text(100));  // 108 bytes: blocks 8..9
  const uint32_t b = Write(*memo, "second");
  EXPECT_EQ(a, 8u);
  EXPECT_EQ(b, 10u);
  // 120 + 8 = 128 fills the two blocks exactly and stays in place. 121 + 8 = 129 needs three, so
  // it moves to blocks 11 to 13 and the next free block becomes 14.
  EXPECT_EQ(Write(*memo, Text(120, 'q'), a), a);
  EXPECT_EQ(Write(*memo, Text(121, 'r'), a), 11u);
  Bytes file = FileBytes(kFoxPro);
  EXPECT_EQ(GetBE32(file.data()), 14u);
  EXPECT_EQ(GetBE32(&file[11 * 64]), 1u) << "type text";
  EXPECT_EQ(GetBE32(&file[11 * 64 + 4]), 121u);
  // Blocks 11 to 13 end at byte 896, and the record ends at 704 + 129 = 833, leaving 63 zero
  // bytes.
  EXPECT_EQ(std::string(file.begin() + 11 * 64 + 8 + 121, file.end()), std::string(63, '\0'))
      << "no end marker follows the data";
  EXPECT_EQ(Read(*memo, b), "second");
}

TEST_F(TxbMemoTest, FoxProBlockSizeOfOneStartsAfterTheHeader) {
  auto memo = Open(kFoxPro, EmptyFpt(1));
  // With 1-byte blocks, block numbers are byte offsets. The 512-byte header ends at 512, "abc"
  // plus its header takes 11 bytes, and the next memo starts at 523.
  EXPECT_EQ(Write(*memo, "abc"), 512u);
  EXPECT_EQ(Write(*memo, "de"), 523u);
  EXPECT_EQ(FileBytes(kFoxPro).size(), 533u);
  EXPECT_EQ(Read(*memo, 512), "abc");
}

TEST_F(TxbMemoTest, FoxProEmptyFileGetsItsFirstMemoPastTheHeader) {
  // An empty file gets 512-byte blocks, so the header is block 0 and the first memo goes to block
  // 1.
  auto memo = Open(kFoxPro, Bytes());
  EXPECT_EQ(memo->BlockSize(), 512u);
  EXPECT_EQ(Write(*memo, "first"), 1u);
  memo.reset();
  memo = Reopen(kFoxPro);
  EXPECT_EQ(Read(*memo, 1), "first");
}

// --- damage, every format -----------------------------------------------------------------------

TEST_F(TxbMemoTest, PointersOutsideTheFileAndImpossibleLengthsAreDamage) {
  struct Case {
    uint8_t version;
    Bytes file;
    uint32_t block;
    const char* what;
  };
  // The record at block 8 claims 0xFFFFFFF0 bytes in a nine-block file.
  Bytes fptLong = EmptyFpt(64);
  fptLong.resize(9 * 64, 0);
  PutBE32(&fptLong[8 * 64], 1);
  PutBE32(&fptLong[8 * 64 + 4], 0xFFFFFFF0);
  Bytes dbt4Long = EmptyDbt4();
  dbt4Long.resize(1024, 0);
  // A valid dBase IV signature whose length of 4000 runs past the 1024-byte file; the copy below
  // claims 3, less than its own 8-byte header.
  dbt4Long[512] = dbt4Long[513] = 0xFF;
  PutLE32(&dbt4Long[516], 4000);
  Bytes dbt4Short = dbt4Long;
  PutLE32(&dbt4Short[516], 3);
  Bytes dbt3Encrypted = EmptyDbt3();
  dbt3Encrypted.resize(1024, 0);
  // A plain length of 900 after block 1 reaches past the end of the 1024-byte file. Only this case
  // is opened with a key, which the size test below picks out.
  PutLE32(&dbt3Encrypted[512], 900);
  const Case cases[] = {
      {kDBase3, EmptyDbt3(), 2, "dBase III past the end"},
      {kDBase4, EmptyDbt4(), 7, "dBase IV past the end"},
      {kFoxPro, EmptyFpt(), 4000000000u, "FoxPro past the end"},
      {kFoxPro, fptLong, 8, "FoxPro length past the end"},
      {kDBase4, dbt4Long, 1, "dBase IV length past the end"},
      {kDBase4, dbt4Short, 1, "dBase IV length below its header"},
      {kDBase3, dbt3Encrypted, 1, "dBase III encrypted length past the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto memo = Open(c.version, c.file, false,
                     c.version == kDBase3 && c.file.size() == 1024 ? "key" : std::string());
    const Bytes before = FileBytes(c.version);
    int64_t length = -1;
    EXPECT_FALSE(memo->ProbeLength(c.block, length));
    test::ExpectEngineError([&] { memo->MemoLength(c.block); }, 1005, 6199,
                            "xBase memo record has format error - " + MemoPath(c.version));
    // Detecting damage must not repair or rewrite anything in the file.
    EXPECT_EQ(FileBytes(c.version), before) << "reading writes nothing";
  }
}

// --- encryption -------------------------------------------------------------------------------

TEST_F(TxbMemoTest, EncryptedMemosRoundTripAndAreScrambledOnDisk) {
  // The data holds two 0x1A bytes. Encrypted dBase III memos carry a length instead of end
  // markers, so these bytes must survive the round trip.
  const std::string data = std::string("memo with ") + "\x1A\x1A" + " inside and more text";
  for (uint8_t version : {kDBase3, kDBase4, kFoxPro}) {
    SCOPED_TRACE(version);
    const Bytes empty = version == kDBase3   ? EmptyDbt3()
                        : version == kDBase4 ? EmptyDbt4()
                                             : EmptyFpt();
    auto memo = Open(version, empty, false, "secret");
    EXPECT_TRUE(memo->Encrypted());
    const uint32_t block = Write(*memo, data);
    EXPECT_EQ(memo->MemoLength(block), static_cast<int64_t>(data.size()));
    EXPECT_EQ(Read(*memo, block), data);
    memo.reset();
    memo = Reopen(version, false, "secret");
    EXPECT_EQ(Read(*memo, block), data);
    const Bytes file = FileBytes(version);
    const size_t at = block * memo->BlockSize();
    // The data follows a 4-byte length in dBase III and an 8-byte block header in the other
    // formats.
    const size_t dataAt = at + (version == kDBase3 ? 4 : 8);
    EXPECT_NE(std::string(file.begin() + dataAt, file.begin() + dataAt + data.size()), data);
    if (version == kDBase3) {
      EXPECT_EQ(GetLE32(&file[at]), data.size()) << "a plain length precedes the data";
    } else {
      EXPECT_EQ(memo->Head()[0], version == kDBase4 ? 0xFF : 0x00) << "block headers stay plain";
    }
    memo.reset();
    // A wrong key raises no error; it only yields other bytes.
    memo = Reopen(version, false, "wrong");
    EXPECT_NE(Read(*memo, block), data);
  }
}

// --- locks --------------------------------------------------------------------------------------

TEST_F(TxbMemoTest, WriteLockRegionFollowsTheLockScheme) {
  struct Case {
    uint8_t scheme;
    int64_t offset;
    int64_t length;
  } cases[] = {{0, 0x7FFFFFFD, 1}, {1, 0xEFFFFFFE, 2}, {2, 1000000000, 1}, {3, 0x7FFFFFFD, 1}};
  auto memo = Open(kFoxPro, EmptyFpt(), true);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scheme));
    memo->SetLockScheme(c.scheme);
    EXPECT_EQ(memo->WriteLockOffset(), c.offset);
    EXPECT_EQ(memo->WriteLockLength(), c.length);
    ASSERT_TRUE(memo->LockForWrite());
    // Another process sees every byte of the region locked, and nothing beside it.
    auto probe = [&](int64_t offset) {
      // Each probe runs in a child process and returns 33 where the one-byte lock conflicts, or 0
      // where it is granted. Probing the first and last byte of the region and one byte on each
      // side pins its exact bounds.
      return test::RunInChild([&] {
        TxbFile other(MemoPath(kFoxPro), true, true);
        other.Open();
        return other.LockRegion(offset, 1) ? 0 : other.LastError();
      });
    };
    EXPECT_EQ(probe(c.offset), 33);
    EXPECT_EQ(probe(c.offset + c.length - 1), 33);
    EXPECT_EQ(probe(c.offset + c.length), 0);
    EXPECT_EQ(probe(c.offset - 1), 0);
    ASSERT_TRUE(memo->Unlock());
    EXPECT_EQ(probe(c.offset), 0);
  }
}

TEST_F(TxbMemoTest, WriteUnderAForeignLockFailsAndWritesNothing) {
  auto memo = Open(kDBase4, EmptyDbt4(), true);
  memo->SetLockScheme(1);
  memo->SetLockWait(3, 1);
  const uint32_t a = Write(*memo, "before");
  TxbFile other(MemoPath(kDBase4), true, true);
  other.Open();
  // 0xEFFFFFFF is the second byte of the region scheme 1 locks, so the memo's write lock
  // conflicts.
  ASSERT_TRUE(other.LockRegion(0xEFFFFFFF, 1));
  const Bytes before = FileBytes(kDBase4);
  test::ExpectEngineError([&] { Write(*memo, "after", a); }, 33, 1112,
                          "Record locked by another user - " + MemoPath(kDBase4));
  EXPECT_EQ(FileBytes(kDBase4), before);
  // The failed write leaves no lock behind.
  EXPECT_EQ(memo->LockCount(), 0);
  ASSERT_TRUE(other.Unlock());
  // "after" fits the block "before" used, so it is written in place.
  EXPECT_EQ(Write(*memo, "after", a), a);
  EXPECT_EQ(memo->LockCount(), 0) << "the write lock is released after the write";
}

TEST_F(TxbMemoTest, ExclusiveMemoWritesWithoutOsLocks) {
  auto memo = Open(kDBase3, EmptyDbt3(), false);
  TxbFile other(MemoPath(kDBase3), true, false);
  // An exclusive open keeps others out altogether; the write takes no lock of its own.
  EXPECT_THROW(other.Open(), ExbTableError);
  EXPECT_EQ(Write(*memo, "text"), 1u);
  EXPECT_EQ(memo->LockCount(), 0);
}

// --- opening and renaming
// -------------------------------------------------------------------------

TEST_F(TxbMemoTest, MissingMemoFileRaisesFileNotFoundAt6101) {
  test::ExpectEngineError([&] { Reopen(kFoxPro); }, 2, 6101,
                          "File not found - " + FDir.File("t.fpt"));
  // A version that Create maps to no memo format gives nullptr rather than an error.
  EXPECT_EQ(TxbMemo::Create(nullptr, 0x03, false, true, "", FDir.File("t.dbf")), nullptr);
}

TEST_F(TxbMemoTest, RenameToMovesTheFileAndWritesTheBaseNameIntoDbtHeaders) {
  auto memo = Open(kDBase4, EmptyDbt4());
  const uint32_t a = Write(*memo, "kept");
  EXPECT_TRUE(memo->RenameTo(FDir.File("customers_2024.dbf")));
  EXPECT_FALSE(FileExists(MemoPath(kDBase4)));
  Bytes b = test::ReadFileBytes(FDir.File("customers_2024.dbt"));
  // The base name is upper-cased, cut to eight characters and ended with a NUL: customers_2024
  // becomes CUSTOMER.
  EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 17), std::string("CUSTOMER\0", 9));
  EXPECT_EQ(Read(*memo, a), "kept");

  auto fpt = Open(kFoxPro, EmptyFpt());
  const Bytes before = FileBytes(kFoxPro);
  const Bytes header(before.begin(), before.begin() + 512);
  EXPECT_TRUE(fpt->RenameTo(FDir.File("other.dbf")));
  Bytes moved = test::ReadFileBytes(FDir.File("other.fpt"));
  EXPECT_EQ(Bytes(moved.begin(), moved.begin() + 512), header) << "FPT headers hold no name";
}

// --- randomised rewrites
// --------------------------------------------------------------------------

TEST_F(TxbMemoTest, RandomRewritesNeverDisturbOtherMemos) {
  // ORVANE_SEED repeats a run whose seed a failure printed.
  const char* given = std::getenv("ORVANE_SEED");
  // An empty ORVANE_SEED counts as unset and draws a fresh seed.
  const unsigned seed = given != nullptr && *given != 0
                            ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                            : std::random_device{}();
  std::printf("memo rewrite seed %u (ORVANE_SEED=%u repeats this run)\n", seed, seed);
  SCOPED_TRACE(testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  struct Format {
    uint8_t version;
    Bytes empty;
    std::string key;
  } formats[] = {{kDBase3, EmptyDbt3(), ""},  {kDBase4, EmptyDbt4(64), ""},
                 {kFoxPro, EmptyFpt(64), ""}, {kDBase3, EmptyDbt3(), "k"},
                 {kDBase4, EmptyDbt4(), "k"}, {kFoxPro, EmptyFpt(512), "k"}};
  for (const Format& format : formats) {
    SCOPED_TRACE(testing::Message() << "version " << int(format.version) << " key " << format.key);
    // Only the dBase IV runs open the memo shared, so those writes also go through the write lock.
    auto memo = Open(format.version, format.empty, format.version == kDBase4, format.key);
    constexpr int kSlots = 12;
    std::vector<uint32_t> blocks(kSlots, 0);
    std::vector<std::string> model(kSlots);
    // The encrypted runs take fewer steps.
    const int steps = format.key.empty() ? 1000 : 200;
    for (int step = 0; step < steps; ++step) {
      const size_t slot = random() % kSlots;
      // Mostly small memos around the block boundaries, sometimes empty, sometimes large.
      const int shape = static_cast<int>(random() % 10);
      // 10% empty, 60% under 1100 bytes, 20% within 500 to 529 bytes, right where the end markers
      // or an 8-byte block header tip a memo from one 512-byte block into two, and 10% up to 8999
      // bytes.
      size_t size = shape == 0  ? 0
                    : shape < 7 ? random() % 1100
                    : shape < 9 ? 500 + random() % 30
                                : random() % 9000;
      std::string text(size, ' ');
      for (char& c : text) {
        c = static_cast<char>(random() % 256);
        // An unencrypted dBase III memo ends at its first 0x1A.
        if (format.version == kDBase3 && format.key.empty() && c == 0x1A) c = 'Z';
      }
      // Passing the slot's current block lets each format reuse, free or abandon it.
      blocks[slot] = Write(*memo, text, blocks[slot]);
      model[slot] = text;
      // Every slot is checked after every step, so a write that clobbers another memo fails at
      // that step. An empty memo must always be held as block 0.
      for (int s = 0; s < kSlots; ++s) {
        ASSERT_EQ(blocks[s] == 0, model[s].empty()) << "step " << step << " slot " << s;
        ASSERT_EQ(Read(*memo, blocks[s]), model[s]) << "step " << step << " slot " << s;
      }
    }
  }
}

}  // namespace
}  // namespace orvane
