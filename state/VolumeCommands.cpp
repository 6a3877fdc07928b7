/*
 * Runs the add-volume and update-volume commands on a library, reporting through an operation and
 * filling an outcome. Each step runs inside RunCaptured, so an error it raises is recorded in the
 * outcome instead of propagating. MarkStopped then turns a walk the user stopped into a cancel.
 * AddCommand chains the header's steps in order: the serial check, ScanForAdd into a separate
 * library, SpliceAdded into lib, and finally the closing summary.
 */
#include "state/VolumeCommands.h"

#include "base/FileUtils.h"
#include "base/Operation.h"
#include "core/FileFind.h"

namespace tw {
namespace {

// A walk that was stopped returns what it recorded: it ends as a cancel all
// the same, with nothing to raise.
void MarkStopped(TCommandOutcome& outcome, const TOperation& op) {
  // An outcome that is not Done is left unchanged, so an error that RunCaptured recorded keeps its
  // own text.
  if (!outcome.Done() || !op.StopRequested()) return;
  outcome.End = TCommandOutcome::TEnd::Canceled;
  outcome.Error = op.Text("infoCancel");
}

}  // namespace

TSerialCheck CheckAddSerial(const TLibObj& lib, const TAddRequest& request, const TMessageTable& texts) {
  // With the check turned off, the answer is Unique and no question is asked.
  if (!request.CheckSerial) return TSerialCheck{.Unique = true};
  return lib.CheckSerialDuplicates(request.Volume.Serial, AddSlash(request.Volume.Folder), texts);
}

TAddOutcome ScanForAdd(const TAddRequest& request, int64_t total, TOperation& op) {
  TAddOutcome outcome;
  RunCaptured(outcome, op.Texts(), [&] {
    op.Begin(op.Text("msgsAdding", {AddSlash(request.Volume.Folder)}), total);
    outcome.Scanned = ScanVolume(request.Volume, op, outcome.Result);
  });
  MarkStopped(outcome, op);
  return outcome;
}

TFolderNode* SpliceAdded(TLibObj& lib, TAddOutcome& outcome, bool sortVolumes) {
  if (!outcome.Scanned) return nullptr;
  outcome.Volume = SpliceVolume(lib, *outcome.Scanned, sortVolumes);
  return outcome.Volume;
}

TAddOutcome AddCommand(TLibObj& lib, const TAddRequest& request, TOperation& op) {
  const TSerialCheck check = CheckAddSerial(lib, request, op.Texts());
  if (!check.Unique && op.Ask(check.Message, TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes) {
    TAddOutcome declined;
    // A declined question throws ECanceled inside RunCaptured, so the outcome is filled in the
    // same way a raised cancel fills it.
    RunCaptured(declined, op.Texts(), [] { throw ECanceled("infoCancel", {}); });
    return declined;
  }
  TAddOutcome outcome = ScanForAdd(request, ScanTotal(AddSlash(request.Volume.Folder)), op);
  // When the walk recorded nothing, outcome.Volume stays null and the summary below is empty.
  SpliceAdded(lib, outcome, request.SortVolumes);
  // Whatever remains of the walk's own library is freed here, on the caller's thread.
  outcome.Scanned.reset();
  // The closing summary counts the library with the new volume.
  op.End(outcome.Volume ? op.Text("msgsAdded", {lib.FileName}) : std::string());
  return outcome;
}

TUpdateOutcome UpdateCommand(TLibObj& lib, TFolderNode* selected, const TUpdateRequest& request, TOperation& op) {
  TUpdateOutcome outcome;
  // selected must be a node of lib. The update runs in place and fills outcome.Result.
  RunCaptured(outcome, op.Texts(), [&] { UpdateVolume(lib, selected, request, op, &outcome.Result); });
  MarkStopped(outcome, op);
  return outcome;
}

}  // namespace tw
