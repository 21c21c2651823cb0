#pragma once
// TfrmProgress: the small progress window of long walks (exports, imports, pack, reindex,
// index creation, conversion). It is the GUI's TProgressSink (dataset/progress.h): the walk
// hands it the texts "Rows remained: <n> (Esc to abort)" and asks it before every record
// whether Esc was pressed.
//
// Look: a pop-up window without caption or frame of its own, a raised frame (`bvlWait`) around
// a centred label (`lblWait`, "Wait, please" until the first text), tool-tip background. It is
// created hidden and appears with the first text at the bottom-right corner of the available
// area of the owner's screen, as wide as the text needs.
//
// Responsiveness: the walk runs on the GUI thread, so the window lets the event loop run
// between records, at most every kPumpIntervalMs: paint, resize, timers and the window
// system's messages are handled, so the program repaints and stays responsive during a long
// walk. User input meanwhile is not passed on, so that no second command starts in the
// middle of the first: a press of Esc is noted (and answered by CancelRequested), every other
// key or mouse input is dropped. Questions asked while the walk runs (the Esc question, error
// boxes) get their input as usual.
//
// With a status bar (UseStatusBar) the texts go into the bar instead of the window: into its
// last panel (the last label added to it), or as the bar's own message when it has none; the
// panel's text is put back when the progress ends.
//
// Handler operations (pack, reindex, index creation) report through the table's status
// callback instead of a record walk; HandlerReport answers such a callback that shows the
// same texts and lets the event loop run the same way (those operations cannot be stopped
// half-way: Esc is not offered there).
//
// Owns its widgets and, for its lifetime, an event filter on the application. Not copyable.

#include <QElapsedTimer>
#include <QFrame>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "dataset/progress.h"

class QLabel;
class QStatusBar;

namespace orvane {

class TfrmProgress : public QWidget, public TProgressSink {
  Q_OBJECT

 public:
  static constexpr int kPumpIntervalMs = 20;

  using TAskEvent = std::function<bool(const std::string& question)>;
  using TErrorEvent = std::function<void(const std::string& title, const std::string& message)>;

  // owner: the window whose screen the progress shows on (may be nullptr). ask and error show
  // the questions and error boxes of the walk (a default message box when empty).
  explicit TfrmProgress(QWidget* owner, TAskEvent ask = {}, TErrorEvent error = {});
  ~TfrmProgress() override;
  TfrmProgress(const TfrmProgress&) = delete;
  TfrmProgress& operator=(const TfrmProgress&) = delete;

  // Shows the texts in `bar` (see above) rather than in the window; nullptr: the window.
  void UseStatusBar(QStatusBar* bar);

  // --- TProgressSink
  void ShowText(const std::string& text) override;
  bool CancelRequested() override;
  bool AskYesNo(const std::string& question) override;
  void ShowError(const std::string& title, const std::string& message) override;

  // A callback for TxbTable::OnStatus: (-1, phase, total) starts a phase, (phase, position, 0)
  // reports a step.
  std::function<void(int, int, int)> HandlerReport();

  // Lets the event loop run now when kPumpIntervalMs passed since it last ran.
  void Pump();
  // The user answered Yes to the Esc question: the walk stopped before its end.
  bool Cancelled() const { return FCancelled; }
  // The text shown (in the window or the status bar); empty before the first.
  QString Text() const;
  // The longest time between two runs of the event loop since the window was made, in
  // milliseconds, and how many times it ran (for the measurements of responsiveness).
  double LongestGapMs() const { return FLongestGapNs / 1e6; }
  int64_t PumpCount() const { return FPumps; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void PlaceAtCorner();
  void PumpNow();
  void RestoreStatusBar();

  QFrame* FBevel = nullptr;
  QLabel* FLabel = nullptr;
  QWidget* FOwner;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FStatusPanel = nullptr;  // the bar's last panel, when it has panels
  QString FPanelText;              // its text before the progress
  QString FStatusText;             // the text shown in the bar
  TAskEvent FAsk;
  TErrorEvent FError;
  QElapsedTimer FClock;
  int64_t FLastPumpNs = 0;
  int64_t FLongestGapNs = 0;
  int64_t FPumps = 0;
  int FHandlerTotal = 0;
  bool FEscPressed = false;
  bool FCancelled = false;
  bool FAsking = false;  // a question is up: input passes
  bool FPumping = false;
};

}  // namespace orvane
