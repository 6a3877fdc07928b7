// The cover window: the cover's frames, spine lines, panel lines, spine
// texts and bottom line on the recorded page (one pixel per 0.1 mm), the
// numbering, the list page, and the window over a main window: its data
// reset from the file list and the volume tree, the Print Cover commands,
// the zoom choices, the layout toggles and the font kept in the settings.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <cmath>
#include <vector>

#include "base/TextUtils.h"
#include "print/CoverLayout.h"
#include "print/PrintCover.h"
#include "print/PrintPreview.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/PageImage.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Text.h"

using namespace tw;
using namespace tw::test;

namespace {

// The window's paper: A4 in 0.1 mm, 7 mm margins. The page bounds start at
// (70, 70) and are 1960 wide, so the front panel starts at x 447, the back
// at x 292 and y 1275.
void SetUpLikeTheWindow(TPrintPreview& preview) {
  preview.SetUnits(mmLoMetric);
  preview.SetPaperType(pA4);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(40);  // a line step of 50
  preview.SetFont(font);
}

QStringList Numbered(const QString& stem, int count) {
  QStringList lines;
  for (int i = 0; i < count; ++i) lines << stem + QString::number(i);
  return lines;
}

const QString kLongSpine = QStringLiteral("Collected Recordings of the Maple Avenue Orchestra, Volume Two");

TCoverTexts CoverTexts() {
  TCoverTexts t;
  t.Front = Numbered(QStringLiteral("Line "), 30);
  t.Back = Numbered(QStringLiteral("Back "), 3);
  t.Left = kLongSpine;
  t.Right = kLongSpine;
  t.Bottom = QStringLiteral("2026-12-11 7 KB");
  return t;
}

// The file list's captions in the order the list shows them.
QStringList ListCaptions(TMainWindow& w) {
  QStringList names;
  QAbstractItemModel* rows = Part<QTreeView>(w, "lvDetails")->model();
  for (int row = 0; row < rows->rowCount(); ++row) names << rows->index(row, 0).data().toString();
  return names;
}

QStringList Lines(const QPlainTextEdit* edit) { return edit->toPlainText().split('\n'); }

}  // namespace

class PrintCoverTest : public QObject {
  Q_OBJECT
 private slots:
  void coverFramesAndSpineLines();
  void frontLinesStopAtTheLastThatFits();
  void backLinesEndAboveTheBottomLine();
  void spineTextsFitTheSpine();
  void bottomLineIsCentredWhenGiven();
  void numbering_data();
  void numbering();
  void listPage();
  void resetDataFollowsTheMainWindow();
  void zoomChoicesAndLayouts();
  void fontComesFromAndGoesBackToTheSettings();
  void defaultFontIsInstalledAndReadable();
  void printWritesTheFirstPageIntoAPdf();
};

void PrintCoverTest::coverFramesAndSpineLines() {
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  DrawCover(preview, CoverTexts());
  QCOMPARE(preview.PageCount(), 2);
  QVERIFY(InkIn(PageImage(preview, 2), QRect(0, 0, 2100, 2970)).isEmpty());
  const QImage page = PageImage(preview, 1);
  struct TPixel {
    const char* What;
    QPoint At;
    bool Dark;
  };
  const TPixel pixels[] = {
      {"front, top left", {447, 70}, true},         {"front, top right", {1651, 70}, true},
      {"front, bottom left", {447, 1275}, true},    {"front, bottom right", {1651, 1275}, true},
      {"left of the front", {446, 200}, false},     {"right of the front", {1652, 200}, false},
      {"above the front", {800, 69}, false},        {"inside the front", {449, 72}, false},
      {"back, top left", {292, 1275}, true},        {"back, top right", {1806, 1275}, true},
      {"back, bottom left", {292, 2449}, true},     {"back, bottom right", {1806, 2449}, true},
      {"left of the back", {291, 2000}, false},     {"right of the back", {1807, 2000}, false},
      {"below the back", {1000, 2450}, false},      {"left spine", {362, 1290}, true},
      {"left spine, bottom", {362, 2448}, true},    {"right spine", {1737, 1290}, true},
      {"beside the left spine", {361, 1290}, false}, {"inside the left spine", {363, 1290}, false},
      {"inside the right spine", {1736, 1290}, false}, {"beside the right spine", {1738, 1290}, false},
  };
  for (const TPixel& p : pixels) QVERIFY2(Dark(page, p.At.x(), p.At.y()) == p.Dark, p.What);
}

void PrintCoverTest::frontLinesStopAtTheLastThatFits() {
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  const TCoverTexts texts = CoverTexts();
  const TCoverLayout layout = LayoutCover(texts, preview.PageBounds(), preview.Font());
  // From 120 on in steps of 50; the line from 1220 to 1270 would pass
  // 1275 - 12.
  QCOMPARE(int(layout.FrontLines.size()), 22);
  QCOMPARE(layout.FrontLines.front().Box, QRect(497, 120, 1105, 50));
  QCOMPARE(layout.FrontLines.back().Box, QRect(497, 1170, 1105, 50));
  QCOMPARE(layout.FrontLines.back().Text, QStringLiteral("Line 21"));
  QCOMPARE(int(layout.BackLines.size()), 3);
  QCOMPARE(layout.BackLines.front().Box, QRect(412, 1325, 1275, 50));

  DrawCover(preview, texts);
  const QRect front = InkIn(PageImage(preview, 1), QRect(449, 72, 1201, 1202));
  QVERIFY2(front.top() >= 120 && front.top() < 170, qPrintable(QString::number(front.top())));
  QVERIFY2(front.left() >= 497 && front.left() < 510, qPrintable(QString::number(front.left())));
  QVERIFY2(front.bottom() >= 1170 && front.bottom() < 1220, qPrintable(QString::number(front.bottom())));
}

void PrintCoverTest::backLinesEndAboveTheBottomLine() {
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  TCoverTexts texts = CoverTexts();
  texts.Back = Numbered(QStringLiteral("Back "), 60);
  // Without a bottom line, up to 5 mm / 4 above the back's bottom: from
  // 1325 in steps of 50 to 2425. With one, above its top.
  texts.Bottom.clear();
  QCOMPARE(int(LayoutCover(texts, preview.PageBounds(), preview.Font()).BackLines.size()), 22);
  texts.Bottom = QStringLiteral("2026-12-11 7 KB");
  const TCoverLayout layout = LayoutCover(texts, preview.PageBounds(), preview.Font());
  QVERIFY(layout.BackLines.size() < 22);
  QVERIFY(layout.BackLines.back().Box.bottom() < layout.BottomBox.top());
  QVERIFY(layout.BackLines.back().Box.bottom() + 50 >= layout.BottomBox.top());
}

void PrintCoverTest::spineTextsFitTheSpine() {
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  const TCoverTexts texts = CoverTexts();
  const TCoverLayout layout = LayoutCover(texts, preview.PageBounds(), preview.Font());
  // Across the 7 mm spine with half a millimetre to each fold, as large as
  // that allows.
  const QFontMetrics spine(layout.SpineFont);
  QVERIFY2(spine.height() <= 60, qPrintable(QString::number(spine.height())));
  int points = 28;
  while (points > 1 && FontOfPoints(preview.Font(), points).pixelSize() != layout.SpineFont.pixelSize()) --points;
  QVERIFY(points < 28);
  QVERIFY(QFontMetrics(FontOfPoints(preview.Font(), points + 1)).height() > 60);
  // Both texts are shortened to the spine's length less its margins.
  for (const QString& text : {layout.LeftText, layout.RightText}) {
    QVERIFY(text.size() < kLongSpine.size());
    QVERIFY(kLongSpine.startsWith(text));
    QVERIFY(spine.horizontalAdvance(text) <= 1075);
    QVERIFY(spine.horizontalAdvance(kLongSpine.left(text.size() + 1)) > 1075);
  }

  DrawCover(preview, texts);
  const QImage page = PageImage(preview, 1);
  // Reading upwards from 5 mm above the back's bottom, within the back's
  // height less the margins; the right one reads downwards from 5 mm below
  // the back's top and ends as far above its bottom.
  const QRect left = InkIn(page, QRect(300, 1276, 56, 1173));  // above the back's bottom line
  QVERIFY2(left.bottom() <= 2400 && left.bottom() > 2350, qPrintable(QString::number(left.bottom())));
  QVERIFY2(left.top() >= 1325 && left.top() < 1425, qPrintable(QString::number(left.top())));
  const QRect right = InkIn(page, QRect(1745, 1276, 56, 1173));  // above the back's bottom line
  QVERIFY2(right.top() >= 1325 && right.top() < 1375, qPrintable(QString::number(right.top())));
  QVERIFY2(right.bottom() <= 2400 && right.bottom() > 2350, qPrintable(QString::number(right.bottom())));
  QVERIFY(InkIn(page, QRect(1745, 2451, 56, 300)).isEmpty());  // nothing past the insert's edge
  // Nothing of them beside the folds: the spine lines stand at x 362 and
  // 1737, the back's own lines begin 5 mm further in.
  QVERIFY(InkIn(page, QRect(364, 1276, 40, 1173)).isEmpty());
  QVERIFY(InkIn(page, QRect(1696, 1276, 40, 1173)).isEmpty());
  QVERIFY(InkIn(page, QRect(293, 1276, 68, 1173)).left() > 293);
  QVERIFY(InkIn(page, QRect(1738, 1276, 68, 1173)).right() < 1805);
}

void PrintCoverTest::bottomLineIsCentredWhenGiven() {
  for (const QString& bottom : {QStringLiteral("2026-12-11 7 KB"), QString()}) {
    TPrintPreview preview;
    SetUpLikeTheWindow(preview);
    TCoverTexts texts = CoverTexts();
    texts.Bottom = bottom;
    DrawCover(preview, texts);
    const QRect ink = InkIn(PageImage(preview, 1), QRect(400, 2300, 1300, 149));
    QCOMPARE(ink.isEmpty(), bottom.isEmpty());
    if (bottom.isEmpty()) continue;
    // 18 points are 63 units; the text's middle is the back's middle.
    const TCoverLayout layout = LayoutCover(texts, preview.PageBounds(), preview.Font());
    QCOMPARE(layout.BottomFont.pixelSize(), 63);
    QVERIFY2(std::abs((ink.left() + ink.right()) / 2 - (292 + 1515 / 2)) <= 5, qPrintable(QString::number(ink.left())));
    QVERIFY(ink.bottom() < 2449);
  }
}

void PrintCoverTest::numbering_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<bool>("number");
  QTest::addColumn<int>("index");
  QTest::addColumn<QString>("text");
  QTest::newRow("12 lines, first") << 12 << true << 0 << "00. Song 0";
  QTest::newRow("12 lines, tenth") << 12 << true << 9 << "09. Song 9";
  QTest::newRow("12 lines, eleventh") << 12 << true << 10 << "10. Song 10";
  QTest::newRow("12 lines, last") << 12 << true << 11 << "11. Song 11";
  QTest::newRow("10 lines, first") << 10 << true << 0 << "0. Song 0";
  QTest::newRow("10 lines, last") << 10 << true << 9 << "9. Song 9";
  QTest::newRow("not numbered") << 12 << false << 3 << "Song 3";
}

void PrintCoverTest::numbering() {
  QFETCH(int, count);
  QFETCH(bool, number);
  QFETCH(int, index);
  QFETCH(QString, text);
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  TCoverTexts texts;
  texts.Front = texts.Back = Numbered(QStringLiteral("Song "), count);
  texts.Number = number;
  const TCoverLayout layout = LayoutCover(texts, preview.PageBounds(), preview.Font());
  QCOMPARE(layout.FrontLines.at(static_cast<size_t>(index)).Text, text);
  QCOMPARE(layout.BackLines.at(static_cast<size_t>(index)).Text, text);
}

void PrintCoverTest::listPage() {
  TPrintPreview preview;
  SetUpLikeTheWindow(preview);
  const QStringList lines = Numbered(QStringLiteral("Entry "), 40);
  // From the page's corner (70, 70) to its right edge, as high as the
  // front panel: 23 lines of 50.
  const std::vector<TCoverLine> layout = LayoutList(lines, preview.PageBounds(), preview.Font());
  QCOMPARE(int(layout.size()), 23);
  QCOMPARE(layout.front().Box, QRect(70, 70, 1960, 50));
  QCOMPARE(layout.back().Text, QStringLiteral("Entry 22"));
  DrawList(preview, lines);
  QCOMPARE(preview.PageCount(), 2);
  const QImage page = PageImage(preview, 1);
  const QRect ink = InkIn(page, QRect(0, 0, 2100, 2970));
  QVERIFY(ink.left() >= 70 && ink.left() < 80);
  QVERIFY(ink.top() >= 70 && ink.top() < 120);
  QVERIFY(ink.bottom() < 1220);
  QVERIFY(!Dark(page, 362, 1290));  // no frames
}

void PrintCoverTest::resetDataFollowsTheMainWindow() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  TFolderNode* cd = Volume(lib, "CD 1");
  TFolderNode* music = Folder(lib, cd, "Music");
  // A folder scanned in has no date of its own; its entry in the volume has.
  cd->Data()->Items.FindExact("Music")->Date = 40000.5;
  File(lib, music, "a song.mp3", 4096);
  File(lib, music, "b song.mp3", 1024);
  File(lib, music, "c song.mp3", 2048);
  w.RefreshView();
  w.SelectFolderNode(music);
  w.ArrangeBy(2);  // by size: the list's order is not the names' order
  const QStringList shown = ListCaptions(w);
  QCOMPARE(shown.size(), 3);
  QVERIFY2(shown != (QStringList{"a song.mp3", "b song.mp3", "c song.mp3"}), qPrintable(shown.join(", ")));

  const QStringList commands = {"miVPrint", "pmTVPrintCover", "tbPrint"};
  for (const QString& name : commands) QVERIFY2(!w.Command(name)->isEnabled(), qPrintable(name));
  InstallCoverPrinting(w);
  w.SelectFolderNode(cd);
  w.SelectFolderNode(music);
  for (const QString& name : commands) QVERIFY2(w.Command(name)->isEnabled(), qPrintable(name));

  const QString bottom =
      Q(FormatDate(40000)) + " " + Q(FormatSize(f.g->Options.SizeUnit, 7168, f.g->TextFormat())) + " bytes";
  bool shownOnce = false;
  WhenShown<TfrmPrintCover>([&](TfrmPrintCover* cover) {
    shownOnce = true;
    QCOMPARE(Lines(cover->itemsFront), shown);
    QCOMPARE(Lines(cover->itemsBack), shown);
    QCOMPARE(Lines(cover->itemsList), shown);
    QCOMPARE(cover->edLabelL->text(), QStringLiteral("Music"));
    QCOMPARE(cover->edLabelR->text(), QStringLiteral("Music"));
    QCOMPARE(cover->edBottom->text(), bottom);
    QCOMPARE(cover->Preview->Units(), mmLoMetric);
    QCOMPARE(cover->Preview->PageCount(), 2);
    // Edits stay until Reset Data.
    cover->itemsFront->setPlainText(QStringLiteral("edited"));
    cover->edLabelL->setText(QStringLiteral("edited"));
    cover->tbResetData->click();
    QCOMPARE(Lines(cover->itemsFront), shown);
    QCOMPARE(cover->edLabelL->text(), QStringLiteral("Music"));
    cover->reject();
  });
  w.Command("miVPrint")->trigger();
  QVERIFY(shownOnce);
  QCOMPARE(&PrintCoverWindow(w), w.findChild<TfrmPrintCover*>());  // made once, kept
}

void PrintCoverTest::zoomChoicesAndLayouts() {
  TWindowFixture f;
  TfrmPrintCover& cover = PrintCoverWindow(*f.window);
  QCOMPARE(cover.cbZoom->currentText(), QStringLiteral("Zoom to fit"));
  QCOMPARE(cover.Preview->ZoomState(), zsZoomToFit);
  struct TChoice {
    int Index;
    TZoomState State;
    int Zoom;
  };
  for (const TChoice& c : {TChoice{0, zsZoomOther, 25}, TChoice{3, zsZoomOther, 200}, TChoice{5, zsZoomToHeight, 0},
                           TChoice{6, zsZoomToWidth, 0}, TChoice{4, zsZoomToFit, 0}}) {
    cover.cbZoom->setCurrentIndex(c.Index);
    QCOMPARE(cover.Preview->ZoomState(), c.State);
    if (c.Zoom) QCOMPARE(cover.Preview->Zoom(), c.Zoom);
  }
  // The layout toggles are exclusive and draw their layout at once.
  cover.itemsFront->setPlainText(QStringLiteral("one\ntwo"));
  cover.itemsList->setPlainText(QStringLiteral("one\ntwo"));
  cover.tbList->click();
  QVERIFY(!cover.tbCover->isChecked());
  QVERIFY(cover.itemsList->isVisibleTo(&cover));
  QVERIFY(!Dark(PageImage(*cover.Preview, 1), 362, 1290));
  cover.tbCover->click();
  QVERIFY(!cover.tbList->isChecked());
  QVERIFY(cover.itemsFront->isVisibleTo(&cover));
  QVERIFY(Dark(PageImage(*cover.Preview, 1), 362, 1290));
  cover.cbZoom->setCurrentIndex(1);
  cover.reject();
  QCOMPARE(f.g->Options.PrintZoom, 1);
}

void PrintCoverTest::fontComesFromAndGoesBackToTheSettings() {
  TWindowFixture f;
  TGlobalData& g = *f.g;
  g.Options.PrintFontName = "DejaVu Serif";
  g.Options.PrintFontSize = 12;
  g.Options.PrintFontColor = 0x0000ff;  // red, as 0x00BBGGRR
  g.Options.PrintFontStyle = {true, false, false, false};
  TfrmPrintCover& cover = PrintCoverWindow(*f.window);
  QCOMPARE(cover.PrintFont().family(), QStringLiteral("DejaVu Serif"));
  QCOMPARE(cover.PrintFont().pointSize(), 12);
  QVERIFY(cover.PrintFont().bold());
  QCOMPARE(cover.PrintFontColor(), QColor(Qt::red));
  QCOMPARE(cover.Preview->Font().pixelSize(), 42);  // 12 points in 0.1 mm
  QCOMPARE(cover.Preview->FontColor, QColor(Qt::red));

  QFont chosen(QStringLiteral("DejaVu Sans"), 9);
  chosen.setItalic(true);
  cover.SetPrintFont(chosen, QColor(0, 0, 255));
  cover.reject();
  QCOMPARE(g.Options.PrintFontName, std::string("DejaVu Sans"));
  QCOMPARE(g.Options.PrintFontSize, 9);
  QCOMPARE(g.Options.PrintFontColor, 0xff0000);
  QCOMPARE(g.Options.PrintFontStyle, (std::array<bool, 4>{false, true, false, false}));
}

void PrintCoverTest::defaultFontIsInstalledAndReadable() {
  // Nothing stored, and a stored font this system does not have.
  for (const char* stored : {"", "No Such Typeface Anywhere"}) {
    TWindowFixture f;
    f.g->Options.PrintFontName = stored;
    f.g->Options.PrintFontSize = 6;
    TfrmPrintCover& cover = PrintCoverWindow(*f.window);
    const QFont font = cover.PrintFont();
    QVERIFY2(QFontDatabase::hasFamily(font.family()), qPrintable(font.family()));
    QCOMPARE(QFontInfo(font).family(), font.family());
    QVERIFY(font.pointSize() >= 8);
    // The list's lines are drawn at that size: 8 points are 28 units.
    QVERIFY(cover.Preview->Font().pixelSize() >= 28);
    QVERIFY(LineStep(cover.Preview->Font()) >= 35);
    cover.reject();
  }
}

void PrintCoverTest::printWritesTheFirstPageIntoAPdf() {
  TWindowFixture f;
  TfrmPrintCover& cover = PrintCoverWindow(*f.window);
  cover.itemsFront->setPlainText(QStringLiteral("one\ntwo"));
  cover.edLabelL->setText(QStringLiteral("Album"));
  cover.Redraw();
  QCOMPARE(cover.Preview->PageCount(), 2);  // the cover, then an empty page
  const QString file = f.Path(QStringLiteral("cover.pdf"));
  QPrinter& printer = cover.Preview->Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(file);
  // Cancelling the print dialog prints nothing; accepting it ("Print to
  // file") prints the cover alone.
  WhenShownInTurn<QPrintDialog>({[](QPrintDialog* d) { d->reject(); }, [](QPrintDialog* d) { d->accept(); }});
  cover.tbPrint->click();
  QVERIFY(!QFile::exists(file));
  cover.tbPrint->click();
  QCOMPARE(PdfPages(file), 1);
  QCOMPARE(cover.Preview->PrintJobTitle, QStringLiteral("Album"));
  QVERIFY(!cover.Preview->Printing());
}

QTEST_MAIN(PrintCoverTest)
#include "PrintCoverTest.moc"
