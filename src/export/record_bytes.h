#pragma once
// Word-at-a-time scans of the bytes of text fields, for the writers that read values straight
// from record images (direct_texts.h, direct_cells.h). Text fields are long and mostly padding,
// so they are looked at eight bytes at a time (unaligned loads through memcpy).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace orvane::record_bytes {

inline constexpr uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr uint64_t kHighs = 0x8080808080808080ULL;

inline uint64_t Load64(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Nonzero when one of the eight bytes of word is 0.
inline uint64_t ZeroByte(uint64_t word) {
  return (word - kOnes) & ~word & kHighs;
}

struct TByteScan {
  bool High = false;   // a byte above 0x7F
  bool Nul = false;    // a byte 0
  bool Quote = false;  // a '"'
};

inline TByteScan ScanBytes(const uint8_t* bytes, size_t length) {
  uint64_t high = 0, nul = 0, quote = 0;
  auto scan = [&](uint64_t word) {
    high |= word;
    nul |= ZeroByte(word);
    quote |= ZeroByte(word ^ (kOnes * '"'));
  };
  if (length >= 8) {
    size_t k = 0;
    for (; k + 8 <= length; k += 8) scan(Load64(bytes + k));
    if (k < length) scan(Load64(bytes + length - 8));  // the rest, overlapping
  } else {
    for (size_t k = 0; k < length; ++k) {
      high |= bytes[k];
      nul |= bytes[k] == 0;
      quote |= bytes[k] == '"';
    }
  }
  TByteScan result;
  result.High = (high & kHighs) != 0;
  result.Nul = nul != 0;
  result.Quote = quote != 0;
  return result;
}

// length without the trailing bytes below 33 of ASCII text (no byte above 0x7F).
inline size_t WithoutTrailingControls(const uint8_t* bytes, size_t length) {
  if constexpr (std::endian::native == std::endian::little) {
    while (length >= 8) {
      // The high bit of each byte set where the byte is 33 or more; the last byte of the
      // text is the most significant one.
      const uint64_t kept = (Load64(bytes + length - 8) + kOnes * (0x80 - 33)) & kHighs;
      if (kept != 0) return length - static_cast<size_t>(std::countl_zero(kept) / 8);
      length -= 8;
    }
  }
  while (length > 0 && bytes[length - 1] < 33) --length;
  return length;
}

}  // namespace orvane::record_bytes
