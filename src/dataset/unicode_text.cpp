/*
 * Implements the locale-free UTF-8 text helpers. Case folding maps each character through
 * UnicodeUpper, and character counts step with NextUtf8Char. The memo conversions round-trip text
 * through the code page that AnsiCodePage reports. UpperUtf8 underlies every case-insensitive
 * comparison. DecodeUtf8Memo relies on IsAscii and IsValidUtf8 to decide whether a memo is a byte
 * image of UTF-8, and MakeSafeName trims, rejects paths, then replaces marked characters.
 */
#include "dataset/unicode_text.h"

#include "dataset/db_types.h"
#include "engine/core/code_page.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

// Whether text is valid UTF-8 (a literal U+FFFD counts as valid).
bool IsValidUtf8(std::string_view text) {
  // Bytes that produce a replacement character are compared with the encoded U+FFFD itself; any
  // other bytes yielding it mark an invalid sequence.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    if (NextUtf8Char(text, pos) == kReplacementChar &&
        text.substr(start, pos - start) != "\xEF\xBF\xBD")
      return false;
  }
  return true;
}

// Any byte of 0x80 or more ends the scan; empty text counts as ASCII.
bool IsAscii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The ASCII blank and punctuation ranges plus the character of ANSI byte 0xB9; letters, digits and
// other non-ASCII characters pass.
bool IsMarkedChar(char32_t c, char32_t ansiB9) {
  return (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E) || c == ansiB9;
}

// Blanks, line breaks and control characters.
bool IsBlank(char c) {
  return static_cast<unsigned char>(c) < 33;
}

}  // namespace

std::string UpperUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
    // Bytes below 0x80 are upper-cased directly without the Unicode tables; other characters are
    // decoded, mapped and re-encoded.
    if (c < 0x80) {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 0x20 : c);
      ++pos;
    } else {
      AppendUtf8(out, UnicodeUpper(NextUtf8Char(text, pos)));
    }
  }
  return out;
}

bool SameText(std::string_view a, std::string_view b) {
  // The byte comparison spares building two upper-case copies when the texts are already
  // identical.
  return a == b || UpperUtf8(a) == UpperUtf8(b);
}

bool StartsWithText(std::string_view text, std::string_view prefix, bool ignoreCase) {
  // substr clamps, so a text shorter than prefix compares unequal instead of raising.
  if (!ignoreCase) return text.substr(0, prefix.size()) == prefix;
  const std::string upperText = UpperUtf8(text);
  const std::string upperPrefix = UpperUtf8(prefix);
  return upperText.compare(0, upperPrefix.size(), upperPrefix) == 0;
}

std::string_view LeftChars(std::string_view text, size_t n) {
  size_t pos = 0;
  // Counts characters, not bytes: n = 2 on "aé" answers both characters, three bytes. The view
  // points into text and lives only as long as it.
  for (size_t count = 0; count < n && pos < text.size(); ++count) NextUtf8Char(text, pos);
  return text.substr(0, pos);
}

bool IsUtf8CharSet(std::string_view charSet) {
  return SameText(charSet, "UTF8") || SameText(charSet, "UNICODE_FSS");
}

std::string DecodeUtf8Memo(const std::string& text) {
  // ASCII reads the same as bytes or as characters, so no conversion is needed.
  if (IsAscii(text)) return text;
  const int ansi = AnsiCodePage();
  // Each character becomes its byte in the ANSI code page; a two-character memo whose bytes are C3
  // A9 yields those bytes, which as UTF-8 form one character.
  std::string bytes = EncodeFromUtf8(text, ansi);
  // Characters outside the ANSI code page: the source gave real Unicode text.
  if (DecodeToUtf8(bytes, ansi) != text) return text;
  // Bytes that do not form UTF-8 mean the memo was no byte image, so the original text is kept.
  return IsValidUtf8(bytes) ? bytes : text;
}

std::string EncodeUtf8Memo(const std::string& text) {
  if (IsAscii(text)) return text;
  // Reads the UTF-8 bytes of text as ANSI bytes, so each byte becomes one character of the result.
  return DecodeToUtf8(text, AnsiCodePage());
}

std::string MakeSafeName(std::string_view text) {
  // IsBlank trims every byte below 33 from both ends, so tabs and line breaks go too.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  const std::string_view name = text.substr(begin, end - begin);
  if (name.empty()) return std::string();
  // The tests run on the trimmed name: "//x", "C:x" and "a\b" raise; a lone "\" is one character
  // long and passes.
  if (name.starts_with("//") || (name.size() >= 2 && name[1] == ':') ||
      (name.size() >= 2 && name.find('\\') != std::string_view::npos))
    DatabaseError("File Name has path of file.");
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && !IsAscii(name.substr(dot)))
    DatabaseError("File Extension contains non ASCII characters.");

  // The character that ANSI byte 0xB9 stands for in the current code page, looked up on each call.
  const char32_t ansiB9 = CodePageChars(AnsiCodePage())[0xB9];
  std::string safe;
  size_t pos = 0;
  while (pos < name.size()) {
    const size_t start = pos;
    const char32_t c = NextUtf8Char(name, pos);
    // A marked character adds '_' only when the output does not already end with one, so "a - b"
    // becomes "a_b".
    if (IsMarkedChar(c, ansiB9)) {
      if (safe.empty() || safe.back() != '_') safe += '_';
    } else {
      safe.append(name.substr(start, pos - start));
    }
  }
  while (!safe.empty() && safe.back() == '_') safe.pop_back();
  // With runs shrunk, at most one leading '_' remains: "_x." gives "_x_", then "_x", then "x".
  if (!safe.empty() && safe.front() == '_') safe.erase(0, 1);
  return safe;
}

}  // namespace orvane
