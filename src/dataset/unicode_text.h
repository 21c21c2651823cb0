#pragma once
// Case rules and character counts of the UTF-8 text that crosses the dataset boundary, through
// the engine's Unicode tables (engine/core/unicode.h), so that they do not depend on the
// process locale. Invalid UTF-8 sequences count as one character each. Nothing here raises
// but MakeSafeName.
//
// UTF-8 sources: a source whose character set is named "UTF8" or "UNICODE_FSS" (any case)
// stores UTF-8 in its memos while the dataset presents them as ANSI text, so each character
// stands for one byte of the UTF-8 text. DecodeUtf8Memo undoes that; text that is not such a
// byte image (characters outside the ANSI code page, or bytes that do not form UTF-8) is kept
// as it is, so a memo that the source decoded already stays intact.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

// Every character in upper case (simple one-to-one mappings).
std::string UpperUtf8(std::string_view text);
// Equal without regard to case.
bool SameText(std::string_view a, std::string_view b);
// text begins with prefix, with or without regard to case.
bool StartsWithText(std::string_view text, std::string_view prefix, bool ignoreCase);
// The first n characters of text (all of it when it has fewer).
std::string_view LeftChars(std::string_view text, size_t n);

// True for the character-set names "UTF8" and "UNICODE_FSS", in any case.
bool IsUtf8CharSet(std::string_view charSet);
// The memo text of a UTF-8 source as Unicode text (see above).
std::string DecodeUtf8Memo(const std::string& text);
// The reverse, for a destination that stores UTF-8 in its memos: each byte of the UTF-8 text
// becomes the ANSI character of that byte.
std::string EncodeUtf8Memo(const std::string& text);

// A name made safe for file names and SCHEMA.INI columns:
//   1. trimmed; an empty text stays empty;
//   2. a text that begins with "//", has ':' as its second character, or (when at least two
//      characters long) contains '\' raises EDatabaseError "File Name has path of file.";
//   3. an extension (from the last '.') with a non-ASCII character raises "File Extension
//      contains non ASCII characters.";
//   4. the characters 0x20-0x2F (the '.' too), 0x3A-0x40, 0x5B-0x60, 0x7B-0x7E and the
//      character of ANSI byte 0xB9 (the numero sign on Cyrillic systems) become '_';
//   5. runs of '_' shrink to one, trailing '_' go, and one leading '_' goes.
std::string MakeSafeName(std::string_view text);

}  // namespace orvane
