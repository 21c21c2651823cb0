#pragma once
// The text of a field value as orvanedbf-cli prints it: C trimmed on the right and decoded
// from the table's code page to UTF-8 (undecoded with `raw`), N and F as stored but trimmed,
// D as yyyy-mm-dd, L as T or F, T as yyyy-mm-ddThh:mm:ss, I, B and Y as numbers, M fields as
// their memo text (decoded like C), general fields and binary memos as their length in bytes.
// Raises the engine's error for a damaged memo or a missing memo file.

#include <string>

#include "engine/table/fox_file.h"

namespace orvane::cli {

std::string FieldText(TxbFoxFile& table, int n, bool raw);

// Shortest text that reads back to the same double ("12.5", "-3", "1e+20").
std::string ShortestNumber(double value);

}  // namespace orvane::cli
