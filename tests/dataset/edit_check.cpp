/*
 * Checks that a DBF table written by the engine reads back soundly. Every index tag must pass
 * CheckTag. The engine's reading of each live record must also match what an external Python
 * dbfread script prints. Both sides are turned into one text form: UTF-8 strings, six-decimal
 * numbers, yyyy-MM-dd dates and hex memo bytes. That text is keyed by live record number and field
 * name. When the script prints NOPEER, only the tag check has run.
 */
#include "edit_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <utility>

#include "engine/core/bytes.h"
#include "engine/core/dbf_date.h"
#include "engine/cursor/fox_handler.h"
#include "engine/index/index_tag.h"
#include "engine/index/tag_checker.h"
#include "support/temp_dir.h"

namespace orvane::test {
namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr int32_t kDayNumberOfYearOne = 1721425;  // T fields count days from here

using TValues = std::map<std::pair<int, std::string>, std::string>;

// Each byte of 0x80 or above becomes two UTF-8 bytes: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 |
// 0x29).
std::string Latin1ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Six fixed decimals let the two sides' numbers compare as text.
std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// When text holds only characters from what, the result is "".
std::string Trim(const std::string& text, const char* what = " ") {
  const size_t first = text.find_first_not_of(what);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(what) - first + 1);
}

bool IsMemoField(TxbFox& table, int n) {
  const char type = table.FieldType(n);
  // A B field counts as memo only when the table has a memo for it. Otherwise it falls through to
  // the numeric default.
  return type == 'M' || type == 'G' || (type == 'B' && table.MemoOf(n) != nullptr);
}

// Our engine's reading of field n of the current record, in the peer's form.
std::string OurValue(TxbFox& table, int n) {
  const char type = table.FieldType(n);
  if (IsMemoField(table, n)) return Hex(table.ReadMemoBytes(n));
  switch (type) {
    case 'C': {
      std::string raw = table.GetBytes(n);
      // Trailing blanks and NULs are padding and are dropped. A field holding only padding reads
      // as "".
      const size_t end = raw.find_last_not_of(std::string(" \0", 2));
      return Latin1ToUtf8(end == std::string::npos ? std::string() : raw.substr(0, end + 1));
    }
    case 'N':
    case 'F': {
      const std::string raw = Trim(table.GetRaw(n));
      // A blank numeric field reads as "" rather than 0.000000.
      return raw.empty() ? std::string() : Num(table.GetNumber(n));
    }
    case 'D': {
      const std::string raw = Trim(table.GetRaw(n));
      // An all-zero date is treated like a blank one.
      if (raw.empty() || raw == "00000000") return std::string();
      return FormatDayNumber(table.GetDate(n), "yyyy-MM-dd");
    }
    case 'L': {
      const std::string raw = table.GetRaw(n);
      const uint8_t c = raw.empty() ? ' ' : static_cast<uint8_t>(raw[0]);
      if (TxbFoxFile::IsTrueChar(c)) return "T";
      if (TxbFoxFile::IsFalseChar(c)) return "F";
      return std::string();
    }
    case 'T': {
      const std::string bytes = table.GetBytes(n);
      // Fewer than 8 bytes, or a zero first 32-bit little-endian word, reads as an empty value.
      if (bytes.size() < 8 || GetLE32(reinterpret_cast<const uint8_t*>(bytes.data())) == 0)
        return std::string();
      const double ms = table.GetNumber(n);
      // The milliseconds split into whole days and the seconds within the last day, with fractions
      // of a second dropped. For example, 1.5 days of ms gives days 1 and seconds 43200, which
      // prints 12:00:00 on the day after kDayNumberOfYearOne.
      const double days = std::floor(ms / kMsPerDay);
      const int64_t seconds = static_cast<int64_t>((ms - days * kMsPerDay) / 1000.0);
      char time[16];
      std::snprintf(time, sizeof time, " %02d:%02d:%02d", static_cast<int>(seconds / 3600),
                    static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
      return FormatDayNumber(static_cast<int32_t>(days) + kDayNumberOfYearOne, "yyyy-MM-dd") + time;
    }
    default:
      return Num(table.GetNumber(n));
  }
}

void CheckTags(TxbFox& table, const std::vector<std::string>& indexFiles) {
  // The production index opens first. Each listed file is then opened unless FindIndexFile already
  // reports it, which it does with a non-zero result.
  table.OpenProductionIndex();
  for (const std::string& file : indexFiles)
    if (table.FindIndexFile(file) == 0) table.OpenIndex(file);
  for (int n = 1; n <= table.TagCount(); ++n) {
    TxbIndexTag& tag = *table.TagByOrdinal(n);
    SCOPED_TRACE("tag " + tag.TagName());
    const TxbTagCheckReport report = CheckTag(tag);
    EXPECT_TRUE(report.Ok()) << report.Problems.front();
    EXPECT_TRUE(report.RecordsChecked);
  }
}

TValues ReadOurs(TxbFox& table) {
  TValues values;
  int live = 0;
  for (int rec = 1; rec <= table.RecordCount(); ++rec) {
    table.GoTo(rec);
    // Deleted records are skipped and live counts only the others, so keys number live records 1,
    // 2, ... with no gaps.
    if (table.IsDeleted()) continue;
    ++live;
    for (const TxbFieldDesc& desc : table.FieldDescs()) {
      if ((desc.Flags & 0x01) != 0) continue;  // Visual FoxPro system columns
      values[{live, table.FieldName(desc.Number)}] = OurValue(table, desc.Number);
    }
  }
  return values;
}

}  // namespace

void ExpectTableSound(const std::string& tablePath, const std::vector<std::string>& indexFiles) {
  SCOPED_TRACE("table " + tablePath);
  TValues ours;
  std::map<std::string, bool> dBase4Memo;
  {
    // The table's scope ends before the script runs, so the file is closed when the peer reads it.
    TxbFox table(tablePath, true, false);
    table.SetUseDeleted(true);
    CheckTags(table, indexFiles);
    table.CloseIndexes();
    ours = ReadOurs(table);
    for (const TxbFieldDesc& desc : table.FieldDescs())
      dBase4Memo[table.FieldName(desc.Number)] =
          IsMemoField(table, desc.Number) && table.IsDBase4();
  }
  std::string output;
  RunCommand(std::string("cd '") + ORVANE_SOURCE_DIR +
                 "' && /usr/bin/python3 tests/peers/readback_dbfread.py '" + tablePath + "'",
             &output);
  // The check looks only at a prefix of the output. Lines before the value rows would hide it.
  if (output.rfind("NOPEER", 0) == 0) {
    std::printf("python3-dbfread is not installed; values not compared\n");
    return;
  }
  TValues theirs;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream cells(line);
    std::string tag, rec, name, value;
    // Only rows tagged "V" carry values: the record, the field name and then the rest of the line
    // as the value, split by tabs.
    if (!std::getline(cells, tag, '\t') || tag != "V") continue;
    std::getline(cells, rec, '\t');
    std::getline(cells, name, '\t');
    std::getline(cells, value);
    theirs[{std::stoi(rec), name}] = value;
  }
  // Counts are compared first, so a missing or extra value fails before the per-key checks.
  ASSERT_EQ(theirs.size(), ours.size()) << output;
  for (const auto& [key, value] : ours) {
    SCOPED_TRACE("record " + std::to_string(key.first) + " field " + key.second);
    const auto found = theirs.find(key);
    ASSERT_NE(found, theirs.end()) << output;
    // For dBase IV memo fields, the peer's text may be up to 16 characters longer than ours,
    // provided it starts with ours.
    if (dBase4Memo[key.second] && found->second.size() > value.size()) {
      EXPECT_EQ(found->second.compare(0, value.size(), value), 0) << found->second;
      EXPECT_LE(found->second.size(), value.size() + 16);
    } else {
      EXPECT_EQ(found->second, value);
    }
  }
}

}  // namespace orvane::test
