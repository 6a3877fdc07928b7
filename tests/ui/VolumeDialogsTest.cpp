// The volume dialogs end to end through the real window: adding a volume
// (and stopping one halfway), the duplicate-serial question, updating from
// the medium, and the word lists through the text editor.
#include <QStackedWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <thread>

#include "base/RegUtils.h"
#include "state/Commands.h"
#include "tests/ui/DialogDriver.h"
#include "tests/ui/WindowFixture.h"
#include "ui/AddVolumeDialog.h"
#include "ui/ExtensionEditor.h"
#include "ui/MainWindow.h"
#include "ui/Text.h"
#include "ui/TextEditor.h"
#include "ui/UpdateDialog.h"

using namespace tw;
using namespace tw::test;

namespace {

// Creates the parent folders first, because QFile does not create missing directories. A file that
// cannot be opened stops the whole run through qFatal rather than leaving a wrong tree behind.
// Opening WriteOnly truncates, so rewriting an existing file leaves exactly `size` bytes;
// UpdateShowsTheNewSizes uses this to grow c.txt from 7 to 1007 bytes.
void WriteFile(const QString& path, int size) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  file.write(QByteArray(size, 'x'));
}

// root/a.txt, root/b.txt, root/sub/c.txt, root/sub/deep/d.txt: 4 files of
// 26 bytes in all.
QString SmallTree(TWindowFixture& f, const QString& name) {
  // The sizes 3 + 5 + 7 + 11 add up to the 26 bytes the status bar shows. sub and sub/deep are the
  // two folder records, and a.txt, b.txt and sub are the three rows directly under the root.
  const QString root = f.Path(name);
  WriteFile(root + "/a.txt", 3);
  WriteFile(root + "/b.txt", 5);
  WriteFile(root + "/sub/c.txt", 7);
  WriteFile(root + "/sub/deep/d.txt", 11);
  return root;
}

// One medium at the fixture's folder ("MUSIC", serial) behind another one.
TMediaSource FakeMedia(TWindowFixture& f, const std::string& serial) {
  // The trailing slash makes the root match how the add dialog and the stored SourcePath write a
  // medium's root, and it keeps the prefix test below from matching a sibling folder. The
  // fixture's medium is the second of two drives, so picking it needs index 1. VolumeInfo answers
  // only paths that start with that root and gives an empty string for any other path. For
  // kVolumeSerial it returns the serial, and for any other query it returns the label "MUSIC". An
  // empty serial argument gives a medium with no serial.
  const std::string root = S(f.dir.path()) + "/";
  TMediaSource media;
  media.Drives = [root, serial] {
    return std::vector<TDriveInfo>{{"/media/other/", "OTHER", "00000001"}, {root, "MUSIC", serial}};
  };
  media.VolumeInfo = [root, serial](const std::string& path, int what) {
    if (path.compare(0, root.size(), root) != 0) return std::string();
    return what == kVolumeSerial ? serial : std::string("MUSIC");
  };
  return media;
}

// The add dialog's answer: the folder typed, then OK.
void AddThroughDialog(TWindowFixture& f, const QString& folder, const QString& title = {}) {
  // The handler is registered before Add, because Add shows the dialog. The title is typed only
  // when one is given, so the default leaves the dialog's own suggestion, such as the folder's
  // name.
  WhenShown<TAddVolumeDialog>([folder, title](TAddVolumeDialog* d) {
    Child<QLineEdit>(d, "edFolder")->setText(folder);
    if (!title.isEmpty()) Child<QLineEdit>(d, "edTitle")->setText(title);
    Child<QPushButton>(d, "OKBtn")->click();
  });
  f.window->Volumes().Add();
  f.Wait();
}

// Reads column 0 of every top-level row of the details list. Sorting makes the comparison
// independent of the view's current sort column.
QStringList ListNames(TMainWindow& w) {
  QStringList names;
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  for (int row = 0; row < list->rowCount(); ++row) names << list->index(row, 0).data().toString();
  names.sort();
  return names;
}

// The host's log is flushed first, so the messages pane holds every line written so far.
QString Log(TWindowFixture& f) {
  f.host.FlushLog();
  return Part<QPlainTextEdit>(*f.window, "msgs")->toPlainText();
}

// Counts what the folder records below `node` hold.
void CountRecords(TFolderNode* node, int& files, int& folders, int64_t& size) {
  // Files add their Size. Folders only add to the folder count, so their sizes are not counted
  // twice. Recursion follows the child nodes of the folder tree, not the items, and the counters
  // are only added to, so the caller must start them at zero.
  for (const auto& item : node->Data()->Items) {
    if (item->IsFolder) ++folders;
    else {
      ++files;
      size += item->Size;
    }
  }
  for (int i = 0; i < node->Count(); ++i) CountRecords(node->Item(i), files, folders, size);
}

// Rows of the volume tree below `index`, recursively.
int TreeRows(QAbstractItemModel* model, const QModelIndex& index) {
  // Counts every row below `index` but not the row itself. For the whole SmallTree volume that is
  // sub (1) plus deep (1) = 2.
  int rows = model->rowCount(index);
  for (int r = 0; r < model->rowCount(index); ++r) rows += TreeRows(model, model->index(r, 0, index));
  return rows;
}

int SubtreeNodes(TFolderNode* node) {
  // Counts the same way over folder nodes, excluding `node` itself, so it can be compared with
  // TreeRows to check that the view shows exactly the recorded folders.
  int count = node->Count();
  for (int i = 0; i < node->Count(); ++i) count += SubtreeNodes(node->Item(i));
  return count;
}

}  // namespace

// QtTest runs each private slot as a test in declaration order, and first calls its `_data` slot
// for the rows. This is why the declaration order below matters even where the definitions come in
// another order.
class VolumeDialogsTest : public QObject {
  Q_OBJECT
 private slots:
  void AddRecordsTreeListCountsAndRemembers_data();
  void AddRecordsTreeListCountsAndRemembers();
  void DrivePickerFillsFolderTitleSerial_data();
  void DrivePickerFillsFolderTitleSerial();
  void InsertNewVolumeAfterRepeatsUntilCancel();
  void StopHalfwayKeepsWhatWasRecorded();
  void DuplicateSerialQuestion_data();
  void DuplicateSerialQuestion();
  // Before UpdateFromTheMedium: its row without a dialog leaves a handler waiting.
  void FoldersOnlyIsTheLastChoiceOfOK_data();
  void FoldersOnlyIsTheLastChoiceOfOK();
  void UpdateShowsTheNewSizes();
  void UpdateFromTheMedium_data();
  void UpdateFromTheMedium();
  void AddStartsAtTheLastFolderElseHome_data();
  void AddStartsAtTheLastFolderElseHome();
  void CategoriesThroughTheTextEditor_data();
  void CategoriesThroughTheTextEditor();
  void OrganizeFavorites_data();
  void OrganizeFavorites();
  void HandlerListEditsTheProgramTable_data();
  void HandlerListEditsTheProgramTable();
};

void VolumeDialogsTest::AddRecordsTreeListCountsAndRemembers_data() {
  // levels 0 reads the whole tree and 1 reads only the top level. In "top level only", a.txt and
  // b.txt are the 2 files and sub is the 1 folder, with no folder records below the volume.
  // "folders only" keeps sub and deep (2 folders) and no files.
  QTest::addColumn<int>("levels");
  QTest::addColumn<bool>("foldersOnly");
  QTest::addColumn<QStringList>("rootRows");
  QTest::addColumn<int>("files");
  QTest::addColumn<int>("folders");
  QTest::addColumn<int>("nodes");  // folder records below the volume
  QTest::newRow("whole tree") << 0 << false << QStringList{"a.txt", "b.txt", "sub"} << 4 << 2 << 2;
  QTest::newRow("top level only") << 1 << false << QStringList{"a.txt", "b.txt", "sub"} << 2 << 1 << 0;
  QTest::newRow("folders only") << 0 << true << QStringList{"sub"} << 0 << 2 << 2;
}

void VolumeDialogsTest::AddRecordsTreeListCountsAndRemembers() {
  // One table row per walk setting. Every row checks the same volume from the records, the tree
  // view, the list, the counters, the collection link and the settings store.
  QFETCH(int, levels);
  QFETCH(bool, foldersOnly);
  QFETCH(QStringList, rootRows);
  QFETCH(int, files);
  QFETCH(int, folders);
  QFETCH(int, nodes);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  // A collection exists so the dialog's collection combo has an entry at index 1 to pick.
  lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Music"));
  const QString tree = SmallTree(f, "tree");
  // The medium is set on the dialog before Add shows it. An empty serial keeps the
  // duplicate-serial check out of this test.
  w.Volumes().AddDialog().Media = FakeMedia(f, "");

  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    Child<QLineEdit>(d, "edFolder")->setText(tree);
    Child<QSpinBox>(d, "edLevels")->setValue(levels);
    Child<QCheckBox>(d, "cbFoldersOnly")->setChecked(foldersOnly);
    Child<QComboBox>(d, "filecat")->setEditText("Audio");
    Child<QLineEdit>(d, "filecom")->setText("from the test");
    Child<QCheckBox>(d, "cbAddFiles")->setChecked(true);
    Child<QComboBox>(d, "volLoc")->setEditText("Shelf 9");
    Child<QComboBox>(d, "combo")->setCurrentIndex(1);
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();

  // The volume, titled with the folder's name, in the tree and selected.
  QCOMPARE(lib.Folders.TopCount(), 1);
  TFolderNode* volume = lib.Folders.Top(0);
  TLibFolder* v = volume->Data();
  QCOMPARE(Q(v->Name), QString("tree"));
  QCOMPARE(Q(v->SourcePath), tree + "/");
  QCOMPARE(Q(v->Location), QString("Shelf 9"));
  QCOMPARE(Q(v->Category), QString("Audio"));
  QAbstractItemModel* treeModel = Part<QTreeView>(w, "tvNodes")->model();
  QCOMPARE(treeModel->rowCount(), 1);
  QCOMPARE(treeModel->index(0, 0).data().toString(), QString("tree"));
  // The view and the records must agree with the expected node count.
  QCOMPARE(TreeRows(treeModel, treeModel->index(0, 0)), nodes);
  QCOMPARE(SubtreeNodes(volume), nodes);
  QCOMPARE(w.SelectedFolderNode(), volume);
  QCOMPARE(ListNames(w), rootRows);
  // Counts of the library and its bars.
  QCOMPARE(lib.FileCount, files);
  QCOMPARE(lib.FolderCount, folders);
  int counted = 0, countedFolders = 0;
  int64_t size = 0;
  // The counted folders are not compared here; only files and size are checked against the
  // library's totals.
  CountRecords(volume, counted, countedFolders, size);
  QCOMPARE(counted, files);
  QCOMPARE(lib.TotalSize, size);
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(0), QString("Volumes: 1"));
  QVERIFY(lib.Modified);
  QVERIFY(Log(f).contains("Added "));
  for (const auto& item : v->Items)
    QCOMPARE(Q(item->Category), item->IsFolder ? QString() : QString("Audio"));
  // The picked collection links to the volume under its title.
  TColNode* music = lib.Collections.Top(0);
  // The collection picked by index 1 received exactly one link.
  QCOMPARE(music->Count(), 1);
  QCOMPARE(music->Item(0)->Data()->Kind, static_cast<int32_t>(ckVolume));
  QCOMPARE(Q(music->Item(0)->Text), QString("tree"));
  QCOMPARE(v->ColNode, music->Item(0));
  QCOMPARE(f.g->Options.FoldersOnly, foldersOnly);

  // Remembered in the settings store ...
  TRegStore& store = f.g->Registry();
  // All of the dialog's choices are stored under the dialog's own name below the program's
  // settings root.
  const std::string key = std::string(kRegRoot) + "frmNewVolume";
  QCOMPARE(Q(store.ReadRegValue(key, "Folder", "")), tree);
  QCOMPARE(Q(store.ReadRegValue(key, "DefCat", "")), QString("Audio"));
  QCOMPARE(store.ReadRegValue(key, "Levels", -1), levels);
  QCOMPARE(store.ReadRegValue(key, "Add to files", false), true);
  // The collection choice is stored by its index in the combo, not by its name.
  QCOMPARE(store.ReadRegValue(key, "Collection", -1), 1);
  // ... and shown again; a folder typed before Cancel is kept as well.
  bool shown = false;
  // This time the handler only reads the fields the settings restored, then changes the folder and
  // cancels.
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    shown = true;
    QCOMPARE(Child<QLineEdit>(d, "edFolder")->text(), tree);
    QCOMPARE(Child<QLineEdit>(d, "edTitle")->text(), QString("tree"));
    QCOMPARE(Child<QComboBox>(d, "filecat")->currentText(), QString("Audio"));
    QCOMPARE(Child<QSpinBox>(d, "edLevels")->value(), levels);
    QCOMPARE(Child<QComboBox>(d, "combo")->currentIndex(), 1);
    Child<QLineEdit>(d, "edFolder")->setText(tree + "/sub");
    Child<QPushButton>(d, "CancelBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QVERIFY(shown);
  QCOMPARE(lib.Folders.TopCount(), 1);
  // Cancel adds no volume but still stores the folder typed.
  QCOMPARE(Q(store.ReadRegValue(key, "Folder", "")), tree + "/sub");
}

void VolumeDialogsTest::DrivePickerFillsFolderTitleSerial_data() {
  // With cbIncr checked, the title "CD 007" typed for the first volume is counted up to "CD 008"
  // when the dialog opens again. Picking a drive then keeps that title instead of the medium's
  // label.
  QTest::addColumn<bool>("increment");
  QTest::addColumn<QString>("shownTitle");   // "" stands for the folder's name
  QTest::addColumn<QString>("pickedTitle");
  QTest::newRow("label becomes the title") << false << QString() << QString("MUSIC");
  QTest::newRow("incremented title stays") << true << QString("CD 008") << QString("CD 008");
}

void VolumeDialogsTest::DrivePickerFillsFolderTitleSerial() {
  // The first add types a folder, so no drive is recorded (Drive stays -1). The second picks the
  // medium from the drive combo, and the title, folder and serial all follow from that pick.
  QFETCH(bool, increment);
  QFETCH(QString, shownTitle);
  QFETCH(QString, pickedTitle);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  const QString tree = SmallTree(f, "tree");
  // The serial makes the picked medium's serial field checkable.
  w.Volumes().AddDialog().Media = FakeMedia(f, "1234ABCD");
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    Child<QCheckBox>(d, "cbIncr")->setChecked(increment);
    Child<QLineEdit>(d, "edFolder")->setText(tree);
    Child<QLineEdit>(d, "edTitle")->setText("CD 007");
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QCOMPARE(w.Volumes().AddDialog().LastChoices()->Drive, -1);
  QCOMPARE(lib.Folders.TopCount(), 1);

  const QString medium = f.dir.path() + "/";
  bool shown = false;
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    shown = true;
    auto* title = Child<QLineEdit>(d, "edTitle");
    QCOMPARE(title->text(), shownTitle.isEmpty() ? QString("tree") : shownTitle);
    // Picking the medium: its root, its label unless titles count up, its serial.
    auto* drives = Child<QComboBox>(d, "cbDr");
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the signal
    // is emitted by hand to run the dialog's pick handling.
    drives->setCurrentIndex(1);
    emit drives->activated(1);
    QCOMPARE(Child<QLineEdit>(d, "edFolder")->text(), medium);
    QCOMPARE(title->text(), pickedTitle);
    QCOMPARE(Child<QLineEdit>(d, "edser")->text(), QString("1234ABCD"));
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QVERIFY(shown);
  // The whole medium: its place in the media list.
  QCOMPARE(w.Volumes().AddDialog().LastChoices()->Drive, 2);
  QCOMPARE(lib.Folders.TopCount(), 2);
  TLibFolder* added = w.SelectedFolderNode()->Data();
  QCOMPARE(Q(added->Name), pickedTitle);
  QCOMPARE(Q(added->SourcePath), medium);
  QCOMPARE(Q(added->Serial), QString("1234ABCD"));
}

void VolumeDialogsTest::InsertNewVolumeAfterRepeatsUntilCancel() {
  // With cbNew checked, the dialog opens again after each volume is added. Three handlers are
  // given in turn: two add a folder each, and the third cancels.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString first = SmallTree(f, "first");
  const QString second = SmallTree(f, "second");
  w.Volumes().AddDialog().Media = FakeMedia(f, "");
  int shown = 0;
  // The returned handler copies `folder` but shares `shown`, so every dialog opened adds to the
  // same count.
  const auto add = [&](const QString& folder) {
    return [&shown, folder](TAddVolumeDialog* d) {
      ++shown;
      Child<QCheckBox>(d, "cbNew")->setChecked(true);
      Child<QLineEdit>(d, "edFolder")->setText(folder);
      Child<QPushButton>(d, "OKBtn")->click();
    };
  };
  // Each OK opens the dialog again once its volume is in; Cancel ends.
  WhenShownInTurn<TAddVolumeDialog>({add(first), add(second), [&](TAddVolumeDialog* d) {
                                       ++shown;
                                       Child<QPushButton>(d, "CancelBtn")->click();
                                     }});
  w.Volumes().Add();
  // Waits until all three dialogs were shown. The short extra wait then shows that Cancel ended
  // the loop and no fourth dialog opened.
  QTRY_COMPARE(shown, 3);
  f.Wait();
  QTest::qWait(50);
  QCOMPARE(shown, 3);
  QVERIFY(!w.OperationRunning());
  TLibObj& lib = w.Library();
  QCOMPARE(lib.Folders.TopCount(), 2);
  // Titled with the folders' own names.
  QCOMPARE(Q(lib.Folders.Top(0)->Text), QFileInfo(first).fileName());
  QCOMPARE(Q(lib.Folders.Top(1)->Text), QFileInfo(second).fileName());
}

void VolumeDialogsTest::StopHalfwayKeepsWhatWasRecorded() {
  // A long walk is interrupted. The test checks that the views stay usable, that whatever was
  // recorded is kept and counted, and that folders left unread are marked.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  // The option to disable the views during long operations is on: a scan
  // apart from the library leaves them usable anyway.
  f.g->Options.DisableControls = true;
  // A small volume to browse while the big one is added.
  TAddVolumeRequest small;
  // This volume is added through the command directly, without a dialog, so it is complete before
  // the big walk starts.
  small.Folder = S(SmallTree(f, "small"));
  small.Title = "Small";
  AddVolumeCommand(*f.g, small);
  QCOMPARE(lib.Folders.TopCount(), 1);

  // 20 folders of 30 one-byte files make 600 files.
  constexpr int kFolders = 20, kFilesEach = 30;
  const QString big = f.Path("big");
  // With each read taking 3 ms, reading all 600 files takes at least about 1.8 s. That leaves time
  // to stop the walk while it is still running.
  for (int d = 0; d < kFolders; ++d)
    for (int i = 0; i < kFilesEach; ++i) WriteFile(QString("%1/d%2/f%3.mp3").arg(big).arg(d).arg(i), 1);
  // Each audio file takes its time to read.
  f.g->Handlers.Readers().push_back(
      {"MP3", [](const std::string&, TTagInfo&) { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }});

  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    Child<QLineEdit>(d, "edFolder")->setText(big);
    Child<QLineEdit>(d, "edTitle")->setText("Big");
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Add();
  // Add returns while the walk still runs, so the checks below see the window during the
  // operation.
  QVERIFY(w.OperationRunning());
  QTRY_VERIFY_WITH_TIMEOUT(Part<QWidget>(w, "infoPan")->isVisible(), 5000);
  // Adding is disabled while the walk runs, but the tree and the list stay enabled even with
  // DisableControls on.
  QVERIFY(!w.Command("miVAdd")->isEnabled());
  QVERIFY(Part<QTreeView>(w, "tvNodes")->isEnabled() && Part<QStackedWidget>(w, "lv")->isEnabled());
  // The other volumes stay browsable meanwhile; the new one is not there yet.
  w.SelectFolderNode(lib.Folders.Top(0));
  // The small volume's list shows while the big one is being read, and the tree still has only one
  // volume.
  QCOMPARE(ListNames(w), QStringList({"a.txt", "b.txt", "sub"}));
  QCOMPARE(Part<QTreeView>(w, "tvNodes")->model()->rowCount(), 1);
  // Stop once the walk shows entries of the big tree.
  QTRY_VERIFY_WITH_TIMEOUT(Part<TBar>(w, "sb_main")->Text(1).contains(big + "/d"), 5000);
  QTest::qWait(100);
  QVERIFY(w.OperationRunning());
  w.StopOperation();
  f.Wait();

  QCOMPARE(lib.Folders.TopCount(), 2);
  TFolderNode* volume = w.SelectedFolderNode();
  QVERIFY(volume);
  QCOMPARE(Q(volume->Text), QString("Big"));
  int files = 0, folders = 0;
  int64_t size = 0;
  CountRecords(volume, files, folders, size);
  // Some files were recorded, but fewer than the 600 on disk.
  QVERIFY2(files > 0 && files < kFolders * kFilesEach, qPrintable(QString::number(files)));
  // The library counts what its records hold; the tree shows every record.
  int allFiles = 0, allFolders = 0;
  int64_t allSize = 0;
  // The library totals are compared with the sum over every volume, the small one included.
  for (int i = 0; i < lib.Folders.TopCount(); ++i) CountRecords(lib.Folders.Top(i), allFiles, allFolders, allSize);
  QCOMPARE(lib.FileCount, allFiles);
  QCOMPARE(lib.FolderCount, allFolders);
  QCOMPARE(lib.TotalSize, allSize);
  QCOMPARE(lib.VolumeCount, 2);
  QAbstractItemModel* tree = Part<QTreeView>(w, "tvNodes")->model();
  // The volume's row in the tree is its index among the top-level nodes.
  const int row = volume->Index();
  QCOMPARE(TreeRows(tree, tree->index(row, 0)), SubtreeNodes(volume));
  const QString log = Log(f);
  QVERIFY(log.contains("Stopped by user."));
  QVERIFY(log.contains("Added "));
  QVERIFY(lib.Modified);
  QVERIFY(!w.OperationRunning());
  QVERIFY(w.Command("miVAdd")->isEnabled());
  QVERIFY(!Part<QWidget>(w, "infoPan")->isVisible());

  // The folders the walk never read do not pass for empty ones: the log
  // counts them, and the information panel of such a folder's row says so.
  QVERIFY2(log.contains("Stopped before "), qPrintable(log));
  // Picks the first top-level folder of the big volume that the walk left unread.
  QString unread;
  for (const auto& item : volume->Data()->Items)
    if (item->IsFolder && IsUnscanned(*item) && unread.isEmpty()) unread = Q(item->Name);
  QVERIFY(!unread.isEmpty());
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  QModelIndex unreadRow;
  // Finds that folder's row in the details list by name.
  for (int r = 0; r < list->rowCount(); ++r)
    if (list->index(r, 0).data().toString() == unread) unreadRow = list->index(r, 0);
  QVERIFY(unreadRow.isValid());
  // Scrolls first so that visualRect is a rectangle on screen, then clicks the row's centre to
  // select it, which fills the information table.
  Part<QTreeView>(w, "lvDetails")->scrollTo(unreadRow);
  QTest::mouseClick(Part<QTreeView>(w, "lvDetails")->viewport(), Qt::LeftButton, {}, Part<QTreeView>(w, "lvDetails")->visualRect(unreadRow).center());
  QCOMPARE(Part<QTableWidget>(w, "infovle")->rowCount(), 1);
  QCOMPARE(Part<QTableWidget>(w, "infovle")->item(0, 0)->text(), QString("Not read"));
  QVERIFY(Part<QTableWidget>(w, "infovle")->item(0, 1)->text().contains("update the volume"));
}

void VolumeDialogsTest::DuplicateSerialQuestion_data() {
  // checkSerial turns the question on. answer is the reply queued for it, questions is how many
  // questions are expected, and volumes is the count afterwards. In "not checked" the queued
  // answer is never used.
  QTest::addColumn<bool>("checkSerial");
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("questions");
  QTest::addColumn<int>("volumes");
  QTest::newRow("continue") << true << int(TMsgAnswer::Yes) << 1 << 2;
  QTest::newRow("decline") << true << int(TMsgAnswer::No) << 1 << 1;
  QTest::newRow("not checked") << false << int(TMsgAnswer::No) << 0 << 2;
}

void VolumeDialogsTest::DuplicateSerialQuestion() {
  // Both volumes are added from the same tree under the fake medium, so both get the serial
  // CAFE0001 and the second add meets the first's serial.
  QFETCH(bool, checkSerial);
  QFETCH(int, answer);
  QFETCH(int, questions);
  QFETCH(int, volumes);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  f.g->Options.CheckSerial = checkSerial;
  const QString tree = SmallTree(f, "tree");
  w.Volumes().AddDialog().Media = FakeMedia(f, "CAFE0001");
  AddThroughDialog(f, tree, "First");
  QCOMPARE(lib.Folders.TopCount(), 1);
  QVERIFY(f.Questions.empty());
  // Clearing the selection lets the selection afterwards show which volume the command ended on.
  w.SelectFolderNode(nullptr);

  // The queued answer is consumed by the duplicate-serial question.
  f.Answers.push_back(static_cast<TMsgAnswer>(answer));
  AddThroughDialog(f, tree, "Second");
  QCOMPARE(static_cast<int>(f.Questions.size()), questions);
  if (questions) {
    const QString question = Q(f.Questions[0].Text);
    QVERIFY2(question.contains("CAFE0001") && question.contains("First") && question.contains("Continue?"),
             qPrintable(question));
    QCOMPARE(f.Questions[0].Buttons, TMsgButtons::YesNo);
  }
  QCOMPARE(lib.Folders.TopCount(), volumes);
  if (volumes == 1) {
    // Declined: the volume met is selected and the command ends canceled.
    QCOMPARE(w.SelectedFolderNode(), lib.Folders.Top(0));
    QCOMPARE(f.Messages.size(), size_t(1));
    QCOMPARE(Q(f.Messages[0].first), QString("Operation Canceled"));
    QVERIFY(!w.OperationRunning());
  } else {
    QCOMPARE(Q(w.SelectedFolderNode()->Text), QString("Second"));
  }
}

void VolumeDialogsTest::UpdateFromTheMedium_data() {
  // focusTree: the update runs only when the volume tree has focus, so without focus no dialog
  // opens and nothing changes. real: re-read the medium. With real off, the rows stay as recorded
  // and only the default category is applied. deleteMissing: drop records whose files are gone.
  QTest::addColumn<bool>("focusTree");
  QTest::addColumn<bool>("real");
  QTest::addColumn<bool>("deleteMissing");
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QString>("keptCategory");
  QTest::newRow("delete not found") << true << true << true << QStringList{"keep.txt", "new.txt", "sub"} << "Audio";
  QTest::newRow("keep not found") << true << true << false << QStringList{"gone.txt", "keep.txt", "new.txt", "sub"}
                                  << "Audio";
  QTest::newRow("defaults only") << true << false << true << QStringList{"gone.txt", "keep.txt", "sub"} << "Audio";
  QTest::newRow("tree without focus") << false << true << true << QStringList{"gone.txt", "keep.txt", "sub"} << "";
}

void VolumeDialogsTest::UpdateFromTheMedium() {
  // The volume is recorded first. Then gone.txt is removed and new.txt written on disk, so the
  // update has one file to delete and one to add.
  QFETCH(bool, focusTree);
  QFETCH(bool, real);
  QFETCH(bool, deleteMissing);
  QFETCH(QStringList, rows);
  QFETCH(QString, keptCategory);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  const QString tree = f.Path("tree");
  WriteFile(tree + "/keep.txt", 4);
  WriteFile(tree + "/gone.txt", 6);
  WriteFile(tree + "/sub/x.txt", 8);
  TAddVolumeRequest request;
  request.Folder = S(tree);
  request.Title = "Disc";
  AddVolumeCommand(*f.g, request);
  // Cleared so that afterwards Modified shows only the update's effect.
  lib.Modified = false;
  QVERIFY(QFile::remove(tree + "/gone.txt"));
  WriteFile(tree + "/new.txt", 2);

  TFolderNode* volume = lib.Folders.Top(0);
  w.SelectTab(1);
  w.SelectFolderNode(volume);
  (focusTree ? static_cast<QWidget*>(Part<QTreeView>(w, "tvNodes")) : static_cast<QWidget*>(Part<QTreeView>(w, "lvDetails")))->setFocus();
  // Focus is set asynchronously, so the test waits until the chosen view really has it.
  QTRY_VERIFY(QApplication::focusWidget() == (focusTree ? static_cast<QWidget*>(Part<QTreeView>(w, "tvNodes")) : Part<QTreeView>(w, "lvDetails")));
  bool shown = false;
  WhenShown<TUpdateDialog>([&](TUpdateDialog* d) {
    shown = true;
    auto* folder = Child<QLineEdit>(d, "edFolder");
    QCOMPARE(folder->text(), tree + "/");
    // The medium is there: "Use Real Source" starts checked.
    QVERIFY(folder->isEnabled());
    // Unchecking "Use Real Source" disables the folder field.
    Child<QCheckBox>(d, "cbReal")->setChecked(real);
    QCOMPARE(folder->isEnabled(), real);
    Child<QCheckBox>(d, "cbDel")->setChecked(deleteMissing);
    Child<QComboBox>(d, "filecat")->setEditText("Audio");
    Child<QCheckBox>(d, "cbAddFiles")->setChecked(true);
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Update();
  f.Wait();
  // The dialog opens only when the tree has focus.
  QCOMPARE(shown, focusTree);

  QCOMPARE(w.SelectedFolderNode(), volume);
  QCOMPARE(ListNames(w), rows);
  QStringList recorded;
  for (const auto& item : volume->Data()->Items) recorded << Q(item->Name);
  recorded.sort();
  QCOMPARE(recorded, rows);
  QCOMPARE(Q(volume->Data()->Items.Find("keep.txt")->Category), keptCategory);
  QCOMPARE(lib.Modified, focusTree);
  int files = 0, folders = 0;
  int64_t size = 0;
  CountRecords(volume, files, folders, size);
  // The file count is compared only when the update ran. In the other row the library was never
  // recounted after the disk change.
  if (focusTree) QCOMPARE(lib.FileCount, files);
  if (focusTree && real) QCOMPARE(Q(volume->Data()->Items.Find("new.txt")->Category), QString("Audio"));
  // One deletion (gone.txt) is logged only when the medium is re-read and missing files are
  // deleted.
  QCOMPARE(Log(f).contains("Deleted: 1 files"), focusTree && real && deleteMissing);
  // After the update, focus goes back to the tree.
  if (focusTree) QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Part<QTreeView>(w, "tvNodes")));
}

void VolumeDialogsTest::FoldersOnlyIsTheLastChoiceOfOK_data() {
  // Each row runs either the add or the update dialog and ends with OK or Cancel. A fresh add
  // dialog then shows what the option became.
  QTest::addColumn<bool>("update");
  QTest::addColumn<bool>("ok");
  QTest::newRow("add, OK") << false << true;
  QTest::newRow("add, Cancel") << false << false;
  QTest::newRow("update, OK") << true << true;
  QTest::newRow("update, Cancel") << true << false;
}

// The dialogs show the option and hand their choice back; only an OK makes
// it the option, which both dialogs then show.
void VolumeDialogsTest::FoldersOnlyIsTheLastChoiceOfOK() {
  // The option starts off, and each dialog must show it unchecked before the box is ticked.
  QFETCH(bool, update);
  QFETCH(bool, ok);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  const QString tree = SmallTree(f, "tree");
  w.Volumes().AddDialog().Media = FakeMedia(f, "");
  TAddVolumeRequest request;
  request.Folder = S(tree);
  request.Title = "Disc";
  AddVolumeCommand(*f.g, request);
  f.g->Options.FoldersOnly = false;

  const auto choose = [ok](QDialog* d) {
    auto* box = Child<QCheckBox>(d, "cbFoldersOnly");
    QVERIFY(!box->isChecked());
    box->setChecked(true);
    Child<QPushButton>(d, ok ? "OKBtn" : "CancelBtn")->click();
  };
  if (update) {
    // Update opens its dialog only while the tree has focus, as UpdateFromTheMedium shows.
    w.SelectTab(1);
    w.SelectFolderNode(lib.Folders.Top(0));
    Part<QTreeView>(w, "tvNodes")->setFocus();
    QTRY_VERIFY(QApplication::focusWidget() == Part<QTreeView>(w, "tvNodes"));
    WhenShown<TUpdateDialog>([&](TUpdateDialog* d) { choose(d); });
    w.Volumes().Update();
  } else {
    // tree/sub holds c.txt and the folder deep. Read with folders only, it records just deep,
    // which is the single item checked below.
    WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
      Child<QLineEdit>(d, "edFolder")->setText(tree + "/sub");
      choose(d);
    });
    w.Volumes().Add();
  }
  f.Wait();
  // Only OK turns the option on; Cancel leaves it off.
  QCOMPARE(f.g->Options.FoldersOnly, ok);
  // The walk followed the choice: no files where folders only were read.
  if (ok && !update) QCOMPARE(w.SelectedFolderNode()->Data()->Items.Count(), 1);

  bool shown = false;
  // A fresh add dialog shows the stored option, whichever dialog set it.
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    shown = true;
    QCOMPARE(Child<QCheckBox>(d, "cbFoldersOnly")->isChecked(), ok);
    Child<QPushButton>(d, "CancelBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QVERIFY(shown);
  QCOMPARE(f.g->Options.FoldersOnly, ok);
}

void VolumeDialogsTest::CategoriesThroughTheTextEditor_data() {
  // The OK row expects the list sorted without regard to case ("Jazz", "pop", "Rock"), with the
  // empty line dropped and "rock" dropped as a duplicate of the earlier "Rock".
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("accept");
  QTest::addColumn<QStringList>("result");
  QTest::newRow("OK sorts and drops duplicates") << "Rock\npop\nrock\n\nJazz" << true << QStringList{"Jazz", "pop", "Rock"};
  QTest::newRow("Cancel changes nothing") << "Rock\nJazz" << false << QStringList{"Old", "Older"};
}

void VolumeDialogsTest::CategoriesThroughTheTextEditor() {
  // The list starts as "Older", "Old", and the editor shows it sorted. The file path set here
  // appears in the window title, and the file is not written yet.
  QFETCH(QString, typed);
  QFETCH(bool, accept);
  QFETCH(QStringList, result);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  f.g->Lists.CategoriesFile = S(f.Path("lists/Categories.txt"));
  f.g->Lists.CategoriesList.Clear();
  f.g->Lists.CategoriesList.Add("Older");
  f.g->Lists.CategoriesList.Add("Old");
  QVERIFY(w.Command("miCategories")->isEnabled());
  QVERIFY(w.Command("tbCat")->isEnabled());
  bool shown = false;
  WhenShown<TTextEditor>([&](TTextEditor* d) {
    shown = true;
    QCOMPARE(d->objectName(), QString("frmTextEdit"));
    QCOMPARE(d->windowTitle(), "Categories - " + f.Path("lists/Categories.txt"));
    auto* memo = Child<QPlainTextEdit>(d, "Memo");
    QCOMPARE(memo->toPlainText(), QString("Old\nOlder"));
    memo->setPlainText(typed);
    Child<QPushButton>(d, accept ? "OKBtn" : "CancelBtn")->click();
  });
  // The handler runs while the editor is shown, before trigger returns, so `shown` can be checked
  // at once.
  w.Command("miCategories")->trigger();
  QVERIFY(shown);
  QStringList list;
  for (const std::string& c : f.g->Lists.CategoriesList) list << Q(c);
  QCOMPARE(list, result);
  // The file waits for the settings to be saved.
  QVERIFY(!QFileInfo::exists(f.Path("lists/Categories.txt")));
  // The editor keeps its placement.
  TPlacement placement;
  // The editor's placement is stored under Pos plus the editor's object name.
  QVERIFY(f.g->Registry().ReadPlacement(std::string(kRegRoot) + "Pos\\frmTextEdit", placement));
}

void VolumeDialogsTest::OrganizeFavorites_data() {
  // The favorites file does not exist yet, so opening the editor first asks whether to create it.
  QTest::addColumn<bool>("create");
  QTest::newRow("file created and edited") << true;
  QTest::newRow("creation declined") << false;
}

void VolumeDialogsTest::OrganizeFavorites() {
  // The queued answer either allows the file (OK) or declines it (Cancel). Declining opens no
  // editor and leaves the list at its one entry.
  QFETCH(bool, create);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString file = f.Path("favs/Favorites.txt");
  f.g->Lists.FavoritesFile = S(file);
  f.g->Lists.FavoritesList.Clear();
  f.g->Lists.FavoritesList.Add("Music=/lib/music.twl");
  f.Answers.push_back(create ? TMsgAnswer::OK : TMsgAnswer::Cancel);
  bool shown = false;
  WhenShown<TTextEditor>([&](TTextEditor* d) {
    shown = true;
    QCOMPARE(d->windowTitle(), "Favorites - " + file);
    auto* memo = Child<QPlainTextEdit>(d, "Memo");
    QCOMPARE(memo->toPlainText(), QString("Music=/lib/music.twl"));
    memo->setPlainText("Work=/lib/work.twl\nMusic=/lib/music.twl");
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Command("tbOrgFavorites")->trigger();
  QCOMPARE(f.QuestionTexts(), std::vector<std::string>{"Create Favorites File?"});
  QCOMPARE(shown, create);
  QCOMPARE(QFileInfo::exists(file), create);
  QStringList entries;
  // The first three actions of the favorites menu and any separators are skipped, so only the
  // favorite entries are compared.
  const QList<QAction*> actions = w.Menu("miFavorites")->actions();
  for (qsizetype i = 3; i < actions.size(); ++i)
    if (!actions[i]->isSeparator()) entries << actions[i]->text();
  if (!create) {
    QCOMPARE(f.g->Lists.FavoritesList.Count(), 1);
    return;
  }
  QFile written(file);
  QVERIFY(written.open(QIODevice::ReadOnly));
  // The file is written sorted by name, with CRLF line ends, although Work was typed first.
  QCOMPARE(written.readAll(), QByteArray("Music=/lib/music.twl\r\nWork=/lib/work.twl\r\n"));
  QCOMPARE(entries, QStringList({"Music", "Work"}));
}

void VolumeDialogsTest::HandlerListEditsTheProgramTable_data() {
  // Adding "mp3x" yields ".MP3X": a dot is added when missing and the text is upper-cased. The
  // list stays sorted (".OGA" before ".OGG"). Deleting row 0 of APE leaves ".MAC", and WAV's only
  // extension cannot be deleted.
  QTest::addColumn<QString>("handler");
  QTest::addColumn<QString>("typed");  // empty: Delete instead of Add
  QTest::addColumn<QString>("extensions");
  QTest::newRow("add without dot") << "MP3" << "mp3x" << ".MP3 .MP3X";
  QTest::newRow("add with dot") << "OGG" << ".oga" << ".OGA .OGG";
  QTest::newRow("delete one of several") << "APE" << "" << ".MAC";
  QTest::newRow("last one stays") << "WAV" << "" << ".WAV";
}

void VolumeDialogsTest::HandlerListEditsTheProgramTable() {
  // The view works directly on the program's handler table. Unticking a row switches its handler
  // off at once, without OK.
  QFETCH(QString, handler);
  QFETCH(QString, typed);
  QFETCH(QString, extensions);
  TWindowFixture f;
  THandlerList& handlers = f.g->Handlers;
  THandlerListView view(handlers, f.window.get());
  view.Fill();
  const QList<QTreeWidgetItem*> found = view.findItems(handler, Qt::MatchExactly, 0);
  QCOMPARE(found.size(), 1);
  QTreeWidgetItem* item = found.first();
  // The check box switches the handler of the program's table.
  QVERIFY(handlers.Find(S(handler))->Active);
  item->setCheckState(0, Qt::Unchecked);
  QVERIFY(!handlers.Find(S(handler))->Active);

  WhenShown<TExtensionEditor>([&](TExtensionEditor* d) {
    QCOMPARE(d->windowTitle(), Q(handlers.Find(S(handler))->Description));
    // An empty `typed` deletes the first extension. Otherwise the input dialog's handler is
    // registered before tbAdd opens it.
    if (typed.isEmpty()) {
      d->findChild<QListWidget*>("lb_FileExt")->setCurrentRow(0);
      d->findChild<QAction*>("tbDelete")->trigger();
    } else {
      WhenShown<QInputDialog>([&](QInputDialog* input) {
        QCOMPARE(input->labelText(), d->windowTitle());
        input->setTextValue(typed);
        input->accept();
      });
      d->findChild<QAction*>("tbAdd")->trigger();
    }
    Child<QPushButton>(d, "OKBtn")->click();
  });
  // EditRow returns after the editor closes. The table and the row's column 2 must then show the
  // same extensions.
  view.EditRow(view.indexOfTopLevelItem(item));
  QStringList list;
  for (const std::string& ext : handlers.Find(S(handler))->Extensions) list << Q(ext);
  QCOMPARE(list.join(' '), extensions);
  QCOMPARE(item->text(2), extensions);
}

// The sizes under the volume tree follow an update at once: the volume's
// and the changed folder's.
void VolumeDialogsTest::UpdateShowsTheNewSizes() {
  // SmallTree makes 26 bytes, and growing c.txt from 7 to 1007 bytes gives 26 - 7 + 1007 = 1026
  // for the volume. The sub folder goes to 1007 + 11 (deep/d.txt) = 1018. Sizes are written with a
  // space between thousands.
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  const QString tree = SmallTree(f, "tree");
  TAddVolumeRequest request;
  request.Folder = S(tree);
  request.Title = "Disc";
  AddVolumeCommand(*f.g, request);
  TFolderNode* volume = lib.Folders.Top(0);
  w.SelectTab(1);
  w.SelectFolderNode(volume);
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(1), QString("Size: 26"));
  WriteFile(tree + "/sub/c.txt", 1007);  // 7 bytes grow to 1 007

  // Update opens its dialog only while the tree has focus.
  Part<QTreeView>(w, "tvNodes")->setFocus();
  QTRY_VERIFY(QApplication::focusWidget() == Part<QTreeView>(w, "tvNodes"));
  WhenShown<TUpdateDialog>([](TUpdateDialog* d) {
    Child<QCheckBox>(d, "cbReal")->setChecked(true);
    Child<QPushButton>(d, "OKBtn")->click();
  });
  w.Volumes().Update();
  f.Wait();
  QCOMPARE(w.SelectedFolderNode(), volume);
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(1), QString("Size: 1 026"));
  // The folder path starts with the volume's title and uses backslashes between parts.
  TFolderNode* sub = lib.FindFolderNode(volume, "Disc\\sub\\");
  QVERIFY(sub);
  w.SelectFolderNode(sub);
  QCOMPARE(Part<TBar>(w, "sb_tree")->Text(1), QString("Size: 1 018"));
}

// The add dialog never offers the root of the file system unasked: it starts
// at the last folder used, else at home; a folder offers its own name as the
// title, the root of a labelled medium its label.
void VolumeDialogsTest::AddStartsAtTheLastFolderElseHome_data() {
  // Without an earlier add the dialog starts at home. After adding tree/sub/ it starts there, and
  // the title follows each folder typed.
  QTest::addColumn<bool>("usedBefore");
  QTest::newRow("first time: home") << false;
  QTest::newRow("then the last folder used") << true;
}

void VolumeDialogsTest::AddStartsAtTheLastFolderElseHome() {
  QFETCH(bool, usedBefore);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  const QString tree = SmallTree(f, "tree");
  w.Volumes().AddDialog().Media = FakeMedia(f, "");
  // That first add types no title, so the volume takes the folder's name "sub", as checked at the
  // end.
  if (usedBefore) AddThroughDialog(f, tree + "/sub/");
  const QString start = usedBefore ? tree + "/sub/" : QDir::homePath();
  bool shown = false;
  WhenShown<TAddVolumeDialog>([&](TAddVolumeDialog* d) {
    shown = true;
    auto* folder = Child<QLineEdit>(d, "edFolder");
    auto* title = Child<QLineEdit>(d, "edTitle");
    QCOMPARE(folder->text(), start);
    // For tree/sub/ the title is "sub", and for home it is the home folder's name.
    QCOMPARE(title->text(), QFileInfo(QDir(start).absolutePath()).fileName());
    folder->setText(tree + "/sub/deep");
    QCOMPARE(title->text(), QString("deep"));
    // The medium's root goes by its label.
    folder->setText(f.dir.path() + "/");
    QCOMPARE(title->text(), QString("MUSIC"));
    Child<QPushButton>(d, "CancelBtn")->click();
  });
  w.Volumes().Add();
  f.Wait();
  QVERIFY(shown);
  if (usedBefore) QCOMPARE(Q(w.Library().Folders.Top(0)->Data()->Name), QString("sub"));
}

// QTEST_MAIN creates the application object, which the widgets need, and runs every test slot.
QTEST_MAIN(VolumeDialogsTest)
#include "VolumeDialogsTest.moc"
