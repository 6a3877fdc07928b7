// The print preview: paper units and types, recording pages, text at its
// physical size whatever the device, the sheet's size in each zoom state,
// the keys, and printing a range of pages into a PDF file.
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <map>
#include <vector>

#include "print/PrintPreview.h"
#include "tests/ui/PageImage.h"
#include "ui/QuietPlatform.h"

using namespace tw;
using namespace tw::test;

namespace {

// A preview in 0.1 mm on A4 holding two pages: a filled square on the first,
// nothing on the second.
void RecordTwoPages(TPrintPreview& preview) {
  // The units are set before BeginDoc, so the square's coordinates are read in 0.1 mm: it covers
  // 10 mm to 60 mm on both axes of the 2100 by 2970 sheet.
  preview.SetUnits(mmLoMetric);
  preview.BeginDoc();
  preview.Canvas()->fillRect(QRect(100, 100, 500, 500), Qt::black);
  // NewPage closes the page holding the square and opens a second one that nothing is drawn on;
  // EndDoc then closes that one, which leaves two pages.
  preview.NewPage();
  preview.EndDoc();
}

}  // namespace

// QTest runs the private slots one after another, and each *_data slot feeds the rows of the test
// slot of the same name. Every test builds its own TPrintPreview, so no state carries from one
// test to the next.
class PrintPreviewTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs once before the first test, not before each one.
  void initTestCase() { QuietOffscreenNotes(); }
  void unitsConvertPaperMarginsAndFont_data();
  void unitsConvertPaperMarginsAndFont();
  void paperTypes_data();
  void paperTypes();
  void recordingLeavesPagesInOrder();
  void sheetShowsTheCurrentPage();
  void textKeepsItsSizeOnEveryDevice_data();
  void textKeepsItsSizeOnEveryDevice();
  void zoomStatesSizeTheSheet_data();
  void zoomStatesSizeTheSheet();
  void keysScrollAndTurnPages_data();
  void keysScrollAndTurnPages();
  void printsTheRangeIntoAPdf_data();
  void printsTheRangeIntoAPdf();
  void progressMayAbortThePrint();
};

// Each row holds what A4 (210 by 297 mm) and the default 7 mm margin and 2 mm font measure in one
// unit. The converted values are cut toward zero: 210 mm is 826.77 hundredths of an inch and is
// expected as 826, and in twips 7 mm is 396.85 and is expected as 396.
void PrintPreviewTest::unitsConvertPaperMarginsAndFont_data() {
  QTest::addColumn<int>("units");
  QTest::addColumn<int>("width");
  QTest::addColumn<int>("height");
  QTest::addColumn<int>("margin");
  QTest::addColumn<int>("font");
  QTest::newRow("0.1 mm") << int(mmLoMetric) << 2100 << 2970 << 70 << 20;
  QTest::newRow("0.01 mm") << int(mmHiMetric) << 21000 << 29700 << 700 << 200;
  QTest::newRow("0.1 inch") << int(mmLoEnglish) << 82 << 116 << 2 << 1;
  QTest::newRow("0.01 inch") << int(mmHiEnglish) << 826 << 1169 << 27 << 7;
  QTest::newRow("twips") << int(mmTWIPS) << 11905 << 16837 << 396 << 113;
}

// The starting state is checked first (0.01 mm, with A4 21000 units wide), so every row converts
// from the same defaults.
void PrintPreviewTest::unitsConvertPaperMarginsAndFont() {
  QFETCH(int, units);
  QFETCH(int, width);
  QFETCH(int, height);
  QFETCH(int, margin);
  QFETCH(int, font);
  TPrintPreview preview;
  // A fresh preview starts in 0.01 mm, the same units as the 0.01 mm row.
  QCOMPARE(preview.Units(), mmHiMetric);
  QCOMPARE(preview.PaperWidth(), 21000);
  preview.SetUnits(static_cast<TUnits>(units));
  QCOMPARE(preview.PaperWidth(), width);
  QCOMPARE(preview.PaperHeight(), height);
  // Only the left and bottom margins are read here, but the bounds check below expects the same
  // margin on all four sides. In 0.1 mm that gives QRect(70, 70, 1960, 2830).
  QCOMPARE(preview.MarginLeft, margin);
  QCOMPARE(preview.MarginBottom, margin);
  QCOMPARE(preview.Font().pixelSize(), font);
  QCOMPARE(preview.PageBounds(), QRect(margin, margin, width - 2 * margin, height - 2 * margin));
}

// Sizes are in 0.1 mm. Landscape swaps width and height, and A4 transverse gives the same portrait
// size as A4. The custom row keeps the 1000 by 500 size set before the type.
void PrintPreviewTest::paperTypes_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<bool>("landscape");
  QTest::addColumn<QSize>("size");
  QTest::newRow("A4") << int(pA4) << false << QSize(2100, 2970);
  QTest::newRow("A4 landscape") << int(pA4) << true << QSize(2970, 2100);
  QTest::newRow("Letter") << int(pLetter) << false << QSize(2159, 2794);
  QTest::newRow("A3") << int(pA3) << false << QSize(2970, 4200);
  QTest::newRow("B4 ISO") << int(pB4ISO) << false << QSize(2500, 3530);
  QTest::newRow("envelope DL") << int(pEnvDL) << false << QSize(1100, 2200);
  QTest::newRow("A4 transverse") << int(pA4Transverse) << false << QSize(2100, 2970);
  QTest::newRow("custom keeps its size") << int(pCustom) << false << QSize(1000, 500);
}

void PrintPreviewTest::paperTypes() {
  QFETCH(int, type);
  QFETCH(bool, landscape);
  QFETCH(QSize, size);
  // The enum value of pCustom is pinned to 66, so any renumbering of the paper types fails here
  // first.
  QCOMPARE(int(pCustom), 66);
  TPrintPreview preview;
  preview.SetUnits(mmLoMetric);
  // A custom size is set first. The custom row can then show that SetPaperType(pCustom) leaves it
  // alone, and every other row shows that the named type replaces it.
  preview.SetPaperSize(1000, 500);
  // The orientation is set before the type, so the type's size has to come out already turned for
  // the landscape row.
  if (landscape) preview.SetOrientation(QPageLayout::Landscape);
  preview.SetPaperType(static_cast<TPaperType>(type));
  QCOMPARE(QSize(preview.PaperWidth(), preview.PaperHeight()), size);
}

void PrintPreviewTest::recordingLeavesPagesInOrder() {
  TPrintPreview preview;
  QSignalSpy begun(&preview, &TPrintPreview::beginDoc);
  QSignalSpy pages(&preview, &TPrintPreview::newPage);
  QSignalSpy ended(&preview, &TPrintPreview::endDoc);
  // No canvas exists until BeginDoc starts recording.
  QVERIFY(!preview.Canvas());
  preview.SetUnits(mmLoMetric);
  preview.BeginDoc();
  QVERIFY(preview.Recording());
  preview.Canvas()->fillRect(QRect(100, 100, 500, 500), Qt::black);
  // A second BeginDoc while recording must change nothing: later checks expect one beginDoc signal
  // and pages that are still in order.
  preview.BeginDoc();  // ignored while recording
  preview.NewPage();
  // While the second page is still being recorded, only the finished first page is counted.
  QCOMPARE(preview.PageCount(), 1);
  preview.EndDoc();
  QVERIFY(!preview.Canvas());
  // EndDoc adds the open page, turns the canvas off again and shows page 1.
  QCOMPARE(preview.PageCount(), 2);
  QCOMPARE(preview.CurrentPage(), 1);
  QCOMPARE(begun.count(), 1);
  // The two newPage signals match the two recorded pages.
  QCOMPARE(pages.count(), 2);
  QCOMPARE(ended.count(), 1);
  // The square comes back from the first page at the exact place it was drawn, and the second page
  // carries no ink at all.
  QCOMPARE(InkIn(PageImage(preview, 1), QRect(0, 0, 2100, 2970)), QRect(100, 100, 500, 500));
  QVERIFY(InkIn(PageImage(preview, 2), QRect(0, 0, 2100, 2970)).isEmpty());

  // The current page stays within the pages; Page Down and Page Up turn
  // them, with Ctrl to the last and the first.
  for (const auto& [set, shown] : std::vector<std::pair<int, int>>{{5, 2}, {0, 1}, {-3, 1}, {2, 2}}) {
    // SetCurrentPage keeps the page between 1 and the count of 2: 5 gives 2, while 0 and -3 give
    // 1.
    preview.SetCurrentPage(set);
    QCOMPARE(preview.CurrentPage(), shown);
  }
  struct TTurn {
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    int Shown;
  };
  // This starts from page 2, left by the loop above. The first PageUp goes to 1 and the second
  // stays there at the first page. PageDown then goes to 2 and stays at the last page, and the
  // Ctrl forms jump to the first and the last page.
  for (const TTurn& turn : {TTurn{Qt::Key_PageUp, {}, 1}, TTurn{Qt::Key_PageUp, {}, 1},
                            TTurn{Qt::Key_PageDown, {}, 2}, TTurn{Qt::Key_PageDown, {}, 2},
                            TTurn{Qt::Key_PageUp, Qt::ControlModifier, 1},
                            TTurn{Qt::Key_PageDown, Qt::ControlModifier, 2}}) {
    QTest::keyClick(&preview, turn.Key, turn.Modifiers);
    QCOMPARE(preview.CurrentPage(), turn.Shown);
  }
  // Clear drops every page, and the current page becomes 0 to mean that there is none.
  preview.Clear();
  QCOMPARE(preview.PageCount(), 0);
  QCOMPARE(preview.CurrentPage(), 0);
}

void PrintPreviewTest::sheetShowsTheCurrentPage() {
  TPrintPreview preview;
  // The widget is shown and exposed so that the sheet gets a real geometry and grab() paints what
  // is on the screen.
  preview.resize(400, 600);
  preview.show();
  QVERIFY(QTest::qWaitForWindowExposed(&preview));
  preview.SetUnits(mmLoMetric);
  preview.BeginDoc();
  preview.Canvas()->fillRect(QRect(100, 100, 500, 500), Qt::black);
  QPainter& canvas = *preview.Canvas();
  canvas.drawText(QRect(100, 1000, 300, 50), Qt::AlignLeft, QStringLiteral("clipped to its box"));
  canvas.save();
  canvas.translate(1000, 2000);
  canvas.rotate(-90);
  canvas.drawText(QPoint(0, 0), QStringLiteral("turned"));
  canvas.restore();
  preview.NewPage();
  preview.EndDoc();
  QApplication::processEvents();
  // Sheet() is the child widget that paints the current page inside the scroll area.
  QWidget* sheet = preview.Sheet();
  QVERIFY(sheet->isVisible());
  // The square from 100 to 600 of the paper's 2100 units, on the paper
  // inside the border and the shadow, where the sheet lies in the preview.
  const QRect paper = sheet->rect()
                          .adjusted(1, 1, -preview.PaperView.ShadowWidth - 1, -preview.PaperView.ShadowWidth - 1)
                          .translated(sheet->mapTo(&preview, QPoint(0, 0)));
  // Screen pixels per paper unit. With a paper 210 px wide the scale is 0.1, so the square should
  // run from 10 px to 60 px past the paper's left edge.
  const double scale = paper.width() / 2100.0;
  const QRect ink = InkIn(preview.grab().toImage(), paper);
  QVERIFY(!ink.isEmpty());
  // A tolerance of 2 px absorbs rounding in the scaling.
  QVERIFY(std::abs(ink.left() - (paper.left() + 100 * scale)) <= 2);
  QVERIFY(std::abs(ink.right() - (paper.left() + 600 * scale)) <= 2);
  // Turning to the blank second page has to clear the ink from the same paper area.
  preview.SetCurrentPage(2);
  QVERIFY(InkIn(preview.grab().toImage(), paper).isEmpty());
}

// The page is rendered at very different resolutions, and every row must give the same ink height
// in paper units.
void PrintPreviewTest::textKeepsItsSizeOnEveryDevice_data() {
  QTest::addColumn<int>("dpi");
  QTest::newRow("72 dpi") << 72;
  QTest::newRow("254 dpi") << 254;
  QTest::newRow("1200 dpi") << 1200;
}

void PrintPreviewTest::textKeepsItsSizeOnEveryDevice() {
  QFETCH(int, dpi);
  TPrintPreview preview;
  preview.SetUnits(mmLoMetric);
  // 36 points are 127 units of 0.1 mm; an "H" is about 0.73 of that high.
  preview.SetFont(QFont(QStringLiteral("DejaVu Sans"), 36));
  // The point size is turned into a pixel size in paper units, so the font no longer depends on
  // the device it is drawn on.
  QCOMPARE(preview.Font().pixelSize(), 127);
  preview.BeginDoc();
  QPainter& canvas = *preview.Canvas();
  // The baseline sits one ascent below y = 200, so the top of the glyph lands just under 200.
  canvas.drawText(QPoint(200, 200 + canvas.fontMetrics().ascent()), QStringLiteral("H"));
  preview.EndDoc();
  // The ink is measured in paper units over a 100 mm square, whatever dpi the page was rendered
  // at.
  const QRect ink = InkIn(PageImage(preview, 1, dpi), QRect(0, 0, 1000, 1000));
  // 0.73 of 127 is about 93, so 85 to 100 leaves room for hinting. On failure the message shows
  // the height that was measured.
  QVERIFY2(ink.height() > 85 && ink.height() < 100, qPrintable(QString::number(ink.height())));
  QVERIFY(ink.top() > 200 && ink.bottom() < 200 + 127);
}

// The zoom column only matters for zsZoomOther rows. In a 300 by 800 window, fitting A4 is limited
// by the width; in 800 by 300 it is limited by the height.
void PrintPreviewTest::zoomStatesSizeTheSheet_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<int>("zoom");
  QTest::addColumn<QSize>("client");
  QTest::addColumn<QString>("fits");
  QTest::newRow("50 %") << int(zsZoomOther) << 50 << QSize(500, 400) << "half size";
  QTest::newRow("100 %") << int(zsZoomOther) << 100 << QSize(500, 400) << "full size";
  QTest::newRow("to width") << int(zsZoomToWidth) << 0 << QSize(500, 400) << "width";
  QTest::newRow("to height") << int(zsZoomToHeight) << 0 << QSize(500, 400) << "height";
  QTest::newRow("fit, tall window") << int(zsZoomToFit) << 0 << QSize(300, 800) << "width";
  QTest::newRow("fit, wide window") << int(zsZoomToFit) << 0 << QSize(800, 300) << "height";
}

void PrintPreviewTest::zoomStatesSizeTheSheet() {
  QFETCH(int, state);
  QFETCH(int, zoom);
  QFETCH(QSize, client);
  QFETCH(QString, fits);
  TPrintPreview preview;
  RecordTwoPages(preview);
  preview.resize(client);
  preview.show();
  QVERIFY(QTest::qWaitForWindowExposed(&preview));
  // The state is set to fit before SetZoom, so the check below shows that a positive zoom itself
  // switches the state to zsZoomOther.
  if (zoom > 0) {
    preview.SetZoomState(zsZoomToFit);
    preview.SetZoom(zoom);
  } else {
    preview.SetZoomState(static_cast<TZoomState>(state));
  }
  QCOMPARE(preview.ZoomState(), static_cast<TZoomState>(state));
  // Lets the resize and zoom settle before the sheet's size is read.
  QApplication::processEvents();
  const QSize sheet = preview.Sheet()->size();
  QCOMPARE(sheet, preview.SheetSize());
  // The scroll margin lies on both sides of the sheet.
  const int margins = 2 * preview.ScrollMargin();
  const QSize viewport = preview.viewport()->size();
  if (fits.endsWith(QLatin1String("size"))) {
    // The paper's physical size on the screen, at the zoom.
    const double share = zoom / 100.0;
    // 210 mm at the screen's logical dpi and the zoom. At 96 dpi and 50 % that is 210 / 25.4 × 96
    // × 0.5 = 396.85 px, so 396 or 397 passes.
    QVERIFY(std::abs(sheet.width() - 210 / 25.4 * preview.logicalDpiX() * share) <= 1);
    QVERIFY(std::abs(sheet.height() - 297 / 25.4 * preview.logicalDpiY() * share) <= 1);
    return;
  }
  // The paper's proportion, and the whole of the fitted side in view.
  QVERIFY(std::abs(sheet.height() * 2100.0 / 2970 - sheet.width()) <= 1);
  if (fits == QLatin1String("width")) {
    // The fitted side, with its margins, fills the viewport exactly, so there is nothing to scroll
    // on that axis.
    QCOMPARE(sheet.width() + margins, viewport.width());
    QCOMPARE(preview.horizontalScrollBar()->maximum(), 0);
  } else {
    QCOMPARE(sheet.height() + margins, viewport.height());
    QCOMPARE(preview.verticalScrollBar()->maximum(), 0);
  }
  // Fit must leave both scroll bars with a maximum of zero.
  if (state == zsZoomToFit) {
    QCOMPARE(preview.horizontalScrollBar()->maximum(), 0);
    QCOMPARE(preview.verticalScrollBar()->maximum(), 0);
  }
}

// The vertical column picks the scroll bar that the key should move. Home and End act horizontally
// unless Ctrl makes them vertical. Arrows move one single step, and Ctrl with an arrow moves one
// viewport.
void PrintPreviewTest::keysScrollAndTurnPages_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<bool>("ctrl");
  QTest::addColumn<bool>("vertical");
  QTest::addColumn<QString>("to");
  QTest::newRow("Home") << int(Qt::Key_Home) << false << false << "start";
  QTest::newRow("End") << int(Qt::Key_End) << false << false << "end";
  QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << true << true << "start";
  QTest::newRow("Ctrl+End") << int(Qt::Key_End) << true << true << "end";
  QTest::newRow("Left") << int(Qt::Key_Left) << false << false << "-step";
  QTest::newRow("Right") << int(Qt::Key_Right) << false << false << "+step";
  QTest::newRow("Up") << int(Qt::Key_Up) << false << true << "-step";
  QTest::newRow("Down") << int(Qt::Key_Down) << false << true << "+step";
  QTest::newRow("Ctrl+Left") << int(Qt::Key_Left) << true << false << "-client";
  QTest::newRow("Ctrl+Right") << int(Qt::Key_Right) << true << false << "+client";
  QTest::newRow("Ctrl+Up") << int(Qt::Key_Up) << true << true << "-client";
  QTest::newRow("Ctrl+Down") << int(Qt::Key_Down) << true << true << "+client";
}

void PrintPreviewTest::keysScrollAndTurnPages() {
  QFETCH(int, key);
  QFETCH(bool, ctrl);
  QFETCH(bool, vertical);
  QFETCH(QString, to);
  TPrintPreview preview;
  RecordTwoPages(preview);
  preview.resize(300, 200);
  preview.show();
  QVERIFY(QTest::qWaitForWindowExposed(&preview));
  // A 200 % zoom in a 300 by 200 window makes both scroll bars long.
  preview.SetZoom(200);
  QScrollBar* moved = vertical ? preview.verticalScrollBar() : preview.horizontalScrollBar();
  QScrollBar* other = vertical ? preview.horizontalScrollBar() : preview.verticalScrollBar();
  // The moved bar's range must be over four viewport heights, so that the middle plus or minus one
  // client never reaches an end and no clamping can hide a wrong step.
  QVERIFY(moved->maximum() > 4 * preview.viewport()->height());
  // Starting in the middle lets each key move in either direction.
  const int middle = moved->maximum() / 2;
  moved->setValue(middle);
  // The other bar is parked in the middle too, so any movement on the wrong axis shows in the
  // check below.
  other->setValue(other->maximum() / 2);
  const int client = vertical ? preview.viewport()->height() : preview.viewport()->width();
  const std::map<QString, int> expected = {{"start", 0},
                                           {"end", moved->maximum()},
                                           {"-step", middle - moved->singleStep()},
                                           {"+step", middle + moved->singleStep()},
                                           {"-client", middle - client},
                                           {"+client", middle + client}};
  QTest::keyClick(&preview, static_cast<Qt::Key>(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
  QCOMPARE(moved->value(), expected.at(to));
  QCOMPARE(other->value(), other->maximum() / 2);
  // Scrolling keys must not turn the page.
  QCOMPARE(preview.CurrentPage(), 1);
}

// In the clamped row, 0 to 9 prints both pages. The backwards row, the row printing while still
// recording and the row with no output file name produce nothing. The bitmap row prints the same
// two pages with FastPrint off.
void PrintPreviewTest::printsTheRangeIntoAPdf_data() {
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<bool>("fast");
  QTest::addColumn<bool>("recording");
  QTest::addColumn<bool>("named");
  QTest::addColumn<int>("pages");  // -1: nothing printed
  QTest::newRow("first page") << 1 << 1 << true << false << true << 1;
  QTest::newRow("both pages") << 1 << 2 << true << false << true << 2;
  QTest::newRow("clamped") << 0 << 9 << true << false << true << 2;
  QTest::newRow("second page") << 2 << 2 << true << false << true << 1;
  QTest::newRow("backwards") << 2 << 1 << true << false << true << -1;
  QTest::newRow("as bitmaps") << 1 << 2 << false << false << true << 2;
  QTest::newRow("while recording") << 1 << 1 << true << true << true << -1;
  QTest::newRow("no file named") << 1 << 1 << true << false << false << -1;
}

void PrintPreviewTest::printsTheRangeIntoAPdf() {
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(bool, fast);
  QFETCH(bool, recording);
  QFETCH(bool, named);
  QFETCH(int, pages);
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("cover.pdf"));
  TPrintPreview preview;
  RecordTwoPages(preview);
  // A new recording is opened, so Print runs while Recording() is true.
  if (recording) {
    preview.BeginDoc();
    preview.NewPage();
  }
  preview.FastPrint = fast;
  preview.PrintJobTitle = QStringLiteral("Cover");
  // With PDF output, the printed pages land in the file; the unnamed row clears the file name.
  preview.Printer().setOutputFormat(QPrinter::PdfFormat);
  preview.Printer().setOutputFileName(named ? file : QString());
  // A doc name is set before printing, and the last check shows that Print leaves it as it was,
  // whatever PrintJobTitle is.
  preview.Printer().setDocName(QStringLiteral("before"));
  QSignalSpy before(&preview, &TPrintPreview::beforePrint);
  QSignalSpy after(&preview, &TPrintPreview::afterPrint);
  preview.Print(from, to);
  // beforePrint and afterPrint fire once each, and only when something is printed.
  QCOMPARE(before.count(), pages < 0 ? 0 : 1);
  QCOMPARE(after.count(), before.count());
  QCOMPARE(QFile::exists(file), pages >= 0);
  if (pages >= 0) QCOMPARE(PdfPages(file), pages);
  QCOMPARE(preview.Printer().docName(), QStringLiteral("before"));
  // The Printing flag is down again once Print returns, in every row.
  QVERIFY(!preview.Printing());
}

void PrintPreviewTest::progressMayAbortThePrint() {
  QTemporaryDir dir;
  TPrintPreview preview;
  RecordTwoPages(preview);
  preview.Printer().setOutputFormat(QPrinter::PdfFormat);
  preview.Printer().setOutputFileName(dir.filePath(QStringLiteral("cover.pdf")));
  std::vector<std::pair<int, int>> progress;
  // The handler records each report and asks to abort when page 2 comes up.
  connect(&preview, &TPrintPreview::printProgress, [&](int page, int percent, bool* abort) {
    progress.emplace_back(page, percent);
    *abort = page == 2;
  });
  QSignalSpy aborted(&preview, &TPrintPreview::aborted);
  QSignalSpy after(&preview, &TPrintPreview::afterPrint);
  preview.Print(1, 2);
  // Progress is reported before each page: page 1 at 0 % and page 2 at 50 % of two pages. The
  // abort on page 2 stops there.
  QCOMPARE(progress, (std::vector<std::pair<int, int>>{{1, 0}, {2, 50}}));
  QCOMPARE(aborted.count(), 1);
  // An aborted print emits aborted instead of afterPrint.
  QCOMPARE(after.count(), 0);
  QVERIFY(!preview.Printing());
}

// Creates the application and runs every test slot; the .moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_MAIN(PrintPreviewTest)
#include "PrintPreviewTest.moc"
