#include "ui/LibraryController.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "base/TextUtils.h"
#include "core/LibraryFile.h"
#include "state/Commands.h"
#include "state/LibraryCommands.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/WindowHost.h"

namespace tw {

namespace {

const QString kCatalogFilter = QStringLiteral("Catalogs (*.TWL *.twl);;All Files (*)");
const QString kLibraryExtension = QStringLiteral("twl");

}  // namespace

TLibraryController::TLibraryController(TMainWindow& window, TGlobalData& g, TWindowHost& host)
    : window_(window), g_(g), host_(host) {}

TLibObj& TLibraryController::Library() { return *g_.Document.Library; }

// --- new and close ---

void TLibraryController::New() { ReplaceWithEmptyLibrary(g_.Options.ConfirmNew, "confCreate"); }

void TLibraryController::Close() { ReplaceWithEmptyLibrary(g_.Options.ConfirmClose, "confClose"); }

void TLibraryController::ReplaceWithEmptyLibrary(bool confirm, const char* questionKey) {
  if (!SaveChangesFirst()) return;
  if (confirm && host_.Ask(g_.GetText(questionKey), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes)
    return;
  window_.ClearViews(true);
  g_.Document.Reset(true);
  window_.AttachLibrary();
  window_.ShowLibraryName();
  window_.ClearBars();
}

// --- loading ---

void TLibraryController::LoadFile(const std::string& given, bool merge, bool confirm, bool addRecent) {
  // The questions come before the views let go of the library.
  if (confirm && host_.Ask(OpenQuestion(given, merge, g_.Messages()), TMsgButtons::OKCancel,
                           TMsgKind::Confirmation) != TMsgAnswer::OK)
    return;
  if (const std::string missing = MissingLibraryText(given, g_.Messages()); !missing.empty()) {
    // Named as the user or the settings gave it, in the box and in the log.
    g_.AddMessage(missing);
    host_.ShowMessage(missing, TMsgKind::Error);
    return;
  }
  // The library's file name goes into the settings (last library, Reopen):
  // it must name the file from whatever folder the program starts in.
  const TOpenRequest request{.File = AbsolutePath(given), .SortVolumes = g_.Options.SortVolumes};
  const std::string& file = request.File;
  if (merge) {
    // A merge that fails takes back what it added.
    window_.RunBusy([lib = g_.Document.Library.get(), request](TOperation& op) { MergeCommand(*lib, request, op).Raise(); },
    [this, file](const TOperationRunner::TOutcome& outcome) {
      if (outcome.Error.empty() && !outcome.Canceled) MergeLibraryLists(g_, Library());
      AfterLoad(outcome, file, true);
    });
    return;
  }
  // The file is read into a library of its own, which takes the place of
  // the open one only when the whole file was read: a damaged or stopped
  // load never leaves a part of a library that Save would write over the
  // whole file.
  struct TStaged {
    std::unique_ptr<TLibObj> Previous;
    TLibObj* Fresh = nullptr;
  };
  auto staged = std::make_shared<TStaged>();
  window_.RunBusy([staged, request](TOperation& op) { OpenCommand(*staged->Fresh, request, op).Raise(); },
  [this, file, addRecent, staged](const TOperationRunner::TOutcome& outcome) {
    const bool loaded = outcome.Error.empty() && !outcome.Canceled;
    if (loaded) {
      staged->Previous.reset();
      MergeLibraryLists(g_, Library());
    } else {
      window_.ClearViews(true);
      g_.Document.Library = std::move(staged->Previous);
      window_.AttachLibrary();
      // What a stopped load read is dropped with the rest.
      if (outcome.Canceled) g_.AddMessage(Format(g_.GetText("msgsLoadFailed"), {file}));
    }
    AfterLoad(outcome, file, false);
    if (loaded && addRecent) {
      g_.AddRecentFile(file);
      RebuildReopenMenu();
    }
  },
  [this, staged] {
    window_.ClearViews(true);
    staged->Previous = std::move(g_.Document.Library);
    g_.Document.Library = std::make_unique<TLibObj>(kLibraryVersion);
    staged->Fresh = g_.Document.Library.get();
    window_.AttachLibrary();
  });
}

void TLibraryController::AfterLoad(const TOperationRunner::TOutcome&, const std::string&, bool merge) {
  window_.ShowLibraryName();
  window_.UpdateTitle();
  window_.ShowVolumeCount();
  if (!window_.SelectedFolderNode()) window_.SelectFolderNode(Library().Folders.GetFirstNode());
  if (merge) window_.FocusVolumeTree();
}

void TLibraryController::Open(const QString& file, bool reopen) {
  if (!SaveChangesFirst()) return;
  QString path = file;
  if (!reopen) {
    path = QFileDialog::getOpenFileName(&window_, {}, {}, kCatalogFilter);
    if (path.isEmpty()) return;
  }
  LoadFile(SPath(path), false, reopen, true);
}

void TLibraryController::Reload() {
  if (Library().FileName.empty()) return;
  if (!SaveChangesFirst()) return;
  if (g_.Options.ConfirmReload &&
      host_.Ask(g_.GetText("confReload"), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes)
    return;
  // The library in memory stays until the file has been read again whole.
  LoadFile(Library().FileName, false, false, false);
}

void TLibraryController::Import(const QString& file) {
  if (!SaveChangesFirst()) return;
  QString path = file;
  if (path.isEmpty()) path = QFileDialog::getOpenFileName(&window_, {}, {}, kCatalogFilter);
  if (path.isEmpty()) return;
  LoadFile(SPath(path), true, true, false);
}

void TLibraryController::OpenStart(const QString& argument) {
  // The last library's name comes with the settings; the library object
  // itself starts without one.
  const std::string last = std::exchange(Library().FileName, std::string());
  window_.UpdateTitle();
  // A file named on the command line is the only one tried: when it cannot
  // be read, the user is told why instead of finding another library open.
  const std::string file = !argument.isEmpty() ? AbsolutePath(SPath(argument)) : g_.Options.LoadLast ? last : std::string();
  if (file.empty()) return;
  // A file that is missing or cannot be read is refused as Open refuses it,
  // with its box and log line: the program starts with an empty library
  // without a name.
  LoadFile(file, false, false, false);
}

// --- saving ---

bool TLibraryController::SaveTo(const std::string& file) {
  // The save only reads the library while the views go on reading it too;
  // what it changes (file name, totals, Modified) is applied here, on the
  // window's thread, once it has ended.
  bool ok = false;
  auto saved = std::make_shared<TSaveOutcome>();
  const bool started = window_.RunDetached(
      [lib = g_.Document.Library.get(), lock = &g_.Document.Lock, file, saved](TOperation& op) {
        *saved = SaveCommand(*lib, {.File = file, .Lock = lock}, op);
        saved->Raise();
      },
      [this, &ok, saved](const TOperationRunner::TOutcome& outcome) {
        ok = outcome.Error.empty() && !outcome.Canceled;
        if (ok) Library().ApplySave(saved->Saved);
        window_.ShowLibraryName();
        window_.UpdateTitle();
      });
  if (!started) return false;
  window_.Runner().Wait();
  return ok;
}

bool TLibraryController::SaveChangesFirst() {
  const TMsgAnswer answer = AskSaveChanges(g_, [this] { Save(); });
  if (answer == TMsgAnswer::Cancel) return false;
  // Yes with the library still modified: the save failed or was not made,
  // and what would replace the library now would lose the changes.
  return !(answer == TMsgAnswer::Yes && g_.Options.ConfirmSaveChanges && Library().Modified);
}

bool TLibraryController::SaveBeforeClosing() {
  const bool named = !Library().FileName.empty();
  Save();
  if (!Library().Modified) return true;
  // Save As was cancelled or failed: its error has been shown.
  if (!named) return false;
  // The save's error has been shown; another file may still take the
  // changes before the window closes.
  if (host_.Ask(g_.GetText("confSaveAs"), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes) return false;
  SaveAs();
  return !Library().Modified;
}

void TLibraryController::Save() {
  if (!Library().FileName.empty()) SaveTo(Library().FileName);
  else SaveAs();
}

void TLibraryController::SaveAs(const QString& file) {
  QString path = file;
  if (path.isEmpty()) {
    QFileDialog dialog(&window_);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(kCatalogFilter);
    // The dialog adds the extension before its overwrite prompt looks.
    dialog.setDefaultSuffix(kLibraryExtension);
    // A copy of a library is mostly kept beside it.
    if (!Library().FileName.empty()) dialog.setDirectory(QFileInfo(QPath(Library().FileName)).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().first();
  }
  // A name without an extension is a library all the same; Open lists it
  // only with one.
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + kLibraryExtension;
  const std::string target = AbsolutePath(SPath(path));
  if (SaveTo(target)) {
    g_.AddRecentFile(target);
    RebuildReopenMenu();
  }
}

// --- favorites and recent files ---

void TLibraryController::AddFavorite() {
  if (Library().FileName.empty()) return;
  try {
    g_.AddFavorite();
  } catch (const std::exception& e) {
    window_.ShowError(Q(TextOf(e, g_.Messages())));
  }
  RebuildFavoritesMenu();
}

void TLibraryController::RebuildReopenMenu() {
  QMenu* menu = window_.Menu("miReopen");
  menu->clear();
  int i = 0;
  for (const std::string& file : g_.Layout.Recent) {
    QAction* a = menu->addAction(QString("&%1 %2").arg(++i).arg(Q(file)));
    a->setObjectName(QString("miReopen%1").arg(i));
    const QString path = QPath(file);
    QObject::connect(a, &QAction::triggered, &window_, [this, path] {
      if (window_.Idle()) Open(path, true);
    });
  }
  window_.EnableCommands({"miReopen"}, !menu->actions().isEmpty() && !g_.Progress.Running());
}

void TLibraryController::RebuildFavoritesMenu() {
  QMenu* menu = window_.Menu("miFavorites");
  const QList<QAction*> all = menu->actions();
  for (qsizetype i = 3; i < all.size(); ++i) {
    menu->removeAction(all[i]);
    all[i]->deleteLater();
  }
  const std::vector<TFavoriteEntry> entries = g_.Lists.FavoritesMenu();
  if (!entries.empty()) menu->addSeparator();
  for (const TFavoriteEntry& entry : entries) {
    QAction* a = menu->addAction(Q(entry.Caption));
    a->setToolTip(Q(entry.Hint));
    const QString path = QPath(entry.Hint);
    if (path.isEmpty()) continue;
    QObject::connect(a, &QAction::triggered, &window_, [this, path] {
      if (window_.Idle()) Open(path, true);
    });
  }
}

}  // namespace tw
