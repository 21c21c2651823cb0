#pragma once
// What the writers take from the program's settings, and the writers' localisable texts.
//
// TExportSettings is a plain value: the program fills it from its settings file
// (viewer/export_settings_from.h: ExportSettingsFrom) or keeps the defaults. The writers only read it.
//
//   setting          meaning                                              default
//   Delimiter        first character separates the values of a CSV line   ';' with ANSI code page
//                                                                         1251, else ','
//   DecimalSep       first character replaces the decimal separator of    '.'
//                    numbers in CSV, TAB, HTML and SCHEMA.INI
//   NoDoubleQuotes   "1": CSV and TAB values are written without quotes   off
//   Encoding         of the text writers (CSV, TAB, TXT, HTML): UTF-16LE   UTF-16
//                    with byte-order mark, or UTF-8 without one; SCHEMA.INI
//                    names it ("Unicode" or "65001")
//
// Lcid is the locale identifier the data-packet XML names in its PARAMS element (the Windows
// number for the user's locale, see DefaultLocaleId).

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

class TBookmarkList;
class TDataSet;
class TProgressSink;

enum class TTextEncoding : uint8_t { Utf16 = 0, Utf8 = 1 };

// The SCHEMA.INI character set of an encoding: "Unicode" or "65001".
const char* SchemaCharacterSet(TTextEncoding encoding);

struct TExportSettings {
  char32_t Delimiter = U',';
  char32_t DecimalSep = U'.';
  bool NoDoubleQuotes = false;
  TTextEncoding Encoding = TTextEncoding::Utf16;
  int Lcid = 1033;

  // The defaults for the current system code page and user locale.
  static TExportSettings Defaults();
};

// The Windows locale identifier of a POSIX locale name ("de_DE.UTF-8" -> 1031); 1033 (English,
// United States) for "C", "POSIX", an empty name and languages not in our table.
int LocaleIdForName(std::string_view localeName);
// LocaleIdForName(UserLocaleName()).
int DefaultLocaleId();

// The texts of the export errors that a language file may replace ("#13" is a line break).
struct TExportTexts {
  std::string NoAsgn = "Data Set is not assigned";       // xExportErrNoAsgn
  std::string NoActv = "Data Set is not active";         // xExportErrNoActv
  std::string NoName = "File Name to write is missing";  // xExportErrNoName
  std::string Unknwn = "Error of Export:#13%s";          // xExportErrUnknwn
};

// The process-wide texts; the language loader may assign them at start-up.
TExportTexts& ExportTexts();

// What a caller gives an export besides the dataset and the file name.
struct TExportOptions {
  // Add to a file this writer wrote before instead of replacing it.
  bool Append = false;
  // The source's character set; "UTF8" or "UNICODE_FSS" when its memos hold UTF-8.
  std::string SourceCharSet;
  // Only these records when the list has any; nullptr or empty: every record.
  const TBookmarkList* Selection = nullptr;
  // Progress texts, Esc and questions; nullptr: none.
  TProgressSink* Progress = nullptr;
  TExportSettings Settings = TExportSettings::Defaults();
};

struct TExportResult {
  int Rows = 0;            // records written
  bool Cancelled = false;  // the user stopped the walk; the file is complete up to Rows
};

// Raises EDatabaseError NoAsgn for nullptr and NoActv for a closed dataset.
TDataSet& CheckExportDataSet(TDataSet* dataSet);
// Raises EDatabaseError with the Unknwn text around message ("Error of Export:\r\n...").
[[noreturn]] void RaiseExportError(std::string_view message);

}  // namespace orvane
