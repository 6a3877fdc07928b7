/*
 * Builds the defaults page and the small controls that both volume dialogs create, and copies the
 * page's values into a walk request. The constructor lays out a form with the category picker and
 * its editor button, the comments line and two check boxes. The button runs the dialog's
 * EditCategories hook and then refills the picker from the word list, which is held by reference,
 * so that list must outlive the page. Into reads the widgets at the moment it is called.
 */
#include "ui/RecordDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <limits>

#include "ui/ExtensionEditor.h"
#include "ui/Text.h"

namespace tw {

TRecordDefaults::TRecordDefaults(const TSortedStrings& categories, const QIcon& editIcon, QWidget* parent)
    : QWidget(parent), categories_(categories) {
  setObjectName("tsProperties");
  form_ = new QFormLayout(this);
  category_ = new QComboBox(this);
  category_->setObjectName("filecat");
  category_->setEditable(true);
  // NoInsert: a category typed here is not added to the picker's items. It only stays as the
  // current text, which Into passes on as typed.
  category_->setInsertPolicy(QComboBox::NoInsert);
  edit_ = new QToolButton(this);
  edit_->setObjectName("tbCat");
  edit_->setToolTip("Edit Categories (F2)");
  edit_->setText("Edit Categories (F2)");
  edit_->setIcon(editIcon);
  auto* catRow = new QHBoxLayout;
  catRow->addWidget(category_, 1);
  catRow->addWidget(edit_);
  auto* catLabel = new QLabel("&Category:", this);
  // The buddy lets the label's "&C" mnemonic move focus to the picker.
  catLabel->setBuddy(category_);
  form_->addRow(catLabel, catRow);
  comments_ = new QLineEdit(this);
  comments_->setObjectName("filecom");
  form_->addRow("Com&ments:", comments_);
  toFolders_ = new QCheckBox("&Add to Folders", this);
  toFolders_->setObjectName("cbAddFolders");
  form_->addRow(toFolders_);
  toFiles_ = new QCheckBox("Add to &Files", this);
  toFiles_->setObjectName("cbAddFiles");
  form_->addRow(toFiles_);
  // The hook is optional. The picker is refilled even without it, and RefillPickList keeps
  // whatever the user has typed.
  connect(edit_, &QToolButton::clicked, this, [this] {
    if (EditCategories) EditCategories();
    FillCategories();
  });
}

void TRecordDefaults::FillCategories() { RefillPickList(category_, categories_); }

void TRecordDefaults::Into(TAddVolumeRequest& request) const {
  request.Category = S(category_->currentText());
  request.Comments = S(comments_->text());
  request.ApplyToFolders = toFolders_->isChecked();
  request.ApplyToFiles = toFiles_->isChecked();
}

void TRecordDefaults::Into(TUpdateRequest& request) const {
  request.Category = S(category_->currentText());
  request.Comments = S(comments_->text());
  request.ApplyToFolders = toFolders_->isChecked();
  request.ApplyToFiles = toFiles_->isChecked();
}

QLineEdit* MakeSerialLine(QWidget* page) {
  auto* serial = new QLineEdit(page);
  serial->setObjectName("edser");
  serial->setReadOnly(true);
  return serial;
}

QSpinBox* MakeLevelsBox(QWidget* page) {
  auto* levels = new QSpinBox(page);
  levels->setObjectName("edLevels");
  // The range spans every int, so negative values can be entered too. The box starts at 0.
  levels->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  levels->setValue(0);
  return levels;
}

QCheckBox* MakeFoldersOnlyBox(QWidget* page) {
  auto* foldersOnly = new QCheckBox("Folders &Only", page);
  foldersOnly->setObjectName("cbFoldersOnly");
  return foldersOnly;
}

THandlerListView* AddHandlersPage(QTabWidget* pages, THandlerList& handlers) {
  auto* list = new THandlerListView(handlers, pages);
  pages->addTab(list, "&Handlers");
  return list;
}

void MakeOkCancel(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
  ok = new QPushButton("OK", dialog);
  ok->setObjectName("OKBtn");
  // As the default button, OK is pressed by Enter anywhere in the dialog.
  ok->setDefault(true);
  cancel = new QPushButton("Cancel", dialog);
  cancel->setObjectName("CancelBtn");
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

void RefillPickList(QComboBox* box, const TSortedStrings& list) {
  // The text is saved first because clear() leaves the box with no current item. For example, with
  // "Music" typed and the list refilled with only "Books", the items become "Books" and the edit
  // still shows "Music".
  const QString text = box->currentText();
  box->clear();
  for (const std::string& entry : list) box->addItem(Q(entry));
  box->setEditText(text);
}

}  // namespace tw
