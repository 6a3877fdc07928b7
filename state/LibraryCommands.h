// The library file commands: open, merge (import a library), save and save
// as, each a request in and an outcome out. They work on the library and
// the operation context they are given and ask their questions through the
// operation, so the window runs them on its worker and the command-line
// tool on its own thread alike.
//
// Requests and outcomes are plain records that own copies of what they
// carry (the nodes they name belong to the library): made on one thread,
// they go to another only with the work itself, as the window's runner
// hands them to its worker and back once the worker has ended.
#pragma once

#include <string>

#include "core/LibClasses.h"
#include "core/WriterLock.h"
#include "state/CommandOutcome.h"

namespace tw {

class TMessageTable;
class TOperation;

// Open or merge a library file.
struct TOpenRequest {
  std::string File;
  // Asks "Load Library ...?" (or the merge's question) before it reads.
  bool Confirm = false;
  bool SortVolumes = true;
};
using TMergeRequest = TOpenRequest;

struct TOpenOutcome : TCommandOutcome {
  // The file was missing: nothing was read, Error says so.
  bool NotFound = false;
  // Reading began (the library may hold what a failed or stopped read got to).
  bool Started = false;
};

// The confirmation an open or merge of `file` asks.
std::string OpenQuestion(const std::string& file, bool merge, const TMessageTable& texts);
// "File not found" for a library file that is not there; empty when it is.
std::string MissingLibraryText(const std::string& file, const TMessageTable& texts);

// Reads the file into `lib` in place of what it holds. Used on the thread
// that owns `lib` for the time of the command.
TOpenOutcome OpenCommand(TLibObj& lib, const TOpenRequest& request, TOperation& op);
// Adds the file's volumes and collections to `lib`; a merge that fails
// takes back what it added.
TOpenOutcome MergeCommand(TLibObj& lib, const TMergeRequest& request, TOperation& op);

// Save and Save as.
struct TSaveRequest {
  std::string File;
  // The writer's lock the library was opened under, if any.
  const TWriterLock* Lock = nullptr;
};
struct TSaveAsRequest {
  std::string File;
  const TWriterLock* Lock = nullptr;
  // Asks before an existing file is replaced (a file dialog may have asked).
  bool AskReplace = true;
};

struct TSaveOutcome : TCommandOutcome {
  // What was written, for the library to take on (TLibObj::ApplySave) on the
  // thread that owns it once the command is done.
  TSavedLibrary Saved;
};

// Writes `lib` to the file; reads the library only, so views may go on
// reading it meanwhile.
TSaveOutcome SaveCommand(const TLibObj& lib, const TSaveRequest& request, TOperation& op);
TSaveOutcome SaveAsCommand(const TLibObj& lib, const TSaveAsRequest& request, TOperation& op);

}  // namespace tw
