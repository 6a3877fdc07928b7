/*
 * Builds the options dialog from tables: kChecks places the check boxes on the six tab pages,
 * kFiles describes the five file boxes with their browse buttons, and kSeparators lists the
 * choices for the comment separator. Run restores the placement, loads every control from
 * g_.Options and g_.Lists, runs the dialog modally and writes the controls back only when OK is
 * pressed. LoadControls and StoreControls find the check boxes again by object name, so the names
 * in kChecks must not repeat. The Defaults button resets the global data at once and reloads the
 * controls from it. F4 opens the file browser for whichever file box has focus.
 */
#include "ui/OptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "state/Globals.h"
#include "ui/DialogPlacement.h"
#include "ui/Text.h"

namespace tw {
namespace {

// A check box with the option it edits, in page order.
struct TCheckOption {
  // Index of the tab page, 0 to 5 in the order the constructor builds them; it is used unchecked
  // as an index into that page list.
  int Page;
  const char* Name;
  const char* Caption;
  // A member pointer: LoadControls reads g_.Options.*Option and StoreControls writes it back.
  bool TOptions::*Option;
};

// The array size must match the number of entries listed. Within a page, the table order is the
// order in which the boxes appear, top to bottom.
const std::array<TCheckOption, 23> kChecks = {{
    {0, "cbSave", "&Save Settings On Exit", &TOptions::SaveSettingsOnExit},
    {0, "cbOpen", "&Open Last Library", &TOptions::LoadLast},
    {0, "cbMulti", "&Allow Multiple Application Instances", &TOptions::MultiApps},
    {0, "cbAddLoc", "Add &Location to Globals", &TOptions::AddLocationsToGlobals},
    {0, "cbAddCat", "Add &Category to Globals", &TOptions::AddCategoriesToGlobals},
    {0, "cbAddTag", "Add &Tag to Globals", &TOptions::AddTagsToGlobals},
    {1, "cbSer", "&Check for duplicate Serials", &TOptions::CheckSerial},
    {1, "cbFoldersOnly", "&Folders Only", &TOptions::FoldersOnly},
    {2, "cbShow", "&Show Real File Icons", &TOptions::ShowIcons},
    {2, "cbSort", "&Alpha Sort Volumes", &TOptions::SortVolumes},
    {2, "cbDisableCtrls", "&Disable Visual Controls on Action", &TOptions::DisableControls},
    {2, "cb_msg", "&Beep After Long Operations", &TOptions::ActionEndBeep},
    {3, "cb_findLocate", "Focus Main Window on &Locate", &TOptions::LocateMain},
    {4, "cb_confDelfile", "Confirm &File Deletion", &TOptions::ConfirmDeleteFile},
    {4, "cb_confDelfolder", "Confirm F&older Deletion", &TOptions::ConfirmDeleteFolder},
    {4, "cb_confDelvol", "Confirm &Volume Deletion", &TOptions::ConfirmDeleteVolume},
    {4, "cb_confSave", "Confirm &Save Changes", &TOptions::ConfirmSaveChanges},
    {4, "cb_confExit", "Confirm &Exit", &TOptions::ConfirmExit},
    {4, "cb_confNew", "Confirm &New", &TOptions::ConfirmNew},
    {4, "cb_confRep", "Confirm &Replace ", &TOptions::ConfirmReplace},
    {4, "cb_confReload", "Confirm Re&load", &TOptions::ConfirmReload},
    {4, "cb_confClose", "Confirm &Close", &TOptions::ConfirmClose},
    {4, "cb_confDelCol", "Confirm &Collection Deletion", &TOptions::ConfirmDeleteCollection},
}};

// The text boxes by their browse numbers, with the option each edits.
struct TFileOption {
  // Edit and Button are object names; Option points at the TWordLists path that the box shows and
  // stores.
  const char* Edit;
  const char* Button;
  const char* Caption;
  std::string TWordLists::*Option;
};

// The position in this table is the browse number used by FileBox and the button names. Entry 0
// goes on the View page; entries 1 to 4 go on the Files page.
const std::array<TFileOption, 5> kFiles = {{
    {"edImg", "btnBrowse0", "Images File:", &TWordLists::ImagesFile},
    {"edFav", "btnBrowse1", "F&avorites File", &TWordLists::FavoritesFile},
    {"edLoc", "btnBrowse2", "&Locations File", &TWordLists::LocationsFile},
    {"edCat", "btnBrowse3", "&Categories File", &TWordLists::CategoriesFile},
    {"edTag", "btnBrowse4", "&Tags File", &TWordLists::TagsFile},
}};

// The separator box's entries and the separators they stand for.
const std::array<std::pair<const char*, const char*>, 5> kSeparators = {{
    {";", ";"}, {",", ","}, {"-", "-"}, {"Tab", "\t"}, {"New Line", "\r\n"}}};

// Linux names are case-sensitive: both spellings of the extension, and
// every file (not only names with a dot) under "All Files".
const QString kTextFilter = QStringLiteral("Text Files (*.TXT *.txt);;All Files (*)");

}  // namespace

TfrmOptions::TfrmOptions(TGlobalData& g, QWidget* parent) : QDialog(parent), g_(g) {
  setObjectName(QStringLiteral("frmOptions"));
  setWindowTitle(QStringLiteral("Options"));

  pcOptions = new QTabWidget(this);
  pcOptions->setObjectName(QStringLiteral("pcOptions"));
  // Every page's caption in full: the dialog is as wide as its tabs.
  pcOptions->setUsesScrollButtons(false);
  pcOptions->setElideMode(Qt::ElideNone);
  const std::array<std::pair<const char*, const char*>, 6> pages = {{{"tsGeneral", "&General"},
                                                                     {"tsNewVolumes", "New &Volumes"},
                                                                     {"tsView", "V&iew"},
                                                                     {"tsFind", "&Find"},
                                                                     {"tsConfirmations", "&Confirmations"},
                                                                     {"tsFiles", "&Files"}}};
  // Each page's column layout, kept so that check boxes and rows can be appended by page index.
  std::array<QVBoxLayout*, 6> columns{};
  for (size_t i = 0; i < pages.size(); ++i) {
    QWidget* page = BuildPage(QString::fromLatin1(pages[i].first), QString::fromLatin1(pages[i].second));
    // BuildPage always gives the page a QVBoxLayout, so this cast matches what was installed.
    columns[i] = static_cast<QVBoxLayout*>(page->layout());
  }
  for (const TCheckOption& check : kChecks) {
    // The box is parented to its table page and appended in table order.
    auto* box = new QCheckBox(QString::fromLatin1(check.Caption), pcOptions->widget(check.Page));
    box->setObjectName(QString::fromLatin1(check.Name));
    columns[static_cast<size_t>(check.Page)]->addWidget(box);
  }

  // Clicking a browse button first moves focus to its text box, then opens the file dialog for
  // that number.
  auto browseButton = [this](int number, QWidget* page) {
    auto* button = new QToolButton(page);
    button->setObjectName(QString::fromLatin1(kFiles[static_cast<size_t>(number)].Button));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Browse (F4)"));
    connect(button, &QToolButton::clicked, this, [this, number] {
      FileBox(number)->setFocus();
      Browse(number);
    });
    return button;
  };
  auto fileBox = [](int number, QWidget* page) {
    auto* edit = new QLineEdit(page);
    edit->setObjectName(QString::fromLatin1(kFiles[static_cast<size_t>(number)].Edit));
    // Wide enough for about 40 average characters, so typical paths fit without scrolling.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * 40);
    return edit;
  };

  // The view page's lists and the images file below its check boxes.
  QWidget* view = pcOptions->widget(2);
  auto* viewForm = new QGridLayout;
  // The row order (Bytes, KB, MB) is the value kept in Options.SizeUnit.
  cbK = new QComboBox(view);
  cbK->setObjectName(QStringLiteral("cbK"));
  cbK->addItems({QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB")});
  auto* sizeLabel = new QLabel(QStringLiteral("&Filesize in:"), view);
  sizeLabel->setObjectName(QStringLiteral("lblK"));
  sizeLabel->setBuddy(cbK);
  cbSep = new QComboBox(view);
  cbSep->setObjectName(QStringLiteral("cbSep"));
  // The box is editable so that any separator can be typed, not only the listed ones.
  cbSep->setEditable(true);
  // Typed text stays as typed: no completion, no new entries.
  cbSep->setCompleter(nullptr);
  cbSep->setInsertPolicy(QComboBox::NoInsert);
  // Only the captions go into the box; EntrySeparator recovers the separator from the entry's
  // position.
  for (const auto& [caption, separator] : kSeparators) cbSep->addItem(QString::fromLatin1(caption));
  auto* sepLabel = new QLabel(QStringLiteral("&Comment New Line: "), view);
  sepLabel->setObjectName(QStringLiteral("lblSep"));
  sepLabel->setBuddy(cbSep);
  // The images file has browse number 0 but sits on the View page rather than the Files page.
  edImg = fileBox(0, view);
  auto* imgLabel = new QLabel(QString::fromLatin1(kFiles[0].Caption), view);
  imgLabel->setObjectName(QStringLiteral("lblImg"));
  imgLabel->setBuddy(edImg);
  viewForm->addWidget(sizeLabel, 0, 0);
  viewForm->addWidget(cbK, 0, 1);
  viewForm->addWidget(sepLabel, 1, 0);
  viewForm->addWidget(cbSep, 1, 1);
  viewForm->addWidget(imgLabel, 2, 0);
  auto* imgRow = new QHBoxLayout;
  imgRow->addWidget(edImg, 1);
  imgRow->addWidget(browseButton(0, view));
  viewForm->addLayout(imgRow, 2, 1);
  viewForm->setColumnStretch(1, 1);
  columns[2]->addLayout(viewForm);

  // The files page: a label above each text box and its browse button.
  QWidget* files = pcOptions->widget(5);
  // Slot 0 already holds the images box; the loop fills slots 1 to 4, which are then copied into
  // the named members.
  std::array<QLineEdit*, 5> boxes{edImg};
  for (int number = 1; number < 5; ++number) {
    QLineEdit* edit = fileBox(number, files);
    auto* label = new QLabel(QString::fromLatin1(kFiles[static_cast<size_t>(number)].Caption), files);
    // The label name is built from the box name, for example "edFav" becomes "lblFav".
    label->setObjectName(QStringLiteral("lbl") + edit->objectName().mid(2));
    label->setBuddy(edit);
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(browseButton(number, files));
    columns[5]->addWidget(label);
    columns[5]->addLayout(row);
    boxes[static_cast<size_t>(number)] = edit;
  }
  edFav = boxes[1];
  edLoc = boxes[2];
  edCat = boxes[3];
  edTag = boxes[4];
  // The stretch goes after all content, so each page's controls stay packed at the top.
  for (QVBoxLayout* column : columns) column->addStretch(1);

  auto* buttons = new QDialogButtonBox(this);
  OKBtn = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  // The help button has no page to show.
  HelpBtn = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  HelpBtn->setObjectName(QStringLiteral("HelpBtn"));
  HelpBtn->setEnabled(false);
  btnReset = buttons->addButton(QStringLiteral("Defaults"), QDialogButtonBox::ResetRole);
  btnReset->setObjectName(QStringLiteral("btnReset"));
  // Without this, the Defaults button would become the default while it has focus, and Enter would
  // reset every option.
  btnReset->setAutoDefault(false);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnReset, &QPushButton::clicked, this, [this] { ResetToDefaults(); });

  // The shortcut is active anywhere in the window, but BrowseFocused acts only while a file box
  // has focus.
  auto* f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
  f4->setContext(Qt::WindowShortcut);
  connect(f4, &QShortcut::activated, this, [this] { BrowseFocused(); });

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcOptions, 1);
  layout->addWidget(buttons);
}

// The page gets an empty vertical layout that the constructor then fills; addTab makes the tab
// widget its owner.
QWidget* TfrmOptions::BuildPage(const QString& name, const QString& caption) {
  auto* page = new QWidget(pcOptions);
  page->setObjectName(name);
  new QVBoxLayout(page);
  pcOptions->addTab(page, caption);
  return page;
}

// Maps a browse number to its box, so it must agree with the order of kFiles; any other number
// gives nullptr.
QLineEdit* TfrmOptions::FileBox(int number) const {
  switch (number) {
    case 0: return edImg;
    case 1: return edFav;
    case 2: return edLoc;
    case 3: return edCat;
    case 4: return edTag;
    default: return nullptr;
  }
}

// Placement is restored, the first page is shown and the controls are loaded before exec. On
// Cancel the globals stay as they were, except for anything Defaults already reset.
int TfrmOptions::Run() {
  RestoreDialogPlacement(*this, g_.Registry());
  pcOptions->setCurrentIndex(0);
  LoadControls();
  OKBtn->setFocus();
  const int result = exec();
  if (result == QDialog::Accepted) StoreControls();
  return result;
}

// Compares against the separator strings, not the captions: "\t" gives 3 ("Tab"), while ";;"
// matches nothing and gives -1.
int TfrmOptions::SeparatorEntry(const std::string& separator) {
  for (size_t i = 0; i < kSeparators.size(); ++i)
    if (separator == kSeparators[i].second) return static_cast<int>(i);
  return -1;
}

// An out-of-range entry yields an empty string.
std::string TfrmOptions::EntrySeparator(int entry) {
  if (entry < 0 || entry >= static_cast<int>(kSeparators.size())) return {};
  return kSeparators[static_cast<size_t>(entry)].second;
}

void TfrmOptions::LoadControls() {
  for (const TCheckOption& check : kChecks)
    findChild<QCheckBox*>(QString::fromLatin1(check.Name))->setChecked(g_.Options.*check.Option);
  // A stored unit beyond the list falls back to Bytes; for example, SizeUnit 5 shows entry 0.
  cbK->setCurrentIndex(g_.Options.SizeUnit < cbK->count() ? g_.Options.SizeUnit : 0);
  for (int number = 0; number < 5; ++number)
    FileBox(number)->setText(Q(g_.Lists.*kFiles[static_cast<size_t>(number)].Option));
  const int entry = SeparatorEntry(g_.Options.NewLineSeparator);
  // For a separator not in the list, the selection is cleared and the stored text is shown as
  // typed instead.
  cbSep->setCurrentIndex(entry);
  if (entry < 0) cbSep->setEditText(Q(g_.Options.NewLineSeparator));
}

void TfrmOptions::StoreControls() {
  for (const TCheckOption& check : kChecks)
    g_.Options.*check.Option = findChild<QCheckBox*>(QString::fromLatin1(check.Name))->isChecked();
  // With no row selected, currentIndex is -1, which is clamped to 0 (Bytes).
  g_.Options.SizeUnit = static_cast<uint8_t>(std::max(cbK->currentIndex(), 0));
  for (int number = 1; number <= 4; ++number)
    g_.Lists.*kFiles[static_cast<size_t>(number)].Option = S(FileBox(number)->text());
  g_.Lists.ImagesFile = S(edImg->text());
  // An entry's caption stands for its separator; anything else was typed.
  const QString text = cbSep->currentText();
  // Matching is on captions: typing "Tab" stores "\t", typing ";" stores ";", and typing "|"
  // stores "|" unchanged.
  const int entry = cbSep->findText(text, Qt::MatchExactly);
  g_.Options.NewLineSeparator = entry >= 0 ? EntrySeparator(entry) : S(text);
}

void TfrmOptions::ResetToDefaults() {
  // The global data itself is reset here, before OK or Cancel, and the controls are then reloaded
  // from it.
  g_.SetDefaults();
  LoadControls();
}

// The dialog starts in the folder of the current path, if that folder exists, with its file name
// preselected. If the dialog is cancelled, the box keeps its text.
void TfrmOptions::Browse(int number) {
  QLineEdit* box = FileBox(number);
  if (!box) return;
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("OpenDialog"));
  // Only a file that already exists can be chosen.
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(kTextFilter);
  const QString current = box->text();
  if (!current.isEmpty()) {
    const QFileInfo info(current);
    if (info.dir().exists()) dialog.setDirectory(info.dir());
    dialog.selectFile(info.fileName());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  box->setText(dialog.selectedFiles().first());
}

void TfrmOptions::BrowseFocused() {
  // F4 elsewhere in the dialog does nothing; only the five file boxes react.
  QWidget* focus = QApplication::focusWidget();
  for (int number = 0; number < 5; ++number)
    if (focus && focus == FileBox(number)) {
      Browse(number);
      return;
    }
}

void TfrmOptions::done(int result) {
  // Reached from OK, Cancel and closing the window alike, so the placement is saved each time.
  SaveDialogPlacement(*this, g_.Registry());
  QDialog::done(result);
}

}  // namespace tw
