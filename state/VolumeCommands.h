// The volume commands: add a volume and update one, each a request in and
// an outcome out. The add comes in two steps besides the whole, for a caller
// that keeps its library readable while the walk runs (the window): the walk
// into a library of its own on any thread, then the splice on the thread
// that owns the library.
//
// Requests and outcomes are plain records that own copies of what they
// carry (the nodes they name belong to the library): made on one thread,
// they go to another only with the work itself, as the window's runner
// hands them to its worker and back once the worker has ended.
#pragma once

#include <cstdint>
#include <memory>

#include "core/VolumeScan.h"
#include "state/CommandOutcome.h"

namespace tw {

class TMessageTable;
class TOperation;

struct TAddRequest {
  TAddVolumeRequest Volume;
  // Asks before a volume of a serial and folder the library holds already
  // is added again.
  bool CheckSerial = true;
  bool SortVolumes = true;
};

// Filled on the thread the command runs on and read by its caller after.
struct TAddOutcome : TCommandOutcome {
  // The new volume in the library, once spliced.
  TFolderNode* Volume = nullptr;
  // The walk's own library until it is spliced; after that what is left of
  // it, for the caller to free where it suits.
  std::unique_ptr<TLibObj> Scanned;
  TScanResult Result;
};

// The duplicate-serial check of an add; unique when the request checks none.
TSerialCheck CheckAddSerial(const TLibObj& lib, const TAddRequest& request, const TMessageTable& texts);

// The walk of an add: opens the "Adding" bracket (its end at `total`, 0 or
// less unknown) and walks the folder into a library of its own. Touches no
// other library, so it may run on a worker. A stopped walk keeps what it
// recorded and ends Canceled.
TAddOutcome ScanForAdd(const TAddRequest& request, int64_t total, TOperation& op);
// Moves the walked volume into `lib` (on the thread that owns it) and
// returns its node; nothing when the walk recorded nothing.
TFolderNode* SpliceAdded(TLibObj& lib, TAddOutcome& outcome, bool sortVolumes);
// The whole add on the caller's thread: the duplicate-serial question
// ("Operation Canceled" when declined), the walk, the splice, and the
// bracket closed with "Added".
TAddOutcome AddCommand(TLibObj& lib, const TAddRequest& request, TOperation& op);

struct TUpdateOutcome : TCommandOutcome {
  TScanResult Result;
};

// Brings the selected volume or folder of `lib` up to date in place; the
// library is busy meanwhile, and owned by the command's thread.
TUpdateOutcome UpdateCommand(TLibObj& lib, TFolderNode* selected, const TUpdateRequest& request, TOperation& op);

}  // namespace tw
