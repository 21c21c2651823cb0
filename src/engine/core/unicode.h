#pragma once
// Unicode helpers that do not depend on the process locale.
//
// Table text is bytes in a code page; the engine reaches letters, cases and the collation order
// through the Unicode code points of those bytes. glibc's towupper/iswalpha answer only under a
// UTF-8 ctype locale, which the engine must not require, so the few properties it needs are
// built in here for the scripts that xBase code pages carry: Latin (ASCII, Latin-1, Extended-A/B,
// Extended Additional), Greek, Cyrillic, Hebrew, Arabic and Thai. Other code points have no case
// and are not letters.

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Simple (one to one) case mappings; a code point without a mapping is returned unchanged.
char32_t UnicodeUpper(char32_t c);
char32_t UnicodeLower(char32_t c);

// True for letters (general categories L*) of the scripts listed above.
bool UnicodeIsAlpha(char32_t c);

// The Latin base letter of a Latin letter with diacritics ('e' for U+00E9), the code point itself
// for other characters.
char32_t UnicodeBaseLetter(char32_t c);

// A look-alike for a character that a target code page lacks, in the manner of Windows best-fit
// tables: Latin letters lose their diacritics, box drawing becomes '+', '-', '|' or '=', some
// Greek letters and symbols become ASCII. 0 when there is none.
char32_t BestFitChar(char32_t c);

// Reads one UTF-8 sequence at pos and advances pos. An invalid or truncated sequence yields
// kReplacementChar and advances by one byte. Requires pos < text.size().
char32_t NextUtf8Char(std::string_view text, size_t& pos);

// Appends c encoded as UTF-8 (surrogates and values above U+10FFFF as U+FFFD).
void AppendUtf8(std::string& out, char32_t c);

}  // namespace orvane
