/*
 * Drives the small progress window that a long walk on the GUI thread feeds with texts and Esc
 * checks. ShowText sends each text either to the status bar chosen by UseStatusBar or to the
 * floating label, and ends in Pump, which runs the event loop at most once per kPumpIntervalMs.
 * While PumpNow runs the loop, the application-wide event filter drops user input and close
 * requests and records Esc in FEscPressed, which CancelRequested reads and clears. AskYesNo and
 * ShowError set FAsking so that their boxes get input as usual, and HandlerReport maps the table's
 * status callback onto the same texts.
 */
#include "dialogs/progress_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>

#include "engine/core/errors.h"

namespace orvane {
namespace {

// Input that would start another command in the middle of a walk.
bool IsUserInput(QEvent::Type type) {
  // Keyboard, shortcut, mouse button, wheel, context menu and touch events count as input; mouse
  // moves, paints and timers are not listed, so they still pass during a pump.
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
      return true;
    default:
      return false;
  }
}

}  // namespace

// The window has no parent, so it is a top-level tool window; WindowDoesNotAcceptFocus and
// WA_ShowWithoutActivating keep the focus on the owner when it appears. The filter is installed on
// qApp so that it sees the events of every window, and the destructor removes it.
TfrmProgress::TfrmProgress(QWidget* owner, TAskEvent ask, TErrorEvent error)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      FOwner(owner),
      FAsk(std::move(ask)),
      FError(std::move(error)) {
  setObjectName("frmProgress");
  setAttribute(Qt::WA_ShowWithoutActivating);
  setBackgroundRole(QPalette::ToolTipBase);
  setAutoFillBackground(true);
  if (owner != nullptr) setFont(owner->font());
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(6, 6, 6, 6);
  FBevel = new QFrame(this);
  FBevel->setObjectName("bvlWait");
  FBevel->setFrameShape(QFrame::Panel);
  FBevel->setFrameShadow(QFrame::Raised);
  outer->addWidget(FBevel);
  auto* inner = new QHBoxLayout(FBevel);
  inner->setContentsMargins(8, 6, 8, 6);
  FLabel = new QLabel(tr("Wait, please"), FBevel);
  FLabel->setObjectName("lblWait");
  FLabel->setAlignment(Qt::AlignCenter);
  FLabel->setForegroundRole(QPalette::ToolTipText);
  inner->addWidget(FLabel);
  FClock.start();
  qApp->installEventFilter(this);
}

TfrmProgress::~TfrmProgress() {
  qApp->removeEventFilter(this);
  RestoreStatusBar();
}

void TfrmProgress::UseStatusBar(QStatusBar* bar) {
  // Restores the previous bar's panel first, so switching bars never leaves a progress text
  // behind. The last QLabel found under the bar becomes the panel, and its text is kept in
  // FPanelText.
  RestoreStatusBar();
  FStatusBar = bar;
  FStatusPanel = nullptr;
  if (bar == nullptr) return;
  const QList<QLabel*> panels = bar->findChildren<QLabel*>();
  if (!panels.isEmpty()) {
    FStatusPanel = panels.back();
    FPanelText = FStatusPanel->text();
  }
}

void TfrmProgress::RestoreStatusBar() {
  // Restores only when a text was actually shown (FStatusText not empty): a panel gets its saved
  // text back, and a bar without panels has its message cleared. Clearing FStatusText makes a
  // second call do nothing.
  if (FStatusPanel != nullptr && !FStatusText.isEmpty()) FStatusPanel->setText(FPanelText);
  if (FStatusBar != nullptr && FStatusPanel == nullptr && !FStatusText.isEmpty())
    FStatusBar->clearMessage();
  FStatusText.clear();
}

void TfrmProgress::ShowText(const std::string& text) {
  const QString q = QString::fromStdString(text);
  if (FStatusBar != nullptr) {
    // The bar is written and repainted only when the text changes; the repaint is forced because
    // the event loop may not run before the next record.
    if (q != FStatusText) {
      FStatusText = q;
      if (FStatusPanel != nullptr) {
        FStatusPanel->setText(q);
        FStatusPanel->repaint();
      } else {
        FStatusBar->showMessage(q);
        FStatusBar->repaint();
      }
    }
    Pump();
    return;
  }
  const bool first = !isVisible();
  // A visible window that already shows this text only pumps.
  if (!first && q == FLabel->text()) {
    Pump();
    return;
  }
  FLabel->setText(q);
  // PlaceAtCorner grows the window with adjustSize and moves it back into the corner, so it is
  // needed on the first show and whenever a longer text no longer fits the label.
  if (first || FLabel->sizeHint().width() > FLabel->width()) PlaceAtCorner();
  if (first) {
    show();
    repaint();
  }
  Pump();
}

void TfrmProgress::PlaceAtCorner() {
  adjustSize();
  QScreen* screen = FOwner != nullptr && FOwner->screen() != nullptr
                        ? FOwner->screen()
                        : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // One pixel inside the bottom-right edge: with an area of 1920x1040 at 0,0 and a window of
  // 200x40, the window moves to (1719, 999).
  move(area.left() + area.width() - width() - 1, area.top() + area.height() - height() - 1);
}

QString TfrmProgress::Text() const {
  if (FStatusBar != nullptr) return FStatusText;
  return isVisible() ? FLabel->text() : QString();
}

bool TfrmProgress::CancelRequested() {
  // Pumps first so that a pending Esc reaches the filter before the flag is read; resetting the
  // flag makes each press answer true once.
  Pump();
  const bool pressed = FEscPressed;
  FEscPressed = false;
  return pressed;
}

bool TfrmProgress::AskYesNo(const std::string& question) {
  FAsking = true;
  bool yes = false;
  if (FAsk) {
    yes = FAsk(question);
  } else {
    yes = QMessageBox::question(FOwner, QString(), QString::fromStdString(question)) ==
          QMessageBox::Yes;
  }
  FAsking = false;
  // The Esc that led to the question is dropped. The walk counts as cancelled only on Yes to the
  // EscCancel question itself.
  FEscPressed = false;
  if (yes && question == MsgText(TxbMsg::EscCancel)) FCancelled = true;
  return yes;
}

void TfrmProgress::ShowError(const std::string& title, const std::string& message) {
  // With FAsking set, eventFilter lets every event through, so the box gets keys and clicks even
  // when it is shown from within a pump.
  FAsking = true;
  if (FError)
    FError(title, message);
  else
    QMessageBox::critical(FOwner, QString::fromStdString(title), QString::fromStdString(message));
  FAsking = false;
}

std::function<void(int, int, int)> TfrmProgress::HandlerReport() {
  // The lambda captures this, so the callback must not outlive the window. A start (-1) stores the
  // total from stat3; a step derives remaining = total - position and shows a text only below
  // kStep or at its multiples, and otherwise just pumps.
  return [this](int stat1, int stat2, int stat3) {
    if (stat1 == -1) {
      FHandlerTotal = stat3;
      if (stat3 > 0) ShowText(FormatMsg(TxbMsg::RowsRemained, stat3));
      return;
    }
    const int remaining = FHandlerTotal - stat2;
    if (FHandlerTotal <= 0)
      ShowText(MsgText(TxbMsg::RowsUnknown));
    else if (remaining < TShowProgress::kStep)
      ShowText(MsgText(TxbMsg::RowsZero));
    else if (remaining % TShowProgress::kStep == 0)
      ShowText(FormatMsg(TxbMsg::RowsRemained, remaining));
    else
      Pump();
  };
}

void TfrmProgress::Pump() {
  // The interval of 20 ms is compared in nanoseconds (20,000,000) against the time since the last
  // pump ended.
  if (FClock.nsecsElapsed() - FLastPumpNs >= int64_t{kPumpIntervalMs} * 1000000) PumpNow();
}

void TfrmProgress::PumpNow() {
  // A nested call during processEvents returns at once. FPumping is also what makes eventFilter
  // block input, so input is held back only while this call runs.
  if (FPumping) return;
  FPumping = true;
  const int64_t now = FClock.nsecsElapsed();
  FLongestGapNs = std::max(FLongestGapNs, now - FLastPumpNs);
  ++FPumps;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FLastPumpNs = FClock.nsecsElapsed();
  FPumping = false;
}

bool TfrmProgress::eventFilter(QObject* watched, QEvent* event) {
  // Outside a pump, or while a question is up, events pass untouched.
  if (FAsking || !FPumping) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    FEscPressed = true;
    return true;
  }
  if (IsUserInput(event->type())) return true;
  // Closing the main window in the middle of a walk would pull the data set from under it.
  if (event->type() == QEvent::Close && watched != this) {
    event->ignore();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace orvane
