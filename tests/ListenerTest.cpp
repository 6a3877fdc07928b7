// Views follow the library through its listener: a mirror of the trees and
// entry lists, built from the library before an operation and changed only
// by what the listener is told, must equal the library after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/LibraryListener.h"
#include "core/VolumeScan.h"
#include "exchange/Import.h"
#include "exchange/Search.h"
#include "tests/Fixture.h"
#include "tests/ScanTree.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// The entry fields a view shows, copied into a plain value so a later comparison can tell whether
// the library changed any of them without a matching OnChanged; the defaulted == compares every
// member, the tag list element by element and in order.
struct TItemValues {
  std::string Name, Category, Comments;
  int64_t Size = 0;
  TDateTime Date = 0;
  bool IsFolder = false;
  std::vector<std::string> Tags;
  bool operator==(const TItemValues&) const = default;
};

// The folder record fields a view shows, kept the same way as TItemValues; parent, kept size and
// entries stay out, so only changes to these seven fields have to be reported through OnChanged.
struct TFolderValues {
  std::string Name, Serial, Category, Comments, Location, SourcePath;
  TDateTime Date = 0;
  bool operator==(const TFolderValues&) const = default;
};

// Builds the snapshot by copying each field, so later edits to the entry do not reach it.
TItemValues ValuesOf(const TLibFolderItem& i) {
  return {i.Name, i.Category, i.Comments, i.Size, i.Date, i.IsFolder, i.TagInfo.Tags};
}
// The same copy for a folder record; callers pass the record behind a node, not the node.
TFolderValues ValuesOf(const TLibFolder& f) {
  return {f.Name, f.Serial, f.Category, f.Comments, f.Location, f.SourcePath, f.Date};
}

// The library as a view knows it. Reads the library only where the listener
// allows: rows that were just inserted, values that were just changed.
class TMirror : public TLibraryListener {
 public:
  // Captures the whole library at once, so the mirror starts equal to it; it must exist before it
  // is set as listener, or changes made in between would be missed, which is why Followed builds
  // it first.
  explicit TMirror(TLibObj& lib) : lib_(lib) { Capture(); }

  // Keeps every busy transition in order, so one busy period shows as {true, false} and an
  // operation without one as an empty list.
  void OnBusy(bool busy) override {
    busyCalls.push_back(busy);
    busy_ = busy;
  }
  // Only counts: the mirror recaptures in OnReset, when the library's new content is in place, not
  // here.
  void OnResetting() override { ++resets; }
  void OnModified(bool modified) override { modifiedCalls.push_back(modified); }
  // A reset names no rows, so the only way to follow it is to read everything again.
  void OnReset() override { Capture(); }

  // Compares the whole sibling list, not just the insertion point, so any earlier change the
  // listener was not told about shows up at the next insert under that parent; with strictBefore
  // off the check is skipped.
  void OnInserting(const TLibraryChange& c) override {
    // The rows are still where the view has them; a load's block comes
    // after the fact.
    if (strictBefore) {
      EXPECT_EQ(Rows(c), LiveRows(c));
    }
  }
  // Splices the new rows into the mirror at the positions the change names, reading them from the
  // library's current list. For a mirror [a, b, c] and a live list [a, b, n, c], First 2 and Count
  // 1 give [a, b, n, c]; the asserts keep the block inside the live list and its start no further
  // than the mirror's end.
  void OnInserted(const TLibraryChange& c) override {
    ++inserts;
    auto live = LiveRows(c);
    ASSERT_LE(c.First + c.Count, static_cast<int>(live.size()));
    switch (c.Kind) {
      case TLibraryChange::TKind::Folders: {
        auto& rows = children_[c.Folder];
        ASSERT_LE(c.First, static_cast<int>(rows.size()));
        for (int i = 0; i < c.Count; ++i) {
          // A new folder node arrives with its whole subtree in one insert, so the children,
          // entries and values below it are recorded here; a new volume is told as one insert
          // although it carries many folders.
          auto* node = static_cast<TFolderNode*>(live[c.First + i]);
          rows.insert(rows.begin() + c.First + i, node);
          CaptureSubtree(node);
        }
        break;
      }
      case TLibraryChange::TKind::Items: {
        auto& rows = items_[c.Folder];
        ASSERT_LE(c.First, static_cast<int>(rows.size()));
        for (int i = 0; i < c.Count; ++i) {
          auto* item = static_cast<TLibFolderItem*>(live[c.First + i]);
          rows.insert(rows.begin() + c.First + i, item);
          // The snapshot is taken now, so later OnChanged calls and ExpectSameAsLibrary compare
          // against the values the entry had when it was inserted.
          itemValues_[item] = ValuesOf(*item);
        }
        break;
      }
      case TLibraryChange::TKind::Collections: {
        auto& rows = collections_[c.Collection];
        ASSERT_LE(c.First, static_cast<int>(rows.size()));
        for (int i = 0; i < c.Count; ++i) {
          // Collection nodes moved elsewhere come back in as inserts, so their children are
          // recaptured with them.
          auto* node = static_cast<TColNode*>(live[c.First + i]);
          rows.insert(rows.begin() + c.First + i, node);
          CaptureCollections(node);
        }
        break;
      }
    }
  }
  // Compares only the rows in the block, by position, while the library still holds them; a
  // mismatch means the block was told at the wrong place or the mirror had already drifted.
  void OnRemoving(const TLibraryChange& c) override {
    // What goes is what the view shows at those rows.
    auto mirror = Rows(c);
    auto live = LiveRows(c);
    ASSERT_EQ(mirror.size(), live.size());
    for (int i = c.First; i < c.First + c.Count; ++i) EXPECT_EQ(mirror[i], live[i]) << "row " << i;
  }
  // Erases the block by position. The removed nodes' own lists stay in the maps as dead keys;
  // ExpectSameAsLibrary reaches lists only from live nodes, and a node created later at the same
  // address gets its lists cleared and refilled by CaptureSubtree or CaptureCollections.
  void OnRemoved(const TLibraryChange& c) override {
    ++removals;
    auto erase = [&](auto& rows) {
      ASSERT_LE(c.First + c.Count, static_cast<int>(rows.size()));
      rows.erase(rows.begin() + c.First, rows.begin() + c.First + c.Count);
    };
    if (c.Kind == TLibraryChange::TKind::Folders) erase(children_[c.Folder]);
    if (c.Kind == TLibraryChange::TKind::Items) erase(items_[c.Folder]);
    if (c.Kind == TLibraryChange::TKind::Collections) erase(collections_[c.Collection]);
  }
  // A reorder carries no positions, so the mirror adopts the library's order wholesale after
  // checking that only order changed: sorted copies of both pointer lists must match. Mirror [c,
  // a] and live [a, c] both sort to [a, c] and pass; a row added or lost fails. Entries are never
  // told as reordered.
  void OnReordered(const TLibraryChange& c) override {
    ++reorders;
    ASSERT_NE(c.Kind, TLibraryChange::TKind::Items);
    auto reorder = [&](auto& rows) {
      using TNode = std::remove_pointer_t<typename std::remove_reference_t<decltype(rows)>::value_type>;
      auto live = LiveRows(c);
      std::vector<void*> sortedMirror(rows.begin(), rows.end()), sortedLive = live;
      std::sort(sortedMirror.begin(), sortedMirror.end());
      std::sort(sortedLive.begin(), sortedLive.end());
      ASSERT_EQ(sortedMirror, sortedLive) << "a reorder only moves rows";
      rows.clear();
      // The row type comes from the map's vector, so the same lambda rebuilds TFolderNode or
      // TColNode rows from the untyped live list.
      for (void* p : live) rows.push_back(static_cast<TNode*>(p));
    };
    if (c.Kind == TLibraryChange::TKind::Folders) reorder(children_[c.Folder]);
    else reorder(collections_[c.Collection]);
  }
  // Refreshes the value snapshots of the block from the library; collection nodes carry no
  // snapshot, so for them only the range is checked.
  void OnChanged(const TLibraryChange& c) override {
    ++changes;
    auto live = LiveRows(c);
    ASSERT_LE(c.First + c.Count, static_cast<int>(live.size()));
    for (int i = c.First; i < c.First + c.Count; ++i) {
      if (c.Kind == TLibraryChange::TKind::Items) {
        auto* item = static_cast<TLibFolderItem*>(live[i]);
        itemValues_[item] = ValuesOf(*item);
      } else if (c.Kind == TLibraryChange::TKind::Folders) {
        auto* node = static_cast<TFolderNode*>(live[i]);
        folderValues_[node] = ValuesOf(*node->Data());
      }
    }
  }

  // Compares the mirror with the library; every difference is a failure.
  void ExpectSameAsLibrary() {
    // Walks the library's folder tree depth first with an explicit stack, checking each node's
    // children, record values, entries and entry values against the mirror, then checks the
    // collection tree for structure only; visiting order does not matter since every check is
    // local to one node.
    std::vector<TFolderNode*> pending;
    auto compareChildren = [&](TFolderNode* parent) {
      std::vector<TFolderNode*> live;
      // A null parent stands for the top level, matching the nullptr key under which Capture files
      // the top rows.
      const int count = parent ? parent->Count() : lib_.Folders.TopCount();
      for (int i = 0; i < count; ++i) live.push_back(parent ? parent->Item(i) : lib_.Folders.Top(i));
      EXPECT_EQ(children_[parent], live) << "children of " << (parent ? parent->Data()->GetPath() : "the library");
      for (TFolderNode* n : live) pending.push_back(n);
    };
    compareChildren(nullptr);
    while (!pending.empty()) {
      TFolderNode* n = pending.back();
      pending.pop_back();
      const std::string path = n->Data()->GetPath();
      // operator[] inserts default values for a node never captured, so a node the listener never
      // reported fails the comparison instead of being skipped.
      const TFolderValues& known = folderValues_[n];
      const TFolderValues now = ValuesOf(*n->Data());
      EXPECT_TRUE(known == now) << "values of " << path << ": " << known.SourcePath << " " << known.Serial << " "
                                << known.Date << " / " << now.SourcePath << " " << now.Serial << " " << now.Date;
      std::vector<TLibFolderItem*> live;
      for (const auto& item : n->Data()->Items) live.push_back(item.get());
      EXPECT_EQ(items_[n], live) << "entries of " << path;
      // The same default insert applies to entries the mirror never heard of.
      for (TLibFolderItem* item : live)
        EXPECT_TRUE(itemValues_[item] == ValuesOf(*item)) << "values of " << item->GetItemPath();
      compareChildren(n);
    }
    // Collections hold no value snapshot; only the order of children under each parent is
    // compared.
    std::vector<TColNode*> pendingCol;
    auto compareCollections = [&](TColNode* parent) {
      std::vector<TColNode*> live;
      const int count = parent ? parent->Count() : lib_.Collections.TopCount();
      for (int i = 0; i < count; ++i) live.push_back(parent ? parent->Item(i) : lib_.Collections.Top(i));
      EXPECT_EQ(collections_[parent], live);
      for (TColNode* n : live) pendingCol.push_back(n);
    };
    compareCollections(nullptr);
    while (!pendingCol.empty()) {
      TColNode* n = pendingCol.back();
      pendingCol.pop_back();
      compareCollections(n);
    }
  }

  std::vector<bool> busyCalls;
  // Each OnModified value in order, so a test can tell a repeated call from a turn of the mark.
  std::vector<bool> modifiedCalls;
  // Counted in the after-callbacks only, so each told block counts once whatever its row count.
  int inserts = 0, removals = 0, changes = 0, resets = 0, reorders = 0;
  // Off when the library fills rows in before OnInserting, as a merging load does; Followed sets
  // it.
  bool strictBefore = true;

 private:
  // Clears the structure maps and refills them from the roots; the value maps are not cleared, but
  // every live node's values are overwritten, and values of dead nodes are never looked up.
  void Capture() {
    children_.clear();
    items_.clear();
    collections_.clear();
    for (int i = 0; i < lib_.Folders.TopCount(); ++i) {
      children_[nullptr].push_back(lib_.Folders.Top(i));
      CaptureSubtree(lib_.Folders.Top(i));
    }
    for (int i = 0; i < lib_.Collections.TopCount(); ++i) {
      collections_[nullptr].push_back(lib_.Collections.Top(i));
      CaptureCollections(lib_.Collections.Top(i));
    }
  }
  // Visits top and its descendants in pre-order: GetNextSkippingChildren is the first node after
  // the subtree, so the loop stops there, or at the tree's end when that is null.
  void CaptureSubtree(TFolderNode* top) {
    TFolderNode* end = top->GetNextSkippingChildren();
    for (TFolderNode* n = top; n != end; n = n->GetNext()) {
      folderValues_[n] = ValuesOf(*n->Data());
      auto& rows = children_[n];
      rows.clear();
      for (int i = 0; i < n->Count(); ++i) rows.push_back(n->Item(i));
      auto& entries = items_[n];
      entries.clear();
      for (const auto& item : n->Data()->Items) {
        entries.push_back(item.get());
        itemValues_[item.get()] = ValuesOf(*item);
      }
    }
  }
  void CaptureCollections(TColNode* top) {
    TColNode* end = top->GetNextSkippingChildren();
    for (TColNode* n = top; n != end; n = n->GetNext()) {
      auto& rows = collections_[n];
      rows.clear();
      for (int i = 0; i < n->Count(); ++i) rows.push_back(n->Item(i));
    }
  }
  // The mirror's rows under the change's parent, as untyped pointers so they compare directly with
  // LiveRows; a parent never captured yields an empty list.
  std::vector<void*> Rows(const TLibraryChange& c) {
    std::vector<void*> rows;
    if (c.Kind == TLibraryChange::TKind::Folders)
      for (auto* n : children_[c.Folder]) rows.push_back(n);
    if (c.Kind == TLibraryChange::TKind::Items)
      for (auto* i : items_[c.Folder]) rows.push_back(i);
    if (c.Kind == TLibraryChange::TKind::Collections)
      for (auto* n : collections_[c.Collection]) rows.push_back(n);
    return rows;
  }
  // The library's current rows under the change's parent; an Items change needs a non-null folder,
  // since entries live in folder records and the top level has none.
  std::vector<void*> LiveRows(const TLibraryChange& c) const {
    std::vector<void*> rows;
    if (c.Kind == TLibraryChange::TKind::Folders) {
      const int count = c.Folder ? c.Folder->Count() : lib_.Folders.TopCount();
      for (int i = 0; i < count; ++i) rows.push_back(c.Folder ? c.Folder->Item(i) : lib_.Folders.Top(i));
    } else if (c.Kind == TLibraryChange::TKind::Items) {
      for (const auto& item : c.Folder->Data()->Items) rows.push_back(item.get());
    } else {
      const int count = c.Collection ? c.Collection->Count() : lib_.Collections.TopCount();
      for (int i = 0; i < count; ++i) rows.push_back(c.Collection ? c.Collection->Item(i) : lib_.Collections.Top(i));
    }
    return rows;
  }

  // The library must outlive the mirror; Followed keeps the mirror set as listener only while the
  // operation runs.
  TLibObj& lib_;
  bool busy_ = false;
  // Child lists keyed by parent node, with nullptr for the top level; items_ and collections_ use
  // the same keying.
  std::map<TFolderNode*, std::vector<TFolderNode*>> children_;
  std::map<TFolderNode*, std::vector<TLibFolderItem*>> items_;
  std::map<TColNode*, std::vector<TColNode*>> collections_;
  // Value snapshots keyed by address, refreshed on insert, on change and on capture.
  std::map<TFolderNode*, TFolderValues> folderValues_;
  std::map<TLibFolderItem*, TItemValues> itemValues_;
};

class ListenerTest : public TLibraryTest {
 protected:
  // Gives each test a scanned volume V with keep.txt, gone.txt and folders sub, sub\deeper and
  // old, a hand-built volume Other with docs\readme.txt, and one collection item linked to V's
  // keep.txt, so folders, entries and collections all have rows to change.
  void SetUp() override {
    TLibraryTest::SetUp();
    g->Handlers.LoadDefaultHandlers(g->Registry());
    root = Path("medium/");
    MakeFile(root + "keep.txt", 3);
    MakeFile(root + "gone.txt", 5);
    MakeFile(root + "sub/inner.txt", 7);
    MakeFile(root + "sub/deeper/leaf.txt", 11);
    MakeFile(root + "old/a.txt", 1);
    volume = AddVolumeCommand(*g, {.Folder = root, .Title = "V"});
    // Another volume and a collection item that links into the first.
    TFolderNode* other = AddVolume("Other");
    AddFile(AddFolder(other, "docs"), "readme.txt", 40);
    auto link = std::make_unique<TLibColItem>("keep");
    TLibColItem* raw = link.get();
    TColNode* node = Lib().AddCollectionRecord(nullptr, std::move(link));
    // LinkTo joins the item to the entry and its node, so keep.txt's ColNode points at this node;
    // the deletion tests rely on that.
    raw->LinkTo(volume->Data(), volume->Data()->Items.FindExact("keep.txt"), node);
  }

  // Runs `operation` with a mirror listening and compares it afterwards.
  template <class F>
  void Followed(F operation, bool strictBefore = true) {
    // The mirror is made before the listener is set, so its snapshot is the library before the
    // operation; the listener is cleared before comparing, and the mirror stays readable for its
    // counters until the next Followed replaces it.
    mirror = std::make_unique<TMirror>(Lib());
    mirror->strictBefore = strictBefore;
    Lib().SetListener(mirror.get());
    operation();
    Lib().SetListener(nullptr);
    mirror->ExpectSameAsLibrary();
  }

  std::string root;
  TFolderNode* volume = nullptr;
  std::unique_ptr<TMirror> mirror;
};

// One insert at the top level carries the whole scanned subtree of disc2; the top count goes from
// V and Other to three.
TEST_F(ListenerTest, AddSplicesTheNewVolumeInOneInsert) {
  MakeFile(Path("disc2/x/y.txt"), 2);
  Followed([&] { AddVolumeCommand(*g, {.Folder = Path("disc2"), .Title = "A new one"}); });
  EXPECT_EQ(mirror->inserts, 1);
  EXPECT_EQ(Lib().Folders.TopCount(), 3);
  // Nothing changed in place: no busy period.
  EXPECT_TRUE(mirror->busyCalls.empty());
}

TEST_F(ListenerTest, UpdateWithDeleteMissingReportsEveryChange) {
  // Deletions and additions on disk plus keep.txt rewritten at size 30, so the update has
  // removals, inserts and changes to tell, all inside one busy period.
  fs::remove(root + "gone.txt");
  fs::remove_all(root + "old");
  MakeFile(root + "keep.txt", 30, 1100000000);
  MakeFile(root + "new.txt", 4);
  MakeFile(root + "sub/deeper/more/m.txt", 6);
  MakeFile(root + "fresh/f.txt", 8);
  Followed([&] {
    UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true, .Category = "C", .ApplyToFiles = true});
  });
  EXPECT_GT(mirror->inserts, 0);
  EXPECT_GT(mirror->removals, 0);
  EXPECT_GT(mirror->changes, 0);
  EXPECT_EQ(mirror->busyCalls, (std::vector<bool>{true, false}));
  EXPECT_EQ(volume->Data()->Items.FindExact("keep.txt")->Size, 30);
}

// Handing a category down to folders and files changes values in place; any field changed without
// OnChanged would fail the comparison in Followed.
TEST_F(ListenerTest, HandingDownCategoryReportsTheChangedRows) {
  Followed([&] {
    UpdateVolumeCommand(*g, volume, {.Category = "Backup", .Comments = "c", .ApplyToFolders = true, .ApplyToFiles = true});
  });
  EXPECT_GT(mirror->changes, 0);
}

TEST_F(ListenerTest, ImportReportsItsVolumesFoldersAndEntries) {
  const std::string text = Path("in.txt");
  // Three lines in the column order of o.Fields: the first adds to V's existing sub folder, the
  // second puts c.txt under a\b in a volume New, the third adds d.txt to New with no path and
  // fewer columns.
  std::ofstream(text) << "V,\\sub\\,added.txt,5,,Cat\nNew,\\a\\b\\,c.txt,6,,Other\nNew,,d.txt,7\n";
  TImportOptions o;
  o.FileName = text;
  o.Fields = {{"Volume", true}, {"Path", true}, {"Name", true}, {"Size", true}, {"Date", true}, {"Category", true}};
  Followed([&] { RunTextImport(*g, o); });
  EXPECT_GT(mirror->inserts, 0);
  EXPECT_EQ(mirror->busyCalls, (std::vector<bool>{true, false}));
}

// Builds a second library with one volume holding one entry and one collection item, saves it,
// then merges it in.
TEST_F(ListenerTest, MergeReportsTheAppendedVolumesAndCollectionsAsBlocks) {
  const std::string other = Path("other.twl");
  {
    TTestHost h;
    TGlobalData o(h, dir + "/");
    TLibObj& lib = *o.Document.Library;
    auto v = std::make_unique<TLibFolder>();
    v->Name = "Merged";
    TFolderNode* node = lib.AddFolderRecord(nullptr, std::move(v));
    auto item = std::make_unique<TLibFolderItem>();
    item->Name = "m.txt";
    lib.AddItem(node->Data(), std::move(item));
    lib.AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("memo"));
    SaveLibraryCommand(o, other);
  }
  // Merged with strictBefore off, as the merged block is already in the library at OnInserting;
  // one insert for the volume block and one for the collection block.
  Followed([&] { OpenLibraryCommand(*g, other, true, false); }, false);
  EXPECT_EQ(mirror->inserts, 2);
  EXPECT_EQ(mirror->busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(ListenerTest, ReplacingLoadResetsAndSearchReplaceChangesRows) {
  const std::string file = Path("lib.twl");
  SaveLibraryCommand(*g, file);
  // A replacing load is told as one reset; the mirror recaptures and must then equal the loaded
  // library.
  Followed([&] { OpenLibraryCommand(*g, file, false, false); });
  EXPECT_EQ(mirror->resets, 1);

  Followed([&] {
    // Replacing comments of every match of txt changes entries in place inside one busy period.
    TSearch(*g, Lib()).Run({.Name = "txt", .ReplaceComments = true, .NewComments = "found"});
  });
  EXPECT_GT(mirror->changes, 0);
  EXPECT_EQ(mirror->busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(ListenerTest, DeletingReportsRemovalsAndCountsAGeneration) {
  // The result is taken before the deletions and holds only the entry inner.txt.
  TSearchResult found = TSearch(*g, Lib()).Run({.Name = "inner"});
  ASSERT_EQ(found.Rows.size(), 1u);
  EXPECT_TRUE(found.IsCurrent(Lib()));
  Followed([&] {
    // Three removals: the sub folder node, V's folder entry named sub, and the entry gone.txt.
    Lib().DeleteFolderNode(Lib().FindFolderNode(volume, "V\\sub\\"));
    Lib().DeleteItem(volume->Data()->Items.FindExact("sub"));
    Lib().DeleteItem(volume->Data()->Items.FindExact("gone.txt"));
  });
  EXPECT_EQ(mirror->removals, 3);
  // The rows found before point at freed entries now: the result says so.
  EXPECT_FALSE(found.IsCurrent(Lib()));
}

// A deleted entry leaves no collection item pointing at it: the one it
// links back to goes, any other loses its link.
TEST_F(ListenerTest, DeletingAnEntryUnlinksEveryCollectionItemPointingAtIt) {
  // Two collection items point at keep.txt: the one from SetUp, which keep's ColNode names, and
  // other, set by hand without touching keep's ColNode; deleting keep removes the first and only
  // clears other's Item, leaving one top node.
  TLibFolderItem* keep = volume->Data()->Items.FindExact("keep.txt");
  auto second = std::make_unique<TLibColItem>("also keep");
  TLibColItem* other = second.get();
  TColNode* node = Lib().AddCollectionRecord(nullptr, std::move(second));
  other->Node = node;
  other->Item = keep;  // points at the entry without being its own link
  other->Folder = volume->Data();
  ASSERT_NE(keep->ColNode, nullptr);
  Followed([&] { Lib().DeleteItem(keep); });
  EXPECT_EQ(Lib().Collections.TopCount(), 1);
  EXPECT_EQ(Lib().Collections.Top(0)->Data(), other);
  EXPECT_EQ(other->Item, nullptr);
  // The library saves and loads back without the entry.
  const std::string file = Path("after.twl");
  // Saving and reopening the library still gives that one collection.
  SaveLibraryCommand(*g, file);
  OpenLibraryCommand(*g, file, false, false);
  EXPECT_EQ(Lib().Collections.TopCount(), 1);
}

// Collection nodes moved and sorted in place: the views follow the rows,
// the moved subtree keeps its shape and its levels follow the new place.
TEST_F(ListenerTest, CollectionMovesAndSortsReportTheirRows) {
  // Builds c > b > x and a at the top level after SetUp's keep node, with captions chosen so that
  // sorting the top level moves them.
  auto add = [&](TColNode* parent, const std::string& caption) {
    TColNode* node = Lib().AddCollectionRecord(parent, std::make_unique<TLibColItem>(caption));
    node->Data()->AttachNode(node);
    return node;
  };
  // Top level before the moves: keep, a (caption c), b (caption a).
  TColNode* a = add(nullptr, "c");
  TColNode* a1 = add(a, "b");
  TColNode* a1x = add(a1, "x");
  TColNode* b = add(nullptr, "a");
  Followed([&] {
    // Into its own subtree: refused.
    EXPECT_FALSE(Lib().MoveCollectionNode(a, a1x));
    EXPECT_FALSE(Lib().MoveCollectionNode(a, a));
    // Each accepted move is one removal and one insert, and the two refused ones tell nothing,
    // giving the 2 and 2 checked below; sorting is told as a reorder, which TMirror checks
    // separately.
    EXPECT_TRUE(Lib().MoveCollectionNode(a1, b));
    EXPECT_TRUE(Lib().MoveCollectionNode(b, nullptr));
    // Sorting the top level by text gives a, c, keep.txt, that is b, a and SetUp's node.
    Lib().SortCollectionSiblings(a);
  });
  EXPECT_EQ(mirror->removals, 2);
  EXPECT_EQ(mirror->inserts, 2);
  ASSERT_EQ(Lib().Collections.TopCount(), 3);
  EXPECT_EQ(Lib().Collections.Top(0), b);
  EXPECT_EQ(Lib().Collections.Top(1), a);
  EXPECT_EQ(Lib().Collections.Top(2)->Text, "keep.txt");
  ASSERT_EQ(b->Count(), 1);
  EXPECT_EQ(b->Item(0), a1);
  EXPECT_EQ(a1->Item(0), a1x);
  // Levels follow the new place: b 0, a1 1, a1x 2; in pre-order b, a1, a1x sit at positions 0, 1,
  // 2.
  EXPECT_EQ(a1x->Level(), 2);
  EXPECT_EQ(a->Count(), 0);
  // Five nodes in all: keep, a, a1, a1x and b.
  EXPECT_EQ(Lib().Collections.Count(), 5u);
  // Pre-order positions follow the moves.
  EXPECT_EQ(a1x->AbsoluteIndex(), 2);
  // A caption change is reported where the node is now.
  Followed([&] { Lib().ReportCollectionChanged(a1x); });
  EXPECT_EQ(mirror->changes, 1);
}

// Links made together are one block of rows and one reorder of their
// siblings, already linked; the siblings end in caption order, the new
// ones among equals after the older ones.
TEST_F(ListenerTest, LinksMadeTogetherAreOneBlock) {
  // Box starts with one older child captioned leaf.txt, so the new block has to be merged among
  // existing siblings.
  TColNode* box = Lib().AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Box"));
  box->Data()->AttachNode(box);
  TColNode* older = Lib().AddCollectionRecord(box, std::make_unique<TLibColItem>("leaf.txt"));
  older->Data()->AttachNode(older);
  TFolderNode* deeper = Lib().FindFolderNode(volume, "V\\sub\\deeper\\");
  ASSERT_NE(deeper, nullptr);
  TLibFolder* v = volume->Data();
  // Four links in this order: keep.txt of V, leaf.txt in deeper, deeper itself as a folder link
  // with no entry, and gone.txt of V.
  const std::vector<TColLink> links{{v, v->Items.FindExact("keep.txt"), "New File"},
                                    {deeper->Data(), deeper->Data()->Items.FindExact("leaf.txt"), "New File"},
                                    {deeper->Data(), nullptr, "New Folder"},
                                    {v, v->Items.FindExact("gone.txt"), "New File"}};
  std::vector<TColNode*> nodes;
  // One insert for the four rows and one reorder, with the links already set when told, so no
  // changes follow.
  Followed([&] { nodes = Lib().AddCollectionLinks(box, links); });
  EXPECT_EQ(mirror->inserts, 1);
  EXPECT_EQ(mirror->reorders, 1);
  EXPECT_EQ(mirror->changes, 0);
  ASSERT_EQ(nodes.size(), links.size());
  std::vector<std::string> texts;
  for (int i = 0; i < box->Count(); ++i) texts.push_back(box->Item(i)->Text);
  // In text order deeper, gone.txt, keep.txt, then both leaf.txt nodes, the older at 3 before the
  // new one at 4.
  EXPECT_EQ(texts, (std::vector<std::string>{"deeper", "gone.txt", "keep.txt", "leaf.txt", "leaf.txt"}));
  EXPECT_EQ(box->Item(3), older);
  // The returned nodes keep the order of links, not the sorted order: nodes[1] is the leaf.txt
  // link.
  EXPECT_EQ(box->Item(4), nodes[1]);
  EXPECT_EQ(nodes[1]->Data()->Kind, ckFile);
  // Linking sets the back pointers: the entry's ColNode and the folder record's ColNode name the
  // new nodes.
  EXPECT_EQ(nodes[1]->Data()->Item->ColNode, nodes[1]);
  EXPECT_EQ(nodes[2]->Data()->Kind, ckFolder);
  EXPECT_EQ(deeper->Data()->ColNode, nodes[2]);
  EXPECT_EQ(nodes[2]->Data()->Path, deeper->Data()->GetPath());
  // Onto a node without children the block comes in sorted: no reorder.
  TColNode* fresh = Lib().AddCollectionRecord(nullptr, std::make_unique<TLibColItem>("Fresh"));
  fresh->Data()->AttachNode(fresh);
  // Without siblings the block goes in already sorted, so no reorder is told; the returned nodes
  // are still in links order.
  Followed([&] { nodes = Lib().AddCollectionLinks(fresh, links); });
  EXPECT_EQ(mirror->inserts, 1);
  EXPECT_EQ(mirror->reorders, 0);
  texts.clear();
  for (int i = 0; i < fresh->Count(); ++i) texts.push_back(fresh->Item(i)->Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"deeper", "gone.txt", "keep.txt", "leaf.txt"}));
  EXPECT_EQ(nodes[0]->Text, "keep.txt");
  EXPECT_EQ(nodes[2]->Text, "deeper");
  // Nothing to link: nothing told.
  Followed([&] { EXPECT_TRUE(Lib().AddCollectionLinks(box, std::vector<TColLink>{}).empty()); });
  EXPECT_EQ(mirror->inserts + mirror->reorders, 0);
}

// A folder entry keeps its record: sizes follow it without a search by
// name, also after the record is deleted and another of the name appears.
TEST_F(ListenerTest, FolderEntriesStandForTheirRecords) {
  // Sub is V's folder entry; its Target is the record of the sub folder node.
  TLibFolderItem* sub = volume->Data()->Items.FindExact("sub");
  TFolderNode* subNode = Lib().FindFolderNode(volume, "V\\sub\\");
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->Target, subNode->Data());
  EXPECT_EQ(sub->GetTargetFolder(), subNode->Data());
  // Deleting the record clears Target, and GetTargetFolder then gives the entry's own folder, V.
  Lib().DeleteFolderNode(subNode);
  EXPECT_EQ(sub->Target, nullptr);
  EXPECT_EQ(sub->GetTargetFolder(), volume->Data());
  auto again = std::make_unique<TLibFolder>();
  again->Name = "sub";
  again->IsFolder = 1;
  // A new record of the same name under V is found again by GetTargetFolder and is appended as V's
  // last child.
  TFolderNode* added = Lib().AddFolderRecord(volume, std::move(again));
  EXPECT_EQ(sub->GetTargetFolder(), added->Data());
  EXPECT_EQ(added->Index(), volume->Count() - 1);
}

TEST_F(ListenerTest, TheModifiedMarkIsHeardWhenItTurns) {
  const std::string file = Path("lib.twl");
  SaveLibraryCommand(*g, file);
  // Just saved, so the mark starts false.
  ASSERT_FALSE(Lib().Modified);
  Followed([&] {
    // Setting false on false and true on true tell nothing; only the turn to true and the save's
    // turn back to false are heard.
    Lib().Modified = false;
    Lib().Modified = true;
    Lib().Modified = true;
    SaveLibraryCommand(*g, file);
  });
  EXPECT_EQ(mirror->modifiedCalls, (std::vector<bool>{true, false}));
  // Changes made by the commands mark it too.
  Followed([&] {
    // A command that changes entries turns the mark once.
    TSearch(*g, Lib()).Run({.Name = "txt", .ReplaceComments = true, .NewComments = "found"});
  });
  EXPECT_EQ(mirror->modifiedCalls, (std::vector<bool>{true}));
}

}  // namespace
}  // namespace tw::test
