// The progress window of long walks: the texts it shows, Esc and its question, the input it
// keeps from the rest of the program while a walk runs, and how often the event loop runs.

#include "dialogs/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "dataset/progress.h"

namespace orvane {
namespace {

void PostKey(QWidget* target, int key, const QString& text = QString()) {
  QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
}

// Ticks until the window lets the event loop run once more.
bool TickThroughPump(TShowProgress& walk, TfrmProgress& window) {
  const int64_t pumps = window.PumpCount();
  bool goOn = true;
  while (goOn && window.PumpCount() == pumps) {
    QTest::qSleep(TfrmProgress::kPumpIntervalMs / 4);
    goOn = walk.Tick();
  }
  return goOn;
}

}  // namespace

class TProgressWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheRemainingRowsAtTheCorner();
  void EscAsksAndCancelsOnlyOnYes();
  void KeepsInputFromTheProgramWhileAWalkRuns();
  void HandlerReportShowsTheSameTexts();
  void RunsTheEventLoopThroughALongWalk();
  void StatusBarShowsTheTextsAndGetsItsPanelBack();
};

void TProgressWindowTest::ShowsTheRemainingRowsAtTheCorner() {
  QWidget owner;
  TfrmProgress window(&owner);
  QVERIFY(!window.isVisible());
  QVERIFY(window.findChild<QFrame*>("bvlWait"));
  QCOMPARE(window.findChild<QLabel*>("lblWait")->text(), QString("Wait, please"));
  // 250 records: the count at 200 and 100, then "Rows remained : 0" for the last 99.
  TShowProgress walk(250, &window);
  std::vector<QString> seen;
  for (int i = 0; i < 250; ++i) {
    QVERIFY(walk.Tick());
    if (seen.empty() || seen.back() != window.Text()) seen.push_back(window.Text());
  }
  QCOMPARE(seen, (std::vector<QString>{"", "Rows remained: 200 (Esc to abort)",
                                       "Rows remained: 100 (Esc to abort)", "Rows remained : 0"}));
  QVERIFY(window.isVisible());
  const QRect area = window.screen()->availableGeometry();
  QCOMPARE(window.geometry().right(), area.right() - 1);
  QCOMPARE(window.geometry().bottom(), area.bottom() - 1);

  TfrmProgress unknown(&owner);
  TShowProgress uncounted(0, &unknown);
  QVERIFY(uncounted.Tick());
  QCOMPARE(unknown.Text(), QString("Rows remained : unknown (Esc to abort)"));
}

// On a status bar the texts go into its last panel (or its message without panels), the window
// stays hidden, and the panel's own text comes back when the progress ends.
void TProgressWindowTest::StatusBarShowsTheTextsAndGetsItsPanelBack() {
  QWidget owner;
  QStatusBar bar(&owner);
  auto* first = new QLabel("first", &bar);
  auto* last = new QLabel("hints", &bar);
  bar.addWidget(first);
  bar.addWidget(last);
  {
    TfrmProgress progress(&owner);
    progress.UseStatusBar(&bar);
    TShowProgress walk(250, &progress);
    for (int i = 0; i < 60; ++i) QVERIFY(walk.Tick());
    QCOMPARE(last->text(), QString("Rows remained: 200 (Esc to abort)"));
    QCOMPARE(progress.Text(), last->text());
    QCOMPARE(first->text(), QString("first"));
    QVERIFY(!progress.isVisible());
  }
  QCOMPARE(last->text(), QString("hints"));

  QStatusBar plain(&owner);
  {
    TfrmProgress progress(&owner);
    progress.UseStatusBar(&plain);
    TShowProgress uncounted(0, &progress);
    QVERIFY(uncounted.Tick());
    QCOMPARE(plain.currentMessage(), QString("Rows remained : unknown (Esc to abort)"));
  }
  QCOMPARE(plain.currentMessage(), QString());
}

void TProgressWindowTest::EscAsksAndCancelsOnlyOnYes() {
  QWidget owner;
  std::vector<std::string> asked;
  std::vector<bool> answers = {false, true};
  TfrmProgress window(&owner, [&](const std::string& q) {
    asked.push_back(q);
    const bool answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  });
  TShowProgress walk(100000, &window);
  QVERIFY(walk.Tick());
  PostKey(&owner, Qt::Key_Escape);
  QVERIFY(TickThroughPump(walk, window));  // the pump notes Esc ...
  QVERIFY(walk.Tick());                    // ... and the next tick asks: No goes on
  QCOMPARE(asked, std::vector<std::string>{"ESC key was pressed. Cancel work?"});
  QVERIFY(!window.Cancelled());
  PostKey(&owner, Qt::Key_Escape);
  TickThroughPump(walk, window);
  QVERIFY(!walk.Tick());  // Yes stops, and every later tick says so
  QVERIFY(!walk.Tick());
  QCOMPARE(asked.size(), size_t{2});
  QVERIFY(window.Cancelled());
}

void TProgressWindowTest::KeepsInputFromTheProgramWhileAWalkRuns() {
  QWidget owner;
  auto* edit = new QLineEdit(&owner);
  owner.show();
  QVERIFY(QTest::qWaitForWindowExposed(&owner));
  TfrmProgress window(&owner);
  TShowProgress walk(100000, &window);
  PostKey(edit, Qt::Key_A, "a");
  QTimer::singleShot(0, &owner, [&] { owner.setWindowTitle("timer ran"); });
  QVERIFY(TickThroughPump(walk, window));
  QCOMPARE(edit->text(), QString());                    // typing does not reach the program
  QCOMPARE(owner.windowTitle(), QString("timer ran"));  // timers and painting go on
  QCoreApplication::postEvent(&owner, new QCloseEvent);
  QVERIFY(TickThroughPump(walk, window));
  QVERIFY(owner.isVisible());  // nor does closing the window during the walk
}

void TProgressWindowTest::HandlerReportShowsTheSameTexts() {
  TfrmProgress window(nullptr);
  auto report = window.HandlerReport();
  report(-1, 11, 1000);
  QCOMPARE(window.Text(), QString("Rows remained: 1000 (Esc to abort)"));
  report(11, 1, 0);
  QCOMPARE(window.Text(), QString("Rows remained: 1000 (Esc to abort)"));
  report(11, 100, 0);
  QCOMPARE(window.Text(), QString("Rows remained: 900 (Esc to abort)"));
  report(11, 950, 0);
  QCOMPARE(window.Text(), QString("Rows remained : 0"));
}

// A walk of a million cheap records: the event loop must keep running in between. The longest
// gap is reported, not asserted (it depends on the machine's load).
void TProgressWindowTest::RunsTheEventLoopThroughALongWalk() {
  QWidget owner;
  TfrmProgress window(&owner);
  TShowProgress walk(1000000, &window);
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 1000000; ++i) QVERIFY(walk.Tick());
  const double seconds = clock.elapsed() / 1000.0;
  qInfo("1,000,000 ticks in %.2f s; event loop ran %lld times, longest gap %.1f ms", seconds,
        static_cast<long long>(window.PumpCount()), window.LongestGapMs());
  QVERIFY(window.PumpCount() >= static_cast<int64_t>(seconds * 1000 / 100) - 1);
}

}  // namespace orvane

QTEST_MAIN(orvane::TProgressWindowTest)
#include "progress_window_test.moc"
