#pragma once
// Collations of FoxPro compact index keys and the stored form of numeric keys.
//
// A text key of a tag is stored as bytes that order correctly under plain unsigned comparison:
//   MACHINE (1)   the text's own bytes
//   GENERAL (2)   a two-level weight string: the primary weight of every character (case and
//                 accents ignored), followed directly by the secondary weights (the accent,
//                 | 0xF0) of the characters that have one; trailing 0xF0 secondaries are
//                 dropped. Four characters expand into two primaries (OE, AE, SS, TH). Twice
//                 as long as the text at most. The tables are those of code page 1252.
//   RUSSIAN (3)   one weight per byte (table for ANSI 1251 text or for OEM 866 text)
//   unknown (4)   a collation name this program does not know (PINYIN, ...): keys are made
//                 as for RUSSIAN, so seeks cannot match what the other program stored; the
//                 tag still reads in its stored order.
// Numeric, date and integer keys: the value as a double (dates as their Julian day number;
// -0 as 0); when its sign bit is set all eight bytes are inverted, otherwise the sign bit is
// set; the bytes are stored most significant first and trailing zero bytes are dropped. So 1 is
// BF F0, 0 is 80 and -1 is 40 0F FF FF FF FF FF FF.
// Date-time keys (Visual FoxPro T fields) are numeric keys of the Julian day number with the
// time of day as its fraction.
// Integer keys (of I fields) are 4 bytes, as Visual FoxPro stores them: the 32-bit value with
// its sign bit flipped, most significant byte first, trailing zero bytes dropped (1 is
// 80 00 00 01, 0 is 80, -1 is 7F FF FF FF).

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace orvane {

enum class TxbCollation : uint8_t { None = 0, Machine = 1, General = 2, Russian = 3, Unknown = 4 };

// "RUSSIAN" (any case) 3, "GENERAL" 2, empty or "MACHINE" 1, any other name 4.
TxbCollation CollationFromName(std::string_view name);
// "MACHINE", "GENERAL", "RUSSIAN"; "" for the others.
const char* CollationName(TxbCollation collation);

// The RUSSIAN weights: 256 for ANSI (1251) text followed by 256 for OEM (866) text, the layout
// of TxbVariant::SetTextWeighted.
const uint8_t* RussianWeights();

// The GENERAL key of text (as many bytes as given; the caller trims). out becomes raw bytes.
void GeneralKey(std::string_view text, TxbVariant& out);

// The stored form of a number (see above); out becomes raw bytes, 1 to 8 of them.
void CdxNumberKey(double value, TxbVariant& out);
// The number of a stored numeric key of `length` bytes (missing bytes are zero).
double CdxNumberFromKey(const uint8_t* bytes, int length);

// The stored form of an integer key; out becomes raw bytes, 1 to 4 of them.
void CdxIntegerKey(int32_t value, TxbVariant& out);
int32_t CdxIntegerFromKey(const uint8_t* bytes, int length);

}  // namespace orvane
