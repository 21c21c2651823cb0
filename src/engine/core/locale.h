#pragma once
// The engine-wide locale record.
//
// The engine formats and parses numbers and dates with the user's conventions: the decimal
// separator, the short date format, the date, time and list separators. These come from one
// record that the program fills once at start-up (the GUI from the desktop locale, the CLI from
// the C locale unless told otherwise) and that the engine only reads afterwards. Tests may change
// it and restore it.
//
// ShortDateFormat letters: d day, M month, y year (upper or lower case); "/" stands for
// DateSeparator; text between quotes and every other character is copied as it is.

#include <string>

namespace orvane {

struct TxbLocale {
  char DecimalSeparator = '.';
  std::string ShortDateFormat = "dd.MM.yyyy";
  char DateSeparator = '.';
  char TimeSeparator = ':';
  char ListSeparator = ',';
};

// The process-wide record; its initial values are the defaults above.
TxbLocale& EngineLocale();

}  // namespace orvane
