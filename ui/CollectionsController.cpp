/*
 * Connects the collections tree to the main window. It builds the tree model over the current
 * library, sets up the pane's tree view for editing and drag and drop, and carries out the
 * collection commands through that model. Selection flows both ways: choosing a collection node
 * selects its folder in the volume tree and its entry in the file list, with followingCollections_
 * keeping those views from leading back. Drops are sorted in a fixed order: collection nodes are
 * moved, and volume-tree nodes or file-list entries become links. A large drop of entries is
 * prepared on the worker and put in by a done step, but only if the library's generation has not
 * changed.
 */
#include "ui/CollectionsController.h"

#include <QDesktopServices>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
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
#include "ui/CollectionsPane.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/MainWindow.h"
#include "ui/MemoEditor.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"
#include "ui/WindowHost.h"

namespace tw {

namespace {

// Lets only drags from the program's own views over the collections tree:
// the pointers they carry mean nothing coming from anywhere else. Owns
// nothing; filters the tree's viewport on the window's thread.
class TOwnDragsOnly : public QObject {
 public:
  // The list of sources is fixed here, so a view created later is not in it and its drags are
  // refused.
  TOwnDragsOnly(std::vector<QObject*> sources, QObject* parent) : QObject(parent), sources_(std::move(sources)) {}

  // Events other than drags pass through unchanged. Returning false for a listed source lets the
  // viewport handle the drag as usual. Any other source, such as a drag from another application,
  // is ignored and the event consumed, so the tree never sees it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
      return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    if (std::find(sources_.begin(), sources_.end(), drop->source()) != sources_.end()) return false;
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
  std::vector<TColLink> links;
  links.reserve(entries.size());
  // Entries not yet placed. The set makes each row's test a single lookup. For example, entries
  // {C, A, X} over rows {A, B, C} give links A, C, X.
  std::unordered_set<const TLibFolderItem*> dragged(entries.begin(), entries.end());
  // The loop stops once every dragged entry has been found, so a small drag over a long list ends
  // early.
  for (size_t row = 0; row < listed.size() && !dragged.empty(); ++row)
    if (dragged.erase(listed[row]) > 0) links.push_back({listed[row]->Folder, listed[row], caption});
  // Whatever is left in the set was not in the list, and it keeps the drag's order.
  for (TLibFolderItem* entry : entries)
    if (dragged.count(entry)) links.push_back({entry->Folder, entry, caption});
  return links;
}

}  // namespace

TCollectionsController::TCollectionsController(TMainWindow& window, TWindowHost& host, TCollectionsPane& pane,
                                               TVolumeBrowser& volumes, TFolderTreeModel& folders, TFileListModel& list)
    : window_(window),
      g_(window.Globals()),
      host_(host),
      pane_(pane),
      volumes_(volumes),
      folders_(folders),
      list_(list) {
  // The model is a child of the window, so the window deletes it. Captions can be edited only
  // while the window is idle.
  model_ = new TCollectionTreeModel(window_.Pictures(), &window_);
  model_->Editable = [this] { return window_.Idle(); };
  model_->SetLibrary(g_.Document.Library.get());
  // Every drop the model accepts is decided here, because a drop also involves the volume
  // browser's views.
  model_->DropHandler = [this](const QMimeData* data, TColNode* target) { return DropOnCollections(data, target); };
  window_.AddLibraryView(model_);
  SetUpTree();
  frmMemo_ = new TfrmMemo(g_.Registry(), &window_);
  // The window is the connection's context, so the connection ends when the window goes.
  QObject::connect(pane_.Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, &window_,
                   [this] { OnCollectionSelectionChanged(); });
}

void TCollectionsController::SetUpTree() {
  QTreeView* tree = pane_.Tree();
  tree->setModel(model_);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setAllColumnsShowFocus(true);
  tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tree->setUniformRowHeights(true);
  tree->setDragEnabled(true);
  tree->setAcceptDrops(true);
  tree->setDragDropMode(QAbstractItemView::DragDrop);
  // A drop lands on the node under the pointer, never between two nodes.
  tree->setDragDropOverwriteMode(true);
  // With a copy, the view does not remove the dragged rows after the drop; moves are made through
  // the model's Move instead.
  tree->setDefaultDropAction(Qt::CopyAction);
  tree->setContextMenuPolicy(Qt::CustomContextMenu);
  // Only the volume browser's three views and this tree may drag here, because the pointers they
  // carry are read back as nodes and entries of this process.
  tree->viewport()->installEventFilter(
      new TOwnDragsOnly({volumes_.Tree(), volumes_.Details(), volumes_.Icons(), tree}, &window_));
}

void TCollectionsController::Attach() { model_->SetLibrary(g_.Document.Library.get()); }

void TCollectionsController::Detach() { model_->SetLibrary(nullptr); }

// Dereferenced without a check, so callers need a library attached.
TLibObj& TCollectionsController::Library() const { return *g_.Document.Library; }

// --- selection ---

TColNode* TCollectionsController::SelectedCollectionNode() const {
  // The current node is used when it is selected; otherwise the first selected row is used. The
  // result is nullptr when nothing is selected.
  const QModelIndex current = pane_.Tree()->selectionModel()->currentIndex();
  if (current.isValid() && pane_.Tree()->selectionModel()->isSelected(current)) return model_->Node(current);
  const QModelIndexList rows = pane_.Tree()->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : model_->Node(rows.first());
}

std::vector<TColNode*> TCollectionsController::SelectedCollectionNodes() const {
  // A set, so the ancestor test below is one lookup per level.
  std::unordered_set<TColNode*> selected;
  for (const QModelIndex& index : pane_.Tree()->selectionModel()->selectedRows())
    if (TColNode* node = model_->Node(index)) selected.insert(node);
  std::vector<TColNode*> nodes;
  // A node below another selected one goes with that one.
  for (TColNode* node : selected) {
    bool below = false;
    // Walks up to the root. A node with any selected ancestor is left out, since that ancestor
    // takes it along. For example, selecting A and A/B/C yields only A.
    for (TColNode* p = node->Parent(); p && !below; p = p->Parent()) below = selected.count(p) > 0;
    if (!below) nodes.push_back(node);
  }
  // The set's order is arbitrary; sorting by AbsoluteIndex makes the result independent of it.
  std::sort(nodes.begin(), nodes.end(), [](TColNode* a, TColNode* b) { return a->AbsoluteIndex() < b->AbsoluteIndex(); });
  return nodes;
}

void TCollectionsController::SelectCollectionNode(TColNode* node) {
  // The other views are being led by this tree, so a call back from them is ignored and the
  // selection does not bounce between views.
  if (followingCollections_) return;
  const QModelIndex index = model_->IndexOf(node);
  // A nullptr or a node the model does not hold gives an invalid index, and nothing happens.
  if (!index.isValid()) return;
  QItemSelectionModel* selection = pane_.Tree()->selectionModel();
  // If the node is already the only selected row and the current one, nothing is set, so
  // selectionChanged is not fired again.
  if (selection->currentIndex() == index && selection->selectedRows() == QModelIndexList{index}) return;
  selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  pane_.Tree()->scrollTo(index);
}

void TCollectionsController::OnCollectionSelectionChanged() {
  if (droppingOnCollections_) return;
  // Only siblings are selected together.
  QItemSelectionModel* selection = pane_.Tree()->selectionModel();
  const QModelIndex current = selection->currentIndex();
  QItemSelection strays;
  for (const QModelIndex& index : selection->selectedRows())
    if (current.isValid() && index.parent() != current.parent()) strays.select(index, index);
  if (!strays.isEmpty()) {
    // Deselecting fires selectionChanged again, and that nested call does the following and
    // updates the bars, so this call returns.
    selection->select(strays, QItemSelectionModel::Deselect);
    return;
  }
  TColNode* node = SelectedCollectionNode();
  if (TLibColItem* item = node ? node->Data() : nullptr) {
    // Set for this block only, and restored when it is left, early returns included.
    QScopedValueRollback following(followingCollections_, true);
    // What the other views show already stays as it is: a selection of
    // several volume-tree nodes or rows that holds the target is kept.
    if (item->Folder && item->Folder->Node &&
        (window_.SelectedFolderNode() != item->Folder->Node || list_.Folder() != item->Folder))
      window_.SelectFolderNode(item->Folder->Node);
    if (item->Item) {
      QItemSelectionModel* rows = volumes_.Details()->selectionModel();
      const int row = list_.RowOf(item->Item);
      const QModelIndex at = row >= 0 ? list_.index(row, 0) : QModelIndex();
      // The linked entry is not among the list's rows, so the list shows no selection at all.
      if (!at.isValid()) {
        rows->clearSelection();
      } else if (!rows->isSelected(at)) {
        rows->clearSelection();
        rows->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        window_.ListView()->scrollTo(at);
      }
    }
  }
  UpdateCollectionBars();
}

void TCollectionsController::UpdateCollectionBars() {
  // An operation is changing the library: the bars keep their texts.
  if (model_->Busy()) return;
  // The head bar repeats the volume browser's location text. The count bar shows the number of
  // collection items and the tree bar's second field.
  pane_.HeadBar()->SetText(0, volumes_.LocationBar()->Text(0));
  pane_.CountBar()->SetText(0, Q(Format(g_.GetText("infoItems"), {std::to_string(Library().Collections.Count())})));
  pane_.CountBar()->SetText(1, volumes_.TreeBar()->Text(1));
}

// --- commands ---

void TCollectionsController::NewCollection() {
  // A sibling of the selected node, or a new top-level node when nothing is selected.
  TColNode* selected = SelectedCollectionNode();
  NameNewCollection(
      model_->Add(selected ? selected->Parent() : nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol"))));
}

void TCollectionsController::NewSubCollection() {
  // When nothing is selected, the parent is nullptr and the collection becomes a top-level node.
  NameNewCollection(model_->Add(SelectedCollectionNode(), std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol"))));
}

void TCollectionsController::NameNewCollection(TColNode* node) {
  SelectCollectionNode(node);
  UpdateCollectionBars();
  // The user names it straight away; Escape keeps the default caption.
  const QModelIndex index = model_->IndexOf(node);
  // A hidden tree cannot open an editor; the node is still selected and the bars updated.
  if (!index.isValid() || !pane_.Tree()->isVisible()) return;
  pane_.Tree()->scrollTo(index);
  pane_.Tree()->setFocus();
  pane_.Tree()->edit(index);
}

void TCollectionsController::NewMemoItem() {
  frmMemo_->Clear(window_.Pictures());
  // If the dialog is cancelled, nothing is added.
  if (frmMemo_->exec() != QDialog::Accepted) return;
  auto item = std::make_unique<TLibColItem>(g_.GetText("infoDefNewMemo"));
  frmMemo_->Store(*item);
  // Goes below the selected node, or at the top level when none is selected.
  TColNode* node = model_->Add(SelectedCollectionNode(), std::move(item));
  SelectCollectionNode(node);
  UpdateCollectionBars();
}

void TCollectionsController::CollectionProperties() {
  TColNode* node = SelectedCollectionNode();
  TLibColItem* item = node ? node->Data() : nullptr;
  if (!item) return;
  // Links to volume-tree records and to file entries open their targets' properties; every other
  // kind is edited in the memo dialog.
  switch (item->Kind) {
    case ckVolume:
    case ckFolder:
    case ckArchive:
      if (item->Folder && item->Folder->Node) window_.SelectFolderNode(item->Folder->Node);
      volumes_.Tree()->setFocus();
      window_.TreeProperties();
      return;
    case ckFile:
      // On the row that following the selection selected.
      window_.ListView()->setFocus();
      window_.FileProperties(false);
      return;
    default:
      break;
  }
  // The dialog is filled from the item. Only Accepted stores the values back and refreshes the
  // node; anything else leaves the item untouched.
  frmMemo_->Clear(window_.Pictures());
  frmMemo_->ed_url->setText(Q(item->Url));
  frmMemo_->edCaption->setText(Q(item->Caption));
  frmMemo_->memo->setPlainText(Q(item->Memo));
  frmMemo_->SetPicture(item->ImageIndex);
  if (frmMemo_->exec() != QDialog::Accepted) return;
  frmMemo_->Store(*item);
  model_->ItemEdited(node);
}

void TCollectionsController::RenameCollectionItem() {
  const QModelIndex index = model_->IndexOf(SelectedCollectionNode());
  if (index.isValid()) pane_.Tree()->edit(index);
}

void TCollectionsController::DeleteCollectionItems() {
  const std::vector<TColNode*> nodes = SelectedCollectionNodes();
  if (nodes.empty()) return;
  // All captions are shown in one question, joined by "; ".
  if (g_.Options.ConfirmDeleteCollection) {
    std::vector<std::string> captions;
    for (TColNode* node : nodes) captions.push_back(node->Text);
    if (host_.Ask(Format(g_.GetText("confDelete"), {JoinList(captions, "; ")}), TMsgButtons::YesNo,
                  TMsgKind::Confirmation) != TMsgAnswer::Yes)
      return;
  }
  // Only the topmost selected nodes are deleted, so no node is reached after its ancestor has
  // already taken it away.
  for (TColNode* node : nodes) model_->Delete(node);
  UpdateCollectionBars();
}

void TCollectionsController::OpenCollectionLink() {
  const TColNode* node = SelectedCollectionNode();
  const TLibColItem* item = node ? node->Data() : nullptr;
  if (!item || item->Url.empty()) return;
  // Opened by the desktop; a link that cannot be opened fails silently.
  QDesktopServices::openUrl(QUrl::fromUserInput(Q(item->Url)));
}

void TCollectionsController::ExpandCollectionNode(int how) {
  const QModelIndex index = model_->IndexOf(SelectedCollectionNode());
  if (!index.isValid()) return;
  // 0 expands, 1 collapses, 2 expands the whole subtree, and any other value collapses the node
  // and every node below it.
  switch (how) {
    case 0: pane_.Tree()->expand(index); break;
    case 1: pane_.Tree()->collapse(index); break;
    case 2: pane_.Tree()->expandRecursively(index); break;
    default: {
      // Children are collapsed first, then the node itself, so every level is left collapsed. The
      // recursion goes as deep as the subtree.
      std::function<void(const QModelIndex&)> collapse = [&](const QModelIndex& parent) {
        for (int row = 0; row < model_->rowCount(parent); ++row) collapse(model_->index(row, 0, parent));
        pane_.Tree()->collapse(parent);
      };
      collapse(index);
    }
  }
}

void TCollectionsController::LinkVolumeTreeSelection(TColNode* parent) {
  std::vector<TColLink> links;
  // Each selected volume-tree node becomes a link with the default folder caption, and all go in
  // through one AddLinks call.
  for (TFolderNode* node : window_.SelectedFolderNodes())
    links.push_back({node->Data(), nullptr, g_.GetText("infoDefNewFol")});
  model_->AddLinks(parent, links);
}

// --- drops ---

bool TCollectionsController::DropOnCollections(const QMimeData* data, TColNode* target) {
  // Refused while an operation runs, since the library may be in use on the worker.
  if (!window_.Idle()) return false;
  QScopedValueRollback dropping(droppingOnCollections_, true);
  TLibObj& lib = Library();

  if (data->hasFormat(QString::fromLatin1(kCollectionsMime))) {
    const std::vector<TColNode*> dragged = model_->DraggedCollections(data);
    if (dragged.empty()) return false;
    // The focused node moves, even when several are selected.
    TColNode* node = SelectedCollectionNode();
    // The focused node moves if it is among the dragged ones; otherwise the first dragged node
    // moves. Only that one node moves.
    if (std::find(dragged.begin(), dragged.end(), node) == dragged.end()) node = dragged.front();
    // If Move refuses, the tree is left unchanged and the drop fails.
    if (!model_->Move(node, target)) return false;
    // The target is expanded so that the moved node shows.
    if (target) pane_.Tree()->expand(model_->IndexOf(target));
    SelectCollectionNode(node);
    UpdateCollectionBars();
    return true;
  }

  // Volume-tree nodes come first: when a drag carries any, file entries are not looked at.
  const std::vector<TFolderNode*> folders = model_->DraggedFolders(data);
  if (folders.empty()) {
    std::vector<quintptr> pointers = TCollectionTreeModel::EntryPointers(data);
    // Only the carried numbers are counted, before any check. At DropOnWorkerFrom or more (5000 by
    // default), checking and preparing move to the worker: 4999 entries are linked here, 5000 on
    // the worker.
    if (static_cast<int64_t>(pointers.size()) >= DropOnWorkerFrom) {
      // Empty space accepts links only while the tree has no top-level node, the same rule as
      // below.
      if (!target && lib.Collections.TopCount() > 0) return false;
      return DropEntriesOnWorker(std::move(pointers), target);
    }
  }
  std::vector<TLibFolderItem*> entries = folders.empty() ? model_->DraggedEntries(data) : std::vector<TLibFolderItem*>();
  if (folders.empty() && entries.empty()) return false;
  // Links go onto a node, or start the tree.
  if (!target && lib.Collections.TopCount() > 0) return false;
  // A drop on the empty space of an empty tree first makes a default top-level collection to hold
  // the links.
  if (!target) target = model_->Add(nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol")));
  // All links in one change: the views hear of the drop once, however
  // many records it links.
  std::vector<TColLink> links;
  if (!folders.empty()) {
    const std::string caption = g_.GetText("infoDefNewFol");
    for (TFolderNode* node : folders) links.push_back({node->Data(), nullptr, caption});
    model_->AddLinks(target, links);
    // After the links are added, the volume tree's selection is cut down to its primary node;
    // ClearAndSelect leaves only that row selected.
    if (TFolderNode* primary = window_.SelectedFolderNode())
      volumes_.Tree()->selectionModel()->select(folders_.IndexOf(primary),
                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  } else {
    // File entries are linked in the file list's row order, with unlisted ones last.
    model_->AddLinks(target, LinksInListOrder(entries, window_.ListItems(), g_.GetText("infoDefNewFile")));
  }
  SelectCollectionNode(target);
  lib.Modified = true;
  UpdateCollectionBars();
  return true;
}

bool TCollectionsController::DropEntriesOnWorker(std::vector<quintptr> pointers, TColNode* target) {
  // A raw pointer: the done step compares it with the current library before using it.
  TLibObj* lib = &Library();
  // The worker reads the library only (nothing changes it before the done
  // step) and the list's order as it is now, never the list itself.
  auto prepared = std::make_shared<TPreparedLinks>();
  // The row pointers, caption and numbers are copied into the task, so the worker never reads the
  // window's views.
  auto work = [lib, pointers = std::move(pointers), listed = window_.ListItems(), caption = g_.GetText("infoDefNewFile"),
               prepared](TOperation& op) {
    std::vector<TColLink> links = LinksInListOrder(TCollectionTreeModel::KnownEntries(*lib, pointers), listed, caption);
    // A stop request can end the work here, before the links are prepared.
    op.CheckStop();
    *prepared = PrepareCollectionLinks(std::move(links));
  };
  // Read on this thread before the work is queued; it is the baseline the done step compares
  // against.
  const uint64_t generation = lib->Generation();
  auto done = [this, lib, target, generation, prepared](const TOperationRunner::TOutcome& outcome) {
    // Stopped or failed (the runner says so): nothing is linked.
    if (outcome.Canceled || !outcome.Error.empty()) return;
    // Nothing was removed meanwhile, so the target and the entries are
    // still there; otherwise the drop is void, as one from an old drag.
    if (lib != g_.Document.Library.get() || lib->Generation() != generation || prepared->Nodes.empty()) return;
    // The tree may have gained a top-level node in the meantime; empty space then accepts nothing,
    // as in DropOnCollections.
    if (!target && lib->Collections.TopCount() > 0) return;
    QScopedValueRollback dropping(droppingOnCollections_, true);
    // The default collection is made only after every check has passed, so a void drop leaves no
    // empty collection behind.
    TColNode* onto = target ? target : model_->Add(nullptr, std::make_unique<TLibColItem>(g_.GetText("infoDefNewCol")));
    model_->AddLinks(onto, *prepared);
    // After AddLinks, what is left of the prepared links goes to the window's releaser.
    window_.Releaser().Release(std::move(*prepared));
    SelectCollectionNode(onto);
    lib->Modified = true;
    UpdateCollectionBars();
  };
  // Returns RunDetached's result at once; the links appear later, when the done step runs.
  return window_.RunDetached(std::move(work), std::move(done));
}

}  // namespace tw
