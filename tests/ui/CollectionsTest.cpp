// The collections tree end to end: links dropped from the volume tree and
// the file list, moves inside the tree, the context menu's commands, rename
// in place, memo items through the memo editor, and the other views and the
// collections tree following each other. A model tester watches the tree
// throughout.
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <clocale>
#include <functional>
#include <memory>
#include <unordered_set>

#include "tests/ui/LibraryBuilder.h"
#include "tests/ui/UrlRecorder.h"
#include "tests/ui/WindowFixture.h"
#include "ui/CollectionTreeModel.h"
#include "ui/CollectionsController.h"
#include "ui/FileListModel.h"
#include "ui/FolderTreeModel.h"
#include "ui/MemoEditor.h"
#include "ui/Text.h"

using namespace tw;
using namespace tw::test;

namespace {

// "Disc A" (location "Shelf 1") with the folders b, c and the archive
// a.zip and the files x.txt, y.mp3; "Disc B" with z.txt.
void AddSample(TLibObj& lib) {
  TFolderNode* discA = Volume(lib, "Disc A", "Shelf 1");
  File(lib, Folder(lib, discA, "b"), "inner.txt", 1);
  File(lib, Folder(lib, discA, "a.zip"), "member.txt", 2);
  Folder(lib, discA, "c");
  File(lib, discA, "x.txt", 10);
  File(lib, discA, "y.mp3", 20);
  File(lib, Volume(lib, "Disc B"), "z.txt", 5);
  lib.RecountTotals();
}

// Collection nodes from a shape such as "A(a1(x),a2),B".
void Build(TLibObj& lib, const QString& shape) {
  // Build reads the shape one character at a time: parent is the node new captions attach under
  // (null for top level), and last is the newest node, which becomes the parent at "(". For
  // "A(a1(x),a2),B", A is made at the first "(" and becomes the parent, a1 is made at the second
  // "(", x is made at the first ")" and the parent drops back to A, a2 is made at the next ")" and
  // the parent drops to top level, and B is made at the end.
  TColNode* parent = nullptr;
  TColNode* last = nullptr;
  QString caption;
  auto flush = [&] {
    // Back-to-back delimiters such as "),", and an empty shape, leave no caption, so they make no
    // node.
    if (caption.isEmpty()) return;
    last = lib.AddCollectionRecord(parent, std::make_unique<TLibColItem>(S(caption)));
    // The new record learns its node here; ExpectSoundLinks later checks that each record's Node
    // is the node that holds it.
    last->Data()->AttachNode(last);
    caption.clear();
  };
  for (QChar ch : shape) {
    if (ch == '(') {
      flush();
      parent = last;
    } else if (ch == ')') {
      // Shapes must be balanced: a ")" without an open "(" would take the parent of a null parent.
      flush();
      // After a group closes, its owner counts as the last node again, and the parent goes back up
      // one level.
      last = parent;
      parent = parent->Parent();
    } else if (ch == ',') {
      flush();
    } else {
      caption += ch;
    }
  }
  flush();
}

// The tree as the view's model shows it, in the notation of Build.
QString Shape(const QAbstractItemModel* model, const QModelIndex& parent = {}) {
  // Only column 0 is read, and a node is bracketed only when the model reports children, so an
  // empty collection prints as its bare caption, as Build writes it.
  QStringList parts;
  for (int row = 0; row < model->rowCount(parent); ++row) {
    const QModelIndex index = model->index(row, 0, parent);
    QString part = index.data().toString();
    if (model->rowCount(index) > 0) part += "(" + Shape(model, index) + ")";
    parts << part;
  }
  return parts.join(',');
}

// Walks every collection node in tree order and returns the first caption match, so with two links
// named x.txt this finds the earlier one; null when no caption matches.
TColNode* ColNode(TLibObj& lib, const QString& caption) {
  for (TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext())
    if (Q(n->Text) == caption) return n;
  return nullptr;
}

// Same first-match walk over the volume tree's nodes, used by both the drag helpers and the
// deletion checks.
TFolderNode* FolderNode(TLibObj& lib, const QString& caption) {
  for (TFolderNode* n = lib.Folders.GetFirstNode(); n; n = n->GetNext())
    if (Q(n->Text) == caption) return n;
  return nullptr;
}

// Selects collection nodes by caption; the last one is the current one.
void SelectCollections(TMainWindow& w, const QStringList& captions) {
  // Each setCurrentIndex adds its row to the selection and moves the current index, so the last
  // caption ends up current. An empty list leaves nothing selected.
  auto* model = w.Collections().Model();
  QItemSelectionModel* selection = Part<QTreeView>(w, "tvCol")->selectionModel();
  selection->clearSelection();
  for (const QString& caption : captions)
    selection->setCurrentIndex(model->IndexOf(ColNode(w.Library(), caption)),
                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QString SelectedCaption(TMainWindow& w) {
  TColNode* node = w.Collections().SelectedCollectionNode();
  return node ? Q(node->Text) : QString();
}

// Searches only the rows the list shows for the selected folder. It returns -1 when the name is
// absent, and index(-1, 0) is then an invalid index that selects nothing.
int ListRow(TMainWindow& w, const QString& name) {
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  for (int row = 0; row < list->rowCount(); ++row)
    if (list->index(row, 0).data().toString() == name) return row;
  return -1;
}

// What dragging these volume-tree nodes or file-list rows would carry: the
// nodes or rows are selected in this order, the first one current.
std::unique_ptr<QMimeData> DragFromTree(TMainWindow& w, const QStringList& captions) {
  // The payload is built straight from the model; no drag is performed. The selection made here
  // stays in the volume tree, and later steps use it on its own: LinkVolumeTreeSelection and
  // DeleteSelected both act on it.
  auto* tree = static_cast<TFolderTreeModel*>(Part<QTreeView>(w, "tvNodes")->model());
  QItemSelectionModel* selection = Part<QTreeView>(w, "tvNodes")->selectionModel();
  // The current node first: the tree keeps only its siblings selected.
  selection->setCurrentIndex(tree->IndexOf(FolderNode(w.Library(), captions.first())),
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  for (const QString& caption : captions.mid(1))
    selection->select(tree->IndexOf(FolderNode(w.Library(), caption)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // mimeData returns a new object that the caller owns, hence the unique_ptr. The indexes go in
  // the order the selection holds them.
  return std::unique_ptr<QMimeData>(tree->mimeData(selection->selectedIndexes()));
}

std::unique_ptr<QMimeData> DragFromList(TMainWindow& w, const QStringList& names) {
  // The list shows the entries of the selected folder, so the first top-level volume (Disc A in
  // the sample) is selected first. Only its entries can be dragged, and the rows stay selected for
  // a later DeleteSelected.
  w.SelectFolderNode(w.Library().Folders.Top(0));
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  QItemSelectionModel* selection = Part<QTreeView>(w, "lvDetails")->selectionModel();
  selection->clearSelection();
  for (const QString& name : names)
    selection->select(list->index(ListRow(w, name), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  return std::unique_ptr<QMimeData>(list->mimeData(selection->selectedIndexes()));
}

// Answers the memo editor once it shows: `fill` sets its fields, then OK
// or Cancel.
void AnswerMemo(TMainWindow& w, std::function<void(TfrmMemo&)> fill, bool ok) {
  // This must be armed before the command is triggered, because the checks right after trigger()
  // expect the editor to be answered already. It polls every 10 ms until the editor is visible,
  // and it never stops if the editor never shows. w is captured by reference and fill by value.
  QTimer::singleShot(10, [&w, fill, ok] {
    TfrmMemo* memo = w.Collections().MemoEditor();
    if (!memo || !memo->isVisible()) {
      AnswerMemo(w, fill, ok);  // not shown yet: look again
      return;
    }
    fill(*memo);
    if (ok) memo->accept();
    else memo->reject();
  });
}

void Activate(TMainWindow& w, QWidget* focus) {
  // Focus only lands in an active window. processEvents lets the focus change arrive before the
  // check.
  w.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&w));
  focus->setFocus();
  QApplication::processEvents();
  QCOMPARE(QApplication::focusWidget(), focus);
}

// Links point at live records only, and their targets link back.
void ExpectSoundLinks(TLibObj& lib) {
  // First pass collects the address of every folder record and every entry in the library. Any
  // link whose Folder or Item points elsewhere would point at a freed record.
  std::unordered_set<const void*> live;
  for (TFolderNode* n = lib.Folders.GetFirstNode(); n; n = n->GetNext()) {
    live.insert(n->Data());
    for (const auto& item : n->Data()->Items) live.insert(item.get());
  }
  for (TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext()) {
    const TLibColItem* c = n->Data();
    QVERIFY(!c->Folder || live.count(c->Folder));
    QVERIFY(!c->Item || live.count(c->Item));
    // Each collection record must name the node that holds it.
    QCOMPARE(c->Node, n);
  }
  // Reverse direction: a target with a back-link must be pointed to by that link. An entry holds a
  // single ColNode, so with two links to one entry only the one it names is checked from this
  // side.
  for (TFolderNode* n = lib.Folders.GetFirstNode(); n; n = n->GetNext()) {
    if (TColNode* col = n->Data()->ColNode) QCOMPARE(col->Data()->Folder, n->Data());
    for (const auto& item : n->Data()->Items)
      if (TColNode* col = item->ColNode) QCOMPARE(col->Data()->Item, item.get());
  }
}

}  // namespace

// QtTest runs the private slots in declaration order. Each slot ending in _data feeds its rows to
// the slot of the same name, which runs once per row.
class CollectionsTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void DropsMakeLinks_data();
  void DropsMakeLinks();
  void DropsWithForeignContentDoNothing();
  void MovesInsideTheTree_data();
  void MovesInsideTheTree();
  void Commands_data();
  void Commands();
  void RenameInPlaceSortsSiblings();
  void NewCollectionIsNamedAtOnce_data();
  void NewCollectionIsNamedAtOnce();
  void MemoItemsThroughTheMemoEditor();
  void OpenLinkFollowsTheItemsLink();
  void DeletedRecordsTakeTheirLinksAlong();
  void SelectionsFollowEachOther();
  void LoadedLinksShowAndFollow();
  void ANewLibraryEmptiesTheTree();
};

void CollectionsTest::initTestCase() {
  // Captions compare byte for byte here, whatever the machine's locale.
  std::setlocale(LC_COLLATE, "C");
}

void CollectionsTest::DropsMakeLinks_data() {
  // Each row drags from the volume tree or the file list onto the collections tree built from the
  // before shape.
  QTest::addColumn<QString>("source");  // "tree" or "list"
  QTest::addColumn<QStringList>("dragged");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("target");  // empty: the drop is on empty space
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("after");
  // One number per link, compared with each link's Kind as the tree walk meets them; memo items
  // are left out.
  QTest::addColumn<QList<int>>("kinds");  // of the links, in tree order
  // The folders are dragged in reverse order yet end up sorted under Box.
  QTest::newRow("two sibling folders onto an item")
      << "tree" << QStringList{"c", "b"} << "Box,Other" << "Box" << true << "Box(b,c),Other" << QList<int>{1, 1};
  // The old children b0 and d0 bracket the new captions: a.zip goes before b0 and c between them.
  // This shows that dropped links are placed by caption, not appended.
  QTest::newRow("folder and archive between older children")
      << "tree" << QStringList{"a.zip", "c"} << "Box(b0,d0)" << "Box" << true << "Box(a.zip,b0,c,d0)"
      << QList<int>{3, 1};
  // On an empty tree, a drop on empty space first makes a New Collection and puts the links under
  // it. The volumes come out sorted regardless of the drag order.
  QTest::newRow("volumes onto empty space of an empty tree")
      << "tree" << QStringList{"Disc B", "Disc A"} << "" << "" << true << "New Collection(Disc A,Disc B)"
      << QList<int>{0, 0};
  // Once the tree has items, empty space refuses the drop, and the tree is left unchanged.
  QTest::newRow("volume onto empty space of a tree")
      << "tree" << QStringList{"Disc A"} << "Box" << "" << false << "Box" << QList<int>{};
  QTest::newRow("files onto an empty tree")
      << "list" << QStringList{"y.mp3", "x.txt"} << "" << "" << true << "New Collection(x.txt,y.mp3)"
      << QList<int>{2, 2};
  QTest::newRow("folder and archive entries onto a sub-item")
      << "list" << QStringList{"b", "a.zip"} << "Box(Inner)" << "Inner" << true << "Box(Inner(a.zip,b))"
      << QList<int>{3, 1};
  QTest::newRow("file onto empty space of a tree")
      << "list" << QStringList{"x.txt"} << "Box" << "" << false << "Box" << QList<int>{};
}

void CollectionsTest::DropsMakeLinks() {
  QFETCH(QString, source);
  QFETCH(QStringList, dragged);
  QFETCH(QString, before);
  QFETCH(QString, target);
  QFETCH(bool, accepted);
  QFETCH(QString, after);
  QFETCH(QList<int>, kinds);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  // The tester watches every signal the model emits for the whole test, and in QtTest mode its
  // findings fail the test.
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  AddSample(lib);
  Build(lib, before);
  // Cleared after setup, so the later Modified check sees only what the drop did.
  lib.Modified = false;
  std::unique_ptr<QMimeData> mime = source == "tree" ? DragFromTree(w, dragged) : DragFromList(w, dragged);
  TCollectionTreeModel* model = w.Collections().Model();
  const QModelIndex onto = target.isEmpty() ? QModelIndex() : model->IndexOf(ColNode(lib, target));
  // Row and column -1 mean a drop onto the item itself, not between rows. The check and the drop
  // must agree, and a refused drop must change nothing.
  QCOMPARE(model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, onto), accepted);
  QCOMPARE(model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, onto), accepted);
  Part<QTreeView>(w, "tvCol")->expandAll();
  QCOMPARE(Shape(model), after);
  QCOMPARE(lib.Modified, accepted);
  if (!accepted) return;

  // Each link carries its target's kind, path and back-link.
  QList<int> linkKinds;
  // Build's items and the New Collection carry ckMemo, so only the dropped links reach the kinds
  // list. Without that, the expected counts could not match.
  for (TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext()) {
    const TLibColItem* c = n->Data();
    if (c->Kind == ckMemo) continue;
    linkKinds << c->Kind;
    // File links are checked against their entry and its item path. Every other kind is checked
    // against a folder record, whose name must also be the link's caption.
    if (c->Kind == ckFile) {
      QCOMPARE(c->Item->ColNode, n);
      QCOMPARE(c->Path, c->Item->GetItemPath());
    } else {
      QCOMPARE(c->Folder->ColNode, n);
      QCOMPARE(Q(c->Folder->Name), Q(c->Caption));
      QCOMPARE(c->Path, c->Folder->GetPath());
    }
  }
  QCOMPARE(linkKinds, kinds);
  // The target (the new top-level item on an empty tree) is selected.
  QCOMPARE(SelectedCaption(w), target.isEmpty() ? QString("New Collection") : target);
  // Of the dragged volume-tree nodes only the first stays selected.
  if (source == "tree") {
    QCOMPARE(w.SelectedFolderNodes().size(), size_t(1));
    QCOMPARE(Q(w.SelectedFolderNode()->Text), dragged.first());
  }
  // Pane 0 counts every collection node. The New Collection made by an empty-tree drop is
  // included.
  QCOMPARE(Part<TBar>(w, "sb_colL")->Text(0), QString("Items: %1").arg(lib.Collections.Count()));
}

void CollectionsTest::DropsWithForeignContentDoNothing() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  AddSample(lib);
  // A node freed since the drag began, and a number that is no pointer of
  // this library at all (another program's drag).
  std::unique_ptr<QMimeData> stale = DragFromTree(w, {"c"});
  Part<QTreeView>(w, "tvNodes")->selectionModel()->clearSelection();
  lib.DeleteFolderNode(FolderNode(lib, "c"));
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // The same bytes go under all three formats, so every decoder the drop might try meets them.
  out << quintptr(0x10) << quintptr(~quintptr(0));
  QMimeData foreign;
  foreign.setData(kFoldersMime, bytes);
  foreign.setData(kEntriesMime, bytes);
  foreign.setData(kCollectionsMime, bytes);
  TCollectionTreeModel* model = w.Collections().Model();
  // Both payloads are dropped on empty space of an empty tree, the one place a valid drag would be
  // accepted.
  for (QMimeData* mime : {stale.get(), &foreign}) {
    QVERIFY(!model->dropMimeData(mime, Qt::CopyAction, -1, -1, {}));
    QCOMPARE(model->rowCount(), 0);
  }
  // The library itself stays empty, not only the model's view of it.
  QCOMPARE(lib.Collections.Count(), size_t(0));

  // The tree refuses drags that come from outside the program's views.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Part<QTreeView>(w, "tvCol")->viewport(), &enter);
  QVERIFY(!enter.isAccepted());
}

void CollectionsTest::MovesInsideTheTree_data() {
  QTest::addColumn<QStringList>("selected");  // the last one is current
  QTest::addColumn<QString>("target");
  QTest::addColumn<bool>("moved");
  QTest::addColumn<QString>("after");
  // a1 takes its child x along and lands beside B's child b1.
  QTest::newRow("onto another item") << QStringList{"a1"} << "B" << true << "A(a2),B(a1(x),b1)";
  QTest::newRow("onto empty space") << QStringList{"a2"} << "" << true << "a2,A(a1(x)),B(b1)";
  // a1 and a2 are selected with a2 current, and only a2 moves.
  QTest::newRow("the focused one of several") << QStringList{"a1", "a2"} << "b1" << true << "A(a1(x)),B(b1(a2))";
  // A may not go under x, its own grandchild, and a refused move leaves every node in place.
  QTest::newRow("onto its own descendant") << QStringList{"A"} << "x" << false << "A(a1(x),a2),B(b1)";
  QTest::newRow("onto itself") << QStringList{"a1"} << "a1" << false << "A(a1(x),a2),B(b1)";
}

void CollectionsTest::MovesInsideTheTree() {
  QFETCH(QStringList, selected);
  QFETCH(QString, target);
  QFETCH(bool, moved);
  QFETCH(QString, after);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  Build(lib, "A(a1(x),a2),B(b1)");
  lib.Modified = false;
  SelectCollections(w, selected);
  TCollectionTreeModel* model = w.Collections().Model();
  // The payload comes from the tree's own selection, so dropping it back on the tree is a move.
  std::unique_ptr<QMimeData> mime(model->mimeData(Part<QTreeView>(w, "tvCol")->selectionModel()->selectedIndexes()));
  const QModelIndex onto = target.isEmpty() ? QModelIndex() : model->IndexOf(ColNode(lib, target));
  // Even with CopyAction, the nodes leave their old place; the after shapes have no duplicates.
  QCOMPARE(model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, onto), moved);
  QCOMPARE(lib.Modified, moved);
  // On a move onto an item, the view expands that item so the moved node shows.
  if (moved && onto.isValid()) QVERIFY(Part<QTreeView>(w, "tvCol")->isExpanded(onto));
  Part<QTreeView>(w, "tvCol")->expandAll();
  QCOMPARE(Shape(model), after);
  if (moved) {
    // The selection follows the current node to its new place.
    QCOMPARE(SelectedCaption(w), selected.last());
    // The moved subtree's levels follow its new place.
    for (TColNode* n = lib.Collections.GetFirstNode(); n; n = n->GetNext())
      QCOMPARE(n->Level(), n->Parent() ? n->Parent()->Level() + 1 : 0);
  }
}

void CollectionsTest::Commands_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QStringList>("selected");
  // Sets whether deletes ask first; the answers column is queued for those questions in order.
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QList<int>>("answers");
  QTest::addColumn<QString>("after");
  QTest::addColumn<QString>("selectedAfter");
  QTest::addColumn<QStringList>("questions");
  using A = TMsgAnswer;
  const QString start = "A(a1),B";
  QTest::newRow("new collection, nothing selected") << "miColAdd" << QStringList{} << true << QList<int>{}
                                                   << "A(a1),B,New Collection" << "New Collection" << QStringList{};
  // Beside a sub-item means under the same parent, A.
  QTest::newRow("new collection beside a sub-item") << "miColAdd" << QStringList{"a1"} << true << QList<int>{}
                                                    << "A(a1,New Collection),B" << "New Collection" << QStringList{};
  QTest::newRow("new sub collection") << "miColAddSub" << QStringList{"A"} << true << QList<int>{}
                                      << "A(a1,New Collection),B" << "New Collection" << QStringList{};
  // With nothing selected, a sub collection falls back to a new top-level one.
  QTest::newRow("new sub collection, nothing selected")
      << "miColAddSub" << QStringList{} << true << QList<int>{} << "A(a1),B,New Collection" << "New Collection"
      << QStringList{};
  QTest::newRow("delete confirmed") << "miColDel" << QStringList{"A"} << true << QList<int>{int(A::Yes)} << "B"
                                    << "" << QStringList{"Delete A"};
  // Refused: nothing changes, and A stays selected.
  QTest::newRow("delete refused") << "miColDel" << QStringList{"A"} << true << QList<int>{int(A::No)} << start
                                  << "A" << QStringList{"Delete A"};
  // With confirmation off, no question is asked and a1 goes at once.
  QTest::newRow("delete unasked") << "miColDel" << QStringList{"a1"} << false << QList<int>{} << "A,B" << ""
                                  << QStringList{};
  // A single question names every selected caption, joined by "; ".
  QTest::newRow("delete several") << "miColDel" << QStringList{"A", "B"} << true << QList<int>{int(A::Yes)} << ""
                                  << "" << QStringList{"Delete A; B"};
  // With nothing selected, nothing is asked and the tree is left as it was.
  QTest::newRow("delete, nothing selected")
      << "miColDel" << QStringList{} << true << QList<int>{} << start << "" << QStringList{};
  // The window's Delete runs here while the tree has the focus.
  QTest::newRow("window's delete") << "miVDelete" << QStringList{"B"} << true << QList<int>{int(A::Yes)} << "A(a1)"
                                   << "" << QStringList{"Delete B"};
}

void CollectionsTest::Commands() {
  QFETCH(QString, command);
  QFETCH(QStringList, selected);
  QFETCH(bool, confirm);
  QFETCH(QList<int>, answers);
  QFETCH(QString, after);
  QFETCH(QString, selectedAfter);
  QFETCH(QStringList, questions);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  const QString start = "A(a1),B";
  Build(lib, start);
  lib.Modified = false;
  f.g->Options.ConfirmDeleteCollection = confirm;
  for (int a : answers) f.Answers.push_back(static_cast<TMsgAnswer>(a));
  SelectCollections(w, selected);
  // The window-level Delete acts on the focused view, so the tree must have the focus first.
  if (command == "miVDelete") Activate(w, Part<QTreeView>(w, "tvCol"));
  w.Command(command)->trigger();
  Part<QTreeView>(w, "tvCol")->expandAll();
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), after);
  QCOMPARE(SelectedCaption(w), selectedAfter);
  QStringList asked;
  for (const std::string& text : f.QuestionTexts()) asked << Q(text);
  QCOMPARE(asked, questions);
  // Modified is set exactly when the shape changed, so a refused or empty delete leaves it clear.
  QCOMPARE(lib.Modified, after != start);
  // The model's top-level rows must stay in step with the library's top-level count after each
  // command.
  QCOMPARE(static_cast<size_t>(w.Collections().Model()->rowCount()), static_cast<size_t>(lib.Collections.TopCount()));
}

void CollectionsTest::RenameInPlaceSortsSiblings() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  Build(lib, "m(c,d),n");
  lib.Modified = false;
  // Expanded so d is visible and can be edited.
  Part<QTreeView>(w, "tvCol")->expandAll();
  SelectCollections(w, {"d"});
  Activate(w, Part<QTreeView>(w, "tvCol"));
  auto rename = [&](const QString& text, Qt::Key finish) {
    // F2 opens the line editor, which takes the focus; that is how the next line finds it.
    QTest::keyClick(Part<QTreeView>(w, "tvCol"), Qt::Key_F2);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    // Selecting all first makes the typed text replace the old caption.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, finish);
    // The editor commits after it has seen the key.
    QApplication::processEvents();
  };
  // Cancelled editing changes nothing.
  rename("zz", Qt::Key_Escape);
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("m(c,d),n"));
  QVERIFY(!lib.Modified);
  QVERIFY(w.isVisible());  // Escape in the editor does not close the window
  // A new caption takes its place among the siblings.
  rename("b", Qt::Key_Return);
  // d, renamed b, moves ahead of c among m's children.
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("m(b,c),n"));
  // The record's Caption changes as well as the node's text.
  QCOMPARE(ColNode(lib, "b")->Data()->Caption, std::string("b"));
  QVERIFY(lib.Modified);
  // The selection follows the renamed node to its new row.
  QCOMPARE(SelectedCaption(w), QString("b"));
  // Top-level nodes sort among themselves.
  SelectCollections(w, {"n"});
  // The menu command opens the same in-place editor as F2.
  w.Command("miColRen")->trigger();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  editor->setText("a");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("a,m(b,c)"));
}

void CollectionsTest::MemoItemsThroughTheMemoEditor() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  Build(lib, "A(m)");
  lib.Modified = false;
  SelectCollections(w, {"A"});
  // Cancelled: nothing is made.
  AnswerMemo(w, [](TfrmMemo& memo) { memo.edCaption->setText("lost"); }, false);
  w.Command("miColNewMemo")->trigger();
  QCOMPARE(lib.Collections.Count(), size_t(2));
  QVERIFY(!lib.Modified);

  // The editor starts empty, without a picture, offering the collection
  // pictures; what it holds on OK becomes the new item, the last child of
  // the selected node.
  bool clearedWhenShown = false;
  AnswerMemo(w, [&](TfrmMemo& memo) {
    // These fields are read in the callback, at the moment the editor shows, because later they
    // hold the text typed below.
    clearedWhenShown = memo.edCaption->text().isEmpty() && memo.ed_url->text().isEmpty() &&
                       memo.memo->toPlainText().isEmpty() && memo.cbpic->currentIndex() == -1 &&
                       memo.cbpic->count() == w.Pictures().CollectionCount();
    memo.edCaption->setText("note");
    memo.ed_url->setText("https://example.org/x");
    memo.memo->setPlainText("one\ntwo");
    memo.SetPicture(3);
  }, true);
  w.Command("miColNewMemo")->trigger();
  QVERIFY(clearedWhenShown);
  Part<QTreeView>(w, "tvCol")->expandAll();
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("A(m,note)"));
  TColNode* node = ColNode(lib, "note");
  QCOMPARE(node->Data()->Kind, int(ckMemo));
  QCOMPARE(node->Data()->Url, std::string("https://example.org/x"));
  QCOMPARE(node->Data()->Memo, std::string("one\ntwo"));
  // The chosen picture is stored in the record and also shown on the node.
  QCOMPARE(node->Data()->ImageIndex, 3);
  QCOMPARE(node->ImageIndex, 3);
  QCOMPARE(SelectedCaption(w), QString("note"));
  QVERIFY(lib.Modified);

  // Properties fill the editor from the item; OK stores the edit, and the
  // new caption sorts among the siblings.
  QString shownCaption, shownUrl, shownNotes;
  // -2 differs from every value the picture box can report, including -1 for no picture, so a
  // callback that never ran fails the check.
  int shownPicture = -2;
  AnswerMemo(w, [&](TfrmMemo& memo) {
    shownCaption = memo.edCaption->text();
    shownUrl = memo.ed_url->text();
    shownNotes = memo.memo->toPlainText();
    shownPicture = memo.cbpic->currentIndex();
    memo.edCaption->setText("alpha");
    memo.SetPicture(-1);
  }, true);
  w.Command("miColProp")->trigger();
  QCOMPARE(shownCaption, QString("note"));
  QCOMPARE(shownUrl, QString("https://example.org/x"));
  QCOMPARE(shownNotes, QString("one\ntwo"));
  QCOMPARE(shownPicture, 3);
  // The edited caption alpha sorts ahead of m.
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("A(alpha,m)"));
  // No picture chosen shows the first.
  QCOMPARE(node->Data()->ImageIndex, 0);
  // Cancel leaves the item as it is.
  AnswerMemo(w, [](TfrmMemo& memo) { memo.edCaption->setText("zzz"); }, false);
  w.Command("miColProp")->trigger();
  QCOMPARE(node->Data()->Caption, std::string("alpha"));
  // The editor's placement is kept.
  QVERIFY(f.g->Registry().RegKeyExists(RegKey("Pos\\frmMemo")));
}

void CollectionsTest::OpenLinkFollowsTheItemsLink() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  AddSample(lib);
  // Both nodes are memo items made by Build; only memo is given a URL.
  Build(lib, "memo,empty");
  ColNode(lib, "memo")->Data()->Url = "https://example.org/memo";
  std::unique_ptr<QMimeData> mime = DragFromList(w, {"x.txt"});
  TCollectionTreeModel* model = w.Collections().Model();
  // A file link under empty, to show that a file link cannot be opened.
  model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, model->IndexOf(ColNode(lib, "empty")));
  TUrlRecorder recorder("https");
  QMenu* menu = w.Menu("pmCol");
  struct TCase {
    QString Selected;
    bool Enabled;
  };
  // The cases are a memo item with a URL, a memo item without one, a file link, and no selection;
  // only the first enables the command.
  for (const TCase& c : {TCase{"memo", true}, TCase{"empty", false}, TCase{"x.txt", false}, TCase{"", false}}) {
    SelectCollections(w, c.Selected.isEmpty() ? QStringList{} : QStringList{c.Selected});
    // Emitting aboutToShow runs the menu's enabling step without showing the menu.
    emit menu->aboutToShow();
    QCOMPARE(w.Command("miColRun")->isEnabled(), c.Enabled);
  }
  SelectCollections(w, {"memo"});
  emit menu->aboutToShow();
  w.Command("miColRun")->trigger();
  // Exactly one URL is opened, the memo item's own.
  QCOMPARE(recorder.Opened, QList<QUrl>{QUrl("https://example.org/memo")});
  // A file link's properties are the properties dialog's, a memo item's
  // the memo editor's.
  SelectCollections(w, {"x.txt"});
  emit menu->aboutToShow();
  QVERIFY(w.Command("miColProp")->isEnabled());
  SelectCollections(w, {"memo"});
  emit menu->aboutToShow();
  QVERIFY(w.Command("miColProp")->isEnabled());
}

void CollectionsTest::DeletedRecordsTakeTheirLinksAlong() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  AddSample(lib);
  Build(lib, "Box,Memo");
  TCollectionTreeModel* model = w.Collections().Model();
  auto drop = [&](std::unique_ptr<QMimeData> mime) {
    QVERIFY(model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, model->IndexOf(ColNode(lib, "Box"))));
  };
  // Folders b and c are linked under Box.
  drop(DragFromTree(w, {"b", "c"}));
  // The add-volume dialog's collection picker links the same way.
  DragFromTree(w, {"Disc B"});
  w.Collections().LinkVolumeTreeSelection(ColNode(lib, "Box"));
  drop(DragFromList(w, {"x.txt", "y.mp3"}));
  // A second link to x.txt: the entry links back to the newer one only.
  drop(DragFromList(w, {"x.txt"}));
  Part<QTreeView>(w, "tvCol")->expandAll();
  // Disc B sorts first, since "D" comes before every lowercase caption. Both links to x.txt are
  // present.
  QCOMPARE(Shape(model), QString("Box(Disc B,b,c,x.txt,x.txt,y.mp3),Memo"));
  ExpectSoundLinks(lib);

  // A folder deleted in the volume tree takes its link along.
  DragFromTree(w, {"b"});
  // DeleteSelected acts on the focused view, so the volume tree gets the focus and deletes b.
  Activate(w, Part<QTreeView>(w, "tvNodes"));
  w.DeleteSelected();
  QCOMPARE(Shape(model), QString("Box(Disc B,c,x.txt,x.txt,y.mp3),Memo"));
  ExpectSoundLinks(lib);
  // A file deleted in the list takes the link it links back to; the other
  // link to it stays, linked to nothing.
  DragFromList(w, {"x.txt"});
  Activate(w, Part<QTreeView>(w, "lvDetails"));
  w.DeleteSelected();
  // Only the newer x.txt link goes. The older one stays, with Item cleared.
  QCOMPARE(Shape(model), QString("Box(Disc B,c,x.txt,y.mp3),Memo"));
  QCOMPARE(ColNode(lib, "x.txt")->Data()->Item, nullptr);
  ExpectSoundLinks(lib);
  // A volume goes with the links into it.
  DragFromTree(w, {"Disc A"});
  Activate(w, Part<QTreeView>(w, "tvNodes"));
  w.DeleteSelected();
  QCOMPARE(Shape(model), QString("Box(Disc B,x.txt),Memo"));
  QCOMPARE(ColNode(lib, "x.txt")->Data()->Folder, nullptr);
  ExpectSoundLinks(lib);
  // Deleting a link clears its target's back-link.
  TLibFolder* discB = FolderNode(lib, "Disc B")->Data();
  QVERIFY(discB->ColNode);
  SelectCollections(w, {"Disc B"});
  // Turned off so the delete runs without a question.
  f.g->Options.ConfirmDeleteCollection = false;
  w.Collections().DeleteCollectionItems();
  QCOMPARE(discB->ColNode, nullptr);
  ExpectSoundLinks(lib);
}

void CollectionsTest::SelectionsFollowEachOther() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  AddSample(lib);
  Build(lib, "Box,Other");
  TCollectionTreeModel* model = w.Collections().Model();
  const QModelIndex box = model->IndexOf(ColNode(lib, "Box"));
  // x.txt and y.mp3 come from Disc A's list; b comes from the volume tree.
  model->dropMimeData(DragFromList(w, {"x.txt", "y.mp3"}).get(), Qt::CopyAction, -1, -1, box);
  model->dropMimeData(DragFromTree(w, {"b"}).get(), Qt::CopyAction, -1, -1, box);
  TColNode* firstLink = ColNode(lib, "x.txt");
  // A second link to x.txt, which the entry links back to from now on.
  model->dropMimeData(DragFromList(w, {"x.txt"}).get(), Qt::CopyAction, -1, -1, model->IndexOf(ColNode(lib, "Other")));
  QVERIFY(firstLink->Data()->Item->ColNode != firstLink);
  // Starting on Disc B makes the next selection switch volumes.
  w.SelectFolderNode(lib.Folders.Top(1));
  QCOMPARE(Q(w.SelectedFolderNode()->Text), QString("Disc B"));

  // A file link: its folder in the volume tree, its row in the list.
  SelectCollections(w, {"y.mp3"});
  QCOMPARE(Q(w.SelectedFolderNode()->Text), QString("Disc A"));
  QCOMPARE(w.SelectedItems().size(), size_t(1));
  QCOMPARE(Q(w.SelectedItems().front()->Name), QString("y.mp3"));
  QCOMPARE(Part<TBar>(w, "sb_colH")->Text(0), QString("Shelf 1"));
  // Six nodes: Box, Other, b, two x.txt links and y.mp3.
  QCOMPARE(Part<TBar>(w, "sb_colL")->Text(0), QString("Items: 6"));
  // Pane 1 of the collections bar repeats pane 1 of the tree's bar and is not empty.
  QCOMPARE(Part<TBar>(w, "sb_colL")->Text(1), Part<TBar>(w, "sb_tree")->Text(1));
  QVERIFY(!Part<TBar>(w, "sb_colL")->Text(1).isEmpty());

  // A list row whose entry is linked selects its link.
  QAbstractItemModel* list = Part<QTreeView>(w, "lvDetails")->model();
  Part<QTreeView>(w, "lvDetails")->selectionModel()->setCurrentIndex(list->index(ListRow(w, "x.txt"), 0),
                                                 QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The entry links back to the x.txt link under Other, and the tree follows the entry's
  // back-link.
  QCOMPARE(SelectedCaption(w), QString("x.txt"));
  // Selecting all rows keeps them all selected.
  SelectCollections(w, {"Box"});
  Part<QTreeView>(w, "lvDetails")->selectAll();
  // Selecting every row keeps x.txt current in the tree and leaves every list row selected.
  QCOMPARE(SelectedCaption(w), QString("x.txt"));
  QCOMPARE(static_cast<int>(w.SelectedItems().size()), list->rowCount());

  // The other views follow a link without leading the tree elsewhere,
  // though the entry links back to another link.
  Part<QTreeView>(w, "tvCol")->expandAll();
  Part<QTreeView>(w, "lvDetails")->selectionModel()->clearSelection();
  // The older link is chosen directly. The list then selects x.txt, whose back-link names the
  // other link, yet the tree stays on this one.
  Part<QTreeView>(w, "tvCol")->selectionModel()->setCurrentIndex(model->IndexOf(firstLink),
                                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  QCOMPARE(w.Collections().SelectedCollectionNode(), firstLink);
  QCOMPARE(Q(w.SelectedItems().front()->Name), QString("x.txt"));

  // A click on a linked volume-tree node selects its link.
  w.SelectTab(2);
  // Lets the tab show so the volume tree has geometry for the click.
  QApplication::processEvents();
  SelectCollections(w, {"Box"});
  const QModelIndex b = static_cast<TFolderTreeModel*>(Part<QTreeView>(w, "tvNodes")->model())->IndexOf(FolderNode(lib, "b"));
  // Scrolled into view so visualRect gives a point inside the viewport.
  Part<QTreeView>(w, "tvNodes")->scrollTo(b);
  QTest::mouseClick(Part<QTreeView>(w, "tvNodes")->viewport(), Qt::LeftButton, {}, Part<QTreeView>(w, "tvNodes")->visualRect(b).center());
  QCOMPARE(SelectedCaption(w), QString("b"));
  QCOMPARE(Q(w.SelectedFolderNode()->Text), QString("b"));
}

void CollectionsTest::LoadedLinksShowAndFollow() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  TLibObj& lib = w.Library();
  AddSample(lib);
  Build(lib, "Box");
  TCollectionTreeModel* model = w.Collections().Model();
  model->dropMimeData(DragFromList(w, {"x.txt"}).get(), Qt::CopyAction, -1, -1, model->IndexOf(ColNode(lib, "Box")));
  model->dropMimeData(DragFromTree(w, {"b"}).get(), Qt::CopyAction, -1, -1, model->IndexOf(ColNode(lib, "Box")));
  // The two links are saved to a file in the fixture's path, then the library is replaced by a new
  // one.
  const QString file = f.Path("links.twl");
  w.Libraries().SaveAs(file);
  // Cleared so New, and Open afterwards, meet an unmodified library.
  w.Library().Modified = false;
  w.Libraries().New();
  QCOMPARE(model->rowCount(), 0);
  w.Library().Modified = false;
  // Loaded (the library busy meanwhile) and loaded again.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      f.Open(file);
    } else {
      // The second pass reloads the same file and waits for it.
      w.Libraries().Reload();
      f.Wait();
    }
    Part<QTreeView>(w, "tvCol")->expandAll();
    QCOMPARE(Shape(model), QString("Box(b,x.txt)"));
    SelectCollections(w, {"x.txt"});
    QCOMPARE(w.SelectedItems().size(), size_t(1));
    QCOMPARE(Q(w.SelectedItems().front()->Name), QString("x.txt"));
    // The loaded entry links back to the very link selected, so back-links survive saving and
    // loading.
    QCOMPARE(w.SelectedItems().front()->ColNode, w.Collections().SelectedCollectionNode());
  }
}

void CollectionsTest::ANewLibraryEmptiesTheTree() {
  TWindowFixture f;
  TMainWindow& w = *f.window;
  QAbstractItemModelTester tester(Part<QTreeView>(w, "tvCol")->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
  Build(w.Library(), "A(a1),B");
  Part<QTreeView>(w, "tvCol")->expandAll();
  // a1 is selected before New, and the selection must not survive into the new library.
  SelectCollections(w, {"a1"});
  w.Library().Modified = false;
  w.Libraries().New();
  QCOMPARE(Part<QTreeView>(w, "tvCol")->model()->rowCount(), 0);
  QCOMPARE(w.Collections().SelectedCollectionNode(), nullptr);
  // The commands work on the new library.
  w.Command("miColAddSub")->trigger();
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), QString("New Collection"));
  QCOMPARE(w.Library().Collections.Count(), size_t(1));
}

void CollectionsTest::NewCollectionIsNamedAtOnce_data() {
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("selected");
  QTest::addColumn<Qt::Key>("finish");
  QTest::addColumn<QString>("after");
  // Return names it Films, which sorts before m.
  QTest::newRow("new collection, named") << "miColAdd" << "m" << Qt::Key_Return << "A(x1),Films,m";
  // Escape keeps New Collection where it was appended, after m, although it sorts before m byte
  // for byte.
  QTest::newRow("new collection, kept") << "miColAdd" << "m" << Qt::Key_Escape << "A(x1),m,New Collection";
  QTest::newRow("new sub collection, named") << "miColAddSub" << "A" << Qt::Key_Return << "A(Films,x1),m";
}

void CollectionsTest::NewCollectionIsNamedAtOnce() {
  QFETCH(QString, command);
  QFETCH(QString, selected);
  QFETCH(Qt::Key, finish);
  QFETCH(QString, after);
  TWindowFixture f;
  TMainWindow& w = *f.window;
  TLibObj& lib = w.Library();
  Build(lib, "A(x1),m");
  w.SelectTab(0);
  Part<QTreeView>(w, "tvCol")->expandAll();
  SelectCollections(w, {selected});
  Activate(w, Part<QTreeView>(w, "tvCol"));
  // The command leaves the new collection selected with its editor open:
  // what the user types next is its name.
  w.Command(command)->trigger();
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  QVERIFY(editor);
  QCOMPARE(editor->text(), QString("New Collection"));
  QCOMPARE(SelectedCaption(w), QString("New Collection"));
  editor->selectAll();
  QTest::keyClicks(editor, "Films");
  QTest::keyClick(editor, finish);
  QApplication::processEvents();
  Part<QTreeView>(w, "tvCol")->expandAll();
  QCOMPARE(Shape(Part<QTreeView>(w, "tvCol")->model()), after);
  QCOMPARE(SelectedCaption(w), finish == Qt::Key_Return ? QString("Films") : QString("New Collection"));
  // Modified is set even after Escape, because the collection was made.
  QVERIFY(lib.Modified);
}

QTEST_MAIN(CollectionsTest)
#include "CollectionsTest.moc"
