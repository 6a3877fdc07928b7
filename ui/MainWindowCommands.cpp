// The main window's commands: every action with its name, caption and key,
// the menus, the context menus and the toolbar.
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
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QActionGroup>
#include <stdexcept>

#include "base/Error.h"
#include "base/FileUtils.h"
#include "core/FileFind.h"
#include "base/TextUtils.h"
#include "state/Commands.h"
#include "tags/TagClasses.h"
#include "ui/FileListModel.h"
#include "ui/CollectionsController.h"
#include "ui/CommandTable.h"
#include "ui/FolderTreeModel.h"
#include "ui/LibraryViews.h"
#include "ui/ShortcutDispatcher.h"
#include "ui/Text.h"
#include "ui/WindowHost.h"

namespace tw {

// A MakeCommand action belongs to the window and carries the command name as its object name. It
// is registered in commands_ under that name. Names starting with "tb" also get their caption as a
// tooltip, and the icon comes from pictures_ when one exists for the name.
QAction* TMainWindow::MakeCommand(const QString& name, const QString& caption, const QString& shortcut,
                                  std::function<void()> run) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  // A window's key; a context menu's key holds in its control only
  // (TShortcutDispatcher::AddContextMenu).
  if (!shortcut.isEmpty()) action->setShortcut(QKeySequence(shortcut));
  if (name.startsWith(QLatin1String("tb"))) action->setToolTip(caption);
  const QIcon icon = pictures_.Command(name);
  if (!icon.isNull()) action->setIcon(icon);
  // The command is copied into the handler, so the caller's function object may go away
  // afterwards.
  if (run) connect(action, &QAction::triggered, this, [run] { run(); });
  commands_.insert(name, action);
  return action;
}

const std::vector<TCommandSpec>& TMainWindow::CommandTable() {
  // Each row gives a name, caption and key, a flag letting it run while an operation runs, its
  // command, and a last flag for commands bound later. The table is static because MakeCommands
  // keeps pointers to its rows. Rows with no command and the last flag set start disabled.
  // tbImport and tbLng have neither; their buttons open menus (BuildToolbar).
  static const std::vector<TCommandSpec> table = {
      // Library
      {"miNew", "&New", "", false, [](TMainWindow& w) { w.Libraries().New(); }, false},
      {"miOpen", "&Open..", "Ctrl+O", false, [](TMainWindow& w) { w.Libraries().Open(); }, false},
      {"miReload", "Reload Current &Library", "", false, [](TMainWindow& w) { w.Libraries().Reload(); }, false},
      {"miLProperties", "&Properties..", "", false, nullptr, true},
      {"miSave", "&Save", "Ctrl+S", false, [](TMainWindow& w) { w.Libraries().Save(); }, false},
      {"miSaveAs", "Save &as..", "", false, [](TMainWindow& w) { w.Libraries().SaveAs(); }, false},
      {"miImpLibrabry", "&Library", "", false, [](TMainWindow& w) { w.Libraries().Import(); }, false},
      {"miImpText", "&Text File", "", false, nullptr, true},
      {"miExport", "&Export..", "", false, nullptr, true},
      {"miClose", "&Close Current Library", "Ctrl+F4", false, [](TMainWindow& w) { w.Libraries().Close(); }, false},
      {"miExit", "E&xit", "Alt+F4", true, [](TMainWindow& w) { w.close(); }, false},
      // Volume
      {"miVProperties", "&Properties..", "Alt+Return", false, nullptr, true},
      {"miVAdd", "&Add", "Ctrl+A", false, [](TMainWindow& w) { w.Volumes().Add(); }, false},
      {"miVUpdate", "&Update", "Ctrl+U", false, [](TMainWindow& w) { w.Volumes().Update(); }, false},
      {"miVDelete", "&Delete", "Ctrl+Del", false, [](TMainWindow& w) { w.DeleteSelected(); }, false},
      {"miVPrint", "&Print Cover", "Ctrl+P", false, nullptr, true},
      {"miVExport", "&Export..", "", false, nullptr, true},
      {"miVExploreReal", "Explore &Real Source", "Ctrl+Return", false, [](TMainWindow& w) { w.OpenRealSource(); }, false},
      {"miVSearch", "Search", "Ctrl+Alt+S", false, nullptr, true},
      {"miVStopProcess", "&Stop Process", "Ctrl+C", true, [](TMainWindow& w) { w.StopOperation(); }, false},
      // Files
      {"miFProperties", "&Properties..", "Alt+Return", false, nullptr, true},
      {"miFDelete", "&Delete", "Ctrl+D", false, [](TMainWindow& w) { w.DeleteSelected(); }, false},
      {"miFSelectAll", "Select &All", "Ctrl+A", true, [](TMainWindow& w) { w.SelectAllRows(); }, false},
      {"miFInvertSelection", "&Invert Selection", "", true, [](TMainWindow& w) { w.InvertSelection(); }, false},
      {"miFOpenRealSource", "&Open Real Source", "Ctrl+Return", false, [](TMainWindow& w) { w.OpenRealSource(); }, false},
      {"miFSearch", "&Search", "Ctrl+Alt+F", false, nullptr, true},
      // View
      {"miViewToolbar", "&Toolbar", "", true, [](TMainWindow& w) { w.ApplyViewMarks(); }, false},
      {"miViewStatusbar", "&Statusbar", "", true, [](TMainWindow& w) { w.ApplyViewMarks(); }, false},
      {"miViewMessages", "&Messages", "", true, [](TMainWindow& w) { w.ApplyViewMarks(); }, false},
      {"miInfobar", "&Information Bar", "", true, [](TMainWindow& w) { w.ApplyViewMarks(); }, false},
      {"miAutoResizeColumns", "&Auto Resize Columns", "", true,
       [](TMainWindow& w) { w.SetAutoResizeColumns(w.Command("miAutoResizeColumns")->isChecked()); }, false},
      {"miRefresh", "&Refresh", "F5", false, [](TMainWindow& w) { w.RefreshView(); }, false},
      // Favorites
      {"miAddFavorites", "Add &to Favorites", "", false, [](TMainWindow& w) { w.Libraries().AddFavorite(); }, false},
      {"miOrganizeFavorites", "&Organize Favorites", "", false, nullptr, true},
      // Tools
      {"miFind", "&Find..", "Ctrl+F", false, nullptr, true},
      {"miCategories", "&Categories", "", false, nullptr, true},
      {"miLocations", "L&ocations", "", false, nullptr, true},
      {"miExpLng", "E&xport Current Language..", "", false, nullptr, true},
      {"miLoadOriginalLanguage", "Load Ori&ginal Language", "", false, nullptr, true},
      {"miTags", "&Tags", "", false, nullptr, true},
      {"miHandlers", "&Handlers", "", false, nullptr, true},
      {"miOptions", "&Options", "", false, nullptr, true},
      // Help
      {"miContents", "&Contents", "F1", false, nullptr, true},
      {"miAbout", "&About..", "", false, nullptr, true},
      // File-list context menu
      {"pmLVOpen", "&Open", "Return", false, [](TMainWindow& w) { w.OpenSelectedRow(); }, false},
      {"pmLVProperties", "&Properties..", "Alt+Return", false, nullptr, true},
      {"pmLVDelete", "&Delete", "Ctrl+D", false, [](TMainWindow& w) { w.DeleteSelected(); }, false},
      {"pmLVSelectAll", "Select &All", "Ctrl+A", true, [](TMainWindow& w) { w.SelectAllRows(); }, false},
      {"pmLVInvertSelection", "&Invert Selection", "", true, [](TMainWindow& w) { w.InvertSelection(); }, false},
      {"pmLVRealSource", "Open &Real Source", "Ctrl+Return", false, [](TMainWindow& w) { w.OpenRealSource(); }, false},
      {"pmLVSearchBy", "&Search", "Ctrl+Alt+F", false, nullptr, true},
      {"pmLVSearchDuplicates", "Search D&uplicates", "Ctrl+Alt+D", false, nullptr, true},
      // Volume-tree context menu
      {"pmTVProperties", "&Properties..", "Alt+Return", false, nullptr, true},
      {"pmTVAdd", "&Add", "Ctrl+A", false, [](TMainWindow& w) { w.Volumes().Add(); }, false},
      {"pmTVUpdate", "&Update", "Ctrl+U", false, [](TMainWindow& w) { w.Volumes().Update(); }, false},
      {"pmTVDelete", "&Delete", "Ctrl+Del", false, [](TMainWindow& w) { w.DeleteSelected(); }, false},
      {"pmTVPrintCover", "Print &Cover", "Ctrl+P", false, nullptr, true},
      {"pmTVImportLib", "&Librabry", "", false, [](TMainWindow& w) { w.Libraries().Import(); }, false},
      {"pmTVImportText", "&Text File", "", false, nullptr, true},
      {"pmTVExport", "&Export..", "", false, nullptr, true},
      {"pmTVExploreReal", "Explore &Real Source", "Ctrl+Return", false, [](TMainWindow& w) { w.OpenRealSource(); }, false},
      {"pmTvSearch", "&Search", "", false, nullptr, true},
      {"pmTVExpandOne", "Expand Node (&One Level)", "", true, [](TMainWindow& w) { w.ExpandNode(0); }, false},
      {"pmTVCollapseOne", "Collapse Node (One &Level)", "", true, [](TMainWindow& w) { w.ExpandNode(1); }, false},
      {"pmTVExpandAll", "Expand Node (&All Levels)", "", true, [](TMainWindow& w) { w.ExpandNode(2); }, false},
      {"pmTVCollapseAll", "Collapse Node (All L&evels)", "", true, [](TMainWindow& w) { w.ExpandNode(3); }, false},
      // Toolbar buttons
      {"tbNew", "New", "", false, [](TMainWindow& w) { w.Libraries().New(); }, false},
      {"tbOpen", "Open", "", false, [](TMainWindow& w) { w.Libraries().Open(); }, false},
      {"tbReload", "Reload Current Library", "", false, [](TMainWindow& w) { w.Libraries().Reload(); }, false},
      {"tbSave", "Save", "", false, [](TMainWindow& w) { w.Libraries().Save(); }, false},
      {"tbAdd", "Add Volume", "", false, [](TMainWindow& w) { w.Volumes().Add(); }, false},
      {"tbUpdate", "Update", "", false, [](TMainWindow& w) { w.Volumes().Update(); }, false},
      {"tbEdit", "Properties", "", false, nullptr, true},
      {"tbDel", "Delete Volume", "", false, [](TMainWindow& w) { w.DeleteSelected(); }, false},
      {"tbImport", "&Import", "", false, nullptr, false},
      {"tbExport", "Export", "", false, nullptr, true},
      {"tbFind", "Find", "", false, nullptr, true},
      {"tbPrint", "Print", "", false, nullptr, true},
      {"tbCat", "Categories", "", false, nullptr, true},
      {"tbLoc", "Locations", "", false, nullptr, true},
      {"tbOrgFavorites", "Organize Favorites", "", false, nullptr, true},
      {"tbOptions", "Options", "", false, nullptr, true},
      {"tbRefresh", "Refresh", "", false, [](TMainWindow& w) { w.RefreshView(); }, false},
      {"tbStop", "Stop", "", true, [](TMainWindow& w) { w.StopOperation(); }, false},
      {"tbLng", "&Languages", "", false, nullptr, false},
      {"tbHelp", "Help", "", false, nullptr, true},
      {"tbAbout", "About", "", false, nullptr, true},
  };
  return table;
}

const std::vector<TCommandSpec>& TMainWindow::CollectionCommandTable() {
  // Every command runs through Collections(). Open Link and the four expand and collapse commands
  // may run while an operation runs; the others only when idle. Their numbers 0 to 3 select the
  // case in ExpandCollectionNode.
  static const std::vector<TCommandSpec> table = {
      {"miColProp", "&Properties", "", false, [](TMainWindow& w) { w.Collections().CollectionProperties(); }, false},
      {"miColAdd", "New &Collection", "", false, [](TMainWindow& w) { w.Collections().NewCollection(); }, false},
      {"miColAddSub", "New &Sub Collection", "", false, [](TMainWindow& w) { w.Collections().NewSubCollection(); },
       false},
      {"miColNewMemo", "New &Memo Item", "", false, [](TMainWindow& w) { w.Collections().NewMemoItem(); }, false},
      {"miColRen", "&Rename", "F2", false, [](TMainWindow& w) { w.Collections().RenameCollectionItem(); }, false},
      {"miColDel", "&Delete", "", false, [](TMainWindow& w) { w.Collections().DeleteCollectionItems(); }, false},
      {"miColRun", "&Open Link", "", true, [](TMainWindow& w) { w.Collections().OpenCollectionLink(); }, false},
      {"miColExpandOne", "Expand Node (One Level)", "", true,
       [](TMainWindow& w) { w.Collections().ExpandCollectionNode(0); }, false},
      {"miColCollapseOne", "Collapse Node (One Level)", "", true,
       [](TMainWindow& w) { w.Collections().ExpandCollectionNode(1); }, false},
      {"miColExpandAll", "Expand Node (All Levels)", "", true,
       [](TMainWindow& w) { w.Collections().ExpandCollectionNode(2); }, false},
      {"miColCollapseAll", "Collapse Node (All Levels)", "", true,
       [](TMainWindow& w) { w.Collections().ExpandCollectionNode(3); }, false},
  };
  return table;
}

void TMainWindow::MakeCommands(const std::vector<TCommandSpec>& table) {
  for (const TCommandSpec& spec : table) {
    // No command is passed here; it is connected below, behind the idle check.
    QAction* action = MakeCommand(spec.Name, spec.Caption, spec.Shortcut);
    // A pointer to the row is kept, which is valid only because both tables are static.
    specs_.insert(spec.Name, &spec);
    if (spec.Run)
      connect(action, &QAction::triggered, this, [this, &spec] {
        // A trigger while busy is dropped silently unless the row allows running during an
        // operation.
        if (spec.WhileRunning || Idle()) spec.Run(*this);
      });
    // The name is recorded in later_ and the action stays disabled until MakeAvailable.
    if (spec.BoundLater) {
      later_.insert(QString::fromLatin1(spec.Name));
      action->setEnabled(false);
    }
  }
}

void TMainWindow::BuildActions() {
  MakeCommands(CommandTable());
  // These five become toggles. All start checked except Messages and Auto Resize Columns. A
  // triggered signal arrives after the toggle, so miAutoResizeColumns reads its new state.
  for (const char* name : {"miViewToolbar", "miViewStatusbar", "miViewMessages", "miInfobar", "miAutoResizeColumns"}) {
    QAction* a = Command(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setChecked(QLatin1String(name) != QLatin1String("miViewMessages") &&
                  QLatin1String(name) != QLatin1String("miAutoResizeColumns"));
  }
}

void TMainWindow::MakeAvailable(const QString& name) {
  // The name leaves later_ first. EnableCommands then enables it unless g_.Progress reports a
  // running operation.
  later_.remove(name);
  EnableCommands({name}, !g_.Progress.Running());
}

// A name is looked up first as a command and then as a menu, using the menu's action, so submenus
// can be switched too. An unknown name throws invalid_argument. Names for which Unavailable is
// true keep their state.
void TMainWindow::EnableCommands(const QStringList& names, bool enabled) {
  for (const QString& name : names) {
    QAction* action = Command(name);
    if (!action)
      if (QMenu* menu = Menu(name)) action = menu->menuAction();
    if (!action) throw std::invalid_argument("no command named " + name.toStdString());
    if (!Unavailable(name)) action->setEnabled(enabled);
  }
}

// The same function is shared by every name given, and each trigger runs it only when idle. After
// binding, each name is made available.
void TMainWindow::BindWhenIdle(const QStringList& names, std::function<void()> run) {
  for (const QString& key : names) {
    connect(Command(key), &QAction::triggered, this, [this, run] {
      if (Idle()) run();
    });
    MakeAvailable(key);
  }
}

void TMainWindow::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName("MainMenu");
  // The dispatcher is created first because the menu rules below are registered with it.
  shortcuts_ = new TShortcutDispatcher(bar, this);
  // Both the submenu and its action get the name, and menus_ holds it, so Menu(name) and
  // EnableCommands can find it.
  auto menu = [this](QMenu* parent, const QString& name, const QString& caption) {
    QMenu* m = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_.insert(name, m);
    return m;
  };
  // Commands are looked up by name, so BuildActions has to run first.
  auto add = [this](QMenu* m, const char* name) { m->addAction(Command(QString::fromLatin1(name))); };

  QMenu* lib = menu(nullptr, "miLibrary", "&Library");
  add(lib, "miNew");
  add(lib, "miOpen");
  add(lib, "miReload");
  // The Reopen submenu is left empty here.
  menu(lib, "miReopen", "&Reopen Library");
  lib->addSeparator();
  add(lib, "miLProperties");
  lib->addSeparator();
  add(lib, "miSave");
  add(lib, "miSaveAs");
  lib->addSeparator();
  // The toolbar's Import button opens this same menu.
  QMenu* import = menu(lib, "miImport", "&Import");
  add(import, "miImpLibrabry");
  add(import, "miImpText");
  add(lib, "miExport");
  lib->addSeparator();
  add(lib, "miClose");
  lib->addSeparator();
  add(lib, "miExit");

  QMenu* vol = menu(nullptr, "miVolume", "Volume");
  for (const char* n : {"miVProperties", "miVAdd", "miVUpdate", "miVDelete", "miVPrint", "miVExport",
                        "miVExploreReal", "miVSearch"})
    add(vol, n);
  vol->addSeparator();
  add(vol, "miVStopProcess");

  QMenu* files = menu(nullptr, "miFiles", "&Files");
  for (const char* n : {"miFProperties", "miFDelete", "miFSelectAll", "miFInvertSelection"}) add(files, n);
  files->addSeparator();
  // The view and arrange submenus of the Files menu and of the list's
  // context menu are kept in step: each pair shares one checked group.
  auto styleMenus = [&](QMenu* parent, const QString& viewName, const QString& arrangeName, const QString& prefix,
                        const QString& arrangeCaption) {
    QMenu* view = menu(parent, viewName, "&View");
    auto* group = new QActionGroup(this);
    const QStringList styles{"Lar&ge Icons", "S&mall Icons", "&List", "&Details"};
    for (int i = 0; i < styles.size(); ++i) {
      QAction* a = MakeCommand(prefix + "View" + QString::number(i), styles[i], {}, [this, i] { SetViewStyle(i); });
      a->setCheckable(true);
      a->setChecked(i == 3);
      group->addAction(a);
      view->addAction(a);
    }
    QMenu* arrange = menu(parent, arrangeName, arrangeCaption);
    auto* sortGroup = new QActionGroup(this);
    const QStringList columns{"&Name", "&Type", "&Size", "&Date", "&Category", "C&omments"};
    for (int i = 0; i < columns.size(); ++i) {
      QAction* a = MakeCommand(prefix + "Arrange" + QString::number(i), columns[i], {}, [this, i] { ArrangeBy(i); });
      a->setCheckable(true);
      a->setChecked(i == 0);
      sortGroup->addAction(a);
      arrange->addAction(a);
    }
  };
  styleMenus(files, "miFView", "miFArrangeIcons", "miF", "Arrange &Icons");
  files->addSeparator();
  add(files, "miFOpenRealSource");
  add(files, "miFSearch");
  // File commands are enabled only while rows are selected and no operation runs.
  shortcuts_->SetMenuRule(files, [this] {
    EnableCommands({"miFProperties", "miFDelete", "miFOpenRealSource", "miFSearch"},
                   !SelectedItems().empty() && Idle());
  });

  QMenu* view = menu(nullptr, "miView", "&View");
  for (const char* n : {"miViewToolbar", "miViewStatusbar", "miViewMessages", "miInfobar", "miAutoResizeColumns"})
    add(view, n);
  view->addSeparator();
  add(view, "miRefresh");

  QMenu* fav = menu(nullptr, "miFavorites", "F&avorites");
  add(fav, "miAddFavorites");
  add(fav, "miOrganizeFavorites");
  // The separator is named so it can be found by its object name.
  fav->addSeparator()->setObjectName("sepFav");

  QMenu* tools = menu(nullptr, "miTools", "&Tools");
  add(tools, "miFind");
  tools->addSeparator();
  add(tools, "miCategories");
  add(tools, "miLocations");
  tools->addSeparator();
  add(tools, "miExpLng");
  add(tools, "miLoadOriginalLanguage");
  // The toolbar's Languages button opens this submenu.
  menu(tools, "miLanguages", "&Languages");
  tools->addSeparator();
  add(tools, "miTags");
  add(tools, "miHandlers");
  add(tools, "miOptions");

  QMenu* help = menu(nullptr, "miHelp", "&Help");
  add(help, "miContents");
  add(help, "miAbout");

  // Context menus
  QMenu* pmLv = new QMenu(this);
  pmLv->setObjectName("pmLv");
  menus_.insert("pmLv", pmLv);
  for (const char* n : {"pmLVOpen", "pmLVProperties", "pmLVDelete", "pmLVSelectAll", "pmLVInvertSelection"})
    add(pmLv, n);
  pmLv->addSeparator();
  styleMenus(pmLv, "pmLVView", "pmLVArrangeIcons", "pmLV", "Arrange I&cons");
  pmLv->addSeparator();
  for (const char* n : {"pmLVRealSource", "pmLVSearchBy", "pmLVSearchDuplicates"}) add(pmLv, n);
  // This rule mirrors the Files menu's rule, applied to the context menu's own commands.
  shortcuts_->SetMenuRule(pmLv, [this] {
    EnableCommands({"pmLVOpen", "pmLVProperties", "pmLVDelete", "pmLVRealSource", "pmLVSearchBy", "pmLVSearchDuplicates"},
                   !SelectedItems().empty() && Idle());
  });

  // This is the volume tree's context menu. No enable rule is set for it here.
  QMenu* pmTv = new QMenu(this);
  pmTv->setObjectName("pmTv");
  menus_.insert("pmTv", pmTv);
  for (const char* n : {"pmTVProperties", "pmTVAdd", "pmTVUpdate", "pmTVDelete", "pmTVPrintCover"}) add(pmTv, n);
  QMenu* tvImport = menu(pmTv, "pmTVImport", "&Import");
  add(tvImport, "pmTVImportLib");
  add(tvImport, "pmTVImportText");
  add(pmTv, "pmTVExport");
  add(pmTv, "pmTVExploreReal");
  QMenu* node = menu(pmTv, "pmTVNode", "&Node");
  for (const char* n : {"pmTVExpandOne", "pmTVCollapseOne", "pmTVExpandAll", "pmTVCollapseAll"}) add(node, n);
  add(pmTv, "pmTvSearch");
}

void TMainWindow::BuildToolbar() {
  tb = addToolBar(QStringLiteral("Toolbar"));
  tb->setObjectName("tb");
  tb->setMovable(false);
  tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
  // There are 13 groups, with a separator before every group but the first, so 12 separators.
  const std::vector<std::vector<const char*>> groups = {
      {"tbNew"}, {"tbOpen", "tbReload", "tbSave"}, {"tbAdd", "tbUpdate"}, {"tbEdit", "tbDel"}, {"tbImport"},
      {"tbExport"}, {"tbFind"}, {"tbPrint"}, {"tbCat", "tbLoc", "tbOrgFavorites"}, {"tbOptions"},
      {"tbRefresh", "tbStop"}, {"tbLng"}, {"tbHelp", "tbAbout"}};
  for (size_t i = 0; i < groups.size(); ++i) {
    if (i) tb->addSeparator();
    for (const char* name : groups[i]) {
      QAction* a = Command(QString::fromLatin1(name));
      tb->addAction(a);
    }
  }
  // Import and Languages drop down their menus.
  for (const auto& [button, menuName] : {std::pair{"tbImport", "miImport"}, std::pair{"tbLng", "miLanguages"}}) {
    QAction* a = Command(QString::fromLatin1(button));
    a->setMenu(Menu(QString::fromLatin1(menuName)));
    if (auto* tool = qobject_cast<QToolButton*>(tb->widgetForAction(a))) {
      // With InstantPopup, a click opens the menu at once instead of triggering the action.
      tool->setPopupMode(QToolButton::InstantPopup);
      tool->setObjectName(QString::fromLatin1(button));
    }
  }
  // Buttons still unnamed get the action name plus "Button", for example "tbNewButton". Separators
  // have no tool button and are skipped.
  for (QAction* a : tb->actions())
    if (auto* tool = qobject_cast<QToolButton*>(tb->widgetForAction(a)))
      if (tool->objectName().isEmpty()) tool->setObjectName(a->objectName() + "Button");
}

}  // namespace tw
