/*
 * Converts text case through 256-entry byte tables built from the ANSI and OEM code pages, and
 * compares text by collation weights. It also guesses whether bytes are OEM or ANSI text, and
 * provides file-name and trimming helpers. The case tables are static caches, rebuilt when the
 * current code page differs from the one they were built for. The Buffer functions map bytes in
 * place through MapBuffer, and the Text functions copy the text first.
 */
#include "engine/core/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "engine/core/code_page.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

using TxbByteMap = std::array<uint8_t, 256>;

struct TxbCaseTables {
  TxbByteMap Upper{};
  TxbByteMap Lower{};
};

// Byte b's case counterpart within codePage, or b when there is no single-byte counterpart.
uint8_t CaseByte(uint8_t b, int codePage, bool upper) {
  // For b = 0x61 on a page with ASCII there, c is 'a', the mapped character is 'A' and the result
  // is 0x41; when the page lacks the case partner, b stays unchanged.
  const char32_t c = CodePageChars(codePage)[b];
  if (c == kReplacementChar) return b;
  const char32_t mapped = upper ? UnicodeUpper(c) : UnicodeLower(c);
  if (mapped == c) return b;
  const int byte = CodePageByte(mapped, codePage);
  return byte < 0 ? b : static_cast<uint8_t>(byte);
}

const TxbCaseTables& AnsiCaseTables() {
  static int builtFor = -1;
  static TxbCaseTables tables;
  const int ansi = AnsiCodePage();
  // All 512 entries are built only on the first call and again after AnsiCodePage changes.
  if (builtFor != ansi) {
    for (int b = 0; b < 256; ++b) {
      tables.Upper[b] = CaseByte(static_cast<uint8_t>(b), ansi, true);
      tables.Lower[b] = CaseByte(static_cast<uint8_t>(b), ansi, false);
    }
    builtFor = ansi;
  }
  return tables;
}

// OEM byte -> ANSI byte -> case-converted ANSI byte -> OEM byte, kept only when both
// conversions are exact (no look-alike, no '?').
uint8_t OemCaseByte(uint8_t b, bool upper) {
  // Bytes below 0x80 are mapped on the OEM page itself, without the round trip through ANSI.
  if (b < 0x80) return CaseByte(b, OemCodePage(), upper);
  const char32_t c = CodePageChars(OemCodePage())[b];
  const int ansiByte = CodePageByte(c, AnsiCodePage());
  // A byte with no ANSI counterpart keeps its value, and so does one whose case partner has no OEM
  // byte.
  if (c == kReplacementChar || ansiByte < 0) return b;
  const TxbCaseTables& ansi = AnsiCaseTables();
  const uint8_t mapped = (upper ? ansi.Upper : ansi.Lower)[ansiByte];
  const int oemByte = CodePageByte(CodePageChars(AnsiCodePage())[mapped], OemCodePage());
  return oemByte < 0 ? b : static_cast<uint8_t>(oemByte);
}

uint8_t Oem866Upper(uint8_t b) {
  // 0x61–0x7A and 0xA0–0xAF move down to 0x41–0x5A and 0x80–0x8F, 0xE0–0xEF move down by 0x50 to
  // 0x90–0x9F, and 0xF1 becomes 0xF0. Oem866Lower reverses each of these ranges.
  if ((b >= 0x61 && b <= 0x7A) || (b >= 0xA0 && b <= 0xAF)) return b - 0x20;
  if (b >= 0xE0 && b <= 0xEF) return b - 0x50;
  return b == 0xF1 ? 0xF0 : b;
}

uint8_t Oem866Lower(uint8_t b) {
  if ((b >= 0x41 && b <= 0x5A) || (b >= 0x80 && b <= 0x8F)) return b + 0x20;
  if (b >= 0x90 && b <= 0x9F) return b + 0x50;
  return b == 0xF0 ? 0xF1 : b;
}

const TxbCaseTables& OemCaseTables() {
  static int builtForAnsi = -1;
  static int builtForOem = -1;
  static TxbCaseTables tables;
  const int ansi = AnsiCodePage();
  const int oem = OemCodePage();
  if (builtForAnsi != ansi || builtForOem != oem) {
    for (int i = 0; i < 256; ++i) {
      const auto b = static_cast<uint8_t>(i);
      // With ANSI page 1251 the fixed tables are used, whatever the OEM page is; otherwise each
      // byte goes through OemCaseByte.
      tables.Upper[i] = ansi == 1251 ? Oem866Upper(b) : OemCaseByte(b, true);
      tables.Lower[i] = ansi == 1251 ? Oem866Lower(b) : OemCaseByte(b, false);
    }
    builtForAnsi = ansi;
    builtForOem = oem;
  }
  return tables;
}

// Maps every character byte through map. On a double-byte code page a lead byte (one that has no
// meaning on its own) and the byte after it are left alone: trail bytes may look like ASCII.
void MapBuffer(uint8_t* buffer, size_t n, const TxbByteMap& map, int codePage) {
  if (!IsMultiByteCodePage(codePage)) {
    for (size_t i = 0; i < n; ++i) buffer[i] = map[buffer[i]];
    return;
  }
  const std::array<char32_t, 256>& chars = CodePageChars(codePage);
  for (size_t i = 0; i < n; ++i) {
    // A high byte that the page leaves undefined is taken as a lead byte, so it and the next byte
    // are skipped. A lead byte at the very end simply ends the loop.
    if (buffer[i] >= 0x80 && chars[buffer[i]] == kReplacementChar) {
      ++i;
    } else {
      buffer[i] = map[buffer[i]];
    }
  }
}

std::string MapText(std::string_view text, void (*convert)(uint8_t*, size_t)) {
  std::string result(text);
  convert(reinterpret_cast<uint8_t*>(result.data()), result.size());
  return result;
}

// Collation weights of one character: signs, then digits, then letters by their base letter
// (level 1); the accent (level 2); the case, lower before upper (level 3).
struct TxbWeights {
  uint32_t Primary;
  char32_t Secondary;
  int Tertiary;
};

TxbWeights WeightsOf(char32_t c) {
  const char32_t lower = UnicodeLower(c);
  // Tertiary is 1 for a character that changes when lower-cased, so lower case sorts first.
  const int tertiary = lower != c ? 1 : 0;
  // Digits carry 1 << 24 and letters 2 << 24, while other characters weigh their own code point,
  // which is below 1 << 24. So signs sort before digits, and digits before letters.
  if (c >= '0' && c <= '9') return {(1u << 24) | c, lower, tertiary};
  if (!UnicodeIsAlpha(c)) return {c, lower, tertiary};
  // Cyrillic io follows ie, as in the Russian alphabet.
  const uint32_t base = lower == 0x0451 ? 0x0435 * 2 + 1 : UnicodeBaseLetter(lower) * 2;
  return {(2u << 24) | base, lower, tertiary};
}

int Sign(long long value) {
  return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

int CompareWeighted(std::string_view a, std::string_view b, bool withCase) {
  const std::array<char32_t, 256>& chars = CodePageChars(AnsiCodePage());
  auto weigh = [&chars](std::string_view text) {
    std::vector<TxbWeights> weights;
    weights.reserve(text.size());
    for (char byte : text) weights.push_back(WeightsOf(chars[static_cast<uint8_t>(byte)]));
    return weights;
  };
  const std::vector<TxbWeights> wa = weigh(a);
  const std::vector<TxbWeights> wb = weigh(b);
  const size_t common = std::min(wa.size(), wb.size());
  // Level 1 is compared over the whole common length before anything else, so "ab" < "AC" even
  // with case.
  for (size_t i = 0; i < common; ++i) {
    if (wa[i].Primary != wb[i].Primary) return wa[i].Primary < wb[i].Primary ? -1 : 1;
  }
  // Length decides before accents and case: a shorter string that matches on level 1 sorts first,
  // so "a" < "Ab".
  if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
  for (size_t i = 0; i < common; ++i) {
    if (wa[i].Secondary != wb[i].Secondary) return wa[i].Secondary < wb[i].Secondary ? -1 : 1;
  }
  // Without case, "abc" and "ABC" compare equal. With case, the first differing tertiary weight
  // decides, so "abc" sorts before "Abc".
  if (!withCase) return 0;
  for (size_t i = 0; i < common; ++i) {
    if (wa[i].Tertiary != wb[i].Tertiary) return Sign(wa[i].Tertiary - wb[i].Tertiary);
  }
  return 0;
}

size_t LastComponentStart(std::string_view name) {
  const size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Position of the extension's '.', or npos when the last component has none.
size_t ExtensionStart(std::string_view name) {
  const size_t dot = name.rfind('.');
  // A dot in a folder name is not an extension: "dir.d/file" has none.
  if (dot == std::string_view::npos || dot < LastComponentStart(name)) return std::string::npos;
  return dot;
}

}  // namespace

std::string LowerText(std::string_view text) {
  return MapText(text, LowerBuffer);
}

std::string UpperText(std::string_view text) {
  return MapText(text, UpperBuffer);
}

void LowerBuffer(uint8_t* buffer, size_t n) {
  MapBuffer(buffer, n, AnsiCaseTables().Lower, AnsiCodePage());
}

void UpperBuffer(uint8_t* buffer, size_t n) {
  MapBuffer(buffer, n, AnsiCaseTables().Upper, AnsiCodePage());
}

uint8_t UpperChar(uint8_t c) {
  return AnsiCaseTables().Upper[c];
}

std::string OemLowerText(std::string_view text) {
  return MapText(text, OemLowerBuffer);
}

std::string OemUpperText(std::string_view text) {
  return MapText(text, OemUpperBuffer);
}

void OemLowerBuffer(uint8_t* buffer, size_t n) {
  MapBuffer(buffer, n, OemCaseTables().Lower, OemCodePage());
}

void OemUpperBuffer(uint8_t* buffer, size_t n) {
  MapBuffer(buffer, n, OemCaseTables().Upper, OemCodePage());
}

int CharClass(uint8_t b) {
  if (b < 0x80) return 0;
  // Class 0 is ASCII. Under 1251 fixed byte ranges give classes 1, 2 and 3. On other pages a high
  // byte is class 2 when the ANSI page holds a letter there, and class 1 otherwise.
  if (AnsiCodePage() == 1251) {
    if (b <= 0xAF && b != 0xA8) return 1;
    if ((b >= 0xC0 && b <= 0xDF) || b >= 0xF2) return 2;
    return 3;
  }
  return UnicodeIsAlpha(CodePageChars(AnsiCodePage())[b]) ? 2 : 1;
}

int RunTest(const uint8_t* text, size_t n) {
  int oemRun = 0;
  int ansiRun = 0;
  // Returns 1 at the third class-1 byte and 2 at the third class-2 byte of a run. ASCII and
  // class-3 bytes reset both counts, but a byte of one class does not reset the other's count.
  for (size_t i = 0; i < n; ++i) {
    switch (CharClass(text[i])) {
      case 1:
        if (oemRun == 2) return 1;
        ++oemRun;
        break;
      case 2:
        if (ansiRun == 2) return 2;
        ++ansiRun;
        break;
      default:
        oemRun = 0;
        ansiRun = 0;
        break;
    }
  }
  return 3;
}

int FirstLetterTest(const uint8_t* text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const int kind = CharClass(text[i]);
    // The first byte of class 1 or 2 decides; the result is 3 when there is none.
    if (kind == 1 || kind == 2) return kind;
  }
  return 3;
}

bool LooksOem(const uint8_t* text, size_t n) {
  // Text with no byte of class 1 or 2 also counts as OEM.
  return FirstLetterTest(text, n) != 2;
}

std::string DefaultExt(std::string_view name, std::string_view extension) {
  std::string result(name);
  // Any existing extension is kept, even a bare trailing dot as in "file.". "file" with "dbf" or
  // ".dbf" gives "file.dbf".
  if (ExtensionStart(name) != std::string::npos) return result;
  if (!extension.empty() && extension.front() != '.') result += '.';
  result += extension;
  return result;
}

std::string BaseName(std::string_view name) {
  const size_t start = LastComponentStart(name);
  const size_t dot = ExtensionStart(name);
  // "/a/b.dbf" gives "b", and so does "/a/b".
  return std::string(
      name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
}

std::string_view TrimSpaces(std::string_view text) {
  const size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::string_view TrimControls(std::string_view text) {
  // Every byte up to 0x20 counts as blank, tabs and CR included. Bytes from 0x80 up are kept
  // because the test is unsigned.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

void PadText(std::string& buffer, char c, size_t n) {
  if (buffer.size() < n) buffer.append(n - buffer.size(), c);
}

void TrimRightSpaces(std::string& buffer) {
  const size_t last = buffer.find_last_not_of(' ');
  buffer.erase(last == std::string::npos ? 0 : last + 1);
}

int CompareText(std::string_view a, std::string_view b) {
  return CompareWeighted(a, b, true);
}

int CompareTextNoCase(std::string_view a, std::string_view b) {
  return CompareWeighted(a, b, false);
}

bool IsTrueChar(uint8_t c) {
  return c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == 0xC4 || c == 0xE4;
}

bool IsFalseChar(uint8_t c) {
  return c == 'F' || c == 'f' || c == 'N' || c == 'n' || c == 0xCD || c == 0xED;
}

size_t AsciiPrefix(const char* text, size_t n) {
  size_t i = 0;
  // Checks eight bytes at a time, and the byte loop then finds the exact position. With the first
  // high byte at index 5, the first word breaks at i = 0 and the byte loop stops at 5.
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, text + i, sizeof word);
    if ((word & 0x8080808080808080ull) != 0) break;
  }
  while (i < n && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace orvane
