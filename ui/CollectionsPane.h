// The collections pane: the collections tree between its bars.
#pragma once

#include <QWidget>

class QTreeView;

namespace tw {

class TBar;

// Is the panel panCol; owns the tree tvCol, the bar above it (sb_colH) and
// the bar below it (sb_colL). Used on the window's thread only.
class TCollectionsPane : public QWidget {
  Q_OBJECT
 public:
  explicit TCollectionsPane(QWidget* parent);
  QTreeView* Tree() const { return tvCol_; }
  // The bar above the tree: the selected node's path.
  TBar* HeadBar() const { return sbColH_; }
  // The bar below the tree: its counts.
  TBar* CountBar() const { return sbColL_; }

 private:
  TBar* sbColH_ = nullptr;
  QTreeView* tvCol_ = nullptr;
  TBar* sbColL_ = nullptr;
};

}  // namespace tw
