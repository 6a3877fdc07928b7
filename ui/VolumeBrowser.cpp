/*
 * Builds the browser's two panels inside parents the caller gives. The tree panel puts a location
 * bar, a tree view over the `tree` model and a two-part status bar one above the other. The list
 * panel puts a path bar, a stack of two views over the `list` model and a status bar one above the
 * other. The details view and the icon view share one selection model, so switching between them
 * keeps the selection. ListView gives whichever of the two is shown.
 */
#include "ui/VolumeBrowser.h"

#include <QHeaderView>
#include <QListView>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/Panel.h"
#include "ui/StatusBars.h"

namespace tw {


TVolumeBrowser::TVolumeBrowser(QAbstractItemModel* tree, QAbstractItemModel* list, QWidget* treeParent,
                               QWidget* listParent, QObject* owner)
    : QObject(owner) {
  panTV_ = NewPanel("panTV", treeParent);
  panTV_->setMinimumWidth(100);
  sbLoc_ = new TBar("sb_loc", 1, panTV_);
  tvNodes_ = new QTreeView(panTV_);
  tvNodes_->setObjectName("tvNodes");
  tvNodes_->setHeaderHidden(true);
  tvNodes_->setModel(tree);
  tvNodes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tvNodes_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Only the tree allows in-place editing, by the edit key or a click on a selected row; the list
  // views turn editing off below.
  tvNodes_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  tvNodes_->setDragEnabled(true);
  // The views start drags but accept no drops.
  tvNodes_->setDragDropMode(QAbstractItemView::DragOnly);
  tvNodes_->setContextMenuPolicy(Qt::CustomContextMenu);
  tvNodes_->setUniformRowHeights(true);
  sbTree_ = new TBar("sb_tree", 2, panTV_);
  panTV_->layout()->addWidget(sbLoc_);
  panTV_->layout()->addWidget(tvNodes_);
  panTV_->layout()->addWidget(sbTree_);

  panLV_ = NewPanel("panLV", listParent);
  sbFp_ = new TBar("sb_fp", 1, panLV_);
  lv_ = new QStackedWidget(panLV_);
  lv_->setObjectName("lv");
  lvDetails_ = new QTreeView(lv_);
  lvDetails_->setObjectName("lvDetails");
  lvDetails_->setRootIsDecorated(false);
  lvDetails_->setItemsExpandable(false);
  lvDetails_->setUniformRowHeights(true);
  lvDetails_->setModel(list);
  lvIcons_ = new QListView(lv_);
  lvIcons_->setObjectName("lvIcons");
  lvIcons_->setModel(list);
  // The icon view uses the details view's selection model, so a selection made in one view shows
  // in the other.
  lvIcons_->setSelectionModel(lvDetails_->selectionModel());
  lvIcons_->setUniformItemSizes(false);
  // Names get the sizes they need, so laying out a crowded folder measures
  // every one of them: that happens a batch at a time between turns of the
  // event loop, never all at once.
  lvIcons_->setLayoutMode(QListView::Batched);
  lvIcons_->setBatchSize(kIconLayoutBatch);
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(lvDetails_), static_cast<QAbstractItemView*>(lvIcons_)}) {
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
  }
  // Header clicks still reach the header's signals, but no sort arrow is drawn.
  lvDetails_->header()->setSectionsClickable(true);
  lvDetails_->header()->setSortIndicatorShown(false);
  lvDetails_->header()->setStretchLastSection(false);
  // Added first, so details is the stack's first page and the one shown at start.
  lv_->addWidget(lvDetails_);
  lv_->addWidget(lvIcons_);
  sb_ = new TBar("sb", 2, panLV_);
  panLV_->layout()->addWidget(sbFp_);
  panLV_->layout()->addWidget(lv_);
  panLV_->layout()->addWidget(sb_);
}

QAbstractItemView* TVolumeBrowser::ListView() const {
  // The icon view when it is the shown page, otherwise the details view.
  return lv_->currentWidget() == lvIcons_ ? static_cast<QAbstractItemView*>(lvIcons_)
                                          : static_cast<QAbstractItemView*>(lvDetails_);
}

}  // namespace tw
