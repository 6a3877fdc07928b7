// How a command of the command layer ended: done, canceled (the user's Stop
// or a declined question) or failed with its message. Every command's
// outcome record starts with this part.
#pragma once

#include <exception>
#include <string>
#include <utility>

#include "base/Error.h"
#include "base/Messages.h"

namespace tw {

// A plain record: filled on the thread the command runs on, read by its
// caller afterwards (the window reads it on its own thread once the worker
// has ended).
struct TCommandOutcome {
  enum class TEnd { Done, Canceled, Failed };
  TEnd End = TEnd::Done;
  // The cancel's or failure's text in the operation's language; empty for a
  // declined question.
  std::string Error;
  // The exception that ended the command, for callers that report by
  // exception (the worker's runner, the command-line tool); none when the
  // command ended on a declined question or reported the failure itself.
  std::exception_ptr Cause;

  bool Done() const { return End == TEnd::Done; }
  bool Canceled() const { return End == TEnd::Canceled; }
  bool Failed() const { return End == TEnd::Failed; }
  // Rethrows the exception that ended the command, if any.
  void Raise() const {
    if (Cause) std::rethrow_exception(Cause);
  }
};

// Runs `body`; a cancel or an error it raises ends `outcome` with its text
// in `texts` instead of leaving the command.
template <class TBody>
void RunCaptured(TCommandOutcome& outcome, const TMessageTable& texts, TBody&& body) {
  try {
    std::forward<TBody>(body)();
  } catch (const ECanceled& e) {
    outcome.End = TCommandOutcome::TEnd::Canceled;
    outcome.Error = TextOf(e, texts);
    outcome.Cause = std::current_exception();
  } catch (const std::exception& e) {
    outcome.End = TCommandOutcome::TEnd::Failed;
    outcome.Error = TextOf(e, texts);
    outcome.Cause = std::current_exception();
  }
}

}  // namespace tw
