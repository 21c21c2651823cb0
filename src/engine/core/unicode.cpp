/*
 * Locale-free Unicode character properties and UTF-8 coding. Case mapping walks a chain of single
 * code points and fixed-offset ranges, then falls back to PairRunShift for the alternating
 * capital/small runs. Letter tests are plain range lists. BestFitChar tries box drawing first,
 * then the base-letter table, then the look-alike list. NextUtf8Char and AppendUtf8 share only the
 * replacement-character rule, and nothing keeps state between calls.
 */
#include "engine/core/unicode.h"

namespace orvane {
namespace {

bool InRange(char32_t c, char32_t first, char32_t last) {
  return c >= first && c <= last;
}

// Runs of case pairs where the capital letter sits on an even (or odd) code point and its small
// letter right after it.
struct TxbPairRun {
  char32_t First;
  char32_t Last;
  // True when the run's capitals sit on the even code points; with false the capitals are odd, as
  // with U+0139 capital and U+013A small.
  bool UpperIsEven;
};

// Runs are scanned in order and the first run containing c decides, so runs must not overlap.
constexpr TxbPairRun kPairRuns[] = {
    {0x0100, 0x012F, true},  {0x0132, 0x0137, true},  {0x0139, 0x0148, false},
    {0x014A, 0x0177, true},  {0x0179, 0x017E, false}, {0x01CD, 0x01DC, false},
    {0x01DE, 0x01EF, true},  {0x01F8, 0x01FF, true},  {0x0200, 0x021F, true},
    {0x0222, 0x0233, true},  {0x0460, 0x0481, true},  {0x048A, 0x04BF, true},
    {0x04C1, 0x04CE, false}, {0x04D0, 0x052F, true},  {0x1E00, 0x1E95, true},
    {0x1EA0, 0x1EFF, true},
};

// Case mapping inside the pair runs: +1 from capital to small, -1 back. 0 when c is in no run.
int PairRunShift(char32_t c, bool toUpper) {
  // U+0101 lies in the first run and is odd where capitals are even, so it is small and toUpper
  // gives -1 (U+0100); U+0100 with toLower gives +1 (U+0101). A small letter asked for lower case,
  // or a capital asked for upper case, gets 0.
  for (const TxbPairRun& run : kPairRuns) {
    if (!InRange(c, run.First, run.Last)) continue;
    const bool isEven = c % 2 == 0;
    const bool isUpper = isEven == run.UpperIsEven;
    if (toUpper && !isUpper) return -1;
    // The c < run.Last test keeps a capital on the run's last code point from mapping past the
    // run's end.
    if (!toUpper && isUpper && c < run.Last) return 1;
    return 0;
  }
  return 0;
}

// Base letters of U+00C0..U+017F; '_' marks a letter without a Latin base (Þ, ß) or a sign.
constexpr std::string_view kBaseLetters =
    "AAAAAAACEEEEIIII"
    "DNOOOOO_OUUUUY__"
    "aaaaaaaceeeeiiii"
    "dnooooo_ouuuuy_y"
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "IiIiJjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "OoOoRrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";

// Box drawing U+2500..U+257F: which lines a character has decides its look-alike.
char32_t BoxDrawingLookAlike(char32_t c) {
  // Only the plain horizontal and vertical lines get their own look-alikes; every other code point
  // reaching the switch falls to '+'.
  switch (c) {
    case 0x2500:
    case 0x2501:
    case 0x254C:
    case 0x254D:
      return '-';
    case 0x2502:
    case 0x2503:
    case 0x254E:
    case 0x254F:
    case 0x2551:
      return '|';
    case 0x2550:
      return '=';
    default:
      return '+';
  }
}

struct TxbLookAlike {
  char32_t From;
  char32_t To;
};

// Searched linearly by BestFitChar. Some targets (0xDF, 0xB5, 0xB7) are Latin-1 code points rather
// than ASCII.
constexpr TxbLookAlike kLookAlikes[] = {
    {0x00A0, ' '},  {0x00A6, '|'}, {0x00AB, '<'}, {0x00B7, '.'},  {0x00BB, '>'},  {0x0192, 'f'},
    {0x0393, 'G'},  {0x0398, 'T'}, {0x03A3, 'S'}, {0x03A6, 'F'},  {0x03A9, 'O'},  {0x03B1, 'a'},
    {0x03B2, 0xDF}, {0x03B4, 'd'}, {0x03B5, 'e'}, {0x03BC, 0xB5}, {0x03C0, 'p'},  {0x03C3, 's'},
    {0x03C4, 't'},  {0x03C6, 'f'}, {0x2013, '-'}, {0x2014, '-'},  {0x2018, '\''}, {0x2019, '\''},
    {0x201A, ','},  {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'},  {0x2022, 0xB7}, {0x2026, '.'},
    {0x2039, '<'},  {0x203A, '>'}, {0x207F, 'n'}, {0x20A7, 'P'},  {0x2122, 'T'},  {0x2219, 0xB7},
    {0x221A, 'v'},  {0x221E, '8'}, {0x2229, 'n'}, {0x2248, '~'},  {0x2261, '='},  {0x2264, '<'},
    {0x2265, '>'},  {0x2320, '('}, {0x2321, ')'},
};

}  // namespace

// Checks run in order, and single code points come before ranges that contain them. Final sigma
// U+03C2 must map to U+03A3 before the U+03B1..U+03CB range would turn it into U+03A2.
char32_t UnicodeUpper(char32_t c) {
  if (c < 0x80) return InRange(c, 'a', 'z') ? c - 0x20 : c;
  if (c == 0x00B5) return 0x039C;
  // U+00F7, the division sign, sits among the small Latin-1 letters and has no case.
  if (InRange(c, 0x00E0, 0x00FE) && c != 0x00F7) return c - 0x20;
  if (c == 0x00FF) return 0x0178;
  if (c == 0x0131) return 'I';
  if (c == 0x017F) return 'S';
  if (c == 0x0192) return 0x0191;
  if (c == 0x01A1 || c == 0x01B0) return c - 1;
  if (c == 0x03AC) return 0x0386;
  // Greek small letters with tonos: U+03AD - 37 = U+0388.
  if (InRange(c, 0x03AD, 0x03AF)) return c - 37;
  if (c == 0x03C2) return 0x03A3;
  if (InRange(c, 0x03B1, 0x03CB)) return c - 0x20;
  if (c == 0x03CC) return 0x038C;
  if (InRange(c, 0x03CD, 0x03CE)) return c - 63;
  if (InRange(c, 0x0430, 0x044F)) return c - 0x20;
  // Cyrillic U+0450..U+045F have their capitals 0x50 lower, at U+0400..U+040F.
  if (InRange(c, 0x0450, 0x045F)) return c - 0x50;
  if (c == 0x04CF) return 0x04C0;
  // Everything else goes through the pair runs; a code point in no run comes back unchanged, since
  // the shift is then 0.
  return c + PairRunShift(c, true);
}

// Mirrors UnicodeUpper. U+0130 goes to ASCII 'i', and U+00D7 and U+03A2 are skipped inside their
// ranges.
char32_t UnicodeLower(char32_t c) {
  if (c < 0x80) return InRange(c, 'A', 'Z') ? c + 0x20 : c;
  if (InRange(c, 0x00C0, 0x00DE) && c != 0x00D7) return c + 0x20;
  if (c == 0x0178) return 0x00FF;
  if (c == 0x0130) return 'i';
  if (c == 0x0191) return 0x0192;
  if (c == 0x01A0 || c == 0x01AF) return c + 1;
  if (c == 0x0386) return 0x03AC;
  if (InRange(c, 0x0388, 0x038A)) return c + 37;
  if (c == 0x038C) return 0x03CC;
  if (InRange(c, 0x038E, 0x038F)) return c + 63;
  if (InRange(c, 0x0391, 0x03AB) && c != 0x03A2) return c + 0x20;
  if (InRange(c, 0x0400, 0x040F)) return c + 0x50;
  if (InRange(c, 0x0410, 0x042F)) return c + 0x20;
  if (c == 0x04C0) return 0x04CF;
  return c + PairRunShift(c, false);
}

bool UnicodeIsAlpha(char32_t c) {
  if (c < 0x80) return InRange(c, 'A', 'Z') || InRange(c, 'a', 'z');
  if (c == 0x00AA || c == 0x00B5 || c == 0x00BA) return true;
  if (InRange(c, 0x00C0, 0x024F)) return c != 0x00D7 && c != 0x00F7;
  if (InRange(c, 0x0250, 0x02C1) || InRange(c, 0x02C6, 0x02D1)) return true;
  if (InRange(c, 0x02E0, 0x02E4) || c == 0x02EC || c == 0x02EE) return true;
  if (InRange(c, 0x0370, 0x03FF)) {
    return c != 0x0375 && c != 0x037E && c != 0x0384 && c != 0x0385 && c != 0x0387 && c != 0x03F6 &&
           !InRange(c, 0x0378, 0x0379) && !InRange(c, 0x0380, 0x0383) && c != 0x038B &&
           c != 0x038D && c != 0x03A2;
  }
  if (InRange(c, 0x0400, 0x0481) || InRange(c, 0x048A, 0x052F)) return true;
  if (InRange(c, 0x05D0, 0x05EA) || InRange(c, 0x05F0, 0x05F2)) return true;
  if (InRange(c, 0x0620, 0x064A) || InRange(c, 0x066E, 0x066F)) return true;
  if (InRange(c, 0x0671, 0x06D3) || c == 0x06D5) return true;
  if (InRange(c, 0x0E01, 0x0E30) || InRange(c, 0x0E32, 0x0E33) || InRange(c, 0x0E40, 0x0E46)) {
    return true;
  }
  return InRange(c, 0x1E00, 0x1EFF);
}

char32_t UnicodeBaseLetter(char32_t c) {
  if (!InRange(c, 0x00C0, 0x017F)) return c;
  // Twelve rows of sixteen characters cover exactly U+00C0..U+017F, so the index stays in bounds.
  // U+00E9 gives index 41: third row, position 9, which is 'e'.
  const char base = kBaseLetters[c - 0x00C0];
  return base == '_' ? c : static_cast<char32_t>(base);
}

char32_t BestFitChar(char32_t c) {
  // Box drawing is checked first, then letters with a Latin base, then the table; 0 is returned
  // when all three find nothing.
  if (InRange(c, 0x2500, 0x257F)) return BoxDrawingLookAlike(c);
  const char32_t base = UnicodeBaseLetter(c);
  if (base != c) return base;
  for (const TxbLookAlike& entry : kLookAlikes) {
    if (entry.From == c) return entry.To;
  }
  return 0;
}

char32_t NextUtf8Char(std::string_view text, size_t& pos) {
  // Lead bytes 0x80..0xC1 (continuation bytes and overlong two-byte leads) and 0xF5..0xFF reach
  // the else branch.
  const auto lead = static_cast<uint8_t>(text[pos]);
  ++pos;
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (InRange(lead, 0xC2, 0xDF)) {
    extra = 1, c = lead & 0x1F, minimum = 0x80;
  } else if (InRange(lead, 0xE0, 0xEF)) {
    extra = 2, c = lead & 0x0F, minimum = 0x800;
  } else if (InRange(lead, 0xF0, 0xF4)) {
    extra = 3, c = lead & 0x07, minimum = 0x10000;
  } else {
    return kReplacementChar;
  }
  // pos already points past the lead, so fewer remaining bytes than extra means a truncated
  // sequence; on this and every later failure pos stays one past the lead.
  if (text.size() - pos < static_cast<size_t>(extra)) return kReplacementChar;
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<uint8_t>(text[pos + i]);
    if ((next & 0xC0) != 0x80) return kReplacementChar;
    // For C3 A9 the lead gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    c = (c << 6) | (next & 0x3F);
  }
  // minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800. Values above
  // U+10FFFF and surrogates are refused as well.
  if (c < minimum || c > 0x10FFFF || InRange(c, 0xD800, 0xDFFF)) return kReplacementChar;
  pos += extra;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  // The byte count follows the value: U+00E9 gives C3 A9, and U+20AC gives E2 82 AC.
  if (c > 0x10FFFF || InRange(c, 0xD800, 0xDFFF)) c = kReplacementChar;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace orvane
