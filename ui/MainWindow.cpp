/*
 * Builds the main window and links the open library to its views. The constructor makes the
 * models, controllers, actions, menus, regions and collections in an order where each step finds
 * what it needs already made, then registers the tree and list models with TLibraryViews and
 * installs that as the library's listener. Change reports then reach the models, and the title and
 * folder bars follow through the Changed, ModifiedChanged and BusyChanged callbacks. The rest lays
 * out the three tabs over the shared splitter Spt, keeps the mixed tab's pane widths in the layout
 * settings, asks the close questions, and filters keys and resizes.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QActionGroup>
#include <QShortcut>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/FileFind.h"
#include "base/TextUtils.h"
#include "state/Commands.h"
#include "tags/TagClasses.h"
#include "ui/CollectionsController.h"
#include "ui/CollectionsPane.h"
#include "ui/ExchangeController.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/InfoPanel.h"
#include "ui/LibraryViews.h"
#include "ui/Panel.h"
#include "ui/SearchWindow.h"
#include "ui/ShortcutDispatcher.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"
#include "ui/WindowHost.h"

namespace tw {

// --- construction ---

TMainWindow::TMainWindow(TGlobalData& g, TWindowHost& host)
    : g_(g), host_(host), pictures_(g.Options, g.Lists), display_(g), views_(std::make_unique<TLibraryViews>()) {
  setObjectName(QStringLiteral("frmMain"));
  // The program's caption, translated as the window's; the title adds the
  // open library's name and its unsaved-changes mark (UpdateTitle).
  setProperty("caption", QStringLiteral("Tarnwex"));
  setWindowTitle(QStringLiteral("Tarnwex"));
  runner_ = std::make_unique<TOperationRunner>(display_, g_.Messages(), this);
  treeModel_ = new TFolderTreeModel(pictures_, this);
  listModel_ = new TFileListModel(g_.Options, g_.Messages(), pictures_, this);
  // Both models receive every change report the library sends, once the library's listener is set
  // to views_ further down.
  views_->Add(treeModel_);
  views_->Add(listModel_);
  // The bars about the shown folder follow a rename or new sizes, once per
  // turn of the event loop however many changes came.
  views_->Changed = [this] {
    // Coalesces changes: the first change in a turn of the event loop sets barsDue_ and schedules
    // one zero-delay call, and later ones return here. For example, three renames in one turn give
    // a single UpdateFolderBars.
    if (barsDue_) return;
    barsDue_ = true;
    QTimer::singleShot(0, this, [this] {
      // Something else may have cleared barsDue_ before the timer fired; the bars are then already
      // current, so nothing is redone.
      if (!barsDue_) return;  // said since, with the list
      barsDue_ = false;
      // Skipped while an operation runs, because the library is not read then.
      if (Idle()) UpdateFolderBars();
    });
  };
  libraryController_ = std::make_unique<TLibraryController>(*this, g_, host_);
  volumeController_ = std::make_unique<TVolumeController>(*this, g_, host_);
  BuildActions();
  // Runs after BuildActions, so the actions that the commands are looked up by already exist.
  volumeController_->BindCommands();
  BuildPropertiesCommands();
  BuildOptionsCommands();
  BuildMenus();
  BuildToolbar();
  BuildRegions();
  // BuildCollections dereferences collections_ and volumes_, which BuildRegions creates, so this
  // order cannot be swapped.
  BuildCollections();
  exchangeController_ = std::make_unique<TExchangeController>(*this);
  BuildLanguageCommands();
  // Connect wires the signals of tab, Spt and the volume views, all of which exist only after
  // BuildRegions.
  Connect();
  host_.Attach(this);
  treeModel_->SetLibrary(g_.Document.Library.get());
  // From here on, every library report goes through views_, which drops reports that come from a
  // thread other than this one.
  g_.Document.Library->SetListener(views_.get());
  views_->ModifiedChanged = [this](bool) { UpdateTitle(); };
  // Modified changes made on the worker are dropped, so the title is read again when a busy period
  // ends.
  views_->BusyChanged = [this](bool busy) {
    if (!busy) UpdateTitle();
  };
  // Lets the dispatcher route each command's key sequence through DispatchShortcut. std::as_const
  // keeps the QHash from detaching.
  for (QAction* action : std::as_const(commands_))
    if (!action->shortcut().isEmpty()) shortcuts_->Watch(action);
  // Escape anywhere in the window starts the close query.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Closing goes through closeEvent, so Escape gets the same close questions as the title bar's
  // button.
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  resize(1000, 700);
}

TMainWindow::~TMainWindow() {
  // The worker is stopped and waited for before anything is torn down, so no running operation
  // outlives the window it reports to.
  if (runner_->Running()) {
    runner_->Stop();
    runner_->Wait();
  }
  // Unhooks the views so the library, which the program state owns and which outlives the window,
  // no longer calls into objects about to be freed.
  if (g_.Document.Library) g_.Document.Library->SetListener(nullptr);
  host_.Attach(nullptr);
  // The views go before the pictures and models they read.
  delete takeCentralWidget();
}

void TMainWindow::BuildRegions() {
  auto* central = new QWidget(this);
  central->setObjectName("panMain");
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // spltMsgs stacks the work area (SpltCol) over the messages panel that TStatusBars adds, with a
  // 4:1 stretch.
  spltMsgs = new QSplitter(Qt::Vertical, central);
  spltMsgs->setObjectName("spltMsgs");
  SpltCol = new QSplitter(Qt::Horizontal, spltMsgs);
  SpltCol->setObjectName("SpltCol");


  // Left pane: the tabs over the two trees, the information panel below.
  panTree = NewPanel("panTree", SpltCol);
  tab = new QTabBar(panTree);
  tab->setObjectName("tab");
  tab->addTab("&Collection");
  tab->addTab("&Volume");
  tab->addTab("&Mixed");
  tab->setExpanding(false);
  panTree->layout()->addWidget(tab);
  spltInfo = new QSplitter(Qt::Vertical, panTree);
  spltInfo->setObjectName("spltInfo");
  panTree->layout()->addWidget(spltInfo);
  Spt = new QSplitter(Qt::Horizontal, spltInfo);
  Spt->setObjectName("Spt");
  Spt->setChildrenCollapsible(false);

  collections_ = new TCollectionsPane(Spt);
  // The volume tree beside the collections, the file list in the right pane.
  volumes_ = new TVolumeBrowser(treeModel_, listModel_, Spt, SpltCol, this);
  info_ = new TInfoPanel(spltInfo);
  spltInfo->setStretchFactor(0, 3);
  spltInfo->setStretchFactor(1, 1);

  // The left pane keeps its width when the window grows, and the right pane takes the difference.
  // The start sizes are 420 and 680.
  SpltCol->setStretchFactor(0, 0);
  SpltCol->setStretchFactor(1, 1);
  SpltCol->setSizes({420, 680});

  status_ = new TStatusBars(spltMsgs, central);
  spltMsgs->setStretchFactor(0, 4);
  spltMsgs->setStretchFactor(1, 1);
  column->addWidget(spltMsgs, 1);
  column->addWidget(status_->ProgressPanel());
  column->addWidget(status_->MainBar());
  setCentralWidget(central);

  // With the context menus registered, DispatchShortcut can try a key on the focused control's
  // context menu first.
  shortcuts_->AddContextMenu(volumes_->Details(), Menu("pmLv"));
  shortcuts_->AddContextMenu(volumes_->Icons(), Menu("pmLv"));
  shortcuts_->AddContextMenu(volumes_->Tree(), Menu("pmTv"));
  // Spt is filtered for resizes in the mixed tab, and the tree is filtered for F2.
  Spt->installEventFilter(this);
  volumes_->Tree()->installEventFilter(this);
  SetAutoResizeColumns(false);
}

// The collections feature with the commands and the context menu of its
// tree.
void TMainWindow::BuildCollections() {
  collectionsController_ =
      std::make_unique<TCollectionsController>(*this, host_, *collections_, *volumes_, *treeModel_, *listModel_);

  // The collection rows' actions must exist before the Command lookups below add them to the menu.
  MakeCommands(CollectionCommandTable());

  auto* pmCol = new QMenu(this);
  pmCol->setObjectName("pmCol");
  menus_.insert("pmCol", pmCol);
  for (const char* name : {"miColProp", "miColAdd", "miColAddSub", "miColNewMemo", "miColRen", "miColDel", "miColRun"})
    pmCol->addAction(Command(QString::fromLatin1(name)));
  QMenu* node = pmCol->addMenu(QStringLiteral("Node"));
  node->setObjectName("Node2");
  // The submenu's action gets the same object name as the submenu, so it can be found by name as
  // well.
  node->menuAction()->setObjectName("Node2");
  menus_.insert("Node2", node);
  for (const char* name : {"miColExpandOne", "miColCollapseOne", "miColExpandAll", "miColCollapseAll"})
    node->addAction(Command(QString::fromLatin1(name)));
  // The rule runs when the menu is about to show. The editing commands need an idle window, while
  // Run depends only on the selected collection item having a URL.
  shortcuts_->SetMenuRule(pmCol, [this] {
    const TColNode* selected = Collections().SelectedCollectionNode();
    const TLibColItem* item = selected ? selected->Data() : nullptr;
    EnableCommands({"miColAdd", "miColAddSub", "miColNewMemo", "miColRen", "miColDel"}, Idle());
    EnableCommands({"miColRun"}, item && !item->Url.empty());
    EnableCommands({"miColProp"}, Idle());
  });
  shortcuts_->AddContextMenu(collections_->Tree(), pmCol);

  connect(collections_->Tree(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex at = collections_->Tree()->indexAt(pos);
    // A right click first selects the row under the cursor, so the menu and its rule act on the
    // clicked node. On empty space the selection stays as it was.
    if (at.isValid())
      collections_->Tree()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ShowContextMenu(Menu("pmCol"), collections_->Tree(), pos);
  });
}

void TMainWindow::AttachCollections() { Collections().Attach(); }

void TMainWindow::DetachCollections() { Collections().Detach(); }

void TMainWindow::AddLibraryView(TLibraryListener* view) { views_->Add(view); }

QAbstractItemView* TMainWindow::ListView() const { return volumes_->ListView(); }

void TMainWindow::FocusVolumeTree() { volumes_->Tree()->setFocus(); }

bool TMainWindow::VolumeTreeHasFocus() const { return QApplication::focusWidget() == volumes_->Tree(); }

void TMainWindow::Connect() {
  connect(tab, &QTabBar::currentChanged, this, [this](int) { LayoutTab(); });
  // Widths dragged by the user are remembered only in the mixed tab, the only tab where both panes
  // share Spt.
  connect(Spt, &QSplitter::splitterMoved, this, [this] {
    const QList<int> sizes = Spt->sizes();
    if (tab->currentIndex() == 2 && sizes.size() == 2) {
      g_.Layout.CollectionWidth = sizes[0];
      g_.Layout.TreeWidth = sizes[1];
    }
  });
  connect(volumes_->Tree()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { OnTreeSelectionChanged(); });
  connect(volumes_->Tree(), &QTreeView::clicked, this, [this] {
    TFolderNode* node = SelectedFolderNode();
    // A click on a folder node that belongs to a collection selects that collection in the
    // collections tree too.
    if (node && node->Data() && node->Data()->ColNode) Collections().SelectCollectionNode(node->Data()->ColNode);
  });
  connect(volumes_->Details()->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { OnListCurrentChanged(); });
  connect(volumes_->Details()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnListCurrentChanged(); });
  // The details view and the icons view get the same double-click and context-menu handling.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(volumes_->Details()), static_cast<QAbstractItemView*>(volumes_->Icons())}) {
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
      if (Idle()) OpenSelectedRow();
    });
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { ShowContextMenu(Menu("pmLv"), view, pos); });
  }
  connect(volumes_->Tree(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const QModelIndex at = volumes_->Tree()->indexAt(pos);
    if (at.isValid()) volumes_->Tree()->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect);
    ShowContextMenu(Menu("pmTv"), volumes_->Tree(), pos);
  });
  connect(volumes_->Details()->header(), &QHeaderView::sectionClicked, this, [this](int column) { ArrangeBy(column); });
  connect(treeModel_, &TFolderTreeModel::VolumeRenamed, this,
          [this](TFolderNode* node, const QString& text) { RenameVolume(node, text); });
  connect(listModel_, &TFileListModel::FolderRemoved, this, [this] { FillList(); });
}

void TMainWindow::ShowContextMenu(QMenu* menu, QAbstractItemView* view, const QPoint& pos) {
  if (menu) menu->popup(view->viewport()->mapToGlobal(pos));
}

// --- view marks, tabs, layout ---

void TMainWindow::ApplyViewMarks() {
  // Both bars are hidden first, then shown again according to their check marks.
  status_->MessagesPanel()->hide();
  status_->MainBar()->hide();
  EnableCommands({"miVStopProcess", "tbStop"}, g_.Progress.Running());
  tb->setVisible(Command("miViewToolbar")->isChecked());
  status_->MainBar()->setVisible(Command("miViewStatusbar")->isChecked());
  info_->setVisible(Command("miInfobar")->isChecked());
  if (Command("miViewMessages")->isChecked()) {
    status_->MessagesPanel()->show();
    status_->Messages()->show();
    host_.FlushLog();
  }
  // Reopen and Languages are enabled only when their menus have entries and no progress is
  // running.
  EnableCommands({"miReopen"}, !Menu("miReopen")->actions().isEmpty() && !g_.Progress.Running());
  EnableCommands({"miLanguages", "tbLng"}, !Menu("miLanguages")->actions().isEmpty() && !g_.Progress.Running());
}

void TMainWindow::SelectTab(int index) { tab->setCurrentIndex(index); LayoutTab(); }

void TMainWindow::LayoutTab() {
  const int current = tab->currentIndex();
  // Leaving the mixed tab stores its pane widths. The check on lastTabShown_ keeps a LastTab of 2
  // restored from settings from saving sizes before this window has ever laid that tab out.
  if (g_.Layout.LastTab == 2 && lastTabShown_ == 2 && current != 2) {
    const QList<int> sizes = Spt->sizes();
    if (collections_->isVisible() && volumes_->TreePanel()->isVisible() && sizes.size() == 2) {
      g_.Layout.CollectionWidth = sizes[0];
      g_.Layout.TreeWidth = sizes[1];
    }
  }
  switch (current) {
    case 0:
      collections_->show();
      volumes_->TreePanel()->hide();
      break;
    case 1:
      collections_->hide();
      volumes_->TreePanel()->show();
      break;
    default: {
      collections_->show();
      volumes_->TreePanel()->show();
      // Example: with Spt 600 wide and no stored width, the panes get 300 and 300. With a stored
      // width of 500 on a width of 550, they get 500 and max(100, 50) = 100.
      const int total = std::max(Spt->width(), 200);
      const int colWidth = g_.Layout.CollectionWidth > 0 ? g_.Layout.CollectionWidth : total / 2;
      // Blocks Spt's signals while these programmatic sizes are set, so the splitterMoved handler
      // in Connect does not record them.
      const QSignalBlocker quiet(Spt);
      Spt->setSizes({colWidth, std::max(100, total - colWidth)});
      break;
    }
  }
  g_.Layout.LastTab = current;
  lastTabShown_ = current;
}

void TMainWindow::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // The current tab's layout again: the mixed view keeps the collection
  // panel's width and gives the rest to the volume panel.
  if (tab && tab->currentIndex() == 2) LayoutTab();
}

// --- close query ---

bool TMainWindow::CloseQuery() {
  // Closing is refused while an operation or the progress runs, and an error box explains why.
  if (runner_->Running() || g_.Progress.Running()) {
    host_.Ask(g_.GetText("errStop"), TMsgButtons::OK, TMsgKind::Error);
    return false;
  }
  // An unmodified library closes without any question.
  if (!Library().Modified) return true;
  // One question: with the save question asked, its Cancel is the way to
  // stay, and "Exit?" before it would only ask the same twice.
  if (!g_.Options.ConfirmSaveChanges) {
    if (g_.Options.ConfirmExit &&
        host_.Ask(g_.GetText("confExit"), TMsgButtons::YesNo, TMsgKind::Confirmation) != TMsgAnswer::Yes)
      return false;
    return libraryController_->SaveBeforeClosing();
  }
  // Yes saves and closes only if the save succeeds, No closes without saving, and Cancel or any
  // other answer keeps the window open.
  switch (host_.Ask(SaveChangesQuestion(g_), TMsgButtons::YesNoCancel, TMsgKind::Confirmation)) {
    case TMsgAnswer::Yes: return libraryController_->SaveBeforeClosing();
    case TMsgAnswer::No: return true;
    default: return false;
  }
}

void TMainWindow::closeEvent(QCloseEvent* event) {
  if (!CloseQuery()) {
    // Ignoring the event keeps the window open with the library unchanged.
    event->ignore();
    return;
  }
  // The search window keeps its placement as when the user closes it.
  if (TfrmSearch* search = Exchange().MadeSearchWindow(); search && search->isVisible()) search->close();
  SaveWindowLayout();
  g_.SaveOnExit();
  event->accept();
}

// --- keys ---

bool TMainWindow::DispatchShortcut(const QKeySequence& key) {
  return shortcuts_->Dispatch(key, QApplication::focusWidget());
}

bool TMainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Spt && event->type() == QEvent::Resize && tab->currentIndex() == 2) {
    // After the splitter has spread its new width: the collection panel
    // keeps its own.
    QMetaObject::invokeMethod(this, [this] { if (tab->currentIndex() == 2) LayoutTab(); }, Qt::QueuedConnection);
    // Returns false so Spt still handles its own resize.
    return false;
  }
  // F2 renames a volume in the tree only while no operation runs.
  if (watched == volumes_->Tree() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2) {
    TFolderNode* node = SelectedFolderNode();
    if (node && node->IsTopLevel() && Idle()) volumes_->Tree()->edit(volumes_->Tree()->currentIndex());
    // F2 is always consumed, so the tree's own editing never starts on a folder below the top
    // level or while an operation runs.
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace tw
