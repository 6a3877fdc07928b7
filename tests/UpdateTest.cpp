// Bringing volumes up to date against the medium, and handing category and
// comments down a branch without it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/DateTime.h"
#include "base/Error.h"
#include "core/VolumeScan.h"
#include "tests/Fixture.h"
#include "tests/ScanTree.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Each test starts from a medium of three files (keep.txt 3 bytes, gone.txt 5, sub/inner.txt 7)
// recorded as volume "V".
class UpdateTest : public TLibraryTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first. The default handlers are loaded before the volume is added, so
    // the add and every later update run with them.
    TLibraryTest::SetUp();
    g->Handlers.LoadDefaultHandlers(g->Registry());
    root = Path("medium/");
    MakeFile(root + "keep.txt", 3);
    MakeFile(root + "gone.txt", 5);
    MakeFile(root + "sub/inner.txt", 7);
    volume = AddVolumeCommand(*g, {.Folder = root, .Title = "V"});
    // The add has logged its own lines, so clearing the log leaves Logged to see only lines from
    // the test's own commands.
    host.Log.clear();
  }

  // Library paths use backslashes and end a folder with one, as in "V\\sub\\".
  TFolderNode* Node(const std::string& path) { return Lib().FindFolderNode(volume, path); }
  // A line is accepted only when it appears exactly once, so a line logged twice fails the check
  // too.
  bool Logged(const std::string& line) const { return host.CountLog(line) == 1; }

  // The path ends in '/', so root + "name" forms a file path below it.
  std::string root;
  TFolderNode* volume = nullptr;
};

// With the medium unchanged and DeleteMissing set, nothing is deleted because every entry is found
// again. "Analyzed: 4 files" counts keep.txt, gone.txt, the sub folder and sub/inner.txt. KeptSize
// stays 3 + 5 + 7 = 15, the progress operation is cleared afterwards, and the library is still
// marked Modified.
TEST_F(UpdateTest, UnchangedVolumeFindsEverythingAndDeletesNothing) {
  const auto before = Dump(volume);
  UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true});
  EXPECT_EQ(Dump(volume), before);
  EXPECT_TRUE(Logged("Updating.. " + root));
  EXPECT_TRUE(Logged("Analyzing.. " + root));
  EXPECT_TRUE(Logged("Analyzed: 4 files")) << ::testing::PrintToString(host.Log);
  EXPECT_TRUE(Logged("Deleted: 0 files"));
  EXPECT_EQ(volume->Data()->KeptSize, 15);
  EXPECT_EQ(g->Progress.Operation(), nullptr);
  EXPECT_TRUE(Lib().Modified);
}

// A first update without DeleteMissing leaves the entries of gone.txt and the removed sub folder
// in place. The second update, with DeleteMissing, removes them along with sub's folder record and
// its 5 + 7 bytes from KeptSize.
TEST_F(UpdateTest, DeletedFileGoesOnlyWithDeleteMissing) {
  fs::remove(root + "gone.txt");
  fs::remove_all(root + "sub");
  UpdateVolumeCommand(*g, volume, {.Folder = root});
  EXPECT_NE(volume->Data()->Items.FindExact("gone.txt"), nullptr);
  EXPECT_NE(Node("V\\sub\\"), nullptr);

  UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true});
  // Dump writes "F path size" for a file entry and "D path" for a folder entry.
  EXPECT_EQ(Dump(volume), (std::vector<std::string>{"F V\\keep.txt 3"}));
  EXPECT_EQ(FolderRecords(volume), (std::vector<std::string>{"V\\"}));
  EXPECT_EQ(volume->Data()->KeptSize, 3);
  EXPECT_TRUE(Logged("Deleted: 2 files")) << ::testing::PrintToString(host.Log);
}

// An entry that changed on the medium keeps its item object and its Category, and takes the new
// size and date.
TEST_F(UpdateTest, ChangedFileKeepsItsEntryAndNewFolderAppears) {
  TLibFolderItem* keep = volume->Data()->Items.FindExact("keep.txt");
  keep->Category = "Mine";
  // The third argument is the file's time as Unix seconds, read back through
  // UnixToDateTimeUtc(1300000000, 0).
  MakeFile(root + "keep.txt", 30, 1300000000);
  // Creates two folder levels at once. Both get folder records, and the volume gets a "new" folder
  // entry.
  MakeFile(root + "new/deeper/n.txt", 2);
  UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true});
  EXPECT_EQ(volume->Data()->Items.FindExact("keep.txt"), keep);
  EXPECT_EQ(keep->Size, 30);
  EXPECT_EQ(keep->Category, "Mine");
  EXPECT_EQ(keep->Date, UnixToDateTimeUtc(1300000000, 0));
  // Kept sizes are not changed for an entry that was there already.
  EXPECT_EQ(volume->Data()->KeptSize, 15 + 2);
  EXPECT_NE(Node("V\\new\\deeper\\"), nullptr);
  EXPECT_NE(Node("V\\new\\deeper\\")->Data()->Items.FindExact("n.txt"), nullptr);
  EXPECT_TRUE(volume->Data()->Items.FindExact("new")->IsFolder);
}

// The serial is taken only while the volume has none: "ABCD0001" is stored, and the later
// "FFFF0002" is ignored.
TEST_F(UpdateTest, VolumeTakesTheSerialWhenItHasNone) {
  UpdateVolumeCommand(*g, volume, {.Folder = root, .Serial = "ABCD0001"});
  EXPECT_EQ(volume->Data()->Serial, "ABCD0001");
  UpdateVolumeCommand(*g, volume, {.Folder = root, .Serial = "FFFF0002"});
  EXPECT_EQ(volume->Data()->Serial, "ABCD0001");
}

// Updating the sub node from its own place (root + "sub", without a trailing slash) changes only
// that branch. The volume's SourcePath still names the medium root.
TEST_F(UpdateTest, FolderIsUpdatedInItsPlace) {
  MakeFile(root + "sub/added.txt", 1);
  fs::remove(root + "sub/inner.txt");
  UpdateVolumeCommand(*g, Node("V\\sub\\"), {.Folder = root + "sub", .DeleteMissing = true});
  EXPECT_EQ(Dump(volume), (std::vector<std::string>{"F V\\gone.txt 5", "F V\\keep.txt 3", "D V\\sub",
                                                    "F V\\sub\\added.txt 1"}));
  EXPECT_EQ(volume->Data()->SourcePath, root);
  // A real source that is not the folder's own place is refused.
  EXPECT_THROW(UpdateVolumeCommand(*g, Node("V\\sub\\"), {.Folder = root}), EError);
}

// Stopping at the fifth pump from now falls inside the walk. Even with DeleteMissing set, the
// entry of the removed gone.txt survives and the progress operation is still cleared.
TEST_F(UpdateTest, StopDuringTheWalkRemovesNothing) {
  fs::remove(root + "gone.txt");
  host.StopAtPump = host.Pumps + 5;  // marking pumps once per item: four times
  UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true});
  EXPECT_NE(volume->Data()->Items.FindExact("gone.txt"), nullptr);
  EXPECT_TRUE(Logged("Deleted: 0 files")) << ::testing::PrintToString(host.Log);
  EXPECT_EQ(g->Progress.Operation(), nullptr);
}

// What a walk could not read stays marked found: the entry at its path and,
// for a folder, everything recorded below it.
TEST_F(UpdateTest, UnreadablePathKeepsWhatItHolds) {
  // This update records sub/deeper and d.txt, so the cases below have a second folder level to
  // keep.
  MakeFile(root + "sub/deeper/d.txt", 1);
  UpdateVolumeCommand(*g, volume, {.Folder = root});
  // Collects the path of every Found item in the volume's branch. GetNextSkippingChildren gives
  // the first node after that branch, which ends the GetNext walk.
  auto found = [&] {
    std::vector<std::string> paths;
    TFolderNode* end = volume->GetNextSkippingChildren();
    for (TFolderNode* n = volume; n != end; n = n->GetNext())
      for (const auto& item : n->Data()->Items)
        if (item->Found) paths.push_back(item->GetItemPath());
    return paths;
  };
  // Every entry at or below V\sub.
  const std::vector<std::string> sub = {"V\\sub", "V\\sub\\deeper", "V\\sub\\inner.txt",
                                        "V\\sub\\deeper\\d.txt"};
  struct Case {
    std::string path;
    std::vector<std::string> found;
  };
  // With a trailing slash or without it, sub keeps its whole branch. A file keeps only itself, the
  // root keeps everything, and paths that were never recorded keep nothing.
  const Case cases[] = {
      {root + "sub/", sub},
      {root + "sub", sub},  // its entry's record could not be read
      {root + "sub/inner.txt", {"V\\sub\\inner.txt"}},
      {root + "sub/deeper/", {"V\\sub\\deeper", "V\\sub\\deeper\\d.txt"}},
      {root, {"V\\gone.txt", "V\\keep.txt", "V\\sub", "V\\sub\\deeper", "V\\sub\\inner.txt",
              "V\\sub\\deeper\\d.txt"}},
      {root + "sub/new/", {}},
      {root + "other.txt", {}},
  };
  g->Progress.SetRunning(true);  // marking runs only while a command does
  for (const auto& c : cases) {
    // A fresh recorder for each case. MarkItems(volume, false) clears every Found flag first, so
    // each case is checked from nothing found.
    TLibRecorder recorder(Lib());
    recorder.MarkItems(volume, false);
    recorder.KeepUnreadable(volume, c.path);
    EXPECT_EQ(found(), c.found) << c.path;
  }
}

TEST_F(UpdateTest, FolderThatCannotBeEnteredKeepsItsRecords) {
  // The comment shows whether inner.txt's record survives or is rebuilt.
  Node("V\\sub\\")->Data()->Items.FindExact("inner.txt")->Comments = "Mine";
  fs::remove(root + "gone.txt");
  // sub is listed again, then gone when the walk comes to enter it.
  bool moved = false;
  // After the top level has been listed and sub has been found there, sub is renamed away before
  // the walk enters it. The flag keeps the rename to a single time.
  host.OnPump = [&](int) {
    if (!moved && Logged("Analyzed: 4 files") && volume->Data()->Items.FindExact("sub")->Found) {
      fs::rename(root + "sub", Path("elsewhere"));
      moved = true;
    }
  };
  TScanResult result;
  // The result collects the paths that could not be read.
  UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true}, &result);
  ASSERT_TRUE(moved);
  EXPECT_EQ(result.Unreadable, (std::vector<std::string>{root + "sub/"}));
  EXPECT_TRUE(Logged("Cannot read " + root + "sub/: No such file or directory")) << ::testing::PrintToString(host.Log);
  // Only gone.txt is deleted. Sub and inner.txt stay, because the walk could not read sub.
  EXPECT_EQ(Dump(volume), (std::vector<std::string>{"F V\\keep.txt 3", "D V\\sub", "F V\\sub\\inner.txt 7"}));
  EXPECT_EQ(Node("V\\sub\\")->Data()->Items.FindExact("inner.txt")->Comments, "Mine");
  EXPECT_TRUE(Logged("Deleted: 1 files"));
}

// A crafted medium may nest folders deeper than the call stack reaches.
TEST_F(UpdateTest, WhatALimitedWalkDoesNotLookAtIsNotDeleted) {
  // The medium lost gone.txt and sub/inner.txt. A walk of one level or of
  // folders only deletes what it could see was gone, nothing it never
  // looked at.
  MakeFile(root + "sub/deeper/x.txt", 1);
  // Each row gives the walk's Levels and FoldersOnly settings and the entries expected to remain.
  // One level deletes only gone.txt; folders only deletes nothing.
  const struct {
    const char* name;
    int32_t levels;
    bool foldersOnly;
    std::vector<std::string> left;
  } table[] = {
      {"one level", 1, false,
       {"F V\\keep.txt 3", "D V\\sub", "D V\\sub\\deeper", "F V\\sub\\inner.txt 7", "F V\\sub\\deeper\\x.txt 1"}},
      {"folders only", 0, true,
       {"F V\\gone.txt 5", "F V\\keep.txt 3", "D V\\sub", "D V\\sub\\deeper", "F V\\sub\\inner.txt 7",
        "F V\\sub\\deeper\\x.txt 1"}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    // Each row first restores both files and records them with a full update, then removes them
    // before the limited update.
    MakeFile(root + "gone.txt", 5);
    MakeFile(root + "sub/inner.txt", 7);
    UpdateVolumeCommand(*g, volume, {.Folder = root});
    fs::remove(root + "gone.txt");
    fs::remove(root + "sub/inner.txt");
    UpdateVolumeCommand(*g, volume,
                 {.Folder = root, .Levels = row.levels, .DeleteMissing = true, .FoldersOnly = row.foldersOnly});
    EXPECT_EQ(Dump(volume), row.left);
  }
}

// Builds a chain of 200000 nested folders in a volume of its own, with two files at the bottom.
TEST_F(UpdateTest, MarkingAndRemovingReachAnyDepth) {
  g->Progress.PumpInterval = std::chrono::hours(1);  // no status texts: each would spell a whole path
  g->Progress.SetRunning(true);
  TFolderNode* deep = AddVolume("Deep");
  TFolderNode* node = deep;
  for (int i = 0; i < 200000; ++i) node = AddFolder(node, "d");
  AddFile(node, "keep.txt", 1);
  AddFile(node, "gone.txt", 2);
  TLibRecorder recorder(Lib());
  // The count is 200000 folder entries plus the two files.
  EXPECT_EQ(recorder.MarkItems(deep, true), 200002);
  // Clearing gone.txt's mark by hand leaves exactly one item for RemoveUnmarkedItems. Afterwards
  // the volume's KeptSize holds only keep.txt's 1 byte.
  node->Data()->Items.FindExact("gone.txt")->Found = false;
  EXPECT_EQ(recorder.RemoveUnmarkedItems(deep), 1);
  EXPECT_EQ(node->Data()->Items.Count(), 1);
  EXPECT_EQ(deep->Data()->KeptSize, 1);
}

// With no Folder given, nothing is scanned and only the given values are applied down from the
// selected node.
TEST_F(UpdateTest, WithoutRealSourceDefaultsGoDownTheBranch) {
  // Files and folder entries below take the values; folder records below
  // only with ApplyToFolders; the selected folder always.
  TFolderNode* sub = Node("V\\sub\\");
  MakeFile(root + "sub/deeper/d.txt", 1);
  // Records sub/deeper and d.txt so the branch has a folder record below sub.
  UpdateVolumeCommand(*g, volume, {.Folder = root});
  sub->Data()->Category = "Old";
  Node("V\\sub\\deeper\\")->Data()->Category = "Old";
  // ApplyToFiles alone reaches sub's own record, sub's entry in the volume, and every file and
  // folder entry below. It leaves deeper's folder record at "Old" and keep.txt outside the branch
  // empty.
  UpdateVolumeCommand(*g, sub, {.Category = "Backup", .ApplyToFiles = true});
  EXPECT_EQ(sub->Data()->Category, "Backup");
  EXPECT_EQ(volume->Data()->Items.FindExact("sub")->Category, "Backup");
  EXPECT_EQ(sub->Data()->Items.FindExact("inner.txt")->Category, "Backup");
  EXPECT_EQ(sub->Data()->Items.FindExact("deeper")->Category, "Backup");
  EXPECT_EQ(Node("V\\sub\\deeper\\")->Data()->Category, "Old");
  EXPECT_EQ(Node("V\\sub\\deeper\\")->Data()->Items.FindExact("d.txt")->Category, "Backup");
  EXPECT_EQ(volume->Data()->Items.FindExact("keep.txt")->Category, "");

  // ApplyToFolders without ApplyToFiles sets deeper's record to "All" and leaves inner.txt at
  // "Backup".
  UpdateVolumeCommand(*g, sub, {.Category = "All", .ApplyToFolders = true});
  EXPECT_EQ(Node("V\\sub\\deeper\\")->Data()->Category, "All");
  EXPECT_EQ(sub->Data()->Items.FindExact("inner.txt")->Category, "Backup");
}

}  // namespace
}  // namespace tw::test
