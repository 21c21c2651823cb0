// TfrmSearch: the pop-up search over the grid's current cell.

#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dataset/field.h"
#include "dataset/unicode_text.h"
#include "dataset/xb_table.h"
#include "dialogs/search_forms.h"
#include "engine/core/text.h"

namespace orvane {

namespace {

std::string WithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// The current order's tag when its key is the field, UPPER or LOWER of it: the text typed can
// then be sought in it.
std::string OrderTagOfField(TDataSet& dataSet, const std::string& fieldName) {
  auto* table = dynamic_cast<TxbTable*>(&dataSet);
  if (table == nullptr || table->IndexName().empty()) return std::string();
  const std::string key = UpperUtf8(WithoutBlanks(table->IndexExpression(table->CurrentIndexNo())));
  const std::string field = UpperUtf8(fieldName);
  if (key == field || key == "UPPER(" + field + ")" || key == "LOWER(" + field + ")")
    return table->IndexName();
  return std::string();
}

}  // namespace

TfrmSearch::TfrmSearch(QWidget* parent, const std::string& initial, const std::string& fieldName,
                       TDataSet& dataSet, const QRect& cell)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint),
      FDataSet(dataSet),
      FFieldName(fieldName),
      FTag(OrderTagOfField(dataSet, fieldName)) {
  setObjectName("TfrmSearch");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FEdit = new QLineEdit(this);
  FEdit->setObjectName("edtSearch");
  layout->addWidget(FEdit);
  TakeDialogFonts(*this, parent, FEdit);
  const QPoint topLeft = parent != nullptr ? parent->mapToGlobal(cell.topLeft()) : cell.topLeft();
  setGeometry(QRect(topLeft, cell.size()));
  try {
    FStart = dataSet.GetBookmark();
  } catch (const std::exception&) {  // no record to return to: Esc then stays
    FStart.clear();
  }
  FEdit->installEventFilter(this);
  connect(FEdit, &QLineEdit::textChanged, this, [this](const QString& text) { Search(text); });
  FEdit->setText(QString::fromStdString(initial));
  FEdit->setFocus();
}

void TfrmSearch::Search(const QString& text) {
  if (text.isEmpty() || !FDataSet.Active()) return;
  const std::string value = text.toStdString();
  if (!FTag.empty()) {
    // Soft: a text no key starts with moves to the next greater key, as xBase's incremental
    // search does, so the user sees where the text would stand.
    static_cast<TxbTable&>(FDataSet).SeekKey(value, false, true);
    return;
  }
  FDataSet.Locate(FFieldName, {TValue(value)},
                  {TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey});
}

void TfrmSearch::ReturnToStart() {
  if (FStart.empty()) return;
  try {
    if (FDataSet.BookmarkValid(FStart)) FDataSet.GotoBookmark(FStart);
  } catch (const std::exception&) {  // the record is gone or filtered out: stay where we are
  }
}

bool TfrmSearch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FEdit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      accept();
      return true;
    }
    if (key == Qt::Key_Escape) {
      ReturnToStart();
      reject();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace orvane
