#pragma once
// Page images of FoxPro compact indexes (.CDX, compact .IDX): 512-byte pages, integers
// little-endian unless marked big-endian.
//
// Common page header:
//   off  size  meaning
//     0     2  attributes: 0 interior, 1 root interior, 2 leaf, 3 root leaf
//     2     2  number of keys
//     4     4  left sibling page offset, 0xFFFFFFFF when none
//     8     4  right sibling page offset, 0xFFFFFFFF when none
//
// Interior page, from offset 12, at most 500 / (key length + 8) entries of:
//     key length bytes  the highest key of the child (text padded with blanks, others with 0)
//     4                 record number of that key, big-endian
//     4                 child page offset, big-endian
//
// Compact leaf page:
//    12     2  free bytes in the key area
//    14     4  record-number mask
//    18     1  duplicate-count mask       19  1  trailing-count mask
//    20     1  record-number bits         21  1  duplicate-count bits
//    22     1  trailing-count bits        23  1  bytes per entry descriptor (n)
//    24   488  descriptors from the front (n bytes each, in key order), key bytes from the back
// Descriptor: the record number is the little-endian value of its first min(n, 4) bytes and
// the mask; the trailing count sits in the top bits of the n-byte little-endian value and the
// duplicate count just below it (FoxPro, CodeBase and Harbour all read it so). Visual FoxPro
// writes descriptors of one or two bytes for very small tables (2 record-number bits, 3 + 3
// count bits); they are read by the same rule.
// Duplicate count = leading bytes shared with the previous key of the page; trailing count =
// key length - the key's stored length (trailing blanks of text keys, trailing zero bytes of
// other keys). Decoded keys lose trailing blanks (text) or zero bytes (others) in any case. The
// remaining bytes of each key are stored backwards from the page end: the first key's bytes end at
// 512, each next key's end where the previous key's began.
//
// Descriptor sizing for key length k: c = bits needed for k; duplicate and trailing bits = c;
// record-number bits = 24 - 2c; n = 3; while the record-number mask is below the highest record
// number that can occur, n grows by one and the record-number bits by 8 (31 bits at most, mask
// 0x7FFFFFFF).
//
// GENERAL collation keys hold secondary weights of 0xF0 and more; when such a key is written
// the trailing run of its new bytes of 0xF0 or more is stored with the high nibble cleared
// (Visual FoxPro does so); readers set the high nibble of every byte of 15 or less again (no
// primary weight is that low).
//
// Decoding checks every count against the page: a page that cannot be decoded raises
// ExbTableError (code 2112) naming the file and the page offset. Nothing here reads a file.

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kCdxPageSize = 512;
inline constexpr int kCdxLeafArea = 488;
inline constexpr uint32_t kCdxNoPage = 0xFFFFFFFF;

struct TxbCdxLeafSizing {
  int Bytes = 3;  // n, bytes per descriptor
  uint32_t RecNoMask = 0;
  int RecNoBits = 0;
  int DupBits = 0;
  int TrailBits = 0;
  uint8_t DupMask = 0;
  uint8_t TrailMask = 0;
};

TxbCdxLeafSizing CdxLeafSizing(int keyLength, uint32_t highestRecNo);

struct TxbCdxPageHeader {
  uint16_t Attributes = 0;
  uint16_t KeyCount = 0;
  uint32_t Left = kCdxNoPage;
  uint32_t Right = kCdxNoPage;
  bool IsLeaf() const { return (Attributes & 2) != 0; }
};

TxbCdxPageHeader CdxReadPageHeader(const uint8_t* page);

// One key of a page: the stored bytes (text keys without trailing blanks, numeric keys without
// trailing zeros; at most the key length), its record number and, in interior pages, the child.
struct TxbCdxEntry {
  uint8_t Key[256];
  int Length = 0;
  uint32_t RecNo = 0;
  uint32_t Child = 0;
  // When set, the key bytes live there instead of in Key (the encoders read them in place, so
  // that a page of entries need not be copied to be written).
  const uint8_t* Ref = nullptr;
  const uint8_t* Bytes() const { return Ref != nullptr ? Ref : Key; }
};

// How the keys of a tag are stored.
struct TxbCdxKeyForm {
  int KeyLength = 10;
  bool Text = true;      // padded with blanks (else with zero bytes)
  bool General = false;  // GENERAL collation weights (see above)
};

// Receives the keys of a page as they are decoded (Count first, then every key in order).
class TxbCdxKeySink {
 public:
  virtual ~TxbCdxKeySink() = default;
  virtual void Count(int count) = 0;
  virtual void Key(int index, const uint8_t* key, int length, uint32_t recNo, uint32_t child) = 0;
};

// Decoding; `where` names the file for error messages. CdxDecodeLeaf answers the bytes of the
// key area in use (descriptors and stored key bytes). The vector forms resize the vector.
int CdxDecodeLeaf(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                  uint32_t pageOffset, TxbCdxKeySink& sink);
void CdxDecodeInterior(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                       uint32_t pageOffset, TxbCdxKeySink& sink);
int CdxDecodeLeaf(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                  uint32_t pageOffset, std::vector<TxbCdxEntry>& entries);
void CdxDecodeInterior(const uint8_t* page, const TxbCdxKeyForm& form, const std::string& where,
                       uint32_t pageOffset, std::vector<TxbCdxEntry>& entries);
// The descriptor sizing stored in a leaf (for the tag checker).
TxbCdxLeafSizing CdxStoredSizing(const uint8_t* page);

// Bytes that entries[from, to) take in a leaf area (descriptors and stored key bytes).
int CdxLeafBytes(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                 const TxbCdxKeyForm& form, const TxbCdxLeafSizing& sizing);

// Encoding; the caller makes sure the entries fit (CdxLeafBytes <= 488, interior count at most
// CdxInteriorCapacity). page receives all 512 bytes.
void CdxEncodeLeaf(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                   const TxbCdxKeyForm& form, const TxbCdxLeafSizing& sizing,
                   const TxbCdxPageHeader& header, uint8_t* page);
// CdxEncodeLeaf when the entries fit (CdxLeafBytes <= 488), in one pass; false, with page
// unusable, when they do not.
bool CdxTryEncodeLeaf(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                      const TxbCdxKeyForm& form, const TxbCdxLeafSizing& sizing,
                      const TxbCdxPageHeader& header, uint8_t* page);
void CdxEncodeInterior(const std::vector<const TxbCdxEntry*>& entries, size_t from, size_t to,
                       const TxbCdxKeyForm& form, const TxbCdxPageHeader& header, uint8_t* page);

inline int CdxInteriorCapacity(int keyLength) {
  return 500 / (keyLength + 8);
}

// The damage error: ExbTableError code 2112, "Index file <where> is damaged: page <offset>:
// <what>" (or without the page part when pageOffset is kCdxNoPage).
[[noreturn]] void RaiseIndexDamaged(const std::string& where, uint32_t pageOffset,
                                    const std::string& what);

}  // namespace orvane
