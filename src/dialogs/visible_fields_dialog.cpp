// "Fields (Columns) Visible": which fields of a data set the grid shows.

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dataset/field.h"
#include "dialogs/apply_texts.h"
#include "dialogs/box_questions.h"
#include "dialogs/search_forms.h"

namespace orvane {

// Builds one checkable item per field in field order, so item i stands for field i in Apply; the
// fixed field's item is disabled, so neither the user nor TickAll can change it.
TfrmVsbleFlds::TfrmVsbleFlds(QWidget* parent, TDataSet& dataSet, const std::string& fixedField)
    : QDialog(parent), FDataSet(dataSet) {
  setObjectName("TfrmVsbleFlds");
  setWindowTitle("Fields (Columns) Visible");
  auto* layout = new QVBoxLayout(this);
  FList = new QListWidget(this);
  FList->setObjectName("lstColumns");
  for (int i = 0; i < dataSet.FieldCount(); ++i) {
    const TField& field = dataSet.Fields(i);
    auto* item = new QListWidgetItem(QString::fromStdString(field.DisplayLabel()), FList);
    item->setCheckState(field.Visible() ? Qt::Checked : Qt::Unchecked);
    Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (field.FieldName() == fixedField) flags &= ~Qt::ItemIsEnabled;
    item->setFlags(flags);
  }
  // Starts on the first field when there are any.
  if (FList->count() > 0) FList->setCurrentRow(0);
  auto* group = new QGroupBox("All Fields", this);
  group->setObjectName("grpAllFields");
  auto* groupLayout = new QHBoxLayout(group);
  auto* show = new QRadioButton("&1 Show", group);
  show->setObjectName("RadioShow");
  auto* hide = new QRadioButton("&2 Hide", group);
  hide->setObjectName("RadioHide");
  groupLayout->addWidget(show);
  groupLayout->addWidget(hide);
  layout->addWidget(FList, 1);
  layout->addWidget(group);
  // OK only closes the dialog with Accepted; the ticks reach the fields when Apply is called.
  QPushButton* ok = AddOkCancelRow(*this, *layout);
  connect(show, &QRadioButton::clicked, this, [this] { TickAll(true); });
  connect(hide, &QRadioButton::clicked, this, [this] { TickAll(false); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  TakeDialogFonts(*this, parent, FList);
  ApplyTexts(this);
  resize(320, 420);
}

// Ticks or clears every enabled item, then returns focus to the list.
void TfrmVsbleFlds::TickAll(bool on) {
  for (int i = 0; i < FList->count(); ++i) {
    QListWidgetItem* item = FList->item(i);
    if (item->flags() & Qt::ItemIsEnabled) item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  FList->setFocus();
}

// The fixed field's item cannot be changed, so its field keeps its visibility.
void TfrmVsbleFlds::Apply() {
  // Only indexes present in both the list and the data set are written, so a field count that
  // differs from the list cannot index past either one.
  const int count = std::min(FList->count(), FDataSet.FieldCount());
  for (int i = 0; i < count; ++i) {
    QListWidgetItem* item = FList->item(i);
    if (item->flags() & Qt::ItemIsEnabled)
      FDataSet.Fields(i).SetVisible(item->checkState() == Qt::Checked);
  }
}

}  // namespace orvane
