#pragma once
// Output forms of orvanedbf-cli: RFC 4180 CSV rows and JSON strings.

#include <ostream>
#include <string>
#include <vector>

namespace orvane::cli {

// One CSV row, fields quoted when they hold a comma, a quote, CR or LF; ends with CR LF.
void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields);
// The same row appended to text, for writers that send many rows in one write.
void AppendCsvRow(std::string& text, const std::vector<std::string>& fields);

// A JSON string literal (with the quotes) for UTF-8 text; control characters are escaped.
std::string JsonString(const std::string& text);

}  // namespace orvane::cli
