// The Add volume and Update commands of the main window, and the word-list
// commands (Categories, Locations, Organize Favorites) with their editor.
#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "state/Commands.h"
#include "state/WordLists.h"
#include "ui/AddVolumeDialog.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/UpdateDialog.h"
#include "ui/WindowHost.h"
#include "ui/VolumeBrowser.h"

namespace tw {
namespace {

// A volume scanned on the worker, handed to the window's thread.
struct TScannedVolume {
  // Null when the scan produced no library; Result carries the tag names found, which are merged
  // whatever the outcome.
  std::unique_ptr<TLibObj> Library;
  TScanResult Result;
};

// A linear walk over every collection node, comparing pointers only.
bool HasCollectionNode(const TLibObj& lib, const TColNode* wanted) {
  for (TColNode* node = lib.Collections.GetFirstNode(); node; node = node->GetNext())
    if (node == wanted) return true;
  return false;
}

// A link to the volume as the last child of the collection node, named
// after the volume.
void LinkVolume(TLibObj& lib, TColNode* collection, TFolderNode* volume) {
  // The item is added as a record first; it is linked afterward, once the node that holds it
  // exists, and the library is marked modified.
  auto item = std::make_unique<TLibColItem>(volume->Data()->Name);
  TLibColItem* link = item.get();
  TColNode* node = lib.AddCollectionRecord(collection, std::move(item));
  link->LinkTo(volume->Data(), nullptr, node);
  lib.Modified = true;
}

// The menu and toolbar text of a command without its access key.
QString Hint(const QAction* action) {
  // The tooltip with every '&' removed: "&Categories" becomes "Categories".
  QString text = action->toolTip();
  return text.remove(QLatin1Char('&'));
}

}  // namespace

void TMainWindow::BuildVolumeCommands() {
  const auto bind = [this](const QStringList& names, void (TMainWindow::*run)()) {
    BindWhenIdle(names, [this, run] { (this->*run)(); });
  };
  bind({"miCategories", "tbCat"}, &TMainWindow::EditCategories);
  bind({"miLocations", "tbLoc"}, &TMainWindow::EditLocations);
  bind({"miOrganizeFavorites", "tbOrgFavorites"}, &TMainWindow::OrganizeFavorites);
}

// Created on the first call. Its category and location buttons open this window's own word-list
// editors.
TAddVolumeDialog& TMainWindow::AddVolumeDialog() {
  if (!addDialog_) {
    addDialog_ = new TAddVolumeDialog(g_, pictures_, this);
    addDialog_->EditCategories = [this] { EditCategories(); };
    addDialog_->EditLocations = [this] { EditLocations(); };
  }
  return *addDialog_;
}

TUpdateDialog& TMainWindow::UpdateDialog() {
  if (!updateDialog_) {
    updateDialog_ = new TUpdateDialog(g_, pictures_, this);
    updateDialog_->EditCategories = [this] { EditCategories(); };
  }
  return *updateDialog_;
}

TTextEditor& TMainWindow::TextEditor() {
  if (!textEditor_) textEditor_ = new TTextEditor(g_.Registry(), this);
  return *textEditor_;
}

// --- add volume ---

void TMainWindow::AddVolumeCommand() {
  // A cancelled dialog or an empty folder resets AddingVolume and starts nothing.
  if (!Idle()) return;
  TAddVolumeDialog& dialog = AddVolumeDialog();
  if (dialog.Run(Library()) != QDialog::Accepted || dialog.Folder().empty()) {
    g_.AddingVolume = false;
    return;
  }
  // The request copies the dialog's answers and the current add settings, so the worker reads none
  // of the shared state while it scans.
  TAddVolumeRequest request;
  request.Folder = dialog.Folder();
  request.Title = dialog.Title();
  request.Serial = dialog.Serial();
  request.Levels = dialog.Levels();
  request.FoldersOnly = g_.FoldersOnly;
  request.Category = g_.AddCategory;
  request.Comments = g_.AddComments;
  request.Location = g_.AddLocation;
  request.ApplyToFolders = g_.ApplyToFolders;
  request.ApplyToFiles = g_.ApplyToFiles;
  request.Handlers = HandlerSnapshot(g_);
  const std::string root = AddSlash(request.Folder);

  // When the serial is not unique and the user declines, the first volume with that serial is
  // selected, the cancel message is shown, and no scan starts.
  if (g_.CheckSerial) {
    const TSerialCheck check = Library().CheckSerialDuplicates(request.Serial, root, g_.Messages());
    if (!check.Unique && host_.Ask(check.Message, TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes) {
      if (check.FirstDuplicate) SelectFolderNode(check.FirstDuplicate);
      ShowError(Q(g_.GetText("infoCancel")));
      return;
    }
  }

  // A whole medium shows its used bytes as the end of the bar.
  const int64_t total = g_.AddDrive > 0 ? ScanTotal(root) : -1;
  StartAddVolume(request, total, dialog.Collection(), dialog.InsertAfter());
}

// The worker lambda holds copies of the request, root and total plus the shared holder. The second
// lambda runs on the window's thread. AddingVolume is cleared there, or right away when the run
// fails to start.
bool TMainWindow::StartAddVolume(const TAddVolumeRequest& request, int64_t total, TColNode* collection, bool again) {
  const std::string root = AddSlash(request.Folder);
  auto scanned = std::make_shared<TScannedVolume>();
  g_.AddingVolume = true;
  const bool started = RunDetached(
      [scanned, request, root, total](TOperation& op) {
        // The bracket closes on the window's thread once the volume is in
        // the library, so that its summary counts the volume.
        op.Begin(op.Text("msgsAdding", {root}), total);
        scanned->Library = ScanVolume(request, op, scanned->Result);
      },
      [this, scanned, collection, again](const TOperationRunner::TOutcome& outcome) {
        TLibObj& lib = Library();
        TFolderNode* volume = nullptr;
        // A stopped walk keeps what it recorded.
        if (scanned->Library) {
          // The scanned volume is spliced into the open library, and the scan's own library object
          // is handed to releaser_.
          volume = SpliceVolume(lib, *scanned->Library, g_.SortVolumes);
          releaser_.Release(std::move(scanned->Library));
        }
        MergeFoundNames(g_, scanned->Result.TagNames);
        // The collection chosen in the dialog is linked only if it is still among the library's
        // collection nodes when the scan ends.
        if (volume && collection && HasCollectionNode(lib, collection)) LinkVolume(lib, collection, volume);
        g_.EndProgress(Format(g_.GetText("msgsAdded"), {lib.FileName}));
        g_.AddingVolume = false;
        if (volume) SelectFolderNode(volume);
        // With "again" set and a clean finish, the add dialog opens once more. singleShot(0)
        // defers it until after this callback, and Idle is checked again then.
        if (again && outcome.Error.empty() && !outcome.Canceled)
          QTimer::singleShot(0, this, [this] {
            if (Idle()) AddVolumeCommand();
          });
      });
  if (!started) g_.AddingVolume = false;
  return started;
}

// --- update ---

void TMainWindow::UpdateVolumeCommand() {
  // Updating acts only while the volume tree has focus.
  if (!Idle() || QApplication::focusWidget() != volumes_->Tree()) return;
  TFolderNode* node = SelectedFolderNode();
  if (!node || !node->Data()) return;
  TLibObj& lib = Library();
  TUpdateDialog& dialog = UpdateDialog();
  // The folder on the medium that the selected record came from.
  const TLibFolder& record = *node->Data();
  // The dialog opens on the record's source path, category and comments.
  const bool ok = dialog.Run(record.GetSourcePath(), record.Category, record.Comments) == QDialog::Accepted;
  // A cancel still marks the library modified and refills the list.
  if (!ok || dialog.Folder().empty()) {
    g_.AddingVolume = false;
    lib.Modified = true;
    FillList();
    return;
  }
  const std::string root = AddSlash(dialog.Folder());
  TUpdateRequest request;
  // Folder is set only for a walk of the real source and otherwise stays empty.
  if (dialog.RealSource()) request.Folder = root;
  request.Serial = dialog.Serial();
  request.Levels = dialog.Levels();
  request.DeleteMissing = g_.DeleteMissing;
  request.FoldersOnly = g_.FoldersOnly;
  request.Category = g_.AddCategory;
  request.Comments = g_.AddComments;
  request.ApplyToFolders = g_.ApplyToFolders;
  request.ApplyToFiles = g_.ApplyToFiles;
  request.Handlers = HandlerSnapshot(g_);
  // A walk of the real source logs this line itself.
  if (!dialog.RealSource()) g_.AddMessage(Format(g_.GetText("msgsUpdating"), {root}));
  g_.AddingVolume = true;
  auto result = std::make_shared<TScanResult>();
  // The library and node are captured as pointers; the result holder is shared with the
  // completion, which merges its tag names.
  const bool started = RunBusy(
      [lib = &lib, node, request, result](TOperation& op) { UpdateVolume(*lib, node, request, op, result.get()); },
      [this, result](const TOperationRunner::TOutcome&) {
        MergeFoundNames(g_, result->TagNames);
        g_.AddingVolume = false;
        Library().Modified = true;
        FillList();
        // Afterward the window is activated and focus goes back to the tree, where the next Update
        // command requires it.
        activateWindow();
        volumes_->Tree()->setFocus();
      });
  if (!started) g_.AddingVolume = false;
}

// --- word lists ---

void TMainWindow::EditWordList(TSortedStrings& list, const QString& hint, const std::string& file) {
  // A copy is edited; on cancel the list is left untouched. Empty lines are removed before the
  // list is replaced.
  std::vector<std::string> lines = list.Items();
  if (!TextEditor().Edit(hint + " - " + Q(file), lines)) return;
  std::erase(lines, std::string());
  ReplaceList(list, lines);
}

void TMainWindow::EditCategories() { EditWordList(g_.CategoriesList, Hint(Command("tbCat")), g_.CategoriesFile); }

void TMainWindow::EditLocations() { EditWordList(g_.LocationsList, Hint(Command("tbLoc")), g_.LocationsFile); }

void TMainWindow::OrganizeFavorites() {
  // A missing or unnamed file is offered for creation. An unnamed one takes the default list path,
  // and the current list is written to it; a write failure is ignored here, and the read below
  // then reports it.
  if (g_.FavoritesFile.empty() || !QFileInfo::exists(Q(g_.FavoritesFile))) {
    if (host_.Ask(g_.GetText("confCreateFav"), TMsgButtons::OKCancel, TMsgKind::Confirmation) != TMsgAnswer::OK) return;
    if (g_.FavoritesFile.empty()) g_.FavoritesFile = g_.DefaultListFile(0);
    try {
      WriteListFile(g_.FavoritesFile, g_.FavoritesList.Items());
    } catch (const std::exception&) {
    }
  }
  std::vector<std::string> lines;
  try {
    lines = ReadListFile(g_.FavoritesFile);
  } catch (const std::exception& e) {
    // Editing an empty text in its place would empty the file on OK.
    ShowError(Q(TextOf(e, g_.Messages())));
    return;
  }
  // The editor caption is the Favorites menu's text, followed by the file's path.
  const QString hint = Hint(Menu("miFavorites")->menuAction());
  if (!TextEditor().Edit(hint + " - " + Q(g_.FavoritesFile), lines)) return;
  std::erase(lines, std::string());
  ReplaceList(g_.FavoritesList, lines);
  // The file was read for the editor: the list now stands for it.
  g_.MarkListLoaded(g_.FavoritesList);
  // A failed write is ignored, and the menu is rebuilt from the edited list either way.
  try {
    WriteListFile(g_.FavoritesFile, g_.FavoritesList.Items());
  } catch (const std::exception&) {
  }
  RebuildFavoritesMenu();
}

}  // namespace tw
