#pragma once
// The windows behind search_dialogs.h, for the entry points there and for tests that drive
// them through their controls (found by objectName).
//
// Fonts: a dialog takes the window font of its parent's window (the main window carries the
// configured FontName); its edit, grid or memo takes the data font, the font of the parent
// widget itself (the grid, when a grid command opens the dialog). Every dialog but the pop-up
// search applies the current language file to itself (ApplyTexts, section = objectName).
//
// Messages go through TCodePageQuestions (box_questions.h): message boxes unless a test passes
// its own answers.

#include <QDialog>
#include <QRect>
#include <memory>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "dialogs/code_page_dialog.h"
#include "dialogs/filter_text.h"

class QBoxLayout;
class QLineEdit;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace orvane {

struct TxbKeyRangeQuestion;

// The row of "&OK" (OKBtn, default; the caller connects it) and "&Cancel" (CancelBtn, rejects)
// added to the dialog's layout.
QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout);
// Window font from the parent's window, data font from the parent; nothing without a parent.
void TakeDialogFonts(QWidget& dialog, QWidget* parent, QWidget* dataWidget);

// "Search": `lbDisplayLabel` shows the label and ":", `edFindValue` the initial text.
class TfrmFindDBF : public QDialog {
  Q_OBJECT

 public:
  TfrmFindDBF(QWidget* parent, const std::string& label, const std::string& initial);
  std::string Value() const;

 private:
  QLineEdit* FEdit = nullptr;
};

// "Index Filter": the bounds of a key range, checked on OK against the field's type and length
// (CheckRangeBound); a bound that fails keeps the dialog open with the focus on its edit.
class TfrmFilterDBF : public QDialog {
  Q_OBJECT

 public:
  TfrmFilterDBF(QWidget* parent, const TxbKeyRangeQuestion& question);
  // The OK button: validates both edits (each may be rewritten) and accepts when they pass
  // and the low bound is not above the high one.
  void OKBtnClick();
  // The bounds as the edits hold them; a C high bound shorter than the field ends with the
  // greatest character (HighBoundFill), so that every key beginning with it is in the range.
  std::string Low() const;
  std::string High() const;

 private:
  QLineEdit* FMin = nullptr;
  QLineEdit* FMax = nullptr;
  char FType;
  int FMaxLength;
  std::string FHighFill;  // appended to a short C high bound (High)
};

// What a short high bound of a C field gets appended (see TfrmFilterDBF::High).
std::string HighBoundFill(bool generalCollation, bool oemText);

// The longest bound of a field: 22 for B, T, Y; 12 for I; the field length otherwise, plus 2
// for D (the display length of a date).
int RangeBoundLength(char type, int fieldLength);
// Validates one bound and brings it into its normal form (trimmed; dates, numbers and times
// normalised, see search_text.h). Empty passes. Fails when it does not read as its type (D a
// date, N F I Y B a number, T a date and time), is longer than maxLength, or is a date not of
// exactly maxLength characters.
bool CheckRangeBound(std::string& text, char type, int maxLength);
// low <= high: by value for numbers, dates and date-times, by the characters' codes otherwise.
bool RangeBoundsInOrder(const std::string& low, const std::string& high, char type);

// The pop-up search: a borderless edit over a cell that moves the data set as the user types.
// On a TxbTable ordered by a tag keyed on the field (the field, UPPER or LOWER of it) every
// change seeks the text in that tag (SeekKey, partial and soft: a text no key starts with
// shows the next greater key); otherwise it locates the first record
// whose field starts with the text, without case. Enter closes and stays; Esc returns to the
// record the search started on (when it is still there) and closes; losing the focus closes.
class TfrmSearch : public QDialog {
  Q_OBJECT

 public:
  TfrmSearch(QWidget* parent, const std::string& initial, const std::string& fieldName,
             TDataSet& dataSet, const QRect& cell);
  // Searches the text (the edit's change handler).
  void Search(const QString& text);
  // Whether the last search used the tag (a seek) instead of comparing records.
  bool SeeksInTag() const { return !FTag.empty(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ReturnToStart();

  TDataSet& FDataSet;
  std::string FFieldName;
  std::string FTag;  // the order's tag when it is keyed on the field
  TBookmark FStart;
  QLineEdit* FEdit = nullptr;
};

// "SQL Filter": one row per field of the data set (grid `grdFilt`: field, condition, value,
// and/or). OK ("&1 OK") and Next ("&3 Next...") build the filter text (FilterLines); for the
// xBase dialect on a TxbTable the text is compiled by the engine first and an invalid one is
// reported (ShowError, the engine's message) with the dialog left open.
class TfrmFilterDlg : public QDialog {
  Q_OBJECT

 public:
  TfrmFilterDlg(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect,
                const std::vector<TFilterCondition>& rows, TCodePageQuestions* questions);
  ~TfrmFilterDlg() override;
  // The rows as the grid shows them now.
  std::vector<TFilterCondition> Rows() const;
  // The filter's lines (one condition each, the last without its connector) after OK.
  const std::vector<std::string>& Lines() const { return FLines; }
  bool NextChosen() const { return FNext; }
  // The navigator's buttons: copy the field's value into the row and go to the next row;
  // delete the row (never the last one); insert a copy of the row after it.
  void CopyHiddenValue();
  void DeleteRow();
  void InsertCopy();
  // "&1 OK" (next = false) and "&3 Next...".
  void Finish(bool next);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout(const std::vector<TFilterCondition>& rows);
  void SetRow(int row, const TFilterCondition& condition);
  void FitWidth();

  TDataSet& FDataSet;
  TFilterDialect FDialect;
  std::unique_ptr<TCodePageQuestions> FOwnQuestions;
  TCodePageQuestions* FQuestions;
  QTableWidget* FGrid = nullptr;
  std::vector<std::string> FLines;
  bool FNext = false;
};

// "Edit SQL Filter": the filter's lines in the memo `memFilt`, loaded from and saved to text
// files. OK gives the text without line breaks; for the xBase dialect on a TxbTable it is
// compiled first and an invalid one keeps the dialog open with the engine's message.
class TfrmFilterDlg2 : public QDialog {
  Q_OBJECT

 public:
  TfrmFilterDlg2(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect,
                 const std::vector<std::string>& lines, TCodePageQuestions* questions);
  ~TfrmFilterDlg2() override;
  std::string Text() const;
  void LoadFile(const QString& file);
  void SaveFile(const QString& file);
  void Finish();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TDataSet& FDataSet;
  TFilterDialect FDialect;
  std::unique_ptr<TCodePageQuestions> FOwnQuestions;
  TCodePageQuestions* FQuestions;
  QPlainTextEdit* FMemo = nullptr;
  QPushButton* FSave = nullptr;
  QString FFileName;
};

// "Fields (Columns) Visible": `lstColumns` lists the fields by display label, ticked when
// visible; the fixed field's item is disabled. OK (Apply) sets every other field's Visible by
// its tick.
class TfrmVsbleFlds : public QDialog {
  Q_OBJECT

 public:
  TfrmVsbleFlds(QWidget* parent, TDataSet& dataSet, const std::string& fixedField);
  // "&1 Show" (true) and "&2 Hide": tick or clear every enabled item.
  void TickAll(bool on);
  void Apply();

 private:
  TDataSet& FDataSet;
  QListWidget* FList = nullptr;
};

}  // namespace orvane
