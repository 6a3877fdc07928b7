// The cover window "frmPrintCover": the texts of a jewel-case insert for the
// selected volume or folder (front and back lists, spine texts, bottom
// line, numbering), the layout (cover or list), zoom and font, the preview
// of the A4 page and printing it. Shown modally by the main window's Print
// Cover commands; its data are reset from the main window every time it is
// shown, its zoom choice and font go back into the print settings when it
// closes. Owns its widgets; window's thread only.
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>

#include "print/CoverLayout.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

namespace tw {

class TGlobalData;
class TMainWindow;
class TPrintPreview;

class TfrmPrintCover : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrintCover(TMainWindow& main);

  // Places the window as it was last closed and shows it modally.
  int Run();
  // The lists from the main window's file list, the spine texts from the
  // selected folder-tree node, the bottom line from its record; then the
  // active layout is drawn.
  void ResetData();
  // Draws the active layout again.
  void Redraw();
  // What the fields hold now.
  TCoverTexts Texts() const;
  // The font as the user chose it (its size in points) and its colour.
  QFont PrintFont() const { return font_; }
  QColor PrintFontColor() const { return fontColor_; }
  void SetPrintFont(const QFont& font, const QColor& color);
  // Prints page 1 through the print dialog.
  void PrintCommand();

  QLineEdit* edLabelL = nullptr;
  QLineEdit* edLabelR = nullptr;
  QLineEdit* edBottom = nullptr;
  QCheckBox* cbNumber = nullptr;
  QTabWidget* pcItems = nullptr;
  QPlainTextEdit* itemsFront = nullptr;
  QPlainTextEdit* itemsBack = nullptr;
  QPlainTextEdit* itemsList = nullptr;
  QToolButton* tbCover = nullptr;
  QToolButton* tbList = nullptr;
  QComboBox* cbZoom = nullptr;
  QToolButton* tbFont = nullptr;
  QToolButton* tbRefreshPreview = nullptr;
  QToolButton* tbResetData = nullptr;
  QToolButton* tbPrint = nullptr;
  TPrintPreview* Preview = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ApplyZoom();
  void ChooseFont();
  void ReadFontSettings();
  void WriteFontSettings();

  TMainWindow& main_;
  TGlobalData& g_;
  QFont font_;
  QColor fontColor_ = Qt::black;
};

// The cover window of `window`, made on first use and kept.
TfrmPrintCover& PrintCoverWindow(TMainWindow& window);
// Makes the Print Cover commands of `window` show the cover window.
void InstallCoverPrinting(TMainWindow& window);

}  // namespace tw
