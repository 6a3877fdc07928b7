/*
 * Presents the library's collection tree as a Qt item model built on TTreeNodeModel, and makes its
 * changes: adding items and links, renaming, moving and deleting, marking the library modified
 * when something changed. Drags carry record pointers as plain numbers under three formats.
 * Pointers reads these numbers, and Known turns back into pointers only those met while walking
 * the library's records. Drops are checked here and handed to DropHandler with the target node.
 * While busy_ is set or no library is attached, data, flags and drag decoding give nothing.
 */
#include "ui/CollectionTreeModel.h"

#include <QDataStream>
#include <QMimeData>
#include <unordered_set>

#include "ui/FolderTreeModel.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {

namespace {

// The pointers a drag of this program carries under `format`, as numbers:
// nothing is known of them before they are found in the library.
std::vector<quintptr> Pointers(const QMimeData* data, const char* format) {
  std::vector<quintptr> pointers;
  // No data, or data without the format, gives an empty list, since the byte array is then empty
  // and the stream starts at its end.
  if (!data) return pointers;
  const QByteArray bytes = data->data(QString::fromLatin1(format));
  QDataStream in(bytes);
  while (!in.atEnd()) {
    quintptr p = 0;
    in >> p;
    // A truncated last number stops the reading; the numbers read before it are kept.
    if (in.status() != QDataStream::Ok) break;
    pointers.push_back(p);
  }
  return pointers;
}

// Those of `pointers` that `visit` meets among the library's records, in
// their order, each once. `visit` calls its argument for every record that
// may be meant; only records met this way are ever followed.
template <class T, class Visit>
std::vector<T*> Known(const std::vector<quintptr>& pointers, Visit visit) {
  std::vector<T*> found;
  if (pointers.empty()) return found;
  const std::unordered_set<quintptr> wanted(pointers.begin(), pointers.end());
  std::unordered_set<quintptr> known;
  visit([&](const T* record) {
    const auto p = reinterpret_cast<quintptr>(record);
    // Records are compared as numbers; no dragged number is dereferenced.
    if (wanted.count(p)) known.insert(p);
  });
  std::unordered_set<quintptr> seen;
  // The output keeps the drag's order and drops repeats and unknown numbers: [A, X, A, B], with X
  // not in the library, gives [A, B].
  for (quintptr p : pointers)
    if (known.count(p) && seen.insert(p).second) found.push_back(reinterpret_cast<T*>(p));
  return found;
}

}  // namespace

TCollectionTreeModel::TCollectionTreeModel(TPictures& pictures, QObject* parent)
    : TTreeNodeModel(pictures, kCollectionsMime, parent) {}

// --- changes ---

TColNode* TCollectionTreeModel::Add(TColNode* parent, std::unique_ptr<TLibColItem> item) {
  TLibColItem* c = item.get();
  TColNode* node = lib_->AddCollectionRecord(parent, std::move(item));
  // The item is attached as in ItemEdited, so a memo item's node shows its chosen picture.
  c->AttachNode(node);
  // Add neither reports the change nor sorts the siblings; AddLink does both after linking.
  lib_->Modified = true;
  return node;
}

TColNode* TCollectionTreeModel::AddLink(TColNode* parent, const std::string& caption, TLibFolder* folder,
                                        TLibFolderItem* entry) {
  TColNode* node = Add(parent, std::make_unique<TLibColItem>(caption));
  node->Data()->LinkTo(folder, entry, node);
  lib_->ReportCollectionChanged(node);
  lib_->SortCollectionSiblings(node);
  return node;
}

std::vector<TColNode*> TCollectionTreeModel::AddLinks(TColNode* parent, const std::vector<TColLink>& links) {
  std::vector<TColNode*> nodes = lib_->AddCollectionLinks(parent, links);
  // An empty result leaves the library unmodified.
  if (!nodes.empty()) lib_->Modified = true;
  return nodes;
}

std::vector<TColNode*> TCollectionTreeModel::AddLinks(TColNode* parent, TPreparedLinks& links) {
  std::vector<TColNode*> nodes = lib_->AddCollectionLinks(parent, links);
  if (!nodes.empty()) lib_->Modified = true;
  return nodes;
}

void TCollectionTreeModel::SetCaption(TColNode* node, const std::string& caption) {
  node->Data()->Caption = caption;
  // ItemEdited copies the caption into the node text, reports the change and sorts the siblings
  // again.
  ItemEdited(node);
}

void TCollectionTreeModel::ItemEdited(TColNode* node) {
  TLibColItem* item = node->Data();
  node->Text = item->Caption;
  // The pictures of a memo item follow its chosen picture.
  item->AttachNode(node);
  lib_->Modified = true;
  lib_->ReportCollectionChanged(node);
  lib_->SortCollectionSiblings(node);
}

bool TCollectionTreeModel::Move(TColNode* node, TColNode* parent) {
  // A refused move changes nothing, not even the modified flag.
  if (!lib_->MoveCollectionNode(node, parent)) return false;
  lib_->Modified = true;
  return true;
}

void TCollectionTreeModel::Delete(TColNode* node) {
  lib_->DeleteCollectionNode(node);
  lib_->Modified = true;
}

// --- what a drag carries ---

std::vector<TColNode*> TCollectionTreeModel::DraggedCollections(const QMimeData* data) const {
  if (!lib_ || busy_) return {};
  // Only nodes of this library's collection tree come back; anything else in the drag is ignored.
  return Known<TColNode>(Pointers(data, kCollectionsMime), [&](auto&& meet) { lib_->Collections.ForEach(meet); });
}

std::vector<TFolderNode*> TCollectionTreeModel::DraggedFolders(const QMimeData* data) const {
  if (!lib_ || busy_) return {};
  return Known<TFolderNode>(Pointers(data, kFoldersMime), [&](auto&& meet) { lib_->Folders.ForEach(meet); });
}

std::vector<TLibFolderItem*> TCollectionTreeModel::DraggedEntries(const QMimeData* data) const {
  if (!lib_ || busy_) return {};
  return KnownEntries(*lib_, EntryPointers(data));
}

std::vector<quintptr> TCollectionTreeModel::EntryPointers(const QMimeData* data) { return Pointers(data, kEntriesMime); }

std::vector<TLibFolderItem*> TCollectionTreeModel::KnownEntries(const TLibObj& lib, const std::vector<quintptr>& pointers) {
  // Walks every item of every folder, so the cost grows with the whole library, not with the size
  // of the drag.
  return Known<TLibFolderItem>(pointers, [&](auto&& meet) {
    lib.Folders.ForEach([&](TFolderNode* n) {
      for (const auto& item : n->Data()->Items) meet(item.get());
    });
  });
}

// --- the model ---

QVariant TCollectionTreeModel::data(const QModelIndex& index, int role) const {
  TColNode* node = Node(index);
  if (!node || busy_) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Q(node->Text);
    case Qt::DecorationRole: {
      // A node never given pictures shows the first one.
      const int image = node->Data() && node->ImageIndex >= 0 ? node->ImageIndex : 0;
      const int selected = node->Data() && node->SelectedIndex >= 0 ? node->SelectedIndex : image;
      QIcon icon = pictures_.Collection(image);
      // When both states use the same picture, or the base icon is null, the plain icon is enough.
      if (selected == image || icon.isNull()) return icon;
      const QIcon chosen = pictures_.Collection(selected);
      QIcon both;
      // For example, ImageIndex 1 with SelectedIndex 2 shows picture 1 normally and picture 2
      // while selected, in each size the base icon lists.
      for (const QSize& size : icon.availableSizes()) {
        both.addPixmap(icon.pixmap(size), QIcon::Normal);
        both.addPixmap(chosen.pixmap(size), QIcon::Selected);
      }
      // A base icon with no listed sizes leaves both empty, and the plain icon is returned
      // instead.
      return both.isNull() ? icon : both;
    }
    default:
      return {};
  }
}

bool TCollectionTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TColNode* node = Node(index);
  if (!node || busy_ || !node->Data() || role != Qt::EditRole || !value.canConvert<QString>()) return false;
  // The window's Editable callback may veto any rename; without one, renames are allowed.
  if (Editable && !Editable()) return false;
  const std::string caption = S(value.toString());
  // An unchanged caption returns false and leaves the library unmodified.
  if (caption == node->Text && caption == node->Data()->Caption) return false;
  SetCaption(node, caption);
  return true;
}

Qt::ItemFlags TCollectionTreeModel::flags(const QModelIndex& index) const {
  // While busy or without a library, nothing can be selected, edited or dropped on.
  if (busy_ || !lib_) return Qt::NoItemFlags;
  // Empty space takes drops too.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
         Qt::ItemIsDropEnabled;
}

QStringList TCollectionTreeModel::mimeTypes() const {
  return {QString::fromLatin1(kCollectionsMime), QString::fromLatin1(kFoldersMime), QString::fromLatin1(kEntriesMime)};
}

bool TCollectionTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                           const QModelIndex& parent) const {
  // Besides data and a library, the action must be one the model supports.
  if (!data || !lib_ || busy_ || !(supportedDropActions() & action)) return false;
  // Collections may be dropped anywhere, including empty space.
  if (data->hasFormat(QString::fromLatin1(kCollectionsMime))) return true;
  if (data->hasFormat(QString::fromLatin1(kFoldersMime)) || data->hasFormat(QString::fromLatin1(kEntriesMime)))
    return parent.isValid() || lib_->Collections.TopCount() == 0;
  return false;
}

bool TCollectionTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                        const QModelIndex& parent) {
  // The drop is checked again; without a DropHandler nothing happens.
  if (!canDropMimeData(data, action, row, column, parent) || !DropHandler) return false;
  // Node(parent) gives no node for a drop on empty space; the handler decides what the drop does.
  return DropHandler(data, Node(parent));
}

}  // namespace tw
