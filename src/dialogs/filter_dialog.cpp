// "SQL Filter" (the condition table) and "Edit SQL Filter" (the filter's lines as text).

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "dialogs/qt_string.h"
#include "dialogs/search_forms.h"
#include "settings/keyed_texts.h"

namespace orvane {

namespace {

// The column order must match the header labels and the column names set in BuildLayout, which
// index their arrays with these values.
enum TFilterColumn { kColLabel = 0, kColCriteria = 1, kColValue = 2, kColAndOr = 3 };
// These are the roles under which the read-only label cell keeps the condition's field number,
// field name and hidden value; Rows reads them back, and the grid never shows them.
constexpr int kRoleFieldNo = Qt::UserRole;
constexpr int kRoleFieldName = Qt::UserRole + 1;
constexpr int kRoleHiddenValue = Qt::UserRole + 2;
constexpr int kMinimumWidth = 483;

// A cell edited by choosing from a fixed list.
class TPickListDelegate : public QStyledItemDelegate {
 public:
  // The delegate belongs to the grid it is set on; each edit gets a fresh combo box holding the
  // same items.
  TPickListDelegate(QStringList items, QObject* parent)
      : QStyledItemDelegate(parent), FItems(std::move(items)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->addItems(FItems);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // On a non-editable combo box, text that is not in the list leaves the first item selected, so
    // ending such an edit stores that first item.
    static_cast<QComboBox*>(editor)->setCurrentText(index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }

 private:
  QStringList FItems;
};

std::string S(const QTableWidgetItem* item) {
  return item != nullptr ? item->text().toStdString() : std::string();
}

// The engine compiles an xBase filter of an engine table; any other is left to its data set.
bool FilterCompiles(TDataSet& dataSet, TFilterDialect dialect, const std::string& text,
                    TCodePageQuestions& questions) {
  // Returns true, letting the dialog close, for any other dialect, for a data set that is not a
  // TxbTable and for an empty filter; only an engine table's xBase filter is checked, with the
  // table's own filter options.
  auto* table = dynamic_cast<TxbTable*>(&dataSet);
  if (dialect != TFilterDialect::xBase || table == nullptr || text.empty()) return true;
  try {
    table->CheckFilterExpression(text, table->FilterOptions());
  } catch (const std::exception& e) {  // told to the user, who corrects the filter
    // The engine's message is shown, and false keeps the dialog open for the correction.
    questions.ShowError(e.what());
    return false;
  }
  return true;
}

// Esc without modifiers and Ctrl+F4 close a filter dialog with Cancel.
bool IsCancelKey(const QKeyEvent* event) {
  // Modifiers must match exactly: Shift+Esc or Ctrl+Shift+F4 are passed on to QDialog.
  return (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) ||
         (event->key() == Qt::Key_F4 && event->modifiers() == Qt::ControlModifier);
}

QToolButton* NavButton(const char* name, const char* text, const char* tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setText(text);
  button->setToolTip(tip);
  return button;
}

}  // namespace

// --- TfrmFilterDlg ------------------------------------------------------------------------------

TfrmFilterDlg::TfrmFilterDlg(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect,
                             const std::vector<TFilterCondition>& rows,
                             TCodePageQuestions* questions)
    : QDialog(parent), FDataSet(dataSet), FDialect(dialect), FQuestions(questions) {
  if (FQuestions == nullptr) {
    // One default-constructed TKeyedTexts serves every filter dialog and lives until program exit,
    // because TBoxQuestions keeps only a reference to it.
    static const TKeyedTexts texts;
    FOwnQuestions = std::make_unique<TBoxQuestions>(this, texts);
    FQuestions = FOwnQuestions.get();
  }
  setObjectName("TfrmFilterDlg");
  setWindowTitle("SQL Filter");
  setMinimumWidth(kMinimumWidth);
  BuildLayout(rows);
  // Fonts come before the texts and FitWidth comes last, since the column widths it measures
  // depend on both the font and the translated titles.
  TakeDialogFonts(*this, parent, FGrid);
  ApplyTexts(this);
  FitWidth();
}

TfrmFilterDlg::~TfrmFilterDlg() = default;

void TfrmFilterDlg::BuildLayout(const std::vector<TFilterCondition>& rows) {
  auto* layout = new QVBoxLayout(this);
  auto* nav = new QWidget(this);
  nav->setObjectName("navFilt");
  auto* navLayout = new QHBoxLayout(nav);
  navLayout->setContentsMargins(0, 0, 0, 0);
  struct TNav {
    const char* Name;
    const char* Text;
    const char* Tip;
  };
  // The tips become these buttons' Hint keys in the language file.
  const TNav buttons[] = {{"sbFirst", "|<", "First record"},  {"sbPrior", "<", "Prior record"},
                          {"sbNext", ">", "Next record"},     {"sbLast", ">|", "Last record"},
                          {"sbInsert", "+", "Insert record"}, {"sbEdit", "=", "Edit record"},
                          {"sbDelete", "-", "Delete record"}};
  for (const TNav& b : buttons) navLayout->addWidget(NavButton(b.Name, b.Text, b.Tip, nav));
  navLayout->addStretch();
  FGrid = new QTableWidget(0, 4, this);
  FGrid->setObjectName("grdFilt");
  FGrid->setHorizontalHeaderLabels({"Field Name", "Condition", "Value", "And/Or"});
  // Named as the fields of the condition table they show.
  const char* columns[] = {"mFiltDispLabel", "mFiltCriteria", "mFiltValue", "mFiltAndOr"};
  // Each column title gets the name of the condition-table field it shows, so a key such as
  // DisplayLabel.mFiltValue retitles it.
  for (int c = kColLabel; c <= kColAndOr; ++c) NameColumnTitle(this, columns[c], FGrid->model(), c);
  QStringList criteria;
  for (const char* c : kFilterCriteria) criteria << c;
  FGrid->setItemDelegateForColumn(kColCriteria, new TPickListDelegate(criteria, FGrid));
  FGrid->setItemDelegateForColumn(kColAndOr, new TPickListDelegate({"and", "or"}, FGrid));
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->horizontalHeader()->setStretchLastSection(true);
  FGrid->installEventFilter(this);
  FGrid->setRowCount(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) SetRow(static_cast<int>(i), rows[i]);
  auto* buttonRow = new QHBoxLayout;
  QPushButton* ok = DialogButton("btnOK", "&1 OK", this, false);
  QPushButton* cancel = DialogButton("btnCancel", "&2 Cancel", this, false);
  QPushButton* next = DialogButton("btnAdvanced", "&3 Next...", this, false);
  buttonRow->addStretch();
  buttonRow->addWidget(ok);
  buttonRow->addWidget(cancel);
  buttonRow->addWidget(next);
  layout->addWidget(nav);
  layout->addWidget(FGrid, 1);
  layout->addLayout(buttonRow);

  // Moves to the Value cell of a row clamped into the grid. Prior on row 0 asks for row -1 and
  // stays on 0, Next on the last row stays there, and an empty grid ignores all moves.
  auto move = [this](int row) {
    if (FGrid->rowCount() > 0)
      FGrid->setCurrentCell(std::clamp(row, 0, FGrid->rowCount() - 1), kColValue);
  };
  connect(nav->findChild<QToolButton*>("sbFirst"), &QToolButton::clicked, this,
          [move] { move(0); });
  connect(nav->findChild<QToolButton*>("sbPrior"), &QToolButton::clicked, this,
          [this, move] { move(FGrid->currentRow() - 1); });
  connect(nav->findChild<QToolButton*>("sbNext"), &QToolButton::clicked, this,
          [this, move] { move(FGrid->currentRow() + 1); });
  connect(nav->findChild<QToolButton*>("sbLast"), &QToolButton::clicked, this,
          [this, move] { move(FGrid->rowCount() - 1); });
  connect(nav->findChild<QToolButton*>("sbInsert"), &QToolButton::clicked, this,
          [this] { InsertCopy(); });
  connect(nav->findChild<QToolButton*>("sbEdit"), &QToolButton::clicked, this,
          [this] { CopyHiddenValue(); });
  connect(nav->findChild<QToolButton*>("sbDelete"), &QToolButton::clicked, this,
          [this] { DeleteRow(); });
  connect(ok, &QPushButton::clicked, this, [this] { Finish(false); });
  connect(next, &QPushButton::clicked, this, [this] { Finish(true); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  const int start = FilterStartRow(rows, std::string());
  // With no rows there is no current cell, and every action on the current row then returns
  // without effect.
  if (!rows.empty()) FGrid->setCurrentCell(start, kColValue);
  FGrid->setFocus();
}

// Overwrites all four cells of an existing row; only the label cell is read-only, and only it
// carries the data roles.
void TfrmFilterDlg::SetRow(int row, const TFilterCondition& condition) {
  auto* label = new QTableWidgetItem(Q(condition.DispLabel));
  label->setFlags(label->flags() & ~Qt::ItemIsEditable);
  label->setData(kRoleFieldNo, condition.FieldNo);
  label->setData(kRoleFieldName, Q(condition.FieldName));
  label->setData(kRoleHiddenValue, Q(condition.HiddenValue));
  FGrid->setItem(row, kColLabel, label);
  FGrid->setItem(row, kColCriteria, new QTableWidgetItem(Q(condition.Criteria)));
  FGrid->setItem(row, kColValue, new QTableWidgetItem(Q(condition.Value)));
  FGrid->setItem(row, kColAndOr, new QTableWidgetItem(Q(condition.AndOr)));
}

// Every row must have its label item, which SetRow guarantees; the other cells read as empty when
// missing.
std::vector<TFilterCondition> TfrmFilterDlg::Rows() const {
  std::vector<TFilterCondition> rows;
  for (int r = 0; r < FGrid->rowCount(); ++r) {
    const QTableWidgetItem* label = FGrid->item(r, kColLabel);
    TFilterCondition row;
    row.FieldNo = label->data(kRoleFieldNo).toInt();
    row.FieldName = label->data(kRoleFieldName).toString().toStdString();
    row.HiddenValue = label->data(kRoleHiddenValue).toString().toStdString();
    row.DispLabel = S(label);
    row.Criteria = S(FGrid->item(r, kColCriteria));
    row.Value = S(FGrid->item(r, kColValue));
    row.AndOr = S(FGrid->item(r, kColAndOr));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The grid as wide as its columns need (never narrower than now), the dialog around it.
void TfrmFilterDlg::FitWidth() {
  // Worked example: columns of 120, 90, 160 and 60, a vertical header of 20 and a frame of 2 give
  // 20 + 4 + 24 + 430 = 478. With 22 pixels of chrome the dialog becomes max(483, 500, current
  // width) wide and 400 high.
  FGrid->resizeColumnsToContents();
  FGrid->setColumnWidth(kColValue, std::max(FGrid->columnWidth(kColValue), 160));
  int total = FGrid->verticalHeader()->width() + 2 * FGrid->frameWidth() + 24;
  for (int c = 0; c < FGrid->columnCount(); ++c) total += FGrid->columnWidth(c);
  // This is the dialog's size-hint width beyond the grid's, taken as at least 20 pixels.
  const int chrome = sizeHint().width() - FGrid->sizeHint().width();
  resize(std::max({kMinimumWidth, total + std::max(chrome, 20), width()}), 400);
}

void TfrmFilterDlg::CopyHiddenValue() {
  const int row = FGrid->currentRow();
  if (row < 0) return;
  // Puts the field's hidden value into the Value cell and moves down, wrapping from the last row
  // to the first: with 3 rows, row 2 goes to row 0.
  FGrid->item(row, kColValue)
      ->setText(FGrid->item(row, kColLabel)->data(kRoleHiddenValue).toString());
  FGrid->setCurrentCell(row + 1 < FGrid->rowCount() ? row + 1 : 0, FGrid->currentColumn());
}

void TfrmFilterDlg::DeleteRow() {
  // The last remaining row is never deleted.
  if (FGrid->rowCount() > 1 && FGrid->currentRow() >= 0) FGrid->removeRow(FGrid->currentRow());
}

// The copy keeps the field, so that a second condition on one field ("AGE >= 20" and
// "AGE < 30") needs only a new condition and value.
void TfrmFilterDlg::InsertCopy() {
  const int row = FGrid->currentRow();
  if (row < 0) return;
  // The copy is taken from Rows(), so the new row repeats the condition, value and And/Or as well
  // as the field; focus lands on its Condition cell.
  const TFilterCondition copy = Rows()[static_cast<size_t>(row)];
  FGrid->insertRow(row + 1);
  SetRow(row + 1, copy);
  FGrid->setCurrentCell(row + 1, kColCriteria);
}

void TfrmFilterDlg::Finish(bool next) {
  // A cell still being edited counts: its editor hands the text to the grid first.
  if (QWidget* editor = QApplication::focusWidget();
      editor != nullptr && FGrid->isAncestorOf(editor))
    QMetaObject::invokeMethod(FGrid, "commitData", Q_ARG(QWidget*, editor));
  // The lines are rebuilt on every press; any message FilterLines raises about the rows is shown
  // as information.
  FLines = FilterLines(FDataSet, FDialect, Rows(),
                       [this](const std::string& message) { FQuestions->ShowInfo(message); });
  FNext = next;
  // Next accepts without checking the filter. OK checks the joined lines and, on an error, stays
  // open with FLines and FNext already set.
  if (!next && !FilterCompiles(FDataSet, FDialect, JoinFilterLines(FLines), *FQuestions)) return;
  accept();
}

void TfrmFilterDlg::keyPressEvent(QKeyEvent* event) {
  if (IsCancelKey(event)) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Enter in the grid moves to the next column, from the last back to the first. (While a cell
// is edited its editor has the keys, and Enter there ends the edit.)
bool TfrmFilterDlg::eventFilter(QObject* watched, QEvent* event) {
  // Enter moves one column right in the same row and wraps from And/Or to Field Name; returning
  // true keeps QDialog from handling it as a default-button press.
  if (watched == FGrid && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      const int column = FGrid->currentColumn() + 1;
      FGrid->setCurrentCell(FGrid->currentRow(), column < FGrid->columnCount() ? column : 0);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- TfrmFilterDlg2 -----------------------------------------------------------------------------

TfrmFilterDlg2::TfrmFilterDlg2(QWidget* parent, TDataSet& dataSet, TFilterDialect dialect,
                               const std::vector<std::string>& lines, TCodePageQuestions* questions)
    : QDialog(parent), FDataSet(dataSet), FDialect(dialect), FQuestions(questions) {
  if (FQuestions == nullptr) {
    // Shared for the same reason as in TfrmFilterDlg: the box questions keep only a reference to
    // it.
    static const TKeyedTexts texts;
    FOwnQuestions = std::make_unique<TBoxQuestions>(this, texts);
    FQuestions = FOwnQuestions.get();
  }
  setObjectName("TfrmFilterDlg2");
  setWindowTitle("Edit SQL Filter");
  setMinimumWidth(kMinimumWidth);
  auto* layout = new QVBoxLayout(this);
  FMemo = new QPlainTextEdit(this);
  FMemo->setObjectName("memFilt");
  QStringList text;
  for (const std::string& line : lines) text << Q(line);
  // Each filter line becomes one line of the memo.
  FMemo->setPlainText(text.join('\n'));
  auto* buttons = new QHBoxLayout;
  QPushButton* ok = DialogButton("btnOK", "&1 OK", this, false);
  QPushButton* cancel = DialogButton("btnCancel", "&2 Cancel", this, false);
  QPushButton* load = DialogButton("btnLoad", "&3 Load", this, false);
  FSave = DialogButton("btnSave", "&4 Save", this, false);
  buttons->addWidget(load);
  buttons->addWidget(FSave);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addWidget(FMemo, 1);
  layout->addLayout(buttons);
  // Save is enabled only while the memo holds text, both here and on every change.
  FSave->setEnabled(!FMemo->toPlainText().isEmpty());
  connect(FMemo, &QPlainTextEdit::textChanged, this,
          [this] { FSave->setEnabled(!FMemo->toPlainText().isEmpty()); });
  connect(ok, &QPushButton::clicked, this, [this] { Finish(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(load, &QPushButton::clicked, this, [this] {
    static const TKeyedTexts texts;
    // The title comes from the keyed text "xbDlgCaption1", and FFileName (the last file loaded or
    // saved) is the starting path. A cancelled dialog returns an empty name and loads nothing.
    const QString file = QFileDialog::getOpenFileName(this, Q(texts.Message("xbDlgCaption1")),
                                                      FFileName, "Text Files (*.TXT *.txt)");
    if (!file.isEmpty()) LoadFile(file);
  });
  // The holder named dlgSave carries the title through ApplyTexts (key Title.dlgSave); reading it
  // at click time picks up the translated text.
  QObject* saveTitle = DialogTitle(this, "dlgSave", "Save filter");
  connect(FSave, &QPushButton::clicked, this, [this, saveTitle] {
    QFileDialog dialog(this, DialogTitleText(saveTitle), FFileName, "Text Files (*.TXT *.txt)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("TXT");
    if (dialog.exec() == QDialog::Accepted) SaveFile(dialog.selectedFiles().value(0));
  });
  TakeDialogFonts(*this, parent, FMemo);
  ApplyTexts(this);
  resize(kMinimumWidth, 300);
}

TfrmFilterDlg2::~TfrmFilterDlg2() = default;

std::string TfrmFilterDlg2::Text() const {
  QString text = FMemo->toPlainText();
  // Line breaks are removed outright and the ends trimmed, giving the one-line text that the
  // filter check receives.
  text.remove('\r').remove('\n');
  return text.trimmed().toStdString();
}

void TfrmFilterDlg2::LoadFile(const QString& file) {
  QFile in(file);
  // On failure the memo and FFileName stay as they were.
  if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
    FQuestions->ShowError(("Cannot open " + file + ": " + in.errorString()).toStdString());
    return;
  }
  FMemo->setPlainText(QTextStream(&in).readAll());
  FFileName = file;
}

void TfrmFilterDlg2::SaveFile(const QString& file) {
  QFile out(file);
  // Truncate replaces an existing file, and the file ends with a newline after the memo text. A
  // failed open, a negative write count or a failed flush each report the device's error string
  // and leave FFileName unchanged.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate) ||
      out.write(FMemo->toPlainText().toUtf8() + "\n") < 0 || !out.flush()) {
    FQuestions->ShowError(("Cannot write " + file + ": " + out.errorString()).toStdString());
    return;
  }
  FFileName = file;
}

void TfrmFilterDlg2::Finish() {
  // The memo's one-line text is checked only for an engine table's xBase filter; an error keeps
  // the dialog open.
  if (!FilterCompiles(FDataSet, FDialect, Text(), *FQuestions)) return;
  accept();
}

void TfrmFilterDlg2::keyPressEvent(QKeyEvent* event) {
  if (IsCancelKey(event)) {
    reject();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace orvane
