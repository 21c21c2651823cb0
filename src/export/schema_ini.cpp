/*
 * Writes the SCHEMA.INI sections that describe exported text and HTML files. WriteSchemaIni
 * rebuilds a file's section from scratch, with the format keys and, when a dataset is given, one
 * Col line per exportable field typed by ColumnType. EnsureSchemaIniSection only adds a
 * format-only section when none exists yet.
 */
#include "export/schema_ini.h"

#include "dataset/dataset.h"
#include "engine/core/code_page.h"
#include "engine/core/ini_file.h"
#include "engine/core/unicode.h"
#include "export/export_values.h"

namespace orvane {
namespace {

// Maps a field type to the driver's column type; for example, a string field of size 20 gives
// "Text Width 20". Types without a mapping raise.
std::string ColumnType(const TField& field) {
  switch (field.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      return "Text Width " + std::to_string(field.Size());
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
      return "Long";
    case TFieldType::ftFloat:
    case TFieldType::ftBCD:
    case TFieldType::ftCurrency:
      return "Double";
    case TFieldType::ftDate:
      return "Date";
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
      return "DateTime";
    case TFieldType::ftBoolean:
      return "Bit";
    case TFieldType::ftMemo:
    case TFieldType::ftWideMemo:
      return "Memo";
    default:
      DatabaseError("Illegal type of Field.");
  }
}

}  // namespace

void WriteSchemaIni(const std::string& fileName, std::string_view formatName,
                    std::string_view characterSet, TDataSet* dataSet, bool columnNamesInFirstRow,
                    const TExportSettings& settings) {
  const std::string_view folder = FolderPart(fileName);
  // SCHEMA.INI lives in the file's folder, so a name without one cannot be described.
  if (folder.empty()) DatabaseError("Parameter FileName must contains File Path.");
  const int ansi = AnsiCodePage();
  auto ansiText = [ansi](std::string_view text) { return EncodeFromUtf8(text, ansi); };

  TIniFile ini(std::string(folder) + kSchemaIniName);
  const std::string section = ansiText(FileNamePart(fileName));
  // Old keys are deleted first, because an earlier export with five columns would otherwise leave
  // Col4 and Col5 behind a new three-column one.
  for (const std::string& key : ini.ReadSection(section)) ini.DeleteKey(section, key);

  std::string decimal;
  AppendUtf8(decimal, settings.DecimalSep);
  ini.WriteString(section, "ColNameHeader", columnNamesInFirstRow ? "True" : "False");
  ini.WriteString(section, "CharacterSet", ansiText(characterSet));
  ini.WriteString(section, "Format", ansiText(formatName));
  ini.WriteString(section, "DecimalSymbol", ansiText(decimal));
  ini.WriteString(section, "MaxScanRows", "64");
  if (dataSet != nullptr) {
    int column = 0;
    for (const TField* field : ExportableFields(*dataSet)) {
      const std::string entry = MakeSafeName(field->FieldName()) + " " + ColumnType(*field);
      // Columns are numbered from 1, in the same exportable-field order the writers use.
      ini.WriteString(section, "Col" + std::to_string(++column), ansiText(entry));
    }
  }
  std::string error;
  if (!ini.UpdateFile(&error)) DatabaseError("Cannot write \"" + ini.FileName() + "\". " + error);
}

void EnsureSchemaIniSection(const std::string& fileName, bool html, bool tab, bool noHeader,
                            const TExportSettings& settings) {
  const std::string_view folder = FolderPart(fileName);
  if (folder.empty()) DatabaseError("Parameter FileName must contains File Path.");
  const TIniFile ini(std::string(folder) + kSchemaIniName);
  // The section name is converted to the ANSI code page, as WriteSchemaIni writes it, before the
  // lookup.
  if (ini.SectionExists(EncodeFromUtf8(FileNamePart(fileName), AnsiCodePage()))) return;
  std::string format = "CSVDelimited";
  if (html) {
    format = "HTML";
  } else if (tab) {
    format = "TabDelimited";
  } else if (settings.Delimiter != U',') {
    format = "Delimited(";
    AppendUtf8(format, settings.Delimiter);
    format += ")";
  }
  WriteSchemaIni(fileName, format, "ANSI", nullptr, !noHeader, settings);
}

}  // namespace orvane
