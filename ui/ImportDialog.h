// The import dialog "frmImport": the file to read, which fields its columns
// hold and in which order, separator and qualifier. Volume, Path and Name
// stay checked. Its control values are remembered in the settings store
// when it closes and read back when it is shown. Owns its widgets; window's
// thread only.
#pragma once

#include <QDialog>
#include <optional>

#include "exchange/Export.h"
#include "exchange/Import.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace tw {

class TRegStore;
class TRegStore;

class TfrmImport : public QDialog {
  Q_OBJECT
 public:
  TfrmImport(TRegStore& settings, QWidget* parent);

  // Reads the remembered values and shows the dialog modally; the import
  // asked for on OK, none for Cancel.
  std::optional<TImportOptions> Run();
  // The request the controls make now.
  TImportOptions Options() const;
  // Remembers an export's file, separator, qualifier, unit and fields as
  // the choices the dialog opens with next, so that the text is read as it
  // was written. Nothing when the export wrote fields the import cannot read.
  static void TakeExportChoices(TRegStore& store, const TExportOptions& options);

  QLineEdit* edfile = nullptr;
  QToolButton* btnBrowse = nullptr;
  QListWidget* lb = nullptr;
  QPushButton* btnUp = nullptr;
  QPushButton* btnDown = nullptr;
  QComboBox* cbSep = nullptr;
  QComboBox* cbTxtQ = nullptr;
  QComboBox* cbK = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

 protected:
  void done(int result) override;

 private:
  void Browse();
  void ReadRemembered();
  void WriteRemembered();
  void KeepRequiredChecked();

  TRegStore& settings_;
};

}  // namespace tw
