// The entry points of the search, range, filter and visible-field dialogs, and the "Search"
// dialog itself.

#include "dialogs/search_dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "dialogs/search_forms.h"
#include "engine/core/errors.h"

namespace orvane {

// The dialog takes the font of the parent's top-level window, and the data widget takes the
// parent's own font; without a parent both keep their defaults.
void TakeDialogFonts(QWidget& dialog, QWidget* parent, QWidget* dataWidget) {
  if (parent == nullptr) return;
  dialog.setFont(parent->window()->font());
  if (dataWidget != nullptr) dataWidget->setFont(parent->font());
}

QPushButton* AddOkCancelRow(QDialog& dialog, QBoxLayout& layout) {
  // The stretch pushes the buttons to the right. OK is the default button, so Enter in an edit
  // presses it. Only Cancel is connected here; the caller connects OK.
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = DialogButton("OKBtn", "&OK", &dialog);
  QPushButton* cancel = DialogButton("CancelBtn", "&Cancel", &dialog);
  ok->setDefault(true);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout.addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return ok;
}

TfrmFindDBF::TfrmFindDBF(QWidget* parent, const std::string& label, const std::string& initial)
    : QDialog(parent) {
  setObjectName("TfrmFindDBF");
  setWindowTitle("Search");
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel("Search:", this);
  caption->setObjectName("lbDisplayLabel");
  FEdit = new QLineEdit(QString::fromStdString(initial), this);
  FEdit->setObjectName("edFindValue");
  caption->setBuddy(FEdit);
  layout->addWidget(caption);
  layout->addWidget(FEdit);
  QPushButton* ok = AddOkCancelRow(*this, *layout);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  TakeDialogFonts(*this, parent, FEdit);
  ApplyTexts(this);
  // The label names the value asked for; the language file gives only the default caption.
  if (!label.empty()) caption->setText(QString::fromStdString(label) + ":");
  // The minimum width is set after ApplyTexts and the label override, so the language file cannot
  // shrink the dialog below it.
  setMinimumWidth(320);
  FEdit->setFocus();
  FEdit->selectAll();
}

std::string TfrmFindDBF::Value() const {
  return FEdit->text().toStdString();
}

std::string AskSearchValue(QWidget* parent, const std::string& label, const std::string& initial) {
  TfrmFindDBF dialog(parent, label, initial);
  // Cancel and an accepted empty edit both give an empty text, so the caller cannot tell them
  // apart.
  return dialog.exec() == QDialog::Accepted ? dialog.Value() : std::string();
}

bool AskKeyRange(QWidget* parent, TxbKeyRangeQuestion& question) {
  TfrmFilterDBF dialog(parent, question);
  // Low is cleared before the dialog runs, so a cancelled dialog leaves it empty while High keeps
  // its old value. The result is true only when both bounds are non-empty.
  question.Low.clear();
  if (dialog.exec() != QDialog::Accepted) return false;
  question.Low = dialog.Low();
  question.High = dialog.High();
  return !question.Low.empty() && !question.High.empty();
}

void RunPopupSearch(QWidget* parent, const std::string& initial, const std::string& fieldName,
                    TDataSet& dataSet, const QRect& cell) {
  TfrmSearch search(parent, initial, fieldName, dataSet, cell);
  // exec runs the pop-up modally until Enter, Esc or the loss of focus closes it.
  search.exec();
}

bool BuildSqlFilter(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect, std::string& text,
                    const std::string& focusField) {
  // The text is cleared first, so every false return leaves it empty. An inactive data set reaches
  // DatabaseError before any dialog opens.
  text.clear();
  if (!dataSet.Active()) DatabaseError(FormatMsg(TxbMsg::DatasetNotOpen, dataSet.Name()));
  TKeyedTexts texts;
  TBoxQuestions questions(parent, texts);
  std::vector<TFilterCondition> rows;
  try {
    rows = FilterConditions(dataSet, focusField);
  } catch (const std::exception& e) {  // shown here: the caller only learns "no filter"
    questions.ShowError(FormatMsg(TxbMsg::FilterReadError) + e.what());
    return false;
  }
  TfrmFilterDlg dialog(parent, dataSet, dialect, rows, &questions);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Next opens the editor on the dialog's lines, as wide as the dialog, and the editor's text
  // replaces them; Cancel there drops everything. After plain OK the lines are joined as they
  // stand.
  if (dialog.NextChosen()) {
    TfrmFilterDlg2 editor(parent, dataSet, dialect, dialog.Lines(), &questions);
    editor.resize(dialog.width(), editor.height());
    if (editor.exec() != QDialog::Accepted) return false;
    text = editor.Text();
  } else {
    text = JoinFilterLines(dialog.Lines());
  }
  return !text.empty();
}

void ChooseVisibleFields(QWidget* parent, TDataSet& dataSet, const std::string& fixedField) {
  TfrmVsbleFlds dialog(parent, dataSet, fixedField);
  // Visibility changes only on OK; Cancel leaves every field as it was.
  if (dialog.exec() == QDialog::Accepted) dialog.Apply();
}

}  // namespace orvane
