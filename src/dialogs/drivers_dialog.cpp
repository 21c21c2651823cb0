/*
 * Builds the driver report. DriverRows lists the engine, its two optional back ends (with the
 * build's version string, or "N/A" when their availability flag is off), and the Qt and C library
 * versions reported by the running libraries. TfmDrvsInfo lays out each row as three selectable
 * labels in a grid row and closes on its OK button or on any key.
 */
#include "dialogs/drivers_dialog.h"

#include <gnu/libc-version.h>

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtGlobal>

#include "dialogs/apply_texts.h"

#ifndef ORVANE_VERSION
// A build without a version define reports "0" for the engine and for both back ends.
#define ORVANE_VERSION "0"
#endif

namespace orvane {
namespace {

std::string Available(bool on, const std::string& version) {
  return on ? version : std::string(kNotAvailable);
}

}  // namespace

std::vector<TDriverRow> DriverRows(const TDriverAvailability& availability) {
  return {
      {"OrvaneDBF xBase engine (DBF, DBT, FPT, CDX, IDX, NTX, NDX, MDX)", ORVANE_VERSION,
       "orvanedbf"},
      {"Text readers (CSV, TAB, HTML)", Available(availability.TextReaders, ORVANE_VERSION),
       "orvanedbf"},
      {"SQL back end (SQLite)", Available(availability.SqlBackEnd, ORVANE_VERSION), "orvanedbf"},
      {"Qt Widgets", qVersion(), "libqt6widgets.so.6"},
      {"GNU C Library iconv (code pages)", gnu_get_libc_version(), "libc.so.6"},
  };
}

TfmDrvsInfo::TfmDrvsInfo(const std::vector<TDriverRow>& rows, const TKeyedTexts& texts,
                         QWidget* parent)
    : QDialog(parent) {
  setObjectName("TfmDrvsInfo");
  std::string title = texts.Message("ovMsgDriversInfo");
  // Appends a colon unless the title already ends with one or is empty: "Drivers" becomes
  // "Drivers:".
  if (!title.empty() && title.back() != ':') title += ':';
  setWindowTitle(QText(title));
  auto* column = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  int r = 0;
  for (const TDriverRow& row : rows) {
    const std::string n = std::to_string(r + 1);
    const std::string cells[3] = {row.Name, row.Version, row.File};
    const char* prefixes[3] = {"lblName", "lblVersion", "lblFile"};
    for (int c = 0; c < 3; ++c) {
      auto* label = new QLabel(QString::fromStdString(cells[c]), this);
      // Rows are numbered from 1, so the second row's version label is lblVersion2 and can be
      // retitled by the key Caption.lblVersion2.
      label->setObjectName(QString("%1%2").arg(prefixes[c]).arg(r + 1));
      label->setTextInteractionFlags(Qt::TextSelectableByMouse);
      grid->addWidget(label, r, c);
    }
    ++r;
  }
  grid->setHorizontalSpacing(24);
  column->addLayout(grid);
  auto* ok = new QPushButton(QText(texts.Message("xMsgDlgOK")), this);
  ok->setObjectName("btnOK");
  ok->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  column->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ApplyTexts(this);
}

// Any key, Escape included, ends the dialog as Accepted.
void TfmDrvsInfo::keyPressEvent(QKeyEvent*) {
  accept();
}

}  // namespace orvane
