/*
 * Builds the collections panel: a bar, the tree with no header, and a second bar stacked with no
 * margins or spacing, at least 100 pixels wide.
 */
#include "ui/CollectionsPane.h"

#include <QTreeView>
#include <QVBoxLayout>

#include "ui/StatusBars.h"

namespace tw {

TCollectionsPane::TCollectionsPane(QWidget* parent) : QWidget(parent) {
  setObjectName("panCol");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  setMinimumWidth(100);
  sbColH_ = new TBar("sb_colH", 1, this);
  tvCol_ = new QTreeView(this);
  tvCol_->setObjectName("tvCol");
  tvCol_->setHeaderHidden(true);
  sbColL_ = new TBar("sb_colL", 2, this);
  l->addWidget(sbColH_);
  l->addWidget(tvCol_);
  l->addWidget(sbColL_);
}

}  // namespace tw
