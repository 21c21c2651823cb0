/*
 * Converts text between code pages and UTF-8, picks the default ANSI and OEM code pages from the
 * locale environment, and maps bytes between the OEM and ANSI pages. Each single-byte page uses a
 * 256-entry table built once on first use, either from iconv, from built-in tables for pages iconv
 * lacks, or from code page 437 with national letters patched in. The reverse map keeps the lowest
 * byte for each character. Multi-byte pages (932, 936, 949, 950 and UTF-8) go through iconv
 * directly, using descriptors cached per direction. A code page of 0 or less means the current
 * ANSI page, and the OEM-ANSI byte maps are rebuilt whenever either page has changed.
 */
#include "engine/core/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

#include "engine/core/text.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

// ---------------------------------------------------------------------------------------------
// Default code pages

struct TxbLanguagePages {
  std::string_view Language;
  TxbCodePagePair Pages;
};

// Language codes with their (ANSI, OEM) pair; CodePagesForLocale compares only the part of the
// locale name before '_', '.' or '@'.
constexpr TxbLanguagePages kLanguagePages[] = {
    {"ru", {1251, 866}}, {"uk", {1251, 866}}, {"be", {1251, 866}}, {"bg", {1251, 866}},
    {"sr", {1251, 866}}, {"kk", {1251, 866}}, {"pl", {1250, 852}}, {"cs", {1250, 852}},
    {"sk", {1250, 852}}, {"hu", {1250, 852}}, {"hr", {1250, 852}}, {"ro", {1250, 852}},
    {"sl", {1250, 852}}, {"el", {1253, 737}}, {"tr", {1254, 857}}, {"he", {1255, 862}},
    {"ar", {1256, 720}}, {"lt", {1257, 775}}, {"lv", {1257, 775}}, {"et", {1257, 775}},
    {"ja", {932, 932}},  {"ko", {949, 949}},  {"th", {874, 874}},  {"de", {1252, 850}},
    {"fr", {1252, 850}}, {"es", {1252, 850}}, {"it", {1252, 850}}, {"pt", {1252, 850}},
    {"nl", {1252, 850}}, {"da", {1252, 850}}, {"sv", {1252, 850}}, {"no", {1252, 850}},
    {"nb", {1252, 850}}, {"nn", {1252, 850}}, {"fi", {1252, 850}}, {"is", {1252, 850}},
    {"fo", {1252, 850}},
};

// Used for any language not in the table, including the C locale and an empty name.
constexpr TxbCodePagePair kDefaultPages = {1252, 437};

struct TxbSystemPages {
  std::optional<int> Ansi;
  std::optional<int> Oem;
};

// Both pages stay unset until first asked for or set; once filled, they are not read from the
// environment again.
TxbSystemPages& SystemPages() {
  static TxbSystemPages pages;
  return pages;
}

// ---------------------------------------------------------------------------------------------
// Built-in tables for code pages that glibc's iconv lacks: the characters of bytes 0x80..0xFF.

constexpr char32_t kCp720High[128] = {
    0x0080, 0x0081, 0x00E9, 0x00E2, 0x0084, 0x00E0, 0x0086, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x008D, 0x008E, 0x008F, 0x0090, 0x0651, 0x0652, 0x00F4, 0x00A4, 0x0640, 0x00FB, 0x00F9,
    0x0621, 0x0622, 0x0623, 0x0624, 0x00A3, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B,
    0x062C, 0x062D, 0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0636, 0x0637, 0x0638, 0x0639, 0x063A, 0x0641, 0x00B5, 0x0642, 0x0643, 0x0644, 0x0645, 0x0646,
    0x0647, 0x0648, 0x0649, 0x064A, 0x2261, 0x064B, 0x064C, 0x064D, 0x064E, 0x064F, 0x0650, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// A high half for FillBuiltIn, indexed by the byte minus 0x80.
constexpr char32_t kMacGreekHigh[128] = {
    0x00C4, 0x00B9, 0x00B2, 0x00C9, 0x00B3, 0x00D6, 0x00DC, 0x0385, 0x00E0, 0x00E2, 0x00E4, 0x0384,
    0x00A8, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00A3, 0x2122, 0x00EE, 0x00EF, 0x2022, 0x00BD,
    0x2030, 0x00F4, 0x00F6, 0x00A6, 0x20AC, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x0393, 0x0394, 0x0398,
    0x039B, 0x039E, 0x03A0, 0x00DF, 0x00AE, 0x00A9, 0x03A3, 0x03AA, 0x00A7, 0x2260, 0x00B0, 0x00B7,
    0x0391, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x0392, 0x0395, 0x0396, 0x0397, 0x0399, 0x039A, 0x039C,
    0x03A6, 0x03AB, 0x03A8, 0x03A9, 0x03AC, 0x039D, 0x00AC, 0x039F, 0x03A1, 0x2248, 0x03A4, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x03A5, 0x03A7, 0x0386, 0x0388, 0x0153, 0x2013, 0x2015, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x0389, 0x038A, 0x038C, 0x038E, 0x03AD, 0x03AE, 0x03AF, 0x03CC, 0x038F,
    0x03CD, 0x03B1, 0x03B2, 0x03C8, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03BE, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03CE, 0x03C1, 0x03C3, 0x03C4, 0x03B8, 0x03C9, 0x03C2,
    0x03C7, 0x03C5, 0x03B6, 0x03CA, 0x03CB, 0x0390, 0x03B0, 0x00AD,
};

// One byte position that differs from code page 437, with the character it holds instead.
struct TxbByteChar {
  uint8_t Byte;
  char32_t Char;
};

// Mazovia and Kamenicky are code page 437 with national letters in place of some of its
// accented Latin letters and signs; these are the positions that differ.
constexpr TxbByteChar kMazoviaLetters[] = {
    {0x86, 0x0105}, {0x8D, 0x0107}, {0x8F, 0x0104}, {0x90, 0x0118}, {0x91, 0x0119}, {0x92, 0x0142},
    {0x95, 0x0106}, {0x98, 0x015A}, {0x9C, 0x0141}, {0x9E, 0x015B}, {0xA0, 0x0179}, {0xA1, 0x017B},
    {0xA3, 0x00D3}, {0xA4, 0x0144}, {0xA5, 0x0143}, {0xA6, 0x017A}, {0xA7, 0x017C},
};

// FillChars uses this list for both 867 and 895.
constexpr TxbByteChar kKamenickyLetters[] = {
    {0x80, 0x010C}, {0x83, 0x010F}, {0x85, 0x010E}, {0x86, 0x0164}, {0x87, 0x010D}, {0x88, 0x011B},
    {0x89, 0x011A}, {0x8A, 0x0139}, {0x8B, 0x00CD}, {0x8C, 0x013E}, {0x8D, 0x013A}, {0x8F, 0x00C1},
    {0x91, 0x017E}, {0x92, 0x017D}, {0x95, 0x00D3}, {0x96, 0x016F}, {0x97, 0x00DA}, {0x98, 0x00FD},
    {0x9B, 0x0160}, {0x9C, 0x013D}, {0x9D, 0x00DD}, {0x9E, 0x0158}, {0x9F, 0x0165}, {0xA4, 0x0148},
    {0xA5, 0x0147}, {0xA6, 0x016E}, {0xA7, 0x00D4}, {0xA8, 0x0161}, {0xA9, 0x0159}, {0xAA, 0x0155},
    {0xAB, 0x0154}, {0xAC, 0x00BC}, {0xAD, 0x00A7},
};

// ---------------------------------------------------------------------------------------------
// iconv

std::string IconvName(int codePage) {
  // Pages with iconv names of their own are listed; any other number becomes "CP" followed by it,
  // so 1251 asks iconv for "CP1251".
  switch (codePage) {
    case 10000:
      return "MACINTOSH";
    case 10007:
      return "MAC-CYRILLIC";
    case 10029:
      return "MAC-CENTRALEUROPE";
    case 65001:
      return "UTF-8";
    default:
      return "CP" + std::to_string(codePage);
  }
}

// One conversion descriptor per direction, opened on first use and kept for the process.
class TxbIconv {
 public:
  // iconv_open answers (iconv_t)-1 when it does not know either name; Valid checks for that, and
  // the destructor closes only a real descriptor.
  TxbIconv(const std::string& to, const std::string& from)
      : FHandle(iconv_open(to.c_str(), from.c_str())) {}
  ~TxbIconv() {
    if (Valid()) iconv_close(FHandle);
  }
  TxbIconv(const TxbIconv&) = delete;
  TxbIconv& operator=(const TxbIconv&) = delete;

  bool Valid() const { return FHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as possible; returns (size_t)-1 with errno set as iconv does.
  size_t Convert(const char*& in, size_t& inLeft, char*& out, size_t& outLeft) {
    // iconv takes a non-const input pointer; the advanced position is handed back through in.
    char* input = const_cast<char*>(in);
    const size_t result = iconv(FHandle, &input, &inLeft, &out, &outLeft);
    in = input;
    return result;
  }
  // Null buffers return the descriptor to its initial shift state and drop anything left from an
  // earlier conversion.
  void Reset() { iconv(FHandle, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t FHandle;
};

// Descriptors are cached per (to, from) pair for the life of the process, including ones that
// failed to open, which then keep answering nullptr; each caller gets a reset descriptor.
TxbIconv* Converter(const std::string& to, const std::string& from) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<TxbIconv>> converters;
  auto& slot = converters[{to, from}];
  if (!slot) slot = std::make_unique<TxbIconv>(to, from);
  if (!slot->Valid()) return nullptr;
  slot->Reset();
  return slot.get();
}

// ---------------------------------------------------------------------------------------------
// Byte tables

struct TxbCharTable {
  // Chars maps a byte to its character; Bytes maps back and leaves out the replacement character.
  std::array<char32_t, 256> Chars{};
  bool AsciiSame = false;                       // bytes below 0x80 are the ASCII characters
  std::unordered_map<char32_t, uint8_t> Bytes;  // lowest byte for each character
};

// 0 and negative numbers stand for the current ANSI page.
int ResolveCodePage(int codePage) {
  return codePage <= 0 ? AnsiCodePage() : codePage;
}

// Converts each byte on its own after a reset. A byte counts only when it is wholly consumed and
// yields exactly one 4-byte little-endian UTF-32 unit; otherwise it gets the replacement
// character. The top byte is left out because Unicode values fit in three bytes. Returns false
// only when iconv does not know the page.
bool FillFromIconv(int codePage, std::array<char32_t, 256>& chars) {
  TxbIconv* cd = Converter("UTF-32LE", IconvName(codePage));
  if (cd == nullptr) return false;
  for (int b = 0; b < 256; ++b) {
    cd->Reset();
    const char byte = static_cast<char>(b);
    const char* in = &byte;
    size_t inLeft = 1;
    uint8_t utf32[4] = {};
    char* out = reinterpret_cast<char*>(utf32);
    size_t outLeft = sizeof utf32;
    const bool ok = cd->Convert(in, inLeft, out, outLeft) != static_cast<size_t>(-1) &&
                    inLeft == 0 && outLeft == 0;
    chars[b] = ok ? static_cast<char32_t>(utf32[0] | (utf32[1] << 8) | (utf32[2] << 16))
                  : kReplacementChar;
  }
  return true;
}

// Bytes below 0x80 map to the same ASCII values; the rest come from high.
void FillBuiltIn(const char32_t* high, std::array<char32_t, 256>& chars) {
  for (int b = 0; b < 128; ++b) chars[b] = static_cast<char32_t>(b);
  for (int b = 0; b < 128; ++b) chars[128 + b] = high[b];
}

template <size_t N>
bool FillNational(const TxbByteChar (&letters)[N], std::array<char32_t, 256>& chars) {
  // Starts from code page 437 and overwrites the listed positions; fails when iconv lacks 437.
  if (!FillFromIconv(437, chars)) return false;
  for (const TxbByteChar& entry : letters) chars[entry.Byte] = entry.Char;
  return true;
}

bool FillChars(int codePage, std::array<char32_t, 256>& chars) {
  switch (codePage) {
    case 720:
      FillBuiltIn(kCp720High, chars);
      return true;
    case 10006:
      FillBuiltIn(kMacGreekHigh, chars);
      return true;
    case 620:
      return FillNational(kMazoviaLetters, chars);
    case 867:
    case 895:
      return FillNational(kKamenickyLetters, chars);
    default:
      return FillFromIconv(codePage, chars);
  }
}

// When the page cannot be filled, the ANSI page is tried once. If the page is the ANSI page
// itself, or that attempt fails too, each byte maps to the character with the same number.
std::unique_ptr<TxbCharTable> BuildTable(int codePage) {
  auto table = std::make_unique<TxbCharTable>();
  if (!FillChars(codePage, table->Chars)) {
    // Unknown code page: read it as the ANSI page, or as Latin-1 when that is unknown as well.
    const int ansi = AnsiCodePage();
    if (ansi == codePage || !FillChars(ansi, table->Chars)) {
      for (int b = 0; b < 256; ++b) table->Chars[b] = static_cast<char32_t>(b);
    }
  }
  // Walking down from 255 lets a lower byte overwrite a higher one, so a character that appears
  // twice encodes to its lower byte.
  for (int b = 255; b >= 0; --b) {
    if (table->Chars[b] != kReplacementChar)
      table->Bytes[table->Chars[b]] = static_cast<uint8_t>(b);
  }
  // AsciiSame enables the ASCII fast path in DecodeToUtf8.
  table->AsciiSame = true;
  for (int b = 0; b < 0x80; ++b)
    if (table->Chars[b] != static_cast<char32_t>(b)) table->AsciiSame = false;
  return table;
}

// Tables are cached by resolved page for the process; a table built from the ANSI fallback is kept
// even if the ANSI page changes later.
const TxbCharTable& TableFor(int codePage) {
  static std::map<int, std::unique_ptr<TxbCharTable>> tables;
  codePage = ResolveCodePage(codePage);
  auto& slot = tables[codePage];
  if (!slot) slot = BuildTable(codePage);
  return *slot;
}

// The counterpart of byte b of one code page in another; see OemToAnsi.
uint8_t MapByte(uint8_t b, const TxbCharTable& from, const TxbCharTable& to) {
  // ASCII bytes are kept as they are.
  if (b < 0x80) return b;
  char32_t c = from.Chars[b];
  // Makes up to three lookups: when the character has no byte in the target page, BestFitChar's
  // replacement is tried next. A 0 or a replacement character ends the search, and the byte
  // becomes '?'.
  for (int attempt = 0; attempt < 3 && c != 0 && c != kReplacementChar; ++attempt) {
    auto it = to.Bytes.find(c);
    if (it != to.Bytes.end()) return it->second;
    c = BestFitChar(c);
  }
  return '?';
}

struct TxbOemAnsiTables {
  int Ansi = -1;
  int Oem = -1;
  std::array<uint8_t, 256> OemToAnsi{};
  std::array<uint8_t, 256> AnsiToOem{};
};

// The -1 starting pages force a build on the first call; after that the maps are rebuilt only when
// SetAnsiCodePage or SetOemCodePage has changed a page.
const TxbOemAnsiTables& OemAnsiTables() {
  static TxbOemAnsiTables tables;
  const int ansi = AnsiCodePage();
  const int oem = OemCodePage();
  if (tables.Ansi != ansi || tables.Oem != oem) {
    const TxbCharTable& ansiTable = TableFor(ansi);
    const TxbCharTable& oemTable = TableFor(oem);
    for (int b = 0; b < 256; ++b) {
      tables.OemToAnsi[b] = MapByte(static_cast<uint8_t>(b), oemTable, ansiTable);
      tables.AnsiToOem[b] = MapByte(static_cast<uint8_t>(b), ansiTable, oemTable);
    }
    tables.Ansi = ansi;
    tables.Oem = oem;
  }
  return tables;
}

// ---------------------------------------------------------------------------------------------
// Multi-byte conversions

std::string DecodeMultiByte(std::string_view bytes, int codePage) {
  // When iconv cannot open the page, the bytes are returned unchanged.
  TxbIconv* cd = Converter("UTF-8", IconvName(codePage));
  if (cd == nullptr) return std::string(bytes);
  std::string result;
  const char* in = bytes.data();
  size_t inLeft = bytes.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = cd->Convert(in, inLeft, out, outLeft);
    // errno is read straight after iconv, before append can change it.
    const int error = errno;
    result.append(buffer, out);
    // Success ends the loop, because iconv has then consumed all input; E2BIG only means the
    // 1024-byte buffer filled, and the rest is converted on the next pass.
    if (rc != static_cast<size_t>(-1) || error == E2BIG) continue;
    AppendUtf8(result, kReplacementChar);
    cd->Reset();
    // An invalid byte is replaced by U+FFFD and skipped one byte at a time, so a bad lead byte
    // does not swallow the text after it.
    if (error == EILSEQ) {
      ++in, --inLeft;
    } else {
      inLeft = 0;  // EINVAL: a sequence cut off at the end of the text
    }
  }
  return result;
}

std::string EncodeMultiByte(std::string_view utf8, int codePage) {
  TxbIconv* cd = Converter(IconvName(codePage), "UTF-8");
  if (cd == nullptr) return std::string(utf8);
  std::string result;
  const char* in = utf8.data();
  size_t inLeft = utf8.size();
  char buffer[1024];
  while (inLeft > 0) {
    char* out = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = cd->Convert(in, inLeft, out, outLeft);
    const int error = errno;
    result.append(buffer, out);
    if (rc != static_cast<size_t>(-1) || error == E2BIG) continue;
    // A character the page cannot hold, or invalid UTF-8, becomes '?', and the input moves past
    // one whole UTF-8 character.
    result += '?';
    cd->Reset();
    size_t pos = static_cast<size_t>(in - utf8.data());
    NextUtf8Char(utf8, pos);
    in = utf8.data() + pos;
    inLeft = utf8.size() - pos;
  }
  return result;
}

}  // namespace

// "ru_RU.UTF-8" gives 1251 and 866; "zh_TW.UTF-8" has territory TW and gives 950 for both; "zh_CN"
// or plain "zh" gives 936; "C" falls to the default pair.
TxbCodePagePair CodePagesForLocale(std::string_view localeName) {
  const size_t languageEnd = localeName.find_first_of("_.@");
  const std::string_view language = localeName.substr(0, languageEnd);
  if (language == "zh") {
    std::string_view territory;
    if (languageEnd != std::string_view::npos && localeName[languageEnd] == '_') {
      territory = localeName.substr(languageEnd + 1);
      territory = territory.substr(0, territory.find_first_of(".@"));
    }
    const bool traditional = territory == "TW" || territory == "HK" || territory == "MO";
    return traditional ? TxbCodePagePair{950, 950} : TxbCodePagePair{936, 936};
  }
  for (const TxbLanguagePages& entry : kLanguagePages) {
    if (entry.Language == language) return entry.Pages;
  }
  return kDefaultPages;
}

std::string UserLocaleName() {
  // Same order as the POSIX locale lookup: LC_ALL, then LC_CTYPE, then LANG; variables that are
  // set but empty are skipped, and if none is found the answer is "".
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

int AnsiCodePage() {
  TxbSystemPages& pages = SystemPages();
  // Read from the environment once; later changes to it are not seen, and only SetAnsiCodePage
  // changes the answer.
  if (!pages.Ansi) pages.Ansi = CodePagesForLocale(UserLocaleName()).Ansi;
  return *pages.Ansi;
}

int OemCodePage() {
  TxbSystemPages& pages = SystemPages();
  if (!pages.Oem) pages.Oem = CodePagesForLocale(UserLocaleName()).Oem;
  return *pages.Oem;
}

void SetAnsiCodePage(int codePage) {
  SystemPages().Ansi = codePage;
}

void SetOemCodePage(int codePage) {
  SystemPages().Oem = codePage;
}

bool IsMultiByteCodePage(int codePage) {
  // A page of 0 or less is resolved first, so under a zh_CN locale code page 0 counts as
  // multi-byte.
  switch (ResolveCodePage(codePage)) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 65001:
      return true;
    default:
      return false;
  }
}

const std::array<char32_t, 256>& CodePageChars(int codePage) {
  return TableFor(codePage).Chars;
}

int CodePageByte(char32_t c, int codePage) {
  const TxbCharTable& table = TableFor(codePage);
  auto it = table.Bytes.find(c);
  // Answers -1 when no byte of the page holds c.
  return it == table.Bytes.end() ? -1 : it->second;
}

std::string DecodeToUtf8(std::string_view bytes, int codePage) {
  codePage = ResolveCodePage(codePage);
  if (IsMultiByteCodePage(codePage)) return DecodeMultiByte(bytes, codePage);
  const TxbCharTable& table = TableFor(codePage);
  std::string result;
  result.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    // Most text is ASCII: runs of it are copied as they are.
    if (table.AsciiSame) {
      // AsciiPrefix's run is copied in one step; the loop ends when the run reaches the end, and
      // otherwise the next byte goes through the table.
      const size_t run = AsciiPrefix(bytes.data() + pos, bytes.size() - pos);
      result.append(bytes.data() + pos, run);
      pos += run;
      if (pos == bytes.size()) break;
    }
    const char32_t c = table.Chars[static_cast<uint8_t>(bytes[pos++])];
    // Mapped characters below 0x80 are appended as a single byte.
    if (c < 0x80)
      result += static_cast<char>(c);
    else
      AppendUtf8(result, c);
  }
  return result;
}

std::string EncodeFromUtf8(std::string_view utf8, int codePage) {
  codePage = ResolveCodePage(codePage);
  if (IsMultiByteCodePage(codePage)) return EncodeMultiByte(utf8, codePage);
  const TxbCharTable& table = TableFor(codePage);
  std::string result;
  result.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    // Each UTF-8 character is looked up on its own; one with no byte in the page becomes '?'.
    auto it = table.Bytes.find(NextUtf8Char(utf8, pos));
    result += it == table.Bytes.end() ? '?' : static_cast<char>(it->second);
  }
  return result;
}

void OemToAnsi(const uint8_t* src, uint8_t* dst, size_t n) {
  const TxbOemAnsiTables& tables = OemAnsiTables();
  // Byte i is read before it is written, so src and dst may be the same buffer.
  for (size_t i = 0; i < n; ++i) dst[i] = tables.OemToAnsi[src[i]];
}

void AnsiToOem(const uint8_t* src, uint8_t* dst, size_t n) {
  const TxbOemAnsiTables& tables = OemAnsiTables();
  for (size_t i = 0; i < n; ++i) dst[i] = tables.AnsiToOem[src[i]];
}

}  // namespace orvane
