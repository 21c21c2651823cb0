#include "dataset/unicode_text.h"

#include "engine/core/unicode.h"

namespace orvane {

std::string UpperUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[pos]);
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
  return a == b || UpperUtf8(a) == UpperUtf8(b);
}

bool StartsWithText(std::string_view text, std::string_view prefix, bool ignoreCase) {
  if (!ignoreCase) return text.substr(0, prefix.size()) == prefix;
  const std::string upperText = UpperUtf8(text);
  const std::string upperPrefix = UpperUtf8(prefix);
  return upperText.compare(0, upperPrefix.size(), upperPrefix) == 0;
}

std::string_view LeftChars(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t count = 0; count < n && pos < text.size(); ++count) NextUtf8Char(text, pos);
  return text.substr(0, pos);
}

}  // namespace orvane
