#pragma once
// Character sets: the system ANSI and OEM code pages and conversions between code pages.
//
// xBase tables keep their text in the code page named by the table (OEM pages such as 866 or 437
// for DOS programs, ANSI pages such as 1251 or 1252 for Windows programs). The engine works on
// those bytes and converts only where text meets Unicode (the dataset boundary) or where a user
// converts a table between OEM and ANSI.
//
// Two process-wide settings stand in for the system code pages. They default from the user's
// locale (LC_ALL, LC_CTYPE, then LANG) the way Windows pairs an ANSI with an OEM page for a
// language; the program may set them at start-up.
//
// Code page N is the iconv encoding "CP<N>"; the Macintosh pages are MACINTOSH (10000),
// MAC-CYRILLIC (10007) and MAC-CENTRALEUROPE (10029). glibc has no converter for 720 (Arabic
// DOS), 10006 (Greek Macintosh), 620 (Mazovia, Polish DOS) and 867/895 (Kamenicky, Czech DOS);
// those are built in. A code page that is neither known to iconv nor built in is read as the
// ANSI code page. Code page 0 (a table without a code page mark) means the ANSI code page.
// The single-byte view of every code page is a 256-entry table built once, on first use.
//
// Nothing here raises: bytes that a code page does not define decode to U+FFFD, characters that
// a code page lacks encode as '?'.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

struct TxbCodePagePair {
  int Ansi;
  int Oem;
};

// The Windows pairing of ANSI and OEM code page for a POSIX locale name such as "ru_RU.UTF-8",
// "de_DE@euro", "zh_TW" or "C". Languages not listed in the pairing table, "C", "POSIX" and an
// empty name give 1252/437.
TxbCodePagePair CodePagesForLocale(std::string_view localeName);

// The first non-empty of LC_ALL, LC_CTYPE and LANG, or "" when none is set.
std::string UserLocaleName();

// The system code pages; until set, CodePagesForLocale(UserLocaleName()).
int AnsiCodePage();
int OemCodePage();
void SetAnsiCodePage(int codePage);
void SetOemCodePage(int codePage);

// True for the double-byte pages 932, 936, 949, 950 (and 65001, UTF-8, which is multi-byte).
bool IsMultiByteCodePage(int codePage);

// Byte -> Unicode code point for every byte of a code page, U+FFFD where a byte has no meaning
// on its own (lead bytes of double-byte pages, undefined bytes). Code page 0 = ANSI.
const std::array<char32_t, 256>& CodePageChars(int codePage);

// The byte of a single-byte code page that stands for c, or -1 when there is none.
int CodePageByte(char32_t c, int codePage);

// Table text -> UTF-8. Undecodable bytes (and truncated double-byte sequences) become U+FFFD.
std::string DecodeToUtf8(std::string_view bytes, int codePage);

// UTF-8 -> table text. Characters the code page lacks, and invalid UTF-8, become '?'.
std::string EncodeFromUtf8(std::string_view utf8, int codePage);

// Byte-wise conversions between the system OEM and ANSI code pages (n bytes; src and dst may be
// the same buffer). Bytes below 0x80 are copied; a character without a counterpart becomes a
// look-alike (BestFitChar) or '?'.
void OemToAnsi(const uint8_t* src, uint8_t* dst, size_t n);
void AnsiToOem(const uint8_t* src, uint8_t* dst, size_t n);

}  // namespace orvane
