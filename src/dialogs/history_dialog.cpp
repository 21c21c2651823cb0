/*
 * Shows the folder-history table in a read-only Qt grid and lets the user pick, move between and
 * delete rows. The constructor builds the widgets and applies the texts. Refresh then copies every
 * record into FModel in the COUNTER tag's order, keeping each record's bookmark on its folder
 * item. DeleteCurrent uses that bookmark to delete the table record before removing the grid row,
 * so the two stay in step. Keys typed on the dialog or on the grid both pass through HandleKey
 * first.
 */
#include "dialogs/history_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/field.h"
#include "dataset/xb_table.h"
#include "dialogs/apply_texts.h"
#include "settings/folder_history.h"

namespace orvane {
namespace {

constexpr const char* kCounterTag = "COUNTER";
// The folder item stores its record's bookmark as bytes under this role; DeleteCurrent reads it
// back.
constexpr int kBookmarkRole = Qt::UserRole + 1;

struct TNavButton {
  // Name is both the button's object name and the key the connects in BuildLayout look it up by,
  // so renaming one means renaming the other.
  const char* Name;
  // TextKey and HintKey are looked up in FTexts to give each button its caption and tooltip.
  const char* TextKey;  // caption: navigator text
  const char* HintKey;
};

constexpr TNavButton kButtons[] = {
    {"btnFirst", "xBtnCapFirstRecord", "xBtnHintFirstRecord"},
    {"btnPrior", "xBtnCapPriorRecord", "xBtnHintPriorRecord"},
    {"btnNext", "xBtnCapNextRecord", "xBtnHintNextRecord"},
    {"btnLast", "xBtnCapLastRecord", "xBtnHintLastRecord"},
    {"btnDelete", "xBtnCapDeleteRecord", "xBtnHintDeleteRecord"},
    {"btnRefresh", "xBtnCapRefreshRecord", "xBtnHintRefreshRecord"},
};

}  // namespace

TfmHistory::TfmHistory(TFolderHistory& history, const TKeyedTexts& texts, QWidget* parent)
    : QDialog(parent), FHistory(history), FTexts(texts) {
  setObjectName("TfmHistory");
  BuildLayout();
  // ApplyTexts runs once the widgets exist and before Refresh, which takes the column titles from
  // the labels' texts as they stand then.
  ApplyTexts(this);
  Refresh();
}

void TfmHistory::BuildLayout() {
  setWindowTitle("Select directory - [Enter] or double click");
  auto* column = new QVBoxLayout(this);
  auto* strip = new QHBoxLayout;
  for (const TNavButton& b : kButtons) {
    auto* button = new QPushButton(QText(FTexts.Message(b.TextKey)), this);
    button->setObjectName(b.Name);
    button->setToolTip(QText(FTexts.Message(b.HintKey)));
    // Without this, a focused button would take Enter as a click; this way Enter reaches
    // HandleKey, which accepts the dialog.
    button->setAutoDefault(false);
    strip->addWidget(button);
  }
  strip->addStretch(1);
  column->addLayout(strip);
  auto* directory = new QLabel("Directory", this);
  directory->setObjectName("lblDirectory");
  // The two labels are never shown; they only hold the column titles that Refresh puts in the
  // header.
  directory->hide();
  auto* counter = new QLabel("Counter", this);
  counter->setObjectName("lblCounter");
  counter->hide();
  FGrid = new QTableView(this);
  FGrid->setObjectName("grdHistory");
  // The model is parented to the grid, so it is freed with the grid.
  FModel = new QStandardItemModel(0, 2, FGrid);
  FGrid->setModel(FModel);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Refresh stretches column 0 instead and sizes column 1 to its contents.
  FGrid->horizontalHeader()->setStretchLastSection(false);
  FGrid->setWordWrap(false);
  FGrid->verticalHeader()->hide();
  column->addWidget(FGrid, 1);
  resize(620, 420);

  auto button = [this](const char* name) { return findChild<QPushButton*>(name); };
  connect(button("btnFirst"), &QPushButton::clicked, this, [this] { MoveTo(0); });
  // With no current row, currentIndex().row() is -1, so Prior asks for -2 and Next for 0; MoveTo
  // clamps both.
  connect(button("btnPrior"), &QPushButton::clicked, this,
          [this] { MoveTo(FGrid->currentIndex().row() - 1); });
  connect(button("btnNext"), &QPushButton::clicked, this,
          [this] { MoveTo(FGrid->currentIndex().row() + 1); });
  connect(button("btnLast"), &QPushButton::clicked, this, [this] { MoveTo(RowCount() - 1); });
  connect(button("btnDelete"), &QPushButton::clicked, this, [this] { DeleteCurrent(); });
  connect(button("btnRefresh"), &QPushButton::clicked, this, [this] { Refresh(); });
  // A double click accepts at once; SelectedFolder then reads the current row.
  connect(FGrid, &QTableView::doubleClicked, this, &QDialog::accept);
  // Grid key presses go to eventFilter first, so the grid cannot consume Enter or Delete before
  // HandleKey sees them.
  FGrid->installEventFilter(this);
}

void TfmHistory::Refresh() {
  auto title = [this](const char* label) { return findChild<QLabel*>(label)->text(); };
  // clear() removes the columns and header labels too, so the titles and column 0's stretch mode
  // are set again on every refresh.
  FModel->clear();
  FModel->setHorizontalHeaderLabels({title("lblDirectory"), title("lblCounter")});
  FGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  TxbTable& table = FHistory.Table();
  // The shared table's active index is switched to COUNTER and left that way.
  table.SetIndexName(kCounterTag);
  for (table.First(); !table.Eof(); table.Next()) {
    auto* folder =
        new QStandardItem(QString::fromStdString(table.FieldByName("DIRECTORY").AsString()));
    // The bookmark, not the row number, identifies the record for DeleteCurrent.
    folder->setData(QByteArray::fromStdString(table.GetBookmark()), kBookmarkRole);
    auto* counter = new QStandardItem(QString::number(table.FieldByName("COUNTER").AsInteger()));
    counter->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FModel->appendRow({folder, counter});
  }
  FGrid->resizeColumnToContents(1);
  MoveTo(0);
}

int TfmHistory::RowCount() const {
  return FModel->rowCount();
}

void TfmHistory::MoveTo(int row) {
  if (RowCount() == 0) return;
  // With 5 rows, 7 becomes 4 and -2 becomes 0; an empty grid leaves the selection untouched.
  row = std::clamp(row, 0, RowCount() - 1);
  FGrid->setCurrentIndex(FModel->index(row, 0));
  FGrid->selectRow(row);
}

std::string TfmHistory::SelectedFolder() const {
  QModelIndex current = FGrid->currentIndex();
  // With no current index, as in an empty grid, the result is "".
  if (!current.isValid()) return std::string();
  return FModel->item(current.row(), 0)->text().toStdString();
}

void TfmHistory::DeleteCurrent() {
  QModelIndex current = FGrid->currentIndex();
  if (!current.isValid()) return;
  const int row = current.row();
  TxbTable& table = FHistory.Table();
  try {
    // The table is positioned by the stored bookmark before Delete, so whichever record was
    // current in the table does not matter.
    table.GotoBookmark(FModel->item(row, 0)->data(kBookmarkRole).toByteArray().toStdString());
    table.Delete();
  } catch (const std::exception&) {
    // Locked by another program: the row stays, as in the table.
    return;
  }
  // The grid row is removed only after the table delete succeeded, which keeps grid and table
  // alike.
  FModel->removeRow(row);
  // The next row moves into the deleted row's place and becomes current; deleting the last of 3
  // rows asks for row 2, which is clamped to 1.
  MoveTo(row);
}

bool TfmHistory::HandleKey(QKeyEvent* event) {
  // Masking the keypad flag makes the keypad's Enter and Delete compare like the main keys.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      accept();
      return true;
    case Qt::Key_Delete:
      // Delete alone is still reported as handled, so it does nothing and the grid never sees it.
      if (mods == Qt::ControlModifier || mods == Qt::ShiftModifier) DeleteCurrent();
      return true;
    case Qt::Key_Insert:
      // Insert is swallowed in the same way.
      return true;
    case Qt::Key_F4:
      // Other F4 combinations go on to the default handling.
      if (mods != Qt::ControlModifier) return false;
      reject();
      return true;
    default:
      return false;
  }
}

void TfmHistory::keyPressEvent(QKeyEvent* event) {
  // Keys that HandleKey does not claim keep QDialog's behaviour, including Escape, which rejects.
  if (!HandleKey(event)) QDialog::keyPressEvent(event);
}

// The grid has the focus: its keys reach the dialog's rules before the grid's own.
bool TfmHistory::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FGrid && event->type() == QEvent::KeyPress)
    return HandleKey(static_cast<QKeyEvent*>(event));
  return QDialog::eventFilter(watched, event);
}
}  // namespace orvane
