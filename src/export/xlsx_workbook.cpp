// TXlsxWorkbook: an Office Open XML workbook (.xlsx) written with libxlsxwriter in its
// constant-memory mode: each row goes to a temporary file as soon as the next one starts, and
// strings are written inline in the sheet instead of in a shared-string table, so memory does
// not grow with the table. The cell styles are the formats of workbook_writer.h; ZIP64 is on
// so that workbooks beyond 4 GB stay readable. The library writes the ZIP file at
// workbook_close, into a temporary file beside the name that Save then renames.
//
// The library does not check every write: rows go to a temporary file with fprintf, and the
// ZIP file is closed without looking at the result. So the row files are flushed and checked
// at the end of each sheet, and the saved ZIP must end with its central directory right after
// the entries (end record: signature 50 4B 05 06, directory size at 12, offset at 16; with
// 0xFFFFFFFF there, the ZIP64 end record named by the locator 20 bytes before it holds them at
// 40 and 48): a file cut short by a full disk does not.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dataset/db_types.h"
#include "engine/core/bytes.h"
#include "export/workbook_writer.h"

namespace orvane {
namespace {

constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndRecordSize = 56;
constexpr size_t kRowBufferSize = 1 << 20;

bool ReadAt(int handle, uint64_t offset, uint8_t* data, size_t size) {
  return ::pread(handle, data, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Whether the ZIP file ends with a central directory that follows its entries.
bool ZipIsComplete(int handle) {
  struct stat st;
  if (::fstat(handle, &st) != 0 || static_cast<uint64_t>(st.st_size) < kEndRecordSize) return false;
  const auto size = static_cast<uint64_t>(st.st_size);
  uint8_t end[kEndRecordSize];
  if (!ReadAt(handle, size - kEndRecordSize, end, kEndRecordSize) || GetLE32(end) != 0x06054B50)
    return false;
  uint64_t directorySize = GetLE32(end + 12);
  uint64_t directoryOffset = GetLE32(end + 16);
  uint64_t directoryEnd = size - kEndRecordSize;
  if (directoryOffset == 0xFFFFFFFF || directorySize == 0xFFFFFFFF) {
    uint8_t locator[kZip64LocatorSize];
    uint8_t end64[kZip64EndRecordSize];
    if (size < kEndRecordSize + kZip64LocatorSize ||
        !ReadAt(handle, size - kEndRecordSize - kZip64LocatorSize, locator, kZip64LocatorSize) ||
        GetLE32(locator) != 0x07064B50)
      return false;
    directoryEnd = GetLE64(locator + 8);
    if (!ReadAt(handle, directoryEnd, end64, kZip64EndRecordSize) || GetLE32(end64) != 0x06064B50)
      return false;
    directorySize = GetLE64(end64 + 40);
    directoryOffset = GetLE64(end64 + 48);
  }
  return directoryOffset + directorySize == directoryEnd;
}

class TXlsxWorkbook : public TWorkbookWriter {
 public:
  explicit TXlsxWorkbook(const std::string& fileName) : FFileName(fileName), FTemp(fileName) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    FBook = workbook_new_opt(FTemp.Name().c_str(), &options);
    if (FBook == nullptr) Fail("Cannot create file", LXW_ERROR_MEMORY_MALLOC_FAILED);
    DefineFormats();
  }

  ~TXlsxWorkbook() override {
    if (FBook != nullptr) lxw_workbook_free(FBook);
  }

  int MaxRows() const override { return kXlsxMaxRows; }
  int MaxColumns() const override { return kXlsxMaxColumns; }

  void BeginSheet(const std::string& name, const std::vector<int>& widths) override {
    if (widths.size() > kXlsxMaxColumns)
      DatabaseError("An .xlsx sheet holds at most 16384 columns, not " +
                    std::to_string(widths.size()));
    FSheet = workbook_add_worksheet(FBook, name.c_str());
    if (FSheet == nullptr) Fail("Cannot write file", LXW_ERROR_MEMORY_MALLOC_FAILED);
    GiveRowBuffer();
    for (size_t c = 0; c < widths.size(); ++c) {
      const auto column = static_cast<lxw_col_t>(c);
      Check(worksheet_set_column(FSheet, column, column, widths[c] / 256.0, nullptr));
    }
  }

  void WriteText(int row, int column, TCellStyle style, std::string_view text) override {
    FText.assign(CutCellText(text));
    Check(worksheet_write_string(FSheet, static_cast<lxw_row_t>(row),
                                 static_cast<lxw_col_t>(column), FText.c_str(), Format(style)));
  }

  void WriteNumber(int row, int column, TCellStyle style, double value) override {
    Check(worksheet_write_number(FSheet, static_cast<lxw_row_t>(row),
                                 static_cast<lxw_col_t>(column), value, Format(style)));
  }

  void WriteBoolean(int row, int column, bool value) override {
    Check(worksheet_write_boolean(FSheet, static_cast<lxw_row_t>(row),
                                  static_cast<lxw_col_t>(column), value ? 1 : 0,
                                  Format(TCellStyle::Text)));
  }

  void EndSheet() override {
    if (FSheet == nullptr) return;
    for (FILE* rows : {FSheet->file, FSheet->optimize_tmpfile}) {
      if (rows != nullptr && (std::fflush(rows) != 0 || std::ferror(rows) != 0))
        DatabaseError("Cannot write file \"" + FFileName + "\". " + std::strerror(errno));
    }
  }

  void Save() override {
    if (FSheet == nullptr) BeginSheet("Sheet1", {});
    lxw_workbook* book = FBook;
    FBook = nullptr;
    const lxw_error error = workbook_close(book);  // frees the workbook in every case
    if (error != LXW_NO_ERROR) Fail("Cannot write file", error);
    CheckSaved();
    FTemp.Commit();
  }

 private:
  // Text and Number are the workbook's default format, given as none: an equal format of our
  // own would never get an index of its own, and the library would look it up again for
  // every cell (a third of the run time).
  void DefineFormats() {
    const char* numberFormats[kCellStyleCount] = {nullptr,     nullptr,         kDateFormat,
                                                  kTimeFormat, kDateTimeFormat, nullptr};
    for (int i = 0; i < kCellStyleCount; ++i) {
      if (numberFormats[i] == nullptr) continue;
      FFormats[static_cast<size_t>(i)] = workbook_add_format(FBook);
      format_set_num_format(FFormats[static_cast<size_t>(i)], numberFormats[i]);
    }
    FFormats[static_cast<size_t>(TCellStyle::Header)] = workbook_add_format(FBook);
    format_set_bold(Format(TCellStyle::Header));
  }

  // The library writes the rows of a sheet with fprintf to a temporary file that stdio buffers
  // in blocks of 4 KB: a buffer of 1 MB of our own (set before anything is written, kept until
  // the workbook is freed) saves most of the write calls.
  void GiveRowBuffer() {
    FILE* rows = FSheet->optimize_tmpfile;
    if (rows == nullptr) return;
    auto buffer = std::make_unique<char[]>(kRowBufferSize);
    if (std::setvbuf(rows, buffer.get(), _IOFBF, kRowBufferSize) == 0)
      FRowBuffers.push_back(std::move(buffer));
  }

  void CheckSaved() const {
    const int handle = ::open(FTemp.Name().c_str(), O_RDONLY | O_CLOEXEC);
    const bool complete = handle >= 0 && ZipIsComplete(handle);
    if (handle >= 0) ::close(handle);
    if (!complete)
      DatabaseError("Cannot write file \"" + FFileName +
                    "\". The workbook could not be written completely (is the disk full?)");
  }

  lxw_format* Format(TCellStyle style) const { return FFormats[static_cast<size_t>(style)]; }

  void Check(lxw_error error) const {
    if (error != LXW_NO_ERROR) Fail("Cannot write file", error);
  }
  [[noreturn]] void Fail(const char* what, lxw_error error) const {
    DatabaseError(std::string(what) + " \"" + FFileName + "\". " + lxw_strerror(error));
  }

  std::string FFileName;
  TSiblingTempFile FTemp;
  lxw_workbook* FBook = nullptr;
  lxw_worksheet* FSheet = nullptr;
  std::array<lxw_format*, kCellStyleCount> FFormats{};
  std::string FText;
  // Outlive the workbook: the destructor frees the workbook before any member goes.
  std::vector<std::unique_ptr<char[]>> FRowBuffers;
};

}  // namespace

std::unique_ptr<TWorkbookWriter> MakeXlsxWriter(const std::string& fileName) {
  return std::make_unique<TXlsxWorkbook>(fileName);
}

}  // namespace orvane
