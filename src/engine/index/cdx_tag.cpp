// TxbCDXTag: header, key forms and page I/O of one tag of a compact index.

#include <algorithm>
#include <cstring>

#include "engine/core/bytes.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/expr/exp_handler.h"
#include "engine/index/build_sort.h"
#include "engine/index/cdx_index.h"
#include "engine/table/fox_file.h"

namespace orvane {

namespace {

// The key and FOR expression texts of a tag header start at this offset, each ending with a zero
// byte (HeaderText reads them, WriteHeader writes them).
constexpr int kHeaderExprStart = 512;
// Added to a nonzero date-time serial in NormalizeValue so that the stored key is a Julian day
// number; a zero serial stays zero.
constexpr double kJulianOfSerialZero = 2415019;

// Reads a zero-terminated text from [from, end). next gets the byte after the terminator, or end
// when none is found, so a second call then answers an empty text. Example: bytes 'A' 'B' 0 'C' 0
// give "AB", and next points at 'C'.
std::string HeaderText(const uint8_t* from, const uint8_t* end, const uint8_t*& next) {
  const uint8_t* p = from;
  while (p < end && *p != 0) ++p;
  next = p < end ? p + 1 : end;
  return std::string(reinterpret_cast<const char*>(from), static_cast<size_t>(p - from));
}

// Copies the text and converts the copy in place; the length never changes. Used only when the
// index file holds OEM text.
std::string FromOem(const std::string& text) {
  std::string out(text);
  OemToAnsi(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(out.data()),
            text.size());
  return out;
}

std::string ToOem(const std::string& text) {
  std::string out(text);
  AnsiToOem(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<uint8_t*>(out.data()),
            text.size());
  return out;
}

// Removes the trailing run of one byte value and calls SetLength only when something was dropped.
// Example: a cell ending in 'x', ' ', ' ' with byte ' ' loses two bytes.
void DropTrailing(TxbVariant& cell, uint8_t byte) {
  int n = cell.Length();
  while (n > 0 && cell.Data()[n - 1] == byte) --n;
  if (n != cell.Length()) cell.SetLength(n);
}

}  // namespace

// Only the directory tag gets its key form here (text keys of tag-name length, compact, compound,
// directory options); other tags take theirs from ReadHeader.
TxbCDXTag::TxbCDXTag(TxbCDXFile& file, uint8_t kind, uint32_t headerOffset, bool directory)
    : TxbIndexTag(file), FCdxFile(file), FDirectory(directory) {
  FTagKind = kind;
  FHeaderOffset = headerOffset;
  if (directory) {
    FKeyType = 'C';
    FKeyLength = kCdxTagNameLength;
    FOptions = kCdxOptionCompact | kCdxOptionCompound | kCdxOptionDirectory;
  }
}

// WriteAllDeferred may raise, and any error is swallowed here, so pages still held at destruction
// can be lost silently.
TxbCDXTag::~TxbCDXTag() {
  try {
    WriteAllDeferred();
  } catch (...) {
    // A destructor must not throw; owners write the pages back before they close the file.
  }
}

TxbCdxKeyForm TxbCDXTag::KeyForm() const {
  TxbCdxKeyForm form;
  form.KeyLength = FKeyLength;
  form.Text = FKeyType == 'C';
  // GENERAL weights apply only to text keys of ordinary tags; the directory tag always reads as
  // plain text.
  form.General = form.Text && !FDirectory && FCollation == TxbCollation::General;
  return form;
}

// The value feeds CdxLeafSizing, so the descriptor mask must cover every record number that can
// occur. For the directory tag, whose entries point at tag headers, the known file size is used,
// clamped to 0 when negative. Other tags use the table's record count, or 0 without a table.
uint32_t TxbCDXTag::HighestRecNo() const {
  if (FDirectory) return static_cast<uint32_t>(std::max<int64_t>(FCdxFile.KnownSize(), 0));
  TxbFoxFile* table = FCdxFile.Table();
  return table != nullptr ? static_cast<uint32_t>(table->RecordCount()) : 0;
}

bool TxbCDXTag::KeysEvaluable() const {
  // Keys of nullable fields and of an unrecognized collation are not rebuilt from expressions
  // here.
  return TxbIndexTag::KeysEvaluable() && !NullableKeys() && FCollation != TxbCollation::Unknown;
}

bool TxbCDXTag::ValidPageOffset(uint32_t offset) const {
  // An offset is a page only when it is nonzero, a multiple of 512 and inside the file: 1024 can
  // pass, 1000 never does.
  return offset != 0 && offset % kCdxPageSize == 0 && FCdxFile.PageInFile(offset);
}

// ---------------------------------------------------------------------------------------------
// Keys

void TxbCDXTag::NormalizeKey(TxbIndexKeyData& cell, bool trimTrailing) {
  // Raw cells are already in stored form, so normalizing a key twice leaves it unchanged.
  if (cell.Kind() == TxbVariantKind::Raw) return;  // already in stored form
  NormalizeValue(cell, trimTrailing);
  // Only nullable keys of ordinary tags get the marker byte below.
  if (!NullableKeys() || FDirectory) return;
  // Visual FoxPro stores the key of a nullable field behind a marker byte: 0x80 before a
  // value, 0x00 for null. A key to seek is a value.
  std::string marked(1, static_cast<char>(kCdxNotNullMarker));
  if (!cell.IsEmpty())
    marked.append(reinterpret_cast<const char*>(cell.Data()), static_cast<size_t>(cell.Length()));
  // The marker counts against the key length: with key length 11 and an 11-byte value, the marker
  // and the first 10 value bytes are kept.
  if (marked.size() > static_cast<size_t>(FKeyLength)) marked.resize(FKeyLength);
  cell.SetRaw(marked);
}

void TxbCDXTag::NormalizeValue(TxbIndexKeyData& cell, bool trimTrailing) {
  // Four-byte integer keys take their own encoding; every other non-text type goes through
  // CdxNumberKey.
  if (FKeyType == 'I' && FKeyLength == 4) {
    CdxIntegerKey(cell.AsInteger(), cell);
    return;
  }
  if (FKeyType != 'C') {
    double value = 0;
    if (FKeyType == 'D' && cell.Kind() == TxbVariantKind::Text)
      value = DBFDate().FromText(cell.AsText());
    else
      value = cell.AsFloat();
    // Date-time keys are stored as Julian day numbers with the time as the fraction (Visual
    // FoxPro); expressions give them as date serials.
    if (FKeyType == 'T' && value != 0) value += kJulianOfSerialZero;
    CdxNumberKey(value, cell);
    return;
  }
  // Any non-text value is converted to text before trimming and weighting.
  if (cell.Kind() != TxbVariantKind::Text) cell.SetText(cell.AsText());
  // Stored text keys lose trailing blanks and zero bytes when read (cdx_page.h).
  if (trimTrailing)
    while (!cell.IsEmpty() &&
           (cell.Data()[cell.Length() - 1] == ' ' || cell.Data()[cell.Length() - 1] == 0))
      cell.SetLength(cell.Length() - 1);
  if (FDirectory) {
    cell.Translate(nullptr);
  } else if (FCollation == TxbCollation::General) {
    const std::string text(reinterpret_cast<const char*>(cell.Data()),
                           static_cast<size_t>(cell.IsEmpty() ? 0 : cell.Length()));
    GeneralKey(text, cell);
    // Stored keys lose trailing blank bytes when read; a weight of 32 at the end must too.
    if (trimTrailing) DropTrailing(cell, ' ');
    if (trimTrailing) DropTrailing(cell, 0);
  } else if (FCollation != TxbCollation::Machine) {
    // The weight table follows the file's text form: the second table for OEM text, the first
    // otherwise.
    const TxbWeightTable which =
        FCdxFile.OemText() ? TxbWeightTable::Second : TxbWeightTable::First;
    const std::string text(reinterpret_cast<const char*>(cell.Data()),
                           static_cast<size_t>(cell.IsEmpty() ? 0 : cell.Length()));
    cell.SetTextWeighted(text, RussianWeights(), which);
    // Trimming drops trailing weights first, then trailing blank bytes, matching what a stored key
    // loses when read back.
    if (trimTrailing) {
      cell.TrimWeights(which);
      DropTrailing(cell, ' ');
    }
  }
  // Every path of text keys ends cut to the key length, so no normalized key is wider than the
  // tag's key width.
  if (cell.Length() > FKeyLength) cell.SetLength(FKeyLength);
}

void TxbCDXTag::SetTypeFromKey(const TxbIndexKeyData& key) {
  // Floats become 'T' only when the key expression yields a date-time; text and any other kind
  // fall to 'C'.
  switch (key.Kind()) {
    case TxbVariantKind::Float:
      FKeyType =
          FKeyHandler != nullptr && FKeyHandler->ResultType() == TxbExpType::DateTime ? 'T' : 'N';
      break;
    case TxbVariantKind::Date:
      FKeyType = 'D';
      break;
    case TxbVariantKind::Integer:
      FKeyType = 'I';
      break;
    default:
      FKeyType = 'C';
      break;
  }
}

// The copy carries the record number in RecNo as well as in Link before the base class inserts it.
bool TxbCDXTag::AddKey(const TxbIndexKeyData& entry) {
  TxbIndexKeyData copy;
  copy.AssignKey(entry);
  copy.RecNo = static_cast<int32_t>(entry.Link);
  return TxbIndexTag::AddKey(copy);
}

// ---------------------------------------------------------------------------------------------
// Header

void TxbCDXTag::ReadHeader() {
  uint8_t h[kCdxHeaderSize];
  const std::string tagText = FDirectory ? std::string("tag directory") : "tag " + FTagName;
  // Header problems are recorded on the file through SetHeaderError and end the read; only an
  // uncompact kind-2 tag raises at once.
  if (!FCdxFile.ReadBlock(FHeaderOffset, h, kCdxHeaderSize)) {
    FCdxFile.SetHeaderError("the header of the " + tagText + " cannot be read");
    return;
  }
  // Header layout as read: root page at 0, change counter at 8, key length at 12, options at 14,
  // collation name at 494, reversed flag at 502.
  FRootPage = GetLE32(h);
  FChangeCounter = GetLE32(h + 8);
  FKeyLength = GetLE16(h + 12);
  FOptions = h[14];
  std::memcpy(FCollationName, h + 494, sizeof FCollationName);
  FReversed = GetLE16(h + 502) != 0;
  FAscending = !FReversed;
  if (FTagKind == 2 && FOptions < kCdxOptionCompact) RaiseTableMsg(TxbMsg::OnlyCompactIdx);
  // A key length outside 1..kMaxSortKeyLength leaves the tag unusable, so the checks after it are
  // skipped.
  if (FKeyLength < 1 || FKeyLength > kMaxSortKeyLength) {
    FCdxFile.SetHeaderError("the " + tagText + " has the key length " + std::to_string(FKeyLength));
    return;
  }
  if (!ValidPageOffset(FRootPage)) {
    FCdxFile.SetHeaderError("the root page " + std::to_string(FRootPage) + " of the " + tagText +
                            " is not a page of the file");
    return;
  }
  // The directory tag has no expressions: it keeps machine order and text keys.
  if (FDirectory) {
    FCollation = TxbCollation::Machine;
    FKeyType = 'C';
    return;
  }
  FCollation = CollationFromName(
      std::string_view(reinterpret_cast<const char*>(FCollationName), sizeof FCollationName));
  // The key expression and then the FOR expression follow each other, each zero-terminated.
  const uint8_t* next = nullptr;
  std::string keyText = HeaderText(h + kHeaderExprStart, h + kCdxHeaderSize, next);
  std::string forText = HeaderText(next, h + kCdxHeaderSize, next);
  if (FCdxFile.OemText()) {
    keyText = FromOem(keyText);
    forText = FromOem(forText);
  }
  FKeyExpr = keyText;
  FForExpr = forText;
  FUnique = (FOptions & kCdxOptionUnique) != 0;
  // A FOR clause counts only when the option bit is set and its text is not empty.
  FHasFor = (FOptions & kCdxOptionFor) != 0 && !forText.empty();
  CompileKey();
  CompileFor();
  // The key type defaults to text; probing the key on the current record then picks the real type
  // from the value kind.
  FKeyType = 'C';
  if (FKeyHandler != nullptr && !FKeyFallback) {
    TxbIndexKeyData probe;
    try {
      EvaluateKey(probe);
      SetTypeFromKey(probe);
    } catch (const ExbTableExpression&) {
      // A key that cannot be evaluated on the current (blank) record is kept as text; the tag
      // reads in its stored order.
      FKeyType = 'C';
    }
  }
}

void TxbCDXTag::WriteHeader() {
  // The header is rebuilt from zeros; the unique and FOR bits are recomputed from the flags, all
  // other option bits kept.
  uint8_t h[kCdxHeaderSize] = {};
  PutLE32(h, FRootPage);
  PutLE32(h + 8, FChangeCounter);
  PutLE16(h + 12, static_cast<uint16_t>(FKeyLength));
  uint8_t options = FOptions & static_cast<uint8_t>(~(kCdxOptionUnique | kCdxOptionFor));
  if (FUnique) options |= kCdxOptionUnique;
  if (FHasFor) options |= kCdxOptionFor;
  h[14] = options;
  // Byte 15 is written as 2 for GENERAL collation of an ordinary tag and 1 otherwise.
  h[15] = !FDirectory && FCollation == TxbCollation::General ? 2 : 1;
  if (!FDirectory) {
    // An unknown collation writes back the raw name read from the header, so it survives a
    // rewrite; machine collation leaves the name bytes zero.
    if (FCollation == TxbCollation::Unknown) {
      std::memcpy(h + 494, FCollationName, sizeof FCollationName);
    } else {
      const char* name = FCollation == TxbCollation::Machine ? "" : CollationName(FCollation);
      std::memcpy(h + 494, name, std::strlen(name));
    }
  }
  PutLE16(h + 502, FReversed ? 1 : 0);
  std::string keyText = FKeyExpr;
  std::string forText = FHasFor ? FForExpr : std::string();
  if (FCdxFile.OemText()) {
    keyText = ToOem(keyText);
    forText = ToOem(forText);
  }
  // The 2 spare bytes hold the two zero terminators. The key text is cut to room first and the FOR
  // text gets what remains: if the key takes room - 20 bytes, at most 20 bytes of FOR are kept.
  const size_t room = kCdxHeaderSize - kHeaderExprStart - 2;
  if (keyText.size() > room) keyText.resize(room);
  if (keyText.size() + forText.size() > room) forText.resize(room - keyText.size());
  // Offset 504 gets the key length plus one (0 when there is no key text), 506 the FOR length plus
  // one, 510 the key length plus one again.
  PutLE16(h + 504, static_cast<uint16_t>(keyText.empty() ? 0 : keyText.size() + 1));
  PutLE16(h + 506, static_cast<uint16_t>(forText.size() + 1));
  PutLE16(h + 510, static_cast<uint16_t>(keyText.size() + 1));
  std::memcpy(h + kHeaderExprStart, keyText.data(), keyText.size());
  std::memcpy(h + kHeaderExprStart + keyText.size() + 1, forText.data(), forText.size());
  FCdxFile.WriteBlock(FHeaderOffset, h, kCdxHeaderSize);
  FHeaderDirty = false;
}

// ---------------------------------------------------------------------------------------------
// Pages

namespace {

// Decodes keys straight into the entries of a page object (text keys as text, others raw).
class TxbPageSink : public TxbCdxKeySink {
 public:
  TxbPageSink(TxbIndexKey& page, bool text, bool leaf) : FPage(page), FText(text), FLeaf(leaf) {}
  // Count resizes the page's entries to exactly the decoded count, dropping any entries left from
  // before.
  void Count(int count) override { FPage.Entries.resize(static_cast<size_t>(count)); }
  void Key(int index, const uint8_t* key, int length, uint32_t recNo, uint32_t child) override {
    TxbIndexKeyData& entry = FPage.Entries[static_cast<size_t>(index)];
    if (FText)
      entry.SetText(
          std::string_view(reinterpret_cast<const char*>(key), static_cast<size_t>(length)));
    else
      entry.SetRaw(key, length);
    entry.RecNo = static_cast<int32_t>(recNo);
    // RecNo always holds the record number; Link holds the record number in leaves and the child
    // page in interior pages.
    entry.Link = FLeaf ? recNo : child;
    // Children are collected so ReadPage can check every child offset once decoding is done.
    if (!FLeaf) Children.push_back(child);
  }
  std::vector<uint32_t> Children;

 private:
  TxbIndexKey& FPage;
  bool FText;
  bool FLeaf;
};

}  // namespace

void TxbCDXTag::ReadPage(uint32_t pageOffset, TxbIndexKey& page) {
  uint8_t buffer[kCdxPageSize];
  const std::string& where = FCdxFile.FileName();
  const uint8_t* bytes = FCdxFile.ReadBlockView(pageOffset, buffer);
  if (bytes == nullptr) RaiseIndexDamaged(where, pageOffset, "the page cannot be read");
  const TxbCdxPageHeader header = CdxReadPageHeader(bytes);
  // Bit 4 appears on root leaves Visual FoxPro writes into database containers; only bits 1
  // (root) and 2 (leaf) mean something here.
  if (header.Attributes > 7)
    RaiseIndexDamaged(where, pageOffset,
                      "unknown page attributes " + std::to_string(header.Attributes));
  page.Left = header.Left;
  page.Right = header.Right;
  page.NodeType = header.IsLeaf() ? kLeafNode : kInteriorNode;
  // Keys of 'C' tags are decoded as text; others are kept as raw bytes.
  TxbPageSink sink(page, FKeyType == 'C', header.IsLeaf());
  if (header.IsLeaf()) {
    // The used byte count, the descriptor width (byte 23) and a reset insert counter let
    // DeferWrite judge later inserts without measuring again.
    page.MeasuredBytes = CdxDecodeLeaf(bytes, KeyForm(), where, pageOffset, sink);
    page.MeasuredUnit = bytes[23];
    page.InsertsSinceMeasure = 0;
    return;
  }
  CdxDecodeInterior(bytes, KeyForm(), where, pageOffset, sink);
  // An interior page must have keys, and each child must be a valid page of the file.
  if (page.Entries.empty()) RaiseIndexDamaged(where, pageOffset, "an interior page without keys");
  for (uint32_t child : sink.Children)
    if (!ValidPageOffset(child))
      RaiseIndexDamaged(where, pageOffset,
                        "child page " + std::to_string(child) + " is not a page of the file");
}

// A page held in memory gets the new right link there; otherwise the page on disk is read, patched
// at offset 8 and written back.
void TxbCDXTag::RelinkRight(uint32_t pageOffset, uint32_t newRight) {
  // A page held with unwritten changes takes the link with them.
  if (TxbIndexKey* held = HeldPage(pageOffset)) {
    held->Right = newRight;
    return;
  }
  uint8_t buffer[kCdxPageSize];
  if (!ValidPageOffset(pageOffset) || !FCdxFile.ReadBlock(pageOffset, buffer, kCdxPageSize))
    RaiseIndexDamaged(FCdxFile.FileName(), pageOffset, "the sibling page cannot be read");
  PutLE32(buffer + 8, newRight);
  FCdxFile.WriteBlock(pageOffset, buffer, kCdxPageSize);
}

void TxbCDXTag::RelinkLeft(uint32_t pageOffset, uint32_t newLeft) {
  if (TxbIndexKey* held = HeldPage(pageOffset)) {
    held->Left = newLeft;
    return;
  }
  uint8_t buffer[kCdxPageSize];
  if (!ValidPageOffset(pageOffset) || !FCdxFile.ReadBlock(pageOffset, buffer, kCdxPageSize))
    RaiseIndexDamaged(FCdxFile.FileName(), pageOffset, "the sibling page cannot be read");
  // Offset 4 holds the left sibling link.
  PutLE32(buffer + 4, newLeft);
  FCdxFile.WriteBlock(pageOffset, buffer, kCdxPageSize);
}

// Joins the page's neighbours to each other; a side without a sibling is skipped.
void TxbCDXTag::UnlinkPage(TxbIndexKey& page) {
  if (page.Left != kNoSibling) RelinkRight(page.Left, page.Right);
  if (page.Right != kNoSibling) RelinkLeft(page.Right, page.Left);
}

// Entries [from, end) go to a new page placed to the left of page. A page without a parent first
// gets a new root so that the separator has a place. The new page takes page's old left link, the
// old left neighbour is relinked to it, and the last moved entry becomes its separator.
void TxbCDXTag::SplitOffLeft(TxbIndexKey& page, const std::vector<const TxbCdxEntry*>& views,
                             size_t from, size_t end, bool leaf, const TxbCdxLeafSizing& sizing) {
  if (page.Parent == nullptr) NewRootAbove(page);
  const uint32_t newOffset = FCdxFile.AllocatePage();
  TxbCdxPageHeader header;
  // A split-off page is never the root: attributes 2 for a leaf, 0 for an interior page.
  header.Attributes = leaf ? 2 : 0;
  header.Left = page.Left;
  header.Right = page.PageOffset;
  uint8_t buffer[kCdxPageSize];
  if (leaf)
    CdxEncodeLeaf(views, from, end, KeyForm(), sizing, header, buffer);
  else
    CdxEncodeInterior(views, from, end, KeyForm(), header, buffer);
  FCdxFile.WriteBlock(newOffset, buffer, kCdxPageSize);
  if (page.Left != kNoSibling) RelinkRight(page.Left, newOffset);
  page.Left = newOffset;
  AddSeparator(page, page.Entry(static_cast<int>(end) - 1), newOffset);
}

// Views point into store, and each stored entry borrows its bytes from the page entry through Ref,
// so the page's entries must not change while the views are used. Key lengths are capped at the
// key length; highest is raised to the largest leaf record number.
std::vector<const TxbCdxEntry*> TxbCDXTag::EntryViews(const TxbIndexKey& page, uint32_t& highest,
                                                      std::vector<TxbCdxEntry>& store) {
  const bool leaf = page.IsLeaf();
  const int count = page.Count();
  store.resize(static_cast<size_t>(count));
  std::vector<const TxbCdxEntry*> views(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const TxbIndexKeyData& entry = page.Entry(i);
    TxbCdxEntry& e = store[static_cast<size_t>(i)];
    e.Length = entry.IsEmpty() ? 0 : std::min(entry.Length(), FKeyLength);
    e.Ref = e.Length > 0 ? entry.Data() : nullptr;
    e.RecNo = leaf ? entry.Link : static_cast<uint32_t>(entry.RecNo);
    e.Child = entry.Link;
    if (leaf) highest = std::max(highest, entry.Link);
    views[static_cast<size_t>(i)] = &e;
  }
  return views;
}

// Answers whether the page may stay held unwritten. Empty pages never may, and interior pages may
// while within capacity. A leaf may skip measuring when its last measure used the same descriptor
// width and every insert since, counted at a descriptor plus a whole key, still fits. Example: 400
// bytes measured, 3 inserts, 3-byte descriptors, key length 10 give 400 + 3 * 13 = 439, which is
// within 488.
bool TxbCDXTag::DeferWrite(TxbIndexKey& page) {
  if (page.Count() == 0) return false;
  if (!page.IsLeaf()) return page.Count() <= Capacity();
  uint32_t highest = HighestRecNo();
  for (const TxbIndexKeyData& entry : page.Entries) highest = std::max(highest, entry.Link);
  const TxbCdxLeafSizing sizing = CdxLeafSizing(FKeyLength, highest);
  // Stored so that WritePage encodes the held page with the same sizing that was judged here.
  page.DeferredHighest = highest;
  // Each insert since the last measure adds at most a descriptor and a whole key.
  if (page.MeasuredBytes >= 0 && page.MeasuredUnit == sizing.Bytes &&
      page.MeasuredBytes + page.InsertsSinceMeasure * (sizing.Bytes + FKeyLength) <= kCdxLeafArea)
    return true;
  uint32_t ignored = highest;
  const std::vector<const TxbCdxEntry*> views = EntryViews(page, ignored, FEncodeEntries);
  page.MeasuredBytes = CdxLeafBytes(views, 0, views.size(), KeyForm(), sizing);
  page.MeasuredUnit = sizing.Bytes;
  page.InsertsSinceMeasure = 0;
  return page.MeasuredBytes <= kCdxLeafArea;
}

void TxbCDXTag::WritePage(TxbIndexKey& page) {
  const bool leaf = page.IsLeaf();
  const bool held = WritingHeld(page);
  // A held page is encoded with the highest record number saved by DeferWrite.
  uint32_t highest = held ? page.DeferredHighest : HighestRecNo();
  // The views point into the entry store: a write inside this one (a held page written first)
  // takes its own.
  std::vector<TxbCdxEntry> nested;
  std::vector<TxbCdxEntry>& store = FWritingPage ? nested : FEncodeEntries;
  // Clears FWritingPage only when leaving the outermost write, also when an error is raised.
  struct TxbWriting {
    bool& Flag;
    bool Outer;
    ~TxbWriting() {
      if (Outer) Flag = false;
    }
  } writing{FWritingPage, !FWritingPage};
  FWritingPage = true;
  std::vector<const TxbCdxEntry*> views = EntryViews(page, highest, store);
  const TxbCdxKeyForm form = KeyForm();
  const TxbCdxLeafSizing sizing = CdxLeafSizing(FKeyLength, highest);
  size_t from = 0;
  const size_t n = views.size();
  // A held page is off any path: the tag's root page is the root.
  const bool root = held ? page.PageOffset == RootPageOffset() : page.Parent == nullptr;
  TxbCdxPageHeader header;
  header.Attributes = static_cast<uint16_t>((leaf ? 2 : 0) + (root ? 1 : 0));
  header.Left = page.Left;
  header.Right = page.Right;
  uint8_t buffer[kCdxPageSize];
  // Most writes add a key to a page with room: encode in one pass, measure only on overflow.
  if (leaf && CdxTryEncodeLeaf(views, 0, n, form, sizing, header, buffer)) {
    // After a one-pass encode the used bytes come from the page's free-bytes field.
    page.MeasuredBytes = kCdxLeafArea - GetLE16(buffer + 12);
    page.MeasuredUnit = sizing.Bytes;
    page.InsertsSinceMeasure = 0;
    FCdxFile.WriteBlock(page.PageOffset, buffer, kCdxPageSize);
    return;
  }
  // A held page cannot split, since it has no parent path; reaching here with one means it no
  // longer fits.
  if (held && (leaf || n > static_cast<size_t>(Capacity())))
    RaiseIndexDamaged(FCdxFile.FileName(), page.PageOffset, "a held page outgrew its block");
  if (leaf) {
    // While the remaining entries overflow, entries from the front move left until adding the next
    // would reach 250 bytes, at least one each round. Example: if 7 entries take 240 bytes and 8
    // take 255, 7 move.
    while (CdxLeafBytes(views, from, n, form, sizing) > kCdxLeafArea) {
      // The entries that stay below half a page move to a new page on the left.
      size_t end = from + 1;
      while (end < n && CdxLeafBytes(views, from, end + 1, form, sizing) < 250) ++end;
      SplitOffLeft(page, views, from, end, true, sizing);
      from = end;
    }
  } else {
    const size_t capacity = static_cast<size_t>(Capacity());
    while (n - from > capacity) {
      const size_t rest = n - from;
      // Half the remaining entries (rounded up) move, capped at capacity. Example: capacity 20 and
      // 50 entries move 20, then 15, leaving 15.
      const size_t take = std::min(rest - rest / 2, capacity);
      SplitOffLeft(page, views, from, from + take, false, sizing);
      from += take;
    }
  }
  // A split moved the page's left neighbour, and may have put a new root above it.
  const bool rootNow = held ? root : page.Parent == nullptr;
  header.Attributes = static_cast<uint16_t>((leaf ? 2 : 0) + (rootNow ? 1 : 0));
  header.Left = page.Left;
  // -1 forces the next DeferWrite to measure the page again.
  page.MeasuredBytes = -1;
  if (leaf)
    CdxEncodeLeaf(views, from, n, form, sizing, header, buffer);
  else
    CdxEncodeInterior(views, from, n, form, header, buffer);
  FCdxFile.WriteBlock(page.PageOffset, buffer, kCdxPageSize);
  if (from > 0) {
    // Entries moved to new pages leave this page, and the position shifts with them, never below
    // -1.
    page.Entries.erase(page.Entries.begin(), page.Entries.begin() + static_cast<long>(from));
    page.Position = std::max(-1, page.Position - static_cast<int>(from));
  }
}

void TxbCDXTag::CheckPageFormat(uint32_t offset, const TxbIndexKey& page, bool isRoot,
                                std::vector<std::string>& problems) {
  uint8_t buffer[kCdxPageSize];
  // An unreadable page adds no problem here. The checks compare the root bit with isRoot and, for
  // leaves, the free-bytes field with the decoded use.
  if (!FCdxFile.ReadBlock(offset, buffer, kCdxPageSize)) return;
  const std::string at = "page " + std::to_string(offset) + ": ";
  const TxbCdxPageHeader header = CdxReadPageHeader(buffer);
  if (((header.Attributes & 1) != 0) != isRoot)
    problems.push_back(at + "attributes " + std::to_string(header.Attributes) +
                       (isRoot ? " do not mark the root" : " mark a page below the root as root"));
  if (!page.IsLeaf()) return;
  const TxbCdxLeafSizing stored = CdxStoredSizing(buffer);
  std::vector<TxbCdxEntry> decoded;
  const int used = CdxDecodeLeaf(buffer, KeyForm(), FCdxFile.FileName(), offset, decoded);
  if (GetLE16(buffer + 12) != kCdxLeafArea - used)
    problems.push_back(at + "free bytes " + std::to_string(GetLE16(buffer + 12)) + ", expected " +
                       std::to_string(kCdxLeafArea - used));
  // Only the first record number beyond the stored mask is reported for each page.
  for (const TxbIndexKeyData& entry : page.Entries)
    if (entry.Link > stored.RecNoMask) {
      problems.push_back(at + "record number " + std::to_string(entry.Link) +
                         " does not fit the descriptor mask " + std::to_string(stored.RecNoMask));
      break;
    }
}

void TxbCDXTag::WriteEmptyRoot() {
  const uint32_t offset = FCdxFile.AllocatePage();
  TxbCdxPageHeader header;
  // Attributes 3 mark a leaf that is also the root; it holds no keys.
  header.Attributes = 3;
  uint8_t buffer[kCdxPageSize];
  const std::vector<const TxbCdxEntry*> none;
  CdxEncodeLeaf(none, 0, 0, KeyForm(), CdxLeafSizing(FKeyLength, HighestRecNo()), header, buffer);
  FCdxFile.WriteBlock(offset, buffer, kCdxPageSize);
  FRootPage = offset;
  // The new root offset reaches the file only when the dirty header is written.
  FHeaderDirty = true;
}

}  // namespace orvane
