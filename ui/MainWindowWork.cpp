// The main window's long operations on the worker and the frame the feature
// controllers work in: the library attached to the views, the title, the
// bars about the library.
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

// --- the library in the views ---

void TMainWindow::ClearViews(bool collections) {
  TLibObj* old = g_.Document.Library.get();
  if (old) old->SetListener(nullptr);
  treeModel_->SetLibrary(nullptr);
  listModel_->SetFolder(nullptr);
  DetachCollections();
  (void)collections;
}

void TMainWindow::ShowLibraryName() { status_->MainBar()->SetText(0, Q(Library().FileName)); }

void TMainWindow::ShowVolumeCount() {
  volumes_->TreeBar()->SetText(0, Q(Format(g_.GetText("infoVol"), {std::to_string(Library().VolumeCount)})));
}

void TMainWindow::ClearBars() {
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

void TMainWindow::ApplyLoadedSettings() {
  libraryController_->RebuildFavoritesMenu();
  pictures_.LoadCollectionImages();
  g_.LoadLayout();
  libraryController_->RebuildReopenMenu();
  RestoreWindowLayout();
  ApplyViewMarks();
}

}  // namespace tw
