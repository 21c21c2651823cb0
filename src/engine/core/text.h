#pragma once
// Text helpers shared by the engine: case conversion of ANSI and OEM table text, the byte
// classification that tells OEM from ANSI text, file-name routines and small buffer helpers.
//
// Texts are std::string values holding bytes in a code page: ANSI text in the system ANSI code
// page, OEM text in the system OEM code page (code_page.h). Case conversion is byte for byte:
// a letter whose other case is not a single byte of the same code page stays as it is.
//
// OEM case conversion: on a system whose ANSI code page is 1251 the OEM text is code page 866,
// and a fixed mapping of the 866 letters is used:
//   to lower: 0x41..0x5A +0x20, 0x80..0x8F +0x20, 0x90..0x9F +0x50, 0xF0 -> 0xF1
//   to upper: 0x61..0x7A -0x20, 0xA0..0xAF -0x20, 0xE0..0xEF -0x50, 0xF1 -> 0xF0
// On other systems an OEM letter is converted to ANSI, case-converted there and converted back;
// a byte whose character has no ANSI counterpart stays as it is.
//
// Nothing here raises.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// System ANSI case conversion.
std::string LowerText(std::string_view text);
std::string UpperText(std::string_view text);
void LowerBuffer(uint8_t* buffer, size_t n);
void UpperBuffer(uint8_t* buffer, size_t n);
inline void LowerBuffer(char* buffer, size_t n) {
  LowerBuffer(reinterpret_cast<uint8_t*>(buffer), n);
}
inline void UpperBuffer(char* buffer, size_t n) {
  UpperBuffer(reinterpret_cast<uint8_t*>(buffer), n);
}
uint8_t UpperChar(uint8_t c);

// OEM case conversion (rules above).
std::string OemLowerText(std::string_view text);
std::string OemUpperText(std::string_view text);
void OemLowerBuffer(uint8_t* buffer, size_t n);
void OemUpperBuffer(uint8_t* buffer, size_t n);
inline void OemLowerBuffer(char* buffer, size_t n) {
  OemLowerBuffer(reinterpret_cast<uint8_t*>(buffer), n);
}
inline void OemUpperBuffer(char* buffer, size_t n) {
  OemUpperBuffer(reinterpret_cast<uint8_t*>(buffer), n);
}

// Byte classes for telling OEM from ANSI text:
//   0  below 0x80 (the same in both);
//   1  an OEM letter;
//   2  an ANSI letter;
//   3  undecided (only with ANSI code page 1251: a byte of 0x80 or above that is no letter of
//      the kind 1 or 2 ranges).
// With ANSI code page 1251: 0x80..0xAF except 0xA8 -> 1 (866 letters), 0xC0..0xDF and
// 0xF2..0xFF -> 2 (1251 letters that 866 uses for box drawing and signs). With any other ANSI
// code page: 2 when the byte is a letter of the ANSI code page, otherwise 1.
int CharClass(uint8_t b);

// Over the first n bytes: 1 (OEM) or 2 (ANSI) as soon as three bytes of that class follow one
// another with no byte of class 0 or 3 between them; 3 when that never happens.
int RunTest(const uint8_t* text, size_t n);
inline int RunTest(std::string_view text) {
  return RunTest(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// The class (1 or 2) of the first byte of class 1 or 2 among the first n; 3 when there is none.
int FirstLetterTest(const uint8_t* text, size_t n);
inline int FirstLetterTest(std::string_view text) {
  return FirstLetterTest(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Whether text (a field name) should be read as OEM: the first byte of class 1 or 2 decides
// (1 -> true, 2 -> false); true when there is none.
bool LooksOem(const uint8_t* text, size_t n);
inline bool LooksOem(std::string_view text) {
  return LooksOem(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// File names are POSIX paths. The extension is the part from the last '.' of the last path
// component on; a name has one when that component contains a '.'.
//
// DefaultExt: name unchanged when it has an extension, otherwise name + extension. extension may
// be given with or without its leading '.' ("dbf" and ".dbf" both give "t.dbf" for "t").
std::string DefaultExt(std::string_view name, std::string_view extension);
// The last path component without its extension: "/data/people.dbf" -> "people".
std::string BaseName(std::string_view name);

// The number of leading bytes of text below 0x80 (ASCII), tested eight at a time: the byte
// converters copy such runs whole.
size_t AsciiPrefix(const char* text, size_t n);

// Appends c until buffer is n bytes long; a longer buffer is left as it is.
void PadText(std::string& buffer, char c, size_t n);
// Drops trailing spaces (0x20 only).
void TrimRightSpaces(std::string& buffer);
// text without leading and trailing spaces (0x20 only).
std::string_view TrimSpaces(std::string_view text);
// text without leading and trailing blanks and control characters (bytes up to 0x20).
std::string_view TrimControls(std::string_view text);

// Comparison of ANSI texts in the order a user expects from the system: signs before digits
// before letters, letters in alphabet order with accented letters beside their base letter,
// and with case only as the last difference (lower case first). Returns -1, 0 or 1.
int CompareText(std::string_view a, std::string_view b);
// The same without regard to case.
int CompareTextNoCase(std::string_view a, std::string_view b);

// The logical characters of DBF text: true is T, t, Y, y, and 0xC4, 0xE4 (Cyrillic De in code
// page 1251); false is F, f, N, n, and 0xCD, 0xED (Cyrillic En).
bool IsTrueChar(uint8_t c);
bool IsFalseChar(uint8_t c);

}  // namespace orvane
