/*
 * Renders one field of the current record as text, chosen by the field's type letter. FieldText
 * checks for empty values first: an all-zero dBase level 7 binary or a null field gives an empty
 * string. It then dispatches to helpers that trim stored text, reformat dates, decode
 * little-endian date-times and currency, or read memos. Character text and memo text are decoded
 * from the table's code page to UTF-8 unless raw is set.
 */
#include "cli/field_text.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "engine/core/bytes.h"
#include "engine/core/code_page.h"
#include "engine/core/dbf_date.h"

namespace orvane::cli {
namespace {

// Trims spaces only. An all-space value gives an empty string.
std::string TrimBoth(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// Drops trailing NULs as well as spaces, since character fields may be padded with either.
std::string TrimRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string DateText(const std::string& raw) {
  std::string t = TrimBoth(raw);
  // Blank and all-zero dates print empty. Eight digits yyyymmdd become yyyy-mm-dd, and any other
  // text is returned trimmed but unchanged.
  if (t.empty() || t == "00000000") return std::string();
  bool digits = t.size() == 8 && t.find_first_not_of("0123456789") == std::string::npos;
  if (!digits) return t;
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
}

// Out-of-range milliseconds are treated as midnight. The time is rounded to the nearest second:
// 3723400 ms gives 01:02:03. 86399600 ms rounds to 86400 s, which is clamped to 23:59:59 so the
// day never rolls over.
std::string DayTimeText(int32_t day, int32_t ms) {
  int y = 0, m = 0, d = 0;
  DBFDate().DecodeDay(day, y, m, d);
  if (ms < 0 || ms >= 86400000) ms = 0;
  int secs = (ms + 500) / 1000;
  if (secs >= 86400) secs = 86399;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", y, m, d, secs / 3600,
                secs / 60 % 60, secs % 60);
  return buf;
}

// The first four bytes hold the day number and the next four the milliseconds, both little-endian.
// A field of all zeros or all spaces prints empty.
std::string DateTimeText(const std::string& bytes) {
  if (bytes.size() < 8) return std::string();
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t day = static_cast<int32_t>(GetLE32(p));
  int32_t ms = static_cast<int32_t>(GetLE32(p + 4));
  if (day == 0 && ms == 0) return std::string();
  if (bytes.find_first_not_of(' ') == std::string::npos) return std::string();
  return DayTimeText(day, ms);
}

// A dBase level 7 timestamp: milliseconds counted from 1 January of year 1 as day 1.
std::string Level7StampText(double ms) {
  constexpr double kMsPerDay = 86400000.0;
  constexpr int32_t kDayBeforeYearOne = 1721425;
  // Rejects zero, negative, NaN and absurdly large values. For ms = 2 days plus 5000, days is 2,
  // the remainder is 5000, and the time prints 00:00:05 on that day.
  if (!(ms > 0 && ms < 1e16)) return std::string();
  const double days = std::floor(ms / kMsPerDay);
  return DayTimeText(static_cast<int32_t>(days) + kDayBeforeYearOne,
                     static_cast<int32_t>(ms - days * kMsPerDay));
}

bool AllZero(const std::string& bytes) {
  return bytes.find_first_not_of('\0') == std::string::npos;
}

std::string CurrencyText(const std::string& bytes) {
  if (bytes.size() < 8) return std::string();
  int64_t v = static_cast<int64_t>(GetLE64(reinterpret_cast<const uint8_t*>(bytes.data())));
  bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 does not overflow
  // when negated.
  uint64_t a = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  // The stored value counts ten-thousandths. 123450 gives "12" and fraction 3450, printed "3450",
  // trimmed to "345", so "12.345". A stored -5 gives "-0.0005".
  std::string text = std::to_string(a / 10000);
  uint64_t frac = a % 10000;
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04" PRIu64, frac);
    std::string f = buf;
    while (f.back() == '0') f.pop_back();
    text += "." + f;
  }
  return negative ? "-" + text : text;
}

// M fields print their text; general fields and binary memos (M flagged binary in Visual
// FoxPro) their length in bytes.
std::string MemoText(TxbFoxFile& table, int n, bool raw) {
  const TxbFieldDesc* f = table.FieldDesc(n);
  if (f->Type != 'M' || (f->Flags & 0x04)) return std::to_string(table.MemoLength(n));
  std::string text = table.ReadMemoBytes(n);
  return raw ? text : DecodeToUtf8(text, table.CodePageInUse());
}

}  // namespace

std::string ShortestNumber(double value) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // A 64-byte buffer is ample for any double; if to_chars still fails, the text falls back to "0".
  if (ec != std::errc()) return "0";
  return std::string(buf, end);
}

std::string FieldText(TxbFoxFile& table, int n, bool raw) {
  const TxbFieldDesc* f = table.FieldDesc(n);
  if (!f) return std::string();
  const bool vfp = table.IsVisualFoxPro();
  // dBase level 7 binary numbers without a value hold zero bytes.
  const bool level7Binary =
      table.IsDBase7() && (f->Type == 'I' || f->Type == 'T' || (f->Type == 'B' && f->Length == 8));
  // Tested before IsNull, so such all-zero fields print empty whatever the null check says.
  if (level7Binary && AllZero(table.GetBytes(n))) return std::string();
  if (table.IsNull(n)) return std::string();
  switch (f->Type) {
    case 'N':
    case 'F':
      return TrimBoth(table.GetRaw(n));
    case 'D':
      return DateText(table.GetRaw(n));
    case 'L':
      return table.GetLogical(n) ? "T" : "F";
    case 'T':
      if (table.IsDBase7()) return Level7StampText(table.GetNumber(n));
      return DateTimeText(table.GetBytes(n));
    case 'Y':
      return CurrencyText(table.GetBytes(n));
    case 'I':
      if (f->Length == 4) return std::to_string(static_cast<int64_t>(table.GetNumber(n)));
      break;
    case 'B':
      if (vfp || f->Length == 8) return ShortestNumber(table.GetNumber(n));
      return std::to_string(table.MemoLength(n));  // a dBase IV binary memo
    case 'M':
    case 'G':
      return MemoText(table, n, raw);
    case 'W':  // a Visual FoxPro blob: its length, as for general fields
      return std::to_string(table.MemoLength(n));
    case 'Q':  // a Visual FoxPro varbinary: its length
      return std::to_string(table.GetBytes(n).size());
    default:
      break;
  }
  if (f->Flags & 0x04) return std::to_string(f->Length);
  std::string text = TrimRight(table.GetRaw(n));
  return raw ? text : DecodeToUtf8(text, table.CodePageInUse());
}

}  // namespace orvane::cli
