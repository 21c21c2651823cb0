#pragma once
// The description of a text table in SCHEMA.INI, read the way text database drivers read it.
//
// SCHEMA.INI lies in the table's folder (its name in any letter case) and holds one section per
// file, named like the file without folder (compared without case). Keys of a section (others
// are ignored, as the drivers ignore them):
//   Format=CSVDelimited | TabDelimited | Delimited(x) | FixedLength | HTML
//   ColNameHeader=True | False       the first row (after Skip) holds the column names
//   CharacterSet=ANSI | OEM | Unicode | <code page>   (65001 and 1200 are UTF-8 and UTF-16)
//   DecimalSymbol=x                  the decimal separator of numbers
//   CurrencySymbol=text              allowed before or after Currency values
//   DateTimeFormat=yyyy-mm-dd hh:nn:ss     (text_values.h: ParseDateTimeWithFormat)
//   TextDelimiter=x | none           the quote of text values ('"' by default)
//   MaxScanRows=n                    rows sampled to guess types without ColN entries; 0: all
//   Skip=n                           lines skipped at the start of the file
//   NumberDigits=n, NumberLeadingZeros, CurrencyDigits ...   number display; not needed to read
//   ColN=name type [Width n]         N counts from 1 without gaps; a name with blanks in quotes
// SCHEMA.INI itself is text in the ANSI code page ("\r\n" or "\n" lines, ';' comment lines).
// A byte-order mark at the start of the table's file overrides CharacterSet.
//
// Without a section every key has its default: the format by extension (TabDelimited for .TAB,
// CSVDelimited for the rest), ANSI, a header row, '.', MaxScanRows 25, no Skip.
//
// ReadTextSchema raises EDatabaseError "SCHEMA.INI line <n>: <reason>" for a key of the file's
// section that cannot be read (an unknown format, type or character set, a bad number, a
// column entry without type, a gap in the column numbers), naming what it found.

#include <string>
#include <vector>

#include "sources/text_values.h"

namespace orvane {

enum class TTextFormat : uint8_t { Delimited, FixedLength, Html };
enum class TSourceEncoding : uint8_t { CodePage, Utf8, Utf16Le, Utf16Be };

struct TTextColumn {
  std::string Name;  // UTF-8
  TTextColumnType Type = TTextColumnType::Text;
  int Width = 0;  // characters; 0 when not given
};

struct TTextSchema {
  bool HasSection = false;
  TTextFormat Format = TTextFormat::Delimited;
  char Delimiter = ',';
  char TextDelimiter = '"';  // '\0': none
  bool ColNameHeader = true;
  TSourceEncoding Encoding = TSourceEncoding::CodePage;
  int CodePage = 0;  // for TSourceEncoding::CodePage
  TTextValueFormat Values;
  int MaxScanRows = 25;
  int Skip = 0;
  std::vector<TTextColumn> Columns;  // empty: names from the header, types guessed
};

// The description of fileName (a path) from the SCHEMA.INI beside it.
TTextSchema ReadTextSchema(const std::string& fileName);

// The SCHEMA.INI of folder whatever its letter case; "" when there is none.
std::string FindSchemaIni(const std::string& folder);

// Whether the SCHEMA.INI beside fileName has a section for it.
bool HasSchemaSection(const std::string& fileName);

}  // namespace orvane
