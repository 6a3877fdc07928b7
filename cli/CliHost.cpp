/*
 * Implements the command-line host that operations report to: progress is drawn on one stderr
 * line, only when stderr is a terminal, and log lines, messages and declined questions clear that
 * line before printing. A signal handler only sets an atomic flag; ProcessEvents, which operations
 * call as they run, turns that flag into Stop on the attached progress display. A second signal
 * arriving before ProcessEvents has consumed the first ends the process at once.
 */
#include "cli/CliHost.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>

#include "base/Utf8.h"
#include "state/ProgressDisplay.h"

namespace tw {
namespace {

// Shared between the signal handler and ProcessEvents; being atomic lets the handler set it
// without locks.
std::atomic<bool> interrupted{false};

// The first Ctrl+C, SIGTERM or SIGHUP stops the running operation, which
// then removes its temporary file as any stopped write does; a second one
// ends the tool at once.
extern "C" void OnInterrupt(int) {
  // exchange returns the old value, so only a signal arriving while an earlier one is still
  // pending reaches _exit, which skips destructors and atexit handlers.
  if (interrupted.exchange(true)) ::_exit(130);
}

}  // namespace

// Whether stderr is a terminal is decided once here; the same handler serves all three signals.
TCliHost::TCliHost() : tty_(::isatty(STDERR_FILENO) != 0) {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

// Leaves no half-drawn progress line behind when the host goes away.
TCliHost::~TCliHost() { ClearProgressLine(); }

void TCliHost::ShowProgress(bool visible) {
  visible_ = visible;
  if (!visible) ClearProgressLine();
}

void TCliHost::SetProgressCaption(const std::string& caption) { caption_ = caption; }
void TCliHost::SetProgressRange(int32_t maximum) { max_ = maximum; }

void TCliHost::SetProgressPosition(int32_t position) {
  pos_ = position;
  DrawProgress();
}

// Only Main panel 1 redraws; Volumes panel 1 is kept for StatusText, and every other panel is
// dropped.
void TCliHost::SetStatusText(TStatusBar bar, int panel, const std::string& text) {
  if (bar == TStatusBar::Main && panel == 1) {
    status_ = text;
    DrawProgress();
  } else if (bar == TStatusBar::Volumes && panel == 1) {
    volumeSize_ = text;
  }
}

std::string TCliHost::StatusText(TStatusBar bar, int panel) const {
  return bar == TStatusBar::Volumes && panel == 1 ? volumeSize_ : std::string();
}

void TCliHost::DrawProgress() {
  if (!tty_ || !visible_ || Quiet) return;
  std::string line = DisplayUtf8(caption_);
  // With max 200 and position 50 this adds "25% "; a range of 0 or less shows no percentage.
  if (max_ > 0) line += std::to_string(static_cast<int>(100.0 * pos_ / max_)) + "% ";
  line += DisplayUtf8(status_);
  // Keeps the line at 78 bytes or fewer: 75 bytes plus "...".
  if (line.size() > 78) line = line.substr(0, 75) + "...";
  std::fprintf(stderr, "\r\033[K%s", line.c_str());
  std::fflush(stderr);
  drawn_ = true;
}

void TCliHost::ClearProgressLine() {
  if (drawn_) {
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    drawn_ = false;
  }
}

void TCliHost::AppendLog(const std::string& line) {
  // Counted even in Quiet mode, so a caller comparing LogLines before and after an operation still
  // sees that errors were logged.
  ++LogLines;
  if (Quiet) return;
  ClearProgressLine();
  std::cerr << DisplayUtf8(line) << '\n';
}

TMsgAnswer TCliHost::Ask(const std::string& text, TMsgButtons buttons, TMsgKind) {
  bool okKind = buttons == TMsgButtons::OK || buttons == TMsgButtons::OKCancel;
  // OK and OKCancel questions get OK, the others Yes.
  if (AnswerYes) return okKind ? TMsgAnswer::OK : TMsgAnswer::Yes;
  // A declined question says what was declined.
  ClearProgressLine();
  std::string shown;
  for (char c : text)
    if (c != '\r') shown += c;
  std::cerr << DisplayUtf8(shown) << " " << (okKind ? "Cancel" : "No") << '\n';
  return okKind ? TMsgAnswer::Cancel : TMsgAnswer::No;
}

void TCliHost::ShowMessage(const std::string& text, TMsgKind kind) {
  ClearProgressLine();
  if (kind == TMsgKind::Error) ErrorShown = true;
  std::cerr << (kind == TMsgKind::Error ? "error: " : "") << DisplayUtf8(text) << '\n';
}

void TCliHost::ProcessEvents() {
  // Returns before the exchange, so a signal that arrives now stays pending until ProcessEvents is
  // next called with IgnoreStop cleared.
  if (IgnoreStop) return;
  // The flag is cleared first, so a signal that arrives while no attached operation is running is
  // dropped.
  if (interrupted.exchange(false) && progress_ && progress_->Running()) {
    Interrupted = true;
    progress_->Stop();
  }
}

}  // namespace tw
