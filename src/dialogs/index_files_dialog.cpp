/*
 * Builds a two-list picker for index file names: available names on the left, chosen names on the
 * right, four move buttons between them and OK and Cancel below. The caller fills both lists
 * before showing the dialog. Each time it is shown, FormActivate removes from the left list any
 * name the right list already holds and sets which buttons are enabled. A move takes items out of
 * one list and appends them to the other. SetItem then selects a row near where the moved entries
 * were and refreshes the buttons. Selected reads the right list's names in order.
 */
#include "dialogs/index_files_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"

namespace orvane {
namespace {

QListWidget* List(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // Extended selection allows shift and ctrl picks, so one ">" or "<" can carry several entries.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  return list;
}

// The match is exact and case-sensitive on the whole text, so "a.cdx" and "A.CDX" count as
// different names.
bool Holds(const QListWidget* list, const QString& text) {
  return !list->findItems(text, Qt::MatchExactly).isEmpty();
}

}  // namespace

TxBaseInd::TxBaseInd(QWidget* parent) : QDialog(parent) {
  setObjectName("TxBaseInd");
  setWindowTitle("Select Index Files");
  FSrc = List("SrcList", this);
  FDst = List("DstList", this);
  FInclude = DialogButton("IncludeBtn", ">", this, false);
  FIncAll = DialogButton("IncAllBtn", ">>", this, false);
  FExclude = DialogButton("ExcludeBtn", "<", this, false);
  FExAll = DialogButton("ExAllBtn", "<<", this, false);
  QPushButton* ok = DialogButton("OKBtn", "&OK", this, false);
  QPushButton* cancel = DialogButton("CancelBtn", "&Cancel", this, false);
  ok->setDefault(true);
  // Only the remove buttons start disabled; SetButtons sets all four from the list counts once the
  // dialog is shown.
  FExclude->setEnabled(false);
  FExAll->setEnabled(false);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  for (QPushButton* b : {FInclude, FIncAll, FExclude, FExAll}) middle->addWidget(b);
  middle->addStretch();
  auto* grid = new QGridLayout;
  grid->addWidget(DialogLabel("lblSrcList", "Avialable Indexes:", this, FSrc), 0, 0);
  grid->addWidget(DialogLabel("lblDstList", "Selected Indexes:", this, FDst), 0, 2);
  grid->addWidget(FSrc, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(FDst, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(grid);
  main->addLayout(buttons);
  resize(460, 300);
  ApplyTexts(this);

  connect(FInclude, &QPushButton::clicked, this, &TxBaseInd::IncludeBtnClick);
  // A double click on an available entry runs the same include as ">", moving every selected
  // entry.
  connect(FSrc, &QListWidget::itemDoubleClicked, this, &TxBaseInd::IncludeBtnClick);
  connect(FIncAll, &QPushButton::clicked, this, &TxBaseInd::IncAllBtnClick);
  connect(FExclude, &QPushButton::clicked, this, &TxBaseInd::ExcludeBtnClick);
  connect(FExAll, &QPushButton::clicked, this, &TxBaseInd::ExcAllBtnClick);
  // A click in the selected list only refreshes the enabled state of the buttons.
  connect(FDst, &QListWidget::itemClicked, this, &TxBaseInd::SetButtons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QStringList TxBaseInd::Selected() const {
  QStringList names;
  for (int i = 0; i < FDst->count(); ++i) names << FDst->item(i)->text();
  return names;
}

void TxBaseInd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormActivate();
}

void TxBaseInd::FormActivate() {
  // For each selected name only the first exact match in SrcList is deleted; deleting a
  // QListWidgetItem also removes it from its list.
  for (int i = 0; i < FDst->count(); ++i) {
    const QList<QListWidgetItem*> same = FSrc->findItems(FDst->item(i)->text(), Qt::MatchExactly);
    if (!same.isEmpty()) delete same.front();
  }
  SetButtons();
  if (FSrc->currentItem()) FSrc->currentItem()->setSelected(true);
}

void TxBaseInd::SetButtons() {
  FInclude->setEnabled(FSrc->count() > 0);
  FIncAll->setEnabled(FSrc->count() > 0);
  FExclude->setEnabled(FDst->count() > 0);
  FExAll->setEnabled(FDst->count() > 0);
}

void TxBaseInd::MoveSelected(QListWidget* list, QListWidget* target) {
  // The loop walks backwards so that takeItem(i) does not shift entries still to be visited. As a
  // result, selected rows 1 and 3 of [a, b, c, d] arrive in the target as d, then b.
  for (int i = list->count() - 1; i >= 0; --i) {
    QListWidgetItem* item = list->item(i);
    // An entry whose name the target already holds stays in its list and stays selected.
    if (!item->isSelected() || Holds(target, item->text())) continue;
    target->addItem(list->takeItem(i));
  }
}

void TxBaseInd::MoveAll(QListWidget* list, QListWidget* target) {
  while (list->count() > 0) target->addItem(list->takeItem(0));
}

int TxBaseInd::GetFirstSelection(QListWidget* list) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->isSelected()) return i;
  return -1;
}

// The index is clamped: -1 (nothing was selected) becomes 0, and past the end becomes the last
// row. On an empty list the index ends at -1 and nothing is selected.
void TxBaseInd::SetItem(QListWidget* list, int index) {
  list->setFocus();
  if (index < 0) index = 0;
  if (index >= list->count()) index = list->count() - 1;
  list->clearSelection();
  if (index >= 0) {
    list->setCurrentRow(index);
    list->item(index)->setSelected(true);
  }
  SetButtons();
}

void TxBaseInd::IncludeBtnClick() {
  // The first selected row is read before the move, so afterwards the source selects the entry
  // that followed the moved block.
  const int first = GetFirstSelection(FSrc);
  MoveSelected(FSrc, FDst);
  SetItem(FSrc, first);
}

void TxBaseInd::ExcludeBtnClick() {
  const int first = GetFirstSelection(FDst);
  MoveSelected(FDst, FSrc);
  SetItem(FDst, first);
}

void TxBaseInd::IncAllBtnClick() {
  MoveAll(FSrc, FDst);
  SetItem(FSrc, 0);
}

void TxBaseInd::ExcAllBtnClick() {
  MoveAll(FDst, FSrc);
  SetItem(FDst, 0);
}

}  // namespace orvane
