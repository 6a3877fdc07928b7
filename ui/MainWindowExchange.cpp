// The search, Export and Import text commands of the main window and their
// windows.
#include <QAction>
#include <memory>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "ui/ExportDialog.h"
#include "ui/ImportDialog.h"
#include "ui/LibraryViews.h"
#include "ui/MainWindow.h"
#include "ui/SearchResultModel.h"
#include "ui/SearchWindow.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"

namespace tw {

void TMainWindow::BuildExchangeCommands() {
  BindWhenIdle({"miExport"}, [this] { ExportCommand(esLibrary); });
  BindWhenIdle({"miVExport", "pmTVExport", "tbExport"}, [this] { ExportCommand(esSelection); });
  BindWhenIdle({"miImpText", "pmTVImportText"}, [this] { ImportTextCommand(); });
  BindWhenIdle({"miFind", "tbFind"}, [this] { SearchWindow().ShowFind(); });
  BindWhenIdle({"miVSearch", "pmTvSearch"}, [this] { SearchWindow().ShowInVolumes(SelectedFolderNode() != nullptr); });
  // By the name of the selected row; nothing without one.
  const auto searchBy = [this](bool duplicates) {
    if (const TLibFolderItem* item = CurrentItem()) SearchWindow().ShowSearchBy(Q(item->Name), duplicates);
  };
  BindWhenIdle({"miFSearch", "pmLVSearchBy"}, [searchBy] { searchBy(false); });
  BindWhenIdle({"pmLVSearchDuplicates"}, [searchBy] { searchBy(true); });
}

TfrmSearch& TMainWindow::SearchWindow() {
  if (!searchWindow_) {
    searchWindow_ = new TfrmSearch(*this);
    AddLibraryView(&searchWindow_->Results());
  }
  return *searchWindow_;
}

void TMainWindow::AddLibraryView(TLibraryListener* view) { views_->Add(view); }

TfrmExport& TMainWindow::ExportDialog() {
  if (!exportDialog_) exportDialog_ = new TfrmExport(g_, this);
  return *exportDialog_;
}

TfrmImport& TMainWindow::ImportDialog() {
  if (!importDialog_) importDialog_ = new TfrmImport(g_, this);
  return *importDialog_;
}

bool TMainWindow::ExportCommand(TExportSource source, std::vector<TLibFolderItem*> results) {
  if (!Idle()) return false;
  TfrmExport& dialog = ExportDialog();
  if (dialog.Run(source) != QDialog::Accepted) return false;
  // Writing the export over the open library's file would destroy the catalog.
  const TFileStamp target = TFileStamp::Of(dialog.Options().FileName), library = TFileStamp::Of(Library().FileName);
  if (target.Exists && library.Exists && target.Device == library.Device && target.Inode == library.Inode) {
    ShowError(Q(Format(g_.GetText("errExportOverLibrary"), {dialog.Options().FileName})));
    return false;
  }
  TExportSourceData data;
  data.Source = source;
  if (source == esSelection) data.Selection = SelectedFolderNodes();
  data.Results = std::move(results);
  // Built here: the exporter takes the text formats from the settings on
  // the window's thread.
  auto exporter = std::make_shared<TExport>(g_, dialog.Options(), std::move(data));
  return RunDetached([exporter](TOperation& op) { exporter->Export(op); },
                     [this](const TOperationRunner::TOutcome&) {
                       // The totals change the library, so they wait for the window's thread.
                       TLibObj& lib = Library();
                       lib.RecountTotals();
                       g_.EndProgress(Format(g_.GetText("msgsExported"), {lib.FileName}));
                     });
}

bool TMainWindow::ImportTextCommand() {
  if (!Idle()) return false;
  TfrmImport& dialog = ImportDialog();
  if (dialog.Run() != QDialog::Accepted) return false;
  const TImportOptions options = dialog.Options();
  return RunBusy([this, options](TOperation& op) { RunTextImport(g_, options, op); },
                 [this](const TOperationRunner::TOutcome&) {
                   TLibObj& lib = Library();
                   volumes_->TreeBar()->SetText(0, Q(Format(g_.GetText("infoVol"), {std::to_string(lib.VolumeCount)})));
                   if (lib.CurVolumeNode) SelectFolderNode(lib.CurVolumeNode);
                 });
}

}  // namespace tw
