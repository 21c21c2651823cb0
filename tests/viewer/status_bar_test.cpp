// TStatusBar: panel texts, widths and the fitting into a narrow window.

#include "viewer/status_bar.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace orvane {

class TStatusBarTest : public QObject {
  Q_OBJECT

 private slots:
  // SetTexts pads each non-empty text with a blank on each side and hides panels whose text is
  // empty. It sizes each shown panel through EstimatePanelWidth, and the second argument is the
  // width the panels must fit into.
  void WritesPaddedTextsIntoNamedPanels() {
    TStatusBar bar;
    bar.resize(900, 24);
    // The bar is shown so its labels have real geometry, and isVisible stays false for widgets
    // that were never shown.
    bar.show();
    QVERIFY(bar.AverageCharWidth() > 0);
    bar.SetTexts({"{xBase without SQL} ", "", "FoxPro", "1-2", "C(15,0)", "  Ready"}, 5000);
    QCOMPARE(bar.PanelText(spDriver), QString(" {xBase without SQL}  "));
    QCOMPARE(bar.PanelText(spDatabase), QString());
    QVERIFY(!bar.findChild<QLabel*>("DatabaseInfo")->isVisible());
    QCOMPARE(bar.PanelText(spRecord), QString(" 1-2 "));
    auto* record = bar.findChild<QLabel*>("RecordInfo");
    QVERIFY(record->isVisible());
    QCOMPARE(record->alignment(), Qt::AlignCenter);
    int measured = record->fontMetrics().horizontalAdvance(" 1-2 ");
    // The 5 is the length of the padded " 1-2 ", and the measured pixel width is passed alongside
    // it.
    QCOMPARE(record->width(), EstimatePanelWidth(5, bar.AverageCharWidth(), measured));
  }

  void NarrowBarLosesTheLastPanelsFirst() {
    TStatusBar bar;
    bar.show();
    TStatusTexts texts = {"driver text", "database text", "table text",
                          "1-2",         "C(15,0)",       "  Ready"};
    bar.SetTexts(texts, 5000);
    int first = bar.findChild<QLabel*>("DriverInfo")->width();
    int second = bar.findChild<QLabel*>("DatabaseInfo")->width();
    // Room for the first two panels plus one pixel keeps them, and the fitting drops the later
    // panels, so table and hints come back empty.
    bar.SetTexts(texts, first + second + 1);
    QVERIFY(!bar.PanelText(spDriver).isEmpty());
    QVERIFY(!bar.PanelText(spDatabase).isEmpty());
    QVERIFY(bar.PanelText(spTable).isEmpty());
    QVERIFY(bar.PanelText(spHints).isEmpty());
  }
};

}  // namespace orvane

int main(int argc, char** argv) {
  // The offscreen platform lets the test run without a display unless the caller has chosen one.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orvane::TStatusBarTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "status_bar_test.moc"
