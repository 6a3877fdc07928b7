// Recorded pages of the print preview as pictures for the tests: a page
// played onto an image of one pixel per paper unit (254 dots per inch for
// 0.1 mm), where it holds ink, and how many pages a printed PDF file has.
#pragma once

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegularExpression>

#include "print/PrintPreview.h"

namespace tw::test {

// Page `page` on white, one pixel per paper unit; `dpi` is what the image
// says of itself (text must not depend on it).
inline QImage PageImage(const TPrintPreview& preview, int page, int dpi = 254) {
  QImage image(preview.PaperWidth(), preview.PaperHeight(), QImage::Format_RGB32);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  image.fill(Qt::white);
  QPainter painter(&image);
  preview.DrawPage(painter, page, image.rect());
  return image;
}

inline bool Dark(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The smallest rectangle that holds every dark pixel inside `area`; empty
// when there is none.
inline QRect InkIn(const QImage& image, const QRect& area) {
  QRect ink;
  const QRect inside = area & image.rect();
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x)
      if (Dark(image, x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// The pages of a PDF file: its page objects, not the page tree.
inline int PdfPages(const QString& file) {
  QFile pdf(file);
  if (!pdf.open(QIODevice::ReadOnly)) return -1;
  const QString text = QString::fromLatin1(pdf.readAll());
  return static_cast<int>(text.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

}  // namespace tw::test
