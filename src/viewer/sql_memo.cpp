/*
 * Extends a plain-text editor with caret helpers and its own key, mouse and drag handling. A drag
 * carrying the tree or grid format is answered through the AcceptsDrop callback, and when dropped
 * it is handed with its viewport point to Dropped. Drags of other formats follow the base editor's
 * path. Both callbacks may be left empty: an empty AcceptsDrop refuses every drag of the own
 * formats, and an empty Dropped refuses the drop itself.
 */
#include "viewer/sql_memo.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>

namespace orvane {

TSqlMemo::TSqlMemo(QWidget* parent) : QPlainTextEdit(parent) {
  setAcceptDrops(true);
}

int TSqlMemo::CurrentLine() const {
  return textCursor().blockNumber();
}

int TSqlMemo::CaretColumn() const {
  return textCursor().positionInBlock();
}

// Clearing the selection first makes the text go in at the caret instead of replacing selected
// text. Writing the cursor back leaves the caret behind the insert.
void TSqlMemo::InsertAtCaret(const QString& text) {
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  cursor.insertText(text);
  setTextCursor(cursor);
}

void TSqlMemo::InsertAtPoint(const QPoint& point, const QString& text) {
  setTextCursor(cursorForPosition(point));
  InsertAtCaret(text);
}

void TSqlMemo::DeleteCurrentLine() {
  QTextCursor cursor = textCursor();
  cursor.clearSelection();
  cursor.movePosition(QTextCursor::StartOfBlock);
  // The whole block is selected first, and then the selection tries to extend over the line break
  // that follows it.
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // With its line break: the one after it, or before it on the last line.
  if (!cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor) &&
      cursor.blockNumber() > 0) {
    // On the last line there is no following break, so the selection is rebuilt backwards to take
    // the preceding break instead. In a one-line document only the line's text is removed.
    cursor.movePosition(QTextCursor::EndOfBlock);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
  setTextCursor(cursor);
}

void TSqlMemo::keyPressEvent(QKeyEvent* event) {
  // Only Shift, Ctrl and Alt are compared, so Ctrl+Shift+Y or Ctrl+Alt+A falls through to the base
  // editor.
  const Qt::KeyboardModifiers mods =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_Y) {
    DeleteCurrentLine();
    event->accept();
    return;
  }
  if (mods == Qt::ControlModifier && event->key() == Qt::Key_A) {
    selectAll();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TSqlMemo::mousePressEvent(QMouseEvent* event) {
  // A right press keeps an existing selection so that the pop-up menu can act on it. Without a
  // selection, the caret moves to the pressed character before the base handler runs.
  if (event->button() == Qt::RightButton && !textCursor().hasSelection())
    setTextCursor(cursorForPosition(event->position().toPoint()));
  QPlainTextEdit::mousePressEvent(event);
}

bool TSqlMemo::OwnFormat(const QMimeData& mime) const {
  return mime.hasFormat(kTreeDragFormat) || mime.hasFormat(kGridDragFormat);
}

bool TSqlMemo::Accepted(const QMimeData& mime) const {
  return AcceptsDrop && AcceptsDrop(mime);
}

void TSqlMemo::AnswerDrag(QDragMoveEvent& event) const {
  if (Accepted(*event.mimeData()))
    event.acceptProposedAction();
  else
    event.ignore();
}

void TSqlMemo::dragEnterEvent(QDragEnterEvent* event) {
  if (OwnFormat(*event->mimeData()))
    AnswerDrag(*event);
  else
    QPlainTextEdit::dragEnterEvent(event);
}

void TSqlMemo::dragMoveEvent(QDragMoveEvent* event) {
  if (OwnFormat(*event->mimeData()))
    AnswerDrag(*event);
  else
    QPlainTextEdit::dragMoveEvent(event);
}

void TSqlMemo::dropEvent(QDropEvent* event) {
  if (!OwnFormat(*event->mimeData())) {
    QPlainTextEdit::dropEvent(event);
    return;
  }
  // The drop is refused when no Dropped handler is set, even if AcceptsDrop agreed.
  if (!Accepted(*event->mimeData()) || !Dropped) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Dropped(*event->mimeData(), event->position().toPoint());
}

}  // namespace orvane
