// The main window's library commands and the long operations on the worker:
// new, open, reload, save, close, import a library, the start library, the
// Favorites and Reopen menus.
#include "core/LibraryFile.h"
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QActionGroup>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/FileFind.h"
#include "base/TextUtils.h"
#include "state/Commands.h"
#include "state/LibraryCommands.h"
#include "tags/TagClasses.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/LibraryViews.h"
#include "ui/Text.h"
#include "ui/WindowHost.h"
#include "ui/VolumeBrowser.h"
#include "ui/CollectionsPane.h"

namespace tw {

namespace {

const QString kCatalogFilter = QStringLiteral("Catalogs (*.TWL *.twl);;All Files (*)");
const QString kLibraryExtension = QStringLiteral("twl");

// The path of a node from the top (captions joined), to find it again after
// the library was busy.
QStringList NodePath(TFolderNode* node) {
  QStringList path;
  for (; node; node = node->Parent()) path.prepend(Q(node->Text));
  return path;
}

TFolderNode* NodeAt(TLibObj& lib, const QStringList& path) {
  TFolderNode* found = nullptr;
  for (const QString& caption : path) {
    TFolderNode* next = nullptr;
    const int count = found ? found->Count() : lib.Folders.TopCount();
    for (int i = 0; i < count && !next; ++i) {
      TFolderNode* child = found ? found->Item(i) : lib.Folders.Top(i);
      if (Q(child->Text) == caption) next = child;
    }
    if (!next) return found;
    found = next;
  }
  return found;
}

}  // namespace

// --- operations on the worker ---

bool TMainWindow::Idle() const { return !runner_->Running(); }
bool TMainWindow::OperationRunning() const { return runner_->Running(); }

bool TMainWindow::RunDetached(TWork work, TDone done) { return StartWork(std::move(work), std::move(done), true); }

bool TMainWindow::StartWork(TWork work, TDone done, bool browsable) {
  if (runner_->Running()) return false;
  // Work that leaves the library alone (a detached scan, a save) lets the
  // user go on browsing it; only the commands go off.
  browsable_ = browsable;
  // Commands go off at once, not when the worker's first report arrives.
  g_.Progress.SetRunning(true);
  const bool started = runner_->Start(std::move(work), [this, done = std::move(done)](const TOperationRunner::TOutcome& outcome) {
    g_.Progress.SetOperation(nullptr);
    browsable_ = false;
    host_.FlushLog();
    if (g_.Progress.Running()) g_.Progress.SetRunning(false);
    if (done) done(outcome);
    if (!outcome.Error.empty()) ShowError(Q(outcome.Error));
  });
  g_.Progress.SetOperation(runner_->Operation());
  return started;
}

bool TMainWindow::RunBusy(TWork work, TDone done) { return RunBusy(std::move(work), std::move(done), {}); }

bool TMainWindow::RunBusy(TWork work, TDone done, const std::function<void()>& before) {
  if (runner_->Running()) return false;
  // Where the user was, to find it again in what the operation leaves.
  QStringList selected = NodePath(SelectedFolderNode());
  QList<QStringList> expanded;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
    for (int row = 0; row < treeModel_->rowCount(parent); ++row) {
      const QModelIndex child = treeModel_->index(row, 0, parent);
      if (volumes_->Tree()->isExpanded(child)) {
        expanded.append(NodePath(treeModel_->Node(child)));
        walk(child);
      }
    }
  };
  walk({});
  if (before) before();
  TLibObj* lib = g_.Document.Library.get();
  lib->BeginBusy();
  return StartWork(std::move(work), [this, lib, done = std::move(done), selected, expanded](const TOperationRunner::TOutcome& outcome) {
    lib->EndBusy();
    // The done function may put another library in place of the one worked
    // on (a load that failed gives the previous one back).
    if (done) done(outcome);
    TLibObj& now = Library();
    for (const QStringList& path : expanded)
      if (TFolderNode* node = NodeAt(now, path); node && NodePath(node) == path)
        volumes_->Tree()->expand(treeModel_->IndexOf(node));
    if (!SelectedFolderNode() && !selected.isEmpty()) SelectFolderNode(NodeAt(now, selected));
  }, false);
}

void TMainWindow::StopOperation() {
  if (!runner_->Running()) return;
  g_.Progress.Stop();
}

void TMainWindow::ShowError(const QString& text) {
  host_.ShowMessage(S(text), TMsgKind::Error);
}

// --- library commands ---

void TMainWindow::ClearViews(bool collections) {
  TLibObj* old = g_.Document.Library.get();
  if (old) old->SetListener(nullptr);
  treeModel_->SetLibrary(nullptr);
  listModel_->SetFolder(nullptr);
  DetachCollections();
  (void)collections;
}

void TMainWindow::NewLibrary() { ReplaceWithEmptyLibrary(g_.Options.ConfirmNew, "confCreate"); }

void TMainWindow::ReplaceWithEmptyLibrary(bool confirm, const char* questionKey) {
  if (!SaveChangesFirst()) return;
  if (confirm && host_.Ask(g_.GetText(questionKey), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes)
    return;
  ClearViews(true);
  g_.Document.Reset(true);
  AttachLibrary();
  status_->MainBar()->SetText(0, Q(Library().FileName));
  for (TBar* bar : {volumes_->TreeBar(), volumes_->ListBar(), collections_->CountBar()}) {
    bar->SetText(0, {});
    bar->SetText(1, {});
  }
  for (TBar* bar : {volumes_->PathBar(), volumes_->LocationBar(), collections_->HeadBar()}) bar->SetText(0, {});
}

void TMainWindow::AttachLibrary() {
  g_.Document.Library->SetListener(views_.get());
  treeModel_->SetLibrary(g_.Document.Library.get());
  listModel_->SetFolder(nullptr);
  AttachCollections();
  UpdateInfoPanel();
  UpdateTitle();
}

void TMainWindow::UpdateTitle() {
  // While an operation changes the library, its name and mark belong to the
  // worker; the end of the busy period brings the title up to date.
  if (runner_->Running() && !browsable_) return;
  const TLibObj& lib = Library();
  QString name = lib.FileName.empty() ? Q(g_.GetText("infoUntitled")) : QPath(LastSourceComponent(lib.FileName));
  // "[*]" in a file name is no place for the mark.
  name.replace(QLatin1String("[*]"), QLatin1String("[*][*]"));
  setWindowTitle(name + QLatin1String("[*] - ") + property("caption").toString());
  setWindowModified(lib.Modified);
}

void TMainWindow::CloseLibrary() { ReplaceWithEmptyLibrary(g_.Options.ConfirmClose, "confClose"); }

void TMainWindow::LoadFile(const std::string& given, bool merge, bool confirm, bool addRecent) {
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
    RunBusy([lib = g_.Document.Library.get(), request](TOperation& op) { MergeCommand(*lib, request, op).Raise(); },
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
  RunBusy([staged, request](TOperation& op) { OpenCommand(*staged->Fresh, request, op).Raise(); },
  [this, file, addRecent, staged](const TOperationRunner::TOutcome& outcome) {
    const bool loaded = outcome.Error.empty() && !outcome.Canceled;
    if (loaded) {
      staged->Previous.reset();
      MergeLibraryLists(g_, Library());
    } else {
      ClearViews(true);
      g_.Document.Library = std::move(staged->Previous);
      AttachLibrary();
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
    ClearViews(true);
    staged->Previous = std::move(g_.Document.Library);
    g_.Document.Library = std::make_unique<TLibObj>(kLibraryVersion);
    staged->Fresh = g_.Document.Library.get();
    AttachLibrary();
  });
}

void TMainWindow::AfterLoad(const TOperationRunner::TOutcome&, const std::string&, bool merge) {
  status_->MainBar()->SetText(0, Q(Library().FileName));
  UpdateTitle();
  volumes_->TreeBar()->SetText(0, Q(Format(g_.GetText("infoVol"), {std::to_string(Library().VolumeCount)})));
  if (!SelectedFolderNode()) SelectFolderNode(Library().Folders.GetFirstNode());
  if (merge) volumes_->Tree()->setFocus();
}

void TMainWindow::OpenLibrary(const QString& file, bool reopen) {
  if (!SaveChangesFirst()) return;
  QString path = file;
  if (!reopen) {
    path = QFileDialog::getOpenFileName(this, {}, {}, kCatalogFilter);
    if (path.isEmpty()) return;
  }
  LoadFile(SPath(path), false, reopen, true);
}

void TMainWindow::ReloadLibrary() {
  if (Library().FileName.empty()) return;
  if (!SaveChangesFirst()) return;
  if (g_.Options.ConfirmReload &&
      host_.Ask(g_.GetText("confReload"), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes)
    return;
  // The library in memory stays until the file has been read again whole.
  LoadFile(Library().FileName, false, false, false);
}

bool TMainWindow::SaveTo(const std::string& file) {
  // The save only reads the library while the views go on reading it too;
  // what it changes (file name, totals, Modified) is applied here, on the
  // window's thread, once it has ended.
  bool ok = false;
  auto saved = std::make_shared<TSaveOutcome>();
  const bool started = RunDetached(
      [lib = g_.Document.Library.get(), lock = &g_.Document.Lock, file, saved](TOperation& op) {
        *saved = SaveCommand(*lib, {.File = file, .Lock = lock}, op);
        saved->Raise();
      },
      [this, &ok, saved](const TOperationRunner::TOutcome& outcome) {
        ok = outcome.Error.empty() && !outcome.Canceled;
        if (ok) Library().ApplySave(saved->Saved);
        status_->MainBar()->SetText(0, Q(Library().FileName));
        UpdateTitle();
      });
  if (!started) return false;
  runner_->Wait();
  return ok;
}

bool TMainWindow::SaveChangesFirst() {
  const TMsgAnswer answer = AskSaveChanges(g_, [this] { SaveLibrary(); });
  if (answer == TMsgAnswer::Cancel) return false;
  // Yes with the library still modified: the save failed or was not made,
  // and what would replace the library now would lose the changes.
  return !(answer == TMsgAnswer::Yes && g_.Options.ConfirmSaveChanges && Library().Modified);
}

bool TMainWindow::SaveBeforeClosing() {
  const bool named = !Library().FileName.empty();
  SaveLibrary();
  if (!Library().Modified) return true;
  // Save As was cancelled or failed: its error has been shown.
  if (!named) return false;
  // The save's error has been shown; another file may still take the
  // changes before the window closes.
  if (host_.Ask(g_.GetText("confSaveAs"), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes) return false;
  SaveLibraryAs();
  return !Library().Modified;
}

void TMainWindow::SaveLibrary() {
  if (!Library().FileName.empty()) SaveTo(Library().FileName);
  else SaveLibraryAs();
}

void TMainWindow::SaveLibraryAs(const QString& file) {
  QString path = file;
  if (path.isEmpty()) {
    QFileDialog dialog(this);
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

void TMainWindow::ImportLibrary(const QString& file) {
  if (!SaveChangesFirst()) return;
  QString path = file;
  if (path.isEmpty()) path = QFileDialog::getOpenFileName(this, {}, {}, kCatalogFilter);
  if (path.isEmpty()) return;
  LoadFile(SPath(path), true, true, false);
}

void TMainWindow::OpenStartLibrary(const QString& argument) {
  // The last library's name comes with the settings; the library object
  // itself starts without one.
  const std::string last = std::exchange(Library().FileName, std::string());
  UpdateTitle();
  // A file named on the command line is the only one tried: when it cannot
  // be read, the user is told why instead of finding another library open.
  const std::string file = !argument.isEmpty() ? AbsolutePath(SPath(argument)) : g_.Options.LoadLast ? last : std::string();
  if (file.empty()) return;
  // A file that is missing or cannot be read is refused as Open refuses it,
  // with its box and log line: the program starts with an empty library
  // without a name.
  LoadFile(file, false, false, false);
}

// --- favorites and recent files ---

void TMainWindow::RebuildReopenMenu() {
  QMenu* menu = Menu("miReopen");
  menu->clear();
  int i = 0;
  for (const std::string& file : g_.Layout.Recent) {
    QAction* a = menu->addAction(QString("&%1 %2").arg(++i).arg(Q(file)));
    a->setObjectName(QString("miReopen%1").arg(i));
    const QString path = QPath(file);
    connect(a, &QAction::triggered, this, [this, path] {
      if (Idle()) OpenLibrary(path, true);
    });
  }
  EnableCommands({"miReopen"}, !menu->actions().isEmpty() && !g_.Progress.Running());
}

void TMainWindow::RebuildFavoritesMenu() {
  QMenu* menu = Menu("miFavorites");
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
    connect(a, &QAction::triggered, this, [this, path] {
      if (Idle()) OpenLibrary(path, true);
    });
  }
}

void TMainWindow::ApplyLoadedSettings() {
  RebuildFavoritesMenu();
  pictures_.LoadCollectionImages();
  g_.LoadLayout();
  RebuildReopenMenu();
  RestoreWindowLayout();
  ApplyViewMarks();
}

}  // namespace tw
