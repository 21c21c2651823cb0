/*
 * Compares two ANSI texts by collation weights looked up per byte in a table that Weights builds
 * from the current code page's characters. CollateText decides in passes: base characters over the
 * shared length, then length, then accents, and case only when withCase is set.
 */
#include "engine/expr/text_collation.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "engine/core/code_page.h"
#include "engine/core/unicode.h"

namespace orvane {
namespace {

// The three levels of one byte's weight: the base character (signs, then digits, then letters
// by their base letter), the accent (the lower-case character) and the case (1 upper, 0 lower).
struct TxbByteWeight {
  uint32_t Primary = 0;
  char32_t Secondary = 0;
  int Tertiary = 0;
};

TxbByteWeight WeightOf(char32_t c) {
  const char32_t lower = UnicodeLower(c);
  const int tertiary = lower != c ? 1 : 0;
  // Digits sit above every sign, whose code points stay below 1 << 24, and below letters, which
  // carry 2 << 24.
  if (c >= '0' && c <= '9') return {(1u << 24) | c, lower, tertiary};
  if (!UnicodeIsAlpha(c)) return {c, lower, tertiary};
  // Cyrillic io follows ie, as in the Russian alphabet.
  const uint32_t base = lower == 0x0451 ? 0x0435 * 2 + 1 : UnicodeBaseLetter(lower) * 2;
  return {(2u << 24) | base, lower, tertiary};
}

const std::array<TxbByteWeight, 256>& Weights() {
  static int builtFor = -1;
  static std::array<TxbByteWeight, 256> weights;
  const int codePage = AnsiCodePage();
  // Rebuilt whenever the ANSI code page differs from the one the table was last built for.
  if (builtFor != codePage) {
    const std::array<char32_t, 256>& chars = CodePageChars(codePage);
    for (int b = 0; b < 256; ++b) weights[static_cast<size_t>(b)] = WeightOf(chars[b]);
    builtFor = codePage;
  }
  return weights;
}

}  // namespace

int CollateText(std::string_view a, std::string_view b, bool withCase) {
  const std::array<TxbByteWeight, 256>& w = Weights();
  const auto at = [&w](std::string_view s, size_t i) -> const TxbByteWeight& {
    return w[static_cast<uint8_t>(s[i])];
  };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const uint32_t pa = at(a, i).Primary;
    const uint32_t pb = at(b, i).Primary;
    if (pa != pb) return pa < pb ? -1 : 1;
  }
  // Equal bases over the shared part: the shorter text comes first, before accents or case are
  // weighed.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const char32_t sa = at(a, i).Secondary;
    const char32_t sb = at(b, i).Secondary;
    if (sa != sb) return sa < sb ? -1 : 1;
  }
  if (!withCase) return 0;
  for (size_t i = 0; i < common; ++i) {
    if (a[i] == b[i]) continue;
    const int ta = at(a, i).Tertiary;
    const int tb = at(b, i).Tertiary;
    if (ta != tb) return ta < tb ? -1 : 1;
  }
  return 0;
}

}  // namespace orvane
