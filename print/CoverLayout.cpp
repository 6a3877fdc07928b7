/*
 * Works out the geometry of a jewel-case insert and draws it into the print preview. LayoutCover
 * derives every frame, line box, font and spine position from the page bounds and the preview
 * font. The front panel is centred above the back panel, whose spines are folds 70 units in from
 * each side. PanelLines fills both panels and the list page, one step per line. The Draw functions
 * compute the layout inside Record, which clears the preview, draws, adds an empty page and always
 * ends the document.
 */
#include "print/CoverLayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <cstdlib>
#include <exception>

#include "print/PrintPreview.h"

namespace tw {
namespace {

using namespace cover;

// Draws a frame whose lines lie inside the rectangle.
void DrawFrame(QPainter& painter, const QRect& frame) {
  // A 1-unit pen on Qt's drawRect covers width+1 by height+1, so shrinking by one keeps the lines
  // inside. A 1205-wide frame spans columns left to left+1204.
  painter.drawRect(QRect(frame.left(), frame.top(), frame.width() - 1, frame.height() - 1));
}

void DrawLines(QPainter& painter, const std::vector<TCoverLine>& lines) {
  for (const TCoverLine& line : lines)
    painter.drawText(line.Box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.Text);
}

// Text whose top-left corner is at `at`, turned by `degrees` clockwise.
void DrawTurned(QPainter& painter, const QPoint& at, int degrees, const QString& text) {
  // save/restore keep the translation and rotation from reaching later drawing. The baseline sits
  // at the ascent, so `at` becomes the text's top-left corner in the turned coordinates.
  painter.save();
  painter.translate(at);
  painter.rotate(degrees);
  painter.drawText(QPoint(0, painter.fontMetrics().ascent()), text);
  painter.restore();
}

// Records `draw` as the preview's document, followed by an empty page.
template <class Draw>
void Record(TPrintPreview& preview, Draw draw) {
  // Clearing first drops the previous pages. EndDoc has its own try so the document is ended even
  // after a drawing failure. In that case NewPage may not have run.
  preview.Clear();
  try {
    preview.BeginDoc();
    QPainter& painter = *preview.Canvas();
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    preview.NewPage();
  } catch (const std::exception&) {
    // The drawing ends quietly; what was drawn stays.
  }
  try {
    preview.EndDoc();
  } catch (const std::exception&) {
    // As above: the pages drawn so far are what the preview shows.
  }
}

}  // namespace

// Indexes come from PanelLines and start at 0. With 12 lines, index 3 gives "03. x" and index 10
// gives "10. x"; with 10 lines, index 3 gives "3. x".
QString NumberedLine(const QString& line, int index, int count, bool number) {
  if (!number) return line;
  return (count > 10 && index < 10 ? QStringLiteral("0") : QString()) + QString::number(index) +
         QStringLiteral(". ") + line;
}

// abs turns Qt's -1 for a font sized in points into 1. A pixel size of 40 gives 40 + 10 = 50.
int LineStep(const QFont& font) {
  const int height = std::abs(font.pixelSize());
  return height + height / 4;
}

// Lines that do not fit are dropped, not wrapped. With top 50, step 50 and limit 120, the first
// box ends at 100 and the next would end at 150, so one line is kept.
std::vector<TCoverLine> PanelLines(const QStringList& lines, bool number, int left, int right, int top, int limit,
                                   int step) {
  std::vector<TCoverLine> out;
  for (int i = 0; i < lines.size(); ++i) {
    if (top + step > limit) break;
    out.push_back({NumberedLine(lines[i], i, static_cast<int>(lines.size()), number),
                   QRect(left, top, right - left, step)});
    top += step;
  }
  return out;
}

// Characters are chopped one at a time from the end. The result is empty when the width is below
// the first character's advance.
QString ShortenedToWidth(QString text, int width, const QFontMetrics& metrics) {
  while (!text.isEmpty() && metrics.horizontalAdvance(text) > width) text.chop(1);
  return text;
}

// A point is 1/72 inch and an inch is 254 tenths of a millimetre. 18 points give 4572/72 = 63
// after integer truncation.
QFont FontOfPoints(const QFont& face, int points) {
  QFont font = face;
  font.setPixelSize(points * 254 / 72);
  return font;
}

// Panels are centred in the bounds: with a left edge of 0 and width 2000, the front starts at 397
// and the back at 242. Bounds narrower than a panel give a start left of the bounds.
TCoverLayout LayoutCover(const TCoverTexts& texts, const QRect& bounds, const QFont& font) {
  TCoverLayout c;
  const int l = bounds.left();
  const int t = bounds.top();
  const int front = l + (bounds.width() - kFrontWidth) / 2;
  const int back = l + (bounds.width() - kBackWidth) / 2;
  const int backTop = t + kFrontHeight;
  const int backBottom = backTop + kBackHeight;
  // The two-point QRect is kFrontHeight+1 high. After DrawFrame's -1, the front's bottom line
  // falls on backTop, the same row as the back's top line.
  c.Front = QRect(QPoint(front, t), QPoint(front + kFrontWidth - 1, backTop));  // one below the back's top
  c.Back = QRect(back, backTop, kBackWidth, kBackHeight);
  c.SpineLeftX = back + kSpineWidth;
  c.SpineRightX = back + kBackWidth - kSpineWidth;
  c.SpineTop = backTop;
  c.SpineBottom = backBottom;

  c.BottomFont = FontOfPoints(font, kBottomPoints);
  const QFontMetrics bottom(c.BottomFont);
  const int bottomWidth = bottom.horizontalAdvance(texts.Bottom);
  // The box rises half of (font height + top margin) from the back's bottom. A height of 70 gives
  // bottomTop = backBottom - 60 and a box 59 high, centred on the text's advance.
  const int bottomTop = backBottom - (bottom.height() + kTopMargin) / 2;
  c.BottomBox = QRect(back + (kBackWidth - bottomWidth) / 2, bottomTop, bottomWidth, backBottom - 1 - bottomTop);

  const int step = LineStep(font);
  // Front lines start 50 below the top and must end by backTop - 12 (50/4 in integers).
  c.FrontLines = PanelLines(texts.Front, texts.Number, front + kTextMargin, front + kFrontWidth - kTextMargin,
                            t + kTopMargin, backTop - kTopMargin / 4, step);
  // The back's lines end above the bottom line, when there is one: a long
  // list would be printed over it otherwise.
  const int backLimit = texts.Bottom.isEmpty() ? backBottom - kTopMargin / 4 : bottomTop;
  c.BackLines = PanelLines(texts.Back, texts.Number, back + kSpineWidth + kTextMargin,
                           back + kBackWidth - kSpineWidth - kTextMargin, backTop + kTopMargin, backLimit, step);

  // A spine text stays between the folds and within the spine's length:
  // printed across a fold or past the insert's edge it is cut off.
  int points = kSpinePoints;
  c.SpineFont = FontOfPoints(font, points);
  // The text must fit 70 - 2*5 = 60 units across the spine. The size drops a point at a time but
  // never below 1, which is used even when it is still too tall.
  while (points > 1 && QFontMetrics(c.SpineFont).height() > kSpineWidth - 2 * kSpineGap)
    c.SpineFont = FontOfPoints(font, --points);
  const QFontMetrics spine(c.SpineFont);
  c.LeftText = ShortenedToWidth(texts.Left, kBackHeight - 2 * kTextMargin, spine);
  c.RightText = ShortenedToWidth(texts.Right, kBackHeight - 2 * kTextMargin, spine);
  // Turned -90 the text reads upwards and spans x to x+height, so the left corner sits at the
  // bottom. Turned 90 it extends leftwards from x, so the right corner is at the back's right edge
  // less half the spare width.
  c.LeftAt = QPoint(back + (kSpineWidth - spine.height()) / 2, backBottom - kTextMargin);
  c.RightAt = QPoint(back + kBackWidth - (kSpineWidth - spine.height()) / 2, backTop + kTextMargin);
  return c;
}

// The list uses the full bounds width, no numbering, and the front panel's height from the top.
std::vector<TCoverLine> LayoutList(const QStringList& lines, const QRect& bounds, const QFont& font) {
  return PanelLines(lines, false, bounds.left(), bounds.left() + bounds.width(), bounds.top(),
                    bounds.top() + kFrontHeight - kTopMargin / 4, LineStep(font));
}

// The layout is taken from the page bounds and font current at drawing time. Frames and folds use
// the painter's own pen, which is restored at the end; texts use FontColor.
void DrawCover(TPrintPreview& preview, const TCoverTexts& texts) {
  Record(preview, [&](QPainter& painter) {
    const TCoverLayout c = LayoutCover(texts, preview.PageBounds(), preview.Font());
    const QPen lines = painter.pen();
    DrawFrame(painter, c.Front);
    DrawFrame(painter, c.Back);
    painter.drawLine(c.SpineLeftX, c.SpineTop, c.SpineLeftX, c.SpineBottom);
    painter.drawLine(c.SpineRightX, c.SpineTop, c.SpineRightX, c.SpineBottom);
    painter.setPen(preview.FontColor);
    DrawLines(painter, c.FrontLines);
    DrawLines(painter, c.BackLines);
    if (!texts.Bottom.isEmpty()) {
      painter.save();
      painter.setFont(c.BottomFont);
      // Clipped at the box's bottom only: a glyph may stand out of its advance.
      painter.setClipRect(QRect(c.Back.left(), c.BottomBox.top(), c.Back.width(), c.BottomBox.height()),
                          Qt::IntersectClip);
      painter.drawText(QPoint(c.BottomBox.left(), c.BottomBox.top() + painter.fontMetrics().ascent()), texts.Bottom);
      painter.restore();
    }
    painter.setFont(c.SpineFont);
    DrawTurned(painter, c.LeftAt, -90, c.LeftText);
    DrawTurned(painter, c.RightAt, 90, c.RightText);
    painter.setPen(lines);
  });
}

// Only the List texts are drawn; Number and the spine and bottom texts are ignored.
void DrawList(TPrintPreview& preview, const QStringList& lines) {
  Record(preview, [&](QPainter& painter) {
    painter.setPen(preview.FontColor);
    DrawLines(painter, LayoutList(lines, preview.PageBounds(), preview.Font()));
  });
}

}  // namespace tw
