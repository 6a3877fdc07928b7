/*
 * Provides a dialog where the insert's texts are edited, previewed and printed. Texts gathers the
 * fields and Redraw hands them to DrawList or DrawCover, depending on the checked layout button.
 * Both are called after every edit command, layout switch, zoom or font change. ResetData refills
 * the fields from the main window's list and selected folder each time the program shows the
 * dialog. Zoom, font and placement go to the shared options and registry in done. PrintCoverWindow
 * keeps at most one dialog per main window, found by its object name.
 */
#include "print/PrintCover.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "base/TextUtils.h"
#include "core/LibClasses.h"
#include "print/PrintPreview.h"
#include "state/Globals.h"
#include "ui/DialogPlacement.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"

namespace tw {
namespace {

// The zoom choices in list order: a percentage, or a zoom state.
struct TZoomChoice {
  const char* Caption;
  int Percent;
  TZoomState State;
};
// Percentage entries go to SetZoom; the others pass their state, and their Percent of 0 is unused.
constexpr TZoomChoice kZoomChoices[] = {
    {"25 %", 25, zsZoomOther},          {"50 %", 50, zsZoomOther},
    {"100 %", 100, zsZoomOther},        {"200 %", 200, zsZoomOther},
    {"Zoom to fit", 0, zsZoomToFit},    {"Zoom to height", 0, zsZoomToHeight},
    {"Zoom to width", 0, zsZoomToWidth},
};
// Must match the position of "Zoom to fit" in kZoomChoices.
constexpr int kZoomToFit = 4;

// Colours are stored as 0x00BBGGRR.
QColor ColorOfSetting(int32_t value) { return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff); }
// The inverse of ColorOfSetting, with alpha dropped: QColor(0x12, 0x34, 0x56) gives 0x563412.
int32_t SettingOfColor(const QColor& color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

// The text doubles as the tooltip. An icon, when given, puts the text beside it.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QIcon& icon = {}) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(text);
  button->setToolTip(text);
  button->setAutoRaise(true);
  if (!icon.isNull()) {
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  return button;
}

// The edit sits in a holder that is the tab page; the layout toggle selects pages through
// parentWidget(). With NoWrap, one visible line is one printed line.
QPlainTextEdit* MakeItems(QTabWidget* pages, const char* page, const char* name, const QString& caption) {
  auto* holder = new QWidget(pages);
  holder->setObjectName(QString::fromLatin1(page));
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* items = new QPlainTextEdit(holder);
  items->setObjectName(QString::fromLatin1(name));
  items->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(items);
  pages->addTab(holder, caption);
  return items;
}

QStringList LinesOf(const QPlainTextEdit* edit) {
  QStringList lines;
  for (const std::string& line : SplitLines(S(edit->toPlainText()))) lines << Q(line);
  return lines;
}

// A folder record's date; a folder scanned in has none of its own, its
// entry in the parent's list has it. 0: no date.
TDateTime DateOf(const TLibFolder& folder) {
  // A folder without a date of its own takes it from the entry with exactly its name in its
  // parent's items. It gets 0 when no such entry exists.
  if (folder.Date != 0 || !folder.Parent) return folder.Date;
  const TLibFolderItem* entry = folder.Parent->Items.FindExact(folder.Name);
  return entry ? entry->Date : 0;
}

// A short date and the size of a folder-tree entry, joined by a blank. The
// size always carries its unit: a bare number on a printed cover says nothing.
QString BottomLineOf(const TLibFolder& folder, const TGlobalData& g) {
  // trunc drops the time-of-day fraction. A date of 0 leaves only the size, with no leading blank.
  const TDateTime day = std::trunc(DateOf(folder));  // midnight: the date alone
  const std::string date = day == 0 ? std::string() : FormatDate(day);
  std::string size = FormatSize(g.Options.SizeUnit, static_cast<double>(folder.GetSize()), g.TextFormat());
  if (g.Options.SizeUnit == 0) size += " " + g.GetText("infoStrBytes");
  return Q(date.empty() ? size : date + " " + size);
}

// Lists print at this size unless the user chose a font.
constexpr int kDefaultPrintPoints = 10;

// The family the desktop resolves its own text to: installed by definition.
QFont DefaultPrintFont() {
  QFont font(QFontInfo(QGuiApplication::font()).family());
  font.setPointSize(kDefaultPrintPoints);
  return font;
}

}  // namespace

// Preview must exist before ReadFontSettings, which sets the preview's font. The initial button
// and combo states are set before the connects, so construction triggers no Redraw.
TfrmPrintCover::TfrmPrintCover(TMainWindow& main) : QDialog(&main), main_(main), g_(main.Globals()) {
  setObjectName(QStringLiteral("frmPrintCover"));
  setWindowTitle(QStringLiteral("Print Cover"));
  setSizeGripEnabled(true);
  resize(980, 700);

  auto* fields = new QVBoxLayout;
  auto* form = new QFormLayout;
  const auto field = [&](QLineEdit*& edit, const char* name, const QString& caption) {
    edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    auto* label = new QLabel(caption, this);
    label->setBuddy(edit);
    form->addRow(label, edit);
  };
  field(edLabelL, "edLabelL", QStringLiteral("Left"));
  field(edLabelR, "edLabelR", QStringLiteral("Right"));
  field(edBottom, "edBottom", QStringLiteral("Bottom"));
  fields->addLayout(form);
  cbNumber = new QCheckBox(QStringLiteral("Numeration"), this);
  cbNumber->setObjectName(QStringLiteral("cbNumber"));
  fields->addWidget(cbNumber);
  pcItems = new QTabWidget(this);
  pcItems->setObjectName(QStringLiteral("pcItems"));
  itemsFront = MakeItems(pcItems, "tsFront", "itemsFront", QStringLiteral("Front"));
  itemsBack = MakeItems(pcItems, "tsBack", "itemsBack", QStringLiteral("Back"));
  itemsList = MakeItems(pcItems, "tsList", "itemsList", QStringLiteral("List"));
  fields->addWidget(pcItems, 1);

  auto* tools = new QHBoxLayout;
  tbCover = MakeButton(this, "tbCover", QStringLiteral("Cover"));
  tbList = MakeButton(this, "tbList", QStringLiteral("List"));
  // The exclusive group keeps exactly one layout checked.
  auto* layouts = new QButtonGroup(this);
  for (QToolButton* b : {tbCover, tbList}) {
    b->setCheckable(true);
    layouts->addButton(b);
    tools->addWidget(b);
  }
  layouts->setExclusive(true);
  tbCover->setChecked(true);
  cbZoom = new QComboBox(this);
  cbZoom->setObjectName(QStringLiteral("cbZoom"));
  for (const TZoomChoice& choice : kZoomChoices) cbZoom->addItem(QString::fromLatin1(choice.Caption));
  cbZoom->setCurrentIndex(kZoomToFit);
  tools->addSpacing(12);
  tools->addWidget(cbZoom);
  // The main window's pictures of its own Refresh and Print.
  tbFont = MakeButton(this, "tbFont", QStringLiteral("Font"));
  // Refresh and Print borrow the main window's pictures for its own tbRefresh and tbPrint
  // commands.
  tbRefreshPreview =
      MakeButton(this, "tbRefreshPreview", QStringLiteral("Refresh"), main.Pictures().Command(QStringLiteral("tbRefresh")));
  tbResetData = MakeButton(this, "tbResetData", QStringLiteral("Reset Data"));
  tbPrint = MakeButton(this, "tbPrint", QStringLiteral("Print"), main.Pictures().Command(QStringLiteral("tbPrint")));
  for (QToolButton* b : {tbFont, tbRefreshPreview, tbResetData}) tools->addWidget(b);
  tools->addStretch(1);
  tools->addWidget(tbPrint);

  // Low-metric units match the 0.1 mm measures of the cover layout.
  Preview = new TPrintPreview(this);
  Preview->setObjectName(QStringLiteral("Preview"));
  Preview->SetUnits(mmLoMetric);
  Preview->SetPaperType(pA4);
  auto* right = new QVBoxLayout;
  right->addLayout(tools);
  right->addWidget(Preview, 1);

  auto* layout = new QHBoxLayout(this);
  auto* left = new QWidget(this);
  left->setLayout(fields);
  fields->setContentsMargins(0, 0, 0, 0);
  left->setFixedWidth(300);
  layout->addWidget(left);
  layout->addLayout(right, 1);

  ReadFontSettings();
  // The page of the texts the layout draws comes to the front with it.
  connect(layouts, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
    if (!on) return;
    pcItems->setCurrentWidget((button == tbList ? itemsList : itemsFront)->parentWidget());
    Redraw();
  });
  // The zoom is applied before Redraw.
  connect(cbZoom, &QComboBox::currentIndexChanged, this, [this] {
    ApplyZoom();
    Redraw();
  });
  connect(tbFont, &QToolButton::clicked, this, [this] { ChooseFont(); });
  connect(tbRefreshPreview, &QToolButton::clicked, this, [this] { Redraw(); });
  connect(tbResetData, &QToolButton::clicked, this, [this] { ResetData(); });
  connect(tbPrint, &QToolButton::clicked, this, [this] { PrintCommand(); });
  // Applies the initial Zoom to fit, which was set before its signal was connected.
  ApplyZoom();
}

// The saved placement is restored before the modal loop starts.
int TfrmPrintCover::Run() {
  RestoreDialogPlacement(*this, g_.Registry());
  return exec();
}

void TfrmPrintCover::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous shows come from the window system, such as un-minimizing, and keep the user's
  // edits. Only a show the program requests resets them.
  if (!event->spontaneous()) ResetData();
}

// Zoom, font and placement are saved whatever the result, before the dialog closes.
void TfrmPrintCover::done(int result) {
  g_.Options.PrintZoom = cbZoom->currentIndex();
  WriteFontSettings();
  SaveDialogPlacement(*this, g_.Registry());
  QDialog::done(result);
}

// All three edits receive the same names, one per line. Both spines get the selected folder's
// caption. The bottom line stays empty without a node or its folder data.
void TfrmPrintCover::ResetData() {
  QStringList names;
  for (const TLibFolderItem* item : main_.ListItems()) names << Q(item->Name);
  const QString text = names.join('\n');
  for (QPlainTextEdit* items : {itemsFront, itemsBack, itemsList}) items->setPlainText(text);
  const TFolderNode* node = main_.SelectedFolderNode();
  const QString caption = node ? Q(node->Text) : QString();
  edLabelL->setText(caption);
  edLabelR->setText(caption);
  edBottom->setText(node && node->Data() ? BottomLineOf(*node->Data(), g_) : QString());
  Redraw();
}

TCoverTexts TfrmPrintCover::Texts() const {
  TCoverTexts t;
  t.Front = LinesOf(itemsFront);
  t.Back = LinesOf(itemsBack);
  t.List = LinesOf(itemsList);
  t.Left = edLabelL->text();
  t.Right = edLabelR->text();
  t.Bottom = edBottom->text();
  t.Number = cbNumber->isChecked();
  return t;
}

void TfrmPrintCover::Redraw() {
  const TCoverTexts texts = Texts();
  if (tbList->isChecked()) DrawList(*Preview, texts.List);
  else DrawCover(*Preview, texts);
}

// An index of -1 (no current item) or beyond the table is ignored.
void TfrmPrintCover::ApplyZoom() {
  const int index = cbZoom->currentIndex();
  if (index < 0 || index >= static_cast<int>(std::size(kZoomChoices))) return;
  const TZoomChoice& choice = kZoomChoices[index];
  if (choice.State == zsZoomOther) Preview->SetZoom(choice.Percent);
  else Preview->SetZoomState(choice.State);
}

// The copies are what WriteFontSettings stores later.
void TfrmPrintCover::SetPrintFont(const QFont& font, const QColor& color) {
  font_ = font;
  fontColor_ = color;
  Preview->SetFont(font_);
  Preview->FontColor = fontColor_;
}

// Cancelling keeps the current font; the colour is never changed here.
void TfrmPrintCover::ChooseFont() {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font_, this, tbFont->text());
  if (!ok) return;
  SetPrintFont(chosen, fontColor_);
  Redraw();
}

// The style array's order (bold, italic, underline, strike-out) matches WriteFontSettings. The
// default font keeps the preview's current colour.
void TfrmPrintCover::ReadFontSettings() {
  QFont font;
  // A stored font that is not installed here would print in whatever the
  // system substitutes, at a size the user never saw: the default instead.
  if (!g_.Options.PrintFontName.empty() && g_.Options.PrintFontSize > 0 && QFontDatabase::hasFamily(Q(g_.Options.PrintFontName))) {
    font = QFont(Q(g_.Options.PrintFontName), g_.Options.PrintFontSize);
    font.setBold(g_.Options.PrintFontStyle[0]);
    font.setItalic(g_.Options.PrintFontStyle[1]);
    font.setUnderline(g_.Options.PrintFontStyle[2]);
    font.setStrikeOut(g_.Options.PrintFontStyle[3]);
    SetPrintFont(font, ColorOfSetting(g_.Options.PrintFontColor));
    return;
  }
  SetPrintFont(DefaultPrintFont(), Preview->FontColor);
}

void TfrmPrintCover::WriteFontSettings() {
  g_.Options.PrintFontName = S(font_.family());
  // pointSizeF reports -1 for a font sized in pixels, and lround stores it as -1. ReadFontSettings
  // rejects sizes of 0 or less and uses the default font instead.
  g_.Options.PrintFontSize = static_cast<int32_t>(std::lround(font_.pointSizeF()));
  g_.Options.PrintFontColor = SettingOfColor(fontColor_);
  g_.Options.PrintFontStyle = {font_.bold(), font_.italic(), font_.underline(), font_.strikeOut()};
}

// The dialog edits the preview's own printer, so the choices apply to its print. Printing to file
// is offered; page ranges are not. The job is titled by the left spine text, or the window title
// when that is empty.
void TfrmPrintCover::PrintCommand() {
  QPrinter& printer = Preview->Printer();
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  if (dialog.exec() != QDialog::Accepted) return;
  Preview->PrintJobTitle = edLabelL->text().isEmpty() ? windowTitle() : edLabelL->text();
  Preview->Print(1, 1);
}

// The dialog is created on first use as a direct child of the main window and found by its object
// name afterwards.
TfrmPrintCover& PrintCoverWindow(TMainWindow& window) {
  auto* cover = window.findChild<TfrmPrintCover*>(QStringLiteral("frmPrintCover"), Qt::FindDirectChildrenOnly);
  return cover ? *cover : *new TfrmPrintCover(window);
}

// The main window pointer is captured by value. One callback only makes sure the dialog exists;
// the other also runs it.
void InstallCoverPrinting(TMainWindow& window) {
  TMainWindow* main = &window;
  window.InstallWindow({QStringLiteral("miVPrint"), QStringLiteral("pmTVPrintCover"), QStringLiteral("tbPrint")},
                       [main] { PrintCoverWindow(*main); }, [main] { PrintCoverWindow(*main).Run(); });
}

}  // namespace tw
