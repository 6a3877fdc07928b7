/*
 * Runs the text import and export for a library and records how each ended in a command outcome.
 * The import does its closing steps on the same thread as the work: totals, volume order, modified
 * mark and the "Added" summary. The export only reads the library and leaves its close,
 * CloseExport, to the thread that owns it. MergeImportLists copies an import's new categories and
 * locations into the program's lists.
 */
#include "exchange/ExchangeCommands.h"

#include "base/Operation.h"
#include "core/LibClasses.h"
#include "state/Globals.h"

namespace tw {
namespace {

// A run that reported its own failure: failed, or canceled when the user
// stopped it.
void EndReported(TCommandOutcome& outcome, bool failed, const std::string& error, const TOperation& op) {
  // A successful run leaves End and Error as the outcome was created.
  if (!failed) return;
  // A stop request outranks the failure, so a failed run the user stopped ends as Canceled.
  outcome.End = op.StopRequested() ? TCommandOutcome::TEnd::Canceled : TCommandOutcome::TEnd::Failed;
  outcome.Error = error;
}

}  // namespace

TImportOutcome TextImportCommand(TLibObj& lib, const TImportRequest& request, TOperation& op) {
  TImportOutcome outcome;
  outcome.Result = TTextImport(request.Options).Import(lib, op);
  // The closing steps report as one more bracket without a bar.
  TProgressScope closing(op, std::string(), 0);
  lib.RecountTotals();
  if (request.SortVolumes) lib.SortVolumes();
  lib.Modified = true;
  closing.Close(op.Text("msgsAdded", {lib.FileName}));
  // This is judged only after the closing steps, so a failed import still gets its totals
  // recounted and its modified mark.
  EndReported(outcome, outcome.Result.Failed, outcome.Result.Error, op);
  return outcome;
}

void MergeImportLists(TGlobalData& g, const TImportResult& result) {
  if (g.Options.AddCategoriesToGlobals)
    for (const std::string& category : result.NewCategories) AddUnique(g.Lists.CategoriesList, nullptr, category);
  if (g.Options.AddLocationsToGlobals)
    for (const std::string& location : result.NewLocations) AddUnique(g.Lists.LocationsList, nullptr, location);
}

TExportOutcome TextExportCommand(const TLibObj& lib, const TExportRequest& request, TOperation& op) {
  TExportOutcome outcome;
  TExport exporter(lib, request.Format, request.Options, request.Source);
  // Export returns false when it failed, and ErrorText holds the reason it already logged.
  EndReported(outcome, !exporter.Export(op), exporter.ErrorText(), op);
  return outcome;
}

void CloseExport(TLibObj& lib, TOperation& op) {
  lib.RecountTotals();
  op.End(op.Text("msgsExported", {lib.FileName}));
}

}  // namespace tw
