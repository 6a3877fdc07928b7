// The search window over a real main window: the criteria its controls make
// reach the engine (the window's rows equal a direct run of the engine with
// the same criteria), sorting by column, duplicates, locating a row in the
// main window, saved searches, replace, the main window's entry points, and
// rows that go with the entries the library removes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>
#include <QTest>
#include <QTreeView>
#include <functional>

#include "base/DateTime.h"
#include "exchange/Search.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/UrlRecorder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CollectionTreeModel.h"
#include "ui/CollectionsController.h"
#include "ui/ExportDialog.h"
#include "ui/FileListModel.h"
#include "ui/ExchangeController.h"
#include "ui/MainWindow.h"
#include "ui/PropertiesDialog.h"
#include "ui/SearchResultModel.h"
#include "ui/SearchWindow.h"
#include "base/TextUtils.h"
#include "ui/Text.h"

using namespace tw;
using namespace tw::test;

namespace {

const double kDay = 45000;  // 2023-03-15

// "Rock" (location "Shelf 1"): music/ (category Music) with a.txt,
// song.mp3 (1500 bytes, comments "live rock"), live.mp3 (category Music
// Live); docs/ with A.TXT (1024 bytes) and b.txt. "Jazz" (location "Box"):
// a.txt, tune.mp3 (dated a day later).
void AddSample(TLibObj& lib) {
  TFolderNode* rock = Volume(lib, "Rock", "Shelf 1");
  TFolderNode* music = Folder(lib, rock, "music");
  music->Data()->Category = "Music";
  File(lib, music, "a.txt", 10, kDay);
  File(lib, music, "song.mp3", 1500, kDay)->Comments = "live rock";
  File(lib, music, "live.mp3", 700, kDay, "Music Live");
  TFolderNode* docs = Folder(lib, rock, "docs");
  File(lib, docs, "A.TXT", 1024, kDay + 0.5);
  File(lib, docs, "b.txt", 3, kDay);
  TFolderNode* jazz = Volume(lib, "Jazz", "Box");
  File(lib, jazz, "a.txt", 20, kDay);
  File(lib, jazz, "tune.mp3", 4096, kDay + 1);
  lib.RecountTotals();
}

// The texts of one column of every row, as the list shows them.
QStringList Texts(const QAbstractItemModel* model, int column) {
  QStringList rows;
  for (int r = 0; r < model->rowCount(); ++r) rows << model->index(r, column).data().toString();
  return rows;
}

// Names and paths of rows as the list shows them.
QStringList Shown(const QAbstractItemModel* model) { return Texts(model, scFullName); }

QStringList EngineRows(TGlobalData& g, const TSearchCriteria& c) {
  TSearch search(*g.Document.Library, TSearchSettings{0, false, {}});
  TSilentSink sink;
  TOperation op(sink, g.Messages());
  const TSearchResult result = search.Run(c, op);
  QStringList rows;
  for (const TSearchRow& row : result.Visible()) rows << Q(row.Column(scFullName, {}));
  return rows;
}

struct TWindowTest : TWindowFixture {
  TWindowTest() {
    AddSample(window->Library());
    search = &window->Exchange().SearchWindow();
    search->ShowFind();
  }
  void Run() {
    QVERIFY(search->StartSearch());
    Wait();
    QVERIFY(!search->Searching());
  }
  QTreeView* Visible() const { return qobject_cast<QTreeView*>(search->panLV->currentWidget()); }
  TfrmSearch* search = nullptr;
};

}  // namespace

namespace tw::test {

class SearchWindowTest : public QObject {
  Q_OBJECT
 private slots:
  void controlsDriveTheEngine_data();
  void controlsDriveTheEngine();
  void sortsByColumnAndFlips();
  void longListsSortOnTheWorker();
  void duplicatesListWithCounts();
  void locateSelectsInMainWindow();
  void savedSearchRoundTrip();
  void replaceAsksAndKeepsOldValuesShown();
  void entryPointsOfMainWindow();
  void collectionsPageAndLinks();
  void exportWritesTheMatchesInListOrder();
  void rowsGoWithRemovedEntries();
  void aDropOfManyFilesIsOneChange_data();
  void aDropOfManyFilesIsOneChange();
  void escapeStopsARunningSearch();
  void aStoppedReplaceChangesNothing();
  void layoutSurvivesARestart();
  void sizeAndDateStayInSight();
  void countersCountEachVolumeOnce();
  void lastColumnFitsAtTheDefaultSize();
};

using TSetter = std::function<void(TfrmSearch&)>;

void SearchWindowTest::controlsDriveTheEngine_data() {
  QTest::addColumn<TSetter>("set");
  QTest::addColumn<QStringList>("expected");
  const auto rows = [](std::initializer_list<const char*> r) {
    QStringList l;
    for (const char* s : r) l << QString::fromUtf8(s);
    return l;
  };
  QTest::newRow("all empty: every entry, no volumes")
      << TSetter([](TfrmSearch&) {})
      << rows({"Rock\\docs", "Rock\\music", "Rock\\music\\a.txt", "Rock\\music\\live.mp3", "Rock\\music\\song.mp3", "Rock\\docs\\A.TXT",
               "Rock\\docs\\b.txt", "Jazz\\a.txt", "Jazz\\tune.mp3"});
  QTest::newRow("name, case ignored") << TSetter([](TfrmSearch& s) { s.edSearch->setText("a.t"); })
                                      << rows({"Rock\\music\\a.txt", "Rock\\docs\\A.TXT", "Jazz\\a.txt"});
  QTest::newRow("name, match case") << TSetter([](TfrmSearch& s) {
    s.edSearch->setText("A.T");
    s.cbCase->setChecked(true);
  }) << rows({"Rock\\docs\\A.TXT"});
  QTest::newRow("category whole, folder's when own is empty")
      << TSetter([](TfrmSearch& s) { s.cbCat->setEditText("MUSIC"); }) << rows({"Rock\\music\\a.txt", "Rock\\music\\song.mp3"});
  QTest::newRow("comments") << TSetter([](TfrmSearch& s) { s.edCom->setText("rock"); }) << rows({"Rock\\music\\song.mp3"});
  QTest::newRow("type") << TSetter([](TfrmSearch& s) { s.edType->setText("mp"); })
                        << rows({"Rock\\music\\live.mp3", "Rock\\music\\song.mp3", "Jazz\\tune.mp3"});
  QTest::newRow("volume") << TSetter([](TfrmSearch& s) { s.edVol->setText("jaz"); }) << rows({"Jazz\\a.txt", "Jazz\\tune.mp3"});
  QTest::newRow("location") << TSetter([](TfrmSearch& s) { s.edLoc->setEditText("box"); }) << rows({"Jazz\\a.txt", "Jazz\\tune.mp3"});
  QTest::newRow("size = 1 KB") << TSetter([](TfrmSearch& s) {
    s.cbSize->setChecked(true);
    s.edSize->setValue(1);
    s.cbK->setCurrentIndex(1);
  }) << rows({"Rock\\docs\\A.TXT"});
  QTest::newRow("size > 1 KB") << TSetter([](TfrmSearch& s) {
    s.cbSize->setChecked(true);
    s.cbSign->setCurrentIndex(1);
    s.edSize->setValue(1);
    s.cbK->setCurrentIndex(1);
  }) << rows({"Rock\\music\\song.mp3", "Jazz\\tune.mp3"});
  QTest::newRow("date, one day") << TSetter([](TfrmSearch& s) {
    s.cbDate1->setChecked(true);
    s.edDate1->setDate(QDate(2023, 3, 16));
  }) << rows({"Jazz\\tune.mp3"});
  QTest::newRow("date range reversed finds nothing") << TSetter([](TfrmSearch& s) {
    s.cbDate1->setChecked(true);
    s.edDate1->setDate(QDate(2023, 3, 16));
    s.cbDate2->setChecked(true);
    s.edDate2->setDate(QDate(2023, 3, 15));
  }) << rows({});
  QTest::newRow("anywhere: comments match, date must too") << TSetter([](TfrmSearch& s) {
    s.pc->setCurrentWidget(s.pc->findChild<QWidget*>("tsAnywhere"));
    s.edAny->setText("ROCK");
    s.cbDate1->setChecked(true);
    s.edDate1->setDate(QDate(2023, 3, 15));
    // The folder entries are undated: the volume's name matches them, the date does not.
  }) << rows({"Rock\\music\\a.txt", "Rock\\music\\live.mp3", "Rock\\music\\song.mp3", "Rock\\docs\\A.TXT", "Rock\\docs\\b.txt"});
  QTest::newRow("folders only") << TSetter([](TfrmSearch& s) { s.cbFoldersOnly->setChecked(true); })
                                << rows({"Rock\\docs", "Rock\\music"});
}

void SearchWindowTest::controlsDriveTheEngine() {
  QFETCH(TSetter, set);
  QFETCH(QStringList, expected);
  TWindowTest t;
  set(*t.search);
  // The General texts stay as typed although Anywhere stands in for them.
  const QString name = t.search->edSearch->text();
  t.Run();
  QCOMPARE(t.search->edSearch->text(), name);
  QCOMPARE(Shown(t.Visible()->model()), expected);
  QCOMPARE(Shown(t.Visible()->model()), EngineRows(*t.g, t.search->Criteria()));
}

void SearchWindowTest::sortsByColumnAndFlips() {
  TWindowTest t;
  t.search->edType->setText("t");
  t.Run();
  QTreeView* list = t.search->slv;
  const auto sizes = [list] {
    QList<qint64> values;
    for (int r = 0; r < list->model()->rowCount(); ++r) values << static_cast<TSearchResultModel*>(list->model())->Row(r)->Size;
    return values;
  };
  // Sizes as numbers (3 < 10 < 20 < 1024), not as texts.
  emit list->header()->sectionClicked(scSize);
  QCOMPARE(sizes(), (QList<qint64>{3, 10, 20, 1024}));
  QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  emit list->header()->sectionClicked(scSize);
  QCOMPARE(sizes(), (QList<qint64>{1024, 20, 10, 3}));
  // Names as bytes: upper case first.
  emit list->header()->sectionClicked(scName);
  QCOMPARE(Texts(list->model(), scName), (QStringList{"A.TXT", "a.txt", "a.txt", "b.txt"}));
  // Another list shares the directions: Size was flipped back to ascending.
  t.search->cbDup->setChecked(true);
  t.Run();
  emit t.search->slvdup->header()->sectionClicked(scSize);
  QCOMPARE(static_cast<TSearchResultModel*>(t.search->slvdup->model())->Row(0)->Size, 10);
}

void SearchWindowTest::longListsSortOnTheWorker() {
  TWindowTest t;
  t.search->SortOnWorkerFrom = 3;
  t.search->edType->setText("t");
  t.Run();
  QTreeView* list = t.search->slv;
  const QStringList before = Shown(list->model());
  QCOMPARE(before.size(), 4);
  const auto sizes = [list] {
    QList<qint64> values;
    for (int r = 0; r < list->model()->rowCount(); ++r) values << static_cast<TSearchResultModel*>(list->model())->Row(r)->Size;
    return values;
  };
  // The click hands the sort to the worker: the window stays free and the
  // list shows its rows as they were until the new order is there.
  list->setCurrentIndex(list->model()->index(1, 0));
  emit list->header()->sectionClicked(scSize);
  QVERIFY(t.search->Sorting());
  QVERIFY(!t.window->Idle());
  QCOMPARE(Shown(list->model()), before);
  // A click meanwhile is refused, and no new search empties the rows.
  emit list->header()->sectionClicked(scName);
  Child<QAction>(t.search, "tbNew")->trigger();
  QCOMPARE(list->model()->rowCount(), 4);
  t.Wait();
  QVERIFY(!t.search->Sorting());
  QCOMPARE(sizes(), (QList<qint64>{3, 10, 20, 1024}));
  QCOMPARE(list->header()->sortIndicatorSection(), int(scSize));
  QCOMPARE(list->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  QVERIFY(list->selectionModel()->selectedRows().isEmpty());
  // Directions flip as for a short list; the refused click flipped none.
  emit list->header()->sectionClicked(scSize);
  t.Wait();
  QCOMPARE(sizes(), (QList<qint64>{1024, 20, 10, 3}));
  emit list->header()->sectionClicked(scName);
  t.Wait();
  QCOMPARE(Texts(list->model(), scName), (QStringList{"A.TXT", "a.txt", "a.txt", "b.txt"}));
  // The collections list too.
  TLibObj& lib = t.window->Library();
  for (const char* caption : {"xb", "xc", "xa"}) lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>(caption));
  t.search->pc->setCurrentWidget(t.search->pc->findChild<QWidget*>("ysCollections"));
  t.search->edcolCaption->setText("x");
  t.Run();
  QCOMPARE(t.search->lvCol->model()->rowCount(), 3);
  emit t.search->lvCol->header()->sectionClicked(0);
  QVERIFY(t.search->Sorting());
  t.Wait();
  // Descending: the lists share their directions, and Name was sorted
  // ascending last.
  QCOMPARE(Texts(t.search->lvCol->model(), 0), (QStringList{"xc", "xb", "xa"}));
}

void SearchWindowTest::duplicatesListWithCounts() {
  TWindowTest t;
  t.search->edSearch->setText(".txt");
  Child<QAction>(t.search, "tbDuplicates")->trigger();
  QVERIFY(t.search->cbDup->isChecked());
  t.Run();
  QCOMPARE(t.Visible(), t.search->slvdup);
  QAbstractItemModel* model = t.search->slvdup->model();
  QStringList rows;
  for (int r = 0; r < model->rowCount(); ++r)
    rows << model->index(r, scFullName).data().toString() + " " + model->index(r, scDuplicates).data().toString();
  // The rows of the name stand together, by size, then path.
  QCOMPARE(rows, (QStringList{"Rock\\music\\a.txt 3", "Jazz\\a.txt 3", "Rock\\docs\\A.TXT 3"}));
  // The status bar counts the duplicates list: two volumes, no folders, three files.
  QVERIFY(t.search->sbPanels[2]->text().contains("3"));
  QVERIFY(t.search->sbPanels[0]->text().contains("2"));
  // The main window's status bar says how many were found.
  QCOMPARE(Part<TBar>(*t.window, "sb_main")->Text(1), QString("Results: 3"));
}

void SearchWindowTest::locateSelectsInMainWindow() {
  TWindowTest t;
  t.search->edSearch->setText("b");
  t.Run();
  QTreeView* list = t.search->slv;
  QCOMPARE(Shown(list->model()), (QStringList{"Rock\\docs\\b.txt"}));
  // A file: its folder in the tree, its row in the list.
  list->setCurrentIndex(list->model()->index(0, 0));
  list->setFocus();
  t.search->Locate();
  QCOMPARE(t.window->SelectedFolderNode()->Text, std::string("docs"));
  QCOMPARE(t.window->SelectedItems().size(), size_t{1});
  QCOMPARE(t.window->SelectedItems().front()->Name, std::string("b.txt"));
  // Alt+Enter: the file's properties, on the file page.
  QString page;
  WhenShown<TfrmProperties>([&page](TfrmProperties* d) { page = d->pcProperties->currentWidget()->objectName(); });
  QTest::keyClick(list, Qt::Key_Return, Qt::AltModifier);
  QCOMPARE(page, QString("tsFile"));
  // Ctrl+Enter: the file on its medium, through the desktop.
  t.window->Library().Folders.Top(0)->Data()->SourcePath = "/media/rock/";
  TUrlRecorder recorder("file");
  QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
  QCOMPARE(recorder.Opened, QList<QUrl>{QUrl::fromLocalFile("/media/rock/docs/b.txt")});
  // A folder entry: its own folder is entered; Enter in the list locates.
  t.search->edSearch->setText("music");
  t.Run();
  list->setCurrentIndex(list->model()->index(0, 0));
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(t.window->SelectedFolderNode()->Text, std::string("music"));
  QCOMPARE(t.window->SelectedFolderNode()->Parent()->Text, std::string("Rock"));
  // Nothing selected: nothing moves.
  list->selectionModel()->clear();
  t.window->SelectFolderNode(nullptr);
  t.search->Locate();
  QVERIFY(!t.window->SelectedFolderNode());
}

void SearchWindowTest::savedSearchRoundTrip() {
  TWindowTest t;
  TfrmSearch& s = *t.search;
  s.edSearch->setText("name");
  s.edType->setText("mp3");
  s.cbCat->setEditText("Music");
  s.edCom->setText("live");
  s.cbDate1->setChecked(true);
  s.edDate1->setDate(QDate(2020, 2, 29));
  s.cbSize->setChecked(true);
  s.cbSign->setCurrentIndex(2);
  s.cbK->setCurrentIndex(2);
  s.edSize->setValue(700);
  s.edLoc->setEditText("Shelf");
  s.edAny->setText("any");
  s.edcolUrl->setText("http");
  s.cbCase->setChecked(true);
  s.edVol->setText("not saved");
  const TSearchCriteria saved = s.Criteria();
  s.SaveSearchFile(t.Path("s.TWS"));
  s.NewSearch();
  s.cbCase->setChecked(false);
  QVERIFY(s.edSearch->text().isEmpty() && !s.cbDate1->isChecked() && !s.cbSize->isChecked());
  s.LoadSearchFile(t.Path("s.TWS"));
  const TSearchCriteria loaded = s.Criteria();
  QCOMPARE(loaded.Name, saved.Name);
  QCOMPARE(loaded.Type, saved.Type);
  QCOMPARE(loaded.Category, saved.Category);
  QCOMPARE(loaded.Comments, saved.Comments);
  QCOMPARE(loaded.Date1Use, true);
  QCOMPARE(s.edDate1->date(), QDate(2020, 2, 29));
  QCOMPARE(loaded.SizeUse, true);
  QCOMPARE(loaded.SizeSign, 2);
  QCOMPARE(loaded.SizeUnit, 2);
  QCOMPARE(loaded.SizeValue, 700);
  QCOMPARE(loaded.Location, saved.Location);
  QCOMPARE(loaded.Anywhere, saved.Anywhere);
  QCOMPARE(loaded.ColUrl, saved.ColUrl);
  QCOMPARE(loaded.MatchCase, true);
  QVERIFY(loaded.Volume.empty());
  // A file that is no saved search leaves the controls and says so.
  QFile bad(t.Path("bad.TWS"));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  bad.write("not a search\n");
  bad.close();
  t.Messages.clear();
  s.LoadSearchFile(t.Path("bad.TWS"));
  QCOMPARE(s.edSearch->text(), QString("name"));
  QCOMPARE(t.Messages.size(), size_t{1});
}

void SearchWindowTest::replaceAsksAndKeepsOldValuesShown() {
  TWindowTest t;
  TfrmSearch& s = *t.search;
  t.g->Options.ConfirmReplace = true;
  s.edType->setText("mp3");
  s.cbrepcat->setChecked(true);
  s.edrepCat->setEditText("Sorted");
  // No: nothing searched, nothing changed.
  t.Answers.push_back(TMsgAnswer::No);
  t.Run();
  QCOMPARE(t.Questions.size(), size_t{1});
  QCOMPARE(s.slv->model()->rowCount(), 0);
  TLibFolderItem* live = t.window->Library().Folders.Top(0)->Item(0)->Data()->Items.Find("live.mp3");
  QCOMPARE(live->Category, std::string("Music Live"));
  // Yes: every match changed; the rows still show what was there.
  t.Answers.push_back(TMsgAnswer::Yes);
  t.Run();
  QCOMPARE(s.slv->model()->rowCount(), 3);
  QCOMPARE(live->Category, std::string("Sorted"));
  QStringList shown;
  for (int r = 0; r < 3; ++r) shown << s.slv->model()->index(r, scCategory).data().toString();
  QVERIFY(shown.contains("Music Live"));
  QVERIFY(!shown.contains("Sorted"));
}

void SearchWindowTest::entryPointsOfMainWindow() {
  TWindowTest t;
  TMainWindow& w = *t.window;
  t.search->hide();
  // Without a selected row Search does nothing.
  w.SelectFolderNode(w.Library().Folders.Top(1));
  w.Command("pmLVSearchBy")->trigger();
  QVERIFY(!t.search->isVisible());
  // Search Duplicates: the row's name, duplicates on, started at once.
  Part<QTreeView>(w, "lvDetails")->selectionModel()->setCurrentIndex(Part<QTreeView>(w, "lvDetails")->model()->index(0, 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  t.search->cbSel->setChecked(true);
  w.Command("pmLVSearchDuplicates")->trigger();
  QVERIFY(t.search->isVisible());
  QCOMPARE(t.search->edSearch->text(), QString("a.txt"));
  QVERIFY(t.search->cbDup->isChecked());
  QVERIFY(!t.search->cbSel->isChecked());
  t.Wait();
  QCOMPARE(t.search->slvdup->model()->rowCount(), 3);
  // Search in volumes: Selected Nodes Only follows the tree's selection;
  // the toolbar toggle mirrors it.
  w.Command("miVSearch")->trigger();
  QVERIFY(t.search->cbSel->isChecked());
  QVERIFY(Child<QAction>(t.search, "tbSelected")->isChecked());
  QVERIFY(!t.search->cbDup->isChecked());
  t.search->edSearch->clear();
  t.Run();
  QCOMPARE(Shown(t.Visible()->model()), (QStringList{"Jazz\\a.txt", "Jazz\\tune.mp3"}));
}

void SearchWindowTest::collectionsPageAndLinks() {
  TWindowTest t;
  TLibObj& lib = t.window->Library();
  const auto add = [&lib](TColNode* parent, const char* caption, const char* url, const char* memo) {
    TColNode* node = lib.AddCollectionRecord(parent, std::make_unique<TLibColItem>(caption));
    node->Data()->Url = url;
    node->Data()->Memo = memo;
    return node;
  };
  TColNode* shelf = add(nullptr, "Shelf", "", "");
  add(shelf, "Notes", "https://example.org/Rock", "tour dates");
  TColNode* wishes = add(shelf, "Wishes", "", "more ROCK records");
  TColNode* link = add(shelf, "link", "", "");
  TFolderNode* music = lib.Folders.Top(0)->Item(0);
  link->Data()->LinkTo(music->Data(), music->Data()->Items.Find("song.mp3"), link);
  t.window->Collections().Model()->SetLibrary(&lib);
  TfrmSearch& s = *t.search;

  // On the Collections page captions, links and memos are searched, each
  // by containment without regard to case; the entries are not.
  s.pc->setCurrentWidget(s.pc->findChild<QWidget*>("ysCollections"));
  struct TCase {
    const char* Caption;
    const char* Url;
    const char* Memo;
    QStringList Found;
  };
  for (const TCase& c : {TCase{"", "", "rock", {"Wishes"}}, TCase{"", "EXAMPLE", "", {"Notes"}},
                         TCase{"sh", "", "", {"Shelf", "Wishes"}}, TCase{"sh", "", "tour", {}}}) {
    s.edcolCaption->setText(c.Caption);
    s.edcolUrl->setText(c.Url);
    s.edcolCom->setText(c.Memo);
    t.Run();
    QCOMPARE(Texts(s.lvCol->model(), 0), c.Found);
    QCOMPARE(s.slv->model()->rowCount(), 0);
  }
  // Enter on a collection row selects its node in the main window's tree.
  s.edcolCaption->setText("sh");
  s.edcolCom->clear();
  t.Run();
  s.lvCol->setCurrentIndex(s.lvCol->model()->index(1, 0));
  QTest::keyClick(s.lvCol, Qt::Key_Return);
  QCOMPARE(t.window->Collections().SelectedCollectionNode(), wishes);
  QVERIFY(s.sbPanels[3]->text().contains("2"));

  // On the General page a match that a collection links to lists the link.
  s.pc->setCurrentIndex(0);
  s.edSearch->setText("song");
  t.Run();
  QCOMPARE(Shown(s.slv->model()), (QStringList{"Rock\\music\\song.mp3"}));
  QCOMPARE(Texts(s.lvCol->model(), 0), (QStringList{"song.mp3"}));
}

void SearchWindowTest::exportWritesTheMatchesInListOrder() {
  TWindowTest t;
  TfrmSearch& s = *t.search;
  s.edType->setText("txt");
  s.cbDup->setChecked(true);
  t.Run();
  // Sorted by size, largest first; the duplicates list is the one shown.
  emit s.slv->header()->sectionClicked(scSize);
  emit s.slv->header()->sectionClicked(scSize);
  QCOMPARE(t.Visible(), s.slvdup);
  const QString out = t.Path("results.txt");
  QString caption;
  WhenShown<TfrmExport>([&](TfrmExport* d) {
    caption = d->windowTitle();
    d->edfile->setText(out);
    ChooseFields(d->lbFields, d->btnUp, {"Name", "Size"});
    d->cbSep->setEditText(";");
    d->OKBtn->click();
  });
  Child<QAction>(&s, "tbExport")->trigger();
  t.Wait();
  QCOMPARE(caption, Q(t.g->GetText("expCaptRes")));
  // Every match, not only the duplicates, in the order the list shows.
  QFile file(out);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(QString::fromUtf8(file.readAll()), QString("A.TXT;1024\r\na.txt;20\r\na.txt;10\r\nb.txt;3\r\n"));
}

void SearchWindowTest::rowsGoWithRemovedEntries() {
  TWindowTest t;
  t.Run();
  QCOMPARE(t.search->slv->model()->rowCount(), 9);
  // Deleting the docs folder record takes the rows of its entries along.
  TLibObj& lib = t.window->Library();
  lib.DeleteFolderNode(lib.Folders.Top(0)->Item(1));
  QStringList rows = Shown(t.search->slv->model());
  QVERIFY(!rows.join(" ").contains("docs\\"));
  QCOMPARE(rows.size(), 7);
  QVERIFY(t.search->Results().Readable());
  // The rest still reads, and a removed file goes on its own.
  TFolderNode* jazz = lib.Folders.Top(1);
  lib.DeleteItem(jazz->Data()->Items.Find("a.txt"));
  QCOMPARE(Shown(t.search->slv->model()).size(), 6);
  QVERIFY(!Shown(t.search->slv->model()).contains("Jazz\\a.txt"));
}

void SearchWindowTest::aDropOfManyFilesIsOneChange_data() {
  QTest::addColumn<bool>("onWorker");
  QTest::newRow("made at once") << false;
  QTest::newRow("made ready on the worker") << true;
}

void SearchWindowTest::aDropOfManyFilesIsOneChange() {
  QFETCH(bool, onWorker);
  TWindowTest t;
  TLibObj& lib = t.window->Library();
  constexpr int kFiles = 300;
  TFolderNode* many = Folder(lib, lib.Folders.Top(1), "many");
  char name[16];
  for (int i = kFiles - 1; i >= 0; --i) {
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    File(lib, many, name, i + 1);
  }
  lib.RecountTotals();
  TColNode* box = lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Box"));
  box->Data()->AttachNode(box);
  // The search window holds rows meanwhile: every entry.
  t.Run();
  const int rows = t.search->slv->model()->rowCount();
  QVERIFY(rows > kFiles);

  // Every row of the folder's list dragged onto Box, expanded in the tree.
  t.window->SelectFolderNode(many);
  QAbstractItemModel* list = Part<QTreeView>(*t.window, "lvDetails")->model();
  QCOMPARE(list->rowCount(), kFiles);
  Part<QTreeView>(*t.window, "lvDetails")->selectAll();
  std::unique_ptr<QMimeData> mime(list->mimeData(Part<QTreeView>(*t.window, "lvDetails")->selectionModel()->selectedIndexes()));
  TCollectionTreeModel* model = t.window->Collections().Model();
  Part<QTreeView>(*t.window, "tvCol")->expand(model->IndexOf(box));

  QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
  QSignalSpy reordered(model, &QAbstractItemModel::layoutChanged);
  QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
  QSignalSpy reset(model, &QAbstractItemModel::modelReset);
  // What the search window's three lists are told, whatever the kind.
  std::vector<std::unique_ptr<QSignalSpy>> told;
  for (QAbstractItemModel* m : {static_cast<QAbstractItemModel*>(&t.search->Results().Matches()),
                                static_cast<QAbstractItemModel*>(&t.search->Results().Duplicates()),
                                static_cast<QAbstractItemModel*>(&t.search->Results().Collections())}) {
    told.push_back(std::make_unique<QSignalSpy>(m, &QAbstractItemModel::modelReset));
    told.push_back(std::make_unique<QSignalSpy>(m, &QAbstractItemModel::dataChanged));
    told.push_back(std::make_unique<QSignalSpy>(m, &QAbstractItemModel::layoutChanged));
    told.push_back(std::make_unique<QSignalSpy>(m, &QAbstractItemModel::rowsInserted));
    told.push_back(std::make_unique<QSignalSpy>(m, &QAbstractItemModel::rowsRemoved));
  }
  t.window->Collections().DropOnWorkerFrom = onWorker ? kFiles : kFiles + 1;
  QVERIFY(model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, model->IndexOf(box)));
  if (onWorker) {
    // The worker finds and orders the entries; the links come when it is
    // done, and not before.
    QVERIFY(!t.window->Idle());
    QCOMPARE(box->Count(), 0);
    t.Wait();
  }

  // The collections tree hears of one block of rows and one reorder.
  QCOMPARE(inserted.count(), 1);
  QCOMPARE(inserted.front().at(1).toInt(), 0);
  QCOMPARE(inserted.front().at(2).toInt(), kFiles - 1);
  QVERIFY(reordered.count() <= 1);
  QCOMPARE(changed.count(), 0);
  QCOMPARE(reset.count(), 0);
  // The search window once at most, and its rows stay.
  int notifications = 0;
  for (const auto& spy : told) notifications += static_cast<int>(spy->count());
  QVERIFY2(notifications <= 1, qPrintable(QString("%1 notifications").arg(notifications)));
  QCOMPARE(t.search->slv->model()->rowCount(), rows);
  QVERIFY(t.search->Results().Readable());

  // Every file is linked once, in name order below Box, and links back.
  QCOMPARE(box->Count(), kFiles);
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "f%03d.dat", i);
    TColNode* node = box->Item(i);
    QCOMPARE(model->index(i, 0, model->IndexOf(box)).data().toString(), QString::fromLatin1(name));
    QCOMPARE(node->Data()->Kind, int32_t(ckFile));
    QCOMPARE(node->Data()->Item->ColNode, node);
    QCOMPARE(node->Data()->Item->Name, std::string(name));
  }
  QVERIFY(lib.Modified);
  QCOMPARE(t.window->Collections().SelectedCollectionNode(), box);
}

void SearchWindowTest::escapeStopsARunningSearch() {
  TWindowTest t;
  // Enough entries that the walk is still going when Escape comes.
  TLibObj& lib = t.window->Library();
  TFolderNode* crowded = Volume(lib, "Crowded");
  char name[16];
  for (int i = 0; i < 300000; ++i) {
    std::snprintf(name, sizeof name, "f%06d", i);  // in list order: appended
    File(lib, crowded, name, i);
  }
  QAction* stop = Child<QAction>(t.search, "tbStop");
  QVERIFY(!stop->isEnabled());
  QVERIFY(t.search->StartSearch());
  QVERIFY(stop->isEnabled());
  // A second start while one runs is refused.
  QVERIFY(!t.search->StartSearch());
  QTest::keyClick(t.search, Qt::Key_Escape);
  t.Wait();
  // Stopped, not hidden: the rows found so far stay, the message says why.
  QVERIFY(t.search->isVisible());
  QVERIFY(!t.search->Searching());
  QVERIFY(!stop->isEnabled());
  QVERIFY(t.search->Results().Result().Canceled);
  QVERIFY(t.search->slv->model()->rowCount() < 300000 + 9);
  QVERIFY(!t.Messages.empty());
  QCOMPARE(t.Messages.back().first, std::string("Operation Canceled"));
  // Escape without a search hides the window.
  QTest::keyClick(t.search, Qt::Key_Escape);
  QVERIFY(!t.search->isVisible());
}

// A replace is all or none: stopped half way, it has changed no entry and
// leaves the library unmodified.
void SearchWindowTest::aStoppedReplaceChangesNothing() {
  TWindowTest t;
  TLibObj& lib = t.window->Library();
  TFolderNode* crowded = Volume(lib, "Crowded");
  char name[16];
  for (int i = 0; i < 300000; ++i) {
    std::snprintf(name, sizeof name, "f%06d", i);
    File(lib, crowded, name, i);
  }
  lib.Modified = false;
  t.g->Options.ConfirmReplace = false;
  TfrmSearch& s = *t.search;
  s.cbrepcat->setChecked(true);
  s.edrepCat->setEditText("Sorted");
  QVERIFY(s.StartSearch());
  QTest::keyClick(t.search, Qt::Key_Escape);
  t.Wait();
  QVERIFY(s.Results().Result().Canceled);
  QVERIFY(!lib.Modified);
  int changed = 0;
  lib.Folders.ForEach([&](TFolderNode* n) {
    for (const auto& item : n->Data()->Items) changed += item->Category == "Sorted";
  });
  QCOMPARE(changed, 0);
}

void SearchWindowTest::layoutSurvivesARestart() {
  TWindowTest t;
  // Before widths were kept, the first rows widen what they would not fit
  // and narrow nothing.
  TFolderNode* deep = Folder(t.window->Library(), t.window->Library().Folders.Top(1), "a folder whose name is longer than the column is wide");
  File(t.window->Library(), deep, "a.txt", 1);
  const int typeWidth = t.search->slv->columnWidth(scType);
  t.Run();
  const QString longest = "Jazz\\a folder whose name is longer than the column is wide\\";
  QVERIFY(t.search->slv->columnWidth(scPath) > t.search->slv->fontMetrics().horizontalAdvance(longest));
  QCOMPARE(t.search->slv->columnWidth(scType), typeWidth);
  t.search->resize(777, 555);
  t.search->slv->setColumnWidth(scPath, 333);
  t.search->slvdup->setColumnWidth(scName, 111);
  t.window->Library().Modified = false;
  // Closing the program closes the search window as the user does.
  QVERIFY(t.Restart());
  TfrmSearch& again = t.window->Exchange().SearchWindow();
  again.ShowFind();
  QCOMPARE(again.size(), QSize(777, 555));
  QCOMPARE(again.slv->columnWidth(scPath), 333);
  QCOMPARE(again.slvdup->columnWidth(scName), 111);
  // Kept widths stay as they were.
  AddSample(t.window->Library());
  QVERIFY(again.StartSearch());
  t.Wait();
  QVERIFY(again.slv->model()->rowCount() > 0);
  QCOMPARE(again.slv->columnWidth(scPath), 333);
}

}  // namespace tw::test

// Long names and paths do not push Size and Date beyond the right edge of a
// 1000-pixel window; a date at midnight keeps its time like its neighbours.
void SearchWindowTest::sizeAndDateStayInSight() {
  TWindowTest t;
  TLibObj& lib = t.window->Library();
  TFolderNode* deep = Volume(lib, "A volume with a rather long title");
  for (int i = 0; i < 6; ++i) deep = Folder(lib, deep, "a folder name of some length " + std::to_string(i));
  File(lib, deep, "a file name long enough to want a wide column of its own.flac", 272767435087, kDay);
  t.search->resize(1000, 700);
  QApplication::processEvents();
  t.Run();
  QTreeView* list = t.Visible();
  QVERIFY(list->model()->rowCount() > 0);
  const QHeaderView* header = list->header();
  const int edge = list->viewport()->width();
  for (int c : {scName, scSize, scDate})
    QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= edge, qPrintable(QString::number(c)));
  QVERIFY(header->sectionViewportPosition(scPath) + 80 <= edge);
  for (int c : {scSize, scDate}) {
    const int shown = header->sectionSize(c);
    list->resizeColumnToContents(c);  // the width the texts need
    QVERIFY(shown >= list->columnWidth(c));
  }
  // At midnight the time stays, so the date is as long as any other one.
  QVERIFY(Texts(list->model(), scDate).contains(Q(FormatDateTime(kDay))));
  QCOMPARE(Q(FormatDateTime(kDay)).size(), Q(FormatDate(kDay + 0.5)).size());
}

// The duplicates of two names, each on both volumes: the list goes back and
// forth between the volumes, and the counters still count two volumes; the
// copies' panels show with the duplicates only, and neither a sort nor
// dropped rows make the counters wrong.
void SearchWindowTest::countersCountEachVolumeOnce() {
  TWindowTest t;
  TLibObj& lib = t.window->Library();
  File(lib, lib.Folders.Top(1), "b.txt", 5);
  t.search->edSearch->setText(".txt");
  t.search->cbDup->setChecked(true);
  t.Run();
  QCOMPARE(Shown(t.search->slvdup->model()), (QStringList{"Rock\\music\\a.txt", "Jazz\\a.txt", "Rock\\docs\\A.TXT",
                                                          "Rock\\docs\\b.txt", "Jazz\\b.txt"}));
  const auto panels = [&t] {
    QStringList texts;
    for (QLabel* panel : t.search->sbPanels) texts << panel->text();
    for (QLabel* panel : t.search->sbCopies)
      if (panel->isVisible()) texts << panel->text();
    return texts;
  };
  // a.txt: 10 + 20 + 1024 less the first 10; b.txt: 3 + 5 less 3.
  const QStringList expected{"Volumes: 2",         "Folders: 0",           "Files: 5", "Collections: 0",
                             "Size: 1 062",        "Names with copies: 2", "Extra copies: 1 049"};
  QCOMPARE(panels(), expected);
  emit t.search->slvdup->header()->sectionClicked(scVolume);
  QCOMPARE(Texts(t.search->slvdup->model(), scVolume), (QStringList{"Jazz", "Jazz", "Rock", "Rock", "Rock"}));
  QCOMPARE(panels(), expected);
  // A removed copy leaves b.txt with no other.
  lib.DeleteItem(lib.Folders.Top(1)->Data()->Items.Find("b.txt"));
  QCOMPARE(panels(), (QStringList{"Volumes: 2", "Folders: 0", "Files: 4", "Collections: 0", "Size: 1 057",
                                  "Names with copies: 1", "Extra copies: 1 044"}));
  // The matches alone: no copies' panels.
  t.search->cbDup->setChecked(false);
  t.Run();
  QCOMPARE(panels().mid(0, 3), (QStringList{"Volumes: 2", "Folders: 0", "Files: 4"}));
  QCOMPARE(panels().size(), 5);
}

// A first opened window at its default size: both result lists show every
// column, the last one (in the order shown) ending inside the list with
// room left for the vertical scroll bar that rows may bring.
void SearchWindowTest::lastColumnFitsAtTheDefaultSize() {
  TWindowTest t;
  QApplication::processEvents();
  QCOMPARE(t.search->size(), QSize(860, 600));
  QTreeView* slv = t.search->slv;
  QCOMPARE(t.Visible(), slv);
  QVERIFY(!slv->verticalScrollBar()->isVisible());
  const int edge = slv->viewport()->width() - slv->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, slv->verticalScrollBar());
  for (QTreeView* list : {slv, t.search->slvdup}) {
    const QHeaderView* header = list->header();
    const int last = header->logicalIndex(header->count() - 1);
    QCOMPARE(last, int(scLocation));
    // slvdup is hidden behind slv and takes its width when shown.
    QVERIFY2(header->sectionPosition(last) + header->sectionSize(last) <= edge,
             qPrintable(QString("%1: %2 > %3").arg(list->objectName()).arg(header->sectionPosition(last) + header->sectionSize(last)).arg(edge)));
    // Every caption still fits its column.
    for (int c = 0; c < kSearchColumnCount; ++c)
      QVERIFY2(header->sectionSize(c) >= header->sectionSizeHint(c), qPrintable(QString("%1 %2").arg(list->objectName()).arg(c)));
  }  // Nothing to scroll to.
  QTRY_VERIFY(!slv->horizontalScrollBar()->isVisible());
}

QTEST_MAIN(tw::test::SearchWindowTest)
#include "SearchWindowTest.moc"
