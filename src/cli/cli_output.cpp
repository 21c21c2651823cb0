/*
 * Formats CSV rows and JSON string literals for command output. WriteCsvRow builds its row through
 * AppendCsvRow, so a streamed row and a batched row have the same bytes.
 */
#include "cli/cli_output.h"

#include <cstdio>

namespace orvane::cli {

void WriteCsvRow(std::ostream& out, const std::vector<std::string>& fields) {
  std::string text;
  AppendCsvRow(text, fields);
  out << text;
}

void AppendCsvRow(std::string& text, const std::vector<std::string>& fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) text += ',';
    first = false;
    // A field without a comma, quote, CR or LF is written bare. Any other field is quoted, with
    // each inner quote doubled: a"b becomes "a""b".
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      text += f;
      continue;
    }
    text += '"';
    for (char c : f) {
      if (c == '"') text += '"';
      text += c;
    }
    text += '"';
  }
  text += "\r\n";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace orvane::cli
