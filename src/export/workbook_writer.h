#pragma once
// TWorkbookWriter: what the spreadsheet export needs of a workbook file, whatever its format:
// sheets written one after the other, row by row, each cell with one of a few styles, and
// the file saved under its name at the end.
//
// States: no sheet -> BeginSheet -> cells -> EndSheet -> (BeginSheet ...) -> Save. Rows and
// columns are 0-based; cells of a sheet come in row order, and in column order within a row.
// Nothing appears under the file name before Save: the writers work in temporary files
// beside it (TSiblingTempFile) and Save renames the finished file onto the name, replacing
// a file there. A writer destroyed without Save leaves nothing behind.
//
// Raises EDatabaseError with the file name and the system's or the library's reason.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The cell styles of the workbooks (the number formats are the same in both formats):
//   Header    bold, the field labels
//   Text      strings, memos, integers, Booleans, everything else
//   Date      yyyy-mm-dd
//   Time      hh:mm:ss
//   DateTime  yyyy-mm-dd hh:mm:ss
//   Number    floating and fixed-point numbers, General
enum class TCellStyle : uint8_t { Header, Text, Date, Time, DateTime, Number };
inline constexpr int kCellStyleCount = 6;

// The number formats of the date styles.
inline constexpr const char* kDateFormat = "yyyy-mm-dd";
inline constexpr const char* kTimeFormat = "hh:mm:ss";
inline constexpr const char* kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";

// Both formats hold at most 32,767 characters (UTF-16 code units) in a cell.
inline constexpr size_t kMaxCellChars = 32767;

class TWorkbookWriter {
 public:
  virtual ~TWorkbookWriter() = default;

  // Rows and columns of one sheet.
  virtual int MaxRows() const = 0;
  virtual int MaxColumns() const = 0;
  // widths: one per column, in 1/256 of the width of a character.
  virtual void BeginSheet(const std::string& name, const std::vector<int>& widths) = 0;
  // text: UTF-8, cut to kMaxCellChars characters.
  virtual void WriteText(int row, int column, TCellStyle style, std::string_view text) = 0;
  virtual void WriteNumber(int row, int column, TCellStyle style, double value) = 0;
  virtual void WriteBoolean(int row, int column, bool value) = 0;
  virtual void EndSheet() = 0;
  virtual void Save() = 0;
};

// The writers of the two formats; fileName is where Save puts the workbook.
std::unique_ptr<TWorkbookWriter> MakeXlsWriter(const std::string& fileName);
std::unique_ptr<TWorkbookWriter> MakeXlsxWriter(const std::string& fileName);

// UTF-8 text cut after kMaxCellChars UTF-16 code units (never inside a character).
std::string_view CutCellText(std::string_view text);

// A new empty file with a unique name in the folder of target ("<folder>.<name>.XXXXXX"),
// removed by the destructor unless Commit renamed it onto target.
class TSiblingTempFile {
 public:
  explicit TSiblingTempFile(const std::string& target);
  ~TSiblingTempFile();
  TSiblingTempFile(const TSiblingTempFile&) = delete;
  TSiblingTempFile& operator=(const TSiblingTempFile&) = delete;

  const std::string& Name() const { return FName; }
  // Renames the file onto the target; raises EDatabaseError when that fails.
  void Commit();

 private:
  std::string FTarget;
  std::string FName;
  bool FCommitted = false;
};

}  // namespace orvane
