/*
 * Builds the update dialog's pages: the Properties page of record defaults, the source folder page
 * (folder, serial, levels and switches) and the handler page, with OK and Cancel below. Run loads
 * a record's values into the widgets and shows the dialog modally. On OK, done turns the widgets
 * into a TUpdateChoices in choices_, which Run then returns. Ticking "Use Real Source" turns the
 * folder, browse, delete and serial widgets on or off. Each change of the folder text refills the
 * serial from Media.
 */
#include "ui/UpdateDialog.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "base/FileUtils.h"
#include "state/WordLists.h"
#include "tags/HandlerClasses.h"
#include "ui/ExtensionEditor.h"
#include "ui/Pictures.h"
#include "ui/RecordDefaults.h"
#include "ui/Text.h"

namespace tw {

TUpdateDialog::TUpdateDialog(const TWordLists& lists, THandlerList& handlers, TPictures& pictures, QWidget* parent)
    : QDialog(parent), lists_(lists), handlers_(handlers) {
  setObjectName("frmUpdate");
  setWindowTitle("Update");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pcPages");

  defaults_ = new TRecordDefaults(lists_.CategoriesList, pictures.Command("tbCat"), pages_);
  // The dialog's callback is read only when the category editor asks, so the caller may set
  // EditCategories after construction.
  defaults_->EditCategories = [this] {
    if (EditCategories) EditCategories();
  };
  pages_->addTab(defaults_, "&Properties");

  auto* source = new QWidget(pages_);
  source->setObjectName("tsSource");
  auto* sourceForm = new QFormLayout(source);
  edFolder = new QLineEdit(source);
  edFolder->setObjectName("edFolder");
  // Read-only: the folder changes only through Browse (button or F4) or through Run.
  edFolder->setReadOnly(true);
  SpeedButton1 = new QToolButton(source);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setToolTip("Browse (F4)");
  SpeedButton1->setText("Browse (F4)");
  SpeedButton1->setIcon(QIcon::fromTheme("folder-open", TPictures::Drawn("folder-open")));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(edFolder, 1);
  folderRow->addWidget(SpeedButton1);
  auto* folderLabel = new QLabel("&Folder:", source);
  folderLabel->setBuddy(edFolder);
  sourceForm->addRow(folderLabel, folderRow);
  edser = MakeSerialLine(source);
  sourceForm->addRow("&Serial:", edser);
  edLevels = MakeLevelsBox(source);
  sourceForm->addRow("&Levels:", edLevels);
  cbReal = new QCheckBox("Use &Real Source", source);
  cbReal->setObjectName("cbReal");
  QFont bold = cbReal->font();
  bold.setBold(true);
  cbReal->setFont(bold);
  sourceForm->addRow(cbReal);
  cbDel = new QCheckBox("&Delete not found", source);
  cbDel->setObjectName("cbDel");
  sourceForm->addRow(cbDel);
  cbFoldersOnly = MakeFoldersOnlyBox(source);
  sourceForm->addRow(cbFoldersOnly);
  pages_->addTab(source, "From &Source");

  lv_Ext = AddHandlersPage(pages_, handlers_);
  layout->addWidget(pages_, 1);

  auto* row = new QHBoxLayout;
  // Creates OKBtn and CancelBtn; the stretch before them pushes both to the right edge.
  MakeOkCancel(this, OKBtn, CancelBtn);
  row->addStretch(1);
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  // Every page title stays readable, and paths get room.
  pages_->setUsesScrollButtons(false);
  // At least 460 pixels wide even when the size hint asks for less.
  resize(std::max(sizeHint().width(), 460), sizeHint().height());

  connect(cbReal, &QCheckBox::toggled, this, [this] { RealSourceToggled(); });
  connect(edFolder, &QLineEdit::textChanged, this, [this] { FolderChanged(); });
  connect(SpeedButton1, &QToolButton::clicked, this, [this] { Browse(); });
  connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, this,
          [this] { defaults_->EditButton()->click(); });
  // F4 browses also while the button is off.
  connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, [this] { Browse(); });
}

std::optional<TUpdateChoices> TUpdateDialog::Run(const std::string& folder, const std::string& category,
                                                const std::string& comments, bool foldersOnly) {
  // Cleared first so that a Cancel never returns the choices of an earlier OK.
  choices_.reset();
  pages_->setCurrentIndex(0);
  edFolder->setText(QPath(folder));
  // The record's own values: OK on the dialog as it opens hands them down
  // unchanged instead of emptying them.
  defaults_->Comments()->setText(Q(comments));
  // The level count is not reset here, so it carries over from the last run.
  defaults_->ToFolders()->setChecked(false);
  defaults_->ToFiles()->setChecked(false);
  cbDel->setChecked(false);
  // The medium is there: the update reads it.
  struct stat st {};
  // Unchecked for an empty folder, a path that does not exist or a path that names a file; checked
  // only for an existing directory.
  cbReal->setChecked(!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  cbFoldersOnly->setChecked(foldersOnly);
  defaults_->FillCategories();
  defaults_->Category()->setEditText(Q(category));
  // Called directly because setChecked emits toggled only when the state changes, and the enabled
  // states and the serial must match even when it does not.
  RealSourceToggled();
  lv_Ext->Fill();
  defaults_->Category()->setFocus();
  // done has already stored choices_ on OK by the time exec returns.
  if (exec() != QDialog::Accepted || !choices_) return std::nullopt;
  return choices_;
}

void TUpdateDialog::RealSourceToggled() {
  const bool real = cbReal->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(edFolder), static_cast<QWidget*>(SpeedButton1),
                     static_cast<QWidget*>(cbDel), static_cast<QWidget*>(edser)})
    w->setEnabled(real);
  FolderChanged();
}

// Asks Media for the serial of the folder shown; this runs on every edit of the text, including
// the one Run makes.
void TUpdateDialog::FolderChanged() { edser->setText(Q(Media.SerialOf(SPath(edFolder->text())))); }

void TUpdateDialog::Browse() {
  const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), edFolder->text());
  // An empty result means the folder dialog was cancelled, and the current folder is kept.
  if (!folder.isEmpty()) edFolder->setText(folder);
}

TUpdateChoices TUpdateDialog::Choices() const {
  TUpdateChoices c;
  const std::string folder = SPath(edFolder->text());
  // Root gets a trailing slash, for example "/media/cd" becomes "/media/cd/"; it is set whether or
  // not the real source is used, but the request's folder only when it is.
  if (!folder.empty()) c.Root = AddSlash(folder);
  TUpdateRequest& r = c.Request;
  if (cbReal->isChecked()) r.Folder = c.Root;
  r.Serial = S(edser->text());
  r.Levels = edLevels->value();
  r.DeleteMissing = cbDel->isChecked();
  r.FoldersOnly = cbFoldersOnly->isChecked();
  // Adds the Properties page's values to the request.
  defaults_->Into(r);
  return c;
}

void TUpdateDialog::done(int result) {
  // Choices are read before QDialog::done closes the dialog.
  if (result == QDialog::Accepted) choices_ = Choices();
  QDialog::done(result);
}

}  // namespace tw
