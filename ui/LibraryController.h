// The library commands of the main window: new, open, reopen, reload, save,
// save as, close, import a library, the start library, the save-changes
// question before the library is replaced, and the Favorites and Reopen
// menus.
//
// Owns no state of its own beyond its references: the library is the
// program state's open document, the views and the worker are the window's,
// reached through its public functions. Owned by the window and used on the
// window's thread only; the loads and saves it starts run on the worker
// through the window's runner.
#pragma once

#include <QString>
#include <string>

#include "ui/OperationRunner.h"

namespace tw {

class TGlobalData;
class TLibObj;
class TMainWindow;
class TWindowHost;

class TLibraryController {
 public:
  TLibraryController(TMainWindow& window, TGlobalData& g, TWindowHost& host);

  void New();
  // Open.. (empty file: the open dialog), or a Reopen entry.
  void Open(const QString& file = {}, bool reopen = false);
  void Reload();
  void Save();
  void SaveAs(const QString& file = {});
  void Close();
  void Import(const QString& file = {});
  // Loads a library file on the worker (merge: as an import), asking first
  // when `confirm`; `addRecent` puts it on the Reopen menu once loaded.
  void LoadFile(const std::string& file, bool merge, bool confirm, bool addRecent);
  // The start library: the first argument when there is one (and no other),
  // else the last library when the options say so; a file that is missing or
  // cannot be read is refused as Open does, with a box and a log line.
  void OpenStart(const QString& argument);
  // The save-changes question before the library is replaced: false when
  // the user cancelled or the save he asked for failed.
  bool SaveChangesFirst();
  // Saves before the window closes; when the save fails, offers Save As.
  // False keeps the window open with the changes.
  bool SaveBeforeClosing();
  // Add to Favorites: the open library's file on the favorites menu.
  void AddFavorite();
  void RebuildFavoritesMenu();
  void RebuildReopenMenu();

 private:
  TLibObj& Library();
  // New and Close: the save-changes question, the confirmation when `confirm`
  // asks for it (`questionKey`), then an empty library without a name.
  void ReplaceWithEmptyLibrary(bool confirm, const char* questionKey);
  bool SaveTo(const std::string& file);
  void AfterLoad(const TOperationRunner::TOutcome& outcome, const std::string& file, bool merge);

  TMainWindow& window_;
  TGlobalData& g_;
  TWindowHost& host_;
};

}  // namespace tw
