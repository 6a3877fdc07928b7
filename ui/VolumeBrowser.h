// The volume browser: the volume tree with its bars and the file list of
// the selected folder with its bars.
#pragma once

#include <QObject>

class QAbstractItemModel;
class QAbstractItemView;
class QListView;
class QStackedWidget;
class QTreeView;
class QWidget;

namespace tw {

class TBar;

// Owns the volume tree's panel (panTV: sb_loc, tvNodes, sb_tree) and the
// file list's panel (panLV: sb_fp, the stack lv of the details view
// lvDetails and the icon view lvIcons, sb); the window places the two
// panels in its splitters. Used on the window's thread only.
class TVolumeBrowser : public QObject {
  Q_OBJECT
 public:
  // Rows the icon view lays out per turn of the event loop.
  static constexpr int kIconLayoutBatch = 1000;

  TVolumeBrowser(QAbstractItemModel* tree, QAbstractItemModel* list, QWidget* treeParent, QWidget* listParent,
                 QObject* owner);

  QWidget* TreePanel() const { return panTV_; }
  QWidget* ListPanel() const { return panLV_; }
  QTreeView* Tree() const { return tvNodes_; }
  // The file list: one model, the details view (report) and the icon view
  // (large icons, small icons, list), one of them shown by the stack.
  QStackedWidget* ListStack() const { return lv_; }
  QTreeView* Details() const { return lvDetails_; }
  QListView* Icons() const { return lvIcons_; }
  // The file list's view that shows the rows now.
  QAbstractItemView* ListView() const;
  // The bar above the tree: the selected volume's location.
  TBar* LocationBar() const { return sbLoc_; }
  // The bar below the tree: the selected folder's entries and sizes.
  TBar* TreeBar() const { return sbTree_; }
  // The bar above the list: the folder's path.
  TBar* PathBar() const { return sbFp_; }
  // The bar below the list: its counts.
  TBar* ListBar() const { return sb_; }

 private:
  QWidget* panTV_ = nullptr;
  TBar* sbLoc_ = nullptr;
  QTreeView* tvNodes_ = nullptr;
  TBar* sbTree_ = nullptr;
  QWidget* panLV_ = nullptr;
  TBar* sbFp_ = nullptr;
  QStackedWidget* lv_ = nullptr;
  QTreeView* lvDetails_ = nullptr;
  QListView* lvIcons_ = nullptr;
  TBar* sb_ = nullptr;
};

}  // namespace tw
