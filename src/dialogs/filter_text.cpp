/*
 * Turns a data set's fields into editable condition rows for a filter dialog, and turns the edited
 * rows back into filter text. FilterConditions makes one row per visible field of a comparable
 * type, and FilterStartRow picks the row to focus. FilterLines looks up each row's field again by
 * FieldNo, classifies it with ClassOf, normalises the value, and writes it for the dialect through
 * ConditionLine and ValuePart. Each line ends in a five-character connector. FilterLines cuts the
 * last one off, and JoinFilterLines concatenates the lines.
 */
#include "dialogs/filter_text.h"

#include <QString>
#include <cstdio>

#include "dataset/dataset.h"
#include "dataset/field.h"
#include "dataset/field_type_class.h"
#include "dataset/search_text.h"
#include "dataset/unicode_text.h"
#include "engine/core/dbf_date.h"
#include "engine/core/errors.h"
#include "engine/core/locale.h"
#include "engine/core/text.h"

namespace orvane {

namespace {

enum class TValueClass { String, Number, Logical, Date, Time, DateTime, Other };

TValueClass ClassOf(TFieldType type) {
  // Numeric types are tested before the switch, so every type IsNumericFieldType accepts becomes
  // Number. Other makes FilterConditions skip the field.
  if (IsNumericFieldType(type)) return TValueClass::Number;
  switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftWideString:
      return TValueClass::String;
    case TFieldType::ftBoolean:
      return TValueClass::Logical;
    case TFieldType::ftDate:
      return TValueClass::Date;
    case TFieldType::ftTime:
      return TValueClass::Time;
    case TFieldType::ftDateTime:
      return TValueClass::DateTime;
    default:
      return TValueClass::Other;
  }
}

std::string WrittenName(const std::string& name) {
  // A name for which NeedsBrackets is true, say X, is written [X]; other names pass through
  // unchanged.
  return NeedsBrackets(name) ? "[" + name + "]" : name;
}

// The field whose values a row compares: a data field itself, a lookup field's key field.
const TField* ComparedField(TDataSet& dataSet, const TField& field) {
  if (field.FieldKind() == TFieldKind::fkData) return &field;
  // FindField may give null when the key field does not exist, and other field kinds give null
  // too; callers skip such rows.
  if (field.FieldKind() == TFieldKind::fkLookup) return dataSet.FindField(field.KeyFields());
  return nullptr;
}

bool FalseWord(const std::string& value) {
  // Lower-casing through QString folds Cyrillic letters as well, so "НЕТ" matches "нет". Any other
  // text, including "" and "0", counts as true.
  const QString lower = QString::fromStdString(value).toLower();
  for (const char* word : {"нет", "н", "no", "n", "false", "f"})
    if (lower == QString::fromUtf8(word)) return true;
  return false;
}

std::string Normalized(TValueClass kind, const std::string& value) {
  // Only numbers, dates and times go through the normalisers; strings and logicals are written as
  // typed. An exception raised here or in ValuePart reaches the catch in FilterLines.
  switch (kind) {
    case TValueClass::Number:
      return NormalizeNumberText(value);
    case TValueClass::Date:
      return NormalizeDateText(value);
    case TValueClass::Time:
      return NormalizeTimeText(value);
    case TValueClass::DateTime:
      return NormalizeDateTimeText(value);
    default:
      return value;
  }
}

std::string WithPoint(std::string value) {
  // Every occurrence of the locale's separator becomes a point. With ',' as separator, "1234,5"
  // becomes "1234.5"; with '.' the text is unchanged.
  for (char& c : value)
    if (c == EngineLocale().DecimalSeparator) c = '.';
  return value;
}

// An xBase string literal: apostrophes unless the text holds one, then double quotes, then
// brackets.
std::string XBaseLiteral(const std::string& text) {
  // O'Neil holds an apostrophe but no double quote, so it becomes "O'Neil".
  if (text.find('\'') == std::string::npos) return "'" + text + "'";
  if (text.find('"') == std::string::npos) return "\"" + text + "\"";
  return "[" + text + "]";
}

// The engine reads numbers with a point whatever the locale says.
std::string SerialText(double serial) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12f", serial);
  return buffer;
}

std::string ValuePart(TValueClass kind, TFilterDialect dialect, const std::string& value) {
  const bool xbase = dialect == TFilterDialect::xBase;
  switch (kind) {
    case TValueClass::String:
      // The appended wildcard turns "=" into a prefix match. Smi becomes 'Smi*' in xBase and the
      // client dialects and 'Smi%' in OLE DB; the xBase form goes through XBaseLiteral, so its
      // quotes adapt to the text.
      return xbase ? XBaseLiteral(value + "*")
                   : "'" + value + (dialect == TFilterDialect::OleDb ? "%" : "*") + "'";
    case TValueClass::Logical:
      if (xbase) return FalseWord(value) ? ".F." : ".T.";
      return FalseWord(value) ? "'False'" : "'True'";
    case TValueClass::Date:
      // xBase compares dates by the day number DBFDate gives for the text; the other dialects get
      // the normalised text in quotes.
      return xbase ? std::to_string(DBFDate().FromText(value)) : "'" + value + "'";
    case TValueClass::Time:
    case TValueClass::DateTime:
      return xbase ? SerialText(DateTimeFromText(value)) : "'" + value + "'";
    case TValueClass::Number:
      // The client and engine dialects keep the normalised number text as it is, separator
      // included.
      return dialect == TFilterDialect::xBase || dialect == TFilterDialect::OleDb ? WithPoint(value)
                                                                                  : value;
    default:
      return value;
  }
}

std::string ConditionLine(const TFilterCondition& row, const TField& field,
                          TFilterDialect dialect) {
  const TValueClass kind = ClassOf(field.DataType());
  // Only the "=" operator turns into like; "<>" and the others on a string keep their sign.
  const bool like =
      row.Criteria == "=" && dialect == TFilterDialect::OleDb && kind == TValueClass::String;
  // For example, row NAME, "=", Smi in OLE DB gives "(NAME like 'Smi%') and ".
  std::string line = "(" + row.FieldName + (like ? " like " : " " + row.Criteria + " ");
  line += ValuePart(kind, dialect, Normalized(kind, row.Value)) + ")";
  // " or  " is padded to the length of " and ", so FilterLines can always cut exactly five
  // characters from the last line.
  line += SameText(row.AndOr, "or") ? " or  " : " and ";
  return line;
}

}  // namespace

std::vector<TFilterCondition> FilterConditions(TDataSet& dataSet, const std::string& focusField) {
  std::vector<TFilterCondition> rows;
  // FieldNo records the position of the displayed field, not the compared one; FilterLines looks
  // up the compared field again from it.
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const TField& field = dataSet.Fields(i);
    if (!field.Visible() || ClassOf(field.DataType()) == TValueClass::Other) continue;
    const TField* compared = ComparedField(dataSet, field);
    if (compared == nullptr) continue;
    TFilterCondition row;
    row.FieldNo = i;
    row.FieldName = WrittenName(compared->FieldName());
    row.DispLabel = compared->DisplayLabel();
    row.HiddenValue = compared->AsString();
    // HiddenValue is read for every row. Value gets it only for the focus field's row, or for
    // every row when there is no focus field.
    if (focusField.empty() || SameText(field.FieldName(), focusField)) row.Value = row.HiddenValue;
    rows.push_back(std::move(row));
  }
  return rows;
}

int FilterStartRow(const std::vector<TFilterCondition>& rows, const std::string& focusField) {
  int start = 0;
  // Without a focus field the loop runs on, so the last row with a value wins: values in rows 1
  // and 3 give 3. With a focus field it stops at the first row with a value, which in rows from
  // FilterConditions is the focus row. When no row has a value, the result is 0.
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].Value.empty()) continue;
    start = static_cast<int>(i);
    if (!focusField.empty()) break;
  }
  return start;
}

std::vector<std::string> FilterLines(TDataSet& dataSet, TFilterDialect dialect,
                                     const std::vector<TFilterCondition>& rows,
                                     const std::function<void(const std::string&)>& rowError) {
  std::vector<std::string> lines;
  for (const TFilterCondition& row : rows) {
    // Rows without a value or operator are dropped silently. So are rows whose FieldNo lies
    // outside the field range, or whose field has no compared field.
    if (row.Value.empty() || row.Criteria.empty()) continue;
    if (row.FieldNo < 0 || row.FieldNo >= dataSet.FieldCount()) continue;
    const TField* field = ComparedField(dataSet, dataSet.Fields(row.FieldNo));
    if (field == nullptr) continue;
    // Only ConditionLine is guarded, so a value that cannot be written costs just its own row.
    try {
      lines.push_back(ConditionLine(row, *field, dialect));
    } catch (const std::exception& e) {  // the row is left out; the user is told why
      if (rowError) rowError(FormatMsg(TxbMsg::FilterInvalid) + "\r" + e.what());
    }
  }
  // Every line ends in a five-character connector, so cutting five from the last one leaves it
  // ending in ")".
  if (!lines.empty()) lines.back().resize(lines.back().size() - 5);
  return lines;
}

std::string JoinFilterLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  // Lines carry their own spacing and are concatenated as they are; the trim removes spacing left
  // at the ends.
  return std::string(TrimSpaces(text));
}

}  // namespace orvane
