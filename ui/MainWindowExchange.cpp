// The search, Export and Import text commands of the main window and their
// windows.
#include <QAction>
#include <memory>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "exchange/ExchangeCommands.h"
#include "ui/ExportDialog.h"
#include "ui/ImportDialog.h"
#include "ui/LibraryViews.h"
#include "ui/MainWindow.h"
#include "ui/SearchResultModel.h"
#include "ui/SearchWindow.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"

namespace tw {

// Binds each command name of this group through BindWhenIdle; the two export entries differ only
// in the source they hand ExportCommand, the whole library or the selection.
void TMainWindow::BuildExchangeCommands() {
  BindWhenIdle({"miExport"}, [this] { ExportCommand(esLibrary); });
  BindWhenIdle({"miVExport", "pmTVExport", "tbExport"}, [this] { ExportCommand(esSelection); });
  BindWhenIdle({"miImpText", "pmTVImportText"}, [this] { ImportTextCommand(); });
  BindWhenIdle({"miFind", "tbFind"}, [this] { SearchWindow().ShowFind(); });
  // The volumes search is told whether a folder node is selected.
  BindWhenIdle({"miVSearch", "pmTvSearch"}, [this] { SearchWindow().ShowInVolumes(SelectedFolderNode() != nullptr); });
  // By the name of the selected row; nothing without one.
  const auto searchBy = [this](bool duplicates) {
    if (const TLibFolderItem* item = CurrentItem()) SearchWindow().ShowSearchBy(Q(item->Name), duplicates);
  };
  BindWhenIdle({"miFSearch", "pmLVSearchBy"}, [searchBy] { searchBy(false); });
  // The same lambda as the search by name, asking for duplicates instead.
  BindWhenIdle({"pmLVSearchDuplicates"}, [searchBy] { searchBy(true); });
}

// The window is made on first use and then kept, so its results view is registered with
// AddLibraryView only once.
TfrmSearch& TMainWindow::SearchWindow() {
  if (!searchWindow_) {
    searchWindow_ = new TfrmSearch(*this);
    AddLibraryView(&searchWindow_->Results());
  }
  return *searchWindow_;
}

TfrmExport& TMainWindow::ExportDialog() {
  // Created on the first call with this window as parent; later calls return the same dialog.
  if (!exportDialog_) exportDialog_ = new TfrmExport(g_, this);
  return *exportDialog_;
}

TfrmImport& TMainWindow::ImportDialog() {
  if (!importDialog_) importDialog_ = new TfrmImport(g_, this);
  return *importDialog_;
}

bool TMainWindow::ExportCommand(TExportSource source, std::vector<TLibFolderItem*> results) {
  // Returns false without doing anything while an operation runs, and also when the dialog is
  // cancelled.
  if (!Idle()) return false;
  const std::optional<TExportOptions> options = ExportDialog().Run(source);
  if (!options) return false;
  // Writing the export over the open library's file would destroy the catalog.
  const TFileStamp target = TFileStamp::Of(options->FileName), library = TFileStamp::Of(Library().FileName);
  // Device and inode are compared instead of names, so two spellings of one file still match; a
  // target that does not exist yet passes.
  if (target.Exists && library.Exists && target.Device == library.Device && target.Inode == library.Inode) {
    ShowError(Q(Format(g_.GetText("errExportOverLibrary"), {options->FileName})));
    return false;
  }
  // Built here: the text formats come from the settings on the window's
  // thread.
  auto request = std::make_shared<TExportRequest>();
  request->Options = *options;
  request->Source.Source = source;
  // Only a selection export reads the selected folder nodes; the results list is moved in as
  // given.
  if (source == esSelection) request->Source.Selection = SelectedFolderNodes();
  request->Source.Results = std::move(results);
  request->Format = g_.TextFormat();
  // RunDetached lets the user go on browsing while the worker writes; the request is shared so
  // that it outlives this call.
  return RunDetached([lib = g_.Document.Library.get(), request](TOperation& op) { TextExportCommand(*lib, *request, op); },
                     [this](const TOperationRunner::TOutcome&) {
                       // The totals change the library, so they wait for the window's thread.
                       TLibObj& lib = Library();
                       lib.RecountTotals();
                       g_.Progress.End(Format(g_.GetText("msgsExported"), {lib.FileName}));
                     });
}

bool TMainWindow::ImportTextCommand() {
  if (!Idle()) return false;
  const std::optional<TImportOptions> chosen = ImportDialog().Run();
  if (!chosen) return false;
  // The sort setting is copied here, so the worker does not read the options.
  const TImportRequest request{.Options = *chosen, .SortVolumes = g_.Options.SortVolumes};
  // Shared between the worker, which fills it, and the done function, which reads it once the work
  // has ended.
  auto imported = std::make_shared<TImportOutcome>();
  // RunBusy marks the library busy and finds the expanded and selected nodes again afterwards.
  return RunBusy([lib = g_.Document.Library.get(), request, imported](TOperation& op) {
                   *imported = TextImportCommand(*lib, request, op);
                 },
                 [this, imported](const TOperationRunner::TOutcome&) {
                   // The word lists belong to the window's thread.
                   MergeImportLists(g_, imported->Result);
                   TLibObj& lib = Library();
                   // The volume count in the tree bar may have grown with the import.
                   volumes_->TreeBar()->SetText(0, Q(Format(g_.GetText("infoVol"), {std::to_string(lib.VolumeCount)})));
                   // Selects the imported volume only when the import reports one.
                   if (imported->Result.Volume) SelectFolderNode(imported->Result.Volume);
                 });
}

}  // namespace tw
