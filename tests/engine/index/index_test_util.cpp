/*
 * Helpers behind the index tests. A table subclass forwards each after-write notification to every
 * attached index file before its base handling. The tag readers walk from Position(first) until it
 * returns 0. Non-text keys are shown as hex, the output of a Perl dump script is parsed into
 * record numbers, and records are built by padding or cutting field texts to their layout lengths.
 */
#include "index_test_util.h"

#include <sstream>

#include "support/temp_dir.h"

namespace orvane::test {

// UpdateKeys gets the table's current record number, and a flag that is true only when recNo is 0.
// The base Notify runs only afterwards.
void TIndexedTable::Notify(TxbNotify event, int recNo) {
  if (event == TxbNotify::AfterWrite)
    for (TxbIndexFile* file : FFiles) file->UpdateKeys(RecNo(), recNo == 0);
  TxbFoxFile::Notify(event, recNo);
}

// Text keys come back as they are; any other kind comes back as two uppercase hex digits per byte,
// high nibble first, so byte 0x3A gives "3A".
std::string KeyString(const TxbVariant& key) {
  if (key.Kind() == TxbVariantKind::Text) return key.AsText();
  static const char* kHex = "0123456789ABCDEF";
  std::string hex;
  for (int i = 0; i < key.Length(); ++i) {
    hex += kHex[key.Data()[i] >> 4];
    hex += kHex[key.Data()[i] & 15];
  }
  return hex;
}

// The walk stops at 0, the record number Position returns past the last entry.
std::vector<TTagEntry> ReadTag(TxbIndexTag& tag) {
  std::vector<TTagEntry> out;
  for (int32_t r = tag.Position(kPosFirst); r != 0; r = tag.Position(kPosNext))
    out.push_back({KeyString(tag.Current()), r});
  return out;
}

std::vector<int32_t> RecordOrder(TxbIndexTag& tag) {
  std::vector<int32_t> out;
  for (int32_t r = tag.Position(kPosFirst); r != 0; r = tag.Position(kPosNext)) out.push_back(r);
  return out;
}

// Builds a shell command with the path, tag and key type in single quotes and stderr dropped. Any
// NOPEER line clears *available, which starts true. An ERROR line gives its text from the seventh
// character on, and each "E " line adds one record number. *error is left untouched when no ERROR
// line comes.
std::vector<int32_t> PerlTagOrder(const std::string& indexPath, const std::string& tag,
                                  char keyType, bool* available, std::string* error) {
  std::string out;
  const std::string command = std::string("perl '") + ORVANE_SOURCE_DIR +
                              "/tests/peers/xbase_index_dump.pl' '" + indexPath + "' '" + tag +
                              "' " + keyType + " 2>/dev/null";
  RunCommand(command, &out);
  std::vector<int32_t> order;
  *available = true;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("NOPEER", 0) == 0) {
      *available = false;
    } else if (line.rfind("ERROR", 0) == 0) {
      if (error != nullptr) *error = line.substr(6);
    } else if (line.rfind("E ", 0) == 0) {
      order.push_back(std::stoi(line.substr(2)));
    }
  }
  return order;
}

// The record starts with '*' when deleted, a blank otherwise. Each value is cut to its field
// length, with missing values blank. N and F fields are padded on the left, so "12" in N(6)
// becomes four blanks then 12; all others are padded on the right.
std::string Record(const TDbfLayout& layout, const std::vector<std::string>& values, bool deleted) {
  std::string record(deleted ? "*" : " ");
  for (size_t i = 0; i < layout.Fields.size(); ++i) {
    const TDbfFieldLayout& field = layout.Fields[i];
    std::string value = i < values.size() ? values[i] : std::string();
    if (value.size() > static_cast<size_t>(field.Length))
      value.resize(static_cast<size_t>(field.Length));
    const std::string pad(static_cast<size_t>(field.Length) - value.size(), ' ');
    record += field.Type == 'N' || field.Type == 'F' ? pad + value : value + pad;
  }
  return record;
}

}  // namespace orvane::test
