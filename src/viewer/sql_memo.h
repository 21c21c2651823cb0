#pragma once
// TSqlMemo (`SqlMemo`): the SQL panel's editor, a plain multi-line text editor with the caret
// operations the panel builds text with (current line, caret column, insert at the caret, insert
// at a point, delete the current line). Its own keys: Ctrl+Y deletes the current line, Ctrl+A
// selects all; a right-button press without a selection moves the caret to the pressed character
// (so that the pop-up menu's templates and drops work where the user points).
//
// Drops of names and values dragged from the data-source tree and the grid carry one of the two
// formats below; whether such a drop is accepted and what it inserts is the owner's decision
// (AcceptsDrop, Dropped). Other drops (text from other programs) are the editor's own.

#include <QPlainTextEdit>
#include <functional>

class QMimeData;

namespace orvane {

// Formats of the drags that the tree and the grid start; the payload is the dragged text.
inline constexpr const char* kTreeDragFormat = "application/x-orvane-tree-nodes";
inline constexpr const char* kGridDragFormat = "application/x-orvane-grid-value";

class TSqlMemo : public QPlainTextEdit {
 public:
  explicit TSqlMemo(QWidget* parent = nullptr);

  // The line of the caret, 0-based (0 in an empty editor).
  int CurrentLine() const;
  // The caret's column within its line, 0-based.
  int CaretColumn() const;
  // Splices text into the current line at the caret; the caret moves behind it.
  void InsertAtCaret(const QString& text);
  // Moves the caret to the character under point (viewport coordinates), then inserts text.
  void InsertAtPoint(const QPoint& point, const QString& text);
  void DeleteCurrentLine();

  // Whether a drop of the tree's or the grid's format is accepted now.
  std::function<bool(const QMimeData&)> AcceptsDrop;
  // Runs an accepted drop at point (viewport coordinates).
  std::function<void(const QMimeData&, const QPoint&)> Dropped;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool OwnFormat(const QMimeData& mime) const;
  bool Accepted(const QMimeData& mime) const;
  void AnswerDrag(QDragMoveEvent& event) const;
};

}  // namespace orvane
