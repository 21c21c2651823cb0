#pragma once
// Texts of memo fields in the grid and in the memo-field editor.
//
// A grid cell shows the start of a memo: its first line, at most kMemoCellChars characters,
// followed by an ellipsis when the memo goes on (more characters or more lines). Only the
// first kMemoCellBytes bytes of a memo are read for it (TDataSet::MemoStart), which always
// hold kMemoCellChars characters of UTF-8 text.
//
// The editor shows memo text with "\n" line breaks; xBase programs write "\r\n", so the text is
// converted on its way into the editor and back.

#include <QString>
#include <cstddef>
#include <cstdint>

#include "dataset/db_types.h"

namespace orvane {

inline constexpr int kMemoCellChars = 48;
inline constexpr size_t kMemoCellBytes = 4 * kMemoCellChars + 8;

// Memo (text) types, and memo or blob types (what the grid does not edit in a cell).
inline bool IsTextMemoType(TFieldType type) {
  return type == TFieldType::ftMemo || type == TFieldType::ftWideMemo;
}
inline bool IsMemoOrBlobType(TFieldType type) {
  return IsTextMemoType(type) || type == TFieldType::ftBlob;
}

// The cell text of a memo whose first bytes (decoded, possibly cut anywhere) are start.
QString MemoCellText(const QString& start);
// Memo text as the editor shows it ("\r\n" and lone "\r" become "\n") and as it is stored
// ("\n" becomes "\r\n").
QString MemoToEditor(const QString& memo);
QString MemoFromEditor(const QString& text);

}  // namespace orvane
