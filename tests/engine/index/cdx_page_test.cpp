/*
 * Exercises the CDX leaf-page code and the key builders behind it: descriptor sizing per key
 * length and record count, byte keys for numbers and General-collation text, collation name
 * lookup, and leaf encoding and decoding. The page tests build sorted TxbCdxEntry arrays and pass
 * them to CdxEncodeLeaf as pointer views with a start and a count. They then read the page back
 * with CdxDecodeLeaf and compare keys and record numbers. The same sizing from CdxLeafSizing is
 * used to measure with CdxLeafBytes and to encode. Damaged pages are made by patching single
 * fields of a good page, and the decoder must refuse them with a message naming the file and the
 * page.
 */
#include "engine/index/cdx_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/cdx_collation.h"

namespace orvane {
namespace {

// Renders key bytes as upper-case hex pairs separated by single spaces, so bytes 0xBF, 0xF0 give
// "BF F0"; an empty key gives an empty string.
std::string Hex(const TxbVariant& v) {
  static const char* kHex = "0123456789ABCDEF";
  std::string s;
  for (int i = 0; i < v.Length(); ++i) {
    // The separator goes before every pair but the first, so the result never ends in a space.
    if (!s.empty()) s += ' ';
    s += kHex[v.Data()[i] >> 4];
    s += kHex[v.Data()[i] & 15];
  }
  return s;
}

// Copies the key bytes into a std::string so keys can be compared with == and with <, which orders
// std::string by unsigned byte values.
std::string Bytes(const TxbVariant& v) {
  return std::string(reinterpret_cast<const char*>(v.Data()), static_cast<size_t>(v.Length()));
}

// Each row gives a key length and a record count, with the expected descriptor width in bytes, the
// record-number bits and the bit count shared by duplicate and trailing counts. The 65535 and
// 65536 rows show the step: 65535 fits 16 record bits, so 16 + 4 + 4 = 24 bits fit in 3 bytes,
// while 65536 needs 24 record bits and a 4-byte descriptor.
TEST(CdxLeafSizingTest, DescriptorsGrowWithTheRecordCount) {
  struct TCase {
    int KeyLength;
    uint32_t Records;
    int Bytes;
    int RecNoBits;
    int CountBits;
  } cases[] = {
      {10, 100, 3, 16, 4},     {10, 100000, 4, 24, 4},     {10, 65535, 3, 16, 4},
      {10, 65536, 4, 24, 4},   {240, 100, 3, 8, 8},        {240, 1000, 4, 16, 8},
      {1, 100, 3, 22, 1},      {10, 0x7FFFFFFF, 5, 31, 4}, {8, 5000000, 4, 24, 4},
      {8, 20000000, 5, 31, 4},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(std::to_string(row.KeyLength) + "/" + std::to_string(row.Records));
    const TxbCdxLeafSizing s = CdxLeafSizing(row.KeyLength, row.Records);
    EXPECT_EQ(s.Bytes, row.Bytes);
    EXPECT_EQ(s.RecNoBits, row.RecNoBits);
    // Duplicate and trailing counts are expected to have the same width in every row.
    EXPECT_EQ(s.DupBits, row.CountBits);
    EXPECT_EQ(s.TrailBits, row.CountBits);
    // The record-number mask must reach every record number up to the count, capped at 0x7FFFFFFF.
    EXPECT_GE(s.RecNoMask, std::min<uint32_t>(row.Records, 0x7FFFFFFF));
    // The three fields must pack into the descriptor; for example, 24 + 4 + 4 = 32 bits fit in 4
    // bytes.
    EXPECT_LE(s.RecNoBits + s.DupBits + s.TrailBits, 8 * s.Bytes);
  }
}

// Checks the exact bytes of a few number keys, checks that each key decodes back, and checks that
// keys of neighbouring values compare in value order.
TEST(CdxKeyTest, NumbersSortByTheirBytes) {
  struct TCase {
    double Value;
    const char* Hex;
  } cases[] = {
      {1, "BF F0"},
      {0, "80"},
      {-0.0, "80"},
      {2, "C0"},
      {-1, "40 0F FF FF FF FF FF FF"},
      {-2, "3F FF FF FF FF FF FF FF"},
      {0.5, "BF E0"},
  };
  for (const TCase& row : cases) {
    TxbVariant key;
    CdxNumberKey(row.Value, key);
    EXPECT_EQ(Hex(key), row.Hex) << row.Value;
    // Negative zero shares the key of zero, so it is expected back as 0.0.
    EXPECT_EQ(CdxNumberFromKey(key.Data(), key.Length()), row.Value == 0 ? 0.0 : row.Value);
  }
  // Neighbouring values keep their order once trailing bytes are dropped.
  const std::vector<double> ordered = {-1e300, -2, -1.0000000000000002, -1, -0.5, 0, 1e-300,
                                       0.5,    1,  1.0000000000000002,  2,  1e300};
  // Adjacent pairs include -1 and 1 with their nearest doubles, which differ only in the lowest
  // mantissa bit, and values near both ends of the double range.
  for (size_t i = 1; i < ordered.size(); ++i) {
    TxbVariant a;
    TxbVariant b;
    CdxNumberKey(ordered[i - 1], a);
    CdxNumberKey(ordered[i], b);
    int matched = 0;
    // The key of the smaller value must compare below the key of the larger one.
    EXPECT_LT(a.Compare(&b, matched, nullptr, -1), 0) << ordered[i - 1] << " < " << ordered[i];
  }
}

TEST(CdxKeyTest, GeneralCollationIgnoresCaseAndExpandsLetters) {
  // Builds the General key for the text and answers its bytes, so the checks below compare
  // collation keys rather than texts.
  auto key = [](const std::string& text) {
    TxbVariant v;
    GeneralKey(text, v);
    return Bytes(v);
  };
  EXPECT_EQ(key("abc"), key("ABC"));
  // The literal is split after \xDF because a hex escape takes every following hex digit, and "e"
  // would otherwise be read into the escape; the same holds for "B" at the split below.
  EXPECT_EQ(key("Stra\xDF"
                "e"),
            key("STRASSE"));
  EXPECT_LT(key("A"), key("\xC1"));  // A with acute after A ...
  EXPECT_LT(key("\xC1"), key("B"));  // ... and before B
  EXPECT_LT(key("\xC1"
                "B"),
            key("AC"));  // accents count only after all letters
  EXPECT_EQ(key("\xC6"), key("AE"));
  EXPECT_EQ(key("\xDE"), key("TH"));
  // Empty text yields an empty key.
  EXPECT_EQ(key("").size(), 0u);
}

TEST(CdxKeyTest, CollationNames) {
  EXPECT_EQ(CollationFromName("GENERAL"), TxbCollation::General);
  EXPECT_EQ(CollationFromName("russian"), TxbCollation::Russian);
  // The length argument keeps the trailing NUL, which the plain char-pointer constructor would
  // stop before; a NUL-padded name must still be recognised.
  EXPECT_EQ(CollationFromName(std::string("MACHINE\0", 8)), TxbCollation::Machine);
  EXPECT_EQ(CollationFromName(std::string(8, '\0')), TxbCollation::Machine);
  // A name not in the list maps to Unknown instead of throwing.
  EXPECT_EQ(CollationFromName("PINYIN"), TxbCollation::Unknown);
}

// Builds count random keys of 1 to keyLength bytes, sorted ascending as a leaf needs them, each
// with a record number from 1 to 100000 that is also copied into Child. Text keys use the letters
// A to C. Binary keys use any byte and lose trailing NUL bytes, so a key made only of NUL bytes
// ends with length 0. Duplicates are kept.
std::vector<TxbCdxEntry> RandomEntries(std::mt19937& random, int count, int keyLength, bool text) {
  std::vector<std::string> keys;
  for (int i = 0; i < count; ++i) {
    std::string key(1 + random() % keyLength, 'A');
    for (char& c : key) c = static_cast<char>(text ? 'A' + random() % 3 : random() % 256);
    if (text)
      while (!key.empty() && key.back() == ' ') key.pop_back();
    else
      while (!key.empty() && key.back() == 0) key.pop_back();
    keys.push_back(key);
  }
  // std::sort on strings orders by unsigned bytes, which is the order the leaf tests expect back
  // from decoding.
  std::sort(keys.begin(), keys.end());
  std::vector<TxbCdxEntry> entries(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    entries[i].Length = static_cast<int>(keys[i].size());
    std::memcpy(entries[i].Key, keys[i].data(), keys[i].size());
    entries[i].RecNo = static_cast<uint32_t>(random() % 100000 + 1);
    entries[i].Child = entries[i].RecNo;
  }
  return entries;
}

// Runs 200 seeded rounds that alternate text and binary keys of random length. Each round encodes
// as many leading entries as fit one leaf, then checks the decoded keys, the record numbers, the
// bytes used and the free space.
TEST(CdxPageTest, LeafPagesRoundTrip) {
  std::mt19937 random(77);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TxbCdxKeyForm form;
    form.KeyLength = 1 + static_cast<int>(random() % 30);
    form.Text = round % 2 == 0;
    // Sizing for 100000 records covers every record number RandomEntries draws.
    const TxbCdxLeafSizing sizing = CdxLeafSizing(form.KeyLength, 100000);
    std::vector<TxbCdxEntry> entries =
        RandomEntries(random, 1 + random() % 60, form.KeyLength, form.Text);
    std::vector<const TxbCdxEntry*> views;
    for (const TxbCdxEntry& e : entries) views.push_back(&e);
    size_t count = views.size();
    while (count > 0 && CdxLeafBytes(views, 0, count, form, sizing) > kCdxLeafArea) --count;
    uint8_t page[kCdxPageSize];
    TxbCdxPageHeader header;
    header.Attributes = 3;
    CdxEncodeLeaf(views, 0, count, form, sizing, header, page);
    std::vector<TxbCdxEntry> decoded;
    // The number after the file name is the page position that error messages report.
    const int used = CdxDecodeLeaf(page, form, "T.CDX", 512, decoded);
    EXPECT_EQ(used, CdxLeafBytes(views, 0, count, form, sizing));
    // The 16-bit little-endian field at offset 12 holds the leaf area left free.
    EXPECT_EQ(GetLE16(page + 12), kCdxLeafArea - used);
    // ASSERT ends the round here, so the loop below never indexes past decoded.
    ASSERT_EQ(decoded.size(), count);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded[i].Key), decoded[i].Length),
                std::string(reinterpret_cast<const char*>(entries[i].Key), entries[i].Length));
      EXPECT_EQ(decoded[i].RecNo, entries[i].RecNo);
    }
  }
}

// Encodes three General keys that share a prefix and carry secondary weights, checks two stored
// bytes, and checks that decoding restores each key exactly.
TEST(CdxPageTest, GeneralKeysKeepTheirSecondaryWeights) {
  TxbCdxKeyForm form;
  form.KeyLength = 20;
  form.General = true;
  std::vector<TxbCdxEntry> entries(3);
  const char* texts[] = {"A", "\xC1", "\xC1\xC9"};
  for (int i = 0; i < 3; ++i) {
    TxbVariant key;
    GeneralKey(texts[i], key);
    entries[static_cast<size_t>(i)].Length = key.Length();
    std::memcpy(entries[static_cast<size_t>(i)].Key, key.Data(), static_cast<size_t>(key.Length()));
    entries[static_cast<size_t>(i)].RecNo = static_cast<uint32_t>(i + 1);
  }
  std::vector<const TxbCdxEntry*> views = {&entries[0], &entries[1], &entries[2]};
  uint8_t page[kCdxPageSize];
  CdxEncodeLeaf(views, 0, 3, form, CdxLeafSizing(20, 10), TxbCdxPageHeader{}, page);
  // The trailing secondaries are stored with their high nibble cleared.
  EXPECT_EQ(page[kCdxPageSize - 1], 96);    // "A": its one primary weight
  EXPECT_EQ(page[kCdxPageSize - 2], 0x01);  // then the new byte of the next key: 0xF1
  std::vector<TxbCdxEntry> decoded;
  // Every decoded key must equal the original bytes, so decoding has to restore the cleared high
  // nibbles.
  CdxDecodeLeaf(page, form, "T.CDX", 512, decoded);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded[static_cast<size_t>(i)].Key),
                          decoded[static_cast<size_t>(i)].Length),
              std::string(reinterpret_cast<char*>(entries[static_cast<size_t>(i)].Key),
                          entries[static_cast<size_t>(i)].Length));
}

// Each case patches one field of a good two-key leaf, written as 16-bit little-endian for width 2
// and as one byte otherwise. It expects an ExbTableError with code kErrIndexOpen and a message
// naming the file and the page position passed to the decoder.
TEST(CdxPageTest, DamagedLeavesAreRefusedWithTheirPage) {
  TxbCdxKeyForm form;
  form.KeyLength = 10;
  std::vector<TxbCdxEntry> entries(2);
  entries[0].Length = 3;
  std::memcpy(entries[0].Key, "ABC", 3);
  entries[0].RecNo = 1;
  entries[1].Length = 3;
  std::memcpy(entries[1].Key, "ABD", 3);
  entries[1].RecNo = 2;
  std::vector<const TxbCdxEntry*> views = {&entries[0], &entries[1]};
  uint8_t good[kCdxPageSize];
  CdxEncodeLeaf(views, 0, 2, form, CdxLeafSizing(10, 100), TxbCdxPageHeader{}, good);
  struct TCase {
    const char* What;
    int Offset;
    int Width;
    uint32_t Value;
    const char* Message;
  } cases[] = {
      {"key count", 2, 2, 400, "Index file T.CDX is damaged: page 1024: impossible key count 400"},
      {"descriptor bytes", 23, 1, 9,
       "Index file T.CDX is damaged: page 1024: impossible descriptor sizing"},
      {"record bits", 20, 1, 40,
       "Index file T.CDX is damaged: page 1024: impossible descriptor sizing"},
      {"key count past bytes", 2, 2, 150,
       "Index file T.CDX is damaged: page 1024: key bytes overlap the descriptors"},
      {"counts", 26, 1, 0xFF,
       "Index file T.CDX is damaged: page 1024: key 1 has counts beyond the key length"},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.What);
    uint8_t page[kCdxPageSize];
    // Each case starts from a fresh copy of the good page, so only its own field is damaged.
    std::memcpy(page, good, sizeof page);
    if (row.Width == 1)
      page[row.Offset] = static_cast<uint8_t>(row.Value);
    else
      PutLE16(page + row.Offset, static_cast<uint16_t>(row.Value));
    std::vector<TxbCdxEntry> decoded;
    try {
      CdxDecodeLeaf(page, form, "T.CDX", 1024, decoded);
      ADD_FAILURE() << "no error";
    } catch (const ExbTableError& e) {
      EXPECT_STREQ(e.what(), row.Message);
      EXPECT_EQ(e.Code(), kErrIndexOpen);
    }
  }
  // An interior page carrying a key count of 100 at offset 2 must be refused by CdxDecodeInterior
  // as well.
  uint8_t interior[kCdxPageSize] = {};
  PutLE16(interior + 2, 100);
  std::vector<TxbCdxEntry> decoded;
  EXPECT_THROW(CdxDecodeInterior(interior, form, "T.CDX", 1024, decoded), ExbTableError);
}

}  // namespace
}  // namespace orvane
