// The layouts of a jewel-case insert drawn into the print preview: the
// cover (front panel, back panel with two spines and a bottom line) and the
// plain list page. The layout decisions (frames, line boxes, the texts as
// drawn) are worked out apart from the drawing so that they can be checked.
// Pure functions over Qt's font metrics; window's thread only.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

class QFontMetrics;

namespace tw {

class TPrintPreview;

// The cover's measures in 0.1 mm, the units the preview draws in.
namespace cover {
constexpr int kFrontWidth = 1205;
constexpr int kFrontHeight = 1205;
constexpr int kBackWidth = 1515;  // spines included
constexpr int kBackHeight = 1175;
constexpr int kSpineWidth = 70;
constexpr int kTextMargin = 50;  // left and right inside a panel
constexpr int kTopMargin = 50;   // above a panel's first line
constexpr int kBottomPoints = 18;
constexpr int kSpinePoints = 28;  // the largest spine text
constexpr int kSpineGap = 5;      // between a spine text and each fold
}  // namespace cover

// What the cover window's fields hold.
struct TCoverTexts {
  QStringList Front;
  QStringList Back;
  QStringList List;
  QString Left;
  QString Right;
  QString Bottom;
  bool Number = false;
};

// One line of a panel: its text as drawn and the box it is drawn into
// (clipped to the box).
struct TCoverLine {
  QString Text;
  QRect Box;
};

// A line's text: with numbering, its index and ". ", with a "0" before
// indexes below 10 when there are more than 10 lines.
QString NumberedLine(const QString& line, int index, int count, bool number);
// A line's height: the font's height plus a quarter of it.
int LineStep(const QFont& font);
// The lines that fit from `top` on, between `left` and `right`, one step
// each, up to the line whose bottom would pass `limit`.
std::vector<TCoverLine> PanelLines(const QStringList& lines, bool number, int left, int right, int top, int limit,
                                   int step);
// The text less characters at its end until it is at most `width` wide.
QString ShortenedToWidth(QString text, int width, const QFontMetrics& metrics);
// A font of `points` points as a pixel size in 0.1 mm.
QFont FontOfPoints(const QFont& face, int points);

// Rectangles are frames from the top-left corner to the bottom-right one
// exclusive (the frame's lines lie inside).
struct TCoverLayout {
  QRect Front;
  QRect Back;
  int SpineLeftX = 0;
  int SpineRightX = 0;
  int SpineTop = 0;
  int SpineBottom = 0;
  std::vector<TCoverLine> FrontLines;
  std::vector<TCoverLine> BackLines;
  QFont BottomFont;
  QRect BottomBox;  // the text's top-left corner, clipped at the box's bottom
  QFont SpineFont;   // the largest up to 28 points whose lines fit across the spine
  QString LeftText;  // both shortened to the spine's length
  QString RightText;
  QPoint LeftAt;   // the text's top-left corner, reading upwards
  QPoint RightAt;  // the text's top-left corner, reading downwards
};
// The cover on a page of `bounds` with the preview's drawing font `font`
// (pixel size in 0.1 mm).
TCoverLayout LayoutCover(const TCoverTexts& texts, const QRect& bounds, const QFont& font);
std::vector<TCoverLine> LayoutList(const QStringList& lines, const QRect& bounds, const QFont& font);

// Records the layout as the preview's document: the drawn page, then an
// empty one. A drawing error ends the drawing quietly; the document is
// ended all the same.
void DrawCover(TPrintPreview& preview, const TCoverTexts& texts);
void DrawList(TPrintPreview& preview, const QStringList& lines);

}  // namespace tw
