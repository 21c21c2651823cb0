#pragma once
// The filter text of the "SQL Filter" dialog: the condition rows made from a data set's fields,
// and the lines of filter text made from the rows, in the dialect of the data set.
//
// Line of one row: "(" + field + " " + condition + " " + value + ")" + connector, where the
// connector is " and " or " or  " (both five characters, so that the last line loses exactly
// five), and the value is written by the field's type and the dialect:
//
//   type                     xBase (0)                  OLE DB (1)        client, engine (2, 3)
//   string                   'value*' (as a pattern)    'value%' (like)   'value*'
//   logical                  .F. / .T.                  'False' / 'True'  'False' / 'True'
//   date                     day number of the date     'value'           'value'
//   time, date-time          date serial, 12 decimals   'value'           'value'
//   number                   value with '.'             value with '.'    value as normalised
//
// A logical value is false when, lower-cased, it is "нет", "н", "no", "n", "false" or "f". In
// dialect 1 the condition "=" on a string field is written " like ". xBase strings holding an
// apostrophe are written between double quotes (between brackets when they hold both).

#include <functional>
#include <string>
#include <vector>

namespace orvane {

class TDataSet;

// The filter text dialects BuildSqlFilter writes.
enum class TFilterDialect { xBase = 0, OleDb = 1, Client = 2, DatabaseEngine = 3 };

// One row of the condition table.
struct TFilterCondition {
  int FieldNo = -1;            // the data set's field (0-based); -1: none
  std::string FieldName;       // as written into the filter, bracketed when needed
  std::string DispLabel;       // shown, read-only
  std::string Criteria = "=";  // "=", "<>", "<", ">", "<=", ">="
  std::string Value;
  std::string AndOr = "and";  // "and" or "or"
  std::string HiddenValue;    // the field's value in the record current when the rows were made
};

inline const char* const kFilterCriteria[] = {"=", "<>", "<", ">", "<=", ">="};

// One row per visible, not calculated string, numeric, date-time or logical field, in field
// order; a lookup field gives the row of its key field when that exists. Value is the current
// record's value for every row without a focus field, else only for the focus field's row.
// Raises what reading the fields raises.
std::vector<TFilterCondition> FilterConditions(TDataSet& dataSet, const std::string& focusField);
// The row to start on: the focus field's row, else the last row with a value; 0 when none.
int FilterStartRow(const std::vector<TFilterCondition>& rows, const std::string& focusField);
// The lines of the rows that have a condition and a value and whose field exists; a row whose
// value cannot be written (a date that is no date) is reported through rowError ("Filter
// error, invalid expression:\r" + reason) and left out. The last line has no connector.
std::vector<std::string> FilterLines(TDataSet& dataSet, TFilterDialect dialect,
                                     const std::vector<TFilterCondition>& rows,
                                     const std::function<void(const std::string&)>& rowError);
// The lines joined without separators and trimmed.
std::string JoinFilterLines(const std::vector<std::string>& lines);

}  // namespace orvane
