// The volume commands of the main window: Add volume (its dialog, the
// serial question, the scan on the worker and the splice of its volume),
// Update, and the word-list commands (Categories, Locations, Organize
// Favorites) with their text editor.
//
// Owns the add and update dialogs and the text editor, created on first use
// and kept (as children of the window); the library and the views are the
// window's, reached through its public functions. Owned by the window and
// used on the window's thread only; the scans it starts run on the worker
// through the window's runner.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "core/LibClasses.h"
#include "core/VolumeScan.h"

namespace tw {

class TGlobalData;
class TMainWindow;
class TWindowHost;
class TAddVolumeDialog;
class TUpdateDialog;
class TTextEditor;
class TSortedStrings;

class TVolumeController {
 public:
  TVolumeController(TMainWindow& window, TGlobalData& g, TWindowHost& host);

  // Binds the commands of the word-list editors.
  void BindCommands();
  // The dialogs, created on first use and kept.
  TAddVolumeDialog& AddDialog();
  TUpdateDialog& UpdateDialog();
  TTextEditor& TextEditor();

  void Add();
  void Update();
  // Scans a new volume on the worker, apart from the library, and splices it
  // in when the scan ends (also after Stop, with what was recorded); the
  // other volumes stay browsable meanwhile. False when an operation runs.
  // `total` is the end of the progress bar (none: unknown); the new volume
  // gets a link below `collection` when given, and `again` opens the dialog
  // for the next volume once this one is in.
  bool StartAdd(const TAddVolumeRequest& request, int64_t total = -1, TColNode* collection = nullptr,
                bool again = false);

  // The Categories, Locations and Organize Favorites commands.
  void EditCategories();
  void EditLocations();
  void OrganizeFavorites();

 private:
  TLibObj& Library();
  // A word list through the text editor, under the command's hint and file.
  void EditWordList(TSortedStrings& list, const QString& hint, const std::string& file);

  TMainWindow& window_;
  TGlobalData& g_;
  TWindowHost& host_;
  TAddVolumeDialog* addDialog_ = nullptr;
  TUpdateDialog* updateDialog_ = nullptr;
  TTextEditor* textEditor_ = nullptr;
};

}  // namespace tw
