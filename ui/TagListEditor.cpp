/*
 * A modal dialog that edits name=caption lines in a two-column grid. Edit fills the grid from the
 * list and points editing_ at the list while exec runs. On OK, done builds a fresh list that
 * refuses duplicates, and the caller's list is replaced only when every row passes; otherwise the
 * dialog stays open. Load and Save exchange the grid's lines with files through SetLines and
 * Lines, and errors go to the host. Placement is restored in Edit and saved on every close.
 */
#include "ui/TagListEditor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "base/Messages.h"
#include "base/StringList.h"
#include "base/Messages.h"
#include "base/RegUtils.h"
#include "state/Host.h"
#include "state/WordLists.h"
#include "ui/DialogPlacement.h"
#include "ui/Text.h"

namespace tw {

TfrmTags::TfrmTags(THost& host, const TMessageTable& texts, TRegStore& settings, QWidget* parent)
    : QDialog(parent), host_(host), texts_(texts), settings_(settings) {
  setObjectName(QStringLiteral("frmTags"));
  setWindowTitle(QStringLiteral("Tags"));
  setSizeGripEnabled(true);

  auto* bar = new QToolBar(this);
  bar->setObjectName(QStringLiteral("tbTags"));
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The dialog is the context of each lambda, so the connections end with it.
  bar->addAction(QStringLiteral("Load"), this, [this] { LoadClicked(); })->setObjectName(QStringLiteral("tbLoad"));
  bar->addAction(QStringLiteral("Save"), this, [this] { SaveClicked(); })->setObjectName(QStringLiteral("tbSave"));
  QAction* add = bar->addAction(QStringLiteral("Add"), this, [this] { AddKey(); });
  add->setObjectName(QStringLiteral("tbAdd"));
  add->setShortcut(Qt::Key_F3);
  // WindowShortcut makes F3 work wherever the focus is in the dialog; F4 below works the same way.
  add->setShortcutContext(Qt::WindowShortcut);
  QAction* del = bar->addAction(QStringLiteral("Delete"), this, [this] { DeleteRow(); });
  del->setObjectName(QStringLiteral("tbDelete"));
  del->setShortcut(Qt::Key_F4);
  del->setShortcutContext(Qt::WindowShortcut);
  // The help has no page to show.
  QAction* barHelp = bar->addAction(QStringLiteral("Help"));
  barHelp->setObjectName(QStringLiteral("tbHelp"));
  barHelp->setEnabled(false);
  // Actions reach their keys only when a widget of the window holds them.
  addAction(add);
  addAction(del);

  vle = new QTableWidget(0, 2, this);
  vle->setObjectName(QStringLiteral("vle"));
  vle->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("Caption")});
  vle->verticalHeader()->hide();
  // Row height is the font height plus 6 pixels.
  vle->verticalHeader()->setDefaultSectionSize(vle->fontMetrics().height() + 6);
  vle->horizontalHeader()->setStretchLastSection(true);
  // The name column can be resized by hand; the caption column takes the rest.
  vle->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  vle->setSelectionMode(QAbstractItemView::SingleSelection);
  // AnyKeyPressed lets typing start an edit; the name cells carry no editable flag, so only
  // captions change.
  vle->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBtn"));
  // The default button lets Enter accept, which still passes through done.
  ok->setDefault(true);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
  // The help button has no page to show.
  QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("HelpBtn"));
  help->setEnabled(false);
  // accept and reject both end in done, which may refuse OK.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar);
  layout->addWidget(vle, 1);
  layout->addWidget(buttons);
  resize(420, 380);
}

bool TfrmTags::Edit(TSortedStrings& list) {
  SetLines(list.Items());
  RestoreDialogPlacement(*this, settings_);
  vle->setFocus();
  // Set only for the time exec runs; done with no list just closes.
  editing_ = &list;
  const bool ok = exec() == QDialog::Accepted;
  // Cleared so a later done never writes into a list that may be gone.
  editing_ = nullptr;
  return ok;
}

void TfrmTags::AppendRow(const QString& key, const QString& caption) {
  const int row = vle->rowCount();
  vle->insertRow(row);
  auto* keyItem = new QTableWidgetItem(key);
  // Names are added and deleted, never edited.
  keyItem->setFlags(keyItem->flags() & ~Qt::ItemIsEditable);
  vle->setItem(row, 0, keyItem);
  vle->setItem(row, 1, new QTableWidgetItem(caption));
}

void TfrmTags::SetLines(const std::vector<std::string>& lines) {
  vle->setRowCount(0);
  for (const std::string& line : lines) {
    // The split is at the first '=': "a=b=c" gives name "a" and caption "b=c"; a line without '='
    // is all name, with an empty caption.
    const size_t eq = line.find('=');
    const std::string key = line.substr(0, eq);
    const std::string caption = eq == std::string::npos ? std::string() : line.substr(eq + 1);
    AppendRow(Q(key), Q(caption));
  }
  // The first row's caption cell is made current, ready for typing.
  if (vle->rowCount() > 0) vle->setCurrentCell(0, 1);
  // Wide enough for the names and captions, within reason.
  vle->resizeColumnToContents(0);
  vle->resizeColumnToContents(1);
  // Both columns, frame, scroll bar and two characters of slack; capped at 80 average characters,
  // so 560 pixels for 7-pixel characters.
  const int width = 2 * vle->frameWidth() + 2 * vle->fontMetrics().averageCharWidth() +
                    vle->verticalScrollBar()->sizeHint().width() + vle->columnWidth(0) +
                    vle->columnWidth(1);
  vle->setMinimumWidth(std::min(width, 80 * vle->fontMetrics().averageCharWidth()));
}

std::vector<std::string> TfrmTags::Lines() const {
  std::vector<std::string> lines;
  for (int row = 0; row < vle->rowCount(); ++row) {
    const QTableWidgetItem* caption = vle->item(row, 1);
    // AppendRow sets both cells of every row; the check on the caption cell turns a missing one
    // into "name=".
    lines.push_back(S(vle->item(row, 0)->text()) + "=" + (caption ? S(caption->text()) : std::string()));
  }
  return lines;
}

void TfrmTags::AddKey() {
  bool ok = false;
  // The prompt is the name column's header text.
  const QString key = QInputDialog::getText(this, QStringLiteral("Add"), vle->horizontalHeaderItem(0)->text(),
                                            QLineEdit::Normal, {}, &ok);
  // Cancel or an empty name adds nothing; a repeated name is only caught on OK.
  if (!ok || key.isEmpty()) return;
  // The caption starts as the name itself.
  AppendRow(key, key);
  vle->setCurrentCell(vle->rowCount() - 1, 1);
}

void TfrmTags::DeleteRow() {
  const int row = vle->currentRow();
  // currentRow is -1 when no row is current; then nothing is removed.
  if (row >= 0 && row < vle->rowCount()) vle->removeRow(row);
}

void TfrmTags::LoadClicked() {
  const QString file = QFileDialog::getOpenFileName(this, windowTitle());
  if (file.isEmpty()) return;
  try {
    // ReadListFile throws before SetLines runs, so a failed load leaves the grid as it was.
    SetLines(ReadListFile(S(file)));
  } catch (const std::exception& e) {
    host_.ShowMessage(TextOf(e, texts_), TMsgKind::Error);
  }
}

void TfrmTags::SaveClicked() {
  // The save dialog asks before it replaces a file.
  const QString file = QFileDialog::getSaveFileName(this, windowTitle());
  if (file.isEmpty()) return;
  try {
    WriteListFile(S(file), Lines());
  } catch (const std::exception& e) {
    host_.ShowMessage(TextOf(e, texts_), TMsgKind::Error);
  }
}

bool TfrmTags::BuildList(TSortedStrings& out) {
  const std::vector<std::string> lines = Lines();
  for (size_t row = 0; row < lines.size(); ++row) {
    try {
      // Add throws on a refused line, such as a second line equal to one already added.
      out.Add(lines[row]);
    } catch (const std::exception& e) {
      // Puts the caption cell of the refused row in front of the user.
      vle->setCurrentCell(static_cast<int>(row), 1);
      host_.ShowMessage(TextOf(e, texts_) + ": " + lines[row], TMsgKind::Error);
      return false;
    }
  }
  return true;
}

void TfrmTags::done(int result) {
  if (result == QDialog::Accepted && editing_) {
    // The whole table or nothing: a refused line must not leave the list
    // cut short at that line.
    TSortedStrings edited(TDuplicates::Error);
    // Returning without QDialog::done keeps the dialog open and its placement unsaved.
    if (!BuildList(edited)) return;
    *editing_ = std::move(edited);
  }
  // Placement is kept on OK and Cancel alike.
  SaveDialogPlacement(*this, settings_);
  QDialog::done(result);
}

}  // namespace tw
