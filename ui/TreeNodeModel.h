// What the views over the library's two trees have in common: one row per
// node of the folder tree or of the collection tree, in the library's own
// sibling order, each index carrying its node. Follows the library's change
// reports for its tree; while an operation has the library busy the model
// shows no rows and reads nothing. A derived model says what its rows show
// and what may be done with them.
//
// Owns nothing of the library. Used on the window's thread only.
#pragma once

#include <QAbstractItemModel>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <utility>
#include <vector>

#include "core/LibClasses.h"

namespace tw {

class TPictures;

// Which tree of the library a model shows and which change reports are
// about it; all decided at compile time, so that the lookups of a view over
// a large library stay plain member reads.
template <class T>
struct TLibraryTree;

template <>
struct TLibraryTree<TLibFolder> {
  static constexpr TLibraryChange::TKind kKind = TLibraryChange::TKind::Folders;
  static const TTree<TLibFolder>& Of(const TLibObj& lib) { return lib.Folders; }
  static TTreeNode<TLibFolder>* Parent(const TLibraryChange& c) { return c.Folder; }
};

template <>
struct TLibraryTree<TLibColItem> {
  static constexpr TLibraryChange::TKind kKind = TLibraryChange::TKind::Collections;
  static const TTree<TLibColItem>& Of(const TLibObj& lib) { return lib.Collections; }
  static TTreeNode<TLibColItem>* Parent(const TLibraryChange& c) { return c.Collection; }
};

template <class T>
class TTreeNodeModel : public QAbstractItemModel, public TLibraryListener {
 public:
  using TNode = TTreeNode<T>;

  // The library shown (none: no rows).
  void SetLibrary(TLibObj* lib) {
    beginResetModel();
    lib_ = lib;
    busy_ = false;
    endResetModel();
  }
  TLibObj* Library() const { return lib_; }
  bool Busy() const { return busy_; }

  TNode* Node(const QModelIndex& index) const {
    return index.isValid() ? static_cast<TNode*>(index.internalPointer()) : nullptr;
  }
  QModelIndex IndexOf(TNode* node) const {
    if (!node || busy_ || !lib_) return {};
    return createIndex(node->Index(), 0, node);
  }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override {
    if (!lib_ || busy_ || column != 0 || row < 0) return {};
    if (!parent.isValid()) {
      const TTree<T>& tree = TLibraryTree<T>::Of(*lib_);
      if (row >= tree.TopCount()) return {};
      return createIndex(row, 0, tree.Top(row));
    }
    TNode* p = Node(parent);
    if (row >= p->Count()) return {};
    return createIndex(row, 0, p->Item(row));
  }
  QModelIndex parent(const QModelIndex& child) const override {
    TNode* node = Node(child);
    if (!node || busy_ || !node->Parent()) return {};
    return IndexOf(node->Parent());
  }
  int rowCount(const QModelIndex& parent = {}) const override {
    if (!lib_ || busy_) return 0;
    if (!parent.isValid()) return TLibraryTree<T>::Of(*lib_).TopCount();
    if (parent.column() != 0) return 0;
    return Node(parent)->Count();
  }
  int columnCount(const QModelIndex& = {}) const override { return 1; }
  // The dragged nodes as pointers under the model's own MIME type.
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (const QModelIndex& index : indexes)
      if (TNode* node = Node(index)) out << quintptr(node);
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(dragMime_), bytes);
    return mime;
  }
  // No move action: a view would remove the dragged rows itself after one.
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::LinkAction; }

  // TLibraryListener
  void OnBusy(bool busy) override {
    // Nothing of the library is read while an operation changes it.
    beginResetModel();
    busy_ = busy;
    endResetModel();
  }
  void OnResetting() override {
    if (!busy_) beginResetModel();
  }
  void OnReset() override {
    if (!busy_) endResetModel();
  }
  void OnInserting(const TLibraryChange& c) override {
    if (!Follows(c)) return;
    beginInsertRows(IndexOf(TLibraryTree<T>::Parent(c)), c.First, c.First + c.Count - 1);
  }
  void OnInserted(const TLibraryChange& c) override {
    if (Follows(c)) endInsertRows();
  }
  void OnRemoving(const TLibraryChange& c) override {
    if (!Follows(c)) return;
    beginRemoveRows(IndexOf(TLibraryTree<T>::Parent(c)), c.First, c.First + c.Count - 1);
  }
  void OnRemoved(const TLibraryChange& c) override {
    if (Follows(c)) endRemoveRows();
  }
  void OnReordering(const TLibraryChange& c) override {
    if (!Follows(c)) return;
    const QModelIndex parent = IndexOf(TLibraryTree<T>::Parent(c));
    emit layoutAboutToBeChanged({QPersistentModelIndex(parent)}, QAbstractItemModel::VerticalSortHint);
    moving_.clear();
    for (const QModelIndex& index : persistentIndexList())
      moving_.emplace_back(QPersistentModelIndex(index), Node(index));
  }
  void OnReordered(const TLibraryChange& c) override {
    if (!Follows(c)) return;
    for (auto& [index, node] : moving_)
      if (node) changePersistentIndex(index, createIndex(node->Index(), index.column(), node));
    moving_.clear();
    emit layoutChanged({QPersistentModelIndex(IndexOf(TLibraryTree<T>::Parent(c)))},
                       QAbstractItemModel::VerticalSortHint);
  }
  void OnChanged(const TLibraryChange& c) override {
    if (!Follows(c) || c.Count <= 0) return;
    const QModelIndex parent = IndexOf(TLibraryTree<T>::Parent(c));
    emit dataChanged(index(c.First, 0, parent), index(c.First + c.Count - 1, 0, parent));
  }

 protected:
  // `dragMime`: the MIME type the model's nodes are dragged under.
  TTreeNodeModel(TPictures& pictures, const char* dragMime, QObject* parent)
      : QAbstractItemModel(parent), pictures_(pictures), dragMime_(dragMime) {}

  // Whether a change report is about this model's rows and may be followed.
  bool Follows(const TLibraryChange& c) const { return !busy_ && c.Kind == TLibraryTree<T>::kKind; }

  TLibObj* lib_ = nullptr;
  TPictures& pictures_;
  bool busy_ = false;

 private:
  const char* dragMime_;
  std::vector<std::pair<QPersistentModelIndex, TNode*>> moving_;
};

}  // namespace tw
