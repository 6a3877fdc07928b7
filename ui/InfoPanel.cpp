/*
 * Builds the information panel: a tab widget that fills the panel with no margins. Its General
 * page stacks the category and location labels over a read-only memo that takes the spare height.
 * Its Tags page is a two-column Key/Value table. Nothing is filled here; other code fills the
 * widgets through the panel's accessors.
 */
#include "ui/InfoPanel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace tw {

TInfoPanel::TInfoPanel(QWidget* parent) : QWidget(parent) {
  setObjectName("panInfo");
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  pcInfo_ = new QTabWidget(this);
  pcInfo_->setObjectName("pcInfo");
  auto* general = new QWidget(pcInfo_);
  general->setObjectName("tsGeneral");
  auto* gl = new QVBoxLayout(general);
  gl->setContentsMargins(4, 4, 4, 4);
  infolblCat_ = new QLabel(general);
  infolblCat_->setObjectName("infolblCat");
  infolblLoc_ = new QLabel(general);
  infolblLoc_->setObjectName("infolblLoc");
  infomemo_ = new QTextEdit(general);
  infomemo_->setObjectName("infomemo");
  infomemo_->setReadOnly(true);
  gl->addWidget(infolblCat_);
  gl->addWidget(infolblLoc_);
  gl->addWidget(infomemo_, 1);
  pcInfo_->addTab(general, "&General");
  // The table starts with no rows, cannot be edited, selects whole rows and stretches its Value
  // column.
  infovle_ = new QTableWidget(0, 2, pcInfo_);
  infovle_->setObjectName("infovle");
  infovle_->setHorizontalHeaderLabels({"Key", "Value"});
  infovle_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  infovle_->setSelectionBehavior(QAbstractItemView::SelectRows);
  infovle_->verticalHeader()->hide();
  // Row height follows the font, so a font 15 pixels high gives rows 21 pixels high.
  infovle_->verticalHeader()->setDefaultSectionSize(infovle_->fontMetrics().height() + 6);
  infovle_->horizontalHeader()->setStretchLastSection(true);
  pcInfo_->addTab(infovle_, "&Tags");
  l->addWidget(pcInfo_);
}

}  // namespace tw
