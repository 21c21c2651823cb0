#pragma once
// TStatusBar (`xbStat`): the six status panels of the main window, one QLabel each, named
// "DriverInfo", "DatabaseInfo", "TableInfo", "RecordInfo", "FieldInfo" and "HintsInfo". Each
// text is written with a blank on each side into a panel as wide as its estimate; panels that do
// not fit into the client width lose their text from the last one backwards.

#include <QLabel>
#include <QStatusBar>
#include <array>

#include "viewer/status_texts.h"

namespace orvane {

class TStatusBar : public QStatusBar {
  Q_OBJECT

 public:
  explicit TStatusBar(QWidget* parent = nullptr);
  void SetTexts(const TStatusTexts& texts, int clientWidth);
  const TStatusTexts& Texts() const { return FTexts; }
  QString PanelText(TStatusPanel panel) const;
  // The pixel width of the 26 Latin and 33 Cyrillic letters in both cases, divided by 118.
  int AverageCharWidth() const;

 private:
  std::array<QLabel*, kStatusPanelCount> FPanels{};
  TStatusTexts FTexts;
};

}  // namespace orvane
