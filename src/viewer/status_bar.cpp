/*
 * Builds one hidden label per status panel, in panel order. SetTexts pads each non-empty text and
 * estimates its width from the bar's average character width and the label's measured width.
 * FitStatusPanels then chooses which panels to keep, and only those are shown. Kept panels other
 * than hints get a fixed width. The hints panel gets a minimum width and a stretch factor of 1, so
 * it takes the remaining room.
 */
#include "viewer/status_bar.h"

#include "dialogs/apply_texts.h"
#include "viewer/grid_columns.h"

namespace orvane {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("xbStat");
  setSizeGripEnabled(false);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(kStatusPanelNames[i]);
    label->setProperty(kDataTextProperty, true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(i == spHints ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    label->hide();
    addWidget(label, i == spHints ? 1 : 0);
    FPanels[i] = label;
  }
}

int TStatusBar::AverageCharWidth() const {
  return orvane::AverageCharWidth(fontMetrics());
}

void TStatusBar::SetTexts(const TStatusTexts& texts, int clientWidth) {
  FTexts = texts;
  std::array<int, kStatusPanelCount> widths{};
  std::array<QString, kStatusPanelCount> shown;
  const int average = AverageCharWidth();
  for (int i = 0; i < kStatusPanelCount; ++i) {
    // An empty text keeps width 0, which FitStatusPanels treats as a panel not shown.
    if (texts[i].empty()) continue;
    shown[i] = QString::fromStdString(PaddedPanelText(texts[i]));
    int measured = FPanels[i]->fontMetrics().horizontalAdvance(shown[i]);
    widths[i] = EstimatePanelWidth(static_cast<int>(shown[i].size()), average, measured);
  }
  std::array<bool, kStatusPanelCount> keep = FitStatusPanels(widths, clientWidth);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    QLabel* panel = FPanels[i];
    panel->setText(keep[i] ? shown[i] : QString());
    panel->setVisible(keep[i]);
    if (keep[i] && i != spHints) panel->setFixedWidth(widths[i]);
    if (keep[i] && i == spHints) panel->setMinimumWidth(widths[i]);
  }
}

QString TStatusBar::PanelText(TStatusPanel panel) const {
  return FPanels[panel]->text();
}

}  // namespace orvane
