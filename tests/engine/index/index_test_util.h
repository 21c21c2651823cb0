#pragma once
// Helpers of the index tests: a table that keeps attached index files up to date as the table
// handler will, small tables built in place, reading a tag in order, and the order in which
// Perl XBase (XBase::Index) reads a tag.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/index/index_file.h"
#include "engine/index/index_tag.h"
#include "engine/table/fox_file.h"
#include "support/dbf_builder.h"

namespace orvane::test {

// A table that calls UpdateKeys of its attached index files after every record write, before
// the table's own bookkeeping forgets the old record.
class TIndexedTable : public TxbFoxFile {
 public:
  using TxbFoxFile::TxbFoxFile;
  void Attach(TxbIndexFile* file) { FFiles.push_back(file); }
  void Detach() { FFiles.clear(); }
  void Notify(TxbNotify event, int recNo) override;

 private:
  std::vector<TxbIndexFile*> FFiles;
};

struct TTagEntry {
  std::string Key;  // the stored key: text as it is, other keys as hex
  int32_t RecNo;
  bool operator==(const TTagEntry& o) const { return Key == o.Key && RecNo == o.RecNo; }
};

// Every entry from Position(first) to the end.
std::vector<TTagEntry> ReadTag(TxbIndexTag& tag);
std::vector<int32_t> RecordOrder(TxbIndexTag& tag);
std::string KeyString(const TxbVariant& key);

// The record numbers Perl XBase reads from tag `tag` of `indexPath` (keyType C, N or D).
// Sets *available false when Perl XBase is missing; *error receives its complaint when it
// cannot read the tag.
std::vector<int32_t> PerlTagOrder(const std::string& indexPath, const std::string& tag,
                                  char keyType, bool* available, std::string* error);

// A record for TDbfLayout from field texts, each padded or cut to its field's length (numbers
// right-aligned).
std::string Record(const TDbfLayout& layout, const std::vector<std::string>& values,
                   bool deleted = false);

}  // namespace orvane::test
