/*
 * Presents a delimited or fixed-length text file as a read-only dataset without loading it into
 * memory. OpenSource reads the schema and maps the file, converting UTF-16 to a temporary UTF-8
 * file first. DefineColumns then names and types the columns, while ScanRows records each row's
 * start offset and checks its value count. ReadRow later finds a row by that offset, splits it
 * again into the reused FCells buffer with SplitRow or SplitFixedRow, and converts each cell. The
 * mapping, FData/FSize and FRowStarts are shared by all of these and hold data only between
 * OpenSource and CloseSource.
 */
#include "sources/delimited_text.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dataset/unicode_text.h"
#include "engine/core/code_page.h"
#include "engine/core/unicode.h"

namespace orvane {

// The file (or its UTF-8 conversion) mapped into memory; unmapped and closed on destruction.
struct TDelimitedTextDataSet::TMapping {
  int Fd = -1;
  void* Address = nullptr;
  size_t Size = 0;
  // Unmaps before closing the descriptor; a mapping whose Address is null (an empty file, or a
  // failed map) is only closed.
  ~TMapping() {
    if (Address != nullptr) munmap(Address, Size);
    if (Fd >= 0) close(Fd);
  }
};

namespace {

[[noreturn]] void SystemError(const std::string& fileName, int error) {
  DatabaseError(fileName + ": " + std::strerror(error));
}

// Converts UTF-16 text (without its byte-order mark) to UTF-8 in a temporary file, so that a
// file of any size is read through a mapping like the others. Unpaired surrogates become
// U+FFFD.
int Utf16ToTemporaryUtf8(const char* data, size_t size, bool bigEndian, const std::string& name) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) SystemError(name, errno);
  std::string buffer;
  // Output collects in a buffer of about 1 MiB that is written out whenever it nears that size, so
  // memory stays bounded whatever the input size.
  buffer.reserve(1 << 20);
  auto unit = [&](size_t i) {
    const auto a = static_cast<uint8_t>(data[i]), b = static_cast<uint8_t>(data[i + 1]);
    // Builds one 16-bit code unit from bytes i and i+1 in the file's byte order; a trailing odd
    // byte is never read, as the loop stops when no whole unit is left.
    return static_cast<char32_t>(bigEndian ? (a << 8) | b : (b << 8) | a);
  };
  for (size_t i = 0; i + 1 < size; i += 2) {
    char32_t c = unit(i);
    // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600, and the second unit is skipped.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < size && unit(i + 2) >= 0xDC00 &&
        unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(buffer, c);
    // Flushing 8 bytes before the 1 MiB mark keeps the buffer within its reservation, since one
    // character adds at most 4 bytes.
    if (buffer.size() >= (1 << 20) - 8) {
      if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size()) {
        const int error = errno;
        std::fclose(out);
        SystemError(name, error);
      }
      buffer.clear();
    }
  }
  if (std::fwrite(buffer.data(), 1, buffer.size(), out) != buffer.size() || std::fflush(out) != 0) {
    const int error = errno;
    std::fclose(out);
    SystemError(name, error);
  }
  // The descriptor is duplicated because fclose closes the stream's own; the caller maps and later
  // closes the duplicate.
  const int fd = dup(fileno(out));
  std::fclose(out);
  if (fd < 0) SystemError(name, errno);
  return fd;
}

}  // namespace

TDelimitedTextDataSet::TDelimitedTextDataSet() = default;

TDelimitedTextDataSet::~TDelimitedTextDataSet() {
  CloseOnDestroy();
}

static void MapWhole(TDelimitedTextDataSet::TMapping& mapping, const std::string& name) {
  struct stat info {};
  if (fstat(mapping.Fd, &info) != 0) SystemError(name, errno);
  mapping.Size = static_cast<size_t>(info.st_size);
  // An empty file is left unmapped with Address null, as mmap refuses a length of zero; FSize is
  // then 0 and the scans find no rows.
  if (mapping.Size == 0) return;
  mapping.Address = mmap(nullptr, mapping.Size, PROT_READ, MAP_PRIVATE, mapping.Fd, 0);
  if (mapping.Address == MAP_FAILED) {
    mapping.Address = nullptr;
    SystemError(name, errno);
  }
  madvise(mapping.Address, mapping.Size, MADV_SEQUENTIAL);
}

void TDelimitedTextDataSet::MapFile() {
  FMapping = std::make_unique<TMapping>();
  FMapping->Fd = open(FileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (FMapping->Fd < 0) SystemError(FileName(), errno);
  MapWhole(*FMapping, FileName());
  FData = static_cast<const char*>(FMapping->Address);
  FSize = FMapping->Size;
  // The byte-order mark decides the encoding over the schema; without one FSchema.Encoding keeps
  // the schema's value.
  const auto starts = [&](const char* bom) {
    return FSize >= std::strlen(bom) && std::memcmp(FData, bom, std::strlen(bom)) == 0;
  };
  if (starts("\xEF\xBB\xBF")) {
    FSchema.Encoding = TSourceEncoding::Utf8;
    FData += 3, FSize -= 3;
  } else if (starts("\xFF\xFE")) {
    FSchema.Encoding = TSourceEncoding::Utf16Le;
    FData += 2, FSize -= 2;
  } else if (starts("\xFE\xFF")) {
    FSchema.Encoding = TSourceEncoding::Utf16Be;
    FData += 2, FSize -= 2;
  }
  // UTF-16 text is replaced by its UTF-8 conversion; assigning FMapping unmaps the original file,
  // and FData then starts at the mapping's first byte with no mark to skip.
  if (FSchema.Encoding == TSourceEncoding::Utf16Le ||
      FSchema.Encoding == TSourceEncoding::Utf16Be) {
    auto converted = std::make_unique<TMapping>();
    converted->Fd = Utf16ToTemporaryUtf8(FData, FSize, FSchema.Encoding == TSourceEncoding::Utf16Be,
                                         FileName());
    MapWhole(*converted, FileName());
    FMapping = std::move(converted);
    FData = static_cast<const char*>(FMapping->Address);
    FSize = FMapping->Size;
  }
  // Only a code-page file needs per-cell decoding in CellText; UTF-8 and converted UTF-16 cells
  // are used as stored.
  FDecode = FSchema.Encoding == TSourceEncoding::CodePage;
}

void TDelimitedTextDataSet::ReleasePagesBefore(size_t offset) {
  // Pages of a read-only file mapping read again from the file when touched; dropping those a
  // walk has passed keeps the memory of a pass over a large file small.
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const char* base = static_cast<const char*>(FMapping->Address);
  // Rounds the mapping offset of the text position down to a page: with 4096-byte pages and a
  // 3-byte UTF-8 mark, offset 10000 gives (3 + 10000) / 4096 * 4096 = 8192.
  const size_t end = (static_cast<size_t>(FData - base) + offset) / page * page;
  // Releases only once kReleaseStep (32 MiB) more has been passed since the last release, so
  // madvise is not called for every row.
  if (FMapping->Address == nullptr || end < FReleased + kReleaseStep) return;
  madvise(FMapping->Address, end, MADV_DONTNEED);
  FReleased = end;
}

void TDelimitedTextDataSet::LineError(size_t offset, const std::string& reason) const {
  size_t line = 1;
  for (size_t i = 0; i < offset && i < FSize; ++i) {
    if (FData[i] == '\n' || (FData[i] == '\r' && (i + 1 >= FSize || FData[i + 1] != '\n'))) ++line;
  }
  DatabaseError(FileName() + ": line " + std::to_string(line) + reason);
}

namespace {

constexpr const char* kUnclosedQuote = ": the quoted value that starts here is not closed";

// Bytes that end an unquoted value: the delimiter and the line breaks.
std::array<bool, 256> SpecialBytes(char delimiter) {
  std::array<bool, 256> special{};
  special[static_cast<uint8_t>(delimiter)] = true;
  special['\r'] = special['\n'] = true;
  return special;
}

// Consumes at most one line break ("\r\n", "\r" or "\n"); a following break is left, and ScanRows
// skips it as an empty line.
size_t SkipLineBreak(const char* data, size_t size, size_t pos) {
  if (pos < size && data[pos] == '\r') ++pos;
  if (pos < size && data[pos] == '\n') ++pos;
  return pos;
}

size_t NextLine(const char* data, size_t size, size_t pos) {
  while (pos < size && data[pos] != '\r' && data[pos] != '\n') ++pos;
  return SkipLineBreak(data, size, pos);
}

}  // namespace

size_t TDelimitedTextDataSet::SplitRow(size_t pos) {
  const std::array<bool, 256> special = SpecialBytes(FSchema.Delimiter);
  // A TextDelimiter of '\0' means no quoting; -1 can never equal a byte read as uint8_t.
  const int quote =
      FSchema.TextDelimiter == '\0' ? -1 : static_cast<uint8_t>(FSchema.TextDelimiter);
  size_t count = 0;
  FUnclosedQuote = false;
  for (;;) {
    // FCells only grows and its strings are reused across rows to keep their capacity; FCellCount
    // says how many belong to the current row.
    if (count == FCells.size()) FCells.emplace_back();
    std::string& cell = FCells[count++];
    cell.clear();
    if (quote >= 0 && pos < FSize && static_cast<uint8_t>(FData[pos]) == quote) {
      ++pos;
      for (;;) {
        // Jumps to the next delimiter byte; a doubled one appends a single delimiter and
        // continues, so "a""b" gives a"b.
        const void* hit = std::memchr(FData + pos, quote, FSize - pos);
        // An unclosed quoted value takes the rest of the file; whether that is an error is left to
        // the caller.
        if (hit == nullptr) FUnclosedQuote = true;
        const size_t end = hit == nullptr ? FSize : static_cast<const char*>(hit) - FData;
        cell.append(FData + pos, end - pos);
        pos = end + 1;
        if (pos >= FSize || static_cast<uint8_t>(FData[pos]) != quote) break;
        cell += FData[pos++];
      }
      // After an unclosed value pos is FSize + 1, which is brought back to FSize.
      pos = std::min(pos, FSize);
    }
    // Text after the closing delimiter, or the whole unquoted value, runs to the next field
    // delimiter or line break: "ab"cd gives abcd.
    const size_t start = pos;
    while (pos < FSize && !special[static_cast<uint8_t>(FData[pos])]) ++pos;
    cell.append(FData + start, pos - start);
    if (pos < FSize && FData[pos] == FSchema.Delimiter) {
      ++pos;
      continue;
    }
    break;
  }
  FCells.resize(std::max(count, FCells.size()));
  FCellCount = count;
  return SkipLineBreak(FData, FSize, pos);
}

size_t TDelimitedTextDataSet::SplitFixedRow(size_t pos) {
  size_t end = pos;
  while (end < FSize && FData[end] != '\r' && FData[end] != '\n') ++end;
  std::string_view line(FData + pos, end - pos);
  FCellCount = FSchema.Columns.size();
  FCells.resize(std::max(FCells.size(), FCellCount));
  size_t at = 0;
  for (size_t i = 0; i < FCellCount; ++i) {
    size_t stop = at;
    // Widths count characters: one byte each in a code page, one whole UTF-8 sequence each
    // otherwise, so a multibyte character is never cut; a short line gives empty trailing cells.
    for (int chars = 0; chars < FSchema.Columns[i].Width && stop < line.size(); ++chars) {
      if (FDecode)
        ++stop;
      else
        NextUtf8Char(line, stop);
    }
    std::string_view cell = line.substr(at, stop - at);
    while (!cell.empty() && cell.back() == ' ') cell.remove_suffix(1);
    FCells[i].assign(cell);
    at = stop;
  }
  return SkipLineBreak(FData, FSize, end);
}

void TDelimitedTextDataSet::ScanRows(size_t pos, size_t columnCount, std::vector<size_t>& widths) {
  const std::array<bool, 256> special = SpecialBytes(FSchema.Delimiter);
  const int quote =
      FSchema.TextDelimiter == '\0' ? -1 : static_cast<uint8_t>(FSchema.TextDelimiter);
  const bool fixed = FSchema.Format == TTextFormat::FixedLength;
  widths.assign(columnCount, 0);
  while (pos < FSize) {
    // Empty lines are skipped one break byte at a time, so blank lines never become rows.
    if (FData[pos] == '\r' || FData[pos] == '\n') {
      ++pos;
      continue;
    }
    const size_t rowStart = pos;
    FRowStarts.push_back(rowStart);
    // Pages are released during this pass too, so opening a large file does not keep it all in
    // memory.
    ReleasePagesBefore(rowStart);
    if (fixed) {
      pos = NextLine(FData, FSize, pos);
      continue;
    }
    size_t fields = 0;
    for (;;) {
      size_t fieldStart = pos;
      if (quote >= 0 && pos < FSize && static_cast<uint8_t>(FData[pos]) == quote) {
        for (++pos;;) {
          const void* hit = std::memchr(FData + pos, quote, FSize - pos);
          // In this pass an unclosed quote is an error, reported at the line where the value
          // starts.
          if (hit == nullptr) LineError(fieldStart, kUnclosedQuote);
          pos = static_cast<const char*>(hit) - FData + 1;
          if (pos < FSize && static_cast<uint8_t>(FData[pos]) == quote) {
            ++pos;
            continue;
          }
          break;
        }
        // The opening and closing delimiters are left out of the width; the width counts bytes as
        // stored, so doubled delimiters count twice.
        fieldStart += 2;
      }
      while (pos < FSize && !special[static_cast<uint8_t>(FData[pos])]) ++pos;
      // Only the first columnCount values are measured; extra values are only counted, and then
      // raise the value count error below.
      if (fields < columnCount && pos > fieldStart && pos - fieldStart > widths[fields])
        widths[fields] = pos - fieldStart;
      ++fields;
      if (pos < FSize && FData[pos] == FSchema.Delimiter) {
        ++pos;
        continue;
      }
      break;
    }
    if (fields != columnCount)
      LineError(rowStart, " has " + std::to_string(fields) + " values; the table has " +
                              std::to_string(columnCount) + " columns");
    pos = SkipLineBreak(FData, FSize, pos);
  }
}

std::string TDelimitedTextDataSet::CellText(size_t index) const {
  const std::string& cell = FCells[index];
  // In a code-page file a cell with only bytes below 0x80 is returned as stored; any higher byte
  // decodes the whole cell from FSchema.CodePage to UTF-8.
  if (!FDecode) return cell;
  for (const char c : cell)
    if (static_cast<uint8_t>(c) >= 0x80) return DecodeToUtf8(cell, FSchema.CodePage);
  return cell;
}

void TDelimitedTextDataSet::DefineColumns(size_t& offset) {
  for (int i = 0; i < FSchema.Skip; ++i) offset = NextLine(FData, FSize, offset);
  std::vector<std::string> header;
  if (FSchema.ColNameHeader && offset < FSize) {
    const size_t next = FSchema.Format == TTextFormat::FixedLength ? NextLine(FData, FSize, offset)
                                                                   : SplitRow(offset);
    // SplitRow does not raise, so an unclosed quote in the header is checked here; a fixed-length
    // header is skipped without reading names.
    if (FUnclosedQuote) LineError(offset, kUnclosedQuote);
    if (FSchema.Format != TTextFormat::FixedLength)
      for (size_t i = 0; i < FCellCount; ++i) header.push_back(CellText(i));
    offset = next;
  }
  // The column count comes from the ColN entries, else the header, else the number of values in
  // the first non-empty line.
  size_t count = FSchema.Columns.size();
  if (count == 0 && FSchema.ColNameHeader) count = header.size();
  if (count == 0) {
    size_t first = offset;
    while (first < FSize && (FData[first] == '\r' || FData[first] == '\n')) ++first;
    if (first < FSize) SplitRow(first);
    count = first < FSize ? FCellCount : 0;
  }
  std::vector<size_t> widths;
  // Runs before guessing because the guess loop below reads rows through FRowStarts.
  ScanRows(offset, count, widths);
  for (size_t i = 0; i < count; ++i) {
    if (!FSchema.Columns.empty()) {
      FNames.push_back(FSchema.Columns[i].Name);
      FTypes.push_back(FSchema.Columns[i].Type);
      continue;
    }
    // A header name is trimmed on the right; a missing or blank one becomes F plus its 1-based
    // position.
    std::string name = i < header.size() ? header[i] : "";
    while (!name.empty() && name.back() == ' ') name.pop_back();
    if (name.empty()) name = "F" + std::to_string(i + 1);
    const std::string base = name;
    const auto taken = [this](const std::string& candidate) {
      for (const std::string& other : FNames)
        if (SameText(other, candidate)) return true;
      return false;
    };
    // A name that SameText matches an earlier one gets the first free number appended: a second
    // QTY becomes QTY1, a third QTY2.
    for (int n = 1; taken(name); ++n) name = base + std::to_string(n);
    FNames.push_back(name);
  }
  if (!FSchema.Columns.empty()) return;
  std::vector<TColumnGuess> guesses(count);
  // A MaxScanRows of 0 uses every row for guessing.
  const size_t scan = FSchema.MaxScanRows == 0
                          ? FRowStarts.size()
                          : std::min<size_t>(FRowStarts.size(), FSchema.MaxScanRows);
  for (size_t row = 0; row < scan; ++row) {
    SplitRow(FRowStarts[row]);
    for (size_t i = 0; i < count; ++i) guesses[i].Add(CellText(i), FSchema.Values);
  }
  for (size_t i = 0; i < count; ++i) {
    TTextColumnType type = guesses[i].Type();
    // Takes the larger of the guessed width and the widest raw value in the whole file, so a value
    // beyond the scanned rows still fits; past 255 a text column becomes a memo.
    const int width = std::max(guesses[i].Width(), static_cast<int>(widths[i]));
    if (type == TTextColumnType::Text && width > 255) type = TTextColumnType::Memo;
    FTypes.push_back(type);
    FWidths.push_back(width);
  }
}

void TDelimitedTextDataSet::OpenSource() {
  FSchema = ReadTextSchema(FileName());
  FReleased = FLastRead = 0;
  if (FSchema.Format == TTextFormat::Html)
    DatabaseError(FileName() + ": SCHEMA.INI describes this file as HTML, not as text");
  try {
    MapFile();
    size_t offset = 0;
    DefineColumns(offset);
    for (size_t i = 0; i < FNames.size(); ++i) {
      const TFieldType type = FieldTypeOfTextColumn(FTypes[i]);
      int size = 0;
      if (type == TFieldType::ftString)
        size = FSchema.Columns.empty() ? FWidths[i] : FSchema.Columns[i].Width;
      // A string field is at least 1 wide, for a column whose values are all empty.
      FieldDefs().Add(FNames[i], type, std::max(size, type == TFieldType::ftString ? 1 : 0));
    }
  } catch (...) {
    // Closing drops the mapping and the partial columns, so a failed open leaves the dataset
    // closed.
    CloseSource();
    throw;
  }
}

void TDelimitedTextDataSet::CloseSource() noexcept {
  FMapping.reset();
  FData = nullptr;
  FSize = 0;
  FRowStarts.clear();
  // shrink_to_fit frees the 8 bytes per row held for a large file, which clear alone would keep.
  FRowStarts.shrink_to_fit();
  FTypes.clear();
  FNames.clear();
  FWidths.clear();
  FCells.clear();
  FCellCount = 0;
}

void TDelimitedTextDataSet::ReadRow(int64_t row, std::vector<TValue>& values) {
  const size_t start = FRowStarts[static_cast<size_t>(row)];
  // A backward move restarts releasing from the beginning, as pages before the new row may have
  // been read back in.
  if (start < FLastRead) FReleased = 0;  // the walk went back: release from the start again
  FLastRead = start;
  ReleasePagesBefore(start);
  if (FSchema.Format == TTextFormat::FixedLength)
    SplitFixedRow(start);
  else
    SplitRow(start);
  // Values past the row's cells are left as they are; text that does not convert raises an error
  // naming the 1-based row and the column.
  for (size_t i = 0; i < FTypes.size() && i < values.size(); ++i) {
    if (i >= FCellCount) break;
    const std::string text = CellText(i);
    if (!ReadTextValue(text, FTypes[i], FSchema.Values, values[i]))
      RaiseRowError(FileName(), row + 1, FNames[i], TextValueError(text, FTypes[i]));
  }
}

}  // namespace orvane
