#include "viewer/status_bar.h"

namespace orvane {

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent) {
  setObjectName("xbStat");
  setSizeGripEnabled(false);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(kStatusPanelNames[i]);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(i == spHints ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    label->hide();
    addWidget(label, i == spHints ? 1 : 0);
    FPanels[i] = label;
  }
}

int TStatusBar::AverageCharWidth() const {
  static const QString kLetters = QString::fromUtf8(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
      "\u0410\u0411\u0412\u0413\u0414\u0415\u0401\u0416\u0417\u0418\u0419\u041a\u041b\u041c"
      "\u041d\u041e\u041f\u0420\u0421\u0422\u0423\u0424\u0425\u0426\u0427\u0428\u0429\u042a"
      "\u042b\u042c\u042d\u042e\u042f"
      "\u0430\u0431\u0432\u0433\u0434\u0435\u0451\u0436\u0437\u0438\u0439\u043a\u043b\u043c"
      "\u043d\u043e\u043f\u0440\u0441\u0442\u0443\u0444\u0445\u0446\u0447\u0448\u0449\u044a"
      "\u044b\u044c\u044d\u044e\u044f");
  return fontMetrics().horizontalAdvance(kLetters) / 118;
}

void TStatusBar::SetTexts(const TStatusTexts& texts, int clientWidth) {
  FTexts = texts;
  std::array<int, kStatusPanelCount> widths{};
  std::array<QString, kStatusPanelCount> shown;
  const int average = AverageCharWidth();
  for (int i = 0; i < kStatusPanelCount; ++i) {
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
