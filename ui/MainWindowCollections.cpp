// The collections tree side of the main window: its view settings, its
// context menu and commands, drops from the other views, and how its
// selection and theirs follow each other.
#include <QAction>
#include <QDesktopServices>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTreeView>
#include <QUrl>
#include <algorithm>
#include <unordered_set>

#include "base/Error.h"
#include "base/TextUtils.h"
#include "ui/CollectionTreeModel.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/LibraryViews.h"
#include "ui/MainWindow.h"
#include "ui/MemoEditor.h"
#include "ui/ShortcutDispatcher.h"
#include "ui/Text.h"
#include "ui/WindowHost.h"
#include "ui/VolumeBrowser.h"
#include "ui/CollectionsPane.h"

namespace tw {

namespace {

// Lets only drags from the program's own views over the collections tree:
// the pointers they carry mean nothing coming from anywhere else. Owns
// nothing; filters the tree's viewport on the window's thread.
class TOwnDragsOnly : public QObject {
 public:
  // The window passed as parent owns the filter. The listed widgets are the only drag sources let
  // through, and they are compared by pointer.
  TOwnDragsOnly(std::vector<QObject*> sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

  // Only DragEnter, DragMove and Drop are examined; every other event goes on to the base class
  // untouched. A drag whose source widget is in the list returns false, so the viewport handles it
  // as usual. Qt reports a drag from another application with no source widget, so it matches none
  // of the listed views and is refused.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
      return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    if (std::find(sources_.begin(), sources_.end(), drop->source()) != sources_.end()) return false;
    // Unaccepted and consumed: on DragEnter this makes Qt show the drop as not allowed, and the
    // tree never sees the event.
    drop->ignore();
    return true;
  }

 private:
  std::vector<QObject*> sources_;
};

// Links to `entries` in the order of `listed` (the file list's rows);
// entries the list does not show come last, in the drag's order. One pass
// over the rows, not a search per entry.
std::vector<TColLink> LinksInListOrder(const std::vector<TLibFolderItem*>& entries,
                                       const std::vector<TLibFolderItem*>& listed, const std::string& caption) {
  // Example: entries {C, A, X} and listed rows {A, B, C} give dragged = {A, C, X}. The row pass
  // links A, then C. X is left in the set and is linked after them, giving A, C, X. Because the
  // set removes duplicates, an entry dragged twice is linked once.
  std::vector<TColLink> links;
  links.reserve(entries.size());
  std::unordered_set<const TLibFolderItem*> dragged(entries.begin(), entries.end());
  // The row pass stops as soon as every dragged entry has been found.
  for (size_t row = 0; row < listed.size() && !dragged.empty(); ++row)
    if (dragged.erase(listed[row]) > 0) links.push_back({listed[row]->Folder, listed[row], caption});
  // Entries that a row already linked were erased from the set, so none of them is linked twice
  // here.
  for (TLibFolderItem* entry : entries)
    if (dragged.count(entry)) links.push_back({entry->Folder, entry, caption});
  return links;
}

}  // namespace

// The model must be set on the tree before the selectionChanged connection at the end: setModel
// gives the tree a new selection model. Editability follows Idle(), so nodes cannot be renamed
// while an operation runs. Drops reach DropOnCollections through the model's DropHandler.
void TMainWindow::BuildCollections() {
  colModel_ = new TCollectionTreeModel(pictures_, this);
  colModel_->Editable = [this] { return Idle(); };
  colModel_->SetLibrary(g_.Document.Library.get());
  colModel_->DropHandler = [this](const QMimeData* data, TColNode* target) { return DropOnCollections(data, target); };
  views_->Add(colModel_);

  collections_->Tree()->setModel(colModel_);
  collections_->Tree()->setSelectionMode(QAbstractItemView::ExtendedSelection);
  collections_->Tree()->setSelectionBehavior(QAbstractItemView::SelectRows);
  collections_->Tree()->setAllColumnsShowFocus(true);
  // Editing starts from the edit key or a click on an already selected row; a double click does
  // not start it.
  collections_->Tree()->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  collections_->Tree()->setUniformRowHeights(true);
  collections_->Tree()->setDragEnabled(true);
  collections_->Tree()->setAcceptDrops(true);
  collections_->Tree()->setDragDropMode(QAbstractItemView::DragDrop);
  // A drop lands on the node under the pointer, never between two nodes.
  collections_->Tree()->setDragDropOverwriteMode(true);
  collections_->Tree()->setDefaultDropAction(Qt::CopyAction);
  collections_->Tree()->setContextMenuPolicy(Qt::CustomContextMenu);
  // Drag events reach the viewport, not the tree itself, so the filter goes there. The tree is in
  // the list, so moves within the collections tree still pass.
  collections_->Tree()->viewport()->installEventFilter(new TOwnDragsOnly({volumes_->Tree(), volumes_->Details(), volumes_->Icons(), collections_->Tree()}, this));

  // One dialog is reused by NewMemoItem and CollectionProperties; each of them calls Clear before
  // filling it.
  frmMemo_ = new TfrmMemo(g_.Registry(), this);

  // The commands must exist before the menu below looks them up by name.
  MakeCommands(CollectionCommandTable());

  auto* pmCol = new QMenu(this);
  pmCol->setObjectName("pmCol");
  menus_.insert("pmCol", pmCol);
  for (const char* name : {"miColProp", "miColAdd", "miColAddSub", "miColNewMemo", "miColRen", "miColDel", "miColRun"})
    pmCol->addAction(Command(QString::fromLatin1(name)));
  // The submenu and its action share the name "Node2" and are registered in menus_, so they can be
  // found by that name.
  QMenu* node = pmCol->addMenu(QStringLiteral("Node"));
  node->setObjectName("Node2");
  node->menuAction()->setObjectName("Node2");
  menus_.insert("Node2", node);
  for (const char* name : {"miColExpandOne", "miColCollapseOne", "miColExpandAll", "miColCollapseAll"})
    node->addAction(Command(QString::fromLatin1(name)));
  // Edits and Properties are enabled only when idle. Open Link depends only on the selected item
  // having a non-empty Url.
  shortcuts_->SetMenuRule(pmCol, [this] {
    const TColNode* selected = SelectedCollectionNode();
    const TLibColItem* item = selected ? selected->Data() : nullptr;
    EnableCommands({"miColAdd", "miColAddSub", "miColNewMemo", "miColRen", "miColDel"}, Idle());
    EnableCommands({"miColRun"}, item && !item->Url.empty());
    EnableCommands({"miColProp"}, Idle());
  });
  shortcuts_->AddContextMenu(collections_->Tree(), pmCol);

  // A right click on a row makes that row current and the only selected one, so the menu's
  // commands act on it. A click on empty space leaves the selection as it was.
  connect(collections_->Tree(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex at = collections_->Tree()->indexAt(pos);
    if (at.isValid())
      collections_->Tree()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowContextMenu(Menu("pmCol"), collections_->Tree(), pos);
  });
  connect(collections_->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { OnCollectionSelectionChanged(); });
}

// The model is given the document's current library again.
void TMainWindow::AttachCollections() { colModel_->SetLibrary(g_.Document.Library.get()); }

// With null the model shows no library until AttachCollections runs.
void TMainWindow::DetachCollections() { colModel_->SetLibrary(nullptr); }

// --- selection ---

TColNode* TMainWindow::SelectedCollectionNode() const {
  // Returns the current row if it is selected, otherwise the first fully selected row, and null
  // when nothing is selected.
  const QModelIndex current = collections_->Tree()->selectionModel()->currentIndex();
  if (current.isValid() && collections_->Tree()->selectionModel()->isSelected(current)) return colModel_->Node(current);
  const QModelIndexList rows = collections_->Tree()->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : colModel_->Node(rows.first());
}

// Returns the top-most selected nodes in tree order. Example: with A, its child A/B, and C
// selected, A/B is dropped because its ancestor A is selected, and the result is [A, C], sorted by
// AbsoluteIndex.
std::vector<TColNode*> TMainWindow::SelectedCollectionNodes() const {
  std::unordered_set<TColNode*> selected;
  for (const QModelIndex& index : collections_->Tree()->selectionModel()->selectedRows())
    if (TColNode* node = colModel_->Node(index)) selected.insert(node);
  std::vector<TColNode*> nodes;
  // A node below another selected one goes with that one.
  for (TColNode* node : selected) {
    bool below = false;
    for (TColNode* p = node->Parent(); p && !below; p = p->Parent()) below = selected.count(p) > 0;
    if (!below) nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(), [](TColNode* a, TColNode* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });
  return nodes;
}

void TMainWindow::SelectCollectionNode(TColNode* node) {
  // While this tree pushes its own selection to the other views (followingCollections_), requests
  // to move it are ignored, so those views cannot feed back into it.
  if (followingCollections_) return;
  const QModelIndex index = colModel_->IndexOf(node);
  if (!index.isValid()) return;
  QItemSelectionModel* selection = collections_->Tree()->selectionModel();
  // If the node is already current and the only selected row, the method returns without causing
  // another selectionChanged.
  if (selection->currentIndex() == index && selection->selectedRows() == QModelIndexList{index}) return;
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  collections_->Tree()->scrollTo(index);
}

void TMainWindow::OnCollectionSelectionChanged() {
  // During a drop the drop code sets the selection itself; nothing is trimmed or followed then,
  // which is why the drop paths call UpdateCollectionBars themselves.
  if (droppingOnCollections_) return;
  // Only siblings are selected together.
  QItemSelectionModel* selection = collections_->Tree()->selectionModel();
  const QModelIndex current = selection->currentIndex();
  // Rows whose parent differs from the current row's parent are collected. With no valid current
  // index, nothing is trimmed.
  QItemSelection strays;
  for (const QModelIndex& index : selection->selectedRows())
    if (current.isValid() && index.parent() != current.parent()) strays.select(index, index);
  if (!strays.isEmpty()) {
    // This deselect emits selectionChanged again, and the handler runs once more on the trimmed
    // selection. That is why this call returns here.
    selection->select(strays, QItemSelectionModel::Deselect);
    return;
  }
  TColNode* node = SelectedCollectionNode();
  if (TLibColItem* item = node ? node->Data() : nullptr) {
    // The flag resets when this block ends.
    QScopedValueRollback following(followingCollections_, true);
    // What the other views show already stays as it is: a selection of
    // several volume-tree nodes or rows that holds the target is kept.
    if (item->Folder && item->Folder->Node &&
        (SelectedFolderNode() != item->Folder->Node || listModel_->Folder() != item->Folder))
      SelectFolderNode(item->Folder->Node);
    // If the file is not in the list, the list's selection is cleared. If it is there but not
    // selected, it becomes the only selected row and is scrolled into view. If it is already
    // selected, possibly among others, the list's selection is left alone.
    if (item->Item) {
      QItemSelectionModel* rows = volumes_->Details()->selectionModel();
      const int row = listModel_->RowOf(item->Item);
      const QModelIndex at = row >= 0 ? listModel_->index(row, 0) : QModelIndex();
      if (!at.isValid()) {
        rows->clearSelection();
      } else if (!rows->isSelected(at)) {
        rows->clearSelection();
        rows->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ListView()->scrollTo(at);
      }
    }
  }
  UpdateCollectionBars();
}

void TMainWindow::UpdateCollectionBars() {
  // An operation is changing the library: the bars keep their texts.
  if (colModel_->Busy()) return;
  // The head bar repeats the volume view's location text. The count bar shows the number of
  // collections, for example Format(infoItems, {"12"}), next to the tree bar's second panel.
  collections_->HeadBar()->SetText(0, volumes_->LocationBar()->Text(0));
  collections_->CountBar()->SetText(0, Q(Format(g_.GetText("infoItems"), {std::to_string(Library().Collections.Count())})));
  collections_->CountBar()->SetText(1, volumes_->TreeBar()->Text(1));
}

// --- commands ---

void TMainWindow::NewCollection() {
  // The new collection becomes a sibling of the selected node. With nothing selected, the parent
  // is null.
  TColNode* selected = SelectedCollectionNode();
  NameNewCollection(
      colModel_->Add(selected ? selected->Parent() : nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol"))));
}

void TMainWindow::NewSubCollection() {
  // The new collection becomes a child of the selected node, or goes under a null parent when
  // nothing is selected.
  NameNewCollection(colModel_->Add(SelectedCollectionNode(), std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol"))));
}

void TMainWindow::NameNewCollection(TColNode* node) {
  SelectCollectionNode(node);
  UpdateCollectionBars();
  // The user names it straight away; Escape keeps the default caption.
  const QModelIndex index = colModel_->IndexOf(node);
  // A hidden tree gets no editor, and the node keeps its default caption.
  if (!index.isValid() || !collections_->Tree()->isVisible()) return;
  collections_->Tree()->scrollTo(index);
  collections_->Tree()->setFocus();
  collections_->Tree()->edit(index);
}

void TMainWindow::NewMemoItem() {
  // If the dialog is cancelled, nothing is added. Store writes the dialog's fields over the
  // default caption item, which then becomes a child of the selected node.
  frmMemo_->Clear(pictures_);
  if (frmMemo_->exec() != QDialog::Accepted) return;
  auto item = std::make_unique<TLibColItem>(g_.GetText("infoDefNewMemo"));
  frmMemo_->Store(*item);
  TColNode* node = colModel_->Add(SelectedCollectionNode(), std::move(item));
  SelectCollectionNode(node);
  UpdateCollectionBars();
}

// Volume, folder and archive links open the volume tree's properties, after selecting their folder
// node when it is known. File links open the file properties. Any other kind is edited in the memo
// dialog, loaded with the item's fields. On OK the fields are stored back, and ItemEdited tells
// the model the node changed.
void TMainWindow::CollectionProperties() {
  TColNode* node = SelectedCollectionNode();
  TLibColItem* item = node ? node->Data() : nullptr;
  if (!item) return;
  switch (item->Kind) {
    case ckVolume:
    case ckFolder:
    case ckArchive:
      if (item->Folder && item->Folder->Node) SelectFolderNode(item->Folder->Node);
      volumes_->Tree()->setFocus();
      TreeProperties();
      return;
    case ckFile:
      // On the row that following the selection selected.
      ListView()->setFocus();
      FileProperties(false);
      return;
    default:
      break;
  }
  frmMemo_->Clear(pictures_);
  frmMemo_->ed_url->setText(Q(item->Url));
  frmMemo_->edCaption->setText(Q(item->Caption));
  frmMemo_->memo->setPlainText(Q(item->Memo));
  frmMemo_->SetPicture(item->ImageIndex);
  if (frmMemo_->exec() != QDialog::Accepted) return;
  frmMemo_->Store(*item);
  colModel_->ItemEdited(node);
}

void TMainWindow::RenameCollectionItem() {
  // This is the same in-place edit that F2 or a click on a selected row starts. Nothing happens
  // when no node is selected.
  const QModelIndex index = colModel_->IndexOf(SelectedCollectionNode());
  if (index.isValid()) collections_->Tree()->edit(index);
}

void TMainWindow::DeleteCollectionItems() {
  // Only the top-most selected nodes are deleted, in tree order. The confirmation joins their
  // captions with "; ", for example "A; B".
  const std::vector<TColNode*> nodes = SelectedCollectionNodes();
  if (nodes.empty()) return;
  if (g_.Options.ConfirmDeleteCollection) {
    std::vector<std::string> captions;
    for (TColNode* node : nodes) captions.push_back(node->Text);
    if (host_.Ask(Format(g_.GetText("confDelete"), {JoinList(captions, "; ")}), TMsgButtons::YesNo,
                  TMsgKind::Confirmation) != TMsgAnswer::Yes)
      return;
  }
  for (TColNode* node : nodes) colModel_->Delete(node);
  UpdateCollectionBars();
}

void TMainWindow::OpenCollectionLink() {
  const TColNode* node = SelectedCollectionNode();
  const TLibColItem* item = node ? node->Data() : nullptr;
  if (!item || item->Url.empty()) return;
  // Opened by the desktop; a link that cannot be opened fails silently.
  QDesktopServices::openUrl(QUrl::fromUserInput(Q(item->Url)));
}

// how: 0 expands one level, 1 collapses one level, 2 expands all levels, and any other value
// collapses all levels.
void TMainWindow::ExpandCollectionNode(int how) {
  const QModelIndex index = colModel_->IndexOf(SelectedCollectionNode());
  if (!index.isValid()) return;
  switch (how) {
    case 0: collections_->Tree()->expand(index); break;
    case 1: collections_->Tree()->collapse(index); break;
    case 2: collections_->Tree()->expandRecursively(index); break;
    default: {
      // Children are collapsed depth-first before their parent, so no inner node stays expanded
      // when the node is opened again.
      std::function<void(const QModelIndex&)> collapse = [&](const QModelIndex& parent) {
        for (int row = 0; row < colModel_->rowCount(parent); ++row) collapse(colModel_->index(row, 0, parent));
        collections_->Tree()->collapse(parent);
      };
      collapse(index);
    }
  }
}

// Each selected volume-tree node becomes a folder link, with no file item and the default folder
// caption. All of them are added in one AddLinks call.
void TMainWindow::LinkVolumeTreeSelection(TColNode* parent) {
  std::vector<TColLink> links;
  for (TFolderNode* node : SelectedFolderNodes()) links.push_back({node->Data(), nullptr, g_.GetText("infoDefNewFol")});
  colModel_->AddLinks(parent, links);
}

// --- drops ---

bool TMainWindow::DropOnCollections(const QMimeData* data, TColNode* target) {
  // Nothing is dropped while an operation runs. The dropping flag covers every return below.
  if (!Idle()) return false;
  QScopedValueRollback dropping(droppingOnCollections_, true);
  TLibObj& lib = Library();

  if (data->hasFormat(QString::fromLatin1(kCollectionsMime))) {
    // A drag from within this tree moves one node: the focused one if it was dragged, otherwise
    // the first dragged node. If Move refuses, the drop fails.
    const std::vector<TColNode*> dragged = colModel_->DraggedCollections(data);
    if (dragged.empty()) return false;
    // The focused node moves, even when several are selected.
    TColNode* node = SelectedCollectionNode();
    if (std::find(dragged.begin(), dragged.end(), node) == dragged.end()) node = dragged.front();
    if (!colModel_->Move(node, target)) return false;
    // The target is expanded so the moved node can be seen.
    if (target) collections_->Tree()->expand(colModel_->IndexOf(target));
    SelectCollectionNode(node);
    UpdateCollectionBars();
    return true;
  }

  // A drag carrying folders is taken as a folder drag, and its file entries are not read.
  const std::vector<TFolderNode*> folders = colModel_->DraggedFolders(data);
  if (folders.empty()) {
    std::vector<quintptr> pointers = TCollectionTreeModel::EntryPointers(data);
    // Drags with at least DropOnWorkerFrom entries are resolved off the window's thread. The
    // top-level rule is checked first, so a refused drop starts no work.
    if (static_cast<int64_t>(pointers.size()) >= DropOnWorkerFrom) {
      if (!target && lib.Collections.TopCount() > 0) return false;
      return DropEntriesOnWorker(std::move(pointers), target);
    }
  }
  std::vector<TLibFolderItem*> entries = folders.empty() ? colModel_->DraggedEntries(data) : std::vector<TLibFolderItem*>();
  if (folders.empty() && entries.empty()) return false;
  // Links go onto a node, or start the tree.
  if (!target && lib.Collections.TopCount() > 0) return false;
  if (!target) target = colModel_->Add(nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol")));
  // All links in one change: the views hear of the drop once, however
  // many records it links.
  std::vector<TColLink> links;
  if (!folders.empty()) {
    const std::string caption = g_.GetText("infoDefNewFol");
    for (TFolderNode* node : folders) links.push_back({node->Data(), nullptr, caption});
    colModel_->AddLinks(target, links);
    // After the folder links are added, the volume tree's selection is set back to its primary
    // node alone.
    if (TFolderNode* primary = SelectedFolderNode())
      volumes_->Tree()->selectionModel()->select(treeModel_->IndexOf(primary),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    // File links follow the file list's row order.
    colModel_->AddLinks(target, LinksInListOrder(entries, ListedEntries(), g_.GetText("infoDefNewFile")));
  }
  SelectCollectionNode(target);
  // The library is marked changed.
  lib.Modified = true;
  UpdateCollectionBars();
  return true;
}

std::vector<TLibFolderItem*> TMainWindow::ListedEntries() const {
  // The list's items are copied as pointers in row order, so the worker needs no access to the
  // model.
  std::vector<TLibFolderItem*> listed;
  listed.reserve(static_cast<size_t>(listModel_->rowCount()));
  for (int row = 0; row < listModel_->rowCount(); ++row) listed.push_back(listModel_->Item(row));
  return listed;
}

bool TMainWindow::DropEntriesOnWorker(std::vector<quintptr> pointers, TColNode* target) {
  TLibObj* lib = &Library();
  // The worker reads the library only (nothing changes it before the done
  // step) and the list's order as it is now, never the list itself.
  auto prepared = std::make_shared<TPreparedLinks>();
  auto work = [lib, pointers = std::move(pointers), listed = ListedEntries(), caption = g_.GetText("infoDefNewFile"),
               prepared](TOperation& op) {
    // KnownEntries turns the raw pointers into entries of *lib. CheckStop lets a stop request end
    // the work before the links are prepared.
    std::vector<TColLink> links = LinksInListOrder(TCollectionTreeModel::KnownEntries(*lib, pointers), listed, caption);
    op.CheckStop();
    *prepared = PrepareCollectionLinks(std::move(links));
  };
  // The generation is taken before the work starts; the done step compares against it.
  const uint64_t generation = lib->Generation();
  auto done = [this, lib, target, generation, prepared](const TOperationRunner::TOutcome& outcome) {
    // Stopped or failed (the runner says so): nothing is linked.
    if (outcome.Canceled || !outcome.Error.empty()) return;
    // Nothing was removed meanwhile, so the target and the entries are
    // still there; otherwise the drop is void, as one from an old drag.
    if (lib != g_.Document.Library.get() || lib->Generation() != generation || prepared->Nodes.empty()) return;
    // The tree may have gained a top-level node while the work ran, so the empty-space rule is
    // checked again.
    if (!target && lib->Collections.TopCount() > 0) return;
    QScopedValueRollback dropping(droppingOnCollections_, true);
    TColNode* onto = target ? target : colModel_->Add(nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol")));
    colModel_->AddLinks(onto, *prepared);
    // The prepared result is handed to releaser_ once the links are added.
    releaser_.Release(std::move(*prepared));
    SelectCollectionNode(onto);
    lib->Modified = true;
    UpdateCollectionBars();
  };
  // The returned value says whether the work was started, not whether links were made.
  return RunDetached(std::move(work), std::move(done));
}

}  // namespace tw
