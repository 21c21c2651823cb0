/*
 * Converts memo text for display: the one-line start that a grid cell shows, ending in an ellipsis
 * when the memo goes on, and the line-break forms used by the editor and by storage.
 */
#include "viewer/memo_text.h"

namespace orvane {

QString MemoCellText(const QString& start) {
  qsizetype end = 0;
  while (end < start.size() && start[end] != QChar('\r') && start[end] != QChar('\n')) ++end;
  // The characters after the line, if any, show that the memo goes on.
  qsizetype rest = end;
  while (rest < start.size() && start[rest].isSpace()) ++rest;
  QString line = start.left(end);
  bool more = rest < start.size();
  if (line.size() > kMemoCellChars) {
    line.truncate(kMemoCellChars);
    more = true;
  }
  while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
  return more ? line + QChar(0x2026) : line;
}

QString MemoToEditor(const QString& memo) {
  QString text = memo;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // Runs after the "\r\n" replacement, so each pair becomes one "\n", not two.
  text.replace(QChar('\r'), QChar('\n'));
  return text;
}

QString MemoFromEditor(const QString& text) {
  QString memo = text;
  memo.replace(QChar('\n'), QStringLiteral("\r\n"));
  return memo;
}

}  // namespace orvane
