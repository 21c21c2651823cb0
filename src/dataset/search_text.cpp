/*
 * Rewrites user-typed numbers, dates and times with the engine locale's separators and formats. It
 * also tells whether a field name needs brackets in a filter text. Each normalizer first swaps a
 * set of accepted separator characters. It reformats only when the engine's parser accepts the
 * result, and otherwise returns the swapped text.
 */
#include "dataset/search_text.h"

#include <cmath>
#include <cstdio>

#include "engine/core/dbf_date.h"
#include "engine/core/locale.h"

namespace orvane {

namespace {

std::string Replaced(std::string_view text, std::string_view from, char to) {
  std::string out(text);
  for (char& c : out)
    if (from.find(c) != std::string_view::npos) c = to;
  return out;
}

}  // namespace

std::string NormalizeNumberText(std::string_view text) {
  return Replaced(text, ",.", EngineLocale().DecimalSeparator);
}

std::string NormalizeDateText(std::string_view text) {
  std::string out = Replaced(text, "/,.", EngineLocale().DateSeparator);
  int32_t day = 0;
  if (!out.empty() && TryParseDate(out, day))
    out = FormatDayNumber(day, EngineLocale().ShortDateFormat);
  return out;
}

std::string NormalizeTimeText(std::string_view text) {
  const char separator = EngineLocale().TimeSeparator;
  std::string out = Replaced(text, ":/,.", separator);
  double serial = 0;
  if (out.empty() || !TryParseDateTime(out, serial) || serial < 0 || serial >= 1) return out;
  // A fraction of a day becomes whole seconds, e.g. 0.5 -> 43200 -> 12:00:00. The modulo turns a
  // value that rounds up to a full day into 00:00:00.
  const auto seconds = static_cast<long>(std::lround(serial * 86400.0)) % 86400;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02ld%c%02ld%c%02ld", seconds / 3600, separator,
                seconds / 60 % 60, separator, seconds % 60);
  return buffer;
}

std::string NormalizeDateTimeText(std::string_view text) {
  if (text.size() <= 10) return std::string(text);
  // Index 10 is the first character after the date part. substr takes at most 16 characters from
  // there and accepts a shorter rest.
  return NormalizeDateText(text.substr(0, 10)) + " " + NormalizeTimeText(text.substr(10, 16));
}

bool NeedsBrackets(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return true;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || c == 92 || c == 94 || c == 96 ||
        (c >= 123 && c <= 126) || c == 0xB9)
      return true;
  }
  return false;
}

}  // namespace orvane
