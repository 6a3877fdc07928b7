// The volume tree over the library's folder tree, its rows kept as
// TTreeNodeModel keeps them: what a folder row shows, volume captions edited
// in place, and folder nodes dragged out.
//
// Used on the window's thread only.
#pragma once

#include "core/LibClasses.h"
#include "ui/TreeNodeModel.h"

namespace tw {

class TFolderTreeModel : public TTreeNodeModel<TLibFolder> {
  Q_OBJECT
 public:
  TFolderTreeModel(TPictures& pictures, QObject* parent = nullptr);

  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;

 signals:
  // A volume's caption was edited in place.
  void VolumeRenamed(TFolderNode* node, const QString& text);
};

// The MIME type under which folder-tree nodes and file-list entries are
// dragged inside the program (pointers, valid only in this process while
// the drag lasts).
inline constexpr const char* kFoldersMime = "application/x-tarnwex-folders";
inline constexpr const char* kEntriesMime = "application/x-tarnwex-entries";

}  // namespace tw
