#pragma once
// Texts typed by users as search values, range bounds and filter values, brought into the
// form the engine reads with the engine locale (locale.h), and field names as filter texts
// write them.

#include <string>
#include <string_view>

namespace orvane {

// Every ',' and '.' becomes the locale's decimal separator.
std::string NormalizeNumberText(std::string_view text);
// Every '/', ',' and '.' becomes the locale's date separator; a text that then reads as a date
// is written in the short date format ("1/2/2024" -> "01.02.2024"), any other is left so.
std::string NormalizeDateText(std::string_view text);
// Every ':', '/', ',' and '.' becomes the locale's time separator; a text that then reads as a
// time is written as hours, minutes and seconds of two digits each ("9.5" -> "09:05:00").
std::string NormalizeTimeText(std::string_view text);
// Up to 10 characters: unchanged; longer: NormalizeDateText of the first 10 characters, a
// blank, and NormalizeTimeText of the characters 11 to 26.
std::string NormalizeDateTimeText(std::string_view text);
// Whether a field name must be written between '[' and ']' in a filter text: it is empty,
// begins with a digit, or holds a blank, punctuation other than '_', '[' and ']', or 0xB9.
bool NeedsBrackets(std::string_view name);

}  // namespace orvane
