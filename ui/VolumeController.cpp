#include "ui/VolumeController.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <memory>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/Messages.h"
#include "state/Commands.h"
#include "state/VolumeCommands.h"
#include "state/WordLists.h"
#include "ui/AddVolumeDialog.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/UpdateDialog.h"
#include "ui/WindowHost.h"
#include "ui/LibraryController.h"

namespace tw {
namespace {

bool HasCollectionNode(const TLibObj& lib, const TColNode* wanted) {
  for (TColNode* node = lib.Collections.GetFirstNode(); node; node = node->GetNext())
    if (node == wanted) return true;
  return false;
}

// A link to the volume as the last child of the collection node, named
// after the volume.
void LinkVolume(TLibObj& lib, TColNode* collection, TFolderNode* volume) {
  auto item = std::make_unique<TLibColItem>(volume->Data()->Name);
  TLibColItem* link = item.get();
  TColNode* node = lib.AddCollectionRecord(collection, std::move(item));
  link->LinkTo(volume->Data(), nullptr, node);
  lib.Modified = true;
}

// The menu and toolbar text of a command without its access key.
QString Hint(const QAction* action) {
  QString text = action->toolTip();
  return text.remove(QLatin1Char('&'));
}

}  // namespace

TVolumeController::TVolumeController(TMainWindow& window, TGlobalData& g, TWindowHost& host)
    : window_(window), g_(g), host_(host) {}

TLibObj& TVolumeController::Library() { return *g_.Document.Library; }

void TVolumeController::BindCommands() {
  const auto bind = [this](const QStringList& names, void (TVolumeController::*run)()) {
    window_.BindWhenIdle(names, [this, run] { (this->*run)(); });
  };
  bind({"miCategories", "tbCat"}, &TVolumeController::EditCategories);
  bind({"miLocations", "tbLoc"}, &TVolumeController::EditLocations);
  bind({"miOrganizeFavorites", "tbOrgFavorites"}, &TVolumeController::OrganizeFavorites);
}

TAddVolumeDialog& TVolumeController::AddDialog() {
  if (!addDialog_) {
    addDialog_ = new TAddVolumeDialog(g_.Registry(), g_.Lists, g_.Handlers, window_.Pictures(), &window_);
    addDialog_->EditCategories = [this] { EditCategories(); };
    addDialog_->EditLocations = [this] { EditLocations(); };
  }
  return *addDialog_;
}

TUpdateDialog& TVolumeController::UpdateDialog() {
  if (!updateDialog_) {
    updateDialog_ = new TUpdateDialog(g_.Lists, g_.Handlers, window_.Pictures(), &window_);
    updateDialog_->EditCategories = [this] { EditCategories(); };
  }
  return *updateDialog_;
}

TTextEditor& TVolumeController::TextEditor() {
  if (!textEditor_) textEditor_ = new TTextEditor(g_.Registry(), &window_);
  return *textEditor_;
}

// --- add volume ---

void TVolumeController::Add() {
  if (!window_.Idle()) return;
  std::optional<TAddVolumeChoices> choices = AddDialog().Run(Library(), g_.Options.FoldersOnly);
  if (!choices) return;
  // The last choice is the default for new volumes from now on, as the
  // options show it.
  g_.Options.FoldersOnly = choices->Request.FoldersOnly;
  if (choices->Request.Folder.empty()) return;
  TAddVolumeRequest& request = choices->Request;
  request.Handlers = HandlerSnapshot(g_);
  const std::string root = AddSlash(request.Folder);

  // The command's question, asked here: a declined add selects the volume
  // it would have repeated.
  const TSerialCheck check = CheckAddSerial(Library(), {.Volume = request, .CheckSerial = g_.Options.CheckSerial}, g_.Messages());
  if (!check.Unique && host_.Ask(check.Message, TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes) {
    if (check.FirstDuplicate) window_.SelectFolderNode(check.FirstDuplicate);
    window_.ShowError(Q(g_.GetText("infoCancel")));
    return;
  }

  // A whole medium shows its used bytes as the end of the bar.
  const int64_t total = choices->Drive > 0 ? ScanTotal(root) : -1;
  StartAdd(request, total, choices->Collection, choices->InsertAfter);
}

bool TVolumeController::StartAdd(const TAddVolumeRequest& request, int64_t total, TColNode* collection, bool again) {
  const TAddRequest add{.Volume = request, .CheckSerial = false, .SortVolumes = g_.Options.SortVolumes};
  auto scanned = std::make_shared<TAddOutcome>();
  return window_.RunDetached(
      [scanned, add, total](TOperation& op) {
        // The bracket closes on the window's thread once the volume is in
        // the library, so that its summary counts the volume.
        *scanned = ScanForAdd(add, total, op);
        scanned->Raise();
      },
      [this, scanned, collection, again, sortVolumes = add.SortVolumes](const TOperationRunner::TOutcome& outcome) {
        TLibObj& lib = Library();
        // A stopped walk keeps what it recorded.
        TFolderNode* volume = SpliceAdded(lib, *scanned, sortVolumes);
        if (scanned->Scanned) window_.Releaser().Release(std::move(scanned->Scanned));
        MergeFoundNames(g_, scanned->Result.TagNames);
        if (volume && collection && HasCollectionNode(lib, collection)) LinkVolume(lib, collection, volume);
        g_.Progress.End(Format(g_.GetText("msgsAdded"), {lib.FileName}));
        if (volume) window_.SelectFolderNode(volume);
        if (again && outcome.Error.empty() && !outcome.Canceled)
          QTimer::singleShot(0, &window_, [this] {
            if (window_.Idle()) Add();
          });
      });
}

// --- update ---

void TVolumeController::Update() {
  if (!window_.Idle() || !window_.VolumeTreeHasFocus()) return;
  TFolderNode* node = window_.SelectedFolderNode();
  if (!node || !node->Data()) return;
  TLibObj& lib = Library();
  // The folder on the medium that the selected record came from.
  const TLibFolder& record = *node->Data();
  std::optional<TUpdateChoices> choices =
      UpdateDialog().Run(record.GetSourcePath(), record.Category, record.Comments, g_.Options.FoldersOnly);
  // The last choice is the default for new volumes from now on, as the
  // options show it.
  if (choices) g_.Options.FoldersOnly = choices->Request.FoldersOnly;
  if (!choices || choices->Root.empty()) {
    lib.Modified = true;
    window_.FillList();
    return;
  }
  TUpdateRequest& request = choices->Request;
  request.Handlers = HandlerSnapshot(g_);
  // A walk of the real source logs this line itself.
  if (request.Folder.empty()) g_.AddMessage(Format(g_.GetText("msgsUpdating"), {choices->Root}));
  auto updated = std::make_shared<TUpdateOutcome>();
  window_.RunBusy(
      [lib = &lib, node, request, updated](TOperation& op) {
        *updated = UpdateCommand(*lib, node, request, op);
        updated->Raise();
      },
      [this, updated](const TOperationRunner::TOutcome&) {
        MergeFoundNames(g_, updated->Result.TagNames);
        Library().Modified = true;
        window_.FillList();
        window_.activateWindow();
        window_.FocusVolumeTree();
      });
}

// --- word lists ---

void TVolumeController::EditWordList(TSortedStrings& list, const QString& hint, const std::string& file) {
  std::vector<std::string> lines = list.Items();
  if (!TextEditor().Edit(hint + " - " + Q(file), lines)) return;
  std::erase(lines, std::string());
  ReplaceList(list, lines);
}

void TVolumeController::EditCategories() {
  EditWordList(g_.Lists.CategoriesList, Hint(window_.Command("tbCat")), g_.Lists.CategoriesFile);
}

void TVolumeController::EditLocations() {
  EditWordList(g_.Lists.LocationsList, Hint(window_.Command("tbLoc")), g_.Lists.LocationsFile);
}

void TVolumeController::OrganizeFavorites() {
  if (g_.Lists.FavoritesFile.empty() || !QFileInfo::exists(Q(g_.Lists.FavoritesFile))) {
    if (host_.Ask(g_.GetText("confCreateFav"), TMsgButtons::OKCancel, TMsgKind::Confirmation) != TMsgAnswer::OK) return;
    if (g_.Lists.FavoritesFile.empty()) g_.Lists.FavoritesFile = g_.DefaultListFile(0);
    try {
      WriteListFile(g_.Lists.FavoritesFile, g_.Lists.FavoritesList.Items());
    } catch (const std::exception&) {
      // Said below: reading the file that could not be made fails with why.
    }
  }
  std::vector<std::string> lines;
  try {
    lines = ReadListFile(g_.Lists.FavoritesFile);
  } catch (const std::exception& e) {
    // Editing an empty text in its place would empty the file on OK.
    window_.ShowError(Q(TextOf(e, g_.Messages())));
    return;
  }
  const QString hint = Hint(window_.Menu("miFavorites")->menuAction());
  if (!TextEditor().Edit(hint + " - " + Q(g_.Lists.FavoritesFile), lines)) return;
  std::erase(lines, std::string());
  ReplaceList(g_.Lists.FavoritesList, lines);
  // The file was read for the editor: the list now stands for it.
  g_.Lists.MarkLoaded(g_.Lists.FavoritesList);
  try {
    WriteListFile(g_.Lists.FavoritesFile, g_.Lists.FavoritesList.Items());
  } catch (const std::exception& e) {
    // The edited list stays in the menu; the user learns the file kept the old one.
    window_.ShowError(Q(TextOf(e, g_.Messages())));
  }
  window_.Libraries().RebuildFavoritesMenu();
}

}  // namespace tw
