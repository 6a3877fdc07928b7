/*
 * Supplies what each row of the volume tree shows and allows, on top of the rows TTreeNodeModel
 * keeps. For every folder node it gives a caption, a picture and drag flags. Only top-level nodes
 * can be renamed in place, and the drag MIME type is kFoldersMime. While busy_ is set, every row
 * reports no data and no flags, so views can neither read, edit nor drag it.
 */
#include "ui/FolderTreeModel.h"

#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {

TFolderTreeModel::TFolderTreeModel(TPictures& pictures, QObject* parent)
    : TTreeNodeModel(pictures, kFoldersMime, parent) {}

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
  TFolderNode* node = Node(index);
  if (!node || busy_) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return Q(node->Text);
    case Qt::DecorationRole: {
      const TLibFolder* folder = node->Data();
      // A node without folder data gets the volume picture, the same as a real volume.
      if (!folder || folder->IsVolume()) return pictures_.Tree(TPictures::TreeVolume);
      if (folder->IsArchiveFolder()) return pictures_.Tree(TPictures::TreeArchive);
      return pictures_.Tree(TPictures::TreeFolder);
    }
    default:
      return {};
  }
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TFolderNode* node = Node(index);
  if (!node || busy_ || role != Qt::EditRole || !node->IsTopLevel()) return false;
  const QString text = value.toString();
  // The model never changes the caption itself. It only reports the new text through VolumeRenamed
  // and returns true. Empty or unchanged text is refused with false, and no signal is sent.
  if (text.isEmpty() || text == Q(node->Text)) return false;
  emit VolumeRenamed(node, text);
  return true;
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
  TFolderNode* node = Node(index);
  if (!node || busy_) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (node->IsTopLevel()) f |= Qt::ItemIsEditable;
  return f;
}

QStringList TFolderTreeModel::mimeTypes() const { return {QString::fromLatin1(kFoldersMime)}; }

}  // namespace tw
