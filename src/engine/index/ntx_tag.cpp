// TxbNTXTag: header, key forms and page I/O of a Clipper index; the layout and the framework's
// view of its pages are described in ntx_index.h.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/index/build_sort.h"
#include "engine/index/ntx_index.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// Byte offsets into the 1024-byte header. The key expression field is 256 bytes including its
// terminating NUL, so WriteHeader writes at most 255 characters of it.
constexpr int kHeaderKeyExpr = 22;
constexpr int kHeaderKeyExprSize = 256;
constexpr int kHeaderUnique = 278;
constexpr int kHeaderDescending = 279;
constexpr int kHeaderForExpr = 282;
// The base signature and the FOR bit. ReadHeader clears this bit and the Harbour bits before it
// compares the rest with the base.
constexpr uint16_t kSignature = 6;
constexpr uint16_t kSignatureFor = 1;
// Harbour's flags that leave the layout as it is: partial, external lock, sorted by record.
constexpr uint16_t kHarbourFlags = 8 | 16 | 32;

// The NUL-terminated text at from, without surrounding blanks (dBase pads with them).
std::string HeaderText(const uint8_t* from, int size) {
  // With no NUL inside size bytes the whole field is taken. Blanks are then cut from both ends, so
  // an all-blank field gives an empty text.
  const uint8_t* end = std::find(from, from + size, 0);
  while (end > from && end[-1] == ' ') --end;
  while (from < end && *from == ' ') ++from;
  return std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(end - from));
}

// The field of a key expression that is just a field name ("AMOUNT", "FIELD->AMOUNT"), or
// nullptr.
const TxbFieldDesc* KeyField(TxbFoxFile* table, const std::string& keyExpr) {
  if (table == nullptr) return nullptr;
  // Only the part after the last arrow is looked up, upper-cased and without surrounding blanks:
  // "field->amount " looks up AMOUNT.
  std::string name = UpperText(keyExpr);
  const size_t arrow = name.rfind("->");
  if (arrow != std::string::npos) name = name.substr(arrow + 2);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  return table->FieldDescByName(name);
}

}  // namespace

// Works on the digits of |value| as text, and NaN or an infinity is keyed as 0. Example with
// length 8 and decimals 2: -9.996 gives digits "999" with 6 as the next fraction digit. The carry
// turns them into "1000", so integerDigits is 2 and width 5, and "00010.00" then has each digit
// mapped by 92 - code.
std::string NtxNumberKey(double value, int length, int decimals) {
  if (!std::isfinite(value)) value = 0;
  // The shortest decimal form of the value, rounded half away from zero to the decimals (as
  // numbers are written into fields), without going through printf: builds format a key for
  // every record.
  char shortest[400];
  // The fixed form of any finite double, the smallest subnormal included, fits in these 400 bytes.
  const auto result = std::to_chars(shortest, shortest + sizeof shortest, std::fabs(value),
                                    std::chars_format::fixed);
  const char* begin = shortest;
  const char* end = result.ptr;
  const char* point = std::find(begin, end, '.');
  std::string digits(begin, point);  // integer digits, then the decimals
  const char* fraction = point < end ? point + 1 : end;
  // Missing decimal places are filled with '0'. A value without a point leaves fraction at end, so
  // every place is filled.
  for (int i = 0; i < decimals; ++i) digits += fraction + i < end ? fraction[i] : '0';
  // Only the first dropped digit decides, and the sign is applied afterwards, so -2.345 rounds
  // like 2.345. The carry runs left through nines and, when every digit was 9, adds a leading 1.
  if (fraction + decimals < end && fraction[decimals] >= '5') {
    size_t i = digits.size();
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[i - 1];
  }
  const int integerDigits = static_cast<int>(digits.size()) - decimals;
  // With decimals the point takes one more character: 12.35 with 2 decimals has width 2 + 3 = 5.
  const int width = integerDigits + (decimals > 0 ? decimals + 1 : 0);
  // A value too wide for the key reads as stars, as Clipper's STR() writes it.
  if (width > length) return std::string(static_cast<size_t>(length), '*');
  // The width is filled with zeros, not blanks: 12.35 in 8 characters becomes "00012.35".
  std::string key(static_cast<size_t>(length - width), '0');
  key.append(digits, 0, static_cast<size_t>(integerDigits));
  if (decimals > 0) key.append(1, '.').append(digits, static_cast<size_t>(integerDigits));
  // Runs after padding, so the leading zeros are mapped too and the point is left as it is. A
  // too-wide value has already returned its stars unmapped.
  if (value < 0)
    for (char& c : key)
      if (c >= '0' && c <= '9') c = static_cast<char>(92 - c);
  return key;
}

std::string NtxDateKey(int32_t dayNumber) {
  // Day numbers below 1, empty dates among them, all share the eight-zero key.
  return dayNumber < 1 ? std::string("00000000") : DBFDate().ToDbfText(dayNumber);
}

int NtxCapacity(int keyLength) {
  // Example for key length 10: 1020 / 20 = 51, (51 - 1) / 2 = 25, capacity 50. The result is
  // always even, so the header's half page divides it exactly.
  return 2 * ((1020 / (keyLength + 10) - 1) / 2);
}

// Pages are 1024 bytes and the first valid page offset is 1024, so offset 0, the header, never
// passes ValidPageOffset.
TxbNTXTag::TxbNTXTag(TxbNTXFile& file)
    : TxbPagedIndexTag(file, 5, kNtxPageSize, kNtxPageSize), FNtxFile(file) {}

// ---------------------------------------------------------------------------------------------
// Keys

void TxbNTXTag::NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) {
  if (cell.Kind() == TxbVariantKind::Raw) return;  // a stored key already
  switch (FKeyType) {
    case 'N':
      // Numbers take the tag's own length and decimals. KeyNumber uses its empty-date argument
      // only for date tags.
      cell.SetRaw(NtxNumberKey(KeyNumber(cell, 0), FKeyLength, FKeyDecimals));
      break;
    case 'D':
      // With 0 as the empty date, blank dates and days below 0.1 reach NtxDateKey below 1 and
      // become "00000000".
      cell.SetRaw(NtxDateKey(static_cast<int32_t>(KeyNumber(cell, 0))));
      break;
    default:
      // Text keys, and logical keys that probe as text, stay text cut to the key length.
      // trimTrailing decides whether trailing blanks go first.
      NormalizeText(cell, trimTrailing);
      break;
  }
}

bool TxbNTXTag::KeysAreNumbers() const {
  // Every NTX key is stored as text, numeric and date keys included, so MakeOpenBound builds the
  // 0xFF byte-string bound rather than an infinity.
  return false;
}

void TxbNTXTag::SetKeyForm(const TxbIndexKeyData& probe) {
  // Only the numeric branch sets decimals; date and text keys keep 0.
  FKeyDecimals = 0;
  switch (FKeyType) {
    case 'N':
      // A key that is just a numeric or float field takes that field's width and decimals. Any
      // other numeric expression gets 18 and 4.
      if (const TxbFieldDesc* field = KeyField(FNtxFile.Table(), FKeyExpr);
          field != nullptr && (field->Type == 'N' || field->Type == 'F')) {
        FKeyLength = field->Length;
        FKeyDecimals = field->Decimals;
      } else {
        FKeyLength = 18;
        FKeyDecimals = 4;
      }
      break;
    case 'D':
      FKeyLength = 8;
      break;
    default:
      // A logical probe counts one character, and an empty probe still gets length 1.
      FKeyLength = std::max(1, probe.Kind() == TxbVariantKind::Logical ? 1 : probe.Length());
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Header

void TxbNTXTag::ReadHeader() {
  uint8_t h[kNtxPageSize];
  // A file shorter than the header fails here, before any field of it is used.
  if (!FNtxFile.ReadBytes(0, h, kNtxPageSize)) {
    FNtxFile.SetHeaderError("the header cannot be read");
    return;
  }
  // Example: 7 (FOR) and 38 (32 + 6) leave 6 once bits 1, 8, 16 and 32 are cleared and pass. 2 or
  // 70 leave something other than 6 and are refused.
  const uint16_t signature = GetLE16(h);
  if ((signature & static_cast<uint16_t>(~(kSignatureFor | kHarbourFlags))) != kSignature) {
    FNtxFile.SetHeaderError("the signature " + std::to_string(signature) +
                            " is not that of a Clipper index");
    return;
  }
  // Only the Harbour bits are kept; WriteHeader sets the FOR bit again from FHasFor.
  FSignatureFlags = signature & kHarbourFlags;
  // Sets the counter that ChangedByOthers compares the file with.
  FNtxFile.SetChangeCounter(GetLE16(h + 2));
  FRootPage = GetLE32(h + 4);
  FItemSize = GetLE16(h + 12);
  FKeyLength = GetLE16(h + 14);
  FKeyDecimals = GetLE16(h + 16);
  FCapacity = GetLE16(h + 18);
  // The key length may not exceed 256. Each item must also hold the 8 bytes of child and record
  // number beside the key.
  if (FKeyLength < 1 || FKeyLength > kHeaderKeyExprSize || FItemSize < FKeyLength + 8 ||
      FKeyDecimals > FKeyLength) {
    FNtxFile.SetHeaderError("the key length " + std::to_string(FKeyLength) + ", item size " +
                            std::to_string(FItemSize) + " and decimals " +
                            std::to_string(FKeyDecimals) + " do not fit together");
    return;
  }
  // A page must hold the count, capacity + 1 slots and capacity + 1 items. Capacity 54 with
  // 16-byte date items takes 4 + 108 + 880 = 992 of 1024 bytes.
  if (FCapacity < 2 || 4 + 2 * FCapacity + (FCapacity + 1) * FItemSize > kNtxPageSize) {
    FNtxFile.SetHeaderError("the page capacity " + std::to_string(FCapacity) +
                            " does not fit a page of items of " + std::to_string(FItemSize) +
                            " bytes");
    return;
  }
  // The root must be a whole page after the header, inside the file as it is now.
  if (!ValidPageOffset(FRootPage)) {
    FNtxFile.SetHeaderError("the root page " + std::to_string(FRootPage) +
                            " is not a page of the file");
    return;
  }
  // The free list at offset 8 and the half page at 20 are not read.
  FKeyExpr = ExpressionFromFile(HeaderText(h + kHeaderKeyExpr, kHeaderKeyExprSize));
  FUnique = h[kHeaderUnique] != 0;
  FDescending = h[kHeaderDescending] != 0;
  FAscending = !FDescending;
  // The FOR text is read only when the signature has the FOR bit; its field runs to the end of the
  // header.
  FForExpr = (signature & kSignatureFor) != 0
                 ? ExpressionFromFile(HeaderText(h + kHeaderForExpr, kNtxPageSize - kHeaderForExpr))
                 : std::string();
  FHasFor = !FForExpr.empty();
  // Both are compiled before probing, because the key type comes from evaluating the compiled key
  // and not from the header.
  CompileKey();
  CompileFor();
  TxbIndexKeyData probe;
  // The probe evaluates the key on the table's current record; a key that cannot be evaluated
  // counts as text.
  FKeyType = ProbeKeyType(probe);
}

void TxbNTXTag::WriteHeader() {
  // Zero-filled, so the free list, offset 280 and the unused rest of each expression field are
  // zero, and each expression ends in a NUL.
  uint8_t h[kNtxPageSize] = {};
  // Harbour bits read earlier are written back unchanged; the FOR bit follows FHasFor.
  PutLE16(h, static_cast<uint16_t>(kSignature | FSignatureFlags | (FHasFor ? kSignatureFor : 0)));
  PutLE16(h + 2, FNtxFile.ChangeCounter());
  PutLE32(h + 4, FRootPage);
  PutLE16(h + 12, static_cast<uint16_t>(FItemSize));
  PutLE16(h + 14, static_cast<uint16_t>(FKeyLength));
  PutLE16(h + 16, static_cast<uint16_t>(FKeyDecimals));
  PutLE16(h + 18, static_cast<uint16_t>(FCapacity));
  // The half page is always derived from the capacity, never taken from the header read.
  PutLE16(h + 20, static_cast<uint16_t>(FCapacity / 2));
  std::string keyText = ExpressionToFile(FKeyExpr);
  // Cut to 255 bytes so that the last byte of the 256-byte field stays NUL. The FOR text likewise
  // keeps its last byte free.
  keyText.resize(std::min<size_t>(keyText.size(), kHeaderKeyExprSize - 1));
  std::memcpy(h + kHeaderKeyExpr, keyText.data(), keyText.size());
  h[kHeaderUnique] = FUnique ? 1 : 0;
  h[kHeaderDescending] = FDescending ? 1 : 0;
  if (FHasFor) {
    std::string forText = ExpressionToFile(FForExpr);
    forText.resize(std::min<size_t>(forText.size(), kNtxPageSize - kHeaderForExpr - 1));
    std::memcpy(h + kHeaderForExpr, forText.data(), forText.size());
  }
  FNtxFile.WriteBytes(0, h, kNtxPageSize);
  FHeaderDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Pages

void TxbNTXTag::ReadPage(uint32_t pageOffset, TxbIndexKey& page) {
  uint8_t buffer[kNtxPageSize];
  // A page that cannot be read raises the damage error with its offset.
  if (!FNtxFile.ReadBytes(pageOffset, buffer, kNtxPageSize))
    Damaged(pageOffset, "the page cannot be read");
  const int count = GetLE16(buffer);
  // Checked before the slots are used, because such a page has slot 0 at zero, which the item
  // check would refuse. Pages written by Encode never match, since their slot 0 is 2 * capacity +
  // 4.
  if (count == 0 && GetLE16(buffer + 2) == 0) {
    // A page of zeros, as some writers leave an empty root: no keys.
    page.NodeType = kLeafNode;
    page.Entries.clear();
    return;
  }
  // A count equal to the capacity is allowed; one item more, the rightmost child of an interior
  // page, is still read.
  if (count > FCapacity)
    Damaged(pageOffset, "key count " + std::to_string(count) + " above the capacity " +
                            std::to_string(FCapacity));
  // Items are reached through their slots, so a page whose slots Clipper turned round still reads
  // in key order. Each slot must point to a whole item inside the page.
  auto item = [&](int k) {
    const int at = GetLE16(buffer + 2 + 2 * k);
    if (at < 2 || at + FItemSize > kNtxPageSize)
      Damaged(pageOffset,
              "item " + std::to_string(k) + " at " + std::to_string(at) + " lies outside the page");
    return static_cast<const uint8_t*>(buffer + at);
  };
  // Item 0 is read even with no keys. In an empty interior page it holds the rightmost child, so
  // such a page is still told from a leaf.
  const bool leaf = GetLE32(item(0)) == 0;
  page.NodeType = leaf ? kLeafNode : kInteriorNode;
  const bool text = FKeyType == 'C';
  page.Entries.resize(static_cast<size_t>(count));
  for (int k = 0; k < count; ++k) {
    const uint8_t* it = item(k);
    const uint32_t child = GetLE32(it);
    const uint32_t recNo = GetLE32(it + 4);
    // In a leaf every item must have child 0; in an interior page every child must be a valid
    // page.
    if (leaf ? child != 0 : !ValidPageOffset(child))
      Damaged(pageOffset, "item " + std::to_string(k) + " refers to page " + std::to_string(child) +
                              (leaf ? " in a leaf" : ", which is not a page of the file"));
    TxbIndexKeyData& entry = page.Entry(k);
    int length = FKeyLength;
    // Text keys lose their trailing blanks. Number and date keys keep all key-length bytes as raw
    // cells.
    if (text)
      while (length > 0 && it[8 + length - 1] == ' ') --length;
    if (text)
      entry.SetText(
          std::string_view(reinterpret_cast<const char*>(it + 8), static_cast<size_t>(length)));
    else
      entry.SetRaw(it + 8, length);
    entry.RecNo = static_cast<int32_t>(recNo);
    // Link is what the framework follows: the record number in a leaf, the child page otherwise.
    // RecNo keeps the record number in both cases.
    entry.Link = leaf ? recNo : child;
  }
  // The parent's current entry, the one followed down to this page; null for the root.
  const TxbIndexKeyData* above = EntryAbove(page);
  if (!leaf) {
    // Item count holds only the rightmost child. It becomes the page's last view entry, keyed with
    // the entry above or, at the root, with the open bound and record 0.
    const uint32_t right = GetLE32(item(count));
    if (!ValidPageOffset(right))
      Damaged(pageOffset,
              "the rightmost child " + std::to_string(right) + " is not a page of the file");
    TxbIndexKeyData& bound = page.Entries.emplace_back();
    if (above != nullptr) {
      bound.AssignKey(*above);
    } else {
      MakeOpenBound(bound);
      bound.RecNo = 0;
    }
    bound.Link = right;
  } else if (above != nullptr && !RightEdgeWhileReading(page)) {
    // Only a leaf off the right edge gets this copy of the key above, with that key's record
    // number as its link, so each key appears once among the leaves.
    TxbIndexKeyData& next = page.Entries.emplace_back();
    next.AssignKey(*above);
    next.Link = static_cast<uint32_t>(above->RecNo);
  }
}

void TxbNTXTag::Encode(const TxbIndexKey& page, int from, int end, bool bounded,
                       uint8_t* out) const {
  // Everything not written below stays zero, the record number of the rightmost-child item
  // included.
  std::memset(out, 0, kNtxPageSize);
  const bool leaf = page.IsLeaf();
  // Example: five entries, bounded, give four stored keys. In an interior page the fifth supplies
  // the rightmost child; in a leaf it is dropped.
  const int keys = end - from - (bounded ? 1 : 0);
  PutLE16(out, static_cast<uint16_t>(keys));
  const int itemsAt = 2 * FCapacity + 4;
  // All capacity + 1 slots point to the items in order, so a page written here reads back in entry
  // order.
  for (int k = 0; k <= FCapacity; ++k)
    PutLE16(out + 2 + 2 * k, static_cast<uint16_t>(k * FItemSize + itemsAt));
  for (int k = 0; k < keys; ++k) {
    const TxbIndexKeyData& entry = page.Entry(from + k);
    uint8_t* it = out + itemsAt + k * FItemSize;
    // A leaf stores Link as the record number; an interior item stores Link as its child and RecNo
    // as its record.
    PutLE32(it, leaf ? 0 : entry.Link);
    PutLE32(it + 4, leaf ? entry.Link : static_cast<uint32_t>(entry.RecNo));
    // Longer keys are cut to the key length and shorter ones padded with blanks; an empty entry
    // stores only blanks.
    const int length = entry.IsEmpty() ? 0 : std::min(entry.Length(), FKeyLength);
    if (length > 0) std::memcpy(it + 8, entry.Data(), static_cast<size_t>(length));
    std::memset(it + 8 + length, ' ', static_cast<size_t>(FKeyLength - length));
  }
  // The rightmost-child item has a blank key and record 0. With end == from no such item is
  // written, as for an empty root.
  if (!leaf && end > from) {
    uint8_t* it = out + itemsAt + keys * FItemSize;
    PutLE32(it, page.Entry(end - 1).Link);
    std::memset(it + 8, ' ', static_cast<size_t>(FKeyLength));
  }
}

void TxbNTXTag::SplitOffLeft(TxbIndexKey& page, int from, int end) {
  // A page without a parent first gets a new root above it, so that a parent exists to take the
  // separator.
  if (page.Parent == nullptr) NewRootAbove(page);
  const uint32_t offset = FNtxFile.AllocatePage();
  uint8_t buffer[kNtxPageSize];
  // Always bounded, even for a right-edge leaf: the range's last entry is not stored here but sent
  // up as the separator, with the new page as its left child.
  Encode(page, from, end, true, buffer);
  FNtxFile.WriteBytes(offset, buffer, kNtxPageSize);
  AddSeparator(page, page.Entry(end - 1), offset);
}

void TxbNTXTag::WritePage(TxbIndexKey& page) {
  // Every entry but the last is a stored key, except in a leaf on the right edge of the tree.
  const bool bounded = !page.IsLeaf() || !RightEdgeByLinks(page);
  const int count = page.Count();
  int from = 0;
  // Splits left parts off until what remains stores at most capacity keys; a part of capacity + 1
  // entries stores exactly capacity. Example with capacity 50 and 120 bounded entries: parts of 51
  // and 35 entries go to new pages, and the page keeps the last 34.
  while (count - from - (bounded ? 1 : 0) > FCapacity) {
    const int rest = count - from;
    const int take = std::min(rest - rest / 2, FCapacity + 1);
    SplitOffLeft(page, from, from + take);
    from += take;
  }
  uint8_t buffer[kNtxPageSize];
  // The count > 0 test writes an emptied page as zero keys rather than minus one.
  Encode(page, from, count, bounded && count > 0, buffer);
  FNtxFile.WriteBytes(page.PageOffset, buffer, kNtxPageSize);
  if (from > 0) {
    // Entries now stored on new pages leave this page's list. A position that pointed into them
    // becomes -1.
    page.Entries.erase(page.Entries.begin(), page.Entries.begin() + from);
    page.Position = std::max(-1, page.Position - from);
  }
}

void TxbNTXTag::UnlinkPage(TxbIndexKey& page) {
  // Only a page with a parent that lies on the right edge by links sets a key aside; for any other
  // page nothing is kept.
  if (page.Parent == nullptr || !RightEdgeByLinks(page)) return;
  const TxbIndexKey& parent = *page.Parent;
  const int index = parent.IndexOfLink(page.PageOffset);
  // A first child (index 0) has no entry before it to keep; a negative index means the page is not
  // among the parent's links.
  if (index <= 0) return;
  // The entry before the emptied page becomes the parent's last: its key is no longer stored
  // there, and the pages below it, now on the right edge, store no copy of it.
  TxbIndexKeyData& kept = FPending.emplace_back();
  kept.AssignKey(parent.Entry(index - 1));
  // Link takes the record number so that the key can go back in as a leaf entry.
  kept.Link = static_cast<uint32_t>(kept.RecNo);
}

int TxbNTXTag::RestorePendingKeys() {
  int added = 0;
  while (!FPending.empty()) {
    TxbIndexKeyData entry;
    // Keys come back from the back of the list, the one set aside last first.
    entry.AssignKey(FPending.back());
    FPending.pop_back();
    AddKey(entry);
    ReleaseTree();
    ++added;
  }
  return added;
}

void TxbNTXTag::WriteEmptyRoot() {
  const uint32_t offset = FNtxFile.AllocatePage();
  // With its item offsets: Clipper places the first key it adds through them.
  uint8_t page[kNtxPageSize];
  const TxbIndexKey empty(*this, offset, nullptr);
  // An unbounded empty range writes count 0 and every slot, but no items.
  Encode(empty, 0, 0, false, page);
  FNtxFile.WriteBytes(offset, page, kNtxPageSize);
  FRootPage = offset;
  // Only marked here: the header points to the new root once WriteHeader runs.
  FHeaderDirty = true;
}

}  // namespace orvane
