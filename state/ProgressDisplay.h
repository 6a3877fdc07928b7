// The running operation as the user sees it: the progress bar and status,
// the log, the commands that go off while it runs, and the Stop command.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/Operation.h"
#include "state/Host.h"

namespace tw {

struct TDocument;
struct TOptions;

// Owns the state of the progress display and whether an operation is
// running; the host, texts, document and options are the program state's.
// Used on the thread that owns the program state: an operation on a worker
// reaches it through a sink that hands each call over to that thread.
class TProgressDisplay {
 public:
  TProgressDisplay(THost& host, const TMessageTable& texts, const TDocument& document, const TOptions& options)
      : host_(host), texts_(texts), document_(document), options_(options) {}
  TProgressDisplay(const TProgressDisplay&) = delete;
  TProgressDisplay& operator=(const TProgressDisplay&) = delete;

  // Whether an operation runs: from its start (the window's runner or the
  // operation's own beginning) to its end.
  bool Running() const { return running_; }
  // An operation starts (true) or has ended (false): the commands go off or
  // on, the views too when the options say so.
  void SetRunning(bool running);
  // Only the running state, without the commands and views following it:
  // for a run that shows nothing of its own until its operation begins.
  void MarkRunning(bool running) { running_ = running; }
  // The operation the Stop command reaches; none while nothing runs.
  void SetOperation(TOperation* op) { operation_ = op; }
  TOperation* Operation() const { return operation_; }
  // The main window's Stop command; it also asks the running operation to stop.
  void Stop();
  // Raises the "infoCancel" error when no operation runs any more.
  void CancelCheck() const;

  void Log(const std::string& text);
  void ShowStatus(const std::string& status, const std::string& logText, bool toLog);
  void Begin(const std::string& caption, int64_t total);
  // An operation that shows no bar starts: its clock and the running state.
  void BeginWithoutBar();
  void Step(const std::string& status, int64_t position);
  void End(const std::string& text);

  // Whether the next Step hands its status to the host: callers skip
  // building status texts nobody would see.
  bool Due() const;
  // The bar's positions per unit of the operation's total (below 1 for
  // totals beyond the bar's range).
  double Scale() const { return scale_; }

  // The commands that are enabled exactly while no long operation runs.
  static const std::vector<std::string>& IdleCommands();

  // Minimum time between two event pumps of Step.
  std::chrono::milliseconds PumpInterval{15};
  // The clock that times each operation for its summary line; tests put a
  // clock of their own here.
  std::function<std::chrono::steady_clock::time_point()> OperationClock = [] {
    return std::chrono::steady_clock::now();
  };

 private:
  void Pump();
  void StartClock();

  THost& host_;
  const TMessageTable& texts_;
  const TDocument& document_;
  const TOptions& options_;
  bool running_ = false;
  TOperation* operation_ = nullptr;
  // The user asked to stop the running operation (cleared when one starts).
  bool stopRequested_ = false;
  double scale_ = 1.0;
  // Step throttling: the bar and status are handed to the host at most
  // once per PumpInterval.
  std::chrono::steady_clock::time_point lastPump_{};
  std::chrono::steady_clock::time_point operationStart_{};
  int32_t progressMax_ = 0;
  int32_t pendingPosition_ = -1;
  std::string pendingStatus_;
  bool statusPending_ = false;
};

}  // namespace tw
