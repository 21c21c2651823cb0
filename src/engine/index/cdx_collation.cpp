/*
 * Turns collation names into TxbCollation values and back, and builds the byte strings that
 * compact index keys are compared by. GeneralKey maps text through constant weight tables into
 * primary weights followed by the nonzero secondary weights. CdxNumberKey and CdxIntegerKey turn
 * numbers into big-endian strings whose plain byte order matches numeric order, dropping trailing
 * zero bytes, and the FromKey functions reverse them. All tables are constant, and no function
 * keeps state.
 */
#include "engine/index/cdx_collation.h"

#include <cstring>

#include "engine/core/bytes.h"

namespace orvane {

namespace {

// GENERAL primary weights by character code (code page 1252).
constexpr uint8_t kGeneralPrimary[256] = {
    16,  16,  16,  16,  16,  16,  16,  16,  16,  17,  16,  16,  16,  16,  16,  16,   // 0
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 16
    17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,  32,   // 32
    86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  33,  34,  35,  36,  37,  38,   // 48
    39,  96,  97,  98,  100, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 114,  // 64
    115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 40,  41,  42,  43,  44,   // 80
    45,  96,  97,  98,  100, 102, 103, 104, 105, 106, 107, 108, 109, 111, 112, 114,  // 96
    115, 116, 117, 118, 119, 120, 122, 123, 124, 125, 126, 46,  47,  48,  49,  16,   // 112
    16,  16,  24,  50,  19,  51,  52,  53,  54,  55,  118, 24,  0,   16,  16,  16,   // 128
    16,  24,  24,  19,  19,  56,  30,  30,  57,  58,  118, 24,  0,   16,  16,  125,  // 144
    32,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  19,  69,  30,  70,  71,   // 160
    72,  73,  88,  89,  74,  75,  76,  77,  78,  87,  79,  19,  80,  81,  82,  83,   // 176
    96,  96,  96,  96,  96,  96,  6,   98,  102, 102, 102, 102, 106, 106, 106, 106,  // 192
    101, 112, 114, 114, 114, 114, 114, 84,  129, 120, 120, 120, 120, 125, 18,  12,   // 208
    96,  96,  96,  96,  96,  96,  6,   98,  102, 102, 102, 102, 106, 106, 106, 106,  // 224
    101, 112, 114, 114, 114, 114, 114, 85,  129, 120, 120, 120, 120, 125, 18,  125,  // 240
};

// GENERAL secondary weights: 0 none, 128 take the two of the expansion record.
constexpr uint8_t kGeneralSecondary[256] = {
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 0
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 16
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 32
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 48
    0,  32, 0,  32, 0,  32, 0,   0,  0,  32, 0,  0,  0,   0,  32,  32,   // 64
    0,  0,  0,  32, 0,  32, 0,   0,  0,  32, 0,  0,  0,   0,  0,   0,    // 80
    0,  32, 0,  32, 0,  32, 0,   0,  0,  32, 0,  0,  0,   0,  32,  32,   // 96
    0,  0,  0,  32, 0,  32, 0,   0,  0,  32, 0,  0,  0,   0,  0,   0,    // 112
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  40, 0,  128, 0,  0,   0,    // 128
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  40, 0,  128, 0,  0,   36,   // 144
    33, 0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 160
    0,  0,  0,  0,  0,  0,  0,   0,  0,  0,  0,  0,  0,   0,  0,   0,    // 176
    34, 33, 35, 37, 36, 38, 128, 39, 34, 33, 35, 36, 34,  33, 35,  36,   // 192
    0,  37, 34, 33, 35, 37, 36,  0,  0,  34, 33, 35, 36,  33, 128, 128,  // 208
    34, 33, 35, 37, 36, 38, 128, 39, 34, 33, 35, 36, 34,  33, 35,  36,   // 224
    0,  37, 34, 33, 35, 37, 36,  0,  0,  34, 33, 35, 36,  33, 128, 36,   // 240
};

// Characters that sort as two letters, by their primary weight.
struct TxbExpansion {
  // Value in kGeneralPrimary that marks a character as expanding.
  uint8_t Primary;
  // Primary weight written first in place of the marking weight.
  uint8_t First;
  // Secondary added for the first half when the character's secondary is 128; 0 adds none.
  uint8_t FirstSecondary;
  // Primary weight written second.
  uint8_t Second;
  uint8_t SecondSecondary;
};
// GeneralKey scans every entry for each character and keeps the last one whose Primary matches; no
// two entries here share one.
constexpr TxbExpansion kExpansions[] = {
    {0, 114, 32, 102, 32},   // OE
    {6, 96, 32, 102, 32},    // AE
    {12, 118, 32, 118, 32},  // SS
    {18, 119, 0, 105, 0},    // TH
};

// RUSSIAN weights for ANSI text (1251), then for OEM text (866).
constexpr uint8_t kRussianWeights[512] = {
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 0
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 16
    22,  24,  25,  26,  27,  28,  29,  17,  30,  31,  32,  59,  33,  18,  34,  35,   // 32
    80,  81,  82,  83,  84,  85,  86,  87,  88,  89,  36,  37,  60,  61,  62,  38,   // 48
    39,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 106,  // 64
    107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 118, 40,  41,  42,  43,  44,   // 80
    45,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 106,  // 96
    107, 108, 109, 110, 111, 113, 114, 115, 116, 117, 118, 46,  47,  48,  49,  16,   // 112
    148, 125, 16,  125, 16,  16,  16,  16,  16,  16,  142, 16,  139, 136, 151, 149,  // 128
    148, 16,  16,  16,  16,  16,  16,  16,  16,  16,  142, 16,  139, 136, 151, 149,  // 144
    16,  16,  16,  16,  16,  16,  16,  16,  128, 16,  16,  16,  16,  16,  16,  16,   // 160
    16,  16,  156, 156, 16,  16,  16,  16,  128, 105, 16,  16,  16,  124, 124, 16,   // 176
    119, 120, 121, 122, 123, 126, 129, 130, 132, 135, 137, 138, 140, 141, 143, 144,  // 192
    145, 146, 147, 150, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 164,  // 208
    119, 120, 121, 122, 123, 126, 129, 130, 132, 135, 137, 138, 140, 141, 143, 144,  // 224
    145, 146, 147, 150, 152, 153, 154, 155, 157, 158, 159, 160, 161, 162, 163, 164,  // 240
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 0
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 16
    19,  21,  22,  23,  24,  25,  26,  17,  27,  28,  29,  47,  30,  18,  31,  32,   // 32
    105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 33,  34,  49,  50,  51,  35,   // 48
    36,  116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131,  // 64
    132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 37,  38,  39,  40,  41,   // 80
    42,  116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 131,  // 96
    132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 43,  33,  45,  46,  16,   // 112
    143, 144, 145, 146, 147, 148, 151, 152, 153, 155, 156, 157, 158, 159, 160, 161,  // 128
    162, 163, 164, 165, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,  // 144
    143, 144, 145, 146, 147, 148, 151, 152, 153, 155, 156, 157, 158, 159, 160, 161,  // 160
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 176
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 192
    16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  16,   // 208
    162, 163, 164, 165, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178,  // 224
    150, 150, 16,  16,  16,  16,  16,  16,  16,  16,  16,  16,  130, 16,  16,  16,   // 240
};

// Only ASCII a-z in a is upper-cased; b is compared as given, so it must already be upper case.
// Lengths must match exactly.
bool EqualNoCase(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

// Trailing blanks and NULs are dropped first, so a padded stored name still matches. An empty or
// all-blank name means MACHINE, and a name matching none gives Unknown.
TxbCollation CollationFromName(std::string_view name) {
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.remove_suffix(1);
  if (name.empty() || EqualNoCase(name, "MACHINE")) return TxbCollation::Machine;
  if (EqualNoCase(name, "GENERAL")) return TxbCollation::General;
  if (EqualNoCase(name, "RUSSIAN")) return TxbCollation::Russian;
  return TxbCollation::Unknown;
}

// Unknown and any other value give an empty string.
const char* CollationName(TxbCollation collation) {
  switch (collation) {
    case TxbCollation::Machine:
      return "MACHINE";
    case TxbCollation::General:
      return "GENERAL";
    case TxbCollation::Russian:
      return "RUSSIAN";
    default:
      return "";
  }
}

// Pointer to all 512 bytes; the OEM half starts 256 bytes in.
const uint8_t* RussianWeights() {
  return kRussianWeights;
}

// Each character adds one primary weight, or two when its primary marks an expansion, plus at most
// two secondary bytes. Secondaries are stored OR 0xF0 and trailing 0xF0 bytes are dropped. A
// character with primary 96 and secondary 32 gives the key 96 alone, while secondary 33 gives 96
// then 0xF1.
void GeneralKey(std::string_view text, TxbVariant& out) {
  uint8_t primary[512];
  uint8_t secondary[512];
  int p = 0;
  int s = 0;
  for (char ch : text) {
    // Stops when either buffer might not take two more bytes. Each part then holds at most 512
    // bytes and both fit key together; longer text is cut.
    if (p + 2 > 512 || s + 2 > 512) break;
    const uint8_t c = static_cast<uint8_t>(ch);
    const uint8_t weight = kGeneralPrimary[c];
    const TxbExpansion* expansion = nullptr;
    for (const TxbExpansion& e : kExpansions)
      if (e.Primary == weight) expansion = &e;
    if (expansion != nullptr) {
      primary[p++] = expansion->First;
      primary[p++] = expansion->Second;
    } else {
      primary[p++] = weight;
    }
    const uint8_t second = kGeneralSecondary[c];
    // 128 with an expansion takes the expansion's two secondaries, each only if nonzero. 128
    // without an expansion adds nothing, and neither does 0.
    if (second == 128 && expansion != nullptr) {
      if (expansion->FirstSecondary != 0) secondary[s++] = expansion->FirstSecondary | 0xF0;
      if (expansion->SecondSecondary != 0) secondary[s++] = expansion->SecondSecondary | 0xF0;
    } else if (second != 0 && second != 128) {
      secondary[s++] = second | 0xF0;
    }
  }
  while (s > 0 && secondary[s - 1] == 0xF0) --s;
  uint8_t key[1024];
  std::memcpy(key, primary, static_cast<size_t>(p));
  std::memcpy(key + p, secondary, static_cast<size_t>(s));
  out.SetRaw(key, p + s);
}

void CdxNumberKey(double value, TxbVariant& out) {
  if (value == 0) value = 0;  // -0 is stored as 0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  // Negative values have every bit inverted and the others get the sign bit set, so the unsigned
  // patterns rise with the value: 1.0 (0x3FF0000000000000) becomes 0xBFF0000000000000, while -1.0
  // becomes 0x400FFFFFFFFFFFFF.
  bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
  uint8_t key[8];
  PutBE32(key, static_cast<uint32_t>(bits >> 32));
  PutBE32(key + 4, static_cast<uint32_t>(bits));
  // Trailing zero bytes are dropped and CdxNumberFromKey puts them back, so 1.0 is stored as the
  // two bytes BF F0.
  int length = 8;
  while (length > 0 && key[length - 1] == 0) --length;
  out.SetRaw(key, length);
}

double CdxNumberFromKey(const uint8_t* bytes, int length) {
  // Missing bytes read as the dropped zeros; bytes past 8 are ignored.
  uint8_t key[8] = {};
  if (length > 8) length = 8;
  if (length > 0) std::memcpy(key, bytes, static_cast<size_t>(length));
  uint64_t bits = (static_cast<uint64_t>(GetBE32(key)) << 32) | GetBE32(key + 4);
  // Reverses the mapping: a set top bit means a non-negative value, whose sign bit is cleared;
  // otherwise every bit was inverted.
  bits = (bits >> 63) != 0 ? bits & ~(uint64_t{1} << 63) : ~bits;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void CdxIntegerKey(int32_t value, TxbVariant& out) {
  uint8_t key[4];
  // Flipping the sign bit orders the big-endian bytes like the signed values: -1 becomes 7F FF FF
  // FF, 0 becomes 80 00 00 00, and 1 becomes 80 00 00 01.
  PutBE32(key, static_cast<uint32_t>(value) ^ 0x80000000u);
  // At least one byte is kept. 0 is stored as the single byte 80, and INT_MIN, whose bytes are all
  // zero, as a single 00.
  int length = 4;
  while (length > 1 && key[length - 1] == 0) --length;
  out.SetRaw(key, length);
}

int32_t CdxIntegerFromKey(const uint8_t* bytes, int length) {
  // Short keys are padded with zeros, so the single byte 80 reads back as 0.
  uint8_t key[4] = {};
  if (length > 4) length = 4;
  if (length > 0) std::memcpy(key, bytes, static_cast<size_t>(length));
  return static_cast<int32_t>(GetBE32(key) ^ 0x80000000u);
}

}  // namespace orvane
