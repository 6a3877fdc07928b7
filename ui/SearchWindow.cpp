/*
 * Builds the search window's criteria pages, toolbar commands, result lists and status panels, and
 * moves criteria between the controls and a TSearchCriteria in both directions. StartSearch hands
 * a copy of the criteria to an engine on the main window's worker, and its completion callback
 * passes the rows to results_, whose models feed slv, slvdup and lvCol. Column clicks sort those
 * rows either in place or as a copy on the worker, depending on the row count. The flags
 * searching_ and sorting_ make later commands refuse or defer while a job runs. showEvent restores
 * the stored layout and refills the pick lists, and done saves the layout.
 */
#include "ui/SearchWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

#include "base/DateTime.h"
#include "base/Error.h"
#include "base/RegUtils.h"
#include "state/Settings.h"
#include "ui/CollectionsController.h"
#include "ui/DialogPlacement.h"
#include "ui/ExchangeController.h"
#include "ui/MainWindow.h"
#include "ui/RecordDefaults.h"
#include "ui/SearchResultModel.h"
#include "ui/Text.h"
#include "ui/Translator.h"

namespace tw {
namespace {

// Prefix of every store key this window uses; RestoreLayout and SaveLayout append "\\Col", "\\LV",
// "\\SLV\\<column>" and "\\SLVDUP\\<column>" to it.
const std::string kPlacementKey = "Pos\\frmSearch";

// A zero value or one that does not decode shows as today, so the date edits always get a valid
// date.
QDate ToQDate(TDateTime value) {
  TDateParts parts;
  if (value == 0 || !TryDecodeDateTime(value, parts)) return QDate::currentDate();
  return QDate(parts.year, parts.month, parts.day);
}

// Encodes midnight of the chosen day; if encoding fails, 0 is returned, which ToQDate turns back
// into today.
TDateTime FromQDate(const QDate& date) {
  TDateTime value = 0;
  TryEncodeDateTime(date.year(), date.month(), date.day(), 0, 0, 0, 0, value);
  return value;
}

// The object name lets the control be found by its component name.
QLineEdit* MakeEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  edit->setClearButtonEnabled(true);
  return edit;
}

// An editable box whose typed text is read through currentText but never added to the items; the
// items come from RefillPickList in showEvent.
QComboBox* MakePickBox(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  return box;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption) {
  auto* check = new QCheckBox(caption, parent);
  check->setObjectName(name);
  return check;
}

// A page whose rows sit at the top, however tall the page is.
QFormLayout* PageForm(QWidget* page) {
  // The stretch after the form takes all spare height, so the rows never spread out.
  auto* outer = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  outer->addStretch(1);
  return form;
}

}  // namespace

// The pages are built before BuildCommands because its toggles connect to cbSel, cbDup and cbCase.
// The lists get their models before the column widths and moves below are applied.
TfrmSearch::TfrmSearch(TMainWindow& main)
    : QDialog(&main, Qt::Window), main_(main),
      results_(std::make_unique<TSearchResults>(main.Globals().Document, main.Globals().Messages(),
                                                main.Globals().Options, main.Pictures())) {
  setObjectName("frmSearch");
  setWindowTitle("Search");
  // Qt::Window plus non-modal keeps the main window usable while searches and sorts run.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  tb = new QToolBar(this);
  tb->setObjectName("tb");
  tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  layout->addWidget(tb);

  pc = new QTabWidget(this);
  pc->setObjectName("pc");
  pc->addTab(BuildGeneralPage(), "&General");
  pc->addTab(BuildAdvancedPage(), "&Advanced");
  pc->addTab(BuildReplacePage(), "&Replace");
  pc->addTab(BuildAnywherePage(), "Any&where");
  pc->addTab(BuildCollectionsPage(), "&Collections");
  pc->addTab(BuildOptionsPage(), "&Options");
  // Maximum vertical policy keeps the criteria at their own height; the splitter, added with
  // stretch 1, takes the rest.
  pc->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  auto* criteria = new QWidget(this);
  auto* criteriaLayout = new QVBoxLayout(criteria);
  criteriaLayout->setContentsMargins(6, 6, 6, 6);
  criteriaLayout->addWidget(pc);
  layout->addWidget(criteria);

  splResults = new QSplitter(Qt::Horizontal, this);
  splResults->setObjectName("splResults");
  // Holds slv and slvdup; ShowVisibleList shows exactly one of them, picked by cbDup.
  panLV = new QStackedWidget(splResults);
  panLV->setObjectName("panLV");
  slv = MakeList("slv");
  slv->setModel(&results_->Matches());
  slvdup = MakeList("slvdup");
  slvdup->setModel(&results_->Duplicates());
  panLV->addWidget(slv);
  panLV->addWidget(slvdup);
  lvCol = MakeList("lvCol");
  lvCol->setParent(splResults);
  lvCol->setModel(&results_->Collections());
  lvCol->header()->setStretchLastSection(true);
  splResults->addWidget(panLV);
  splResults->addWidget(lvCol);
  // Spare width is split 4:1 between the result lists and the collection list.
  splResults->setStretchFactor(0, 4);
  splResults->setStretchFactor(1, 1);
  layout->addWidget(splResults, 1);

  sb = new QStatusBar(this);
  sb->setObjectName("sb");
  sb->setSizeGripEnabled(true);
  // Only the last panel stretches, so with five panels the fifth fills the rest of the bar.
  for (size_t i = 0; i < sbPanels.size(); ++i) {
    sbPanels[i] = new QLabel(sb);
    sbPanels[i]->setObjectName(QString("sbPanel%1").arg(i));
    sb->addWidget(sbPanels[i], i + 1 == sbPanels.size() ? 1 : 0);
  }
  // Permanent labels sit at the bar's right edge; they stay hidden until ShowCounters shows them
  // for a duplicates result.
  for (size_t i = 0; i < sbCopies.size(); ++i) {
    sbCopies[i] = new QLabel(sb);
    sbCopies[i]->setObjectName(QString("sbCopies%1").arg(i));
    sb->addPermanentWidget(sbCopies[i]);
    sbCopies[i]->hide();
  }
  layout->addWidget(sb);

  BuildCommands();
  // Prepared while the window is hidden, so that the translator and the
  // tests see the window as the user first does.
  static constexpr std::array<int, kSearchColumnCount> kWidths{200, 50, 110, 220, 100, 150, 100, 150, 80, 320, 100};
  // Widths are set by logical column, so they follow the columns through the moves below.
  for (QTreeView* list : {slv, slvdup}) {
    for (int c = 0; c < kSearchColumnCount; ++c) list->setColumnWidth(c, kWidths[static_cast<size_t>(c)]);
    // Size and Date right after the name, then Path: a long path widens its
    // column without pushing them out of sight.
    QHeaderView* header = list->header();
    // Starts at visual position 1, so the first visual section stays in place; e.g. the result is
    // first, scSize, scDate, scPath, then the rest.
    int at = 1;
    for (int c : {scSize, scDate, scPath}) header->moveSection(header->visualIndex(c), at++);
  }
  // Brings the dependent controls in line with the unchecked boxes; no toggled signal has fired
  // yet.
  FollowChecks();
  ShowVisibleList();
  resize(860, 600);
  // When the model drops rows, the counters are recomputed from the result.
  results_->RowsDropped = [this] { ShowCounters(); };
  // The counters say their texts again in a new language.
  connect(&main.Translator(), &TTranslator::Applied, this, [this] {
    // Empty panels mean no search has shown counters yet, and they stay empty.
    if (!sbPanels[0]->text().isEmpty()) ShowCounters();
  });
}

TfrmSearch::~TfrmSearch() = default;

// Every list routes Return keys through eventFilter, header clicks to SortBy, and double-clicks to
// Locate on that same list.
QTreeView* TfrmSearch::MakeList(const char* name) {
  auto* list = new QTreeView(this);
  list->setObjectName(name);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->header()->setSectionsClickable(true);
  list->header()->setStretchLastSection(false);
  list->installEventFilter(this);
  connect(list->header(), &QHeaderView::sectionClicked, this, [this, list](int column) { SortBy(list, column); });
  connect(list, &QTreeView::doubleClicked, this, [this, list] { Locate(list); });
  connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(Command("pmiLocate"));
    menu.addAction(Command("pmiProperties"));
    // Open Real Source is offered on the result lists only; OpenRealSource returns at once for
    // lvCol anyway.
    if (list != lvCol) menu.addAction(Command("pmiRealSource"));
    // The menu's commands are about the list it was opened on, which need
    // not have the focus.
    menuList_ = list;
    // exec blocks in its own event loop, so menuList_ is set for exactly as long as the menu's
    // commands can run.
    menu.exec(list->viewport()->mapToGlobal(at));
    menuList_ = nullptr;
  });
  return list;
}

QWidget* TfrmSearch::BuildGeneralPage() {
  auto* page = new QWidget;
  page->setObjectName("tsGeneral");
  auto* grid = new QGridLayout(page);
  edSearch = MakeEdit(page, "edSearch");
  cbCat = MakePickBox(page, "cbCat");
  edCom = MakeEdit(page, "edCom");
  edType = MakeEdit(page, "edType");
  edVol = MakeEdit(page, "edVol");
  edLoc = MakePickBox(page, "edLoc");
  // Pair c places the label in grid column c*2 and the field in c*2+1; e.g. c=1 uses columns 2 and
  // 3. The buddy lets the label's & key focus the field.
  const auto row = [&](int r, int c, const QString& caption, QWidget* field) {
    auto* label = new QLabel(caption, page);
    label->setBuddy(field);
    grid->addWidget(label, r, c * 2);
    grid->addWidget(field, r, c * 2 + 1);
  };
  row(0, 0, "File &name:", edSearch);
  row(1, 0, "Ca&tegory:", cbCat);
  row(2, 0, "Co&mments:", edCom);
  row(0, 1, "T&ype:", edType);
  row(1, 1, "&Volume:", edVol);
  row(2, 1, "&Location:", edLoc);
  // Field columns share spare width 3:2; the empty row 3 takes spare height so the rows stay at
  // the top.
  grid->setColumnStretch(1, 3);
  grid->setColumnStretch(3, 2);
  grid->setRowStretch(3, 1);
  return page;
}

QWidget* TfrmSearch::BuildAdvancedPage() {
  auto* page = new QWidget;
  page->setObjectName("tsAdvanced");
  auto* grid = new QGridLayout(page);
  cbDate1 = MakeCheck(page, "cbDate1", "&Date:");
  edDate1 = new QDateEdit(QDate::currentDate(), page);
  edDate1->setObjectName("edDate1");
  edDate1->setCalendarPopup(true);
  cbDate2 = MakeCheck(page, "cbDate2", "&Between:");
  edDate2 = new QDateEdit(QDate::currentDate(), page);
  edDate2->setObjectName("edDate2");
  edDate2->setCalendarPopup(true);
  cbSize = MakeCheck(page, "cbSize", "&Size:");
  cbSign = new QComboBox(page);
  cbSign->setObjectName("cbSign");
  // Item order matters: Criteria stores these indices as SizeSign and SizeUnit, and ShowCriteria
  // sets them back by index.
  cbSign->addItems({"=", ">", "<"});
  edSize = new QSpinBox(page);
  edSize->setObjectName("edSize");
  edSize->setRange(0, INT_MAX);
  cbK = new QComboBox(page);
  cbK->setObjectName("cbK");
  cbK->addItems({"Bytes", "KB", "MB"});
  grid->addWidget(cbDate1, 0, 0);
  grid->addWidget(edDate1, 0, 1);
  grid->addWidget(cbDate2, 0, 2);
  grid->addWidget(edDate2, 0, 3);
  grid->addWidget(cbSize, 1, 0);
  auto* size = new QHBoxLayout;
  size->addWidget(cbSign);
  size->addWidget(edSize, 1);
  size->addWidget(cbK);
  grid->addLayout(size, 1, 1, 1, 3);
  grid->setColumnStretch(4, 1);
  grid->setRowStretch(2, 1);
  // Any of the three boxes re-enables or disables its dependent controls at once.
  for (QCheckBox* box : {cbDate1, cbDate2, cbSize}) connect(box, &QCheckBox::toggled, this, [this] { FollowChecks(); });
  return page;
}

QWidget* TfrmSearch::BuildReplacePage() {
  auto* page = new QWidget;
  page->setObjectName("tsReplace");
  auto* form = PageForm(page);
  cbrepcat = MakeCheck(page, "cbrepcat", "&Category Replace:");
  edrepCat = MakePickBox(page, "edrepCat");
  cbrepcom = MakeCheck(page, "cbrepcom", "Com&ments Replace:");
  edrepCom = MakeEdit(page, "edrepCom");
  form->addRow(cbrepcat, edrepCat);
  form->addRow(cbrepcom, edrepCom);
  return page;
}

QWidget* TfrmSearch::BuildAnywherePage() {
  auto* page = new QWidget;
  // Criteria compares this object name to decide AnywhereActive, so it must stay as it is.
  page->setObjectName("tsAnywhere");
  auto* form = PageForm(page);
  edAny = MakeEdit(page, "edAny");
  form->addRow("Look for:", edAny);
  return page;
}

QWidget* TfrmSearch::BuildCollectionsPage() {
  auto* page = new QWidget;
  // Criteria compares this exact object name to decide CollectionsActive; with any other name that
  // flag would not be set.
  page->setObjectName("ysCollections");
  auto* form = PageForm(page);
  edcolCaption = MakeEdit(page, "edcolCaption");
  edcolUrl = MakeEdit(page, "edcolUrl");
  edcolCom = MakeEdit(page, "edcolCom");
  form->addRow("Caption:", edcolCaption);
  form->addRow("URL:", edcolUrl);
  form->addRow("Comments:", edcolCom);
  return page;
}

QWidget* TfrmSearch::BuildOptionsPage() {
  auto* page = new QWidget;
  page->setObjectName("tsOptions");
  auto* grid = new QGridLayout(page);
  cbSel = MakeCheck(page, "cbSel", "&Selected Nodes Only");
  cbCase = MakeCheck(page, "cbCase", "&Match Case");
  cbDup = MakeCheck(page, "cbDup", "Find &Duplicates");
  cbFoldersOnly = MakeCheck(page, "cbFoldersOnly", "Folders &Only");
  grid->addWidget(cbSel, 0, 0);
  grid->addWidget(cbCase, 1, 0);
  grid->addWidget(cbDup, 0, 1);
  grid->addWidget(cbFoldersOnly, 1, 1);
  grid->setRowStretch(2, 1);
  grid->setColumnStretch(2, 1);
  return page;
}

void TfrmSearch::BuildCommands() {
  TPictures& pictures = main_.Pictures();
  // Each action is owned by the window and named, so Command finds it later. Picture and handler
  // are optional; the toggles pass neither.
  const auto add = [&](const char* name, const QString& caption, const char* picture, std::function<void()> run) {
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    if (picture) action->setIcon(pictures.Command(QString::fromLatin1(picture)));
    if (run) connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  tb->addAction(add("tbFind", "Start Search", "tbFind", [this] { StartSearch(); }));
  tb->addAction(add("tbStop", "Stop", "tbStop", [this] { StopSearch(); }));
  tb->addSeparator();
  tb->addAction(add("tbNew", "New Search", "tbNew", [this] { NewSearch(); }));
  tb->addAction(add("tbLoad", "Load Search", "tbOpen", [this] { LoadSearchFile(); }));
  tb->addAction(add("tbSave", "Save Search", "tbSave", [this] { SaveSearchFile(); }));
  tb->addAction(add("tbExport", "Export", "tbExport", [this] { ExportResults(); }));
  tb->addSeparator();
  // The toggles mirror their check boxes both ways.
  const auto toggle = [&](const char* name, const QString& caption, QCheckBox* box) {
    QAction* action = add(name, caption, nullptr, {});
    action->setCheckable(true);
    // The two connections cannot loop, because setChecked with the state a control already has
    // emits no toggled signal.
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
    tb->addAction(action);
  };
  toggle("tbSelected", "Selected", cbSel);
  toggle("tbDuplicates", "Duplicates", cbDup);
  toggle("tbMatchCase", "Match Case", cbCase);
  tb->addSeparator();
  tb->addAction(add("tbHelp", "Help", "tbHelp", [this] { main_.ShowHelp(); }));
  // Searching and stopping keep their captions; the file commands show
  // their pictures only, so that the bar fits in longer languages too.
  for (const char* name : {"tbNew", "tbLoad", "tbSave", "tbExport", "tbHelp"})
    if (auto* button = qobject_cast<QToolButton*>(tb->widgetForAction(Command(name))))
      button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // These actions are not placed on the toolbar; the context menu takes them through Command, and
  // keyPressEvent and eventFilter handle their keys.
  add("pmiLocate", "&Locate", nullptr, [this] { Locate(); });
  QAction* properties = add("pmiProperties", "&Properties", nullptr, [this] { ShowProperties(); });
  properties->setShortcut(QKeySequence("Alt+Return"));
  add("pmiRealSource", "Open &Real Source", nullptr, [this] { OpenRealSource(); })->setShortcut(QKeySequence("Ctrl+Return"));
  // Stop stays disabled until StartSearch has started a job.
  Command("tbStop")->setEnabled(false);
}

// Looks the action up by object name among the window's children; it returns null for a name
// BuildCommands did not create.
QAction* TfrmSearch::Command(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

// Between depends on Date. With Date checked and Between unchecked, edDate1 and cbDate2 are
// enabled and edDate2 is not. With Date unchecked, all three are disabled.
void TfrmSearch::FollowChecks() {
  edDate1->setEnabled(cbDate1->isChecked());
  cbDate2->setEnabled(cbDate1->isChecked());
  edDate2->setEnabled(cbDate1->isChecked() && cbDate2->isChecked());
  for (QWidget* w : std::initializer_list<QWidget*>{cbSign, edSize, cbK}) w->setEnabled(cbSize->isChecked());
}

// Shows the duplicates list exactly when Find Duplicates is checked.
void TfrmSearch::ShowVisibleList() { panLV->setCurrentWidget(cbDup->isChecked() ? slvdup : slv); }

// --- criteria ---

TSearchCriteria TfrmSearch::Criteria() const {
  // Every control is read as it stands, disabled ones included; their Use flags tell the engine
  // which values count.
  TSearchCriteria c;
  c.Name = S(edSearch->text());
  c.Category = S(cbCat->currentText());
  c.Comments = S(edCom->text());
  c.Type = S(edType->text());
  c.Volume = S(edVol->text());
  c.Location = S(edLoc->currentText());
  c.Date1Use = cbDate1->isChecked();
  c.Date1 = FromQDate(edDate1->date());
  c.Date2Use = cbDate2->isChecked();
  c.Date2 = FromQDate(edDate2->date());
  c.SizeUse = cbSize->isChecked();
  c.SizeSign = cbSign->currentIndex();
  c.SizeUnit = cbK->currentIndex();
  c.SizeValue = edSize->value();
  c.ReplaceCategory = cbrepcat->isChecked();
  c.NewCategory = S(edrepCat->currentText());
  c.ReplaceComments = cbrepcom->isChecked();
  c.NewComments = S(edrepCom->text());
  // The Anywhere and Collections searches are chosen by the visible tab, not by a check box.
  c.AnywhereActive = pc->currentWidget()->objectName() == "tsAnywhere";
  c.Anywhere = S(edAny->text());
  c.CollectionsActive = pc->currentWidget()->objectName() == "ysCollections";
  c.ColCaption = S(edcolCaption->text());
  c.ColUrl = S(edcolUrl->text());
  c.ColMemo = S(edcolCom->text());
  c.SelectedOnly = cbSel->isChecked();
  // The main window's selections are read only when needed; otherwise both stay empty.
  if (c.SelectedOnly) {
    c.SelectedFolders = main_.SelectedFolderNodes();
    c.SelectedCollections = main_.Collections().SelectedCollectionNodes();
  }
  c.MatchCase = cbCase->isChecked();
  c.FindDuplicates = cbDup->isChecked();
  c.FoldersOnly = cbFoldersOnly->isChecked();
  return c;
}

// The active tab is not changed, so AnywhereActive and CollectionsActive play no part here.
void TfrmSearch::ShowCriteria(const TSearchCriteria& c) {
  edSearch->setText(Q(c.Name));
  cbCat->setEditText(Q(c.Category));
  edCom->setText(Q(c.Comments));
  edType->setText(Q(c.Type));
  edVol->setText(Q(c.Volume));
  edLoc->setEditText(Q(c.Location));
  cbDate1->setChecked(c.Date1Use);
  edDate1->setDate(ToQDate(c.Date1));
  cbDate2->setChecked(c.Date2Use);
  edDate2->setDate(ToQDate(c.Date2));
  cbSize->setChecked(c.SizeUse);
  // Indices outside the box's items keep the current item instead of clearing the choice.
  if (c.SizeSign >= 0 && c.SizeSign < cbSign->count()) cbSign->setCurrentIndex(c.SizeSign);
  if (c.SizeUnit >= 0 && c.SizeUnit < cbK->count()) cbK->setCurrentIndex(c.SizeUnit);
  edSize->setValue(c.SizeValue);
  cbrepcat->setChecked(c.ReplaceCategory);
  edrepCat->setEditText(Q(c.NewCategory));
  cbrepcom->setChecked(c.ReplaceComments);
  edrepCom->setText(Q(c.NewComments));
  edAny->setText(Q(c.Anywhere));
  edcolCaption->setText(Q(c.ColCaption));
  edcolUrl->setText(Q(c.ColUrl));
  edcolCom->setText(Q(c.ColMemo));
  cbSel->setChecked(c.SelectedOnly);
  cbCase->setChecked(c.MatchCase);
  cbDup->setChecked(c.FindDuplicates);
  cbFoldersOnly->setChecked(c.FoldersOnly);
  // Called explicitly because setChecked with an unchanged state emits no toggled, so the boxes'
  // handlers may not have run.
  FollowChecks();
}

// --- entry points ---

void TfrmSearch::ShowFind() {
  // Clears only Selected Nodes Only; the other criteria stay as last used.
  cbSel->setChecked(false);
  show();
  raise();
  activateWindow();
}

void TfrmSearch::ShowInVolumes(bool selection) {
  cbSel->setChecked(selection);
  cbDup->setChecked(false);
  show();
  raise();
  activateWindow();
}

void TfrmSearch::ShowSearchBy(const QString& name, bool duplicates) {
  cbSel->setChecked(false);
  cbDup->setChecked(duplicates);
  edSearch->setText(name);
  show();
  raise();
  activateWindow();
  // StartSearch may refuse if the main window is busy; the window is then shown without a search.
  if (duplicates) StartSearch();
}

void TfrmSearch::showEvent(QShowEvent* event) {
  // Only a show through show() counts, not a window-system restore. Each such show restores the
  // placement, refills the pick lists, goes back to General, and clears both replace boxes so a
  // replace never carries over.
  if (!event->spontaneous()) {
    RestoreLayout();
    TGlobalData& g = main_.Globals();
    RefillPickList(cbCat, g.Lists.CategoriesList);
    RefillPickList(edrepCat, g.Lists.CategoriesList);
    RefillPickList(edLoc, g.Lists.LocationsList);
    pc->setCurrentIndex(0);
    cbrepcat->setChecked(false);
    cbrepcom->setChecked(false);
    // Keeps Stop in step with a job that may still be running.
    Command("tbStop")->setEnabled(searching_);
  }
  QDialog::showEvent(event);
  // The lists have their size now.
  if (!event->spontaneous()) FitDefaultWidths();
}

// Runs once per window. E.g. a viewport 800 wide with no scroll bar and a 17-pixel extent gives
// columns fitted to 783.
void TfrmSearch::FitDefaultWidths() {
  if (!fitDefaultWidths_) return;
  fitDefaultWidths_ = false;
  // Both lists take the shown one's width (the hidden one is not laid out),
  // less a vertical scroll bar's, which rows to come may need.
  auto* shown = qobject_cast<QTreeView*>(panLV->currentWidget());
  int width = shown->viewport()->width();
  if (!shown->verticalScrollBar()->isVisible())
    width -= shown->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, shown->verticalScrollBar());
  // Index 0 is slv and 1 is slvdup; RestoreLayout has cleared a flag when that list's widths were
  // stored.
  for (int i = 0; i < 2; ++i)
    if (fitColumns_[static_cast<size_t>(i)]) FitColumnsToWidth(i == 0 ? *slv : *slvdup, kSearchColumnCount, width);
}

void TfrmSearch::done(int result) {
  // Escape and the window's close button come here: a running search is
  // stopped by Escape instead of hiding the window.
  if (searching_) {
    StopSearch();
    return;
  }
  // Saved on every close that actually hides the window, never on one that only stopped a search.
  SaveLayout();
  QDialog::done(result);
}

// --- running ---

bool TfrmSearch::StartSearch() {
  // Refuses while a search runs or while the main window has another operation.
  if (searching_ || !main_.Idle()) return false;
  TGlobalData& g = main_.Globals();
  // Copied once here, so edits made while the worker runs do not affect it.
  const TSearchCriteria criteria = Criteria();
  ShowVisibleList();
  results_->Clear();
  for (QLabel* panel : sbPanels) panel->clear();
  for (QLabel* panel : sbCopies) panel->hide();
  // The new rows come in the order the search finds them.
  for (QTreeView* list : {slv, slvdup, lvCol}) list->header()->setSortIndicatorShown(false);
  // An engine over the library and with the settings as they are now.
  auto search = std::make_shared<TSearch>(g, main_.Library());
  auto result = std::make_shared<TSearchResult>();
  // The job captures the engine, the criteria copy and the shared result, and not this.
  auto work = [search, criteria, result](TOperation& op) { *result = search->Run(criteria, op); };
  auto done = [this, result](const TOperationRunner::TOutcome&) {
    searching_ = false;
    Command("tbStop")->setEnabled(false);
    // Copied before Take moves the result away.
    const std::optional<std::string> error = result->Error;
    results_->Take(std::move(*result));
    // Kept so that StatusAgain can recognize this text after a language change.
    saidResults_ = Q(ResultsText(main_.Globals(), results_->Result().Shown()));
    FitColumnsOnce(qobject_cast<QTreeView*>(panLV->currentWidget()));
    ShowCounters();
    if (error) main_.ShowError(Q(*error));
  };
  // A replace changes entries: the main window's views wait for it.
  const bool replace = criteria.ReplaceCategory || criteria.ReplaceComments;
  const bool started = replace ? main_.RunBusy(std::move(work), std::move(done))
                               : main_.RunDetached(std::move(work), std::move(done));
  // If nothing started, searching_ stays false and Stop stays disabled.
  if (!started) return false;
  searching_ = true;
  Command("tbStop")->setEnabled(true);
  return true;
}

void TfrmSearch::FitColumnsOnce(QTreeView* list) {
  // Index 0 for slv and 1 for slvdup, matching FitDefaultWidths.
  bool& fit = fitColumns_[list == slvdup ? 1 : 0];
  // An empty result leaves the flag set, so the first search that returns rows widens the columns.
  if (!fit || list->model()->rowCount() == 0) return;
  fit = false;
  WidenColumnsToContents(*list, kSearchColumnCount);
}

void TfrmSearch::StopSearch() {
  // Only asks the main window to stop; searching_ is cleared by the search's completion callback.
  if (searching_) main_.StopOperation();
}

QString TfrmSearch::StatusAgain(const QString& said) const {
  // E.g. if the last search said "N files found" and the status still shows that text, the same
  // counts come back in the new language; any other text, or no readable result, gives empty.
  if (said.isEmpty() || said != saidResults_ || !results_->Readable()) return {};
  return Q(ResultsText(main_.Globals(), results_->Result().Shown()));
}

void TfrmSearch::ShowCounters() {
  const TSearchResult& result = results_->Result();
  const auto texts = CounterTexts(main_.Globals(), result.Shown());
  // Indices match one to one: CounterTexts is expected to give one text per panel.
  for (size_t i = 0; i < sbPanels.size(); ++i) sbPanels[i]->setText(Q(texts[i]));
  const auto copies = CopiesTexts(main_.Globals(), result.Shown());
  for (size_t i = 0; i < sbCopies.size(); ++i) {
    sbCopies[i]->setText(Q(copies[i]));
    // The copies labels show only when the result says duplicates are visible.
    sbCopies[i]->setVisible(result.DuplicatesVisible);
  }
}

void TfrmSearch::NewSearch() {
  // Clears the General fields, edAny and the Date, Size and replace boxes. The date and size
  // values, the Collections fields and the Options page stay.
  for (QLineEdit* edit : {edSearch, edCom, edVol, edType, edAny}) edit->clear();
  for (QComboBox* box : {cbCat, edLoc}) box->setEditText({});
  for (QCheckBox* box : {cbDate1, cbDate2, cbSize, cbrepcat, cbrepcom}) box->setChecked(false);
  // A running search or sort still works on the rows, so they are cleared only when neither runs.
  if (!searching_ && !sorting_) {
    results_->ClearMatches();
    ShowCounters();
  }
}

void TfrmSearch::LoadSearchFile(const QString& chosen) {
  QString file = chosen;
  if (file.isEmpty())
    file = QFileDialog::getOpenFileName(this, {}, {}, "Catalog Search (*.TWS);;All Files (*)");
  if (file.isEmpty()) return;
  // LoadSearch fills the current criteria in place; on an exception an error shows and the
  // controls stay unchanged.
  TSearchCriteria criteria = Criteria();
  try {
    LoadSearch(criteria, S(file));
  } catch (const std::exception& e) {
    main_.ShowError(Q(TextOf(e, main_.Globals().Messages())));
    return;
  }
  ShowCriteria(criteria);
}

void TfrmSearch::SaveSearchFile(const QString& chosen) {
  QString file = chosen;
  if (file.isEmpty()) {
    QFileDialog dialog(this, {}, {}, "Catalog Search (*.TWS);;All Files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The pointer arithmetic skips the extension's first character.
    dialog.setDefaultSuffix(QString::fromLatin1(kSearchFileExtension + 1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    file = dialog.selectedFiles().first();
  }
  try {
    SaveSearch(Criteria(), S(file));
  } catch (const std::exception& e) {
    main_.ShowError(Q(TextOf(e, main_.Globals().Messages())));
  }
}

void TfrmSearch::ExportResults() {
  // Export needs an idle main window and a readable result.
  if (searching_ || !main_.Idle() || !results_->Readable()) return;
  std::vector<TLibFolderItem*> items;
  items.reserve(results_->Result().Rows.size());
  // Only the matches (Rows) are exported, in their current order; duplicates are not.
  for (const TSearchRow& row : results_->Result().Rows) items.push_back(row.Item);
  main_.Exchange().Export(esSearchResults, std::move(items));
}

// --- rows ---

QTreeView* TfrmSearch::FocusedList() const {
  // Priority goes to the list the context menu opened on, then lvCol when it has the focus, else
  // the visible result list.
  if (menuList_) return menuList_;
  QWidget* focus = QApplication::focusWidget();
  if (focus == lvCol) return lvCol;
  return qobject_cast<QTreeView*>(panLV->currentWidget());
}

int TfrmSearch::CurrentRow(const QTreeView* list, bool selectedOnly) {
  const QModelIndex current = list->currentIndex();
  // E.g. a current row 3 that the user deselected with Ctrl+click gives -1 with selectedOnly and 3
  // without.
  if (!current.isValid() || (selectedOnly && !list->selectionModel()->isSelected(current))) return -1;
  return current.row();
}

void TfrmSearch::Locate(QTreeView* list) {
  if (!list) list = FocusedList();
  const int current = CurrentRow(list, true);
  if (current < 0) return;
  // A collection row selects its node in the main window's collections; a result row locates its
  // entry.
  if (list == lvCol) {
    if (const TCollectionRow* row = results_->Collections().Row(current))
      main_.Collections().SelectCollectionNode(row->Node);
  } else if (const TSearchRow* row = static_cast<TSearchResultModel*>(list->model())->Row(current)) {
    main_.LocateEntry(row->Item);
  }
  // With the LocateMain option, the main window is brought forward so the located entry is seen.
  if (main_.Globals().Options.LocateMain) {
    main_.raise();
    main_.activateWindow();
  }
}

void TfrmSearch::ShowProperties(QTreeView* list) {
  // Properties opens dialogs in the main window, so it needs the main window idle. It also accepts
  // a current row that is not selected.
  if (!main_.Idle()) return;
  if (!list) list = FocusedList();
  const int current = CurrentRow(list, false);
  if (current < 0) return;
  if (list == lvCol) {
    const TCollectionRow* row = results_->Collections().Row(current);
    if (!row) return;
    main_.Collections().SelectCollectionNode(row->Node);
    main_.Collections().CollectionProperties();
    return;
  }
  const TSearchRow* row = static_cast<TSearchResultModel*>(list->model())->Row(current);
  if (!row || !row->Item) return;
  TLibFolderItem* item = row->Item;
  main_.LocateEntry(item);
  // Folders use the volume tree's properties and files the file list's; each gets the focus first
  // so the command applies to the located entry.
  if (item->IsFolder) {
    main_.FocusVolumeTree();
    main_.TreeProperties();
  } else {
    main_.ListView()->setFocus();
    main_.FileProperties(false);
  }
}

void TfrmSearch::OpenRealSource(QTreeView* list) {
  if (!list) list = FocusedList();
  const int current = CurrentRow(list, true);
  // Collection rows have no source on a medium.
  if (list == lvCol || current < 0) return;
  const TSearchRow* row = static_cast<TSearchResultModel*>(list->model())->Row(current);
  if (!row || !row->Item) return;
  // The desktop's default handler, as the file list does; a failure is not reported.
  QDesktopServices::openUrl(QUrl::fromLocalFile(Q(row->Item->GetItemSourcePath())));
}

namespace {

// Sorts a copy of `rows` with `engine`; the rows themselves stay as the
// lists show them meanwhile.
template <class TRow>
std::vector<TRow> SortedCopy(TSearch& engine, const std::vector<TRow>& rows, int column) {
  std::vector<TRow> copy = rows;
  engine.Sort(copy, column);
  return copy;
}

}  // namespace

// A column click is ignored while a search or sort runs or when no result is readable.
void TfrmSearch::SortBy(QTreeView* list, int column) {
  if (searching_ || sorting_ || !results_->Readable()) return;
  TSearchResult& result = results_->Result();
  // The row count of the clicked list decides where the sort runs and is checked again when a
  // worker sort ends.
  const size_t rows = list == lvCol ? result.Collections.size() : (list == slvdup ? result.Duplicates : result.Rows).size();
  // An engine over the settings as they are now: a sort on the worker reads
  // nothing of them later.
  TGlobalData& g = main_.Globals();
  auto engine = std::make_shared<TSearch>(main_.Library(), TSearchSettings{g.Options.SizeUnit, false, g.TextFormat()});
  // The engine starts from the shared directions; its SortState after Sort is what ShowSorted
  // stores.
  engine->SortState = sortState_;
  // With the default of 20000, e.g. 5000 rows sort here at once, while 30000 go to the worker.
  if (rows < static_cast<size_t>(SortOnWorkerFrom)) {
    // Row indices change with the order, so the old selection would point at other rows.
    list->selectionModel()->clear();
    if (list == lvCol)
      engine->Sort(result.Collections, column);
    else
      engine->Sort(list == slvdup ? result.Duplicates : result.Rows, column);
    ShowSorted(list, column, engine->SortState);
    return;
  }
  // A long list is sorted on the worker, as a copy, while the lists go on
  // showing the rows as they are; the sorted copy takes their place at once
  // when it is done. The library is not changed meanwhile (the window is
  // not idle), and the rows are not either (no search, no new search).
  auto sortedRows = std::make_shared<std::vector<TSearchRow>>();
  auto sortedCollections = std::make_shared<std::vector<TCollectionRow>>();
  // Null for lvCol, whose rows are the result's Collections.
  std::vector<TSearchRow>* shown = list == lvCol ? nullptr : (list == slvdup ? &result.Duplicates : &result.Rows);
  auto work = [engine, shown, sortedRows, sortedCollections, &result, column](TOperation& op) {
    if (shown)
      *sortedRows = SortedCopy(*engine, *shown, column);
    else
      *sortedCollections = SortedCopy(*engine, result.Collections, column);
    // A stop asked for during the sort turns the outcome into Canceled, so done keeps the old
    // order.
    op.CheckStop();
  };
  auto done = [this, list, column, engine, shown, sortedRows, sortedCollections, rows](const TOperationRunner::TOutcome& outcome) {
    // Cleared first, so every return path below ends the sort state.
    sorting_ = false;
    // Stopped or failed: the order stays, and so do the directions.
    if (outcome.Canceled || !outcome.Error.empty() || !results_->Readable()) return;
    TSearchResult& now = results_->Result();
    list->selectionModel()->clear();
    if (shown) {
      // A row count that changed meanwhile means the copy no longer matches, so it is dropped.
      if (shown->size() != rows) return;
      shown->swap(*sortedRows);
    } else {
      if (now.Collections.size() != rows) return;
      now.Collections.swap(*sortedCollections);
    }
    // After the swap, one buffer holds the old rows and the other is empty; both go to the main
    // window's Releaser.
    main_.Releaser().Release(std::move(*sortedRows));
    main_.Releaser().Release(std::move(*sortedCollections));
    ShowSorted(list, column, engine->SortState);
  };
  // If the job did not start, sorting_ stays false and nothing changes.
  if (!main_.RunDetached(std::move(work), std::move(done))) return;
  sorting_ = true;
}

void TfrmSearch::ShowSorted(QTreeView* list, int column, const TSearchSortState& sorted) {
  // The indicator direction comes from the column's state before this sort, read before sortState_
  // is replaced.
  const bool ascending = sortState_[static_cast<size_t>(column)] == 2;
  sortState_ = sorted;
  // The rows in view of each list, which are all a list repaints.
  results_->Resorted([this](const QAbstractItemModel& model) {
    QTreeView* shown = &model == lvCol->model() ? lvCol : (&model == slvdup->model() ? slvdup : slv);
    // E.g. with row 40 at the viewport's top and row 65 at its bottom, the range is (40, 65).
    const int first = std::max(0, shown->indexAt(QPoint(0, 0)).row());
    int last = shown->indexAt(QPoint(0, shown->viewport()->height() - 1)).row();
    // Below the last row, indexAt gives -1; the range is then estimated from the height, e.g. 300
    // pixels at 15 per line gives first+20.
    if (last < first) last = first + std::max(1, shown->viewport()->height() / std::max(1, shown->fontMetrics().height()));
    return std::make_pair(first, last);
  });
  list->header()->setSortIndicatorShown(true);
  list->header()->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// --- keys ---

void TfrmSearch::keyPressEvent(QKeyEvent* event) {
  // Return in the criteria starts a search instead of QDialog's default button, and Alt+Return
  // opens Properties. Return on a list is handled by eventFilter first.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (event->modifiers() & Qt::AltModifier)
      ShowProperties();
    else
      StartSearch();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

bool TfrmSearch::event(QEvent* event) {
  // Escape is this window's own key (it stops the search, else hides the
  // window), never another window's shortcut.
  if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Accepting the override keeps Escape from any shortcut, so it arrives as a key press, and
    // QDialog then rejects into done.
    event->accept();
    return true;
  }
  return QDialog::event(event);
}

bool TfrmSearch::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the three lists are taken; every other event goes to the base filter.
  if (event->type() == QEvent::KeyPress && (watched == slv || watched == slvdup || watched == lvCol)) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      auto* list = static_cast<QTreeView*>(watched);
      if (key->modifiers() & Qt::AltModifier)
        ShowProperties(list);
      else if (key->modifiers() & Qt::ControlModifier)
        OpenRealSource(list);
      else
        Locate(list);
      // Consumed, so the window's keyPressEvent does not also start a search.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- placements ---

void TfrmSearch::RestoreLayout() {
  TRegStore& store = main_.Globals().Registry();
  RestoreDialogPlacement(*this, store);
  TPlacement col, lv;
  // Both panels must be stored with positive widths; otherwise the splitter keeps its sizes.
  if (store.ReadPlacement(RegKey(kPlacementKey + "\\Col"), col) && store.ReadPlacement(RegKey(kPlacementKey + "\\LV"), lv)) {
    const int colWidth = col.NormPosRight - col.NormPosLeft, lvWidth = lv.NormPosRight - lv.NormPosLeft;
    if (colWidth > 0 && lvWidth > 0) splResults->setSizes({lvWidth, colWidth});
  }
  const auto widths = [&](QTreeView* list, const char* key) {
    for (int c = 0; c < kSearchColumnCount; ++c) {
      const int width = store.ReadRegValue(RegKey(kPlacementKey + key + std::to_string(c)), "Width", int32_t{0});
      // A missing or zero width keeps the constructor's or fitted width.
      if (width > 0) list->setColumnWidth(c, width);
    }
  };
  widths(slv, "\\SLV\\");
  widths(slvdup, "\\SLVDUP\\");
  // Stored widths switch the first-rows fitting off for good; the flags are never set back.
  fitColumns_[0] = fitColumns_[0] && !store.RegKeyExists(RegKey(kPlacementKey + "\\SLV\\0"));
  fitColumns_[1] = fitColumns_[1] && !store.RegKeyExists(RegKey(kPlacementKey + "\\SLVDUP\\0"));
}

void TfrmSearch::SaveLayout() {
  TRegStore& store = main_.Globals().Registry();
  // The batch lives until the end of this method, so all writes below happen within it.
  const TRegStore::TBatch batch(store);
  SaveDialogPlacement(*this, store);
  // Whole panel geometries are stored; RestoreLayout uses only their widths.
  const auto panel = [&](QWidget* w, const char* key) { store.WritePlacement(RegKey(kPlacementKey + key), PlacementOf(w->geometry())); };
  panel(lvCol, "\\Col");
  panel(panLV, "\\LV");
  const auto widths = [&](QTreeView* list, const char* key) {
    for (int c = 0; c < kSearchColumnCount; ++c)
      store.WriteRegValue(RegKey(kPlacementKey + key + std::to_string(c)), "Width", int32_t{list->columnWidth(c)});
  };
  widths(slv, "\\SLV\\");
  widths(slvdup, "\\SLVDUP\\");
}

}  // namespace tw
