/*
 * Encodes each finished row into a scratch string, appends it whole to the current block or to a
 * fresh one, and records the row's block and offset in the index so that Read decodes cells
 * straight from block memory. Rows are built with BeginRow, Set and EndRow, in that order, and
 * FPending and FSet are reused from row to row.
 */
#include "sources/row_store.h"

namespace orvane {

namespace {

// Writes value seven bits at a time, low bits first, with the high bit set on every byte but the
// last; for example 300 becomes 0xAC 0x02.
void AppendLength(std::string& out, uint64_t value) {
  do {
    uint8_t byte = value & 0x7F;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (value != 0);
}

// Reverses AppendLength and leaves pos just past the prefix.
uint64_t TakeLength(const std::string& block, size_t& pos) {
  uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<uint8_t>(block[pos++]);
    value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace

void TRowStore::BeginRow(size_t columns) {
  FPending.resize(columns);
  FSet.assign(columns, false);
}

void TRowStore::Set(size_t column, std::string_view text) {
  FPending[column].assign(text);
  FSet[column] = true;
}

void TRowStore::EndRow() {
  FEncoded.clear();
  for (size_t i = 0; i < FPending.size(); ++i) {
    if (!FSet[i]) {
      FEncoded += '\0';
      continue;
    }
    // Stores size + 1 so that a set empty text (prefix 1) stays distinct from a null cell (prefix
    // 0).
    AppendLength(FEncoded, FPending[i].size() + 1);
    FEncoded += FPending[i];
  }
  // A new block starts when the row would pass the current block's reserved capacity, so appending
  // never reallocates a block and the views Read hands out keep pointing at the same bytes.
  if (FBlocks.empty() || FBlocks.back()->size() + FEncoded.size() > FBlocks.back()->capacity()) {
    FBlocks.push_back(std::make_unique<std::string>());
    FBlocks.back()->reserve(std::max(kBlockSize, FEncoded.size()));
  }
  std::string& block = *FBlocks.back();
  // The block number goes in the high 32 bits and the offset within the block in the low 32 bits.
  FIndex.push_back((static_cast<uint64_t>(FBlocks.size() - 1) << 32) | block.size());
  block += FEncoded;
}

void TRowStore::Clear() {
  FBlocks.clear();
  FIndex.clear();
  FIndex.shrink_to_fit();
  FPending.clear();
  FSet.clear();
}

void TRowStore::Read(int64_t row, std::vector<std::optional<std::string_view>>& cells) const {
  // Read takes one prefix per entry of cells, so cells must already be sized to the row's column
  // count.
  const uint64_t where = FIndex[static_cast<size_t>(row)];
  const std::string& block = *FBlocks[where >> 32];
  size_t pos = where & 0xFFFFFFFFu;
  for (auto& cell : cells) {
    const uint64_t length = TakeLength(block, pos);
    if (length == 0) {
      cell.reset();
      continue;
    }
    cell = std::string_view(block).substr(pos, length - 1);
    pos += length - 1;
  }
}

}  // namespace orvane
