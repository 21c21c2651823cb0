#pragma once
// Case rules and character counts of the UTF-8 text that crosses the dataset boundary, through
// the engine's Unicode tables (engine/core/unicode.h), so that they do not depend on the
// process locale. Invalid UTF-8 sequences count as one character each. Nothing here raises.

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

}  // namespace orvane
