// TxbMDXTag: tag header, key forms (packed-decimal numbers) and page I/O of dBase IV multiple
// index files; the layout is described in mdx_index.h.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/errors.h"
#include "engine/index/mdx_index.h"
#include "engine/index/ndx_index.h"

namespace orvane {

namespace {

// Items start after the key count and the previous-page field, 4 bytes each.
constexpr int kItemsAt = 8;
constexpr int kHeaderKeyExpr = 24;
constexpr int kHeaderKeyExprSize = 221;
constexpr int kHeaderForFlag = 245;
constexpr int kHeaderForExpr = 762;
// Key format bits: a unique ascending tag is 16 + 64 = 80.
constexpr uint8_t kFormatBase = 16;
constexpr uint8_t kFormatDescending = 8;
constexpr uint8_t kFormatUnique = 64;
// Byte 0 of a packed number is its exponent plus this bias.
constexpr int kExponentBias = 52;
// Largest block accepted for a root or child: 0x7FFFFF * 512 = 0xFFFFFE00 still fits 32 bits.
constexpr uint32_t kMaxBlock = 0x7FFFFF;

// The NUL-terminated text at from, without surrounding blanks (dBase pads with them).
std::string HeaderText(const uint8_t* from, int size) {
  // Without a NUL the whole field of size bytes is taken.
  const uint8_t* end = std::find(from, from + size, 0);
  while (end > from && end[-1] == ' ') --end;
  while (from < end && *from == ' ') ++from;
  return std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from));
}

// 10^n for the exponents a packed number can have, exact up to 10^22.
double PowerOfTen(int n) {
  static const double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Exponents outside 0 to 22, negative ones included, fall back to pow.
  if (n >= 0 && n <= 22) return kExact[n];
  return std::pow(10.0, n);
}

}  // namespace

void MdxNumberKey(double value, uint8_t* out) {
  // The key starts as zero: exponent byte 52 and no digit bytes.
  std::memset(out, 0, kMdxNumberLength);
  out[0] = kExponentBias;
  out[1] = 1;
  if (std::isnan(value) || value == 0) return;
  const bool negative = value < 0;
  char digits[16] = {};
  int exponent = 0;
  // Infinities keep their sign and saturate like values of 10^15 and more.
  if (std::isinf(value)) {
    std::memset(digits, '9', 15);
    exponent = 15;
  } else {
    // d.dddddddddddddde+XX: fifteen significant digits, rounded. From 10^15 on the value does
    // not fit: fifteen nines at exponent 15.
    char text[40] = {};
    // Precision 14 gives one digit, a point, 14 digits, "e" at index 16 and the signed exponent
    // from 17; 123.45 gives "1.23450000000000e+02", digits 123450000000000 and exponent 2 + 1 = 3
    // for the 0.d1d2 form.
    std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific,
                  14);
    digits[0] = text[0];
    std::memcpy(digits + 1, text + 2, 14);
    exponent = std::atoi(text + 17) + 1;
    if (exponent > 15) {
      std::memset(digits, '9', 15);
      exponent = 15;
    }
    // An exponent below -51 leaves the zero key: 1e-60 has exponent -59.
    if (exponent + kExponentBias < 1) return;  // too small for the form: zero
  }
  int used = 0;  // digit bytes up to the last that is not zero
  // Even digits go to the high nibble: 123.45 packs as 0x12 0x34 0x50, so used is 3, byte 1 = 2 *
  // 3 * 4 + 1 = 25 (153 when negative) and byte 0 = 3 + 52 = 55.
  for (int i = 0; i < 15; ++i) {
    const uint8_t d = static_cast<uint8_t>(digits[i] - '0');
    out[2 + i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? d << 4 : d);
    if (d != 0) used = i / 2 + 1;
  }
  out[0] = static_cast<uint8_t>(exponent + kExponentBias);
  out[1] = static_cast<uint8_t>(2 * used * 4 + 1 + (negative ? 128 : 0));
}

double MdxNumberValue(const uint8_t* key) {
  // Shifting byte 1 right by 3 after dropping the sign gives the digit byte count: 25 gives 3,
  // capped at the 10 bytes of the key.
  const int bytes = std::min((key[1] & 0x7F) >> 3, kMdxNumberLength - 2);
  double mantissa = 0;
  for (int i = 0; i < bytes; ++i)
    mantissa = mantissa * 100 + (key[2 + i] >> 4) * 10 + (key[2 + i] & 15);
  // Each digit byte holds two digits: for 0x12 0x34 0x50 the mantissa is 123450, the scale 55 - 52
  // - 6 = -3 and the value 123.45.
  const int scale = key[0] - kExponentBias - 2 * bytes;
  const double value = scale < 0 ? mantissa / PowerOfTen(-scale) : mantissa * PowerOfTen(scale);
  return (key[1] & 0x80) != 0 ? -value : value;
}

// The page size is taken from the file here, so the file's FPageSize must be set before any tag is
// made, as OpenExisting, StartNew and RebuildTags do; headerOffset is a byte offset.
TxbMDXTag::TxbMDXTag(TxbMDXFile& file, uint32_t headerOffset)
    : TxbPagedIndexTag(file, 3, file.PageSize(), kMdxHeaderSize), FMdxFile(file) {
  FHeaderOffset = headerOffset;
}

// ---------------------------------------------------------------------------------------------
// Keys

void TxbMDXTag::NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) {
  switch (FKeyType) {
    case 'C':
      NormalizeText(cell, trimTrailing);
      break;
    // Numbers go through the packed form so keys in memory compare at the 15 digits stored: 0.1 +
    // 0.2 becomes 0.3.
    case 'N': {
      uint8_t packed[kMdxNumberLength];
      MdxNumberKey(KeyNumber(cell, 0), packed);
      cell.SetFloat(MdxNumberValue(packed));
      break;
    }
    // Date keys, and any type other than C and N; a missing value becomes kDbaseEmptyDate.
    default:
      cell.SetFloat(KeyNumber(cell, kDbaseEmptyDate));
      break;
  }
}

bool TxbMDXTag::AddKey(const TxbIndexKeyData& entry) {
  TxbIndexKeyData copy;
  // RecNo is cleared to match entries built by ReadPage, which never carry one.
  copy.AssignKey(entry);
  copy.RecNo = 0;
  return TxbIndexTag::AddKey(copy);
}

void TxbMDXTag::StoredKey(const TxbIndexKeyData& entry, uint8_t* out) const {
  std::memset(out, 0, static_cast<size_t>(FKeyLength));
  // A numeric or date entry that is not a float is stored as 0.
  const double value = entry.Kind() == TxbVariantKind::Float ? entry.AsFloat() : 0;
  if (FKeyType == 'N') {
    MdxNumberKey(value, out);
  } else if (FKeyType == 'D') {
    PutLEDouble(out, value);
  } else {
    // Character keys are cut to the key length and blank-padded; an empty entry is all blanks.
    const int length = entry.IsEmpty() ? 0 : std::min(entry.Length(), FKeyLength);
    if (length > 0) std::memcpy(out, entry.Data(), static_cast<size_t>(length));
    std::memset(out + length, ' ', static_cast<size_t>(FKeyLength - length));
  }
}

uint8_t TxbMDXTag::KeyFormat() const {
  // A unique descending tag gives 16 | 64 | 8 = 88.
  return static_cast<uint8_t>(kFormatBase | (FUnique ? kFormatUnique : 0) |
                              (FDescending ? kFormatDescending : 0));
}

bool TxbMDXTag::ValidPageOffset(uint32_t offset) const {
  return offset >= kMdxHeaderSize && offset % kIndexBlockSize == 0 &&
         FPagedFile.InFile(offset, FPageSize);
}

// ---------------------------------------------------------------------------------------------
// Header

void TxbMDXTag::ReadHeader() {
  // The whole header page is read into one buffer.
  std::vector<uint8_t> h(static_cast<size_t>(FPageSize));
  const std::string tagText = "tag " + FTagName;
  if (!FMdxFile.ReadBytes(FHeaderOffset, h.data(), FPageSize)) {
    FMdxFile.SetHeaderError("the header of " + tagText + " cannot be read");
    return;
  }
  const uint32_t root = GetLE32(&h[0]);
  const uint8_t format = h[8];
  FKeyType = static_cast<char>(h[9] == 'F' ? 'N' : h[9]);
  FKeyLength = GetLE16(&h[12]);
  FCapacity = GetLE16(&h[14]);
  FItemSize = GetLE16(&h[18]);
  const int wanted = FKeyType == 'N' ? kMdxNumberLength : (FKeyType == 'D' ? 8 : 0);
  // An item must hold its 4-byte pointer and the key, and a page must fit two items plus the
  // trailing pointer: key 12 with item 16 needs 8 + 32 + 4 = 44 bytes.
  if ((FKeyType != 'C' && FKeyType != 'N' && FKeyType != 'D') || FKeyLength < 1 ||
      (wanted != 0 && FKeyLength != wanted) || FItemSize < FKeyLength + 4 ||
      kItemsAt + 2 * FItemSize + 4 > FPageSize) {
    FMdxFile.SetHeaderError("the key type " + std::to_string(h[9]) + ", key length " +
                            std::to_string(FKeyLength) + " and item size " +
                            std::to_string(FItemSize) + " of " + tagText + " do not fit together");
    return;
  }
  // The capacity must fit with the trailing pointer: item 16 in a 1024-byte page allows up to
  // (1024 - 12) / 16 = 63.
  if (FCapacity < 2 || kItemsAt + FCapacity * FItemSize + 4 > FPageSize) {
    FMdxFile.SetHeaderError("the page capacity " + std::to_string(FCapacity) + " of " + tagText +
                            " does not fit a page");
    return;
  }
  if (root == 0 || root > kMaxBlock || !ValidPageOffset(root * kIndexBlockSize)) {
    FMdxFile.SetHeaderError("the root block " + std::to_string(root) + " of " + tagText +
                            " is not a page of the file");
    return;
  }
  FRootPage = root * kIndexBlockSize;
  FDescending = (format & kFormatDescending) != 0;
  FAscending = !FDescending;
  // Either the byte 23 flag or the format bit makes the tag unique.
  FUnique = h[23] != 0 || (format & kFormatUnique) != 0;
  FFirstPageBlock = GetLE32(&h[248]);
  FLastPageBlock = GetLE32(&h[252]);
  FKeyExpr = ExpressionFromFile(HeaderText(&h[kHeaderKeyExpr], kHeaderKeyExprSize));
  // The FOR text runs from offset 762 to the page end and is read only when its flag is set.
  FForExpr = h[kHeaderForFlag] != 0 && FPageSize > kHeaderForExpr
                 ? ExpressionFromFile(HeaderText(&h[kHeaderForExpr], FPageSize - kHeaderForExpr))
                 : std::string();
  FHasFor = !FForExpr.empty();
  // Compiled only after both expressions are set.
  CompileKey();
  CompileFor();
}

void TxbMDXTag::WriteHeader() {
  std::vector<uint8_t> h(static_cast<size_t>(FPageSize), 0);
  PutLE32(&h[0], FRootPage / kIndexBlockSize);
  h[8] = KeyFormat();
  h[9] = static_cast<uint8_t>(FKeyType);
  PutLE16(&h[12], static_cast<uint16_t>(FKeyLength));
  PutLE16(&h[14], static_cast<uint16_t>(FCapacity));
  PutLE16(&h[18], static_cast<uint16_t>(FItemSize));
  h[23] = FUnique ? kFormatUnique : 0;
  std::string keyText = ExpressionToFile(FKeyExpr);
  // Cut to 220 bytes so the zeroed buffer keeps a NUL inside the 221-byte field.
  keyText.resize(std::min<size_t>(keyText.size(), kHeaderKeyExprSize - 1));
  std::memcpy(&h[kHeaderKeyExpr], keyText.data(), keyText.size());
  h[kHeaderForFlag] = FHasFor ? 1 : 0;
  h[246] = 1;
  PutLE32(&h[248], FFirstPageBlock);
  PutLE32(&h[252], FLastPageBlock);
  if (FHasFor) {
    std::string forText = ExpressionToFile(FForExpr);
    // Leaves at least one zero byte before the page end: 261 bytes in a 1024-byte page.
    forText.resize(std::min<size_t>(forText.size(), FPageSize - kHeaderForExpr - 1));
    std::memcpy(&h[kHeaderForExpr], forText.data(), forText.size());
  }
  FMdxFile.WriteBytes(FHeaderOffset, h.data(), FPageSize);
  FHeaderDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Pages

void TxbMDXTag::ReadPage(uint32_t pageOffset, TxbIndexKey& page) {
  // One member buffer is reused by every read of this tag.
  std::vector<uint8_t>& buffer = FPageBuffer;
  buffer.resize(static_cast<size_t>(FPageSize));
  if (!FMdxFile.ReadBytes(pageOffset, buffer.data(), FPageSize))
    Damaged(pageOffset, "the page cannot be read");
  const uint8_t* p = buffer.data();
  const uint32_t count = GetLE32(p);
  // The items and trailing pointer must fit: at most (1024 - 12) / 16 = 63 keys with 16-byte
  // items.
  if (count > static_cast<uint32_t>((FPageSize - kItemsAt - 4) / FItemSize))
    Damaged(pageOffset, "key count " + std::to_string(count) + " does not fit the page");
  // The pointer just after the last key is 0 only on a leaf.
  const bool leaf = GetLE32(p + kItemsAt + count * FItemSize) == 0;
  page.NodeType = leaf ? kLeafNode : kInteriorNode;
  page.Left = GetLE32(p + 4);
  page.Entries.resize(count);
  for (uint32_t k = 0; k < count; ++k) {
    const uint8_t* it = p + kItemsAt + k * FItemSize;
    const uint32_t pointer = GetLE32(it);
    TxbIndexKeyData& entry = page.Entry(static_cast<int>(k));
    switch (FKeyType) {
      case 'C': {
        int length = FKeyLength;
        while (length > 0 && it[4 + length - 1] == ' ') --length;
        entry.SetText(
            std::string_view(reinterpret_cast<const char*>(it + 4), static_cast<size_t>(length)));
        break;
      }
      case 'N':
        entry.SetFloat(MdxNumberValue(it + 4));
        break;
      default:
        entry.SetFloat(GetLEDouble(it + 4));
        break;
    }
    entry.RecNo = 0;
    if (leaf) {
      // A leaf pointer is kept as the stored record number, not turned into an offset.
      entry.Link = pointer;
      continue;
    }
    if (pointer > kMaxBlock || !ValidPageOffset(pointer * kIndexBlockSize))
      Damaged(pageOffset, "child block " + std::to_string(pointer) + " is not a page of the file");
    // Interior pointers become byte offsets for the framework.
    entry.Link = pointer * kIndexBlockSize;
  }
  if (leaf) return;
  const uint32_t right = GetLE32(p + kItemsAt + count * FItemSize);
  if (right > kMaxBlock || !ValidPageOffset(right * kIndexBlockSize))
    Damaged(pageOffset,
            "the rightmost child block " + std::to_string(right) + " is not a page of the file");
  // The rightmost child gets its own entry, keyed like the parent's entry for this page or with
  // the open bound on the tree's right edge.
  TxbIndexKeyData& bound = page.Entries.emplace_back();
  if (const TxbIndexKeyData* above = EntryAbove(page))
    bound.AssignKey(*above);
  else
    MakeOpenBound(bound);
  bound.RecNo = 0;
  bound.Link = right * kIndexBlockSize;
}

void TxbMDXTag::Encode(const TxbIndexKey& page, int from, int end, uint8_t* out) const {
  std::memset(out, 0, static_cast<size_t>(FPageSize));
  const bool leaf = page.IsLeaf();
  // An interior range writes one key fewer than entries, its last entry being the rightmost child:
  // 5 entries store count 4 and 5 items; an empty range stores 0.
  PutLE32(out, static_cast<uint32_t>(end - from - (leaf || end == from ? 0 : 1)));
  // No sibling is written as 0.
  PutLE32(out + 4, page.Left == kNoSibling ? 0 : page.Left);
  for (int k = 0; k < end - from; ++k) {
    const TxbIndexKeyData& entry = page.Entry(from + k);
    uint8_t* it = out + kItemsAt + k * FItemSize;
    // Leaf links are stored as they are; interior byte offsets become blocks.
    PutLE32(it, leaf ? entry.Link : entry.Link / kIndexBlockSize);
    // The rightmost child's item carries its key when there is one (dBase writes it too).
    if (!IsOpenBound(entry)) StoredKey(entry, it + 4);
  }
}

void TxbMDXTag::WriteNewPage(uint32_t offset, uint8_t* page) {
  // Chains the page behind the tag's last page; the first and last page fields change, so the tag
  // header becomes dirty.
  PutLE32(page + 4, FLastPageBlock);
  FLastPageBlock = offset / kIndexBlockSize;
  if (FFirstPageBlock == 0) FFirstPageBlock = FLastPageBlock;
  FHeaderDirty = true;
  FMdxFile.WriteBytes(offset, page, FPageSize);
}

void TxbMDXTag::SplitOffLeft(TxbIndexKey& page, int from, int end) {
  // A root gets a parent first, so the split-off part has somewhere to put its separator.
  if (page.Parent == nullptr) NewRootAbove(page);
  const uint32_t offset = FMdxFile.AllocateTagPage();
  std::vector<uint8_t> buffer(static_cast<size_t>(FPageSize));
  Encode(page, from, end, buffer.data());
  WriteNewPage(offset, buffer.data());
  // The part's last entry is its highest key, and on an interior page its rightmost child, so its
  // key serves as the separator.
  AddSeparator(page, page.Entry(end - 1), offset);
}

void TxbMDXTag::WritePage(TxbIndexKey& page) {
  const int count = page.Count();
  int from = 0;
  // Parts of about half the rest are split off to the left: capacity 62 and 130 entries give parts
  // of 62 and 34, leaving 34 for the page's own offset.
  while (count - from > FCapacity) {
    const int rest = count - from;
    const int take = std::min(rest - rest / 2, FCapacity);
    SplitOffLeft(page, from, from + take);
    from += take;
  }
  std::vector<uint8_t> buffer(static_cast<size_t>(FPageSize));
  Encode(page, from, count, buffer.data());
  // A page from AllocatePage is chained on its first write; TakeFreshPage consumes it, so later
  // writes go straight to the file.
  if (FMdxFile.TakeFreshPage(page.PageOffset))
    WriteNewPage(page.PageOffset, buffer.data());
  else
    FMdxFile.WriteBytes(page.PageOffset, buffer.data(), FPageSize);
  if (from > 0) {
    // Entries written elsewhere leave the page, and the position moves back with them, never below
    // -1.
    page.Entries.erase(page.Entries.begin(), page.Entries.begin() + from);
    page.Position = std::max(-1, page.Position - from);
  }
}

void TxbMDXTag::WriteEmptyRoot() {
  const uint32_t offset = FMdxFile.AllocateTagPage();
  std::vector<uint8_t> zeros(static_cast<size_t>(FPageSize), 0);
  // Count 0 with a zero pointer at offset 8 reads back as an empty leaf; WriteNewPage only fills
  // bytes 4 to 7.
  WriteNewPage(offset, zeros.data());
  FRootPage = offset;
  // Marks the tag header dirty so the new root is recorded.
  FHeaderDirty = true;
}

}  // namespace orvane
