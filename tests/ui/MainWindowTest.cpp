// The main window end to end: a library opened, browsed, sorted, edited and
// closed through the real window.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMainWindow>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <stdexcept>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTreeView>

#include "base/Operation.h"
#include "base/TextUtils.h"
#include "core/LibraryFile.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/CommandTable.h"
#include "ui/ShortcutDispatcher.h"
#include "ui/Text.h"
#include "ui/VolumeBrowser.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/WindowFixture.h"

using namespace tw;
using namespace tw::test;

namespace {

// Two volumes: "Disc B" (location "Shelf 2") with folders b and a.zip and
// files, "Disc A" with one file; the volumes sort by name when read.
void WriteSample(const std::string& file) {
  TLibObj lib;
  TFolderNode* discB = Volume(lib, "Disc B", "Shelf 2");
  TFolderNode* b = Folder(lib, discB, "b");
  File(lib, b, "inner.txt", 10);
  Folder(lib, discB, "a.zip");
  File(lib, discB, "c.txt", 300, 40100, "Docs");
  File(lib, discB, "d.mp3", 2000, 40050, "Music")->TagInfo.Tags = {"Title=Song", "Artist=Band"};
  TFolderNode* discA = Volume(lib, "Disc A");
  File(lib, discA, "only.txt", 5);
  lib.RecountTotals();
  TQuietOperation op;
  TLibraryFile::Save(lib, file, op);
}

QStringList Column(QAbstractItemModel* model, int column) {
  QStringList texts;
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void OpenFillsTreeListBarsAndInfo();
  void SortComparison_data();
  void SortComparison();
  void ColumnClicksFlipDirections();
  void CloseQuery_data();
  void CloseQuery();
  void MixedWidthsSurviveTabSwitches();
  void ModelsPassTheModelTester();
  void DeleteAsksWithTheNames_data();
  void DeleteAsksWithTheNames();
  void DeletingSiblingFoldersInTheTree();
  void KeysGoToTheFocusedControlsMenuFirst();
  void CommandStatesGoByKnownNamesOnly();
  void ShortcutClashesGoToTheFocusedControlsMenu();
  void ReopenAndFavorites();
  void LayoutSurvivesARestart();
  void NewLibraryCountsAsModified();
  void BusyLibraryKeepsTheSelection();
  void SaveOnTheWorkerLeavesTheViewsUsable();
  void IconStylesLayOutInBatches();
  void AFileThatIsNoLibraryIsNamedSo_data();
  void AFileThatIsNoLibraryIsNamedSo();
  void TagsGoWithTheFile_data();
  void TagsGoWithTheFile();
  void PanelsComeBackAsLeftStartAfterStart();
  void ColumnsAndBarsShowTheirWholeTexts();
  void StartLibraryIsKeptByItsWholePath();
  void StartLibraryThatIsMissingIsNamed_data();
  void StartLibraryThatIsMissingIsNamed();
  void TitleNamesTheLibraryAndItsChanges();
  void SaveAsStartsBesideTheLibraryAndAddsTheExtension_data();
  void SaveAsStartsBesideTheLibraryAndAddsTheExtension();
};

void MainWindowTest::OpenFillsTreeListBarsAndInfo() {
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  TMainWindow& w = *f.window;
  QAbstractItemModel* tree = Part<QTreeView>(w, "tvNodes")->model();
  QCOMPARE(tree->rowCount(), 2);
  QCOMPARE(tree->index(1, 0).data().toString(), QString("Disc B"));
  QCOMPARE(tree->rowCount(tree->index(1, 0)), 2);  // b and a.zip

  w.SelectFolderNode(w.Library().Folders.Top(1));
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  // Folders first, the archive among the files, ascending by name.
  QCOMPARE(Column(list, 0), QStringList({"b", "a.zip", "c.txt", "d.mp3"}));
  QCOMPARE(Column(list, 1), QStringList({"", "", "txt", "mp3"}));
  QCOMPARE(list->index(2, 2).data().toString(), QString("300"));
  QCOMPARE(Part<TBar>(w, "sb_fp")->Text(0), QString("[Disc B]\\"));
  QCOMPARE(Part<TBar>(w, "sb_loc")->Text(0), QString("Shelf 2"));
  QCOMPARE(Part<TBar>(w, "sb")->Text(0), QString("Files: 4"));
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(0), QString("Volumes: 2"));
  QCOMPARE(Part<TBar>(w, "sb_main")->Text(0), file);

  // A row selected: its category, the folder's location, its comments.
  Part<QTreeView>(w, "lvDetails")->setFocus();
  Part<QTreeView>(w, "lvDetails")->setCurrentIndex(list->index(2, 0));
  QCOMPARE(Part<QLabel>(w, "infolblCat")->text(), QString("Category: Docs"));
  QCOMPARE(Part<QLabel>(w, "infolblLoc")->text(), QString("Location: Shelf 2"));
  // Open on a folder entry goes into that folder.
  Part<QTreeView>(w, "lvDetails")->setCurrentIndex(list->index(0, 0));
  w.OpenSelectedRow();
  QCOMPARE(Part<TBar>(w, "sb_fp")->Text(0), QString("[Disc B]\\b\\"));
  QCOMPARE(Column(list, 0), QStringList({"inner.txt"}));
}

void MainWindowTest::SortComparison_data() {
  QTest::addColumn<int>("column");
  QTest::addColumn<int>("direction");
  QTest::addColumn<QStringList>("order");
  QTest::newRow("name ascending") << 0 << 2 << QStringList{"b", "a.zip", "c.txt", "d.mp3"};
  QTest::newRow("name descending") << 0 << 1 << QStringList{"d.mp3", "c.txt", "a.zip", "b"};
  // Folder entries have no type; equal keys keep the order of Items (by name).
  QTest::newRow("type ascending") << 1 << 2 << QStringList{"a.zip", "b", "d.mp3", "c.txt"};
  QTest::newRow("size descending") << 2 << 1 << QStringList{"d.mp3", "c.txt", "a.zip", "b"};
  QTest::newRow("date ascending") << 3 << 2 << QStringList{"b", "a.zip", "d.mp3", "c.txt"};
  QTest::newRow("category descending") << 4 << 1 << QStringList{"d.mp3", "c.txt", "a.zip", "b"};
}

void MainWindowTest::SortComparison() {
  QFETCH(int, column);
  QFETCH(int, direction);
  QFETCH(QStringList, order);
  TLibObj lib;
  TFolderNode* v = Volume(lib, "V");
  Folder(lib, v, "b")->Data();
  Folder(lib, v, "a.zip");
  File(lib, v, "c.txt", 300, 40100, "Docs");
  File(lib, v, "d.mp3", 2000, 40050, "Music");
  v->Data()->Items.Find("b")->Date = 10;
  v->Data()->Items.Find("a.zip")->Date = 20;
  std::vector<TLibFolderItem*> rows;
  for (const auto& item : v->Data()->Items) rows.push_back(item.get());
  std::stable_sort(rows.begin(), rows.end(), [&](const TLibFolderItem* a, const TLibFolderItem* b) {
    return CompareRows(*a, *b, column, direction, ";") < 0;
  });
  QStringList names;
  for (const TLibFolderItem* item : rows) names << Q(item->Name);
  // Equal keys (b and a.zip have no size) keep their order.
  QCOMPARE(names, order);
  // The comparison is antisymmetric and 0 only for equal keys.
  for (const TLibFolderItem* a : rows)
    for (const TLibFolderItem* b : rows) QCOMPARE(CompareRows(*a, *b, column, direction, ";"), -CompareRows(*b, *a, column, direction, ";"));
}

void MainWindowTest::ColumnClicksFlipDirections() {
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  TMainWindow& w = *f.window;
  w.SelectFolderNode(w.Library().Folders.Top(1));
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  // The first click on Size sorts largest first, the second smallest first.
  Part<QTreeView>(w, "lvDetails")->header()->sectionClicked(2);
  QCOMPARE(Column(list, 0).first(), QString("d.mp3"));
  Part<QTreeView>(w, "lvDetails")->header()->sectionClicked(2);
  QCOMPARE(Column(list, 0).last(), QString("d.mp3"));
  // Name starts ascending, so its first click sorts descending.
  Part<QTreeView>(w, "lvDetails")->header()->sectionClicked(0);
  QCOMPARE(Column(list, 0), QStringList({"d.mp3", "c.txt", "a.zip", "b"}));
  QCOMPARE(f.g->Options.SortColumn, 0);
  QVERIFY(w.Command("miFArrange0")->isChecked());
  QVERIFY(w.Command("pmLVArrange0")->isChecked());
}

void MainWindowTest::CloseQuery_data() {
  QTest::addColumn<bool>("modified");
  QTest::addColumn<bool>("confirmExit");
  QTest::addColumn<bool>("confirmSave");
  QTest::addColumn<QList<int>>("answers");  // TMsgAnswer values, in order
  QTest::addColumn<int>("questions");
  QTest::addColumn<bool>("closes");
  QTest::addColumn<bool>("saved");
  using A = TMsgAnswer;
  // A modified library asks one question: whether to save it, or "Exit?"
  // when saving is not asked about.
  QTest::newRow("unmodified") << false << true << true << QList<int>{} << 0 << true << false;
  QTest::newRow("save yes") << true << true << true << QList<int>{int(A::Yes)} << 1 << true << true;
  QTest::newRow("save no") << true << true << true << QList<int>{int(A::No)} << 1 << true << false;
  QTest::newRow("save cancel") << true << true << true << QList<int>{int(A::Cancel)} << 1 << false << false;
  QTest::newRow("no exit question") << true << false << true << QList<int>{int(A::No)} << 1 << true << false;
  QTest::newRow("saved unasked") << true << true << false << QList<int>{int(A::Yes)} << 1 << true << true;
  QTest::newRow("exit no, save unasked") << true << true << false << QList<int>{int(A::No)} << 1 << false << false;
}

void MainWindowTest::CloseQuery() {
  QFETCH(bool, modified);
  QFETCH(bool, confirmExit);
  QFETCH(bool, confirmSave);
  QFETCH(QList<int>, answers);
  QFETCH(int, questions);
  QFETCH(bool, closes);
  QFETCH(bool, saved);
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  f.g->Options.ConfirmExit = confirmExit;
  f.g->Options.ConfirmSaveChanges = confirmSave;
  TLibObj& lib = f.window->Library();
  if (modified) {
    lib.Folders.Top(1)->Data()->Comments = "changed";
    lib.Modified = true;
  }
  for (int a : answers) f.Answers.push_back(static_cast<TMsgAnswer>(a));
  // Exit as the user chooses it.
  f.window->Command("miExit")->trigger();
  QApplication::processEvents();
  QCOMPARE(!f.window->isVisible(), closes);
  QCOMPARE(static_cast<int>(f.Questions.size()), questions);
  if (questions > 0)
    QCOMPARE(QString::fromStdString(f.Questions[0].Text),
             confirmSave ? QString("Save changes to \"sample.twl\"?") : QString("Exit?"));
  // What is on disk tells whether the library was saved.
  TLibObj reread;
  TQuietOperation op;
  TLibraryFile::Load(reread, S(file), false, op, false);
  QCOMPARE(reread.Folders.Top(1)->Data()->Comments == "changed", saved);
}

void MainWindowTest::MixedWidthsSurviveTabSwitches() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  w.SelectTab(2);
  QApplication::processEvents();
  QVERIFY(Part<QWidget>(w, "panCol")->isVisible() && Part<QWidget>(w, "panTV")->isVisible());
  Part<QSplitter>(w, "Spt")->setSizes({130, Part<QSplitter>(w, "Spt")->width() - 130});
  QApplication::processEvents();
  const int colWidth = Part<QSplitter>(w, "Spt")->sizes()[0];
  QVERIFY(std::abs(colWidth - 130) <= 4);
  w.SelectTab(1);
  QApplication::processEvents();
  QVERIFY(!Part<QWidget>(w, "panCol")->isVisible() && Part<QWidget>(w, "panTV")->isVisible());
  w.SelectTab(0);
  QVERIFY(Part<QWidget>(w, "panCol")->isVisible() && !Part<QWidget>(w, "panTV")->isVisible());
  w.SelectTab(2);
  QApplication::processEvents();
  QCOMPARE(f.g->Layout.CollectionWidth, colWidth);
  QVERIFY(std::abs(Part<QSplitter>(w, "Spt")->sizes()[0] - colWidth) <= 4);
}

void MainWindowTest::ModelsPassTheModelTester() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester treeTester(Part<QTreeView>(w, "tvNodes")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  QAbstractItemModelTester listTester(Part<QTreeView>(w, "lvDetails")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  w.SelectFolderNode(w.Library().Folders.Top(1));
  w.ArrangeBy(2);
  // Delete a folder-entry row: its node goes with it.
  Part<QTreeView>(w, "lvDetails")->setFocus();
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  const int row = Column(list, 0).indexOf("b");
  Part<QTreeView>(w, "lvDetails")->selectionModel()->select(list->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  w.DeleteSelected();
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(Part<QTreeView>(w, "tvNodes")->model()->index(1, 0)), 1);
  QVERIFY(!Column(list, 0).contains("b"));
  // Rename the first volume: the volumes follow their captions.
  w.RenameVolume(w.Library().Folders.Top(0), "Disc C");
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->index(0, 0).data().toString(), QString("Disc B"));
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->index(1, 0).data().toString(), QString("Disc C"));
  QVERIFY(w.Library().Modified);
  f.Open(file);  // a reload over it
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), 2);
}

// A volume "Many" whose folder holds the files f1.txt .. f<count>.txt.
QString WriteMany(TWindowFixture& f, int count) {
  TLibObj lib;
  TFolderNode* v = Volume(lib, "Many");
  for (int i = 1; i <= count; ++i) File(lib, v, "f" + std::to_string(i) + ".txt", i);
  lib.RecountTotals();
  TQuietOperation op;
  const QString file = f.Path("many.twl");
  TLibraryFile::Save(lib, S(file), op);
  return file;
}

void MainWindowTest::DeleteAsksWithTheNames_data() {
  QTest::addColumn<int>("selected");
  QTest::addColumn<QString>("question");
  QTest::newRow("one") << 1 << "Delete f1.txt";
  QTest::newRow("three") << 3 << "Delete f1.txt;f2.txt;f3.txt;";
  QTest::newRow("five") << 5 << "Delete f1.txt;f2.txt;f3.txt;f4.txt;f5.txt;";
  QTest::newRow("seven") << 7 << "Delete f1.txt;...";
}

void MainWindowTest::DeleteAsksWithTheNames() {
  QFETCH(int, selected);
  QFETCH(QString, question);
  TWindowFixture f;
  f.Open(WriteMany(f, 8));
  TMainWindow& w = *f.window;
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  Part<QTreeView>(w, "lvDetails")->setFocus();
  QItemSelection rows(list->index(0, 0), list->index(selected - 1, 0));
  Part<QTreeView>(w, "lvDetails")->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // Declined: nothing goes, the library still counts as modified.
  f.Answers = {TMsgAnswer::No};
  w.DeleteSelected();
  QCOMPARE(f.QuestionTexts(), std::vector<std::string>{S(question)});
  QCOMPARE(list->rowCount(), 8);
  QVERIFY(w.Library().Modified);
  Part<QTreeView>(w, "lvDetails")->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  w.DeleteSelected();
  QCOMPARE(list->rowCount(), 8 - selected);
  QCOMPARE(w.Library().Folders.Top(0)->Data()->Items.Count(), 8 - selected);
  QCOMPARE(Part<TBar>(w, "sb")->Text(0), QString("Files: %1").arg(8 - selected));
}

void MainWindowTest::DeletingSiblingFoldersInTheTree() {
  TWindowFixture f;
  TLibObj lib;
  TFolderNode* v = Volume(lib, "V");
  File(lib, Folder(lib, v, "x"), "in x.txt", 5);
  Folder(lib, v, "y");
  Folder(lib, v, "z");
  TQuietOperation op;
  TLibraryFile::Save(lib, S(f.Path("xy.twl")), op);
  f.Open(f.Path("xy.twl"));
  TMainWindow& w = *f.window;
  QAbstractItemModel* tree = Part<QTreeView>(w, "tvNodes")->model();
  const QModelIndex volume = tree->index(0, 0);
  Part<QTreeView>(w, "tvNodes")->setFocus();
  Part<QTreeView>(w, "tvNodes")->selectionModel()->setCurrentIndex(tree->index(0, 0, volume), QItemSelectionModel::ClearAndSelect);
  Part<QTreeView>(w, "tvNodes")->selectionModel()->select(tree->index(1, 0, volume), QItemSelectionModel::Select);
  w.DeleteSelected();
  QCOMPARE(f.QuestionTexts(), std::vector<std::string>{"Delete x; y"});
  QCOMPARE(tree->rowCount(volume), 1);
  QCOMPARE(tree->index(0, 0, volume).data().toString(), QString("z"));
  // The entries went from the volume's list too.
  TLibFolder* folder = w.Library().Folders.Top(0)->Data();
  QCOMPARE(folder->Items.Count(), 1);
  QCOMPARE(QString::fromStdString(folder->Items[0]->Name), QString("z"));
}

void MainWindowTest::KeysGoToTheFocusedControlsMenuFirst() {
  TWindowFixture f;
  f.Open(WriteMany(f, 4));
  TMainWindow& w = *f.window;
  w.SelectFolderNode(w.Library().Folders.Top(0));
  // Ctrl+A in the list selects every row (the list's menu), not Add.
  Part<QTreeView>(w, "lvDetails")->setFocus();
  QTest::keyClick(Part<QTreeView>(w, "lvDetails"), Qt::Key_A, Qt::ControlModifier);
  QCOMPARE(Part<QTreeView>(w, "lvDetails")->selectionModel()->selectedRows().size(), 4);
  // Ctrl+D in the list deletes the rows (after the question).
  f.Answers = {TMsgAnswer::Yes};
  QTest::keyClick(Part<QTreeView>(w, "lvDetails"), Qt::Key_D, Qt::ControlModifier);
  QCOMPARE(Part<QTreeView>(w, "lvDetails")->model()->rowCount(), 0);
  // Escape anywhere in the window starts the close query.
  f.Answers = {TMsgAnswer::Cancel};
  QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_Escape);
  QCOMPARE(f.QuestionTexts().back(), std::string("Save changes to \"many.twl\"?"));
  QVERIFY(w.isVisible());
}

void MainWindowTest::CommandStatesGoByKnownNamesOnly() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  // Every command the program state switches with the operations is the
  // window's, and the table does not let it run while one is on.
  for (const std::string& name : TProgressDisplay::IdleCommands()) {
    const QString key = Q(name);
    QVERIFY2(w.Command(key) || w.Menu(key), qPrintable(key));
    if (const TCommandSpec* spec = w.CommandSpec(key)) QVERIFY2(!spec->WhileRunning, qPrintable(key));
  }
  for (const char* name : {"miVStopProcess", "tbStop", "miExit"}) QVERIFY(w.CommandSpec(name)->WhileRunning);
  // A name the window does not know is an error, not a command skipped.
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, w.EnableCommands({"miRefresh", "miNoSuchCommand"}, false));
  w.EnableCommands({"miRefresh", "miReopen"}, false);
  QVERIFY(!w.Command("miRefresh")->isEnabled());
  QVERIFY(!w.Menu("miReopen")->menuAction()->isEnabled());
  // A command whose window is not part of the program stays disabled.
  QVERIFY(w.Unavailable("miVPrint"));
  w.EnableCommands({"miVPrint"}, true);
  QVERIFY(!w.Command("miVPrint")->isEnabled());
}

void MainWindowTest::ShortcutClashesGoToTheFocusedControlsMenu() {
  // One key in a control's context menu and in two menus of the menu bar.
  QMainWindow window;
  auto* central = new QWidget(&window);
  auto* control = new QWidget(central);
  auto* inner = new QWidget(control);
  auto* other = new QWidget(central);
  for (QWidget* w : {control, inner, other}) w->setFocusPolicy(Qt::StrongFocus);
  window.setCentralWidget(central);
  QStringList ran;
  auto command = [&](QMenu* menu, const QString& name) {
    QAction* a = menu->addAction(name);
    a->setShortcut(QKeySequence("Ctrl+K"));
    QObject::connect(a, &QAction::triggered, [&ran, name] { ran << name; });
    return a;
  };
  QAction* first = command(window.menuBar()->addMenu("One"), "first");
  command(window.menuBar()->addMenu("Two"), "second");
  QMenu context;
  QAction* own = command(&context, "context");
  TShortcutDispatcher dispatcher(window.menuBar(), &window);
  dispatcher.AddContextMenu(control, &context);
  bool ownEnabled = true;
  dispatcher.SetMenuRule(&context, [&] { own->setEnabled(ownEnabled); });
  struct TCase {
    QWidget* Focus;
    bool OwnEnabled, FirstEnabled;
    QString Runs;
    bool Taken;
  };
  const std::vector<TCase> cases = {
      {control, true, true, "context", true},
      {inner, true, true, "context", true},       // a parent's menu counts
      {control, false, true, "", true},           // the rule disables it: the menu bar is not asked
      {other, true, true, "first", true},         // no menu of its own: the menu bar in order
      {other, true, false, "second", true},       // a disabled one ends only its own menu
      {nullptr, true, true, "first", true},
  };
  for (const TCase& c : cases) {
    ran.clear();
    ownEnabled = c.OwnEnabled;
    own->setEnabled(!c.OwnEnabled);  // stale until the rule runs
    first->setEnabled(c.FirstEnabled);
    QCOMPARE(dispatcher.Dispatch(QKeySequence("Ctrl+K"), c.Focus), c.Taken);
    QCOMPARE(ran, c.Runs.isEmpty() ? QStringList() : QStringList{c.Runs});
  }
  // Through Qt's shortcuts: the clash reaches the dispatcher.
  for (QAction* a : {first, own}) a->setEnabled(true);
  ownEnabled = true;
  for (QMenu* m : {window.menuBar()->actions()[0]->menu(), window.menuBar()->actions()[1]->menu(), &context})
    for (QAction* a : m->actions()) dispatcher.Watch(a);
  window.show();
  window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&window));
  for (const auto& [focus, runs] : {std::pair{control, QString("context")}, std::pair{other, QString("first")}}) {
    ran.clear();
    focus->setFocus();
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier);
    QCOMPARE(ran, QStringList{runs});
  }
}

void MainWindowTest::ReopenAndFavorites() {
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.window->Libraries().LoadFile(S(file), false, false, true);
  f.Wait();
  QMenu* reopen = f.window->Menu("miReopen");
  QCOMPARE(reopen->actions().size(), 1);
  QCOMPARE(reopen->actions()[0]->text(), "&1 " + file);
  QVERIFY(reopen->menuAction()->isEnabled());
  // A Reopen entry asks before loading, with the file name in quotes.
  f.Answers = {TMsgAnswer::Cancel};
  reopen->actions()[0]->trigger();
  f.Wait();
  QCOMPARE(f.Questions.size(), size_t(1));
  QVERIFY(QString::fromStdString(f.Questions[0].Text).contains("\"" + file + "\""));
  // A favorite of the same path: Add to Favorites refuses with its caption.
  f.g->Lists.FavoritesList.Add("My music=" + S(file));
  f.window->ApplyLoadedSettings();
  QMenu* favorites = f.window->Menu("miFavorites");
  QCOMPARE(favorites->actions().last()->text(), QString("My music"));
  f.window->Command("miAddFavorites")->trigger();
  QCOMPARE(f.Messages.size(), size_t(1));
  QCOMPARE(QString::fromStdString(f.Messages[0].first), QString("Already assigned as \"My music\""));
}

void MainWindowTest::LayoutSurvivesARestart() {
  TWindowFixture f;
  TMainWindow* w = f.window.get();
  w->setGeometry(40, 50, 900, 640);
  w->Command("miViewMessages")->trigger();
  w->Command("miViewToolbar")->trigger();
  w->SelectTab(2);
  QApplication::processEvents();
  Part<QSplitter>(*w, "Spt")->setSizes({150, Part<QSplitter>(*w, "Spt")->width() - 150});
  Part<QSplitter>(*w, "SpltCol")->setSizes({360, Part<QSplitter>(*w, "SpltCol")->width() - 360});
  Part<QTreeView>(*w, "lvDetails")->setColumnWidth(2, 77);
  QApplication::processEvents();
  const int colWidth = Part<QSplitter>(*w, "Spt")->sizes()[0];
  const int treeWidth = Part<QSplitter>(*w, "SpltCol")->sizes()[0];
  QVERIFY(f.Restart());
  w = f.window.get();
  QApplication::processEvents();
  QCOMPARE(w->geometry().size(), QSize(900, 640));
  QVERIFY(w->Command("miViewMessages")->isChecked());
  QVERIFY(!w->Command("miViewToolbar")->isChecked());
  QVERIFY(Part<QWidget>(*w, "panMessages")->isVisible());
  QVERIFY(!Part<QToolBar>(*w, "tb")->isVisible());
  QCOMPARE(Part<QTabBar>(*w, "tab")->currentIndex(), 2);
  QVERIFY(std::abs(Part<QSplitter>(*w, "Spt")->sizes()[0] - colWidth) <= 4);
  QVERIFY(std::abs(Part<QSplitter>(*w, "SpltCol")->sizes()[0] - treeWidth) <= 4);
  QCOMPARE(Part<QTreeView>(*w, "lvDetails")->columnWidth(2), 77);
}

void MainWindowTest::NewLibraryCountsAsModified() {
  TWindowFixture f;
  f.Answers = {TMsgAnswer::Yes};  // "Create New?"
  f.window->Libraries().New();
  QCOMPARE(f.QuestionTexts(), std::vector<std::string>{"Create New?"});
  QVERIFY(f.window->Library().Modified);
  QCOMPARE(Part<QTreeView>(*f.window, "tvNodes")->model()->rowCount(), 0);
  // Exit asks the one question, without a file name to give; No to saving
  // closes.
  f.Questions.clear();
  f.Answers = {TMsgAnswer::No};
  QVERIFY(f.window->close());
  QCOMPARE(f.QuestionTexts(), (std::vector<std::string>{"Save changes?"}));
}

void MainWindowTest::BusyLibraryKeepsTheSelection() {
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  TMainWindow& w = *f.window;
  TFolderNode* discB = w.Library().Folders.Top(1);
  w.SelectFolderNode(discB->Item(0));  // Disc B\b
  Part<QTreeView>(w, "tvNodes")->expand(Part<QTreeView>(w, "tvNodes")->currentIndex().parent());
  // While an operation has the library busy the views show nothing; then
  // the same folder is selected and expanded again.
  bool sawEmpty = false;
  QVERIFY(w.RunBusy([](TOperation& op) { op.Log("working"); },
                    [&](const TOperationRunner::TOutcome&) {}));
  sawEmpty = Part<QTreeView>(w, "tvNodes")->model()->rowCount() == 0;
  f.Wait();
  QVERIFY(sawEmpty);
  QCOMPARE(Part<TBar>(w, "sb_fp")->Text(0), QString("[Disc B]\\b\\"));
  QVERIFY(Part<QTreeView>(w, "tvNodes")->isExpanded(Part<QTreeView>(w, "tvNodes")->model()->index(1, 0)));
  // The log line of the worker reached the messages pane.
  f.host.FlushLog();
  QVERIFY(Part<QPlainTextEdit>(w, "msgs")->toPlainText().contains("working"));
}

// The save reads the library on the worker while the window's thread goes
// on browsing it: moving through the tree refills the list and the bars
// (file name, totals), the views repaint, and the fields a save takes on
// (file name, totals, Modified, tree positions) are read meanwhile. Under
// the race checker any write of them by the save is reported. The window
// takes on the outcome once the save is done; a failed save leaves file
// name and Modified as they were.
void MainWindowTest::SaveOnTheWorkerLeavesTheViewsUsable() {
  TWindowFixture f;
  const QString file = f.Path("big.twl");
  {
    TLibObj lib;
    for (int v = 0; v < 4; ++v) {
      TFolderNode* volume = Volume(lib, "Disc " + std::to_string(v));
      for (int d = 0; d < 300; ++d) {
        TFolderNode* folder = Folder(lib, volume, "folder " + std::to_string(d));
        for (int i = 0; i < 40; ++i) File(lib, folder, "file " + std::to_string(i) + ".txt", i);
      }
    }
    TQuietOperation op;
    TLibraryFile::Save(lib, S(file), op);
  }
  f.Open(file);
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  lib.Modified = true;
  w.SelectFolderNode(lib.Folders.Top(0));
  Part<QTreeView>(w, "tvNodes")->setFocus();

  int duringSave = 0;
  int64_t seen = 0;
  QTimer browse;
  browse.setInterval(0);
  QObject::connect(&browse, &QTimer::timeout, [&] {
    if (!w.OperationRunning()) return;
    ++duringSave;
    QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_Down);
    Part<QTreeView>(w, "tvNodes")->viewport()->repaint();
    Part<QTreeView>(w, "lvDetails")->viewport()->repaint();
    seen += static_cast<int64_t>(lib.FileName.size()) + lib.FolderCount + lib.FileCount + lib.TotalSize +
            lib.VolumeCount + lib.FolderRecordCount + lib.CollectionRecordCount + lib.Modified;
    for (TFolderNode* n = lib.Folders.GetFirstNode(); n; n = n->GetNext())
      seen += n->Data()->Level + n->Data()->AbsIndex;
  });
  browse.start();
  const QString saved = f.Path("saved.twl");
  w.Libraries().SaveAs(saved);
  browse.stop();
  QVERIFY(duringSave > 0);
  QVERIFY(seen != 0);
  QCOMPARE(Q(lib.FileName), saved);
  QVERIFY(!lib.Modified);
  QCOMPARE(lib.FileCount, 4 * 300 * 40);
  QCOMPARE(Part<TBar>(w, "sb_main")->Text(0), saved);
  QVERIFY(f.Messages.empty());

  // A save that fails changes nothing the window shows.
  lib.Modified = true;
  const QString nowhere = f.Path("missing/folder/lib.twl");
  w.Libraries().SaveAs(nowhere);
  QCOMPARE(f.Messages.size(), size_t(1));
  QCOMPARE(f.Messages[0].second, TMsgKind::Error);
  QCOMPARE(Q(lib.FileName), saved);
  QVERIFY(lib.Modified);
  QCOMPARE(Part<TBar>(w, "sb_main")->Text(0), saved);
}

void MainWindowTest::IconStylesLayOutInBatches() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  TFolderNode* crowded = Volume(lib, "Crowded");
  constexpr int kFiles = 3 * TVolumeBrowser::kIconLayoutBatch + 7;
  char name[32];
  for (int i = 0; i < kFiles - 1; ++i) {
    std::snprintf(name, sizeof name, "f%05d.txt", i);
    File(lib, crowded, name, i);
  }
  const QString longName = "z the last name, far longer than any other name of the folder.txt";
  File(lib, crowded, S(longName), 1);
  lib.RecountTotals();
  w.SelectFolderNode(crowded);
  QCOMPARE(Part<QTreeView>(w, "lvDetails")->model()->rowCount(), kFiles);
  for (int style : {0, 1, 2}) {
    w.Command(QString("miFView%1").arg(style))->trigger();
    QCOMPARE(w.ListView(), static_cast<QAbstractItemView*>(Part<QListView>(w, "lvIcons")));
    // Every name is measured, a batch per turn of the event loop: a
    // crowded folder never holds the loop for all of them at once.
    QCOMPARE(Part<QListView>(w, "lvIcons")->layoutMode(), QListView::Batched);
    QVERIFY(Part<QListView>(w, "lvIcons")->batchSize() < kFiles);
    // In the end every row has its place, and the long name in the list
    // styles its own width.
    const QModelIndex last = Part<QListView>(w, "lvIcons")->model()->index(kFiles - 1, 0);
    QTRY_VERIFY(Part<QListView>(w, "lvIcons")->visualRect(last).isValid());
    QVERIFY(Part<QListView>(w, "lvIcons")->visualRect(last) != Part<QListView>(w, "lvIcons")->visualRect(Part<QListView>(w, "lvIcons")->model()->index(0, 0)));
    if (style != 0)
      QVERIFY(Part<QListView>(w, "lvIcons")->visualRect(last).width() >= Part<QListView>(w, "lvIcons")->fontMetrics().horizontalAdvance(longName));
  }
  w.Command("miFView3")->trigger();
  QCOMPARE(w.ListView(), static_cast<QAbstractItemView*>(Part<QTreeView>(w, "lvDetails")));
}

void MainWindowTest::AFileThatIsNoLibraryIsNamedSo_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("message");
  QTest::newRow("built-in texts") << "" << "%1 is not a Tarnwex library";
  QTest::newRow("German") << "Deutsch" << "%1 ist keine Tarnwex-Bibliothek";
}

void MainWindowTest::AFileThatIsNoLibraryIsNamedSo() {
  QFETCH(QString, language);
  QFETCH(QString, message);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString sample = f.Path("sample.twl");
  WriteSample(S(sample));
  f.Open(sample);
  if (!language.isEmpty()) {
    w.LoadLanguage();
    QAction* entry = LanguageEntry(w, language);
    QVERIFY(entry);
    entry->trigger();
  }
  // A text file: its first bytes read as a length of 1667318306.
  const QString text = f.Path("notes.twl");
  QFile out(text);
  QVERIFY(out.open(QIODevice::WriteOnly));
  out.write(QByteArray("base camp notes\n").repeated(100));
  out.close();
  f.Messages.clear();
  w.Libraries().Open(text, true);
  f.Wait();
  QCOMPARE(f.Messages.size(), size_t(1));
  QCOMPARE(Q(f.Messages[0].first), message.arg(text));
  // The open library stays as it was.
  QCOMPARE(w.Library().FileName, S(sample));
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), 2);
}


// The Tags page shows the tags of the file in hand and nothing once no file
// is: not after a volume is selected, a new library or another one opened.
void MainWindowTest::TagsGoWithTheFile_data() {
  QTest::addColumn<QString>("step");
  QTest::newRow("a volume selected") << "volume";
  QTest::newRow("Library > New") << "new";
  QTest::newRow("another library opened") << "open";
}

void MainWindowTest::TagsGoWithTheFile() {
  QFETCH(QString, step);
  TWindowFixture f;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  TMainWindow& w = *f.window;
  w.SelectFolderNode(w.Library().Folders.Top(1));
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  const int mp3 = int(Column(list, 0).indexOf("d.mp3"));
  Part<QTreeView>(w, "lvDetails")->setFocus();
  Part<QTreeView>(w, "lvDetails")->setCurrentIndex(list->index(mp3, 0));
  QCOMPARE(Part<QTableWidget>(w, "infovle")->rowCount(), 2);
  QCOMPARE(Part<QLabel>(w, "infolblCat")->text(), QString("Category: Music"));

  if (step == "volume") {
    w.SelectFolderNode(w.Library().Folders.Top(0));
    QCOMPARE(Part<TBar>(w, "sb_fp")->Text(0), QString("[Disc A]\\"));
    QCOMPARE(Part<QLabel>(w, "infolblCat")->text(), QString("Category: "));
  } else if (step == "new") {
    f.Answers = {TMsgAnswer::Yes};  // "Create New?"
    w.Command("miNew")->trigger();
    QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), 0);
    QVERIFY(!Part<QLabel>(w, "infolblCat")->text().contains("Music"));
  } else {
    TLibObj other;
    File(other, Volume(other, "Disc C"), "e.txt", 1, 0, "Misc");
    TQuietOperation op;
    TLibraryFile::Save(other, S(f.Path("other.twl")), op);
    f.Open(f.Path("other.twl"));
    QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), 1);
    QVERIFY(!Part<QLabel>(w, "infolblCat")->text().contains("Music"));
  }
  QCOMPARE(Part<QTableWidget>(w, "infovle")->rowCount(), 0);
  QVERIFY(Part<QTextEdit>(w, "infomemo")->toPlainText().isEmpty());
}

// The messages pane, the information panel and the tree panel keep the
// sizes they were left with, start after start.
void MainWindowTest::PanelsComeBackAsLeftStartAfterStart() {
  TWindowFixture f;
  TMainWindow* w = f.window.get();
  w->setGeometry(40, 50, 900, 640);
  if (!w->Command("miViewMessages")->isChecked()) w->Command("miViewMessages")->trigger();
  if (!w->Command("miInfobar")->isChecked()) w->Command("miInfobar")->trigger();
  QApplication::processEvents();
  QVERIFY(Part<QWidget>(*w, "panMessages")->isVisible());
  QVERIFY(Part<QWidget>(*w, "panInfo")->isVisible());
  Part<QSplitter>(*w, "spltMsgs")->setSizes({Part<QSplitter>(*w, "spltMsgs")->height() - 90, 90});
  Part<QSplitter>(*w, "spltInfo")->setSizes({Part<QSplitter>(*w, "spltInfo")->height() - 130, 130});
  Part<QSplitter>(*w, "SpltCol")->setSizes({310, Part<QSplitter>(*w, "SpltCol")->width() - 310});
  QApplication::processEvents();
  const QList<int> messages = Part<QSplitter>(*w, "spltMsgs")->sizes();
  const QList<int> info = Part<QSplitter>(*w, "spltInfo")->sizes();
  const QList<int> tree = Part<QSplitter>(*w, "SpltCol")->sizes();
  for (int start = 1; start <= 3; ++start) {
    QVERIFY(f.Restart());
    w = f.window.get();
    QApplication::processEvents();
    QCOMPARE(w->geometry().size(), QSize(900, 640));
    QCOMPARE(Part<QSplitter>(*w, "spltMsgs")->sizes(), messages);
    QCOMPARE(Part<QSplitter>(*w, "spltInfo")->sizes(), info);
    QCOMPARE(Part<QSplitter>(*w, "SpltCol")->sizes(), tree);
  }
}

// A list shown widens Name, Type, Size and Date to their texts also when
// narrower widths were kept, a date at midnight keeps its time, and the
// size under the tree is shown whole in the narrow Mixed tab.
void MainWindowTest::ColumnsAndBarsShowTheirWholeTexts() {
  TWindowFixture f;
  for (int c : {TFileListModel::ColType, TFileListModel::ColSize, TFileListModel::ColDate})
    Part<QTreeView>(*f.window, "lvDetails")->setColumnWidth(c, 24);
  QVERIFY(f.Restart());
  TMainWindow& w = *f.window;
  QVERIFY(Part<QTreeView>(w, "lvDetails")->columnWidth(TFileListModel::ColSize) < 40);  // the narrow width was kept
  const QString file = f.Path("sizes.twl");
  {
    TLibObj lib;
    TFolderNode* v = Volume(lib, "Archive disc");
    File(lib, v, "report.abs-backup", 126500, 45000);  // 2023-03-15 at midnight
    File(lib, v, "movie.mkv", 272767308587, 45000.5);
    TQuietOperation op;
    TLibraryFile::Save(lib, S(file), op);
  }
  f.Open(file);
  w.SelectTab(1);
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QApplication::processEvents();
  QTreeView* list = Part<QTreeView>(w, "lvDetails");
  for (int c : {TFileListModel::ColName, TFileListModel::ColType, TFileListModel::ColSize, TFileListModel::ColDate}) {
    const int shown = list->columnWidth(c);
    list->resizeColumnToContents(c);  // the width the texts need
    QVERIFY2(shown >= list->columnWidth(c), qPrintable(QString::number(c)));
    list->setColumnWidth(c, shown);
  }
  const QStringList dates = Column(list->model(), TFileListModel::ColDate);
  QCOMPARE(dates[0].size(), dates[1].size());

  w.SelectTab(2);
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QApplication::processEvents();
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(1), QString("Size: 272 767 435 087"));
  for (TBar* bar : {Part<TBar>(w, "sb_tree"), Part<TBar>(w, "sb_colL")}) {
    if (!bar->isVisible()) continue;
    const auto* field = bar->findChild<QLabel*>(bar->objectName() + "1");
    QVERIFY(field);
    QCOMPARE(field->text(), bar->Text(1));
  }
}


// Runs `run` with the current folder at `folder`, then goes back.
template <class F>
void InFolder(const QString& folder, F run) {
  const QString before = QDir::currentPath();
  QVERIFY(QDir::setCurrent(folder));
  run();
  QDir::setCurrent(before);
}

void MainWindowTest::StartLibraryIsKeptByItsWholePath() {
  TWindowFixture f;
  WriteSample(S(f.Path("sample.twl")));
  QString whole;
  // Started as "tarnwex sample.twl" in the library's folder, then opened
  // again by a relative name.
  InFolder(f.dir.path(), [&] {
    whole = QDir::current().filePath("sample.twl");
    f.window->Libraries().OpenStart("sample.twl");
    f.Wait();
    f.window->Libraries().LoadFile("./sample.twl", false, false, true);
    f.Wait();
  });
  QCOMPARE(f.window->Library().FileName, S(whole));
  QCOMPARE(f.window->Menu("miReopen")->actions().size(), 1);
  QCOMPARE(f.window->Menu("miReopen")->actions()[0]->text(), "&1 " + whole);
  // The settings keep the whole path, so the next start from any folder
  // opens the same library.
  QVERIFY(f.Restart());
  QCOMPARE(f.g->Document.Library->FileName, S(whole));
  QCOMPARE(f.g->Layout.Recent, std::vector<std::string>{S(whole)});
  InFolder(QDir::rootPath(), [&] {
    f.window->Libraries().OpenStart({});
    f.Wait();
  });
  QCOMPARE(f.window->Library().FileName, S(whole));
  QCOMPARE(Part<QTreeView>(*f.window, "tvNodes")->model()->rowCount(), 2);
  QVERIFY(f.Messages.empty());
}

void MainWindowTest::StartLibraryThatIsMissingIsNamed_data() {
  QTest::addColumn<QString>("way");
  // A missing file given on the command line, a last library deleted since,
  // a last library stored by a relative name that does not lead to it.
  QTest::newRow("argument") << "argument";
  QTest::newRow("last library gone") << "gone";
  QTest::newRow("last library relative") << "relative";
}

void MainWindowTest::StartLibraryThatIsMissingIsNamed() {
  QFETCH(QString, way);
  TWindowFixture f;
  const QString last = f.Path("sample.twl");
  WriteSample(S(last));
  f.window->Libraries().LoadFile(S(last), false, false, true);
  f.Wait();
  if (way == "relative") f.window->Library().FileName = "nowhere/sample.twl";
  QVERIFY(f.Restart());
  QString missing = way == "argument" ? f.Path("missing.twl") : way == "gone" ? last : "nowhere/sample.twl";
  if (way == "gone") QVERIFY(QFile::remove(last));
  Part<QPlainTextEdit>(*f.window, "msgs")->clear();
  f.window->Libraries().OpenStart(way == "argument" ? missing : QString());
  f.Wait();
  // The box and the log name the file; nothing else opens in its place.
  const std::string text = "File not found: " + S(missing);
  QCOMPARE(f.Messages.size(), size_t(1));
  QCOMPARE(f.Messages[0].first, text);
  QCOMPARE(f.Messages[0].second, TMsgKind::Error);
  f.host.FlushLog();
  QVERIFY(Part<QPlainTextEdit>(*f.window, "msgs")->toPlainText().contains(Q(text)));
  QCOMPARE(f.window->Library().FileName, std::string());
  QCOMPARE(f.window->Library().Folders.TopCount(), 0);
  QCOMPARE(Part<QTreeView>(*f.window, "tvNodes")->model()->rowCount(), 0);
}

void MainWindowTest::TitleNamesTheLibraryAndItsChanges() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString file = f.Path("sample.twl");
  WriteSample(S(file));
  f.Open(file);
  QCOMPARE(w.windowTitle(), QString("sample.twl[*] - Tarnwex"));
  QVERIFY(!w.isWindowModified());
  // A volume renamed as the user does it (F2 in the volume tree): the mark
  // shows at once.
  w.SelectTab(1);
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QApplication::setActiveWindow(&w);
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTest::keyClick(Part<QTreeView>(w, "tvNodes"), Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  QTest::keyClicks(editor, "Renamed");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  QVERIFY(w.isWindowModified());
  // Saved: the mark goes; saved as another file: the title follows.
  w.Command("miSave")->trigger();
  f.Wait();
  QVERIFY(!w.isWindowModified());
  w.Library().Folders.Top(0)->Data()->Comments = "changed";
  w.Library().Modified = true;
  QVERIFY(w.isWindowModified());
  w.Libraries().SaveAs(f.Path("copy.twl"));
  f.Wait();
  QCOMPARE(w.windowTitle(), QString("copy.twl[*] - Tarnwex"));
  QVERIFY(!w.isWindowModified());
  // A new collection is a change too.
  w.SelectTab(0);
  w.Command("miColAdd")->trigger();
  QApplication::processEvents();
  QVERIFY(w.isWindowModified());
  // Closed: no name, and the empty library counts as modified; opened
  // again: the file's name, unmodified.
  f.Answers = {TMsgAnswer::No, TMsgAnswer::Yes};
  w.Command("miClose")->trigger();
  QCOMPARE(f.QuestionTexts().front(), std::string("Save changes to \"copy.twl\"?"));
  QCOMPARE(w.windowTitle(), QString("Untitled[*] - Tarnwex"));
  QVERIFY(w.isWindowModified());
  f.Answers = {TMsgAnswer::No};
  f.Open(file);
  QCOMPARE(w.windowTitle(), QString("sample.twl[*] - Tarnwex"));
  QVERIFY(!w.isWindowModified());
}

void MainWindowTest::SaveAsStartsBesideTheLibraryAndAddsTheExtension_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("saved");
  QTest::newRow("no extension") << "copy" << "copy.twl";
  QTest::newRow("lower case") << "copy.twl" << "copy.twl";
  QTest::newRow("upper case kept") << "copy.TWL" << "copy.TWL";
  QTest::newRow("another extension kept") << "copy.bak" << "copy.bak";
}

void MainWindowTest::SaveAsStartsBesideTheLibraryAndAddsTheExtension() {
  QFETCH(QString, typed);
  QFETCH(QString, saved);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString shelf = f.Path("shelf");
  QVERIFY(QDir().mkpath(shelf));
  WriteSample(S(shelf + "/sample.twl"));
  f.Open(shelf + "/sample.twl");
  // The user types a bare name into the dialog, which starts in the
  // library's folder.
  QString startFolder;
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    startFolder = d->directory().absolutePath();
    auto* name = Child<QLineEdit>(d, "fileNameEdit");
    name->setText(typed);
    QTest::keyClick(name, Qt::Key_Return);
  });
  w.Command("miSaveAs")->trigger();
  f.Wait();
  QCOMPARE(startFolder, shelf);
  QCOMPARE(w.Library().FileName, S(shelf + "/" + saved));
  QVERIFY(QFile::exists(shelf + "/" + saved));
  QCOMPARE(QDir(shelf).entryList(QDir::Files).size(), 2);
  QCOMPARE(w.windowTitle(), saved + "[*] - Tarnwex");
}

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
