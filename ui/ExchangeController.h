// The exchange feature of the main window: Export and Import text with
// their dialogs, and the search window with its commands.
#pragma once

#include <vector>

#include "core/LibClasses.h"
#include "exchange/Export.h"

namespace tw {

class TMainWindow;
class TGlobalData;
class TfrmExport;
class TfrmImport;
class TfrmSearch;

// Owns the export and import dialogs and the search window (each created on
// first use and kept, as children of the window) and binds their commands.
// The export and the import run on the worker; everything else here runs on
// the window's thread. From the window it uses only its public functions:
// Globals, Idle, RunBusy, RunDetached, ShowError, BindWhenIdle,
// AddLibraryView and the volume views' selection (SelectFolderNode, SelectedFolderNode(s),
// CurrentItem); the volume browser's bars are handed in. The window owns it
// and outlives it. Used on the window's thread only.
class TExchangeController {
 public:
  explicit TExchangeController(TMainWindow& window);

  // The dialogs, created on first use and kept.
  TfrmExport& ExportDialog();
  TfrmImport& ImportDialog();
  // The search window, created on first use and kept.
  TfrmSearch& SearchWindow();
  // The search window when it was made, else none.
  TfrmSearch* MadeSearchWindow() const { return searchWindow_; }

  // Export: the dialog for the source, then the export on the worker, the
  // totals and "Exported". False when it did not start. `results` are the
  // search window's matches for esSearchResults.
  bool Export(TExportSource source, std::vector<TLibFolderItem*> results = {});
  // Import text: the dialog, then the import on the worker with the
  // library busy, and the current volume selected.
  bool ImportText();

 private:
  void BindCommands();
  TLibObj& Library() const;

  TMainWindow& window_;
  TGlobalData& g_;
  TfrmExport* exportDialog_ = nullptr;
  TfrmImport* importDialog_ = nullptr;
  TfrmSearch* searchWindow_ = nullptr;
};

}  // namespace tw
