/*
 * Builds the import dialog on the shared field-dialog frame and turns its controls into a
 * TImportOptions. The controls' values are written under the frmImport key whenever the dialog
 * closes. They are read back each time Run shows the dialog. TakeExportChoices writes under the
 * same key from an export's choices, so the next import opens matching that export. The required
 * columns are checked again after every item change and after the remembered values are read.
 */
#include "ui/ImportDialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "base/RegUtils.h"
#include "base/RegUtils.h"
#include "ui/DialogPlacement.h"
#include "ui/ExportDialog.h"
#include "ui/Pictures.h"
#include "ui/Text.h"

namespace tw {
namespace {

// This key is shared by ReadRemembered, WriteRemembered and TakeExportChoices.
std::string RememberKey() { return std::string(kRegRoot) + "frmImport"; }

// The columns every line needs to be recorded at all.
bool Required(const QString& name) { return name == "Volume" || name == "Path" || name == "Name"; }

}  // namespace

TfrmImport::TfrmImport(TRegStore& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setObjectName("frmImport");
  setWindowTitle("Import");
  auto* form = new QFormLayout;
  cbSep = MakeSeparatorBox(this);
  form->addRow("&Separator:", cbSep);
  cbTxtQ = MakeQualifierBox(this);
  form->addRow("&Text qualifier:", cbTxtQ);
  cbK = new QComboBox(this);
  cbK->setObjectName("cbK");
  cbK->addItems({"Bytes", "KB", "MB"});
  // Sizes are always read as bytes.
  cbK->setEnabled(false);
  form->addRow("Si&ze in:", cbK);
  std::vector<std::pair<std::string, bool>> fields;
  for (const TImportField& f : TImportOptions::DefaultImportFields()) fields.emplace_back(f.Name, f.Checked);
  const TFieldDialogFrame frame =
      BuildFieldDialog(this, "&Import filename:", "document-open", "lb", fields, form, [this] { Browse(); });
  edfile = frame.File;
  btnBrowse = frame.Browse;
  lb = frame.Fields;
  btnUp = frame.Up;
  btnDown = frame.Down;
  OKBtn = frame.OK;
  CancelBtn = frame.Cancel;
  connect(lb, &QListWidget::itemChanged, this, [this] { KeepRequiredChecked(); });
  // OK stays enabled only while a file name is entered.
  connect(edfile, &QLineEdit::textChanged, this, [this] { OKBtn->setEnabled(!edfile->text().isEmpty()); });
  KeepRequiredChecked();
  OKBtn->setEnabled(false);
}

void TfrmImport::KeepRequiredChecked() {
  // Blocking the list's signals keeps setCheckState from firing itemChanged, which would call this
  // method again.
  const QSignalBlocker quiet(lb);
  for (int i = 0; i < lb->count(); ++i)
    if (Required(lb->item(i)->text())) lb->item(i)->setCheckState(Qt::Checked);
}

std::optional<TImportOptions> TfrmImport::Run() {
  RestoreDialogPlacement(*this, settings_);
  ReadRemembered();
  edfile->setFocus();
  // On Cancel no options are returned, but done has still stored the control values.
  if (exec() != QDialog::Accepted) return std::nullopt;
  return Options();
}

void TfrmImport::Browse() {
  const QString file = QFileDialog::getOpenFileName(this, {}, edfile->text(), "All Files (*)");
  if (!file.isEmpty()) edfile->setText(file);
}

TImportOptions TfrmImport::Options() const {
  TImportOptions o;
  o.FileName = S(edfile->text());
  // The field order and checks come only from the list's current rows.
  o.Fields.clear();
  for (const auto& [name, checked] : FieldListState(lb)) o.Fields.push_back({name, checked});
  o.Separator = S(cbSep->currentText());
  o.TextQualifier = S(cbTxtQ->currentText());
  // The unit is the box's index: 0 Bytes, 1 KB, 2 MB.
  o.SizeUnit = cbK->currentIndex();
  return o;
}

void TfrmImport::TakeExportChoices(TRegStore& store, const TExportOptions& options) {
  std::vector<TImportField> rest = TImportOptions::DefaultImportFields();
  std::vector<TImportField> fields;
  for (const TExportField& f : options.Fields) {
    if (!f.Checked) continue;
    auto it = std::find_if(rest.begin(), rest.end(), [&](const TImportField& r) { return r.Name == f.Name; });
    // A checked export field that is not among the import's fields makes the method return before
    // anything is written. A name checked twice returns too, because its first match has already
    // been erased. For example, an export with Name and Path checked gives Name and Path checked
    // first, then the other default fields unchecked, in their default order.
    if (it == rest.end()) return;
    fields.push_back({f.Name, true});
    rest.erase(it);
  }
  for (TImportField& f : rest) fields.push_back({f.Name, false});
  // The batch groups all of the writes that follow in the store.
  const TRegStore::TBatch batch(store);
  const std::string key = RememberKey();
  store.WriteRegValue(key, "File", options.FileName);
  store.WriteRegValue(key, "Separator", options.Separator);
  store.WriteRegValue(key, "Txt Separator", options.TextQualifier);
  store.WriteRegValue(key, "Size", static_cast<int32_t>(options.SizeUnit));
  for (size_t i = 0; i < fields.size(); ++i) {
    // Each field is stored under Fields followed by its position, so the stored order is the list
    // order.
    const std::string at = key + "\\Fields\\" + std::to_string(i);
    store.WriteRegValue(at, "Name", fields[i].Name);
    store.WriteRegValue(at, "Checked", fields[i].Checked);
  }
}

void TfrmImport::ReadRemembered() {
  TRegStore& store = settings_;
  ReadRememberedControls(store, RememberKey(), {edfile, cbSep, cbTxtQ, cbK, lb});
  // Remembered values might leave a required field unchecked, so the required fields are checked
  // again.
  KeepRequiredChecked();
  // The OK state has to be set here as well, because the remembered file name may be non-empty.
  OKBtn->setEnabled(!edfile->text().isEmpty());
}

void TfrmImport::WriteRemembered() {
  TRegStore& store = settings_;
  const TRegStore::TBatch batch(store);
  WriteRememberedControls(store, RememberKey(), {edfile, cbSep, cbTxtQ, cbK, lb});
}

void TfrmImport::done(int result) {
  // The values are remembered on every close, including Cancel.
  WriteRemembered();
  SaveDialogPlacement(*this, settings_);
  QDialog::done(result);
}

}  // namespace tw
