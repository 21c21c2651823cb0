/*
 * Writes a dataset as a fixed-width text listing in UTF-16LE. Column widths are fixed once, before
 * the record walk, from the display widths, the labels and the first record's texts. Each walked
 * record is then formatted with those widths, two blanks between columns, with numeric fields
 * right-aligned. ListingText turns one field into single-line text, and ListingFileName derives
 * the lower-case ".txt" name in the given folder.
 */
#include "export/txt_listing.h"

#include <algorithm>
#include <vector>

#include "dataset/dataset.h"
#include "dataset/record_walk.h"
#include "export/export_file.h"
#include "export/export_values.h"

namespace orvane {
namespace {

// Null gives an empty text. Only the two memo types are read whole and flattened; other fields use
// their Text, trimmed by TrimTrailingControls.
std::string ListingText(const TField& field, bool utf8Memos) {
  if (field.IsNull()) return std::string();
  if (field.DataType() != TFieldType::ftMemo && field.DataType() != TFieldType::ftWideMemo)
    return std::string(TrimTrailingControls(field.Text()));
  std::string text = field.AsString();
  if (utf8Memos && field.DataType() == TFieldType::ftMemo) text = DecodeUtf8Memo(text);
  // One line per record: every line break, "\r\n" or a lone "\r" or "\n", becomes one blank.
  std::string flat;
  flat.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r\n" pair is stepped over to its "\n", so it yields one blank: "a\r\nb" becomes "a b",
    // while "a\n\nb" becomes "a  b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    flat += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return std::string(TrimTrailingControls(flat));
}

void AppendPadded(std::string& line, const std::string& text, size_t width, bool right) {
  // Length is counted in characters by Utf8Length. A text longer than width gets no padding and is
  // never cut; "42" in width 5, right-aligned, gives three blanks and then "42".
  const size_t length = Utf8Length(text);
  const std::string padding(length < width ? width - length : 0, ' ');
  if (right) line += padding;
  line += text;
  if (!right) line += padding;
}

std::string ListingFileName(const std::string& fileName) {
  const std::string_view name = FileNamePart(fileName);
  const size_t dot = name.rfind('.');
  const std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  return std::string(FolderPart(fileName)) + LowerUtf8(MakeSafeName(stem) + ".TXT");
}

}  // namespace

TExportResult ExportToTxt(TDataSet* dataSet, std::string& fileName, int expectedCount,
                          const TExportOptions& options) {
  if (ExportFileName(fileName, "").empty()) DatabaseError("Text File Name is missing");
  TDataSet& data = CheckExportDataSet(dataSet);
  const bool utf8Memos = IsUtf8CharSet(options.SourceCharSet);
  fileName = ListingFileName(ExportFileName(fileName, ""));
  TExportFile file(fileName, TExportFileMode::Create, std::string_view(),
                   options.Settings.Encoding);
  file.Write("\xFF\xFE");

  const std::vector<TField*> fields = ExportableFields(data);
  TExportResult result;
  TRecordWalk walk(data, options.Selection, options.Progress, expectedCount);
  // Moves to the first record so the widths below can use its texts; an empty dataset contributes
  // empty texts.
  data.First();
  std::vector<size_t> widths;
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    const std::string text = data.IsEmpty() ? std::string() : ListingText(field, utf8Memos);
    // A negative DisplayWidth counts as 0. For example, display width 10, a first text of 4
    // characters and the label "QUANTITY" (8) give a width of 10.
    widths.push_back(std::max({static_cast<size_t>(std::max(field.DisplayWidth(), 0)),
                               Utf8Length(text), Utf8Length(field.DisplayLabel())}));
    if (i > 0) line += "  ";
    AppendPadded(line, field.DisplayLabel(), widths[i], IsNumericField(field));
  }
  file.WriteUtf16(line + "\r\n");

  result.Rows = walk.Run([&] {
    line.clear();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) line += "  ";
      AppendPadded(line, ListingText(*fields[i], utf8Memos), widths[i], IsNumericField(*fields[i]));
    }
    line += "\r\n";
    file.WriteUtf16(line);
    return true;
  });
  result.Cancelled = walk.Cancelled();
  file.Close();
  return result;
}

}  // namespace orvane
