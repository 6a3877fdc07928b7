// The collections tree over the library's collection tree, its rows kept as
// TTreeNodeModel keeps them. Besides mirroring, it makes the changes the
// collection commands ask for (new items, links, captions, moves, deletions)
// through the library, which reports them back, and takes drops.
//
// Owns nothing of the library. Used on the window's thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/LibClasses.h"
#include "ui/TreeNodeModel.h"

namespace tw {

// Collection nodes dragged inside the collections tree (pointers, valid
// only in this process while the drag lasts).
inline constexpr const char* kCollectionsMime = "application/x-tarnwex-collections";

class TCollectionTreeModel : public TTreeNodeModel<TLibColItem> {
  Q_OBJECT
 public:
  TCollectionTreeModel(TPictures& pictures, QObject* parent = nullptr);

  // Whether captions may change now (not while an operation reads the
  // library on the worker); none: always.
  std::function<bool()> Editable;

  // --- changes; each marks the library modified ---
  // Appends `item` as the last child of `parent` (the last top-level node
  // for nullptr) and gives the node its pictures.
  TColNode* Add(TColNode* parent, std::unique_ptr<TLibColItem> item);
  // Appends an item captioned `caption` below `parent` and links it to a
  // folder-tree record (entry nullptr) or to an entry of `folder`; the node
  // then takes the target's name.
  TColNode* AddLink(TColNode* parent, const std::string& caption, TLibFolder* folder, TLibFolderItem* entry);
  // Many links below `parent` as one change (one block of new rows, one
  // reorder), in the links' order before their siblings are sorted.
  std::vector<TColNode*> AddLinks(TColNode* parent, const std::vector<TColLink>& links);
  // Takes the nodes of `links`, see TLibObj::AddCollectionLinks.
  std::vector<TColNode*> AddLinks(TColNode* parent, TPreparedLinks& links);
  // The node's caption becomes `caption`; its siblings follow in caption
  // order.
  void SetCaption(TColNode* node, const std::string& caption);
  // The item's values were edited: its node shows them again.
  void ItemEdited(TColNode* node);
  bool Move(TColNode* node, TColNode* parent);
  void Delete(TColNode* node);

  // What a drag carries, checked against the library shown: pointers that
  // are no node or entry of it (another process's, a freed record's) are
  // dropped without being followed. In the order of the drag.
  std::vector<TColNode*> DraggedCollections(const QMimeData* data) const;
  std::vector<TFolderNode*> DraggedFolders(const QMimeData* data) const;
  std::vector<TLibFolderItem*> DraggedEntries(const QMimeData* data) const;
  // The same for file-list rows in two steps: the numbers a drag carries,
  // then those that are entries of `lib` (on any thread that may read it).
  static std::vector<quintptr> EntryPointers(const QMimeData* data);
  static std::vector<TLibFolderItem*> KnownEntries(const TLibObj& lib, const std::vector<quintptr>& pointers);

  // Runs a drop on `target` (none: empty space); the window decides what a
  // drop does, since it involves the other views.
  std::function<bool(const QMimeData* data, TColNode* target)> DropHandler;

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  // Collection nodes, volume-tree nodes and file-list rows; the last two
  // only onto a node, or anywhere while the tree is empty. Drops land on
  // the node under the pointer (`parent`; `row` and `column` are not used).
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::LinkAction; }
};

}  // namespace tw
