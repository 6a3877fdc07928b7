/*
 * Builds and runs the modal add-volume dialog: a Volume tab for the folder, medium, title, serial
 * and depth; a Properties tab on a TRecordDefaults page for the record defaults, location and
 * collection; and a handlers tab. Run refills the pickers from the library, the word lists and the
 * mounted media, then restores the remembered control values and proposes a title and serial for
 * the folder. Typing, browsing or picking a medium keeps the title and serial in step through
 * FolderChanged. On OK, done gathers the choices into choices_; on every close, it writes the
 * control values back under the dialog's settings key.
 */
#include "ui/AddVolumeDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "base/FileUtils.h"
#include "base/RegUtils.h"
#include "base/TextUtils.h"
#include "base/RegUtils.h"
#include "state/WordLists.h"
#include "tags/HandlerClasses.h"
#include "ui/ExtensionEditor.h"
#include "ui/Pictures.h"
#include "ui/RecordDefaults.h"
#include "ui/Text.h"

namespace tw {
namespace {

// Item-data role on each collection picker entry that holds its tree level; TIndentDelegate reads
// it.
constexpr int kLevelRole = Qt::UserRole + 1;

// All remembered values sit under this one key, read in ReadRemembered and written in
// WriteRemembered.
std::string RememberKey() { return std::string(kRegRoot) + "frmNewVolume"; }

// Indents the entries of the collection picker by their tree level.
class TIndentDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented(option);
    // Only the left edge moves, so the icon and text start further right. For example, level 2
    // with a 14-pixel font height starts 28 pixels in.
    indented.rect.adjust(Indent(option, index), 0, 0, 0);
    QStyledItemDelegate::paint(painter, indented, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Widens the hint by the same amount so the indented text is not cut off in the popup.
    size.rwidth() += Indent(option, index);
    return size;
  }

 private:
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Level 0 gets no indent; each deeper level adds one font height.
    return index.data(kLevelRole).toInt() * option.fontMetrics.height();
  }
};

// The picture of a collection node: by its item's kind, a memo item's own
// picture (the first when it has none), picture 0 without an item.
int CollectionPicture(const TColNode* node) {
  const TLibColItem* item = node->Data();
  if (!item) return 0;
  switch (item->Kind) {
    case ckVolume: return 1;
    case ckFolder: return 3;
    case ckFile: return 5;
    case ckArchive: return 6;
    default: return item->ImageIndex < 0 ? 0 : item->ImageIndex;
  }
}

QToolButton* ToolButton(const QString& name, const QString& hint, const QIcon& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(hint);
  button->setIcon(icon);
  button->setText(hint);
  return button;
}

}  // namespace

TAddVolumeDialog::TAddVolumeDialog(TRegStore& settings, const TWordLists& lists, THandlerList& handlers,
                                   TPictures& pictures, QWidget* parent)
    : QDialog(parent), settings_(settings), lists_(lists), handlers_(handlers), pictures_(pictures) {
  setObjectName("frmNewVolume");
  setWindowTitle("New Volume");
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("pcPages");
  auto* volume = new QWidget(pages_);
  volume->setObjectName("tsVolume");
  BuildVolumePage(volume);
  pages_->addTab(volume, "&Volume");
  BuildPropertiesPage();
  pages_->addTab(defaults_, "&Properties");
  // lv_Ext is kept so that each Run can refill the handler switches from the table.
  lv_Ext = AddHandlersPage(pages_, handlers_);
  layout->addWidget(pages_, 1);

  auto* row = new QHBoxLayout;
  cbNew = new QCheckBox("&Insert New Volume After", this);
  cbNew->setObjectName("cbNew");
  cbIncr = new QCheckBox("I&ncrement Volume Title", this);
  cbIncr->setObjectName("cbIncr");
  // MakeOkCancel creates both buttons; they go into the bottom row, right of the two checkboxes.
  MakeOkCancel(this, OKBtn, CancelBtn);
  auto* checks = new QVBoxLayout;
  checks->addWidget(cbNew);
  checks->addWidget(cbIncr);
  row->addLayout(checks);
  row->addStretch(1);
  row->addWidget(OKBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  // Every page title stays readable, and paths get room.
  pages_->setUsesScrollButtons(false);
  // The dialog is at least 460 pixels wide, with the height the layout asks for.
  resize(std::max(sizeHint().width(), 460), sizeHint().height());

  // Each shortcut belongs to the whole dialog window, so it works from any tab and any focused
  // control.
  const auto key = [this](Qt::Key k, std::function<void()> run) {
    connect(new QShortcut(QKeySequence(k), this), &QShortcut::activated, this, std::move(run));
  };
  // F2 clicks the Properties page's categories edit button, taking the same path as a mouse click.
  key(Qt::Key_F2, [this] { defaults_->EditButton()->click(); });
  // F3 clicks tbLoc, so the location list is refilled after the edit, just as for a mouse click.
  key(Qt::Key_F3, [this] { tbLoc->click(); });
  key(Qt::Key_F4, [this] { Browse(); });
  key(Qt::Key_F6, [this] { OpenFolder(); });
}

void TAddVolumeDialog::BuildVolumePage(QWidget* page) {
  auto* form = new QFormLayout(page);
  edTitle = new QLineEdit(page);
  edTitle->setObjectName("edTitle");
  form->addRow("&Title:", edTitle);

  edFolder = new QLineEdit(page);
  edFolder->setObjectName("edFolder");
  btnBrowse = ToolButton("btnBrowse", "Browse (F4)", QIcon::fromTheme("folder-open", TPictures::Drawn("folder-open")), page);
  btnOpen = ToolButton("btnOpen", "Open (F6)", QIcon::fromTheme("document-open", TPictures::Drawn("folder")), page);
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(edFolder, 1);
  folderRow->addWidget(btnBrowse);
  folderRow->addWidget(btnOpen);
  auto* folderLabel = new QLabel("&Folder:", page);
  folderLabel->setBuddy(edFolder);
  form->addRow(folderLabel, folderRow);

  cbDr = new QComboBox(page);
  cbDr->setObjectName("cbDr");
  form->addRow("&Volume:", cbDr);

  edser = MakeSerialLine(page);
  form->addRow("&Serial:", edser);

  edLevels = MakeLevelsBox(page);
  form->addRow("&Levels:", edLevels);

  cbFoldersOnly = MakeFoldersOnlyBox(page);
  form->addRow(cbFoldersOnly);

  // Every change of the folder text, whether typed, browsed or restored, proposes the title again
  // and reads the serial again.
  connect(edFolder, &QLineEdit::textChanged, this, [this] { FolderChanged(); });
  // A pick by the user, also of the entry already shown.
  connect(cbDr, &QComboBox::activated, this, [this] { DriveChanged(); });
  connect(btnBrowse, &QToolButton::clicked, this, [this] { Browse(); });
  connect(btnOpen, &QToolButton::clicked, this, [this] { OpenFolder(); });
}

void TAddVolumeDialog::BuildPropertiesPage() {
  // The Properties tab is the TRecordDefaults widget itself; the location and collection rows are
  // appended to its form.
  defaults_ = new TRecordDefaults(lists_.CategoriesList, pictures_.Command("tbCat"), pages_);
  // Forwards to the dialog's EditCategories at call time, so the window may set that callback
  // after construction; while it is unset, the button does nothing.
  defaults_->EditCategories = [this] {
    if (EditCategories) EditCategories();
  };
  QWidget* page = defaults_;
  QFormLayout* form = defaults_->Form();

  volLoc = new QComboBox(page);
  volLoc->setObjectName("volLoc");
  // Editable, so a location missing from the word list can be typed. NoInsert keeps typed text out
  // of the list, and TakeChoices reads the current text.
  volLoc->setEditable(true);
  volLoc->setInsertPolicy(QComboBox::NoInsert);
  tbLoc = ToolButton("tbLoc", "Edit Locations (F3)", pictures_.Command("tbLoc"), page);
  auto* locRow = new QHBoxLayout;
  locRow->addWidget(volLoc, 1);
  locRow->addWidget(tbLoc);
  auto* locLabel = new QLabel("&Location:", page);
  locLabel->setBuddy(volLoc);
  form->addRow(locLabel, locRow);

  combo = new QComboBox(page);
  combo->setObjectName("combo");
  // Entries carry their level under kLevelRole (see FillCollections); the delegate indents them to
  // show the tree.
  combo->setItemDelegate(new TIndentDelegate(combo));
  form->addRow("C&ollection:", combo);

  connect(tbLoc, &QToolButton::clicked, this, [this] {
    // The list is refilled after the editor returns so that added or removed locations show at
    // once. The refill runs even when no editor is set.
    if (EditLocations) EditLocations();
    FillLocations();
  });
}

std::optional<TAddVolumeChoices> TAddVolumeDialog::Run(TLibObj& lib, bool foldersOnly) {
  // cbIncr still holds its state from the previous run here, before ReadRemembered reads it again.
  // A checked box turns the last OK's title into the next one.
  if (cbIncr->isChecked()) edTitle->setText(Q(IncrementTitle(lastTitle_)));
  pages_->setCurrentIndex(0);
  // The pickers are refilled on every run, since the library, word lists and mounted media may
  // have changed.
  FillCollections(lib);
  defaults_->FillCategories();
  FillLocations();
  if (!cbIncr->isChecked()) {
    // Without incrementing, the title starts empty and FolderChanged below proposes one.
    lastTitle_.clear();
    edTitle->clear();
  }
  // The drives are filled first so that ReadRemembered can point the picker at the remembered
  // folder's medium.
  FillDrives();
  ReadRemembered(foldersOnly);
  // The title and serial follow the folder even when its text stayed.
  // Never the root of the file system unasked: the last folder used, else home.
  if (edFolder->text().isEmpty()) edFolder->setText(QDir::homePath());
  FolderChanged();
  // Refilled on each run so the handler switches show the table's current state.
  lv_Ext->Fill();
  edTitle->setFocus();
  // done sets choices_ on OK before exec returns. Cancel returns none but keeps the last OK's
  // choices for LastChoices.
  if (exec() != QDialog::Accepted || !choices_) return std::nullopt;
  return choices_;
}

void TAddVolumeDialog::FillDrives() {
  // The picker entries and drives_ are rebuilt together, so picker index i always names
  // drives_[i].
  cbDr->clear();
  drives_.clear();
  const QIcon icon = QIcon::fromTheme("drive-harddisk", pictures_.Tree(TPictures::TreeVolume));
  const std::string root = AddSlash(root_);
  for (TDriveInfo& drive : Media.Drives()) {
    // Keeps the media whose root begins with root_, comparing both after AddSlash. For example,
    // root "/media" keeps "/media/usb" but not "/mediaX".
    if (AddSlash(drive.RootPath).compare(0, root.size(), root) != 0) continue;
    // Shows the root alone, or the root followed by the label in brackets when the medium has one.
    const QString text = drive.Label.empty() ? Q(drive.RootPath) : QString("%1  [%2]").arg(Q(drive.RootPath), Q(drive.Label));
    cbDr->addItem(icon, text);
    drives_.push_back(std::move(drive));
  }
  // Setting the index in code does not fire activated, so a refill never overwrites the folder
  // text.
  cbDr->setCurrentIndex(drives_.empty() ? -1 : 0);
}

void TAddVolumeDialog::PointDrivePicker(const std::string& folder) {
  const int drive = DriveHolding(drives_, folder);
  // A negative result leaves the picker unchanged. The change is made in code, so DriveChanged
  // does not run.
  if (drive >= 0) cbDr->setCurrentIndex(drive);
}

std::string TAddVolumeDialog::DrivePath() const {
  const int i = cbDr->currentIndex();
  // An empty or stale picker index gives an empty path instead of reading past drives_.
  return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[static_cast<size_t>(i)].RootPath : std::string();
}

void TAddVolumeDialog::FillCollections(TLibObj& lib) {
  combo->clear();
  collections_.clear();
  // Entry 0 is the empty choice, so picker index i stands for collections_[i - 1].
  combo->addItem(QString());
  for (TColNode* node = lib.Collections.GetFirstNode(); node; node = node->GetNext()) {
    const int picture = CollectionPicture(node);
    // Picture numbers beyond the collection set get no icon.
    const QIcon icon = picture < pictures_.CollectionCount() ? pictures_.Collection(picture) : QIcon();
    combo->addItem(icon, Q(node->Text));
    combo->setItemData(combo->count() - 1, node->Level(), kLevelRole);
    collections_.push_back(node);
  }
  combo->setCurrentIndex(0);
}

void TAddVolumeDialog::FillLocations() { RefillPickList(volLoc, lists_.LocationsList); }

void TAddVolumeDialog::ReadRemembered(bool foldersOnly) {
  TRegStore& store = settings_;
  const std::string key = RememberKey();
  // Every read passes the control's current value as its default, so a value never saved leaves
  // the control as it is.
  const std::string root = store.ReadRegValue(key, "Root", root_);
  // An empty or unchanged root keeps the drive list that Run already filled.
  if (!root.empty() && root != root_) {
    root_ = root;
    FillDrives();
  }
  edFolder->setText(QPath(store.ReadRegValue(key, "Folder", SPath(edFolder->text()))));
  // Points the drive picker at the remembered folder's medium without touching the folder text.
  if (!edFolder->text().isEmpty()) PointDrivePicker(SPath(edFolder->text()));
  defaults_->Category()->setEditText(Q(store.ReadRegValue(key, "DefCat", S(defaults_->Category()->currentText()))));
  defaults_->Comments()->setText(Q(store.ReadRegValue(key, "DefCom", S(defaults_->Comments()->text()))));
  edLevels->setValue(store.ReadRegValue(key, "Levels", static_cast<int32_t>(edLevels->value())));
  defaults_->ToFolders()->setChecked(store.ReadRegValue(key, "Add to folders", defaults_->ToFolders()->isChecked()));
  defaults_->ToFiles()->setChecked(store.ReadRegValue(key, "Add to files", defaults_->ToFiles()->isChecked()));
  cbNew->setChecked(store.ReadRegValue(key, "Repeat", cbNew->isChecked()));
  cbIncr->setChecked(store.ReadRegValue(key, "Increment", cbIncr->isChecked()));
  // The collection is restored by position only, and only when that position still exists in this
  // library's picker.
  const int32_t collection = store.ReadRegValue(key, "Collection", static_cast<int32_t>(combo->currentIndex()));
  if (collection >= 0 && collection < combo->count()) combo->setCurrentIndex(collection);
  // Folders Only is not remembered; the caller decides it on each run.
  cbFoldersOnly->setChecked(foldersOnly);
}

void TAddVolumeDialog::WriteRemembered() {
  TRegStore& store = settings_;
  // The writes are grouped in one batch of the store, held until the method returns.
  const TRegStore::TBatch batch(store);
  const std::string key = RememberKey();
  store.WriteRegValue(key, "Root", root_);
  store.WriteRegValue(key, "Folder", SPath(edFolder->text()));
  store.WriteRegValue(key, "DefCat", S(defaults_->Category()->currentText()));
  store.WriteRegValue(key, "DefCom", S(defaults_->Comments()->text()));
  store.WriteRegValue(key, "Levels", static_cast<int32_t>(edLevels->value()));
  store.WriteRegValue(key, "Add to folders", defaults_->ToFolders()->isChecked());
  store.WriteRegValue(key, "Add to files", defaults_->ToFiles()->isChecked());
  store.WriteRegValue(key, "Repeat", cbNew->isChecked());
  store.WriteRegValue(key, "Increment", cbIncr->isChecked());
  store.WriteRegValue(key, "Collection", static_cast<int32_t>(combo->currentIndex()));
}

void TAddVolumeDialog::DriveChanged() {
  const int i = cbDr->currentIndex();
  if (i < 0 || i >= static_cast<int>(drives_.size())) return;
  const TDriveInfo drive = drives_[static_cast<size_t>(i)];
  // When the user picks a medium, its root replaces the folder.
  edFolder->setText(QPath(drive.RootPath));
  // Called directly so that picking the medium already shown, whose root is already the folder
  // text, still refreshes the title and serial.
  FolderChanged();
}

void TAddVolumeDialog::FolderChanged() {
  const std::string folder = SPath(edFolder->text());
  // An empty folder leaves the title and serial as they are.
  if (folder.empty()) return;
  // While incrementing, the title set by Run is kept.
  if (!cbIncr->isChecked()) edTitle->setText(Q(ProposedTitle(folder)));
  edser->setText(Q(Media.SerialOf(folder)));
}

std::string TAddVolumeDialog::ProposedTitle(const std::string& folder) const {
  // The root of a labelled medium goes by its label.
  const int drive = DriveHolding(drives_, folder);
  if (drive >= 0) {
    const TDriveInfo& medium = drives_[static_cast<size_t>(drive)];
    // Only the exact root gets the label. For "/media/usb" labelled BACKUP, "/media/usb/" gives
    // BACKUP, while "/media/usb/Photos" falls through to its own name.
    if (!medium.Label.empty() && AddSlash(medium.RootPath) == AddSlash(folder)) return medium.Label;
  }
  // Else the folder's own name; the root of the file system has none and
  // keeps its path.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // For example, "/home/ann/Photos//" loses its trailing slashes and gives "Photos". "/" stops at
  // size 1, gives an empty name and so returns "/".
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name.empty() ? path : name;
}

void TAddVolumeDialog::Browse() {
  // The dialog starts in the current folder; Cancel returns an empty string and leaves the folder
  // as it was.
  const QString folder = QFileDialog::getExistingDirectory(this, windowTitle(), edFolder->text());
  if (!folder.isEmpty()) edFolder->setText(folder);
}

void TAddVolumeDialog::OpenFolder() {
  // Opens the folder's local URL with the desktop's default handler; an empty folder does nothing.
  if (!edFolder->text().isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(edFolder->text()));
}

void TAddVolumeDialog::TakeChoices() {
  TAddVolumeChoices c;
  TAddVolumeRequest& r = c.Request;
  r.Folder = SPath(edFolder->text());
  // The title is kept in lastTitle_ so an incrementing next run can build on it.
  r.Title = lastTitle_ = S(edTitle->text());
  r.Serial = S(edser->text());
  r.Levels = edLevels->value();
  r.FoldersOnly = cbFoldersOnly->isChecked();
  // The Properties page fills in its own fields of the request.
  defaults_->Into(r);
  r.Location = S(volLoc->currentText());
  c.Collection = Collection();
  c.InsertAfter = cbNew->isChecked();
  // The medium's position in the drive picker (from 1) when the whole
  // medium is added.
  const std::string drive = DrivePath();
  // For example, folder "/media/usb" with picker entry 0 rooted at "/media/usb/" gives Drive 1; a
  // subfolder of it leaves Drive at -1.
  if (!r.Folder.empty() && !drive.empty() && AddSlash(r.Folder) == AddSlash(drive)) c.Drive = cbDr->currentIndex() + 1;
  choices_ = std::move(c);
}

void TAddVolumeDialog::done(int result) {
  // On OK the choices are taken first; the control values are saved on every close, OK or Cancel.
  if (result == QDialog::Accepted) TakeChoices();
  WriteRemembered();
  // Closing comes last, so exec in Run returns with choices_ already set.
  QDialog::done(result);
}

TColNode* TAddVolumeDialog::Collection() const {
  const int i = combo->currentIndex();
  // Index 0 (the empty entry) or -1 gives no collection; index i gives collections_[i - 1].
  return i >= 1 && i <= static_cast<int>(collections_.size()) ? collections_[static_cast<size_t>(i - 1)] : nullptr;
}

}  // namespace tw
