/*
 * Records drawings as one QPicture per page in paper units, shows the current page as a sheet
 * widget inside a scrolled holder, and prints a range of pages on a QPrinter. BeginDoc clears
 * everything and opens the first page canvas; NewPage moves the open page into pages_ and opens
 * another; EndDoc finishes the last one. The sheet appears once the first page exists. Paper size,
 * margins and font are kept in the current units and converted together when the units change, and
 * the sheet's size follows the zoom rule and the ratio of screen to device resolution. Printing
 * plays pages through the same DrawPage that paints the sheet, either straight to the printer or
 * through a bitmap limited in resolution.
 */
#include "print/PrintPreview.h"

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

#include "base/Error.h"

namespace tw {
namespace {

// Qt's standard page sizes by paper type, in the order of TPaperType. A
// transverse type is fed turned but has the size of its plain type; B4 and
// B5 are the JIS sizes printers know by these names, B4ISO the ISO one.
constexpr std::array<QPageSize::PageSizeId, pCustom + 1> kPageSizes = {
    QPageSize::Letter,        QPageSize::LetterSmall,      QPageSize::Tabloid,          QPageSize::Ledger,
    QPageSize::Legal,         QPageSize::Statement,        QPageSize::Executive,        QPageSize::A3,
    QPageSize::A4,            QPageSize::A4Small,          QPageSize::A5,               QPageSize::JisB4,
    QPageSize::JisB5,         QPageSize::Folio,            QPageSize::Quarto,           QPageSize::Imperial10x14,
    QPageSize::Tabloid,       QPageSize::Note,             QPageSize::Envelope9,        QPageSize::Envelope10,
    QPageSize::Envelope11,    QPageSize::Envelope12,       QPageSize::Envelope14,       QPageSize::AnsiC,
    QPageSize::AnsiD,         QPageSize::AnsiE,            QPageSize::EnvelopeDL,       QPageSize::EnvelopeC5,
    QPageSize::EnvelopeC3,    QPageSize::EnvelopeC4,       QPageSize::EnvelopeC6,       QPageSize::EnvelopeC65,
    QPageSize::EnvelopeB4,    QPageSize::EnvelopeB5,       QPageSize::EnvelopeB6,       QPageSize::EnvelopeItalian,
    QPageSize::EnvelopeMonarch, QPageSize::EnvelopePersonal, QPageSize::FanFoldUS,      QPageSize::FanFoldGerman,
    QPageSize::FanFoldGermanLegal, QPageSize::B4,          QPageSize::Postcard,         QPageSize::Imperial9x11,
    QPageSize::Imperial10x11, QPageSize::Imperial15x11,    QPageSize::EnvelopeInvite,   QPageSize::LetterExtra,
    QPageSize::LegalExtra,    QPageSize::TabloidExtra,     QPageSize::A4Extra,          QPageSize::Letter,
    QPageSize::A4,            QPageSize::LetterExtra,      QPageSize::SuperA,           QPageSize::SuperB,
    QPageSize::LetterPlus,    QPageSize::A4Plus,           QPageSize::A5,               QPageSize::JisB5,
    QPageSize::A3Extra,       QPageSize::A5Extra,          QPageSize::B5Extra,          QPageSize::A2,
    QPageSize::A3,            QPageSize::A3Extra,          QPageSize::Custom,
};

// Multiplies in 64 bits before dividing, so a value times a units-per-inch such as 2540 cannot
// overflow int; the result truncates, and a zero divisor returns the value unchanged. Example:
// 21000 HiMetric to LoMetric is 21000*254/2540 = 2100.
int MulDiv(int value, int64_t multiplier, int64_t divisor) {
  return divisor == 0 ? value : static_cast<int>(static_cast<int64_t>(value) * multiplier / divisor);
}

// A bitmap page printed without FastPrint is rendered at most at this
// resolution: a page at a printer's full resolution would take gigabytes.
constexpr int kMaxBitmapDpi = 300;

}  // namespace

QSize StandardPaperSize(TPaperType type) {
  // pCustom and out-of-range types get an empty size. Otherwise Qt's size in millimetres is
  // rounded to tenths, so A4 (210 x 297 mm) gives 2100 x 2970.
  if (type < 0 || type >= pCustom) return {};
  const QSizeF mm = QPageSize(kPageSizes[static_cast<size_t>(type)]).size(QPageSize::Millimeter);
  return {static_cast<int>(std::lround(mm.width() * 10)), static_cast<int>(std::lround(mm.height() * 10))};
}

// The sheet: the current page as a sheet of paper with border and shadow.
// Dragging it scrolls the preview.
class TPaperSheet : public QWidget {
 public:
  explicit TPaperSheet(TPrintPreview& preview, QWidget* parent) : QWidget(parent), preview_(preview) {}

 protected:
  // The shadow is two strips s pixels wide along the right and bottom edges, with the first s x s
  // square of each painted back in the viewport's colour so the shadow looks offset. The border
  // fills the rest and the paper is inset by the border width; without a current page the paper
  // stays plain.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const TPaperPreviewOptions& o = preview_.PaperView;
    const int s = std::max(o.ShadowWidth, 0);
    const int w = width();
    const int h = height();
    const QColor background = preview_.viewport()->palette().color(preview_.viewport()->backgroundRole());
    p.fillRect(QRect(w - s, 0, s, h), o.ShadowColor);
    p.fillRect(QRect(0, h - s, w, s), o.ShadowColor);
    p.fillRect(QRect(w - s, 0, s, s), background);
    p.fillRect(QRect(0, h - s, s, s), background);
    const QRect outer(0, 0, w - s, h - s);
    p.fillRect(outer, o.BorderColor);
    const int b = std::max(o.BorderWidth, 0);
    const QRect paper = outer.adjusted(b, b, -b, -b);
    if (preview_.CurrentPage() > 0 && !paper.isEmpty()) p.drawImage(paper, PaperImage(paper.size(), o.PaperColor));
    else p.fillRect(paper, o.PaperColor);
  }
  // The current page on the paper, in device pixels: made again only when
  // the page, its recording or the size changed, so that scrolling and
  // exposing do not play the page again.
  const QImage& PaperImage(const QSize& size, const QColor& color) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size) * ratio).toSize();
    // recordings_ in the key makes any finished page or Clear redraw the image; the colour's rgba
    // makes a new paper colour redraw it.
    const auto key = std::make_tuple(preview_.CurrentPage(), preview_.recordings_, pixels, color.rgba());
    if (image_.size() != pixels || key != imageKey_) {
      image_ = QImage(pixels, QImage::Format_RGB32);
      image_.fill(color);
      QPainter painter(&image_);
      preview_.DrawPage(painter, preview_.CurrentPage(), image_.rect());
      painter.end();
      // The ratio is set after drawing, so DrawPage fills every device pixel, while drawImage
      // still maps the image onto the logical paper size.
      image_.setDevicePixelRatio(ratio);
      imageKey_ = key;
    }
    return image_;
  }

  void mousePressEvent(QMouseEvent* event) override {
    // The press point is kept in holder coordinates because the sheet itself moves while
    // scrolling; the scroll values at the press are the base of the drag.
    grab_ = event->position().toPoint() + pos();
    scroll_ = {preview_.horizontalScrollBar()->value(), preview_.verticalScrollBar()->value()};
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Relative to the holder, which does not move with the sheet's scrolling.
    const QPoint moved = event->position().toPoint() + pos() - grab_;
    // Subtracting the movement from the press-time values makes the paper follow the mouse.
    preview_.horizontalScrollBar()->setValue(scroll_.x() - moved.x());
    preview_.verticalScrollBar()->setValue(scroll_.y() - moved.y());
  }

 private:
  TPrintPreview& preview_;
  QPoint grab_;
  QPoint scroll_;
  QImage image_;
  std::tuple<int, int, QSize, QRgb> imageKey_;
};

TPrintPreview::TPrintPreview(QWidget* parent) : QScrollArea(parent) {
  font_ = QFont(QStringLiteral("Arial"));
  // The pixel size is in the default units (HiMetric), so 200 is 2 mm.
  font_.setPixelSize(200);
  setFocusPolicy(Qt::StrongFocus);
  setAlignment(Qt::AlignCenter);
  // Not resizable: UpdateSheet sizes the holder itself, so the sheet's size decides the scroll
  // range.
  setWidgetResizable(false);
  viewport()->setBackgroundRole(QPalette::Dark);
  viewport()->setAutoFillBackground(true);
  holder_ = new QWidget;
  holder_->setAutoFillBackground(false);
  sheet_ = new TPaperSheet(*this, holder_);
  sheet_->hide();
  setWidget(holder_);
  // deviceDpi_ must be known before any mmPixel conversion or sheet sizing.
  RefreshDeviceResolution();
}

TPrintPreview::~TPrintPreview() {
  // An open page canvas is ended before its picture is destroyed.
  if (canvas_) canvas_->end();
}

QWidget* TPrintPreview::Sheet() const { return sheet_; }

// --- units and paper ---

int TPrintPreview::PerInch(TUnits units, bool vertical) const {
  // Only mmPixel depends on the device and on the axis; the others are fixed counts per inch.
  // Values outside the enum fall through to 254.
  switch (units) {
    case mmPixel: return vertical ? deviceDpi_.height() : deviceDpi_.width();
    case mmLoMetric: return 254;
    case mmHiMetric: return 2540;
    case mmLoEnglish: return 10;
    case mmHiEnglish: return 100;
    case mmTWIPS: return 1440;
  }
  return 254;
}

// Example: 700 HiMetric as TWIPS is 700*1440/2540 = 396 (396.85 truncated).
int TPrintPreview::ConvertUnits(int value, TUnits from, TUnits to, bool vertical) const {
  return MulDiv(value, PerInch(to, vertical), PerInch(from, vertical));
}

int TPrintPreview::PointsToUnits(double points) const {
  // The vertical axis is used, so under mmPixel the vertical resolution applies. Example: 12 pt in
  // HiMetric is 12*2540/72 = 423.
  return static_cast<int>(points * PerInch(units_, true) / 72);
}

QSize TPrintPreview::ScreenResolution() const { return {logicalDpiX(), logicalDpiY()}; }

void TPrintPreview::RefreshDeviceResolution() {
  // With no printer installed, the printer is not asked and the screen's resolution is used.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    deviceDpi_ = ScreenResolution();
  } else {
    QPrinter& printer = Printer();
    deviceDpi_ = {printer.logicalDpiX(), printer.logicalDpiY()};
  }
}

void TPrintPreview::SetUnits(TUnits units) {
  if (units == units_) return;
  // The lambdas convert from the old units_, so units_ may only be replaced after every value is
  // converted.
  auto h = [&](int v) { return ConvertUnits(v, units_, units, false); };
  auto v = [&](int value) { return ConvertUnits(value, units_, units, true); };
  paperWidth_ = h(paperWidth_);
  paperHeight_ = v(paperHeight_);
  MarginLeft = h(MarginLeft);
  MarginRight = h(MarginRight);
  MarginTop = v(MarginTop);
  MarginBottom = v(MarginBottom);
  // Clamped to 1 because small sizes truncate to zero, e.g. 1 HiMetric in LoMetric is 0.
  font_.setPixelSize(std::max(v(font_.pixelSize()), 1));
  if (canvas_) {
    QFont font = canvas_->font();
    // Only a canvas font sized in pixels is in Units; a point-sized one is left as it is.
    if (font.pixelSize() > 0) font.setPixelSize(std::max(v(font.pixelSize()), 1));
    canvas_->setFont(font);
    QPen pen = canvas_->pen();
    pen.setWidthF(pen.widthF() * PerInch(units, false) / PerInch(units_, false));
    canvas_->setPen(pen);
  }
  units_ = units;
  UpdateSheet();
}

void TPrintPreview::SetPaperType(TPaperType type) {
  paperType_ = type;
  // pCustom keeps the size set before.
  if (type != pCustom) {
    const QSize size = StandardPaperSize(type);
    paperWidth_ = ConvertUnits(size.width(), mmLoMetric, units_, false);
    paperHeight_ = ConvertUnits(size.height(), mmLoMetric, units_, true);
    // Standard sizes are portrait, so landscape swaps them.
    if (orientation_ == QPageLayout::Landscape) std::swap(paperWidth_, paperHeight_);
  }
  RefreshDeviceResolution();
  UpdateSheet();
}

void TPrintPreview::SetPaperSize(int width, int height) {
  paperType_ = pCustom;
  paperWidth_ = width;
  paperHeight_ = height;
  UpdateSheet();
}

void TPrintPreview::SetOrientation(QPageLayout::Orientation orientation) {
  if (orientation == orientation_) return;
  orientation_ = orientation;
  // Width and height swap for standard and custom paper alike.
  std::swap(paperWidth_, paperHeight_);
  RefreshDeviceResolution();
  UpdateSheet();
}

QRect TPrintPreview::PageBounds() const {
  // Example: A4 in HiMetric with the default 700 margins gives 700, 700, 19600 x 28300.
  return {MarginLeft, MarginTop, paperWidth_ - MarginRight - MarginLeft, paperHeight_ - MarginBottom - MarginTop};
}

void TPrintPreview::SetFont(const QFont& font) {
  font_ = font;
  // A font given in points (no pixel size) is converted, e.g. 10 pt in HiMetric is 352 units.
  if (font.pixelSize() <= 0) font_.setPixelSize(std::max(PointsToUnits(font.pointSizeF()), 1));
}

// --- zoom and the sheet ---

void TPrintPreview::SetZoom(int percent) {
  // Percentages below 1 become 1.
  zoom_ = std::max(percent, 1);
  zoomState_ = zsZoomOther;
  UpdateSheet();
}

void TPrintPreview::SetZoomState(TZoomState state) {
  zoomState_ = state;
  UpdateSheet();
}

QSize TPrintPreview::SheetSize() const {
  const int64_t paperW = std::max(paperWidth_, 1);
  const int64_t paperH = std::max(paperHeight_, 1);
  const QSize screen = ScreenResolution();
  if (zoomState_ == zsZoomOther) {
    // The paper goes to device pixels, then to screen pixels scaled by the zoom. Example: A4 width
    // 21000 HiMetric at 600 dpi is 4960 px; at 100% on a 96 dpi screen that is 4960*9600/60000 =
    // 793.
    const int pixelsW = ConvertUnits(paperWidth_, units_, mmPixel, false);
    const int pixelsH = ConvertUnits(paperHeight_, units_, mmPixel, true);
    return {MulDiv(pixelsW, int64_t{zoom_} * screen.width(), int64_t{deviceDpi_.width()} * 100),
            MulDiv(pixelsH, int64_t{zoom_} * screen.height(), int64_t{deviceDpi_.height()} * 100)};
  }
  const QSize viewportMax = maximumViewportSize();
  // The fit states use the largest viewport less the margin on both sides.
  const int availW = std::max(viewportMax.width() - 2 * ScrollMargin(), 1);
  const int availH = std::max(viewportMax.height() - 2 * ScrollMargin(), 1);
  const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const auto toWidth = [&] {
    int w = availW;
    // Fitting the width makes the sheet taller than the viewport, so the vertical scroll bar
    // appears and its width is given up.
    if (w * paperH / paperW > availH) w = std::max(availW - bar, 1);  // the vertical scroll bar takes its share
    return QSize(w, static_cast<int>(w * paperH / paperW));
  };
  const auto toHeight = [&] {
    int h = availH;
    if (h * paperW / paperH > availW) h = std::max(availH - bar, 1);
    return QSize(static_cast<int>(h * paperW / paperH), h);
  };
  switch (zoomState_) {
    case zsZoomToWidth: return toWidth();
    case zsZoomToHeight: return toHeight();
    // Fit picks the side that limits: with 800 x 600 available and A4 (21000 x 29700), 600*21000 <
    // 29700*800, so it fits the height: 424 x 600.
    default: return int64_t{availH} * paperW > paperH * availW ? toWidth() : toHeight();
  }
}

void TPrintPreview::UpdateSheet() {
  if (!sheet_) return;
  QScrollBar* hBar = horizontalScrollBar();
  QScrollBar* vBar = verticalScrollBar();
  // The position as a share of the range (0 without a range) is restored after the resize when
  // ZoomSavePos is set.
  const auto share = [](const QScrollBar* bar) {
    return bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.0;
  };
  const double hShare = share(hBar);
  const double vShare = share(vBar);
  const QSize size = SheetSize();
  sheet_->setGeometry(ScrollMargin(), ScrollMargin(), size.width(), size.height());
  // The holder adds the margin on both sides around the sheet placed at the margin offset.
  holder_->resize(size.width() + 2 * ScrollMargin(), size.height() + 2 * ScrollMargin());
  if (ZoomSavePos) {
    hBar->setValue(static_cast<int>(std::lround(hShare * hBar->maximum())));
    vBar->setValue(static_cast<int>(std::lround(vShare * vBar->maximum())));
  }
  const QSize client = viewport()->size();
  // The drag cursor appears only when the sheet exceeds the viewport in either direction.
  sheet_->setCursor(size.width() > client.width() || size.height() > client.height() ? PaperView.DragCursor
                                                                                       : PaperView.Cursor);
  sheet_->setVisible(!pages_.empty());
  sheet_->update();
}

void TPrintPreview::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // Only the fit states depend on the viewport's size.
  if (zoomState_ != zsZoomOther) UpdateSheet();
}

void TPrintPreview::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  QScrollBar* h = horizontalScrollBar();
  QScrollBar* v = verticalScrollBar();
  const auto by = [](QScrollBar* bar, int delta) { bar->setValue(bar->value() + delta); };
  // Home and End go to the horizontal ends, with Ctrl to the vertical ends; arrows step, with Ctrl
  // by a viewport; PageUp and PageDown change the page, with Ctrl to the first or last. Other keys
  // go to the base class unaccepted here.
  switch (event->key()) {
    case Qt::Key_Home: (ctrl ? v : h)->setValue((ctrl ? v : h)->minimum()); break;
    case Qt::Key_End: (ctrl ? v : h)->setValue((ctrl ? v : h)->maximum()); break;
    case Qt::Key_Left: by(h, -(ctrl ? viewport()->width() : h->singleStep())); break;
    case Qt::Key_Right: by(h, ctrl ? viewport()->width() : h->singleStep()); break;
    case Qt::Key_Up: by(v, -(ctrl ? viewport()->height() : v->singleStep())); break;
    case Qt::Key_Down: by(v, ctrl ? viewport()->height() : v->singleStep()); break;
    case Qt::Key_PageDown: SetCurrentPage(ctrl ? PageCount() : currentPage_ + 1); break;
    case Qt::Key_PageUp: SetCurrentPage(ctrl ? 1 : currentPage_ - 1); break;
    default: QScrollArea::keyPressEvent(event); return;
  }
  event->accept();
}

// --- pages ---

void TPrintPreview::Clear() {
  // The painter is ended before its picture is released.
  if (canvas_) canvas_->end();
  canvas_.reset();
  recording_.reset();
  pages_.clear();
  ++recordings_;
  state_ = TState::Idle;
  currentPage_ = 0;
  sheet_->hide();
  emit changed();
}

void TPrintPreview::BeginDoc() {
  // A BeginDoc while recording is ignored, so the document being recorded is kept.
  if (state_ == TState::Recording) return;
  Clear();
  RefreshDeviceResolution();
  state_ = TState::Recording;
  emit beginDoc();
  // FinishPage inside NewPage does nothing here because no canvas is open yet.
  NewPage();
}

void TPrintPreview::FinishPage() {
  if (!canvas_) return;
  const bool finished = canvas_->end();
  canvas_.reset();
  // The picture is taken out before a possible throw, so canvas and recording are both released
  // even when ending fails.
  std::unique_ptr<QPicture> picture = std::move(recording_);
  if (!finished) throw EError("The page could not be finished.");
  // Extent is the paper at this moment; DrawPage stretches from it, so later paper changes do not
  // distort recorded pages.
  pages_.push_back({std::move(*picture), QSize(paperWidth_, paperHeight_)});
  ++recordings_;
  // The first page becomes current and the sheet is sized and shown.
  if (pages_.size() == 1) {
    currentPage_ = 1;
    UpdateSheet();
  }
  emit changed();
}

void TPrintPreview::NewPage() {
  if (state_ != TState::Recording) return;
  FinishPage();
  recording_ = std::make_unique<QPicture>();
  // The picture's bounds are the whole paper, not only what gets drawn.
  recording_->setBoundingRect(QRect(0, 0, paperWidth_, paperHeight_));
  canvas_ = std::make_unique<QPainter>();
  // On failure neither a canvas nor a recording is left.
  if (!canvas_->begin(recording_.get())) {
    canvas_.reset();
    recording_.reset();
    throw EError("No page canvas could be made.");
  }
  // Every page starts with the preview's font.
  canvas_->setFont(font_);
  emit newPage();
}

void TPrintPreview::EndDoc() {
  if (state_ != TState::Recording) return;
  try {
    // The state returns to Idle even when finishing throws, so BeginDoc and Print work afterwards.
    FinishPage();
  } catch (...) {
    state_ = TState::Idle;
    throw;
  }
  state_ = TState::Idle;
  emit endDoc();
}

void TPrintPreview::SetCurrentPage(int page) {
  // Example: page 0 with 3 pages becomes 1; with no pages it is always 0.
  currentPage_ = pages_.empty() ? 0 : std::clamp(page, 1, PageCount());
  sheet_->update();
  emit changed();
}

void TPrintPreview::DrawPage(QPainter& painter, int page, const QRect& target) const {
  if (page < 1 || page > PageCount() || target.isEmpty()) return;
  const TRecordedPage& recorded = pages_[static_cast<size_t>(page - 1)];
  if (recorded.Extent.isEmpty()) return;
  painter.save();
  painter.setClipRect(target, Qt::IntersectClip);
  painter.translate(target.topLeft());
  // A picture plays scaled from its own resolution to the device's; the
  // page is in paper units, whatever the device.
  const QPaintDevice* device = painter.device();
  // Playback scales by the picture's resolution against the device's; multiplying by their ratio
  // cancels that, leaving Extent mapped onto target. Example: extent 21000 wide onto 793 pixels is
  // about 0.038 pixel per unit.
  painter.scale(static_cast<double>(target.width()) / recorded.Extent.width() * recorded.Picture.logicalDpiX() /
                    device->logicalDpiX(),
                static_cast<double>(target.height()) / recorded.Extent.height() * recorded.Picture.logicalDpiY() /
                    device->logicalDpiY());
  painter.drawPicture(0, 0, recorded.Picture);
  painter.restore();
}

// --- printing ---

QPrinter& TPrintPreview::Printer() {
  // HighResolution gives the printer's own resolution.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

bool TPrintPreview::CanPrint() {
  QPrinter& printer = Printer();
  // PDF output needs a file name; otherwise an installed printer is needed.
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return !QPrinterInfo::availablePrinters().isEmpty();
}

void TPrintPreview::Print(int from, int to) {
  // Only from is raised to 1; to is only capped. Print(0, 99) with 2 pages prints 1 to 2; with no
  // pages to is 0 and nothing prints.
  from = std::clamp(from, 1, std::max(PageCount(), 1));
  to = std::min(to, PageCount());
  if (state_ != TState::Idle || to < from || !CanPrint()) return;
  state_ = TState::Printing;
  emit beforePrint();
  QPrinter& printer = Printer();
  // The printer's document name is restored after the job.
  const QString title = printer.docName();
  // The printer takes the portrait size and the orientation.
  QSize portrait = paperType_ == pCustom ? QSize(ConvertUnits(paperWidth_, units_, mmLoMetric, false),
                                                 ConvertUnits(paperHeight_, units_, mmLoMetric, true))
                                         : StandardPaperSize(paperType_);
  // A custom size is held in the current orientation, so landscape is turned back to portrait.
  if (paperType_ == pCustom && orientation_ == QPageLayout::Landscape) portrait.transpose();
  const QPageSize size = paperType_ == pCustom
                             ? QPageSize(QSizeF(portrait.width() / 10.0, portrait.height() / 10.0), QPageSize::Millimeter)
                             : QPageSize(kPageSizes[static_cast<size_t>(paperType_)]);
  printer.setPageSize(size);
  printer.setPageOrientation(orientation_);
  printer.setFullPage(true);
  printer.setDocName(PrintJobTitle);
  const bool done = PrintPages(printer, from, to);
  if (done) {
    emit afterPrint();
  } else {
    // A failed or stopped job is aborted on the printer.
    printer.abort();
    emit aborted();
  }
  printer.setDocName(title);
  state_ = TState::Idle;
}

bool TPrintPreview::PrintPages(QPrinter& printer, int from, int to) {
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  // With the full page, the painter's origin is the paper's corner.
  const QRect page(QPoint(0, 0), printer.paperRect(QPrinter::DevicePixel).size().toSize());
  for (int n = from; n <= to; ++n) {
    bool abort = false;
    // Example: pages 3 to 6, page 5 reports 2*100/4 = 50 percent.
    emit printProgress(n, (n - from) * 100 / (to - from + 1), &abort);
    if (abort) return false;
    // A new printer page is started between pages, not before the first.
    if (n > from && !printer.newPage()) return false;
    if (FastPrint) {
      DrawPage(painter, n, page);
    } else {
      // Example: a 1200 dpi printer gives a scale of 0.25, a bitmap a quarter of the page's size;
      // at 300 dpi or less the scale is 1.
      const double scale = std::min(1.0, static_cast<double>(kMaxBitmapDpi) / std::max(printer.resolution(), 1));
      QImage bitmap(page.size() * scale, QImage::Format_RGB32);
      if (bitmap.isNull()) return false;
      bitmap.fill(Qt::white);
      QPainter onBitmap(&bitmap);
      DrawPage(onBitmap, n, bitmap.rect());
      onBitmap.end();
      // drawImage stretches the bitmap back onto the whole page.
      painter.drawImage(page, bitmap);
    }
  }
  // A failure to end the painter counts as a failed job.
  return painter.end();
}

}  // namespace tw
