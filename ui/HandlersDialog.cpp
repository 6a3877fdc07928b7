/*
 * Builds the handler dialog from a THandlerListView and a button box, and sizes the list to fit
 * its rows. Run fills the list from the handler table, fits the list, selects the first row and
 * restores the saved placement before showing the dialog. Defaults reloads the built-in table into
 * the same list and fits it again. done saves the placement on every close, whether by OK or by
 * Cancel.
 */
#include "ui/HandlersDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/RegUtils.h"
#include "tags/HandlerClasses.h"
#include "ui/DialogPlacement.h"
#include "ui/ExtensionEditor.h"

namespace tw {

TfrmHandlers::TfrmHandlers(TRegStore& settings, THandlerList& handlers, QWidget* parent)
    : QDialog(parent), settings_(settings), handlers_(handlers) {
  setObjectName(QStringLiteral("frmHandlers"));
  setWindowTitle(QStringLiteral("Handlers"));
  setSizeGripEnabled(true);
  lv_ext = new THandlerListView(handlers_, this);
  lv_ext->setObjectName(QStringLiteral("lv_ext"));
  // The WidgetShortcut context makes F2 act only while the list has focus. F2 then edits the
  // current row, found by its top-level index.
  auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), lv_ext);
  f2->setContext(Qt::WidgetShortcut);
  connect(f2, &QShortcut::activated, this, [this] {
    if (QTreeWidgetItem* item = lv_ext->currentItem()) lv_ext->EditRow(lv_ext->indexOfTopLevelItem(item));
  });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
  // The help button has no page to show.
  QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpBtn"));
  help->setEnabled(false);
  btnDefaults = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
  btnDefaults->setObjectName(QStringLiteral("btnDefaults"));
  // Without auto-default, Enter still presses OK when Defaults has focus, instead of replacing the
  // handler table.
  btnDefaults->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnDefaults, &QPushButton::clicked, this, [this] { LoadDefaults(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lv_ext, 1);
  layout->addWidget(buttons);
  resize(560, 420);
}

int TfrmHandlers::Run() {
  // The list is filled first because FitList measures the rows the list holds.
  lv_ext->Fill();
  FitList();
  if (lv_ext->topLevelItemCount() > 0) lv_ext->setCurrentItem(lv_ext->topLevelItem(0));
  RestoreDialogPlacement(*this, settings_);
  lv_ext->setFocus();
  return exec();
}

void TfrmHandlers::LoadDefaults() {
  handlers_.LoadDefaultHandlers(settings_);
  lv_ext->Fill();
  FitList();
}

void TfrmHandlers::FitList() {
  // Room for every column's text and for every row of the table.
  const QFontMetrics metrics = lv_ext->fontMetrics();
  // Column 2's width is the larger of its header hint and the widest text in that column over all
  // rows.
  int extensions = lv_ext->header()->sectionSizeHint(2);
  for (int row = 0; row < lv_ext->topLevelItemCount(); ++row)
    extensions = std::max(extensions, metrics.horizontalAdvance(lv_ext->topLevelItem(row)->text(2)));
  const int margins = 2 * lv_ext->frameWidth() + lv_ext->verticalScrollBar()->sizeHint().width();
  // For example, with frames of 1, a 16-pixel scroll bar, columns of 100 and 80, extensions 200
  // wide and an average character of 7, the minimum width is 2+16+100+80+200+28 = 426.
  const int width = margins + lv_ext->columnWidth(0) + lv_ext->columnWidth(1) + extensions + 4 * metrics.averageCharWidth();
  // Each row needs the taller of the text and the check-box indicator, plus 4 pixels.
  const int rowHeight = std::max(metrics.height(), style()->pixelMetric(QStyle::PM_IndicatorHeight)) + 4;
  // An empty list still keeps room for one row.
  const int rows = std::max(lv_ext->topLevelItemCount(), 1);
  lv_ext->setMinimumSize(width, 2 * lv_ext->frameWidth() + lv_ext->header()->sizeHint().height() + rows * rowHeight);
}

void TfrmHandlers::done(int result) {
  SaveDialogPlacement(*this, settings_);
  QDialog::done(result);
}

}  // namespace tw
