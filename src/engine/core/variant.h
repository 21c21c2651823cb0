#pragma once
// TxbVariant: the engine's typed value cell.
//
// A growable byte buffer with a kind tag. Expression results, index keys, seek keys and filter
// results are all cells, and Compare is the routine that orders and matches index keys.
//
// Storage by kind (numbers in the machine's little-endian order):
//   0 Empty    no value
//   1 Text     the bytes of the text, in the table's code page
//   2 Float    8-byte IEEE double
//   3 Date     4-byte signed day number (Julian day number, dbf_date.h)
//   4 Logical  1 byte, 0 or 1
//   5 Raw      bytes as given (a key image; compares with any kind)
//   6 Integer  4-byte signed integer
//
// Capacity only grows: SetLength reallocates (and resets the kind to Empty) only when the new
// length exceeds the capacity; every setter sets its kind afterwards. Clear frees the buffer.
// The keep-raw flag is used by index keys: when set, SetTextWeighted stores text untranslated
// and TrimWeights drops trailing spaces only.
//
// Getters convert between kinds (AsLogical, AsDate, AsInteger, AsFloat, AsText); an empty cell
// or one of length 0 gives false, 0 or "". Text that does not read as the requested value raises
// ExbTableError (AsInteger, AsFloat, AsDate). Compare raises ExbTableError "Variant types
// mismatch for compare" for cells of kinds that cannot be compared.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvane {

enum class TxbVariantKind : uint8_t {
  Empty = 0,
  Text = 1,
  Float = 2,
  Date = 3,
  Logical = 4,
  Raw = 5,
  Integer = 6,
};

// Collation weights come as one block of 512 bytes: the weights for ANSI text (First) followed by
// the weights for OEM text (Second), 256 each, indexed by byte.
enum class TxbWeightTable : int {
  First = 0,
  Second = 1,
};

class TxbVariant {
 public:
  // Allocates capacity bytes when it is not 0; the cell is empty.
  explicit TxbVariant(int32_t capacity = 0);
  TxbVariant(const TxbVariant& other);
  TxbVariant& operator=(const TxbVariant& other);
  TxbVariant(TxbVariant&& other) noexcept;
  TxbVariant& operator=(TxbVariant&& other) noexcept;
  virtual ~TxbVariant() = default;

  // Deep copy of data, capacity, length, kind and keep raw; nullptr clears.
  void Assign(const TxbVariant* other);
  // Frees the data; capacity, length and kind become 0. Keep raw remains.
  void Clear();
  // Makes the cell n bytes long (negative counts as 0), keeping the first bytes. Growing past
  // the capacity allocates exactly n bytes and resets the kind to Empty.
  void SetLength(int32_t n);

  void SetLogical(bool value);
  void SetRaw(const uint8_t* bytes, int32_t n);
  void SetRaw(std::string_view bytes);
  void SetDate(int32_t dayNumber);
  void SetInteger(int32_t value);
  void SetFloat(double value);
  void SetText(std::string_view text);
  // SetText, then, unless keep raw is set or weights is nullptr, every byte b becomes
  // weights[256 * which + b]. weights points to a 512-byte block (TxbWeightTable).
  void SetTextWeighted(std::string_view text, const uint8_t* weights, TxbWeightTable which);
  // Appends n bytes and makes the cell Raw; nothing happens when n is 0 or less.
  void AppendRaw(const uint8_t* bytes, int32_t n);

  bool AsLogical() const;
  int32_t AsDate() const;
  int32_t AsInteger() const;
  double AsFloat() const;
  std::string AsText() const;

  // Text operations; they do nothing on cells of other kinds.
  // Drops trailing spaces.
  void TrimSpaces();
  // Drops the trailing weights of blanks: bytes 22 and 16 (First) or 19 and 16 (Second); with
  // keep raw set, trailing spaces.
  void TrimWeights(TxbWeightTable which);
  // Every byte through a 256-byte table; nullptr means the system ANSI upper-casing.
  void Translate(const uint8_t* table);
  // Grows the text to n bytes with spaces; never shrinks.
  void PadTo(int32_t n);

  // Orders self (usually the search key) against other (usually the stored key): -1, 0 or 1,
  // or prefixResult unchanged when self is text and a proper prefix of other. matched receives
  // the number of byte positions compared for text and raw cells (the first differing one
  // included; one more than the shorter length when all are equal). table, when given, maps
  // text bytes before they are compared. Kinds must be equal, or one side Raw; otherwise
  // raises ExbTableError "Variant types mismatch for compare". An empty cell is below any
  // non-empty one; nullptr and Empty cells count as empty.
  int Compare(const TxbVariant* other, int& matched, const uint8_t* table, int prefixResult) const;
  // Compare with Float cells compared as their raw bytes.
  int CompareRawFloat(const TxbVariant* other, int& matched, const uint8_t* table,
                      int prefixResult) const;

  TxbVariantKind Kind() const { return FKind; }
  int32_t Length() const { return FLength; }
  int32_t Capacity() const { return FCapacity; }
  // nullptr while nothing is allocated.
  const uint8_t* Data() const { return FData.get(); }
  uint8_t* Data() { return FData.get(); }
  bool KeepRaw() const { return FKeepRaw; }
  void SetKeepRaw(bool value) { FKeepRaw = value; }
  // No data or length 0.
  bool IsEmpty() const { return FData == nullptr || FLength == 0; }

 private:
  std::string_view Bytes() const;
  void SetBytes(const void* bytes, int32_t n, TxbVariantKind kind);
  int32_t LeadingInt32() const;
  double LeadingDouble() const;
  TxbVariantKind CompareKind(const TxbVariant& other) const;
  int CompareBytes(const TxbVariant& other, int& matched, const uint8_t* table, bool isText,
                   int prefixResult) const;
  int CompareAs(const TxbVariant* other, int& matched, const uint8_t* table, int prefixResult,
                bool rawFloat) const;

  std::unique_ptr<uint8_t[]> FData;
  int32_t FCapacity = 0;
  int32_t FLength = 0;
  TxbVariantKind FKind = TxbVariantKind::Empty;
  bool FKeepRaw = false;
};

}  // namespace orvane
