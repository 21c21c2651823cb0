#pragma once
// The progress line of orvanedbf-cli: while a long command runs (export, import, pack, reindex,
// index create) a bar with percentage, count and rate is redrawn in place on standard error,
// but only when standard error is a terminal. In a pipe, a log file or a cron job nothing is
// drawn, so that standard error carries nothing but messages.
//
// TTerminalProgress is both the sink of a record walk (TProgressSink: every poll for Esc is one
// record) and the receiver of the table handler's progress reports (HandlerReport). It draws at
// most ten times a second and ends its line when finished. The walk's questions and error boxes
// become plain behaviour:
//   CancelRequested  true once Ctrl-C was pressed (TInterruptGuard); the walk then asks whether
//                    to stop, and AskYesNo answers Yes
//   ShowError        the title and message are kept (Errors) for the command to report; they
//                    are not drawn
// Ctrl-C thus stops a walk after the current record, and the writer still closes its file
// properly; the command then reports the cancelled run as an error.

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/progress.h"
#include "engine/cursor/fox_handler.h"

namespace orvane::cli {

// One progress line, without line break. With a total above 0:
//   "export [###############---------------]  50%  500/1000  250 rec/s"
// without one: "export 500 rec  250 rec/s". The rate is left out while seconds is 0 or less;
// done above total shows 100%. barWidth: the number of cells between the brackets.
std::string RenderProgressLine(std::string_view label, int64_t done, int64_t total, double seconds,
                               int barWidth = 30);

class TTerminalProgress : public TProgressSink {
 public:
  // out: where the line is drawn; nullptr draws nothing. total: the number of records expected,
  // 0 or less when unknown.
  TTerminalProgress(std::string label, int64_t total, std::ostream* out);
  // Ends a line that was drawn (as Finish(false)).
  ~TTerminalProgress() override;
  TTerminalProgress(const TTerminalProgress&) = delete;
  TTerminalProgress& operator=(const TTerminalProgress&) = delete;

  // Draws on std::cerr when standard error is a terminal, else nowhere.
  static std::unique_ptr<TTerminalProgress> ForStandardError(std::string label, int64_t total);

  bool Drawing() const { return FOut != nullptr; }
  int64_t Done() const { return FDone; }
  void SetTotal(int64_t total) { FTotal = total; }
  // The position reached (records done).
  void Step(int64_t done);
  // Draws the last state and ends the line; completed shows the run as complete (100% when a
  // total was known). Further calls do nothing.
  void Finish(bool completed);

  // (phase, position, total) as the table handler reports progress: (-1, phase, total) starts
  // a phase, (phase, position, total) is a step, (0, 0, 0) ends. The steps of a phase are
  // counted; a new phase starts counting again.
  TxbFox::TxbProgressReport HandlerReport();

  // --- TProgressSink
  void ShowText(const std::string& text) override;
  bool CancelRequested() override;
  bool AskYesNo(const std::string& question) override;
  void ShowError(const std::string& title, const std::string& message) override;
  // The messages of ShowError, in order.
  const std::vector<std::string>& Errors() const { return FErrors; }

 private:
  void Draw(bool force);
  double Seconds() const;

  std::string FLabel;
  int64_t FTotal;
  int64_t FDone = 0;
  std::ostream* FOut;
  std::chrono::steady_clock::time_point FStart;
  std::chrono::steady_clock::time_point FLastDraw;
  int FPhase = 0;  // of the handler's last report
  bool FDrawn = false;
  bool FFinished = false;
  std::vector<std::string> FErrors;
};

// While it lives, the first Ctrl-C (SIGINT) only sets a flag that InterruptRequested answers;
// a second one ends the program as SIGINT does by default. The previous handler is restored.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;
};

bool InterruptRequested();

// The messages of a walk's error boxes as one text, separated by blanks.
std::string JoinErrors(const std::vector<std::string>& errors);

}  // namespace orvane::cli
