#pragma once
// The locale comparison of texts that expressions use, without allocating.
//
// It orders ANSI text exactly as CompareText and CompareTextNoCase of engine/core do (signs
// before digits before letters, letters by their base letter, then the accent, then the case
// with lower case first), but reads the collation weights of each byte from a table built once
// per ANSI code page instead of weighing both texts into temporary arrays. Filters compare one
// or more texts for every record of a table; this keeps that comparison in the tens of
// nanoseconds.

#include <string_view>

namespace orvane {

// -1, 0 or 1, as CompareText (withCase) or CompareTextNoCase (!withCase).
int CollateText(std::string_view a, std::string_view b, bool withCase);

}  // namespace orvane
