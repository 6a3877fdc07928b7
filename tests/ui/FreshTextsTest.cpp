// Texts the window shows about records and results follow them: a rename,
// a language switched back, a new search, and sizes counted by the same
// rule in the file list's bar as under the volume tree.
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include "exchange/Search.h"
#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CollectionTreeModel.h"
#include "ui/CollectionsController.h"
#include "ui/ExchangeController.h"
#include "ui/MainWindow.h"
#include "ui/SearchWindow.h"
#include "ui/Text.h"

using namespace tw;
using namespace tw::test;

namespace tw::test {

class FreshTextsTest : public QObject {
  Q_OBJECT
 private slots:
  void TextsFollowWhatTheyShow_data();
  void TextsFollowWhatTheyShow();
  void ListBarCountsArchivesByTheirMembers();
};

namespace {

// "Rock" with music/song.mp3 and a link to the volume in a collection
// "Shelf", both shown in the window.
void AddSample(TMainWindow& w) {
  TLibObj& lib = w.Library();
  TFolderNode* rock = Volume(lib, "Rock");
  TFolderNode* music = Folder(lib, rock, "music");
  File(lib, music, "song.mp3", 1500);
  File(lib, rock, "notes.txt", 20);
  lib.RecountTotals();
  TColNode* shelf = lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Shelf"));
  TColNode* link = lib.AddCollectionRecord(shelf, std::make_unique<TLibColItem>("link"));
  link->Data()->LinkTo(rock->Data(), nullptr, link);
  w.Collections().Model()->SetLibrary(&lib);
}

// Renames the selected volume in the tree as the user does: its editor,
// the new name, Enter.
void RenameInTree(TMainWindow& w, TFolderNode* volume, const QString& name) {
  w.SelectFolderNode(volume);
  Part<QTreeView>(w, "tvNodes")->edit(Part<QTreeView>(w, "tvNodes")->currentIndex());
  QApplication::processEvents();
  auto* editor = Part<QTreeView>(w, "tvNodes")->findChild<QLineEdit*>();
  QVERIFY(editor);
  editor->selectAll();
  QTest::keyClicks(editor, name);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
}

}  // namespace

void FreshTextsTest::TextsFollowWhatTheyShow_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("path label after a rename") << "path";
  QTest::newRow("results status after German and back") << "language";
  QTest::newRow("sort arrow after a new search") << "arrow";
  QTest::newRow("link caption in the results after a rename") << "link";
}

void FreshTextsTest::TextsFollowWhatTheyShow() {
  QFETCH(QString, change);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  AddSample(w);
  TFolderNode* rock = w.Library().Folders.Top(0);
  TfrmSearch& search = w.Exchange().SearchWindow();
  if (change != "path") search.ShowFind();
  const auto run = [&] {
    QVERIFY(search.StartSearch());
    f.Wait();
  };

  if (change == "path") {
    w.SelectFolderNode(rock);
    QVERIFY(Part<TBar>(w, "sb_fp")->Text(0).contains("Rock"));
    RenameInTree(w, rock, "Stone");
    QCOMPARE(rock->Data()->Name, std::string("Stone"));
    QTRY_COMPARE(Part<TBar>(w, "sb_fp")->Text(0), QString("[Stone]\\"));
  } else if (change == "language") {
    w.LoadLanguage();
    QAction* german = LanguageEntry(w, "Deutsch");
    QVERIFY(german);
    german->trigger();
    search.edSearch->setText("song");
    run();
    QCOMPARE(Part<TBar>(w, "sb_main")->Text(1), QString("Ergebnisse: 1"));
    w.Command("miLoadOriginalLanguage")->trigger();
    QApplication::processEvents();
    QCOMPARE(Part<TBar>(w, "sb_main")->Text(1), QString("Results: 1"));
  } else if (change == "arrow") {
    search.edSearch->setText("o");
    run();
    QHeaderView* header = search.slv->header();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(scSize) + 5, header->height() / 2));
    f.Wait();
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), int(scSize));
    search.edSearch->setText("s");
    run();
    QVERIFY(!header->isSortIndicatorShown());
  } else if (change == "link") {
    search.edSearch->setText("notes");
    run();
    search.pc->setCurrentWidget(search.pc->findChild<QWidget*>("ysCollections"));
    search.edcolCaption->setText("o");
    run();
    QCOMPARE(search.lvCol->model()->index(0, 0).data().toString(), QString("Rock"));
    RenameInTree(w, rock, "Stone");
    // The link took the volume's new name in the tree and in the results.
    const TColNode* link = w.Library().Collections.Top(0)->Item(0);
    QCOMPARE(link->Text, std::string("Stone"));
    QCOMPARE(search.lvCol->model()->index(0, 0).data().toString(), QString("Stone"));
    // A caption of the user's own is not the volume's to change.
    w.Collections().Model()->SetCaption(w.Library().Collections.Top(0)->Item(0), "My box");
    QCOMPARE(search.lvCol->model()->index(0, 0).data().toString(), QString("My box"));
    RenameInTree(w, rock, "Gravel");
    QCOMPARE(link->Text, std::string("My box"));
  }
}

// A folder holding a file and a listed ZIP: the list's bar counts the ZIP
// by its members, as the bar under the volume tree does, not by its packed
// bytes as well.
void FreshTextsTest::ListBarCountsArchivesByTheirMembers() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  TFolderNode* volume = Volume(lib, "Disc");
  TFolderNode* archives = Folder(lib, volume, "Archives");
  File(lib, archives, "readme.txt", 7);
  TFolderNode* zip = Folder(lib, archives, "pack.zip");
  archives->Data()->Items.FindExact("pack.zip")->Size = 600;
  File(lib, zip, "a.bin", 500);
  File(lib, zip, "b.bin", 700);
  lib.RecountTotals();
  w.SelectFolderNode(archives);
  QApplication::processEvents();
  const QString treeBar = Part<TBar>(w, "sb_tree")->Text(1), listBar = Part<TBar>(w, "sb")->Text(1);
  QVERIFY2(treeBar.contains("1207") || treeBar.contains("1 207") || treeBar.contains("1,207"), qPrintable(treeBar));
  QCOMPARE(listBar, treeBar);
}

}  // namespace tw::test

QTEST_MAIN(tw::test::FreshTextsTest)
#include "FreshTextsTest.moc"
