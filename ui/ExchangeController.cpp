/*
 * Connects the main window's export, import and search commands to a lazily made export dialog,
 * import dialog and search window, and runs a chosen export or import as a worker operation. Every
 * command is bound through BindWhenIdle, and Export and ImportText also check Idle themselves
 * before showing a dialog. The worker lambdas get the library pointer and a shared request or
 * outcome, so that data lives until the completion lambda has run. The completion lambdas then do
 * the work that touches totals, word lists and selection on the window's thread.
 */
#include "ui/ExchangeController.h"

#include <QAction>
#include <memory>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "exchange/ExchangeCommands.h"
#include "ui/ExportDialog.h"
#include "ui/ImportDialog.h"
#include "ui/MainWindow.h"
#include "ui/SearchResultModel.h"
#include "ui/SearchWindow.h"
#include "ui/Text.h"

namespace tw {

TExchangeController::TExchangeController(TMainWindow& window)
    : window_(window), g_(window.Globals()) {
  // Binding in the constructor makes the commands work as soon as the controller exists.
  BindCommands();
}

void TExchangeController::BindCommands() {
  window_.BindWhenIdle({"miExport"}, [this] { Export(esLibrary); });
  window_.BindWhenIdle({"miVExport", "pmTVExport", "tbExport"}, [this] { Export(esSelection); });
  window_.BindWhenIdle({"miImpText", "pmTVImportText"}, [this] { ImportText(); });
  window_.BindWhenIdle({"miFind", "tbFind"}, [this] { SearchWindow().ShowFind(); });
  // ShowInVolumes is told whether a folder node is selected in the volume view.
  window_.BindWhenIdle({"miVSearch", "pmTvSearch"},
                       [this] { SearchWindow().ShowInVolumes(window_.SelectedFolderNode() != nullptr); });
  // By the name of the selected row; nothing without one.
  const auto searchBy = [this](bool duplicates) {
    if (const TLibFolderItem* item = window_.CurrentItem()) SearchWindow().ShowSearchBy(Q(item->Name), duplicates);
  };
  window_.BindWhenIdle({"miFSearch", "pmLVSearchBy"}, [searchBy] { searchBy(false); });
  window_.BindWhenIdle({"pmLVSearchDuplicates"}, [searchBy] { searchBy(true); });
}

// Precondition: the document has a library, because the pointer is dereferenced without a check.
TLibObj& TExchangeController::Library() const { return *g_.Document.Library; }

TfrmSearch& TExchangeController::SearchWindow() {
  if (!searchWindow_) {
    searchWindow_ = new TfrmSearch(window_);
    // The results list is registered as a library view only once, when the search window is first
    // made.
    window_.AddLibraryView(&searchWindow_->Results());
  }
  return *searchWindow_;
}

TfrmExport& TExchangeController::ExportDialog() {
  if (!exportDialog_) exportDialog_ = new TfrmExport(g_.Registry(), g_.Messages(), &window_);
  return *exportDialog_;
}

TfrmImport& TExchangeController::ImportDialog() {
  if (!importDialog_) importDialog_ = new TfrmImport(g_.Registry(), &window_);
  return *importDialog_;
}

bool TExchangeController::Export(TExportSource source, std::vector<TLibFolderItem*> results) {
  // Returns false without showing the dialog while another operation runs.
  if (!window_.Idle()) return false;
  const std::optional<TExportOptions> options = ExportDialog().Run(source);
  if (!options) return false;
  // Writing the export over the open library's file would destroy the catalog.
  const TFileStamp target = TFileStamp::Of(options->FileName), library = TFileStamp::Of(Library().FileName);
  // Device and inode are compared rather than names, so another path to the same file is still
  // caught. A target that does not exist yet always passes.
  if (target.Exists && library.Exists && target.Device == library.Device && target.Inode == library.Inode) {
    window_.ShowError(Q(Format(g_.GetText("errExportOverLibrary"), {options->FileName})));
    return false;
  }
  // Built here: the text formats come from the settings on the window's
  // thread.
  auto request = std::make_shared<TExportRequest>();
  request->Options = *options;
  request->Source.Source = source;
  // Only the selection source carries the selected folder nodes. The results are moved in for
  // every source and are empty by default.
  if (source == esSelection) request->Source.Selection = window_.SelectedFolderNodes();
  request->Source.Results = std::move(results);
  request->Format = g_.TextFormat();
  // The shared_ptr keeps the request alive for the detached run. The result tells whether the run
  // started.
  return window_.RunDetached(
      [lib = g_.Document.Library.get(), request](TOperation& op) { TextExportCommand(*lib, *request, op); },
      [this](const TOperationRunner::TOutcome&) {
        // The totals change the library, so they wait for the window's thread.
        TLibObj& lib = Library();
        lib.RecountTotals();
        g_.Progress.End(Format(g_.GetText("msgsExported"), {lib.FileName}));
      });
}

bool TExchangeController::ImportText() {
  if (!window_.Idle()) return false;
  const std::optional<TImportOptions> chosen = ImportDialog().Run();
  if (!chosen) return false;
  // SortVolumes is copied when the import starts, so a later change of the option does not reach
  // this run.
  const TImportRequest request{.Options = *chosen, .SortVolumes = g_.Options.SortVolumes};
  // The worker lambda fills the outcome and the completion lambda reads it; both hold the shared
  // pointer, so it outlives the worker.
  auto imported = std::make_shared<TImportOutcome>();
  return window_.RunBusy([lib = g_.Document.Library.get(), request, imported](TOperation& op) {
                           *imported = TextImportCommand(*lib, request, op);
                         },
                         [this, imported](const TOperationRunner::TOutcome&) {
                           // The word lists belong to the window's thread.
                           MergeImportLists(g_, imported->Result);
                           window_.ShowVolumeCount();
                           // The volume is selected only when the import reported one.
                           if (imported->Result.Volume) window_.SelectFolderNode(imported->Result.Volume);
                         });
}

}  // namespace tw
