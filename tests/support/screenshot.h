#pragma once
// Test helper for Qt tests: shows a window offscreen and saves its picture under
// ORVANE_SCREENSHOT_DIR (which the test target defines) for people to look at.

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QWidget>

namespace orvane::test {

inline void SaveScreenshot(QWidget& window, const char* name) {
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QDir().mkpath(ORVANE_SCREENSHOT_DIR);
  const QString file = QString(ORVANE_SCREENSHOT_DIR) + "/" + name;
  QVERIFY(window.grab().save(file));
  QVERIFY(QFileInfo(file).size() > 0);
}

}  // namespace orvane::test
