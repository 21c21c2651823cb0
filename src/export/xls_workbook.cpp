#include "export/xls_workbook.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "dataset/db_types.h"
#include "engine/core/bytes.h"
#include "export/compound_file.h"
#include "export/export_file.h"

namespace orvane {
namespace {

constexpr size_t kMaxRecordData = 8224;
constexpr uint16_t kBiffVersion = 0x0600;
constexpr int kFirstStyleXf = 16;
constexpr int kExtSstBucket = 8;
constexpr int kExtSstMaxBuckets = 128;

void Put8(std::string& out, uint8_t v) {
  out += static_cast<char>(v);
}
void Put16(std::string& out, uint16_t v) {
  Put8(out, static_cast<uint8_t>(v & 0xFF));
  Put8(out, static_cast<uint8_t>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v & 0xFFFF));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

void AppendRecord(std::string& out, uint16_t id, std::string_view data) {
  Put16(out, id);
  Put16(out, static_cast<uint16_t>(data.size()));
  out.append(data);
}

// UTF-16LE of text, and whether every character is below 256 (then one byte each suffices).
struct TBiffChars {
  std::string Units;  // UTF-16LE
  bool Compressible = true;
  size_t Count() const { return Units.size() / 2; }
};

TBiffChars BiffChars(std::string_view utf8) {
  TBiffChars chars;
  AppendUtf16Le(chars.Units, utf8);
  for (size_t i = 1; i < chars.Units.size(); i += 2)
    if (chars.Units[i] != '\0') chars.Compressible = false;
  return chars;
}

// Characters i .. i+n-1 in the form the flag byte chose.
void PutChars(std::string& out, const TBiffChars& chars, size_t i, size_t n) {
  if (!chars.Compressible) {
    out.append(chars.Units, 2 * i, 2 * n);
    return;
  }
  for (size_t k = i; k < i + n; ++k) out += chars.Units[2 * k];
}

// A string with a 1-byte (ShortXLUnicodeString) or 2-byte count of characters.
void PutBiffString(std::string& out, std::string_view utf8, bool shortCount) {
  const TBiffChars chars = BiffChars(utf8);
  if (shortCount) {
    Put8(out, static_cast<uint8_t>(chars.Count()));
  } else {
    Put16(out, static_cast<uint16_t>(chars.Count()));
  }
  Put8(out, chars.Compressible ? 0 : 1);
  PutChars(out, chars, 0, chars.Count());
}

std::string BofData(uint16_t type) {
  std::string data;
  Put16(data, kBiffVersion);
  Put16(data, type);
  Put16(data, 0x0DBB);  // build and year of the application that wrote the file
  Put16(data, 0x07CC);
  Put32(data, 0);
  Put32(data, 0x06);  // lowest BIFF version that reads the file
  return data;
}

std::string Data16(uint16_t v) {
  std::string data;
  Put16(data, v);
  return data;
}

std::string FontData(bool bold) {
  std::string data;
  Put16(data, 200);           // 10 points, in twips
  Put16(data, bold ? 1 : 0);  // the bold flag of earlier BIFF versions, which readers still use
  Put16(data, 0x7FFF);        // automatic colour
  Put16(data, bold ? 700 : 400);
  Put16(data, 0);
  Put8(data, 0);
  Put8(data, 0);
  Put8(data, 0);
  Put8(data, 0);
  PutBiffString(data, "Arial", true);
  return data;
}

// An XF record: a style record (parent none) or a cell format based on style 0.
std::string XfData(uint16_t font, uint16_t format, bool style) {
  std::string data;
  Put16(data, font);
  Put16(data, format);
  Put16(data, style ? 0xFFF5 : 0x0001);  // locked; style flag and parent 0xFFF, or parent 0
  Put8(data, 0x20);                      // aligned to the bottom
  Put8(data, 0);
  Put8(data, 0);
  Put8(data, style ? 0xF4 : 0xF8);  // which attributes this record sets
  Put32(data, 0);
  Put32(data, 0);
  Put16(data, 0x20C0);  // pattern colours: system foreground and background
  return data;
}

struct TXfOfStyle {
  uint16_t Font;
  uint16_t Format;
};
// In TCellStyle order: header (bold font 5), text, date, time, date-time, number.
constexpr TXfOfStyle kStyleXfs[kCellStyleCount] = {{5, 0},   {0, 0},   {0, 164},
                                                   {0, 165}, {0, 166}, {0, 0}};

std::string WorkbookHeadRecords() {
  std::string out;
  AppendRecord(out, 0x0809, BofData(0x0005));
  AppendRecord(out, 0x00E1, Data16(1200));
  AppendRecord(out, 0x00C1, Data16(0));
  AppendRecord(out, 0x00E2, "");
  AppendRecord(out, 0x0042, Data16(1200));  // strings are Latin-1 or UTF-16
  for (uint16_t id : {0x0019, 0x0012, 0x0013, 0x0040, 0x008D}) AppendRecord(out, id, Data16(0));
  std::string window;
  for (uint16_t v : {0, 0, 0x25BC, 0x1572, 0x0038, 0, 0, 1, 0x0258}) Put16(window, v);
  AppendRecord(out, 0x003D, window);
  AppendRecord(out, 0x0022, Data16(0));
  AppendRecord(out, 0x000E, Data16(1));
  AppendRecord(out, 0x00DA, Data16(0));
  for (int i = 0; i < 4; ++i) AppendRecord(out, 0x0031, FontData(false));
  AppendRecord(out, 0x0031, FontData(true));
  const char* formats[] = {kDateFormat, kTimeFormat, kDateTimeFormat};
  for (uint16_t i = 0; i < 3; ++i) {
    std::string data = Data16(static_cast<uint16_t>(164 + i));
    PutBiffString(data, formats[i], false);
    AppendRecord(out, 0x041E, data);
  }
  for (int i = 0; i < 15; ++i) AppendRecord(out, 0x00E0, XfData(0, 0, true));
  AppendRecord(out, 0x00E0, XfData(0, 0, false));
  for (const TXfOfStyle& xf : kStyleXfs)
    AppendRecord(out, 0x00E0, XfData(xf.Font, xf.Format, false));
  std::string style;
  Put16(style, 0x8000);  // built-in style of XF 0
  Put8(style, 0);        // "Normal"
  Put8(style, 0xFF);
  AppendRecord(out, 0x0293, style);
  return out;
}

std::string BoundSheetRecord(uint32_t offset, const std::string& name) {
  std::string data;
  Put32(data, offset);
  Put8(data, 0);  // visible
  Put8(data, 0);  // worksheet
  PutBiffString(data, name, true);
  std::string out;
  AppendRecord(out, 0x0085, data);
  return out;
}

// Copies bytes [begin, end) of the file name into out.
void CopyFileRange(const std::string& name, uint64_t begin, uint64_t end, TExportFile& out) {
  const int handle = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) DatabaseError("Cannot open file \"" + name + "\". " + std::strerror(errno));
  std::string buffer(1 << 20, '\0');
  uint64_t pos = begin;
  while (pos < end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(buffer.size(), end - pos));
    const ssize_t n = ::pread(handle, buffer.data(), want, static_cast<off_t>(pos));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      ::close(handle);
      DatabaseError("Cannot read file \"" + name + "\". " + std::strerror(error));
    }
    out.Write(std::string_view(buffer.data(), static_cast<size_t>(n)));
    pos += static_cast<uint64_t>(n);
  }
  ::close(handle);
}

// The shared-string table: strings seen (for equal strings) and the SST records, the first
// kept in memory until the counts are known, the others written to a spool file.
class TSharedStrings {
 public:
  explicit TSharedStrings(const std::string& spoolName)
      : FSpool(spoolName, TExportFileMode::Create) {
    FSlots.assign(1 << 16, 0);
    FRecord.reserve(kMaxRecordData);
    FRecord.assign(8, '\0');  // total and unique counts, filled in by Head
  }

  // Answers the index of text in the table, adding it when it is new.
  uint32_t Index(std::string_view text) {
    ++FTotal;
    if (std::optional<uint32_t> known = Find(text)) return *known;
    Remember(text);
    Append(text);
    return FUnique++;
  }

  // Ends the records; the first record follows from Head.
  void Finish() {
    if (FFlushed > 0) FlushRecord();
    FSpool.Close();
  }
  // The first SST record with its counts; Size gives the bytes of all SST records.
  std::string Head() const {
    std::string data = FFirstRecord.empty() ? FRecord : FFirstRecord;
    uint8_t* counts = reinterpret_cast<uint8_t*>(data.data());
    PutLE32(counts, FTotal);
    PutLE32(counts + 4, FUnique);
    std::string out;
    AppendRecord(out, 0x00FC, data);
    return out;
  }
  uint64_t SpoolSize() const { return FSpoolBytes; }
  const std::string& SpoolName() const { return FSpool.FileName(); }
  // EXTSST with the offsets of the buckets' strings; sstOffset: the stream offset of SST.
  std::string ExtSst(uint32_t sstOffset) const {
    std::string data = Data16(kExtSstBucket);
    for (const TBucket& bucket : FBuckets) {
      Put32(data, sstOffset + bucket.Offset);
      Put16(data, bucket.InRecord);
      Put16(data, 0);
    }
    std::string out;
    AppendRecord(out, 0x00FF, data);
    return out;
  }

 private:
  struct TBucket {
    uint32_t Offset;    // from the start of the SST record
    uint16_t InRecord;  // from the start of its record, header included
  };

  static uint32_t Hash(std::string_view text) {
    return static_cast<uint32_t>(std::hash<std::string_view>()(text));
  }
  std::string_view Entry(uint32_t entry) const {
    const uint32_t begin = entry == 0 ? 0 : FEnds[entry - 1];
    return std::string_view(FArena).substr(begin, FEnds[entry] - begin);
  }
  std::optional<uint32_t> Find(std::string_view text) const {
    const uint32_t hash = Hash(text);
    const size_t mask = FSlots.size() - 1;
    for (size_t slot = hash & mask; FSlots[slot] != 0; slot = (slot + 1) & mask) {
      const uint32_t entry = FSlots[slot] - 1;
      if (FHashes[entry] == hash && Entry(entry) == text) return entry;
    }
    return std::nullopt;
  }
  // Entries are the first strings of the table, so an entry's number is its index.
  void Remember(std::string_view text) {
    if (FArena.size() + text.size() + 8 * FEnds.size() > kSstDedupBytes || FUnique != FEnds.size())
      return;
    FArena.append(text);
    FEnds.push_back(static_cast<uint32_t>(FArena.size()));
    FHashes.push_back(Hash(text));
    if (2 * FEnds.size() > FSlots.size()) Rehash(2 * FSlots.size());
    Place(static_cast<uint32_t>(FEnds.size() - 1));
  }
  void Place(uint32_t entry) {
    const size_t mask = FSlots.size() - 1;
    size_t slot = FHashes[entry] & mask;
    while (FSlots[slot] != 0) slot = (slot + 1) & mask;
    FSlots[slot] = entry + 1;
  }
  void Rehash(size_t size) {
    FSlots.assign(size, 0);
    for (uint32_t entry = 0; entry < FEnds.size(); ++entry) Place(entry);
  }

  size_t Room() const { return kMaxRecordData - FRecord.size(); }
  void Append(std::string_view text) {
    const TBiffChars chars = BiffChars(text.substr(0, CutCellText(text).size()));
    const size_t width = chars.Compressible ? 1 : 2;
    if (Room() < 3 + width) FlushRecord();
    if (FUnique % kExtSstBucket == 0 && FBuckets.size() < kExtSstMaxBuckets)
      FBuckets.push_back({static_cast<uint32_t>(FFlushed + 4 + FRecord.size()),
                          static_cast<uint16_t>(4 + FRecord.size())});
    Put16(FRecord, static_cast<uint16_t>(chars.Count()));
    Put8(FRecord, chars.Compressible ? 0 : 1);
    for (size_t done = 0; done < chars.Count();) {
      if (Room() < width) {
        FlushRecord();
        Put8(FRecord, chars.Compressible ? 0 : 1);  // a continued string repeats its flags
      }
      const size_t n = std::min(chars.Count() - done, Room() / width);
      PutChars(FRecord, chars, done, n);
      done += n;
    }
  }
  void FlushRecord() {
    if (FFlushed == 0) {
      FFirstRecord = FRecord;
    } else {
      std::string record;
      AppendRecord(record, 0x003C, FRecord);
      FSpool.Write(record);
      FSpoolBytes += record.size();
    }
    FFlushed += 4 + FRecord.size();
    FRecord.clear();
  }

  TExportFile FSpool;
  std::string FRecord;       // data of the record being filled
  std::string FFirstRecord;  // the SST record, once a CONTINUE followed it
  uint64_t FFlushed = 0;     // bytes of the records before FRecord, headers included
  uint64_t FSpoolBytes = 0;
  uint32_t FTotal = 0;
  uint32_t FUnique = 0;
  std::vector<TBucket> FBuckets;
  std::string FArena;  // the strings remembered, one after the other
  std::vector<uint32_t> FEnds;
  std::vector<uint32_t> FHashes;
  std::vector<uint32_t> FSlots;  // open addressing: entry + 1, 0 free
};

struct TXlsSheet {
  std::string Name;
  std::vector<int> Widths;
  uint64_t CellsBegin = 0;
  uint64_t CellsEnd = 0;
  int Rows = 0;  // the last row written + 1
};

class TXlsWorkbook : public TWorkbookWriter {
 public:
  explicit TXlsWorkbook(const std::string& fileName)
      : FFileName(fileName),
        FCellsTemp(fileName),
        FSstTemp(fileName),
        FCells(FCellsTemp.Name(), TExportFileMode::Create),
        FStrings(FSstTemp.Name()) {}

  int MaxRows() const override { return kXlsMaxRows; }
  int MaxColumns() const override { return kXlsMaxColumns; }

  void BeginSheet(const std::string& name, const std::vector<int>& widths) override {
    if (widths.size() > kXlsMaxColumns)
      DatabaseError("An .xls sheet holds at most 256 columns, not " +
                    std::to_string(widths.size()));
    FSheets.push_back({name, widths, FCellsBytes, FCellsBytes, 0});
  }

  void WriteText(int row, int column, TCellStyle style, std::string_view text) override {
    char* p = Cell(0x00FD, 10, row, column, style);
    PutLE32(reinterpret_cast<uint8_t*>(p), FStrings.Index(text));
    Commit(p + 4);
  }

  void WriteNumber(int row, int column, TCellStyle style, double value) override {
    // Integers of up to 30 bits go in the smaller RK record.
    if (value >= -(1 << 29) && value < (1 << 29) && value == static_cast<int32_t>(value)) {
      char* p = Cell(0x027E, 10, row, column, style);
      PutLE32(reinterpret_cast<uint8_t*>(p),
              (static_cast<uint32_t>(static_cast<int32_t>(value)) << 2) | 2);
      Commit(p + 4);
      return;
    }
    char* p = Cell(0x0203, 14, row, column, style);
    PutLEDouble(reinterpret_cast<uint8_t*>(p), value);
    Commit(p + 8);
  }

  void WriteBoolean(int row, int column, bool value) override {
    char* p = Cell(0x0205, 8, row, column, TCellStyle::Text);
    p[0] = value ? 1 : 0;
    p[1] = 0;  // a Boolean, not an error code
    Commit(p + 2);
  }

  void EndSheet() override { FSheets.back().CellsEnd = FCellsBytes; }

  void Save() override {
    FCells.Close();
    FStrings.Finish();
    if (FSheets.empty()) BeginSheet("Sheet1", {});
    const std::string head = WorkbookHeadRecords();
    const std::string sstHead = FStrings.Head();
    uint64_t globalsSize = head.size() + sstHead.size() + FStrings.SpoolSize() + 4;  // + EOF
    globalsSize += FStrings.ExtSst(0).size();
    globalsSize += BoundSheetsSize();
    WriteCompoundFile(head, sstHead, globalsSize);
  }

 private:
  // Reserves a cell record and fills its header, row, column and XF; answers where its
  // value goes.
  char* Cell(uint16_t id, uint16_t length, int row, int column, TCellStyle style) {
    char* p = FCells.Reserve(4u + length);
    auto* b = reinterpret_cast<uint8_t*>(p);
    PutLE16(b, id);
    PutLE16(b + 2, length);
    PutLE16(b + 4, static_cast<uint16_t>(row));
    PutLE16(b + 6, static_cast<uint16_t>(column));
    PutLE16(b + 8, static_cast<uint16_t>(kFirstStyleXf + static_cast<int>(style)));
    FCellsBytes += 4u + length;
    TXlsSheet& sheet = FSheets.back();
    sheet.Rows = std::max(sheet.Rows, row + 1);
    return p + 10;
  }
  void Commit(const char* end) { FCells.Commit(end); }

  static std::string SheetHead(const TXlsSheet& sheet) {
    std::string out;
    AppendRecord(out, 0x0809, BofData(0x0010));
    AppendRecord(out, 0x0055, Data16(8));
    for (size_t c = 0; c < sheet.Widths.size(); ++c) {
      std::string data;
      Put16(data, static_cast<uint16_t>(c));
      Put16(data, static_cast<uint16_t>(c));
      Put16(data, static_cast<uint16_t>(std::clamp(sheet.Widths[c], 0, 0xFF00)));
      Put16(data, 15);
      Put16(data, 0);
      Put16(data, 0);
      AppendRecord(out, 0x007D, data);
    }
    std::string dimensions;
    Put32(dimensions, 0);
    Put32(dimensions, static_cast<uint32_t>(sheet.Rows));
    Put16(dimensions, 0);
    Put16(dimensions, static_cast<uint16_t>(sheet.Widths.size()));
    Put16(dimensions, 0);
    AppendRecord(out, 0x0200, dimensions);
    return out;
  }

  static std::string SheetTail(bool first) {
    std::string window;
    Put16(window, first ? 0x06B6 : 0x00B6);  // grid, headers, zeros, outline; first selected
    for (uint16_t v : {0, 0, 0x40, 0, 0, 0, 0}) Put16(window, v);
    std::string out;
    AppendRecord(out, 0x023E, window);
    AppendRecord(out, 0x000A, "");
    return out;
  }

  uint64_t SheetSize(const TXlsSheet& sheet, bool first) const {
    return SheetHead(sheet).size() + (sheet.CellsEnd - sheet.CellsBegin) + SheetTail(first).size();
  }

  void WriteCompoundFile(const std::string& head, const std::string& sstHead,
                         uint64_t globalsSize) {
    uint64_t streamSize = globalsSize;
    std::vector<uint64_t> offsets;
    for (size_t i = 0; i < FSheets.size(); ++i) {
      offsets.push_back(streamSize);
      streamSize += SheetSize(FSheets[i], i == 0);
    }
    if (offsets.back() > 0xFFFFFFFFu)
      DatabaseError("Workbook is larger than 4 GB, the limit of the .xls format");
    const uint64_t padding =
        streamSize < kCompoundMiniCutoff ? kCompoundMiniCutoff - streamSize : 0;
    const TCompoundLayout layout = CompoundLayout(streamSize + padding);

    TSiblingTempFile temp(FFileName);
    TExportFile out(temp.Name(), TExportFileMode::Create);
    out.Write(CompoundHeader(layout));
    out.Write(head);
    for (size_t i = 0; i < FSheets.size(); ++i)
      out.Write(BoundSheetRecord(static_cast<uint32_t>(offsets[i]), FSheets[i].Name));
    const auto sstOffset = static_cast<uint32_t>(head.size() + BoundSheetsSize());
    out.Write(sstHead);
    CopyFileRange(FStrings.SpoolName(), 0, FStrings.SpoolSize(), out);
    out.Write(FStrings.ExtSst(sstOffset));
    std::string eof;
    AppendRecord(eof, 0x000A, "");
    out.Write(eof);
    for (size_t i = 0; i < FSheets.size(); ++i) {
      out.Write(SheetHead(FSheets[i]));
      CopyFileRange(FCellsTemp.Name(), FSheets[i].CellsBegin, FSheets[i].CellsEnd, out);
      out.Write(SheetTail(i == 0));
    }
    out.Write(std::string(padding, '\0'));
    out.Write(CompoundTrailer(layout, "Workbook"));
    out.Close();
    temp.Commit();
  }

  size_t BoundSheetsSize() const {
    size_t size = 0;
    for (const TXlsSheet& sheet : FSheets) size += BoundSheetRecord(0, sheet.Name).size();
    return size;
  }

  std::string FFileName;
  TSiblingTempFile FCellsTemp;
  TSiblingTempFile FSstTemp;
  TExportFile FCells;
  TSharedStrings FStrings;
  uint64_t FCellsBytes = 0;
  std::vector<TXlsSheet> FSheets;
};

}  // namespace

std::unique_ptr<TWorkbookWriter> MakeXlsWriter(const std::string& fileName) {
  return std::make_unique<TXlsWorkbook>(fileName);
}

}  // namespace orvane
