/*
 * Builds the export dialog together with helpers it shares with the import dialog. These helpers
 * are a reorderable checkable field list, reading and writing of remembered control values, the
 * separator and qualifier pickers, and a common dialog frame. TfrmExport makes its option controls
 * in a form layout and hands that layout to BuildFieldDialog. That function adds the file row,
 * field list, move buttons and OK/Cancel around the layout and returns those widgets for the
 * dialog to keep. Run restores placement and remembered values and then shows the dialog modally.
 * done writes the values back on every close and passes accepted options on to the import dialog.
 */
#include "ui/ExportDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "base/RegUtils.h"
#include "base/Messages.h"
#include "base/RegUtils.h"
#include "ui/DialogPlacement.h"
#include "ui/ImportDialog.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {
namespace {

// The settings key, under the registry root, for this dialog's remembered values.
std::string RememberKey() { return std::string(kRegRoot) + "frmExport"; }

}  // namespace

void FillFieldList(QListWidget* list, const std::vector<std::pair<std::string, bool>>& fields) {
  // Blocks the list's signals while it is cleared and refilled, so listeners see no intermediate
  // states.
  const QSignalBlocker quiet(list);
  list->clear();
  for (const auto& [name, checked] : fields) {
    auto* item = new QListWidgetItem(Q(name), list);
    // Items can be checked and selected but not edited, so the names stay as given.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
}

// Reads name and check state in display order, giving the input FillFieldList takes back.
std::vector<std::pair<std::string, bool>> FieldListState(const QListWidget* list) {
  std::vector<std::pair<std::string, bool>> fields;
  for (int i = 0; i < list->count(); ++i)
    fields.emplace_back(S(list->item(i)->text()), list->item(i)->checkState() == Qt::Checked);
  return fields;
}

// Moves a field by rebuilding the list with two entries swapped and then making the moved entry
// current again, so repeated presses keep moving it. For example, row 2 with delta -1 swaps
// entries 2 and 1 and leaves row 1 current.
void MoveCurrentField(QListWidget* list, int delta) {
  const int row = list->currentRow();
  const int to = row + delta;
  // With no current row, or a move past either end, nothing changes.
  if (row < 0 || to < 0 || to >= list->count()) return;
  auto fields = FieldListState(list);
  std::swap(fields[static_cast<size_t>(row)], fields[static_cast<size_t>(to)]);
  FillFieldList(list, fields);
  list->setCurrentRow(to);
}

namespace {

void ReadFieldList(TRegStore& store, const std::string& key, QListWidget* list) {
  // Each position defaults to the field the list shows there now.
  const auto shown = FieldListState(list);
  auto rest = shown;
  std::vector<std::pair<std::string, bool>> ordered;
  // At each position the remembered name defaults to the field shown there. The named field is
  // then taken out of rest with its remembered check. For example, shown A,B,C with stored names
  // C,A gives C, then A; position 2 defaults to C, which is already taken, so B is appended,
  // giving C,A,B.
  for (size_t i = 0; i < shown.size(); ++i) {
    const std::string at = key + "\\Fields\\" + std::to_string(i);
    const std::string name = store.ReadRegValue(at, "Name", shown[i].first);
    auto it = std::find_if(rest.begin(), rest.end(), [&](const auto& f) { return f.first == name; });
    if (it == rest.end()) continue;  // an unknown or repeated name keeps the field where it comes
    ordered.emplace_back(it->first, store.ReadRegValue(at, "Checked", it->second));
    rest.erase(it);
  }
  // Fields that no position placed keep their shown check and shown order at the end, so a field
  // missing from the settings is not lost.
  ordered.insert(ordered.end(), rest.begin(), rest.end());
  FillFieldList(list, ordered);
}

void WriteFieldList(TRegStore& store, const std::string& key, const QListWidget* list) {
  const auto fields = FieldListState(list);
  // Positions 0 to count-1 are written, and ReadFieldList reads back as many positions as the list
  // shows.
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string at = key + "\\Fields\\" + std::to_string(i);
    store.WriteRegValue(at, "Name", fields[i].first);
    store.WriteRegValue(at, "Checked", fields[i].second);
  }
}

}  // namespace

void ReadRememberedControls(TRegStore& store, const std::string& key, const TRememberedControls& c) {
  // Each read defaults to what the control shows now, so a missing setting leaves that control
  // unchanged.
  c.File->setText(Q(store.ReadRegValue(key, "File", S(c.File->text()))));
  // The edit text is set rather than the index, so a typed separator that is not in the list is
  // restored too.
  c.Separator->setEditText(Q(store.ReadRegValue(key, "Separator", S(c.Separator->currentText()))));
  c.Qualifier->setEditText(Q(store.ReadRegValue(key, "Txt Separator", S(c.Qualifier->currentText()))));
  const int32_t unit = store.ReadRegValue(key, "Size", static_cast<int32_t>(c.Unit->currentIndex()));
  // A stored unit index outside the combo's range is ignored.
  if (unit >= 0 && unit < c.Unit->count()) c.Unit->setCurrentIndex(unit);
  ReadFieldList(store, key, c.Fields);
}

void WriteRememberedControls(TRegStore& store, const std::string& key, const TRememberedControls& c) {
  store.WriteRegValue(key, "File", S(c.File->text()));
  store.WriteRegValue(key, "Separator", S(c.Separator->currentText()));
  store.WriteRegValue(key, "Txt Separator", S(c.Qualifier->currentText()));
  store.WriteRegValue(key, "Size", static_cast<int32_t>(c.Unit->currentIndex()));
  WriteFieldList(store, key, c.Fields);
}

QComboBox* MakeSeparatorBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("cbSep");
  box->setEditable(true);
  // The box is editable with NoInsert, so the user may type any separator but it is not added to
  // the items.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems({kSepComma, kSepTab, kSepNewLine});
  box->setCurrentIndex(0);
  return box;
}

QComboBox* MakeQualifierBox(QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName("cbTxtQ");
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems({"\"", "'"});
  box->setCurrentIndex(0);
  return box;
}

TFieldDialogFrame BuildFieldDialog(QDialog* dialog, const QString& fileCaption, const char* browseIcon,
                                   const QString& listName, const std::vector<std::pair<std::string, bool>>& fields,
                                   QLayout* options, const std::function<void()>& browse) {
  TFieldDialogFrame f;
  // The dialog gets its top layout here, so it must have none yet. The caller's options layout is
  // placed to the right of the move buttons.
  auto* layout = new QVBoxLayout(dialog);
  auto* fileRow = new QHBoxLayout;
  f.File = new QLineEdit(dialog);
  f.File->setObjectName("edfile");
  f.Browse = new QToolButton(dialog);
  f.Browse->setObjectName("btnBrowse");
  f.Browse->setToolTip("Browse (F4)");
  f.Browse->setText("Browse (F4)");
  // Uses the theme's icon when the theme has one, else a drawn folder icon.
  f.Browse->setIcon(QIcon::fromTheme(QString::fromLatin1(browseIcon), TPictures::Drawn("folder-open")));
  auto* fileLabel = new QLabel(fileCaption, dialog);
  fileLabel->setObjectName("lblFile");
  // The buddy lets the caption's mnemonic move focus to the file field.
  fileLabel->setBuddy(f.File);
  fileRow->addWidget(f.File, 1);
  fileRow->addWidget(f.Browse);
  layout->addWidget(fileLabel);
  layout->addLayout(fileRow);

  auto* middle = new QHBoxLayout;
  f.Fields = new QListWidget(dialog);
  f.Fields->setObjectName(listName);
  FillFieldList(f.Fields, fields);
  auto* moves = new QVBoxLayout;
  f.Up = new QPushButton("Move Up", dialog);
  f.Up->setObjectName("btnUp");
  f.Down = new QPushButton("Move Down", dialog);
  f.Down->setObjectName("btnDown");
  moves->addWidget(f.Up);
  moves->addWidget(f.Down);
  moves->addStretch(1);
  middle->addWidget(f.Fields, 1);
  middle->addLayout(moves);
  middle->addLayout(options);
  layout->addLayout(middle, 1);

  auto* buttons = new QHBoxLayout;
  f.OK = new QPushButton("OK", dialog);
  f.OK->setObjectName("OKBtn");
  f.OK->setDefault(true);
  f.Cancel = new QPushButton("Cancel", dialog);
  f.Cancel->setObjectName("CancelBtn");
  buttons->addStretch(1);
  buttons->addWidget(f.OK);
  buttons->addWidget(f.Cancel);
  layout->addLayout(buttons);

  // Keys move through the file row, the fields and the moves first, then
  // the options (made before the frame), then OK and Cancel.
  QWidget::setTabOrder(f.File, f.Browse);
  QWidget::setTabOrder(f.Browse, f.Fields);
  QWidget::setTabOrder(f.Fields, f.Up);
  QWidget::setTabOrder(f.Up, f.Down);
  QWidget* last = f.Down;
  // Option widgets are found among the dialog's direct child widgets in child order. Frame widgets
  // and widgets that take no focus are skipped, so labels do not enter the chain.
  for (QWidget* option : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (option->parentWidget() == dialog && option->focusPolicy() != Qt::NoFocus && option != f.File &&
        option != f.Browse && option != f.Fields && option != f.Up && option != f.Down && option != f.OK &&
        option != f.Cancel) {
      QWidget::setTabOrder(last, option);
      last = option;
    }
  // OK and Cancel close the tab chain after the last option.
  QWidget::setTabOrder(last, f.OK);
  QWidget::setTabOrder(f.OK, f.Cancel);
  f.File->setFocus();

  QObject::connect(f.OK, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(f.Cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(f.Browse, &QToolButton::clicked, dialog, browse);
  // F4 anywhere in the dialog runs the same browse callback as the button.
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_F4), dialog), &QShortcut::activated, dialog, browse);
  // The lambdas capture the list pointer because the frame is returned by value.
  QListWidget* list = f.Fields;
  QObject::connect(f.Up, &QPushButton::clicked, dialog, [list] { MoveCurrentField(list, -1); });
  QObject::connect(f.Down, &QPushButton::clicked, dialog, [list] { MoveCurrentField(list, 1); });
  return f;
}

TfrmExport::TfrmExport(TRegStore& settings, const TMessageTable& texts, QWidget* parent)
    : QDialog(parent), settings_(settings), texts_(texts) {
  setObjectName("frmExport");
  setWindowTitle(Q(texts_.GetText("expCaptLib")));
  auto* form = new QFormLayout;
  cbSep = MakeSeparatorBox(this);
  form->addRow("&Separator:", cbSep);
  cbTxtQ = MakeQualifierBox(this);
  form->addRow("&Text qualifier:", cbTxtQ);
  cbK = new QComboBox(this);
  cbK->setObjectName("cbK");
  cbK->addItems({"Bytes", "KB", "MB"});
  form->addRow("Si&ze in:", cbK);
  cbLev = new QCheckBox("&Level:", this);
  cbLev->setObjectName("cbLev");
  seLev = new QSpinBox(this);
  seLev->setObjectName("seLev");
  // The level spin box accepts 1 to 999 and starts at 1.
  seLev->setRange(1, 999);
  seLev->setValue(1);
  form->addRow(cbLev, seLev);
  cbIndent = new QCheckBox("&Indent subitems", this);
  cbIndent->setObjectName("cbIndent");
  form->addRow(cbIndent);
  cbFolders = new QCheckBox("E&xport Folders as line", this);
  cbFolders->setObjectName("cbFolders");
  form->addRow(cbFolders);
  cbFldProp = new QCheckBox("Show &Total Properties", this);
  cbFldProp->setObjectName("cbFldProp");
  cbOnlyFld = new QCheckBox("&Only Folders", this);
  cbOnlyFld->setObjectName("cbOnlyFld");
  // The two folder options sit below the switch that enables them.
  auto* folderOptions = new QVBoxLayout;
  // Indents by a check indicator's width so both boxes line up under cbFolders' text.
  folderOptions->setContentsMargins(style()->pixelMetric(QStyle::PM_IndicatorWidth), 0, 0, 0);
  folderOptions->addWidget(cbFldProp);
  folderOptions->addWidget(cbOnlyFld);
  form->addRow(folderOptions);
  cbArch = new QCheckBox("&Archives contents", this);
  cbArch->setObjectName("cbArch");
  form->addRow(cbArch);
  // Until the user chooses otherwise, the fields the import reads, and
  // folder lines: every folder, file and archive member, to import back.
  std::vector<std::pair<std::string, bool>> fields;
  const std::vector<TImportField> read = TImportOptions::DefaultImportFields();
  // A field starts checked only when the import reads a field of the same name. For example, an
  // export field absent from the import defaults starts unchecked.
  for (const TExportField& f : DefaultExportFields())
    fields.emplace_back(f.Name, std::any_of(read.begin(), read.end(), [&](const TImportField& r) { return r.Name == f.Name; }));
  cbFolders->setChecked(true);
  const TFieldDialogFrame frame =
      BuildFieldDialog(this, "&Export filename:", "document-save-as", "lbFields", fields, form, [this] { Browse(); });
  edfile = frame.File;
  btnBrowse = frame.Browse;
  lbFields = frame.Fields;
  btnUp = frame.Up;
  btnDown = frame.Down;
  OKBtn = frame.OK;
  CancelBtn = frame.Cancel;
  connect(edfile, &QLineEdit::textChanged, this, [this] { FollowControls(); });
  connect(cbFolders, &QCheckBox::toggled, this, [this] { FollowControls(); });
  // Sets the enabled states once before any signal has fired.
  FollowControls();
}

void TfrmExport::FollowControls() {
  // OK needs a file name, and the two folder suboptions need folder lines to be on.
  OKBtn->setEnabled(!edfile->text().isEmpty());
  cbFldProp->setEnabled(cbFolders->isChecked());
  cbOnlyFld->setEnabled(cbFolders->isChecked());
}

std::optional<TExportOptions> TfrmExport::Run(TExportSource source) {
  // The source indexes this table directly, so its value must be 0, 1 or 2.
  static const char* const captions[] = {"expCaptLib", "expCaptVol", "expCaptRes"};
  setWindowTitle(Q(texts_.GetText(captions[source])));
  RestoreDialogPlacement(*this, settings_);
  // The values are read on each run, so the dialog shows what the last close wrote.
  ReadRemembered();
  edfile->setFocus();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Options();
}

void TfrmExport::Browse() {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter("All Files (*)");
  dialog.setDefaultSuffix("TWS");
  // The file dialog starts at the current name when there is one.
  if (!edfile->text().isEmpty()) dialog.selectFile(edfile->text());
  // A cancelled file dialog leaves the field unchanged.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    edfile->setText(dialog.selectedFiles().constFirst());
}

TExportOptions TfrmExport::Options() const {
  TExportOptions o;
  o.FileName = S(edfile->text());
  // Cleared so the options hold exactly the dialog's fields, in the list's order.
  o.Fields.clear();
  for (const auto& [name, checked] : FieldListState(lbFields)) o.Fields.push_back({name, checked});
  o.Separator = S(cbSep->currentText());
  o.TextQualifier = S(cbTxtQ->currentText());
  // The combo index is the unit: 0 Bytes, 1 KB, 2 MB.
  o.SizeUnit = cbK->currentIndex();
  o.UseLevels = cbLev->isChecked();
  o.Levels = seLev->value();
  o.Indent = cbIndent->isChecked();
  o.Folders = cbFolders->isChecked();
  o.FolderTotals = cbFldProp->isChecked();
  o.OnlyFolders = cbOnlyFld->isChecked();
  o.Archives = cbArch->isChecked();
  return o;
}

void TfrmExport::ReadRemembered() {
  TRegStore& store = settings_;
  const std::string key = RememberKey();
  ReadRememberedControls(store, key, {edfile, cbSep, cbTxtQ, cbK, lbFields});
  cbLev->setChecked(store.ReadRegValue(key, "Levels Use", cbLev->isChecked()));
  seLev->setValue(store.ReadRegValue(key, "Levels", static_cast<int32_t>(seLev->value())));
  cbArch->setChecked(store.ReadRegValue(key, "Archives as file", cbArch->isChecked()));
  cbFolders->setChecked(store.ReadRegValue(key, "Folders", cbFolders->isChecked()));
  cbOnlyFld->setChecked(store.ReadRegValue(key, "Folders Only", cbOnlyFld->isChecked()));
  cbFldProp->setChecked(store.ReadRegValue(key, "Folders Totals", cbFldProp->isChecked()));
  cbIndent->setChecked(store.ReadRegValue(key, "Indent", cbIndent->isChecked()));
  // Called again because setChecked with an unchanged value emits no toggled signal, and the file
  // text may not have changed.
  FollowControls();
}

void TfrmExport::WriteRemembered() {
  TRegStore& store = settings_;
  const TRegStore::TBatch batch(store);
  const std::string key = RememberKey();
  WriteRememberedControls(store, key, {edfile, cbSep, cbTxtQ, cbK, lbFields});
  store.WriteRegValue(key, "Levels Use", cbLev->isChecked());
  store.WriteRegValue(key, "Levels", static_cast<int32_t>(seLev->value()));
  store.WriteRegValue(key, "Archives as file", cbArch->isChecked());
  store.WriteRegValue(key, "Folders", cbFolders->isChecked());
  store.WriteRegValue(key, "Folders Only", cbOnlyFld->isChecked());
  store.WriteRegValue(key, "Folders Totals", cbFldProp->isChecked());
  store.WriteRegValue(key, "Indent", cbIndent->isChecked());
}

// Runs on accept and on cancel alike, so a cancelled dialog still remembers its controls. Only
// accepted options are passed to the import dialog.
void TfrmExport::done(int result) {
  WriteRemembered();
  if (result == QDialog::Accepted) TfrmImport::TakeExportChoices(settings_, Options());
  SaveDialogPlacement(*this, settings_);
  // The base done closes the dialog last, after settings and placement are saved.
  QDialog::done(result);
}

}  // namespace tw
