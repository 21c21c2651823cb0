/*
 * Encodes and decodes the 512-byte pages of compact index trees. A leaf page has a 24-byte header
 * (attributes, key count, left and right links, free byte count at 12, descriptor sizing at 14 to
 * 23); its packed descriptors grow upward from 24 while key bytes grow downward from the page end,
 * each key storing only the bytes it does not share with the previous key and not its trailing
 * pad. An interior page holds fixed entries from 12: the key padded to the key length, then the
 * record number and child offset, both big-endian. Decoders hand each key to a TxbCdxKeySink; the
 * vector overloads collect them as TxbCdxEntry values, and encoders take a range of entry
 * pointers, which CdxLeafBytes can measure first.
 */
#include "engine/index/cdx_page.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"

namespace orvane {

namespace {

// Location code passed with every damage error.
constexpr int kLocIndexPage = 4301;
// Leaf descriptors begin right after the 24-byte leaf header.
constexpr int kLeafKeyArea = 24;
// Interior entries begin right after the 12-byte page header.
constexpr int kInteriorStart = 12;

// Little-endian value of n bytes: 01 02 03 with n = 3 gives 0x030201.
uint64_t ReadDescriptor(const uint8_t* p, int n) {
  uint64_t value = 0;
  for (int i = n - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

void WriteDescriptor(uint8_t* p, int n, uint64_t value) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint8_t PadByte(const TxbCdxKeyForm& form) {
  return form.Text ? ' ' : 0;
}

// The length of a key without its trailing pad bytes. Text keys lose trailing blanks and zero
// bytes: Visual FoxPro pads the weight keys of its collations (GENERAL, PINYIN ...) with zero
// bytes in interior pages, where MACHINE keys get blanks.
int TrimmedLength(const uint8_t* key, int length, uint8_t pad) {
  while (length > 0 && (key[length - 1] == pad || (pad == ' ' && key[length - 1] == 0))) --length;
  return length;
}

// Reverses the encoders' clearing of high nibbles: every byte from 0 to 15 gets 0xF0 again, so a
// stored 0x05 reads as 0xF5.
void RestoreGeneral(uint8_t* key, int length) {
  for (int i = 0; i < length; ++i)
    if (key[i] <= 15) key[i] |= 0xF0;
}

// Count of equal leading bytes, at most the shorter length: "SMITH" and "SMYTH" share 2.
int SharedPrefix(const TxbCdxEntry& previous, const TxbCdxEntry& current) {
  const int limit = std::min(previous.Length, current.Length);
  const uint8_t* a = previous.Bytes();
  const uint8_t* b = current.Bytes();
  int shared = 0;
  while (shared < limit && a[shared] == b[shared]) ++shared;
  return shared;
}

}  // namespace

void RaiseIndexDamaged(const std::string& where, uint32_t pageOffset, const std::string& what) {
  std::string text = "Index file " + where + " is damaged: ";
  // Passing kCdxNoPage leaves out the page part of the text.
  if (pageOffset != kCdxNoPage) text += "page " + std::to_string(pageOffset) + ": ";
  RaiseError(kErrIndexOpen, kLocIndexPage, text + what);
}

TxbCdxLeafSizing CdxLeafSizing(int keyLength, uint32_t highestRecNo) {
  TxbCdxLeafSizing s;
  int c = 1;
  while (c < 8 && (1 << c) <= keyLength) ++c;
  s.DupBits = s.TrailBits = c;
  s.DupMask = s.TrailMask = static_cast<uint8_t>((1 << c) - 1);
  s.RecNoBits = 24 - 2 * c;
  s.RecNoMask = (uint32_t{1} << s.RecNoBits) - 1;
  s.Bytes = 3;
  // Each extra descriptor byte gives 8 more record bits, capped at 31: a highest record of 100000
  // exceeds 0xFFFF, so key length 10 takes 4 bytes with 24 record bits.
  while (s.RecNoMask < highestRecNo && s.RecNoBits < 31) {
    ++s.Bytes;
    if (s.RecNoBits + 8 >= 31) {
      s.RecNoBits = 31;
      s.RecNoMask = 0x7FFFFFFF;
    } else {
      s.RecNoBits += 8;
      s.RecNoMask = s.RecNoMask * 256 + 255;
    }
  }
  return s;
}

TxbCdxPageHeader CdxReadPageHeader(const uint8_t* page) {
  TxbCdxPageHeader h;
  h.Attributes = GetLE16(page);
  h.KeyCount = GetLE16(page + 2);
  h.Left = GetLE32(page + 4);
  h.Right = GetLE32(page + 8);
  return h;
}

// The sizing is read from the page as its writer stored it, not recomputed, so pages written with
// other sizings decode too.
TxbCdxLeafSizing CdxStoredSizing(const uint8_t* page) {
  TxbCdxLeafSizing s;
  s.RecNoMask = GetLE32(page + 14);
  s.DupMask = page[18];
  s.TrailMask = page[19];
  s.RecNoBits = page[20];
  s.DupBits = page[21];
  s.TrailBits = page[22];
  s.Bytes = page[23];
  return s;
}

int CdxDecodeLeaf(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                  uint32_t pageOffset, TxbCdxKeySink& sink) {
  const TxbCdxPageHeader header = CdxReadPageHeader(page);
  const TxbCdxLeafSizing s = CdxStoredSizing(page);
  const int count = header.KeyCount;
  const int k = form.KeyLength;
  // An empty page skips the sizing checks, which hold no meaning for it.
  if (count == 0) {
    sink.Count(0);
    return 0;
  }
  // Refuses sizings whose fields cannot fit the descriptor bytes before any shift or mask uses
  // them.
  if (s.Bytes < 1 || s.Bytes > 8 || s.DupBits > 8 || s.TrailBits > 8 ||
      s.DupBits + s.TrailBits > 16 || s.RecNoBits > 32 ||
      s.RecNoBits + s.DupBits + s.TrailBits > 8 * s.Bytes)
    RaiseIndexDamaged(where, pageOffset, "impossible descriptor sizing");
  if (count * s.Bytes > kCdxLeafArea)
    RaiseIndexDamaged(where, pageOffset, "impossible key count " + std::to_string(count));
  sink.Count(count);
  // The trail count sits in the top TrailBits bits, the dup count just below, and the record
  // number in the low bits.
  const int top = 8 * s.Bytes;
  const uint8_t pad = PadByte(form);
  uint8_t buffer[256];
  // The buffer keeps the previous key, so a key's first dup bytes are already in place; 256 bytes
  // hold the longest key of 240.
  std::memset(buffer, pad, sizeof buffer);
  int keyEnd = kCdxPageSize;
  const int descriptorEnd = kLeafKeyArea + count * s.Bytes;
  for (int i = 0; i < count; ++i) {
    const uint64_t d = ReadDescriptor(page + kLeafKeyArea + i * s.Bytes, s.Bytes);
    const uint32_t recNo = static_cast<uint32_t>(d) & s.RecNoMask;
    const int trail = static_cast<int>((d >> (top - s.TrailBits)) & s.TrailMask);
    const int dup = static_cast<int>((d >> (top - s.TrailBits - s.DupBits)) & s.DupMask);
    if (dup + trail > k)
      RaiseIndexDamaged(where, pageOffset,
                        "key " + std::to_string(i + 1) + " has counts beyond the key length");
    const int fresh = k - dup - trail;
    if (keyEnd - fresh < descriptorEnd)
      RaiseIndexDamaged(where, pageOffset, "key bytes overlap the descriptors");
    // Keys lie in order from the page end downward: with key length 10, "SMITH" then "SMYTH"
    // stores the second as dup 2, trail 5 and fresh bytes "YTH".
    keyEnd -= fresh;
    std::memcpy(buffer + dup, page + keyEnd, static_cast<size_t>(fresh));
    const int cut = k - trail;
    std::memset(buffer + cut, pad, static_cast<size_t>(k - cut));
    if (form.General) RestoreGeneral(buffer, cut);
    // Writers differ in whether trailing blanks (text) or zero bytes (other keys) are counted
    // as trailing; the key read is the same either way.
    sink.Key(i, buffer, TrimmedLength(buffer, cut, pad), recNo, recNo);
  }
  // Bytes in use: two keys with 3-byte descriptors and 5 and 3 fresh bytes give 6 + 8 = 14.
  return descriptorEnd - kLeafKeyArea + (kCdxPageSize - keyEnd);
}

void CdxDecodeInterior(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                       uint32_t pageOffset, TxbCdxKeySink& sink) {
  const TxbCdxPageHeader header = CdxReadPageHeader(page);
  const int count = header.KeyCount;
  const int k = form.KeyLength;
  // Each interior entry is key length plus 8 bytes, so the count is checked against what the page
  // holds.
  if (count > CdxInteriorCapacity(k))
    RaiseIndexDamaged(where, pageOffset, "impossible key count " + std::to_string(count));
  sink.Count(count);
  uint8_t key[256];
  for (int i = 0; i < count; ++i) {
    const uint8_t* p = page + kInteriorStart + i * (k + 8);
    const int length = TrimmedLength(p, k, PadByte(form));
    std::memcpy(key, p, static_cast<size_t>(length));
    if (form.General) RestoreGeneral(key, length);
    sink.Key(i, key, length, GetBE32(p + k), GetBE32(p + k + 4));
  }
}

namespace {

class TxbVectorSink : public TxbCdxKeySink {
 public:
  explicit TxbVectorSink(std::vector<TxbCdxEntry>& entries) : FEntries(entries) {}
  // Count sizes the vector before Key fills its entries by index.
  void Count(int count) override { FEntries.resize(static_cast<size_t>(count)); }
  void Key(int index, const uint8_t* key, int length, uint32_t recNo, uint32_t child) override {
    TxbCdxEntry& e = FEntries[static_cast<size_t>(index)];
    e.Length = length;
    std::memcpy(e.Key, key, static_cast<size_t>(length));
    e.RecNo = recNo;
    e.Child = child;
  }

 private:
  std::vector<TxbCdxEntry>& FEntries;
};

}  // namespace

int CdxDecodeLeaf(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                  uint32_t pageOffset, std::vector<TxbCdxEntry>& entries) {
  TxbVectorSink sink(entries);
  return CdxDecodeLeaf(page, form, where, pageOffset, sink);
}

void CdxDecodeInterior(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                       uint32_t pageOffset, std::vector<TxbCdxEntry>& entries) {
  TxbVectorSink sink(entries);
  CdxDecodeInterior(page, form, where, pageOffset, sink);
}

// Sums the same bytes EncodeLeaf would write, so a caller can see whether a range fits
// kCdxLeafArea without encoding; each range's first entry stores its whole key.
int CdxLeafBytes(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                 const TxbCdxKeyForm& form, const TxbCdxLeafSizing& sizing) {
  int total = 0;
  for (size_t i = from; i < to; ++i) {
    const TxbCdxEntry& e = *entries[i];
    const int length = std::min(e.Length, form.KeyLength);
    const int dup = i == from ? 0 : std::min(SharedPrefix(*entries[i - 1], e), length);
    total += sizing.Bytes + (length - dup);
  }
  return total;
}

namespace {

// Writes the leaf; with checkFit, stops and answers false as soon as the entries overflow the
// key area (nothing is written past the page).
bool EncodeLeaf(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                const TxbCdxKeyForm& form, const TxbCdxLeafSizing& s,
                const TxbCdxPageHeader& header, uint8_t* page, bool checkFit) {
  // Zeroing leaves the gap between descriptors and key bytes zero.
  std::memset(page, 0, kCdxPageSize);
  PutLE16(page, header.Attributes);
  PutLE16(page + 2, static_cast<uint16_t>(to - from));
  PutLE32(page + 4, header.Left);
  PutLE32(page + 8, header.Right);
  PutLE32(page + 14, s.RecNoMask);
  page[18] = s.DupMask;
  page[19] = s.TrailMask;
  page[20] = static_cast<uint8_t>(s.RecNoBits);
  page[21] = static_cast<uint8_t>(s.DupBits);
  page[22] = static_cast<uint8_t>(s.TrailBits);
  page[23] = static_cast<uint8_t>(s.Bytes);
  const int k = form.KeyLength;
  const int top = 8 * s.Bytes;
  int keyEnd = kCdxPageSize;
  int used = 0;
  for (size_t i = from; i < to; ++i) {
    const TxbCdxEntry& e = *entries[i];
    const int length = std::min(e.Length, k);
    const int dup = i == from ? 0 : std::min(SharedPrefix(*entries[i - 1], e), length);
    // Everything past the stored length counts as trailing pad; the range's first key shares
    // nothing.
    const int trail = k - length;
    const int fresh = length - dup;
    // Stops before writing the entry that overflows, leaving the page partly written.
    if (checkFit && used + s.Bytes + fresh > kCdxLeafArea) return false;
    keyEnd -= fresh;
    uint8_t* out = page + keyEnd;
    std::memcpy(out, e.Bytes() + dup, static_cast<size_t>(fresh));
    // The trailing run of bytes at or above 0xF0 in the fresh part keeps only its low nibble, so
    // 41 F3 F5 is stored as 41 03 05; RestoreGeneral sets the high nibble back.
    if (form.General)
      for (int j = fresh - 1; j >= 0 && out[j] >= 0xF0; --j) out[j] &= 0x0F;
    // With 3 bytes and 4-bit counts, record 7, dup 2 and trail 5 give 0x520007, written as 07 00
    // 52.
    const uint64_t d = (e.RecNo & s.RecNoMask) |
                       (static_cast<uint64_t>(dup) << (top - s.TrailBits - s.DupBits)) |
                       (static_cast<uint64_t>(trail) << (top - s.TrailBits));
    WriteDescriptor(page + kLeafKeyArea + (i - from) * s.Bytes, s.Bytes, d);
    used += s.Bytes + fresh;
  }
  // The free byte count lives at offset 12.
  PutLE16(page + 12, static_cast<uint16_t>(kCdxLeafArea - used));
  return true;
}

}  // namespace

void CdxEncodeLeaf(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                   const TxbCdxKeyForm& form, const TxbCdxLeafSizing& s,
                   const TxbCdxPageHeader& header, uint8_t* page) {
  // No fit check here: the caller must know the range fits, for example from CdxLeafBytes.
  EncodeLeaf(entries, from, to, form, s, header, page, false);
}

bool CdxTryEncodeLeaf(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                      const TxbCdxKeyForm& form, const TxbCdxLeafSizing& s,
                      const TxbCdxPageHeader& header, uint8_t* page) {
  // Answers false when the range overflows the leaf's key area.
  return EncodeLeaf(entries, from, to, form, s, header, page, true);
}

// No capacity check is made: the caller keeps the range within CdxInteriorCapacity.
void CdxEncodeInterior(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                       const TxbCdxKeyForm& form, const TxbCdxPageHeader& header, uint8_t* page) {
  std::memset(page, 0, kCdxPageSize);
  PutLE16(page, header.Attributes);
  PutLE16(page + 2, static_cast<uint16_t>(to - from));
  PutLE32(page + 4, header.Left);
  PutLE32(page + 8, header.Right);
  const int k = form.KeyLength;
  for (size_t i = from; i < to; ++i) {
    const TxbCdxEntry& e = *entries[i];
    uint8_t* p = page + kInteriorStart + (i - from) * static_cast<size_t>(k + 8);
    const int length = std::min(e.Length, k);
    std::memcpy(p, e.Bytes(), static_cast<size_t>(length));
    std::memset(p + length, PadByte(form), static_cast<size_t>(k - length));
    if (form.General)
      for (int j = length - 1; j >= 0 && p[j] >= 0xF0; --j) p[j] &= 0x0F;
    PutBE32(p + k, e.RecNo);
    PutBE32(p + k + 4, e.Child);
  }
}

}  // namespace orvane
