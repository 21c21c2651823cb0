/*
 * Draws a progress bar on standard error and turns Ctrl-C into a flag that is polled.
 * TTerminalProgress keeps a done count and a total, updated by Step, by the handler-report lambda
 * and by CancelRequested. Draw redraws the line at most every 100 ms, and only on positions that
 * are a multiple of 64. Finish, or else the destructor, ends the line. TInterruptGuard installs
 * OnInterrupt, which sets gInterrupted; CancelRequested and InterruptRequested read that flag, and
 * the guard restores the previous handler.
 */
#include "cli/cli_progress.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>

namespace orvane::cli {

namespace {

constexpr auto kDrawInterval = std::chrono::milliseconds(100);
// The clock is read once per this many records, not for every one.
constexpr int64_t kClockStride = 64;

// This is written from the signal handler, hence volatile sig_atomic_t.
volatile std::sig_atomic_t gInterrupted = 0;
void (*gPreviousHandler)(int) = SIG_DFL;

extern "C" void OnInterrupt(int) {
  if (gInterrupted) {
    // Second Ctrl-C: end the program the usual way.
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    return;
  }
  gInterrupted = 1;
}

std::string Rate(int64_t done, double seconds) {
  // Zero elapsed time would divide by zero, so no rate is shown.
  if (seconds <= 0) return std::string();
  char text[48];
  std::snprintf(text, sizeof text, "  %.0f rec/s", static_cast<double>(done) / seconds);
  return text;
}

}  // namespace

std::string RenderProgressLine(std::string_view label, int64_t done, int64_t total, double seconds,
                               int barWidth) {
  std::string line(label);
  // With an unknown total only the count is shown, for example "export 500 rec".
  if (total <= 0) return line + " " + std::to_string(done) + " rec" + Rate(done, seconds);
  // The count is clamped, so a count beyond the total draws a full bar. Example: done 500, total
  // 1000, width 30 gives percent 50 and filled 15.
  const int64_t shown = std::clamp<int64_t>(done, 0, total);
  const int percent = static_cast<int>(shown * 100 / total);
  const int filled = static_cast<int>(shown * barWidth / total);
  line += " [";
  line.append(static_cast<size_t>(filled), '#');
  line.append(static_cast<size_t>(barWidth - filled), '-');
  char text[16];
  std::snprintf(text, sizeof text, "] %3d%%  ", percent);
  line += text;
  line += std::to_string(done) + "/" + std::to_string(total) + Rate(done, seconds);
  return line;
}

TTerminalProgress::TTerminalProgress(std::string label, int64_t total, std::ostream* out)
    : FLabel(std::move(label)),
      FTotal(total),
      FOut(out),
      FStart(std::chrono::steady_clock::now()),
      FLastDraw(FStart) {}

TTerminalProgress::~TTerminalProgress() {
  // Ends a line that was drawn but never finished, so later output starts on a fresh line.
  if (!FFinished && FDrawn && FOut != nullptr) *FOut << "\n" << std::flush;
}

std::unique_ptr<TTerminalProgress> TTerminalProgress::ForStandardError(std::string label,
                                                                       int64_t total) {
  // Off a terminal the output is null, and every Draw returns at once.
  std::ostream* out = isatty(STDERR_FILENO) ? &std::cerr : nullptr;
  return std::make_unique<TTerminalProgress>(std::move(label), total, out);
}

double TTerminalProgress::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - FStart).count();
}

void TTerminalProgress::Draw(bool force) {
  if (FOut == nullptr || FFinished) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && now - FLastDraw < kDrawInterval) return;
  FLastDraw = now;
  // Carriage return, the line, then erase what a longer earlier line left behind.
  *FOut << '\r' << RenderProgressLine(FLabel, FDone, FTotal, Seconds()) << "\x1b[K" << std::flush;
  FDrawn = true;
}

void TTerminalProgress::Step(int64_t done) {
  FDone = done;
  // Only multiples of 64 reach Draw, which then also keeps to the 100 ms interval; position 63
  // never draws.
  if (FOut != nullptr && done % kClockStride == 0) Draw(false);
}

void TTerminalProgress::Finish(bool completed) {
  if (FFinished) return;
  // A completed run takes its count as the total, so it shows 100% even when fewer records came
  // than expected.
  if (completed && FTotal > 0) FTotal = FDone;
  // Draws only when something was drawn or counted, so an empty run off a terminal leaves no line.
  if (FDrawn || FDone > 0) Draw(true);
  if (FOut != nullptr && FDrawn) *FOut << "\n" << std::flush;
  FFinished = true;
}

TxbFox::TxbProgressReport TTerminalProgress::HandlerReport() {
  // Steps are counted, not taken from the position: an index build reports the record number
  // of each key it writes, in key order.
  return [this](int phase, int64_t, int64_t total) {
    // Phase -1 starts a phase: it takes the total and resets the count. Phase 0 ends the run and
    // changes nothing.
    if (phase == -1) {
      FTotal = total;
      FDone = 0;
      FPhase = -1;
    } else if (phase != 0) {
      // Example: phase 1 counts steps 1..n; the first step of phase 2 resets the count to 0 and
      // then steps to 1. A step right after phase -1 keeps counting from 0.
      if (phase != FPhase && FPhase != -1) FDone = 0;
      FPhase = phase;
      if (total > 0) FTotal = total;
      Step(FDone + 1);
    }
  };
}

void TTerminalProgress::ShowText(const std::string&) {
  // The walk's own texts ("Rows remained ...") are replaced by the bar.
}

bool TTerminalProgress::CancelRequested() {
  // Every poll counts as one record done.
  Step(FDone + 1);
  return gInterrupted != 0;
}

bool TTerminalProgress::AskYesNo(const std::string&) {
  // Asked only after Ctrl-C: the user wants to stop.
  return true;
}

void TTerminalProgress::ShowError(const std::string& title, const std::string& message) {
  FErrors.push_back(title.empty() ? message : title + ": " + message);
}

TInterruptGuard::TInterruptGuard() {
  gInterrupted = 0;
  // The handler in place before is kept; std::signal returns SIG_ERR when installing fails.
  gPreviousHandler = std::signal(SIGINT, OnInterrupt);
}

TInterruptGuard::~TInterruptGuard() {
  // If installing failed, the default action is put back instead of SIG_ERR.
  std::signal(SIGINT, gPreviousHandler == SIG_ERR ? SIG_DFL : gPreviousHandler);
}

bool InterruptRequested() {
  return gInterrupted != 0;
}

std::string JoinErrors(const std::vector<std::string>& errors) {
  std::string text;
  // Messages are joined with single blanks, and none comes before the first.
  for (const std::string& e : errors) text += (text.empty() ? "" : " ") + e;
  return text;
}

}  // namespace orvane::cli
