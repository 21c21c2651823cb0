#pragma once
// TRowStore: the rows of a parsed file kept compactly as texts, for the readers whose files
// cannot be re-read at a row's position (XML and HTML). A row costs the bytes of its texts
// plus one to five bytes a cell and eight bytes of index, instead of a value object a cell.
//
// Layout: blocks of 16 MiB (larger for a row that needs more); a row is written whole into one
// block as, per column, a length prefix (unsigned LEB128 of length + 1; 0 marks a null cell)
// and the cell's bytes. The index holds each row's block and offset.
//
// Use: Add rows with BeginRow, Set, EndRow; read them back with Read. Nothing raises but
// allocation failure.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class TRowStore {
 public:
  // Starts a row of columns cells, all null.
  void BeginRow(size_t columns);
  // Requires: between BeginRow and EndRow, column < the row's columns.
  void Set(size_t column, std::string_view text);
  bool IsSet(size_t column) const { return FSet[column]; }
  void EndRow();
  void Clear();

  int64_t Count() const { return static_cast<int64_t>(FIndex.size()); }
  // The cells of row (0 <= row < Count()); the views stay valid until Clear.
  void Read(int64_t row, std::vector<std::optional<std::string_view>>& cells) const;

 private:
  static constexpr size_t kBlockSize = size_t{16} << 20;
  std::vector<std::unique_ptr<std::string>> FBlocks;
  std::vector<uint64_t> FIndex;  // block << 32 | offset
  std::vector<std::string> FPending;
  std::vector<bool> FSet;
  std::string FEncoded;
};

}  // namespace orvane
