/*
 * Writes a dataset as a delimited UTF-16LE text file. The constructor fixes the delimiter, the
 * format name and the file name, and opens the file for creating or appending. Run writes the name
 * line for a new file, then one line per walked record, closes the file and, for a new file,
 * writes SCHEMA.INI. Each record line is reserved in the file's buffer at its largest size and
 * filled in place; it leaves the buffer only for values that must go through their field's text.
 * ExportToText builds one writer from the options and reports its rows and cancellation.
 */
#include "export/text_export.h"

#include <cstring>
#include <exception>

#include "dataset/dataset.h"
#include "dataset/record_walk.h"
#include "engine/core/unicode.h"
#include "export/direct_texts.h"
#include "export/export_values.h"
#include "export/schema_ini.h"

namespace orvane {

TExportToText::TExportToText(TDataSet* dataSet, TProgressSink* progress, bool append, bool tab,
                             std::string_view fileName, const TExportSettings& settings,
                             std::string_view sourceCharSet)
    : FDataSet(CheckExportDataSet(dataSet)),
      FProgress(progress),
      FSettings(settings),
      FAppend(append),
      FUtf8Memos(IsUtf8CharSet(sourceCharSet)) {
  // A TAB export ignores the Delimiter setting. FDelimiter holds the chosen character as UTF-8, so
  // ';' gives the format name "Delimited(;)".
  const char32_t delimiter = tab ? U'\t' : settings.Delimiter;
  AppendUtf8(FDelimiter, delimiter);
  if (tab) {
    FFormatName = "TabDelimited";
  } else if (delimiter == U',') {
    FFormatName = "CSVDelimited";
  } else {
    FFormatName = "Delimited(" + FDelimiter + ")";
  }
  FFileName = ExportFileName(fileName, tab ? ".TAB" : ".CSV");
  // An empty name raises before any file is opened.
  if (FFileName.empty()) DatabaseError(ExportTexts().NoName);
  FFile = std::make_unique<TExportFile>(
      FFileName, append ? TExportFileMode::AppendAtEnd : TExportFileMode::Create,
      std::string_view(), FSettings.Encoding);
}

void TExportToText::WriteHeader() {
  FFile->Write("\xFF\xFE");
  std::string line;
  for (const TField* field : ExportableFields(FDataSet)) {
    if (!line.empty()) line += FDelimiter;
    line += CsvQuote(field->FieldName());
  }
  line += "\r\n";
  FFile->WriteUtf16(line);
}

int TExportToText::Run(const TBookmarkList* selection) {
  int rows = 0;
  try {
    if (!FAppend) WriteHeader();
    const std::vector<TField*> fields = ExportableFields(FDataSet);
    const bool quote = !FSettings.NoDoubleQuotes;
    // Lines are written as UTF-16LE straight into the file's buffer; values of an engine
    // table are read from the record bytes where that gives the same text (direct_texts.h),
    // the others through their fields.
    TDirectTexts direct(FDataSet, fields, FSettings);
    const std::string delimiter = Utf16Le(FDelimiter);
    // Upper bound of one line: 4 bytes for "\r\0\n\0", one delimiter per field (one more than
    // needed) and each field's MaxBytes. For example, 3 fields, a comma (2 bytes) and MaxBytes of
    // 20 each give 4 + 6 + 60 = 70.
    size_t lineBytes = 4 + fields.size() * delimiter.size();  // with "\r\n"
    for (size_t i = 0; i < fields.size(); ++i) lineBytes += direct.MaxBytes(i);
    {
      TRecordWalk walk(FDataSet, selection, FProgress);
      rows = walk.Run([&] {
        // When BeginRecord answers false, every value of this record goes through its field.
        const bool record = direct.BeginRecord();
        char* p = FFile->Reserve(lineBytes);
        for (size_t i = 0; i < fields.size(); ++i) {
          if (i > 0) {
            if (delimiter.size() == 2) {  // one code unit, most often
              *p++ = delimiter[0];
              *p++ = delimiter[1];
            } else {
              std::memcpy(p, delimiter.data(), delimiter.size());
              p += delimiter.size();
            }
          }
          if (record) {
            // Write answers the end of what it put at p, or null when this value must be taken
            // from its field instead.
            if (char* end = direct.Write(i, quote, p)) {
              p = end;
              continue;
            }
          }
          const TExportValue text =
              ExportValueText(*fields[i], TExportValueStyle::Text, FSettings, FUtf8Memos);
          // The bytes filled so far are committed before WriteUtf16 appends the text, so the text
          // follows the delimiter already written. A new reservation is taken after it rather than
          // reusing the old pointer.
          FFile->Commit(p);
          FFile->WriteUtf16(quote && text.Quotable ? CsvQuote(text.Text) : text.Text);
          p = FFile->Reserve(lineBytes);
        }
        std::memcpy(p, "\r\0\n\0", 4);
        FFile->Commit(p + 4);
        return true;
      });
      FCancelled = walk.Cancelled();
    }
    FFile->Close();
    // Appending leaves SCHEMA.INI as it is; only a new file gets its description.
    if (!FAppend)
      WriteSchemaIni(FFileName, FFormatName, SchemaCharacterSet(FSettings.Encoding), &FDataSet,
                     true, FSettings);
  } catch (const std::exception& e) {
    // Every failure of the run reaches the user as an export error with its reason.
    RaiseExportError(e.what());
  }
  return rows;
}

TExportResult ExportToText(TDataSet* dataSet, std::string& fileName, bool tab,
                           const TExportOptions& options) {
  TExportToText writer(dataSet, options.Progress, options.Append, tab, fileName, options.Settings,
                       options.SourceCharSet);
  // fileName receives the name with its default extension before Run, so the caller has it even
  // when Run raises.
  fileName = writer.FileName();
  TExportResult result;
  result.Rows = writer.Run(options.Selection);
  result.Cancelled = writer.Cancelled();
  return result;
}

}  // namespace orvane
