// The information panel below the trees: the selected item's category,
// location and memo on one page, its tags on the other.
#pragma once

#include <QWidget>

class QLabel;
class QTabWidget;
class QTableWidget;
class QTextEdit;

namespace tw {

// Is the panel panInfo; owns its pages (pcInfo), the labels infolblCat and
// infolblLoc, the memo infomemo and the tag table infovle. Used on the
// window's thread only.
class TInfoPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TInfoPanel(QWidget* parent);
  QLabel* CategoryLabel() const { return infolblCat_; }
  QLabel* LocationLabel() const { return infolblLoc_; }
  QTextEdit* Memo() const { return infomemo_; }
  QTableWidget* Tags() const { return infovle_; }

 private:
  QTabWidget* pcInfo_ = nullptr;
  QLabel* infolblCat_ = nullptr;
  QLabel* infolblLoc_ = nullptr;
  QTextEdit* infomemo_ = nullptr;
  QTableWidget* infovle_ = nullptr;
};

}  // namespace tw
