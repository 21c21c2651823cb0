#pragma once
// Progress of a long walk over a dataset, and how it reaches the user.
//
// The dataset and export layers show no windows. What a walk has to say or ask goes through
// TProgressSink, which the GUI implements with its progress window and message boxes and the
// command-line tool with a progress line on stderr. Every walk takes a sink pointer; with
// nullptr nothing is shown, Esc is never seen and no question is asked.
//
// TShowProgress counts down the records of one walk and turns each step into a progress text,
// polling the sink for Esc before every record:
//   expected count <= 0   "Rows remained : unknown (Esc to abort)" before every record
//   remaining < 100       "Rows remained : 0"
//   remaining % 100 == 0  "Rows remained: <remaining> (Esc to abort)"
//   otherwise             nothing new
// When the sink reports Esc, it asks "ESC key was pressed. Cancel work?"; Yes cancels for
// good: that Tick and every later one answer false. No goes on. The texts come from the
// engine message table (RowsUnknown, RowsZero, RowsRemained, EscCancel).

#include <string>

namespace orvane {

class TProgressSink {
 public:
  virtual ~TProgressSink() = default;
  // Shows a progress text (the progress window or the last status-bar panel).
  virtual void ShowText(const std::string& text) = 0;
  // Polled before every record: whether the user asked to stop (Esc pressed) since the last
  // poll. An implementation consumes the key press it reports.
  virtual bool CancelRequested() = 0;
  // A Yes/No question; true for Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // An error box with a title; the walk goes on or ends as its caller decides.
  virtual void ShowError(const std::string& title, const std::string& message) = 0;
};

class TShowProgress {
 public:
  static constexpr int kStep = 100;

  // expected: the number of records the walk expects to visit; 0 or less when unknown.
  // progress may be nullptr.
  TShowProgress(int expected, TProgressSink* progress);
  TShowProgress(const TShowProgress&) = delete;
  TShowProgress& operator=(const TShowProgress&) = delete;

  // Called once before each record: true to go on, false to stop.
  bool Tick();
  bool Cancelled() const { return FCancelled; }
  int Remaining() const { return FRemaining; }

 private:
  TProgressSink* FProgress;
  int FRemaining;
  bool FCountMissing;
  bool FCancelled = false;
};

}  // namespace orvane
