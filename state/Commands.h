// The commands of the command layer (state/LibraryCommands.h,
// state/VolumeCommands.h) run on the caller's thread for the program's open
// library, with the program's own progress display and its options: the
// questions they ask, the failures they raise as exceptions, and the names,
// locations and categories they found into the global lists. For the
// command-line tool and the tests. Used on the thread that owns the program
// state.
#pragma once

#include <functional>
#include <string>

#include "core/VolumeScan.h"
#include "state/LibraryCommands.h"
#include "state/VolumeCommands.h"

namespace tw {

class TGlobalData;

// A copy of the program's handler table for one scan.
std::shared_ptr<const THandlerList> HandlerSnapshot(const TGlobalData& g);

// The names, locations and categories an operation met, into the global
// lists as the options say.
void MergeFoundNames(TGlobalData& g, const TSortedStrings& tagNames);
void MergeLibraryLists(TGlobalData& g, const TLibObj& lib);

// Open and Import library: the confirmation when asked for, "File not
// found" as a message, then the load.
void OpenLibraryCommand(TGlobalData& g, const std::string& file, bool merge, bool confirm);
// Save (and Save as, which asks before replacing a file).
void SaveLibraryCommand(TGlobalData& g, const std::string& file, bool askReplace = false);
// "Save changes?" for a modified library; `save` is the Save command.
TMsgAnswer AskSaveChanges(TGlobalData& g, const std::function<void()>& save);
// The save-changes question for the open library: it names the library's
// file when it has one.
std::string SaveChangesQuestion(const TGlobalData& g);

// Add volume: the duplicate-serial question before the walk ("Operation
// Canceled" when declined), the walk, and the tag names into the tag list.
// The request's handler table is the program's when none is given.
TFolderNode* AddVolumeCommand(TGlobalData& g, TAddVolumeRequest request, TScanResult* result = nullptr);
void UpdateVolumeCommand(TGlobalData& g, TFolderNode* selected, TUpdateRequest request,
                         TScanResult* result = nullptr);

}  // namespace tw
