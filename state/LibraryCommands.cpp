/*
 * Opens, merges and saves a library file through an operation context. Open and merge share one
 * reader that asks its question, checks that the file exists and then reads it. Save-as asks
 * before replacing an existing file and then hands over to save. Failures are captured into the
 * outcome by RunCaptured instead of being thrown, so the caller decides when to raise them.
 */
#include "state/LibraryCommands.h"

#include "core/LibraryFile.h"

#include "base/Operation.h"

namespace tw {
namespace {

// The steps open and merge share: the question, the file's presence, the read.
TOpenOutcome Read(TLibObj& lib, const TOpenRequest& request, bool merge, TOperation& op) {
  TOpenOutcome outcome;
  // Any answer other than OK ends as Canceled before the file is touched.
  if (request.Confirm && op.Ask(OpenQuestion(request.File, merge, op.Texts()), TMsgButtons::OKCancel,
                                TMsgKind::Confirmation) != TMsgAnswer::OK) {
    outcome.End = TCommandOutcome::TEnd::Canceled;
    return outcome;
  }
  if (!TLibraryFile::Exists(request.File)) {
    outcome.NotFound = true;
    // The not-found error is thrown inside RunCaptured, so it lands in the outcome like any other
    // failure.
    RunCaptured(outcome, op.Texts(), [&] { throw EError("errFNF", {request.File}); });
    return outcome;
  }
  // Started is set before the read, so a read that fails or stops part way still reports that lib
  // may hold part of the file.
  outcome.Started = true;
  RunCaptured(outcome, op.Texts(), [&] { TLibraryFile::Open(lib, request.File, merge, op, request.SortVolumes); });
  return outcome;
}

}  // namespace

std::string OpenQuestion(const std::string& file, bool merge, const TMessageTable& texts) {
  return Format(texts.GetText(merge ? "confImport" : "confLoad"), {file});
}

std::string MissingLibraryText(const std::string& file, const TMessageTable& texts) {
  if (TLibraryFile::Exists(file)) return {};
  return Format(texts.GetText("errFNF"), {file});
}

TOpenOutcome OpenCommand(TLibObj& lib, const TOpenRequest& request, TOperation& op) {
  return Read(lib, request, false, op);
}

TOpenOutcome MergeCommand(TLibObj& lib, const TMergeRequest& request, TOperation& op) {
  return Read(lib, request, true, op);
}

TSaveOutcome SaveCommand(const TLibObj& lib, const TSaveRequest& request, TOperation& op) {
  TSaveOutcome outcome;
  RunCaptured(outcome, op.Texts(), [&] { outcome.Saved = TLibraryFile::Write(lib, request.File, op, request.Lock); });
  return outcome;
}

TSaveOutcome SaveAsCommand(const TLibObj& lib, const TSaveAsRequest& request, TOperation& op) {
  // The question is asked only when AskReplace is on and the file exists; any answer but OK
  // returns Canceled without writing.
  if (request.AskReplace && TLibraryFile::Exists(request.File) &&
      op.Ask(op.Text("confReplace", {request.File}), TMsgButtons::OKCancel, TMsgKind::Confirmation) !=
          TMsgAnswer::OK) {
    TSaveOutcome declined;
    declined.End = TCommandOutcome::TEnd::Canceled;
    return declined;
  }
  return SaveCommand(lib, {request.File}, op);
}

}  // namespace tw
