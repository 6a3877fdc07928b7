// The properties dialog end to end through the real window: which page the
// commands open, what the pages show for one or several records, what OK
// writes back (only the changed fields, Update Subitems with and without
// Overwrite, the common tags), a volume rename re-sorting the volumes, and
// the folder size workers, which must be stopped and joined whenever the
// dialog closes, also while they count.
#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/RegUtils.h"
#include "state/Settings.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CollectionTreeModel.h"
#include "ui/CollectionsController.h"
#include "ui/FileListModel.h"
#include "ui/FolderSizes.h"
#include "ui/FolderTreeModel.h"
#include "ui/PickList.h"
#include "ui/PropertiesDialog.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"

using namespace tw;
using namespace tw::test;

namespace {

// Runs `step` on the next modal window of type T that shows, once. The
// destructor gives up waiting, so that a window that never showed cannot
// catch one of a later case.
template <class T>
class TWhenShown {
 public:
  // Polls every 5 ms, because the modal dialog runs its own event loop and the test cannot act on
  // it until that loop is running.
  explicit TWhenShown(std::function<void(T*)> step) : timer_(new QTimer) {
    timer_->setInterval(5);
    // The timer lives in the unique_ptr, so destroying this object deletes the timer and stops the
    // polling.
    QObject::connect(timer_.get(), &QTimer::timeout, [this, step] {
      auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
      // Other modal windows, or one that is not yet visible, are skipped until a later tick.
      if (!window || !window->isVisible()) return;
      // The timer stops before the step runs. A step that opens another modal dialog starts a
      // nested event loop, and without this the timer would fire into the same window again.
      timer_->stop();
      // Shown is set before the step, so it is true even when a check inside the step fails.
      Shown = true;
      step(window);
      // A step that failed half way leaves its window open: close it.
      if (window->isVisible()) window->reject();
    });
    timer_->start();
  }
  // Tests assert this so that a dialog that never opened fails loudly instead of passing with no
  // checks.
  bool Shown = false;

 private:
  std::unique_ptr<QTimer> timer_;
};

// Adds a volume as a top-level folder record, with no parent, and returns its tree node.
TFolderNode* Volume(TLibObj& lib, const std::string& name, const std::string& source) {
  auto v = std::make_unique<TLibFolder>();
  v->Name = name;
  v->SourcePath = source;
  return lib.AddFolderRecord(nullptr, std::move(v));
}

// A folder takes two records: an entry in the parent's item list, which carries the entry size
// (100 for arc.zip), and a folder node of the same name under the parent.
TFolderNode* Folder(TLibObj& lib, TFolderNode* parent, const std::string& name, int64_t entrySize = 0) {
  auto entry = std::make_unique<TLibFolderItem>();
  entry->Name = name;
  entry->IsFolder = true;
  entry->Size = entrySize;
  lib.AddItem(parent->Data(), std::move(entry));
  auto f = std::make_unique<TLibFolder>();
  f->Name = name;
  f->IsFolder = 1;
  return lib.AddFolderRecord(parent, std::move(f));
}

// Adds a file entry to the folder's items, with optional comments, "name=value" tags and category,
// and returns the stored item.
TLibFolderItem* File(TLibObj& lib, TFolderNode* folder, const std::string& name, int64_t size,
                     const std::string& comments = {}, std::vector<std::string> tags = {},
                     const std::string& category = {}) {
  auto item = std::make_unique<TLibFolderItem>();
  item->Name = name;
  item->Size = size;
  item->Comments = comments;
  item->Category = category;
  item->TagInfo.Tags = std::move(tags);
  return lib.AddItem(folder->Data(), std::move(item));
}

// "Disc B" with z.txt (7 bytes); "Disc M" with the archive arc.zip (100
// bytes, members of 30 and 40), x.txt (5) and the folder music: a.mp3 (1,
// comments A, tags Artist X, Album P, Mood calm), b.mp3 (2, comments B,
// Artist X, Album Q), c.txt (3) and the folder deep with d.txt (4,
// category Old). The tag list captions Album, Artist and Genre; Mood has
// no caption.
void AddSample(TWindowFixture& f) {
  // The volumes are added in the order Disc B, Disc M, which is the tree order that the rename
  // test starts from.
  TLibObj& lib = f.window->Library();
  File(lib, Volume(lib, "Disc B", "/media/b/"), "z.txt", 7);
  TFolderNode* discM = Volume(lib, "Disc M", "/media/m/");
  TFolderNode* archive = Folder(lib, discM, "arc.zip", 100);
  File(lib, archive, "m1.txt", 30);
  File(lib, archive, "m2.txt", 40);
  TFolderNode* music = Folder(lib, discM, "music");
  File(lib, music, "a.mp3", 1, "A", {"Artist=X", "Album=P", "Mood=calm"});
  File(lib, music, "b.mp3", 2, "B", {"Artist=X", "Album=Q"});
  File(lib, music, "c.txt", 3);
  File(lib, Folder(lib, music, "deep"), "d.txt", 4, {}, {}, "Old");
  File(lib, discM, "x.txt", 5);
  // Modified is cleared after building, so tests only see changes made by the dialog.
  lib.Modified = false;
  // The tag list is replaced, so the pick list offers exactly Album, Artist and Genre.
  f.g->Lists.TagsList.Clear();
  for (const char* line : {"Album=Album", "Artist=Artist", "Genre=Genre"}) f.g->Lists.TagsList.Add(line);
  // SizeUnit is fixed, so the size texts compared later have the same form in every case.
  f.g->Options.SizeUnit = 0;
}

// Matches each '/'-separated caption against the children of the node found so far, starting with
// the volumes.
TFolderNode* Node(TLibObj& lib, const QString& path) {
  TFolderNode* node = nullptr;
  for (const QString& caption : path.split('/')) {
    TFolderNode* next = nullptr;
    const int count = node ? node->Count() : lib.Folders.TopCount();
    for (int i = 0; i < count && !next; ++i) {
      TFolderNode* child = node ? node->Item(i) : lib.Folders.Top(i);
      if (Q(child->Text) == caption) next = child;
    }
    node = next;
  }
  return node;
}

// The last part of the path is looked up among the items of the node before it. "Disc M/music"
// therefore gives the music folder's entry inside Disc M, not the folder node.
TLibFolderItem* Entry(TLibObj& lib, const QString& path) {
  const int slash = path.lastIndexOf('/');
  TFolderNode* node = Node(lib, path.left(slash));
  return node ? node->Data()->Items.FindExact(S(path.mid(slash + 1))) : nullptr;
}

// Selects the rows of these names in the file list; the first is current.
void SelectRows(TMainWindow& w, const QStringList& names) {
  // Rows are matched by the text in column 0, so names must be unique in the current folder.
  QItemSelectionModel* selection = Part<QTreeView>(w, "lvDetails")->selectionModel();
  selection->clearSelection();
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  QModelIndex first;
  for (const QString& name : names)
    for (int row = 0; row < list->rowCount(); ++row)
      if (list->index(row, 0).data().toString() == name) {
        selection->select(list->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The first name that matched becomes the current row, in the order the names were given.
        if (!first.isValid()) first = list->index(row, 0);
      }
  // NoUpdate moves the current index without touching the selection just built.
  if (first.isValid()) selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

// Reads the properties grid as "caption=value" lines; a row without a value cell reads as an empty
// value.
QStringList Grid(const TfrmProperties* d) {
  QStringList lines;
  for (int row = 0; row < d->vle->rowCount(); ++row)
    lines << d->vle->item(row, 0)->text() + "=" + (d->vle->item(row, 1) ? d->vle->item(row, 1)->text() : QString());
  return lines;
}

QStringList Lines(const std::vector<std::string>& lines) {
  QStringList out;
  for (const std::string& line : lines) out << Q(line);
  return out;
}

// Gives an empty string when the list has no current row.
QString CurrentRowName(TMainWindow& w) {
  const QModelIndex current = Part<QTreeView>(w, "lvDetails")->selectionModel()->currentIndex();
  return current.isValid() ? current.siblingAtColumn(0).data().toString() : QString();
}

}  // namespace

// Each test builds a fresh main window fixture with the sample library, drives a command that
// opens the properties dialog, and answers the dialog through TWhenShown.
class PropertiesTest : public QObject {
  Q_OBJECT
 private slots:
  void EntryRules_data();
  void EntryRules();
  void FilePage_data();
  void FilePage();
  void TagsPage_data();
  void TagsPage();
  void UpdateSubitems_data();
  void UpdateSubitems();
  void VolumeRenameResortsTheVolumes();
  void SizesCountedInTheBackground();
  void ClosingStopsTheSizeWorkers_data();
  void ClosingStopsTheSizeWorkers();
};

// page is the tab the dialog opens on, or -1 when no dialog shows. nodeAfter is the tree node
// selected afterwards, and topEditable is whether the first three tabs are enabled.
void PropertiesTest::EntryRules_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("node");      // selected volume-tree node
  QTest::addColumn<QStringList>("rows");  // selected file-list rows
  QTest::addColumn<QString>("focus");     // "list", "tree" or ""
  QTest::addColumn<int>("page");          // -1: no dialog
  QTest::addColumn<QString>("nodeAfter");
  QTest::addColumn<bool>("topEditable");
  const int none = -1;
  QTest::newRow("volume menu on a folder") << "miVProperties" << "Disc M/music" << QStringList{} << "" << int(TfrmProperties::pgFolder) << "Disc M/music" << true;
  QTest::newRow("tree menu on a volume") << "pmTVProperties" << "Disc M" << QStringList{} << "" << int(TfrmProperties::pgVolume) << "Disc M" << true;
  QTest::newRow("tree rule without a node") << "miVProperties" << "" << QStringList{} << "" << none << "" << true;
  QTest::newRow("files menu on a file") << "miFProperties" << "Disc M/music" << QStringList{"c.txt"} << "" << int(TfrmProperties::pgFile) << "Disc M/music" << true;
  QTest::newRow("file rule without a row") << "pmLVProperties" << "Disc M/music" << QStringList{} << "" << none << "Disc M/music" << true;
  QTest::newRow("toolbar on a file") << "tbEdit" << "Disc M/music" << QStringList{"a.mp3"} << "" << int(TfrmProperties::pgFile) << "Disc M/music" << true;
  QTest::newRow("open on a folder row navigates") << "pmLVOpen" << "Disc M/music" << QStringList{"deep"} << "" << none << "Disc M/music/deep" << true;
  QTest::newRow("toolbar on a folder row navigates") << "tbEdit" << "Disc M/music" << QStringList{"deep"} << "" << none << "Disc M/music/deep" << true;
  QTest::newRow("Alt+Enter in the list on a folder row") << "Alt+Return" << "Disc M/music" << QStringList{"deep"} << "list" << int(TfrmProperties::pgFile) << "Disc M/music" << true;
  QTest::newRow("Alt+Enter in the tree") << "Alt+Return" << "Disc M/music" << QStringList{"deep"} << "tree" << int(TfrmProperties::pgFolder) << "Disc M/music" << true;
  QTest::newRow("library menu") << "miLProperties" << "Disc M" << QStringList{"x.txt"} << "" << int(TfrmProperties::pgLibrary) << "Disc M" << false;
  QTest::newRow("collection link to a file") << "link:x.txt" << "" << QStringList{} << "" << int(TfrmProperties::pgFile) << "Disc M" << true;
  QTest::newRow("collection link to a folder") << "link:music" << "" << QStringList{} << "" << int(TfrmProperties::pgFolder) << "Disc M/music" << true;
}

// Opens the dialog through one command and checks the tab it opens on, the selection afterwards,
// and that OK changes nothing when nothing was edited.
void PropertiesTest::EntryRules() {
  QFETCH(QString, command);
  QFETCH(QString, node);
  QFETCH(QStringList, rows);
  QFETCH(QString, focus);
  QFETCH(int, page);
  QFETCH(QString, nodeAfter);
  QFETCH(bool, topEditable);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(f);
  TLibObj& lib = w.Library();
  // The library is given a file name with an existing (empty) file on disk.
  lib.FileName = S(f.Path("lib.twl"));
  QFile(f.Path("lib.twl")).open(QIODevice::WriteOnly);
  // Link rows build a collection item linked to x.txt or to the music folder, select it in the
  // collections tree on tab 2, and then run miColProp. The dialog should open on the linked
  // target, and Disc M or music becomes the selected node.
  if (command.startsWith("link:")) {
    // A link dropped from the list or the tree, selected in the collections tree.
    TFolderNode* discM = Node(lib, "Disc M");
    auto item = std::make_unique<TLibColItem>("link");
    TLibColItem* link = item.get();
    TColNode* colNode = lib.AddCollectionRecord(nullptr, std::move(item));
    if (command == "link:x.txt") link->LinkTo(discM->Data(), Entry(lib, "Disc M/x.txt"), colNode);
    else link->LinkTo(Node(lib, "Disc M/music")->Data(), nullptr, colNode);
    w.Collections().Model()->SetLibrary(&lib);
    w.SelectTab(2);
    Part<QTreeView>(w, "tvCol")->selectionModel()->setCurrentIndex(w.Collections().Model()->IndexOf(colNode),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    command = "miColProp";
  } else {
    // An empty node name clears the tree selection, which is the case with no node.
    w.SelectFolderNode(node.isEmpty() ? nullptr : Node(lib, node));
    SelectRows(w, rows);
  }
  // The current row is remembered so that the file-page cases can check it is restored after OK.
  const QString currentBefore = CurrentRowName(w);
  if (focus == "list") w.ListView()->setFocus();
  if (focus == "tree") Part<QTreeView>(w, "tvNodes")->setFocus();

  int shownPage = -1;
  // Records whether each of the first three tabs is enabled.
  bool editable[3] = {};
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    shownPage = d->pcProperties->currentIndex();
    for (int p = 0; p < 3; ++p) editable[p] = d->pcProperties->widget(p)->isEnabled();
    // The file tab is enabled in every case that shows the dialog.
    QVERIFY(d->pcProperties->widget(TfrmProperties::pgFile)->isEnabled());
    d->OKBtn->click();
  });
  // Alt+Enter goes through the window's shortcut dispatch, so the widget that has focus decides
  // between the file and the folder tab.
  if (command.startsWith("Alt+")) QVERIFY(w.DispatchShortcut(QKeySequence(command)));
  else w.Command(command)->trigger();
  // Lets queued work from the command, such as navigating into a folder row, finish before the
  // checks.
  QApplication::processEvents();

  QCOMPARE(shownPage, page);
  // The selected node's path is compared in its stored form: "Disc M/music" becomes "Disc
  // M\music\".
  QCOMPARE(Q(w.SelectedFolderNode() ? w.SelectedFolderNode()->Data()->GetPath() : std::string()),
           nodeAfter.isEmpty() ? QString() : nodeAfter.replace('/', '\\') + "\\");
  // Cases where no dialog showed have nothing more to check.
  if (page < 0) return;
  for (bool e : editable) QCOMPARE(e, topEditable);
  // Nothing changed: the library stays unmodified; the row stays current.
  QVERIFY(!lib.Modified);
  if (page == TfrmProperties::pgFile && !currentBefore.isEmpty()) QCOMPARE(CurrentRowName(w), currentBefore);
  // Closing the dialog stores its position under this registry key.
  QVERIFY(f.g->Registry().RegKeyExists(RegKey("Pos\\frmProperties")));
}

// The rows are files in Disc M/music unless noted. "-" leaves a field as shown, and a "\n" in the
// comments routes them through the text editor. changed is the library's Modified flag afterwards.
void PropertiesTest::FilePage_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("category");  // "-": left as shown
  QTest::addColumn<QString>("comments");  // "-": left as shown; "\n" in it: through the text editor
  QTest::addColumn<QString>("shownComments");
  QTest::addColumn<QString>("shownPath");
  QTest::addColumn<QStringList>("categories");  // of the rows afterwards
  QTest::addColumn<QStringList>("commentsAfter");
  QTest::addColumn<bool>("changed");
  QTest::addColumn<bool>("library");  // through the library's properties: the list is not filled again
  QTest::newRow("comments A and B, OK untouched") << QStringList{"a.mp3", "b.mp3"} << "-" << "-" << ""
      << "Disc M\\music\\a.mp3; Disc M\\music\\b.mp3" << QStringList{"", ""} << QStringList{"A", "B"} << true << false;
  QTest::newRow("only the category of three files") << QStringList{"a.mp3", "b.mp3", "c.txt"} << "Jazz" << "-" << ""
      << "Disc M\\music\\a.mp3; Disc M\\music\\b.mp3; Disc M\\music\\c.txt" << QStringList{"Jazz", "Jazz", "Jazz"}
      << QStringList{"A", "B", ""} << true << false;
  QTest::newRow("library properties, a file's category") << QStringList{"c.txt"} << "Text" << "-" << ""
      << "Disc M\\music\\c.txt" << QStringList{"Text"} << QStringList{""} << true << true;
  QTest::newRow("one file, nothing differs") << QStringList{"a.mp3"} << "-" << "-" << "A" << "Disc M\\music\\a.mp3"
      << QStringList{""} << QStringList{"A"} << false << false;
  QTest::newRow("comments through the editor") << QStringList{"a.mp3"} << "-" << "one\ntwo" << "A"
      << "Disc M\\music\\a.mp3" << QStringList{""} << QStringList{"one\ntwo"} << true << false;
  QTest::newRow("a folder entry and its folder") << QStringList{"deep"} << "Deep" << "below" << ""
      << "Disc M\\music\\deep" << QStringList{"Deep"} << QStringList{"below"} << true << false;
}

void PropertiesTest::FilePage() {
  QFETCH(QStringList, rows);
  QFETCH(QString, category);
  QFETCH(QString, comments);
  QFETCH(QString, shownComments);
  QFETCH(QString, shownPath);
  QFETCH(QStringList, categories);
  QFETCH(QStringList, commentsAfter);
  QFETCH(bool, changed);
  QFETCH(bool, library);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  // The tester checks the list model's consistency through the refill or row updates that OK
  // causes.
  QAbstractItemModelTester tester(Part<QTreeView>(w, "lvDetails")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  AddSample(f);
  TLibObj& lib = w.Library();
  w.SelectFolderNode(Node(lib, "Disc M/music"));
  SelectRows(w, rows);

  QString editorTitle;
  QSignalSpy repainted(Part<QTreeView>(w, "lvDetails")->model(), &QAbstractItemModel::dataChanged);
  QSignalSpy refilled(Part<QTreeView>(w, "lvDetails")->model(), &QAbstractItemModel::modelReset);
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    // The library command opens on the library tab, so the test switches to the file tab before
    // checking it.
    QCOMPARE(d->pcProperties->currentIndex(), int(library ? TfrmProperties::pgLibrary : TfrmProperties::pgFile));
    d->pcProperties->setCurrentIndex(TfrmProperties::pgFile);
    QCOMPARE(d->filecom->text(), shownComments);
    QCOMPARE(d->filepath->text(), shownPath);
    // Several rows show as one caption joined by "; ", in the order they were selected.
    QCOMPARE(d->filecaption->text(), rows.join("; "));
    if (category != "-") d->filecat->setEditText(category);
    // Multi-line comments are entered through the editor opened by tbFileCom, answered by a
    // second, nested watcher.
    if (comments.contains('\n')) {
      TWhenShown<TTextEditor> editor([&](TTextEditor* e) {
        editorTitle = e->windowTitle();
        e->SetText(comments);
        e->accept();
      });
      d->findChild<QToolButton*>("tbFileCom")->click();
    } else if (comments != "-") {
      d->filecom->setText(comments);
    }
    d->OKBtn->click();
  });
  // The library row opens the dialog through the library menu rather than the list's menu.
  w.Command(library ? "miLProperties" : "pmLVProperties")->trigger();
  QVERIFY(answer.Shown);
  // The list is filled again, or its rows repaint what changed.
  if (library) QVERIFY(refilled.isEmpty() && !repainted.isEmpty());
  else QCOMPARE(refilled.count(), 1);

  // Each row is checked both in the library entry and in the category column of the list.
  for (int i = 0; i < rows.size(); ++i) {
    const TLibFolderItem* item = Entry(lib, "Disc M/music/" + rows[i]);
    QCOMPARE(Q(item->Category), categories[i]);
    QCOMPARE(Q(item->Comments), commentsAfter[i]);
    // The list shows what the entry holds now.
    const int row = static_cast<TFileListModel*>(Part<QTreeView>(w, "lvDetails")->model())->RowOf(item);
    QCOMPARE(Part<QTreeView>(w, "lvDetails")->model()->index(row, TFileListModel::ColCategory).data().toString(), categories[i]);
  }
  if (comments.contains('\n')) QCOMPARE(editorTitle, QString("Edit Comments - a.mp3"));
  // For the deep row, the folder node behind the entry is checked too.
  if (rows == QStringList{"deep"}) {
    // The folder the entry stands for takes the same fields.
    const TLibFolder* deep = Node(lib, "Disc M/music/deep")->Data();
    QCOMPARE(Q(deep->Category), categories[0]);
    QCOMPARE(Q(deep->Comments), commentsAfter[0]);
  }
  // The "nothing differs" row leaves Modified false, and every other row sets it.
  QCOMPARE(lib.Modified, changed);
  // The row that was current is current again.
  QCOMPARE(CurrentRowName(w), rows[0]);
}

void PropertiesTest::TagsPage_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QStringList>("shown");  // the grid: caption=value
  QTest::addColumn<QString>("edit");       // caption=value written into the grid
  QTest::addColumn<QString>("add");        // caption checked in the pick list
  QTest::addColumn<QStringList>("tagsA");  // a.mp3's tags afterwards
  QTest::addColumn<QStringList>("tagsB");
  QTest::addColumn<bool>("changed");
  const QStringList a{"Artist=X", "Album=P", "Mood=calm"}, b{"Artist=X", "Album=Q"};
  // Genre is added from the pick list but left empty, so it is not written; the edited Artist goes
  // to both files.
  QTest::newRow("common tag edited, empty new tag not written")
      << QStringList{"a.mp3", "b.mp3"} << QStringList{"Artist=X"} << "Artist=Y" << "Genre"
      << QStringList{"Artist=Y", "Album=P", "Mood=calm"} << QStringList{"Artist=Y", "Album=Q"} << true;
  QTest::newRow("new tag with a value") << QStringList{"b.mp3"} << QStringList{"Artist=X", "Album=Q"} << "Genre=Pop"
      << "Genre" << a << QStringList{"Artist=X", "Album=Q", "Genre=Pop"} << true;
  QTest::newRow("a tag without caption stays as it is") << QStringList{"a.mp3"}
      << QStringList{"Artist=X", "Album=P", "Mood=calm"} << "" << "" << a << b << false;
  QTest::newRow("a tag without caption edited") << QStringList{"a.mp3"}
      << QStringList{"Artist=X", "Album=P", "Mood=calm"} << "Mood=sad" << "" << QStringList{"Artist=X", "Album=P", "Mood=sad"} << b << true;
  // deep has no tags and comes first, so nothing is shared and the grid is empty, yet Modified is
  // still set.
  QTest::newRow("a row without tags first shares none") << QStringList{"deep", "a.mp3"} << QStringList{} << "" << ""
      << a << b << true;
}

void PropertiesTest::TagsPage() {
  QFETCH(QStringList, rows);
  QFETCH(QStringList, shown);
  QFETCH(QString, edit);
  QFETCH(QString, add);
  QFETCH(QStringList, tagsA);
  QFETCH(QStringList, tagsB);
  QFETCH(bool, changed);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(f);
  TLibObj& lib = w.Library();
  w.SelectFolderNode(Node(lib, "Disc M/music"));
  SelectRows(w, rows);
  QStringList grid;
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    // The grid is read before anything is edited, so it reflects what the selection shares.
    grid = Grid(d);
    d->pcProperties->setCurrentIndex(TfrmProperties::pgTags);
    if (!add.isEmpty()) {
      TWhenShown<TfrmPickList> pick([&](TfrmPickList* p) {
        // The pick list offers the three captions in the tag list: Album, Artist and Genre.
        QCOMPARE(p->clbKeys->count(), 3);
        for (int i = 0; i < p->clbKeys->count(); ++i)
          if (p->clbKeys->item(i)->text() == add) p->clbKeys->item(i)->setCheckState(Qt::Checked);
        p->accept();
      });
      d->findChild<QAction*>("tbAdd")->trigger();
      QVERIFY(pick.Shown);
    }
    if (!edit.isEmpty()) {
      // "Mood=sad" gives the key Mood and the value sad, written into the matching grid row.
      const QString key = edit.section('=', 0, 0);
      for (int row = 0; row < d->vle->rowCount(); ++row)
        if (d->vle->item(row, 0)->text() == key) d->vle->item(row, 1)->setText(edit.section('=', 1));
    }
    d->OKBtn->click();
  });
  w.Command("pmLVProperties")->trigger();
  QVERIFY(answer.Shown);
  QCOMPARE(grid, shown);
  QCOMPARE(Lines(Entry(lib, "Disc M/music/a.mp3")->TagInfo.Tags), tagsA);
  QCOMPARE(Lines(Entry(lib, "Disc M/music/b.mp3")->TagInfo.Tags), tagsB);
  QCOMPARE(lib.Modified, changed);
}

// d.txt starts with the category Old and c.txt with none. Overwrite replaces Old with Rock, update
// alone only fills c.txt, and without update only the music folder changes.
void PropertiesTest::UpdateSubitems_data() {
  QTest::addColumn<bool>("update");
  QTest::addColumn<bool>("overwrite");
  QTest::addColumn<QString>("deepFile");   // d.txt's category afterwards
  QTest::addColumn<QString>("emptyFile");  // c.txt's
  QTest::addColumn<QString>("deepFolder");
  QTest::newRow("update and overwrite") << true << true << "Rock" << "Rock" << "Rock";
  QTest::newRow("update fills empty ones") << true << false << "Old" << "Rock" << "Rock";
  QTest::newRow("no update") << false << false << "Old" << "" << "";
}

void PropertiesTest::UpdateSubitems() {
  QFETCH(bool, update);
  QFETCH(bool, overwrite);
  QFETCH(QString, deepFile);
  QFETCH(QString, emptyFile);
  QFETCH(QString, deepFolder);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(f);
  TLibObj& lib = w.Library();
  w.SelectFolderNode(Node(lib, "Disc M/music"));
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    QCOMPARE(d->pcProperties->currentIndex(), int(TfrmProperties::pgFolder));
    // The folder tab's path field shows the parent volume's path, "Disc M\".
    QCOMPARE(d->catpath->text(), QString("Disc M\\"));
    d->cb_rec_fol->setChecked(update);
    // Overwrite is enabled only while update is checked.
    QCOMPARE(d->cb_rec_folow->isEnabled(), update);
    d->cb_rec_folow->setChecked(overwrite);
    d->catcat->setEditText("Rock");
    d->OKBtn->click();
  });
  w.TreeProperties();
  QVERIFY(answer.Shown);
  QCOMPARE(Q(Node(lib, "Disc M/music")->Data()->Category), QString("Rock"));
  // The parent's entry for the folder takes the new category too.
  QCOMPARE(Q(Entry(lib, "Disc M/music")->Category), QString("Rock"));
  QCOMPARE(Q(Entry(lib, "Disc M/music/deep/d.txt")->Category), deepFile);
  QCOMPARE(Q(Entry(lib, "Disc M/music/c.txt")->Category), emptyFile);
  QCOMPARE(Q(Node(lib, "Disc M/music/deep")->Data()->Category), deepFolder);
  // The folder's comments are empty, and update with overwrite copies that empty text too, which
  // clears a.mp3's "A".
  QCOMPARE(Q(Entry(lib, "Disc M/music/a.mp3")->Comments), QString(update && overwrite ? "" : "A"));
  QVERIFY(lib.Modified);
  // The boxes keep their state for the next showing.
  TWhenShown<TfrmProperties> again([&](TfrmProperties* d) {
    QCOMPARE(d->cb_rec_fol->isChecked(), update);
    QCOMPARE(d->cb_rec_folow->isChecked(), overwrite);
    QCOMPARE(d->cb_rec_folow->isEnabled(), update);
    QCOMPARE(d->catcat->currentText(), QString("Rock"));
    d->CancelBtn->click();
  });
  w.TreeProperties();
  QVERIFY(again.Shown);
}

// Volume sorting is off in the options, yet renaming Disc M to Disc A must still move it ahead of
// Disc B in the tree.
void PropertiesTest::VolumeRenameResortsTheVolumes() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvNodes")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  AddSample(f);
  TLibObj& lib = w.Library();
  f.g->Options.SortVolumes = false;
  TFolderNode* discM = Node(lib, "Disc M");
  w.SelectFolderNode(discM);
  // The workers are still counting when OK writes: it waits for them.
  w.PropertiesDialog().Sizes().AfterHandOver = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    QCOMPARE(d->pcProperties->currentIndex(), int(TfrmProperties::pgVolume));
    QCOMPARE(d->volDrive->text(), QString("/media/m/"));
    QVERIFY(d->volDrive->isReadOnly());
    // The drive field is read-only until tbEditDrive is checked.
    d->tbEditDrive->setChecked(true);
    QVERIFY(!d->volDrive->isReadOnly());
    d->volCaption->setText("Disc A");
    d->volLoc->setEditText("Shelf 2");
    // The size workers are still running when OK is clicked, because each hand-over sleeps 150 ms.
    QVERIFY(d->RunningSizeWorkers() > 0);
    d->OKBtn->click();
    // OK returns only after every worker has been joined.
    QCOMPARE(d->RunningSizeWorkers(), 0);
  });
  w.TreeProperties();
  QVERIFY(answer.Shown);
  QAbstractItemModel* tree = Part<QTreeView>(w, "tvNodes")->model();
  QCOMPARE(tree->index(0, 0).data().toString(), QString("Disc A"));
  QCOMPARE(tree->index(1, 0).data().toString(), QString("Disc B"));
  QCOMPARE(discM->Data()->Name, std::string("Disc A"));
  QCOMPARE(discM->Data()->Location, std::string("Shelf 2"));
  // The selection stays on the same node object after the re-sort.
  QCOMPARE(w.SelectedFolderNode(), discM);
  // The status bar shows the new location.
  QCOMPARE(Part<TBar>(w, "sb_loc")->Text(0), QString("Shelf 2"));
  QVERIFY(lib.Modified);
}

void PropertiesTest::SizesCountedInTheBackground() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(f);
  TLibObj& lib = w.Library();
  lib.FileName = S(f.Path("lib.twl"));
  {
    QFile file(f.Path("lib.twl"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1234, 'x'));
  }
  w.SelectFolderNode(Node(lib, "Disc M/music"));
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    // Archive members count, archive files and folder entries do not.
    QTRY_COMPARE(d->catSize->text(), QString("10"));
    // music holds 1 + 2 + 3 + 4 = 10 bytes. Disc M holds 30 + 40 + 5 + 10 = 85, and the library
    // holds 85 + 7 = 92. QTRY_COMPARE waits for the background counts.
    QTRY_COMPARE(d->volsize->text(), QString("85"));
    QTRY_COMPARE(d->infoFis->text(), QString("92"));
    QTRY_COMPARE(d->RunningSizeWorkers(), 0);
    QCOMPARE(d->libsize->text(), Q(FormatSize(0, 1234, f.g->TextFormat())));
    // The library has 2 volumes and 3 folders (arc.zip, music and deep). Its 8 files are z, m1,
    // m2, a, b, c, d and x.
    QCOMPARE(d->infoV->text(), QString("2"));
    QCOMPARE(d->infoF->text(), QString("3"));
    QCOMPARE(d->infoFi->text(), QString("8"));
    // Refresh counts again, the byte count stays.
    TFolderNode* discB = Node(lib, "Disc B");
    // One more file in Disc B brings the file count to 9, while the 92 bytes shown are not counted
    // again.
    File(lib, discB, "new.txt", 1);
    d->btnRefresh->click();
    QCOMPARE(d->infoFi->text(), QString("9"));
    QCOMPARE(d->infoFis->text(), QString("92"));
    d->CancelBtn->click();
  });
  w.TreeProperties();
  QVERIFY(answer.Shown);
}

// All three ways of closing must stop the workers.
void PropertiesTest::ClosingStopsTheSizeWorkers_data() {
  QTest::addColumn<QString>("close");
  QTest::newRow("OK") << "ok";
  QTest::newRow("Cancel") << "cancel";
  QTest::newRow("window closed") << "close";
}

void PropertiesTest::ClosingStopsTheSizeWorkers() {
  QFETCH(QString, close);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(f);
  TLibObj& lib = w.Library();
  lib.FileName = S(f.Path("lib.twl"));
  // The library is given a file name with an existing (empty) file on disk.
  QFile(f.Path("lib.twl")).open(QIODevice::WriteOnly);
  w.SelectFolderNode(Node(lib, "Disc M/music"));
  TfrmProperties& dialog = w.PropertiesDialog();
  // Each hand-over keeps its worker a good while: they count when the
  // dialog closes.
  dialog.Sizes().AfterHandOver = [] { std::this_thread::sleep_for(std::chrono::milliseconds(150)); };
  int runningWhenClosed = 0;
  TWhenShown<TfrmProperties> answer([&](TfrmProperties* d) {
    // The running count at close proves the workers were still counting.
    runningWhenClosed = d->RunningSizeWorkers();
    d->catcat->setEditText("Counted");
    if (close == "ok") d->OKBtn->click();
    else if (close == "cancel") d->CancelBtn->click();
    else d->close();
  });
  w.TreeProperties();
  QVERIFY(answer.Shown);
  QVERIFY(runningWhenClosed > 0);
  QCOMPARE(dialog.RunningSizeWorkers(), 0);
  // Only OK writes the edited category; Cancel and closing the window leave it empty.
  QCOMPARE(Q(Node(lib, "Disc M/music")->Data()->Category), QString(close == "ok" ? "Counted" : ""));
  // A folder size still counting when the dialog closed is not shown later.
  const QString shown = dialog.catSize->text();
  // The 100 ms wait gives a late worker result time to arrive, and the text must stay the same.
  QTest::qWait(100);
  QCOMPARE(dialog.catSize->text(), shown);
}

// Creates the application and runs every test slot; the .moc include is needed because Q_OBJECT is
// declared in this .cpp file.
QTEST_MAIN(PropertiesTest)
#include "PropertiesTest.moc"
