// The print preview: records drawings page by page in paper units, shows one
// page at a time as a sheet of paper at a chosen zoom, and prints a range of
// the recorded pages on its printer.
//
// Owns its pages (one QPicture each, kept in memory), the page canvas while
// recording, the sheet widget and its printer. Used on the window's thread
// only.
#pragma once

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QPageLayout>
#include <QPicture>
#include <QScrollArea>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;

namespace tw {

// Paper units and their sizes per inch; mmPixel counts device pixels (the
// printer's, or the screen's when no printer is installed).
enum TUnits { mmPixel, mmLoMetric, mmHiMetric, mmLoEnglish, mmHiEnglish, mmTWIPS };

enum TPaperType {
  pLetter, pLetterSmall, pTabloid, pLedger, pLegal, pStatement, pExecutive, pA3, pA4, pA4Small, pA5, pB4, pB5,
  pFolio, pQuatro, p10x14, p11x17, pNote, pEnv9, pEnv10, pEnv11, pEnv12, pEnv14, pCSheet, pDSheet, pESheet,
  pEnvDL, pEnvC5, pEnvC3, pEnvC4, pEnvC6, pEnvC65, pEnvB4, pEnvB5, pEnvB6, pEnvItaly, pEnvMonarch, pEnvPersonal,
  pFanfoldUSStd, pFanfoldGermanStd, pFanfoldGermanLegal, pB4ISO, pJapanesePostcard, p9x11, p10x11, p15x11,
  pEnvInvite, pLetterExtra, pLegalExtra, TabloidExtra, pA4Extra, pLetterTransverse, pA4Transverse,
  pLetterExtraTransverse, pAPlus, pBPlus, pLetterPlus, pA4Plus, pA5Transverse, pB5Transverse, pA3Extra, pA5Extra,
  pB5Extra, pA2, pA3Transverse, pA3ExtraTransverse, pCustom
};

enum TZoomState { zsZoomOther, zsZoomToWidth, zsZoomToHeight, zsZoomToFit };

// The portrait size of a standard paper type in 0.1 mm (Qt's standard page
// size of that name); an empty size for pCustom.
QSize StandardPaperSize(TPaperType type);

// How the sheet looks.
struct TPaperPreviewOptions {
  QColor PaperColor = Qt::white;
  QColor BorderColor = Qt::black;
  int BorderWidth = 1;
  QColor ShadowColor = Qt::darkGray;
  int ShadowWidth = 3;
  QCursor Cursor = Qt::ArrowCursor;
  QCursor DragCursor = Qt::OpenHandCursor;
};

class TPaperSheet;

class TPrintPreview : public QScrollArea {
  Q_OBJECT
 public:
  explicit TPrintPreview(QWidget* parent = nullptr);
  ~TPrintPreview() override;

  // --- paper ---
  TUnits Units() const { return units_; }
  // Converts the paper size, the margins, the font size and, while
  // recording, the canvas's font size and pen width.
  void SetUnits(TUnits units);
  TPaperType PaperType() const { return paperType_; }
  // A standard type sets the paper size (in Units, swapped for landscape);
  // pCustom keeps the size set directly.
  void SetPaperType(TPaperType type);
  int PaperWidth() const { return paperWidth_; }
  int PaperHeight() const { return paperHeight_; }
  // Sets the paper size directly; the paper type becomes pCustom.
  void SetPaperSize(int width, int height);
  QPageLayout::Orientation Orientation() const { return orientation_; }
  void SetOrientation(QPageLayout::Orientation orientation);
  int MarginLeft = 700;
  int MarginRight = 700;
  int MarginTop = 700;
  int MarginBottom = 700;
  // The paper less the margins, in Units.
  QRect PageBounds() const;
  // A value in `from` units as `to` units, horizontally or vertically
  // (mmPixel differs by axis); integer multiply, then divide.
  int ConvertUnits(int value, TUnits from, TUnits to, bool vertical) const;
  // Points as a length in Units, vertically: points x units per inch / 72.
  int PointsToUnits(double points) const;

  // --- the drawing font: its size is a pixel size in Units ---
  QFont Font() const { return font_; }
  // A font given in points is taken in Units (PointsToUnits).
  void SetFont(const QFont& font);
  QColor FontColor = Qt::black;

  // --- zoom ---
  int Zoom() const { return zoom_; }
  // Switches the state to zsZoomOther.
  void SetZoom(int percent);
  TZoomState ZoomState() const { return zoomState_; }
  void SetZoomState(TZoomState state);
  bool ZoomSavePos = true;
  // The sheet's size in screen pixels as the zoom rule makes it now.
  QSize SheetSize() const;
  // The space kept around the sheet.
  int ScrollMargin() const { return 10; }

  // --- options ---
  bool FastPrint = true;
  QString PrintJobTitle;
  TPaperPreviewOptions PaperView;
  // The horizontal and vertical pixels per inch of the device pages are
  // made for, and of the screen.
  QSize DeviceResolution() const { return deviceDpi_; }
  QSize ScreenResolution() const;

  // --- pages ---
  void Clear();
  void BeginDoc();
  void NewPage();
  void EndDoc();
  // The open page canvas while recording (logical coordinates are Units of
  // the paper), else none.
  QPainter* Canvas() const { return canvas_.get(); }
  bool Recording() const { return state_ == TState::Recording; }
  bool Printing() const { return state_ == TState::Printing; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // 1-based, 0 without pages.
  int CurrentPage() const { return currentPage_; }
  // Clamped to 1..PageCount.
  void SetCurrentPage(int page);
  // Page `page` (1-based) as recorded.
  const QPicture& Page(int page) const { return pages_.at(static_cast<size_t>(page - 1)).Picture; }
  // Plays page `page` stretched onto `target` of `painter`, clipped to it.
  void DrawPage(QPainter& painter, int page, const QRect& target) const;

  // --- printing ---
  // The printer pages are printed on (made on first use).
  QPrinter& Printer();
  // False when no printer is installed and the printer does not write a
  // PDF file.
  bool CanPrint();
  // Prints pages from..to (clamped); nothing while recording or printing,
  // when to < from or when it cannot print.
  void Print(int from, int to);

  QWidget* Sheet() const;

 signals:
  void changed();
  void beginDoc();
  void endDoc();
  void newPage();
  // Before each page; setting *abort stops the job.
  void printProgress(int page, int percent, bool* abort);
  void beforePrint();
  void afterPrint();
  void aborted();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class TPaperSheet;
  enum class TState { Idle, Recording, Printing };
  struct TRecordedPage {
    QPicture Picture;
    QSize Extent;  // the paper in Units when it was recorded
  };
  int PerInch(TUnits units, bool vertical) const;
  void RefreshDeviceResolution();
  void FinishPage();
  void UpdateSheet();
  bool PrintPages(QPrinter& printer, int from, int to);

  TUnits units_ = mmHiMetric;
  TPaperType paperType_ = pA4;
  int paperWidth_ = 21000;
  int paperHeight_ = 29700;
  QPageLayout::Orientation orientation_ = QPageLayout::Portrait;
  QFont font_;
  int zoom_ = 100;
  TZoomState zoomState_ = zsZoomToFit;
  QSize deviceDpi_;
  TState state_ = TState::Idle;
  std::vector<TRecordedPage> pages_;
  std::unique_ptr<QPicture> recording_;
  std::unique_ptr<QPainter> canvas_;
  int currentPage_ = 0;
  // Counts changes of the pages: the sheet's picture of a page is made again.
  int recordings_ = 0;
  QWidget* holder_ = nullptr;
  TPaperSheet* sheet_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
};

}  // namespace tw
