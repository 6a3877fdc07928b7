/*
 * Runs the library and volume commands on the caller's thread against the program's open library.
 * Each command builds a TGlobalOperation, so the Stop command and the progress display reach it,
 * and passes a request filled from the options. Afterwards the names, locations and categories the
 * command met are merged into the global lists before the outcome's Raise reports any failure. A
 * missing library file is shown as a message and not raised.
 */
#include "state/Commands.h"

#include "base/CaseFold.h"
#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/LibraryFile.h"
#include "state/Globals.h"
#include "state/LibraryCommands.h"
#include "state/VolumeCommands.h"

namespace tw {

std::shared_ptr<const THandlerList> HandlerSnapshot(const TGlobalData& g) {
  // Clone gives each scan its own copy, so later changes to g.Handlers do not reach a scan that is
  // already running.
  return std::make_shared<const THandlerList>(g.Handlers.Clone());
}

void MergeFoundNames(TGlobalData& g, const TSortedStrings& tagNames) {
  if (!g.Options.AddTagsToGlobals) return;
  for (const auto& line : tagNames) {
    // Each entry is a name=value line, and the name is the part before the first '='. For example,
    // "Artist=Foo" gives "Artist"; a line with no '=' gives the whole line.
    const std::string name = line.substr(0, line.find('='));
    bool known = false;
    // Each global entry is compared by its own name part, so a name already present is not added a
    // second time.
    for (const auto& global : g.Lists.TagsList)
      known = known || SameText(std::string_view(global).substr(0, global.find('=')), name);
    // A name that is not already listed is added as name=name.
    if (!known) g.Lists.TagsList.Add(name + "=" + name);
  }
}

void MergeLibraryLists(TGlobalData& g, const TLibObj& lib) {
  if (g.Options.AddLocationsToGlobals)
    for (const auto& location : lib.Locations) g.Lists.LocationsList.Add(location);
  if (g.Options.AddCategoriesToGlobals)
    for (const auto& category : lib.Categories) g.Lists.CategoriesList.Add(category);
}

void OpenLibraryCommand(TGlobalData& g, const std::string& file, bool merge, bool confirm) {
  TGlobalOperation run(g);
  TLibObj& lib = *g.Document.Library;
  const TOpenRequest request{.File = file, .Confirm = confirm, .SortVolumes = g.Options.SortVolumes};
  const TOpenOutcome outcome = merge ? MergeCommand(lib, request, run) : OpenCommand(lib, request, run);
  // Nothing was read, so the lists stay untouched and the message takes the place of an exception.
  if (outcome.NotFound) {
    g.Host().ShowMessage(outcome.Error, TMsgKind::Error);
    return;
  }
  if (outcome.Started) MergeLibraryLists(g, lib);  // also what a stopped load read
  // Raise comes after the merge, so a failed or stopped load still adds what it read to the lists.
  outcome.Raise();
}

void SaveLibraryCommand(TGlobalData& g, const std::string& file, bool askReplace) {
  TGlobalOperation run(g);
  TLibObj& lib = *g.Document.Library;
  const TSaveOutcome outcome =
      askReplace ? SaveAsCommand(lib, {.File = file, .Lock = &g.Document.Lock}, run)
                 : SaveCommand(lib, {.File = file, .Lock = &g.Document.Lock}, run);
  // Only a save that is Done hands what was written to the library; a declined or failed save
  // leaves the library as it was.
  if (outcome.Done()) lib.ApplySave(outcome.Saved);
  outcome.Raise();
}

TMsgAnswer AskSaveChanges(TGlobalData& g, const std::function<void()>& save) {
  // When there are no changes, or the question is turned off, the result is Yes and save is not
  // called.
  if (!g.Document.Library->Modified || !g.Options.ConfirmSaveChanges) return TMsgAnswer::Yes;
  const TMsgAnswer answer = g.Host().Ask(SaveChangesQuestion(g), TMsgButtons::YesNoCancel, TMsgKind::Confirmation);
  // save runs only on Yes, and a null save is skipped; No and Cancel go back to the caller.
  if (answer == TMsgAnswer::Yes && save) save();
  return answer;
}

std::string SaveChangesQuestion(const TGlobalData& g) {
  const std::string& file = g.Document.Library->FileName;
  if (file.empty()) return g.GetText("confSave");
  return Format(g.GetText("confSaveNamed"), {LastSourceComponent(file)});
}

TFolderNode* AddVolumeCommand(TGlobalData& g, TAddVolumeRequest request, TScanResult* result) {
  // A null Handlers means the caller gave none, so the scan gets a snapshot of the program's
  // table.
  if (!request.Handlers) request.Handlers = HandlerSnapshot(g);
  TGlobalOperation run(g);
  TAddOutcome outcome = AddCommand(
      *g.Document.Library, {.Volume = std::move(request), .CheckSerial = g.Options.CheckSerial, .SortVolumes = g.Options.SortVolumes},
      run);
  // The merge runs before Raise, so tag names found by an add that fails are still offered.
  MergeFoundNames(g, outcome.Result.TagNames);
  if (result) *result = std::move(outcome.Result);
  outcome.Raise();
  return outcome.Volume;
}

void UpdateVolumeCommand(TGlobalData& g, TFolderNode* selected, TUpdateRequest request, TScanResult* result) {
  if (!request.Handlers) request.Handlers = HandlerSnapshot(g);
  TGlobalOperation run(g);
  TUpdateOutcome outcome = UpdateCommand(*g.Document.Library, selected, request, run);
  MergeFoundNames(g, outcome.Result.TagNames);
  if (result) *result = std::move(outcome.Result);
  outcome.Raise();
}

}  // namespace tw
