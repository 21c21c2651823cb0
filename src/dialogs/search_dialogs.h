#pragma once
// The search, range, filter and visible-field dialogs of the grid and the navigator:
// "Search" (AskSearchValue), "Index Filter" (AskKeyRange), the pop-up search edit laid over the
// grid's current cell (RunPopupSearch), "SQL Filter" with "Edit SQL Filter" (BuildSqlFilter)
// and "Fields (Columns) Visible" (ChooseVisibleFields).

#include <QRect>
#include <string>

#include "dataset/xb_table.h"
#include "dialogs/filter_text.h"

class QWidget;

namespace orvane {

class TDataSet;

// TFilterDialect, the filter text dialects BuildSqlFilter writes: filter_text.h.

// Asks for one search value: the label followed by ":", the edit starting with `initial`.
// OK answers the edit's text, Cancel an empty text.
std::string AskSearchValue(QWidget* parent, const std::string& label, const std::string& initial);

// Asks for the bounds of a key range, checked against the field's type and length; on OK the
// question's Low and High hold the answer and the result is true.
bool AskKeyRange(QWidget* parent, TxbKeyRangeQuestion& question);

// The pop-up search: a borderless edit at `cell` (in the parent's coordinates) that moves the
// data set to the first record whose field starts with the typed text, shown modally.
void RunPopupSearch(QWidget* parent, const std::string& initial, const std::string& fieldName,
                    TDataSet& dataSet, const QRect& cell);

// A table of conditions, one row per field, turned into a filter text of the dialect; true
// when a non-empty text was produced (in `text`). `focusField` is the row that starts focused.
bool BuildSqlFilter(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect, std::string& text,
                    const std::string& focusField);

// Chooses which fields of the data set are visible; `fixedField` stays visible.
void ChooseVisibleFields(QWidget* parent, TDataSet& dataSet, const std::string& fixedField);

}  // namespace orvane
