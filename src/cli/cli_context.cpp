/*
 * Handles the shared work of the subcommands: reading option values and whole numbers from the
 * argument cursor, finding a help flag, opening tables, splitting field lists and turning field
 * names into UTF-8.
 */
#include "cli/cli_context.h"

#include <charconv>

#include "engine/core/code_page.h"

namespace orvane::cli {

std::string TArgs::Value(const std::string& name) {
  if (Done()) throw EUsage("option " + name + " needs a value");
  return Next();
}

int TArgs::IntValue(const std::string& name, int minimum) {
  std::string text = Value(name);
  int value = 0;
  // The parse must use the whole text, so "12x", " 12" and "+12" are rejected, and a number too
  // large for int gives a non-empty error code.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < minimum)
    throw EUsage("option " + name + " needs a whole number of at least " + std::to_string(minimum) +
                 ", not '" + text + "'");
  return value;
}

bool TArgs::HelpRequested() const {
  // Scans every argument, including those already consumed, so a help flag anywhere counts.
  for (const std::string& a : FArgs)
    if (a == "--help" || a == "-h") return true;
  return false;
}

std::unique_ptr<TCliTable> OpenTable(const TGlobalOptions& options, const std::string& path,
                                     bool readWrite) {
  // A read-only open is always shared; only maintenance opens honour --shared.
  bool shared = readWrite ? options.Shared : true;
  return std::make_unique<TCliTable>(path, shared, readWrite, options.Password);
}

namespace {

bool IsMultiByteUtf8(const std::string& s) {
  bool nonAscii = false;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // 9 marks a byte that cannot start a sequence, such as a stray continuation byte.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    // For multi-byte leads this requires all continuation bytes to lie inside the string, e.g. C3
    // 89 at i=0 passes since 1 < 2.
    if (extra == 9 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    nonAscii = nonAscii || extra > 0;
    i += extra + 1;
  }
  // Pure ASCII gives false, so it still goes through the code page decode.
  return nonAscii;
}

}  // namespace

std::vector<std::string> SplitFieldList(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  // The condition is <= so the piece after the last comma is read; "a,,b" yields {"a", "b"} and ""
  // yields nothing.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    std::string name = list.substr(start, comma - start);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    if (!name.empty()) out.push_back(name);
    start = comma + 1;
  }
  return out;
}

std::string FieldNameText(const std::string& name) {
  if (IsMultiByteUtf8(name)) return name;
  return DecodeToUtf8(name, AnsiCodePage());
}

}  // namespace orvane::cli
