// The search engine: criteria, rows, counters, replace, the
// duplicate scan, cancellation, sorting, saved searches, and find/dupes.
#include "base/Error.h"
#include "exchange/Search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <tuple>

#include "base/CaseFold.h"
#include "base/DateTime.h"
#include "base/IniFile.h"
#include "base/TextUtils.h"
#include "tests/ByteWriter.h"
#include "tests/CliRun.h"
#include "tests/Fixture.h"

namespace tw::test {
namespace {

// Builds a TDateTime from a calendar day and an optional hour, with minutes, seconds and
// milliseconds zero. The hour lets the date tests show that a criterion at 01:00 still matches an
// entry dated 14:00 on the same day.
TDateTime Day(int y, int m, int d, int hour = 0) { return EncodeDateTime(y, m, d, hour, 0, 0, 0); }

// Opens in binary mode so the "\r\n" line ends reach the file as written. The stream is a
// temporary, so the file is flushed and closed at the end of the statement, before any later read.
void WriteFile(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Takes the Name column of each row in order, through Columns with a default TTextFormat. Tests
// can then compare both which rows were found and their order as one vector of the texts a user
// sees.
std::vector<std::string> Names(const std::vector<TSearchRow>& rows) {
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.Columns(TTextFormat{})[scName]);
  return names;
}

// The row of an entry; the test fails when the entry has none.
const TSearchRow& RowOf(const std::vector<TSearchRow>& rows, const TLibFolderItem* item) {
  // A static empty row, returned after the failure is recorded so the caller still gets a valid
  // reference. A test reading its NameCount then fails the comparison instead of crashing. The
  // item must not be null, since its Name is printed.
  static const TSearchRow kNone;
  for (const auto& row : rows)
    if (row.Item == item) return row;
  ADD_FAILURE() << "no row of " << item->Name;
  return kNone;
}

// Fixture over TLibraryTest with one small library. A single TSearch is kept per test, so the sort
// state that Sort changes carries over between calls.
class SearchTest : public TLibraryTest {
 protected:
  // CD 1 (location Shelf A):  a.txt 1500, Music (folder record category Music)
  //   Music: song.mp3 1024 (no category), live.mp3 1023 (Music Live, comments "great Rock gig"),
  //          pack.zip 2048
  // CD 2 (location Box 7):    c.txt 10, dated 2024-03-05 14:00
  void Build() {
    cd1 = AddVolume("CD 1");
    cd1->Data()->Location = "Shelf A";
    // a.txt is 1500 bytes, above 1 KB (1024), and dated 2023-01-02. The date tests use that day as
    // the low end of a range.
    a = AddFile(cd1, "a.txt", 1500, Day(2023, 1, 2));
    music = AddFolder(cd1, "Music");
    // The folder record's category is the fallback for its entries that have none. song.mp3 and
    // pack.zip therefore match a "Music" category search, while live.mp3 keeps its own value.
    music->Data()->Category = "Music";
    song = AddFile(music, "song.mp3", 1024);
    // One byte under song.mp3's 1024. An "equal to 1 KB" search takes song.mp3 and not live.mp3
    // only because 1023/1024 is not rounded up to 1.
    live = AddFile(music, "live.mp3", 1023);
    live->Category = "Music Live";
    live->Comments = "great Rock gig";
    zip = AddFile(music, "pack.zip", 2048);
    cd2 = AddVolume("CD 2");
    cd2->Data()->Location = "Box 7";
    c = AddFile(cd2, "c.txt", 10, Day(2024, 3, 5, 14));
  }

  // Goes through search(), so the shared TSearch and its sort state stay the same across the runs
  // of one test.
  TSearchResult Run(const TSearchCriteria& criteria) { return search().Run(criteria); }
  // Created on first use from the fixture's globals and library. Lib().Clear() later in a test
  // keeps this object and its state.
  TSearch& search() {
    if (!search_) search_ = std::make_unique<TSearch>(*g, Lib());
    return *search_;
  }

  // Set by Build. They stay null in tests that build their own volumes instead.
  TFolderNode *cd1 = nullptr, *cd2 = nullptr, *music = nullptr;
  TLibFolderItem *a = nullptr, *song = nullptr, *live = nullptr, *zip = nullptr, *c = nullptr;
  std::unique_ptr<TSearch> search_;
};

// Default criteria list every file and folder but no volume node. Entries of a folder come in name
// order: live, pack, song, although they were added as song, live, pack. Volume roots come before
// the contents of their subfolders.
TEST_F(SearchTest, EmptyCriteriaListEveryEntryButNoVolume) {
  Build();
  // A CR/LF line break in the comments shows as ";" in the Comments column ("one;two").
  a->Comments = "one\r\ntwo";
  TSearchResult r = Run({});
  ASSERT_TRUE(r.Searched);
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"a.txt", "Music", "live.mp3", "pack.zip", "song.mp3", "c.txt"}));
  EXPECT_TRUE(r.Duplicates.empty());
  EXPECT_FALSE(r.DuplicatesVisible);

  const TSearchRow& first = r.Rows[0];
  EXPECT_EQ(first.Item, a);
  // The 11 columns in order: name, type, volume, path, size with a space as thousands separator,
  // date, category, comments, duplicates, full name and location.
  EXPECT_EQ(first.Columns(TTextFormat{}),
            (std::array<std::string, 11>{"a.txt", "txt", "CD 1", "CD 1\\", "1 500", FormatDateTime(Day(2023, 1, 2)), "",
                                         "one;two", "", "CD 1\\a.txt", "Shelf A"}));
  EXPECT_EQ(first.Picture, kRowFileTypePicture);
  EXPECT_EQ(first.Size, 1500);
  // A folder row has the folder picture and shows no type and no date. pack.zip gets the archive
  // picture instead.
  EXPECT_EQ(r.Rows[1].Picture, kRowFolderPicture);
  EXPECT_EQ(r.Rows[1].Columns(TTextFormat{})[scType], "");
  EXPECT_EQ(r.Rows[1].Columns(TTextFormat{})[scDate], "");  // no date
  EXPECT_EQ(r.Rows[2].Columns(TTextFormat{})[scPath], "CD 1\\Music\\");
  EXPECT_EQ(r.Rows[3].Picture, kRowArchivePicture);
  EXPECT_EQ(r.Rows[5].Columns(TTextFormat{})[scLocation], "Box 7");
  // Without a duplicate scan every row still carries a NameCount of 1.
  for (const auto& row : r.Rows) EXPECT_EQ(row.NameCount, 1);

  // Counters[0] covers the main rows. Volumes is 2 although no volume row is listed, because it
  // counts the volumes the entries are on. Size 1500+1024+1023+2048+10 = 5605, shown as "5 605".
  // Counters[1], the duplicate list, stays zero.
  const TSearchCounters& n = r.Counters[0];
  EXPECT_EQ(n.Volumes, 2);
  EXPECT_EQ(n.Folders, 1);
  EXPECT_EQ(n.Files, 5);
  EXPECT_EQ(n.Collections, 0);
  EXPECT_EQ(n.Size, 1500 + 1024 + 1023 + 2048 + 10);
  EXPECT_EQ(r.Counters[1].Files, 0);
  EXPECT_EQ(CounterTexts(*g, r.Shown()),
            (std::array<std::string, 5>{"Volumes: 2", "Folders: 1", "Files: 5", "Collections: 0", "Size: 5 605"}));
  // Panel 1 of the main status bar shows the number of rows found.
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "Results: 6");
  EXPECT_FALSE(g->Progress.Running());
  // A search without a replace leaves the library unmodified.
  EXPECT_FALSE(Lib().Modified);
}

// The category compares whole, case folded. "MUSIC" equals the fallback "Music" of song.mp3 and
// pack.zip, but not live.mp3's own "Music Live".
TEST_F(SearchTest, CategoryIsComparedWholeWithTheFolderFallback) {
  Build();
  TSearchResult r = Run({.Category = "MUSIC"});
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"pack.zip", "song.mp3"}));
  // Comments and names match by containment, case ignored.
  EXPECT_EQ(Names(Run({.Comments = "rock"}).Rows), (std::vector<std::string>{"live.mp3"}));
  // Criteria combine. "TX" is in the type of both txt files, and "A." is in the name of a.txt
  // only.
  EXPECT_EQ(Names(Run({.Name = "A.", .Type = "TX"}).Rows), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(Names(Run({.Volume = "cd 2"}).Rows), (std::vector<std::string>{"c.txt"}));
  // The location comes from the volume: "shelf" is in CD 1's "Shelf A". All five entries on CD 1
  // match: a.txt, Music and its three files.
  EXPECT_EQ(Names(Run({.Location = "shelf"}).Rows).size(), 5u);
  // Match Case takes both sides as they are.
  EXPECT_TRUE(Run({.Category = "MUSIC", .MatchCase = true}).Rows.empty());
  EXPECT_EQ(Names(Run({.Comments = "Rock", .MatchCase = true}).Rows), (std::vector<std::string>{"live.mp3"}));
  EXPECT_TRUE(Run({.Comments = "rock", .MatchCase = true}).Rows.empty());
}

// Case folding covers non-ASCII letters too. "äR" is found in "Ärger.txt" and "été" in "ÉTÉ", but
// with Match Case on the first finds nothing.
TEST_F(SearchTest, CaseIsFoldedBeyondAscii) {
  auto v = AddVolume("V");
  AddFile(v, "Ärger.txt", 1);
  AddFile(v, "x", 1)->Comments = "ÉTÉ";
  EXPECT_EQ(Names(Run({.Name = "äR"}).Rows), (std::vector<std::string>{"Ärger.txt"}));
  EXPECT_EQ(Names(Run({.Comments = "été"}).Rows), (std::vector<std::string>{"x"}));
  EXPECT_TRUE(Run({.Name = "äR", .MatchCase = true}).Rows.empty());
}

// The size is converted to the unit and compared without rounding. For 1 KB: song.mp3 1024/1024 =
// 1 is equal; live.mp3 1023/1024 is less; a.txt (1.46) and pack.zip (2.0) are greater. The Music
// folder and c.txt are less.
TEST_F(SearchTest, SizeComparesTheConvertedSizeWithoutRounding) {
  Build();
  auto sizeRun = [&](int32_t sign, int32_t unit, int32_t value) {
    return Names(Run({.SizeUse = true, .SizeSign = sign, .SizeUnit = unit, .SizeValue = value, .FoldersOnly = false})
                     .Rows);
  };
  EXPECT_EQ(sizeRun(ssEqual, suKB, 1), (std::vector<std::string>{"song.mp3"}));
  EXPECT_EQ(sizeRun(ssGreater, suKB, 1), (std::vector<std::string>{"a.txt", "pack.zip"}));
  EXPECT_EQ(sizeRun(ssLess, suKB, 1), (std::vector<std::string>{"Music", "live.mp3", "c.txt"}));
  EXPECT_EQ(sizeRun(ssEqual, suBytes, 1500), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(sizeRun(ssLess, suMB, 1).size(), 6u);
  // Unchecked, the size fields count for nothing.
  EXPECT_EQ(Run({.SizeUse = false, .SizeSign = ssEqual, .SizeValue = 5}).Rows.size(), 6u);
}

// Date1 alone matches entries of that same day. Date1 and Date2 together form an inclusive range
// of whole days. Entries without a date (the Music folder and its files) match no date criterion.
TEST_F(SearchTest, DatesCompareWholeDays) {
  Build();
  EXPECT_EQ(Names(Run({.Date1Use = true, .Date1 = Day(2024, 3, 5, 1)}).Rows), (std::vector<std::string>{"c.txt"}));
  EXPECT_EQ(Names(Run({.Date1Use = true, .Date1 = Day(2023, 1, 2), .Date2Use = true, .Date2 = Day(2024, 3, 5)}).Rows),
            (std::vector<std::string>{"a.txt", "c.txt"}));
  // Starting the range one day after a.txt's date leaves only c.txt.
  EXPECT_EQ(Names(Run({.Date1Use = true, .Date1 = Day(2023, 1, 3), .Date2Use = true, .Date2 = Day(2025, 1, 1)}).Rows),
            (std::vector<std::string>{"c.txt"}));
  // A reversed range matches nothing.
  EXPECT_TRUE(
      Run({.Date1Use = true, .Date1 = Day(2024, 3, 5), .Date2Use = true, .Date2 = Day(2023, 1, 2)}).Rows.empty());
  // The second day counts only while the first is checked.
  EXPECT_EQ(Run({.Date1Use = false, .Date2Use = true, .Date2 = Day(2000, 1, 1)}).Rows.size(), 6u);
}

// The Anywhere text is tried on name, category, comments, type, volume and location, in place of
// the General texts. The caller's criteria are not changed. Date and size criteria still apply:
// live.mp3 has no date and only 1023 bytes, so both later runs find nothing.
TEST_F(SearchTest, AnywhereTriesOneTextOnAllSixAndKeepsDateAndSize) {
  Build();
  TSearchCriteria crit{.Name = "nothing at all", .AnywhereActive = true, .Anywhere = "ROCK"};
  EXPECT_EQ(Names(Run(crit).Rows), (std::vector<std::string>{"live.mp3"}));
  EXPECT_EQ(crit.Name, "nothing at all");  // the General texts stay the caller's
  crit.Date1Use = true;
  crit.Date1 = Day(2020, 1, 1);
  EXPECT_TRUE(Run(crit).Rows.empty());
  crit.Date1Use = false;
  crit.SizeUse = true;
  crit.SizeSign = ssGreater;
  crit.SizeValue = 2000;
  EXPECT_TRUE(Run(crit).Rows.empty());
  // The volume and location texts count too; the category still whole.
  EXPECT_EQ(Names(Run({.AnywhereActive = true, .Anywhere = "box"}).Rows), (std::vector<std::string>{"c.txt"}));
  // "music live" matches live.mp3's own category whole. song.mp3 and pack.zip, whose fallback is
  // "Music", do not match it.
  EXPECT_EQ(Names(Run({.AnywhereActive = true, .Anywhere = "music live"}).Rows),
            (std::vector<std::string>{"live.mp3"}));
  EXPECT_EQ(Names(Run({.AnywhereActive = true, .Anywhere = "mp3"}).Rows),
            (std::vector<std::string>{"live.mp3", "song.mp3"}));
}

// Names are compared with case ignored, so a.txt and A.TXT in different folders are duplicates.
// b.txt stays out of the duplicate list.
TEST_F(SearchTest, DuplicatesListEveryNameSeenTwice) {
  auto v = AddVolume("V");
  auto f1 = AddFolder(v, "one");
  auto f2 = AddFolder(v, "two");
  TLibFolderItem* lower = AddFile(f1, "a.txt", 1);
  TLibFolderItem* b = AddFile(f1, "b.txt", 2);
  TLibFolderItem* upper = AddFile(f2, "A.TXT", 4);
  TSearchResult r = Run({.FindDuplicates = true});
  ASSERT_FALSE(r.Error);
  EXPECT_TRUE(r.DuplicatesVisible);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"one", "two", "a.txt", "b.txt", "A.TXT"}));
  ASSERT_EQ(r.Duplicates.size(), 2u);
  EXPECT_EQ(r.Duplicates[0].Item, lower);
  EXPECT_EQ(r.Duplicates[1].Item, upper);
  EXPECT_EQ(r.Duplicates[0].Columns(TTextFormat{})[scPath], "V\\one\\");
  EXPECT_EQ(r.Duplicates[1].Columns(TTextFormat{})[scPath], "V\\two\\");
  for (const auto& d : r.Duplicates) {
    // Only duplicate rows show the count in the Duplicates column. Main rows leave that column
    // empty but carry the count in NameCount.
    EXPECT_EQ(d.Columns(TTextFormat{})[scDuplicates], "2");
    EXPECT_EQ(d.DupCount, 2);
  }
  EXPECT_EQ(RowOf(r.Rows, lower).NameCount, 2);
  EXPECT_EQ(RowOf(r.Rows, upper).NameCount, 2);
  EXPECT_EQ(RowOf(r.Rows, b).NameCount, 1);
  for (const auto& row : r.Rows) EXPECT_EQ(row.Columns(TTextFormat{})[scDuplicates], "");
  // The counters shown are those of slvdup.
  EXPECT_EQ(r.CounterIndex(), 1);
  EXPECT_EQ(r.Shown().Files, 2);
  EXPECT_EQ(r.Shown().Volumes, 1);
  EXPECT_EQ(r.Shown().Size, 5);
  EXPECT_EQ(r.Counters[0].Files, 3);
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "Results: 2");
}

// The duplicate scan done the slow way: each new match looks through all earlier
// rows of slv.
struct TReference {
  std::map<const TLibFolderItem*, int> Counts;
  std::vector<const TLibFolderItem*> Order;
};
// Each row is compared with every earlier row by SameText. Both counters rise on a match, and an
// item joins Order the moment its counter reaches 2. Example: rows a, b, A. At A, the a row
// reaches 2 and is pushed, then A is pushed, giving Order {a, A}, Counts a 2, b 1, A 2.
TReference QuadraticReference(const std::vector<TSearchRow>& rows) {
  TReference ref;
  std::vector<int> dup(rows.size(), 0);
  for (size_t e = 0; e < rows.size(); ++e) {
    dup[e] = 1;
    for (size_t j = 0; j < e; ++j) {
      if (!SameText(rows[j].Columns(TTextFormat{})[scName], rows[e].Item->Name)) continue;
      if (++dup[j] == 2) ref.Order.push_back(rows[j].Item);
      if (++dup[e] == 2) ref.Order.push_back(rows[e].Item);
    }
  }
  for (size_t i = 0; i < rows.size(); ++i) ref.Counts[rows[i].Item] = dup[i];
  return ref;
}

TEST_F(SearchTest, DuplicateHashMatchesTheQuadraticScan) {
  // The stems mix case variants, names that differ only by an extension's case, and multi-byte
  // UTF-8 names. This exercises the hash against case folding beyond ASCII.
  const std::vector<std::string> stems = {"a", "A", "ab", "aB", "AB", "é", "É", "\xE2\x84\xAA", "k", "K", "x.txt",
                                          "X.TXT", "X.txt", "zz", "Ärger", "ärger", "\xC9t\xE9"};
  // A fixed seed makes each round's library the same on every run.
  std::mt19937 rng(12345);
  for (int round = 0; round < 3; ++round) {
    Lib().Clear();
    std::vector<TFolderNode*> folders;
    for (int v = 0; v < 3; ++v) {
      folders.push_back(AddVolume("V" + std::to_string(v)));
      // Each volume adds itself and four folders, so folders[v * 5] is volume v. For example,
      // index 5 is V1, the parent of V1's folders f0 to f3.
      for (int f = 0; f < 4; ++f) folders.push_back(AddFolder(folders[v * 5], "f" + std::to_string(f)));
    }
    int added = 0;
    // Only files that AddFile returns are counted, so exactly 300 files are added however many
    // attempts fail.
    while (added < 300) {
      std::string name = stems[rng() % stems.size()];
      // About a third of the names get a digit 0 to 3 appended, giving names that are close to
      // others but differ.
      if (rng() % 3 == 0) name += std::to_string(rng() % 4);
      if (AddFile(folders[rng() % folders.size()], name, rng() % 5000)) ++added;
    }
    TSearchCriteria crit{.FindDuplicates = true};
    // Round 1 scans only names containing "a". Round 2 scans only entries larger than 1000, so the
    // scan runs over a filtered set of rows.
    if (round == 1) crit.Name = "a";
    if (round == 2) crit.FoldersOnly = false, crit.SizeUse = true, crit.SizeSign = ssGreater, crit.SizeValue = 1000;
    TSearchResult r = Run(crit);
    ASSERT_FALSE(r.Error);
    // The reference runs over the rows the search returned, so it checks the duplicate scan and
    // not the filter.
    TReference ref = QuadraticReference(r.Rows);
    // The same rows as the scan finds, with the rows of a name together in
    // the duplicates order.
    std::vector<const TLibFolderItem*> order;
    for (const auto& d : r.Duplicates) order.push_back(d.Item);
    std::vector<const TLibFolderItem*> expected = ref.Order;
    // Both lists are sorted so that only membership is compared here. The order is checked
    // separately below.
    std::sort(order.begin(), order.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(order, expected) << "round " << round;
    // Consecutive duplicates must not decrease by folded name, then size, then folder path. This
    // keeps every name's rows together.
    for (size_t i = 1; i < r.Duplicates.size(); ++i) {
      const TLibFolderItem& x = *r.Duplicates[i - 1].Item;
      const TLibFolderItem& y = *r.Duplicates[i].Item;
      EXPECT_LE(std::make_tuple(FoldCase(x.Name), x.Size, x.Folder->GetPath()),
                std::make_tuple(FoldCase(y.Name), y.Size, y.Folder->GetPath()))
          << "round " << round << " row " << i;
    }
    for (const auto& row : r.Rows) EXPECT_EQ(row.NameCount, ref.Counts[row.Item]) << row.Item->Name;
    for (const auto& d : r.Duplicates) EXPECT_EQ(d.Columns(TTextFormat{})[scDuplicates], std::to_string(ref.Counts[d.Item]));
    // Makes sure the random library produced enough duplicates for the comparisons to mean
    // something.
    EXPECT_GT(r.Duplicates.size(), 20u);
  }
}

// Rows of a search listed in any order: the counters count each volume,
// entry and collection item once, so rows that go back and forth between
// volumes do not count a volume per change, and the order of the rows (a
// sort) changes no counter.
TEST_F(SearchTest, CountersCountDistinctVolumesEntriesAndCollectionItems) {
  Build();
  // Builds a root collection record, attaches it to its node and sets the node text. CountRows
  // sees these nodes only through TCollectionRow.
  auto item = [&](const std::string& caption) {
    auto record = std::make_unique<TLibColItem>(caption);
    TLibColItem* raw = record.get();
    TColNode* node = Lib().AddCollectionRecord(nullptr, std::move(record));
    raw->AttachNode(node);
    node->Text = caption;
    return node;
  };
  TColNode* red = item("Red");
  TColNode* blue = item("Blue");
  // Top(0) is CD 1. The Music folder is found as an entry of its items, so it can be used as a
  // row.
  TLibFolderItem* folder = Lib().Folders.Top(0)->Data()->Items.FindExact("Music");
  ASSERT_NE(folder, nullptr);
  // A row carries only the item and size. Those are all the counting needs here.
  auto row = [](TLibFolderItem* entry) { return TSearchRow{.Item = entry, .Size = entry->Size}; };
  struct TCase {
    const char* Name;
    std::vector<TLibFolderItem*> Entries;
    std::vector<TColNode*> Items;
    TSearchCounters Expected;
  };
  // Duplicates in the input are counted once. In "volumes alternate" c.txt appears twice but files
  // are 5 and size 1500+10+1024+1023+2048 = 5605. The folder listed three times counts one folder
  // with sizes 1500+10. Five collection rows of two nodes count 2.
  const std::vector<TCase> cases = {
      {"empty", {}, {}, {}},
      {"volumes alternate", {a, c, song, c, live, zip}, {}, {.Volumes = 2, .Files = 5, .Size = 1500 + 10 + 1024 + 1023 + 2048}},
      {"folder and files alternate", {folder, a, folder, c, folder}, {}, {.Volumes = 2, .Folders = 1, .Files = 2, .Size = 1510}},
      {"one volume", {song, live, song, zip}, {}, {.Volumes = 1, .Files = 3, .Size = 1024 + 1023 + 2048}},
      {"collection items listed per entry", {a}, {red, blue, red, red, blue}, {.Volumes = 1, .Files = 1, .Collections = 2, .Size = 1500}},
  };
  for (const TCase& t : cases) {
    std::vector<TSearchRow> rows;
    for (TLibFolderItem* e : t.Entries) rows.push_back(row(e));
    std::vector<TCollectionRow> items;
    for (TColNode* n : t.Items) items.push_back({n, n->Text, -1});
    const TSearchCounters n = CountRows(rows, items);
    EXPECT_EQ(std::make_tuple(n.Volumes, n.Folders, n.Files, n.Collections, n.Size),
              std::make_tuple(t.Expected.Volumes, t.Expected.Folders, t.Expected.Files, t.Expected.Collections,
                              t.Expected.Size))
        << t.Name;
    // Sort flips the direction on each call for the same column. Whichever direction results, the
    // counters must stay what they were before.
    for (int column = 0; column < kSearchColumnCount; ++column) {
      search().Sort(rows, column);
      search().Sort(items, column);
      const TSearchCounters sorted = CountRows(rows, items);
      EXPECT_EQ(std::make_tuple(sorted.Volumes, sorted.Folders, sorted.Files, sorted.Collections, sorted.Size),
                std::make_tuple(n.Volumes, n.Folders, n.Files, n.Collections, n.Size))
          << t.Name << ", sorted by " << column;
    }
  }

  // A search whose rows change volume at every row: selected folders of
  // two volumes in turn.
  TSearchResult r = Run({.SelectedOnly = true, .SelectedFolders = {music, cd2, cd1}});
  ASSERT_EQ(r.Rows.size(), 6u);
  EXPECT_EQ(r.Shown().Volumes, 2);
  EXPECT_EQ(r.Shown().Files, 5);
  EXPECT_EQ(r.Shown().Folders, 1);
  EXPECT_EQ(CounterTexts(*g, r.Shown())[0], "Volumes: 2");
}

// The duplicates list keeps the rows of a name (case ignored) together,
// by name, then size, then path; its counters tell how many names have
// copies and the bytes of the copies beyond the first row of each name.
TEST_F(SearchTest, DuplicatesStandTogetherAndCountTheirCopies) {
  auto v1 = AddVolume("V1");
  auto x = AddFolder(v1, "x");
  auto y = AddFolder(v1, "y");
  auto v2 = AddVolume("V2");
  // Found in this order: the names alternate and reach their second
  // occurrence on different volumes.
  TLibFolderItem* ax = AddFile(x, "a.txt", 30);
  TLibFolderItem* bx = AddFile(x, "b.txt", 7);
  TLibFolderItem* ay = AddFile(y, "A.TXT", 10);
  TLibFolderItem* by = AddFile(y, "B.txt", 5);
  TLibFolderItem* only = AddFile(y, "c.txt", 99);
  TLibFolderItem* a2 = AddFile(v2, "a.txt", 10);
  // The folders are given sizes, yet the extra-copy bytes leave folders out.
  TFolderNode* m1 = AddFolder(x, "Music", 4000);
  TFolderNode* m2 = AddFolder(v2, "music", 6000);
  TSearchResult r = Run({.FindDuplicates = true});
  ASSERT_FALSE(r.Error);
  std::vector<std::string> shown;
  for (const TSearchRow& row : r.Duplicates)
    shown.push_back(row.Column(scFullName, {}) + " " + row.Column(scDuplicates, {}));
  EXPECT_EQ(shown, (std::vector<std::string>{"V1\\y\\A.TXT 3", "V2\\a.txt 3", "V1\\x\\a.txt 3", "V1\\y\\B.txt 2",
                                             "V1\\x\\b.txt 2", "V1\\x\\Music 2", "V2\\music 2"}));
  const TSearchCounters& n = r.Shown();
  // Three names have copies: a.txt, b.txt and music.
  EXPECT_EQ(n.Names, 3);
  // a.txt: 10 + 10 + 30 less the first 10; b.txt: 5 + 7 less 5; folders
  // count no bytes.
  EXPECT_EQ(n.ExtraSize, 40 + 7);
  EXPECT_EQ(n.Volumes, 2);
  EXPECT_EQ(n.Files, 5);
  EXPECT_EQ(n.Folders, 2);
  EXPECT_EQ(CopiesTexts(*g, n), (std::array<std::string, 2>{"Names with copies: 3", "Extra copies: 47"}));
  // The order of the rows changes no counter.
  for (int column = 0; column < kSearchColumnCount; ++column) {
    search().Sort(r.Duplicates, column);
    // The third argument asks CountRows for the copy counters, Names and ExtraSize, in addition to
    // the usual ones.
    const TSearchCounters sorted = CountRows(r.Duplicates, r.Collections, true);
    EXPECT_EQ(std::make_tuple(sorted.Names, sorted.ExtraSize, sorted.Volumes, sorted.Files),
              std::make_tuple(n.Names, n.ExtraSize, n.Volumes, n.Files))
        << "sorted by " << column;
  }
  // A name left with one row (its copy dropped) has no copies.
  std::vector<TSearchRow> left;
  for (const TSearchRow& row : r.Duplicates)
    if (row.Item != bx) left.push_back(row);
  const TSearchCounters fewer = CountRows(left, {}, true);
  EXPECT_EQ(fewer.Names, 2);
  EXPECT_EQ(fewer.ExtraSize, 40);
  (void)ax, (void)ay, (void)by, (void)only, (void)a2, (void)m1, (void)m2;
}

// A selected node adds only its direct entries: CD 1 gives a.txt and the Music folder, not Music's
// files.
TEST_F(SearchTest, SelectedNodesOnlyTakeTheEntriesDirectlyInThem) {
  Build();
  TSearchResult r = Run({.SelectedOnly = true, .SelectedFolders = {cd1}});
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"a.txt", "Music"}));
  // In the order given; a node given twice is visited once.
  r = Run({.SelectedOnly = true, .SelectedFolders = {music, cd2, music}, .FindDuplicates = true});
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"live.mp3", "pack.zip", "song.mp3", "c.txt"}));
  EXPECT_TRUE(r.Duplicates.empty());
  // The option with no selected node lists nothing.
  EXPECT_TRUE(Run({.SelectedOnly = true}).Rows.empty());
  // Without the option the selection counts for nothing.
  EXPECT_EQ(Run({.SelectedOnly = false, .SelectedFolders = {cd2}}).Rows.size(), 6u);
}

TEST_F(SearchTest, FoldersOnlySkipsFiles) {
  Build();
  // Only the Music folder is left once files are skipped.
  EXPECT_EQ(Names(Run({.FoldersOnly = true}).Rows), (std::vector<std::string>{"Music"}));
}

TEST_F(SearchTest, ReplaceAsksAndMarksTheLibraryModified) {
  Build();
  // The category "music" matches song.mp3 and pack.zip through the folder fallback, not live.mp3.
  TSearchCriteria crit{.Category = "music",
                       .ReplaceCategory = true,
                       .NewCategory = "Jazz",
                       .ReplaceComments = true,
                       .NewComments = "new words"};
  // No: nothing is searched or changed.
  host.Answers = {TMsgAnswer::No};
  TSearchResult r = Run(crit);
  ASSERT_EQ(host.Questions.size(), 1u);
  EXPECT_EQ(host.Questions[0].Text, "Replace found items?");
  EXPECT_EQ(host.Questions[0].Buttons, TMsgButtons::YesNo);
  EXPECT_FALSE(r.Searched);
  EXPECT_TRUE(r.Rows.empty());
  EXPECT_FALSE(g->Progress.Running());
  EXPECT_EQ(song->Category, "");
  EXPECT_FALSE(Lib().Modified);

  // Yes: every match is overwritten; the rows show the values from before.
  r = Run(crit);
  ASSERT_EQ(host.Questions.size(), 2u);
  // The rows keep the values from before the replace. song.mp3's category column is still "",
  // while the entry itself now holds "Jazz".
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"pack.zip", "song.mp3"}));
  EXPECT_EQ(r.Rows[1].Columns(TTextFormat{})[scCategory], "");
  EXPECT_EQ(song->Category, "Jazz");
  EXPECT_EQ(song->Comments, "new words");
  EXPECT_EQ(zip->Category, "Jazz");
  EXPECT_EQ(live->Category, "Music Live");
  EXPECT_TRUE(Lib().Modified);

  // Without confirmation nothing is asked; a replace that changes nothing
  // leaves the library unmodified.
  Lib().Modified = false;
  g->Options.ConfirmReplace = false;
  // The new value equals the one found, so nothing changes and Modified stays false, even though
  // two rows match.
  r = Run({.Category = "jazz", .ReplaceCategory = true, .NewCategory = "Jazz"});
  EXPECT_EQ(host.Questions.size(), 2u);
  EXPECT_EQ(r.Rows.size(), 2u);
  EXPECT_FALSE(Lib().Modified);
  // Unchecked replace fields change nothing and ask nothing.
  g->Options.ConfirmReplace = true;
  // Replace unchecked: NewCategory is ignored and no question is counted.
  Run({.ReplaceCategory = false, .NewCategory = "X"});
  EXPECT_EQ(host.Questions.size(), 2u);
  EXPECT_EQ(song->Category, "Jazz");
}

// A replace is all or none: a stop at any point of the walk (and of the
// duplicate counts) changes no entry, and the library stays unmodified.
TEST_F(SearchTest, AStoppedReplaceChangesNothing) {
  // Confirmation is off, so no question interrupts the pumps counted below.
  g->Options.ConfirmReplace = false;
  int stopped = 0;
  for (const bool duplicates : {false, true}) {
    // Each round rebuilds the library and stops at a different pump, from the first to the
    // twelfth. Stops can then fall during the walk and, in the second pass, during the duplicate
    // counts.
    for (int stopAt = 1; stopAt <= 12; ++stopAt) {
      SCOPED_TRACE(::testing::Message() << "duplicates " << duplicates << ", stop at pump " << stopAt);
      Lib().Clear();
      Lib().Modified = false;
      Build();
      host.Pumps = 0;
      host.StopAtPump = stopAt;
      // Empty criteria match all five files, so a completed run sets every category and comment.
      const TSearchResult r = Run({.ReplaceCategory = true,
                                   .NewCategory = "Jazz",
                                   .ReplaceComments = true,
                                   .NewComments = "new words",
                                   .FindDuplicates = duplicates});
      // Cleared right after the run, so no later pump stops.
      host.StopAtPump = 0;
      std::vector<std::string> categories, comments;
      for (TLibFolderItem* item : {a, song, live, zip, c}) {
        categories.push_back(item->Category);
        comments.push_back(item->Comments);
      }
      if (r.Canceled) {
        ++stopped;
        EXPECT_EQ(categories, (std::vector<std::string>{"", "", "Music Live", "", ""}));
        EXPECT_EQ(comments, (std::vector<std::string>{"", "", "great Rock gig", "", ""}));
        EXPECT_FALSE(Lib().Modified);
      } else {
        EXPECT_EQ(categories, std::vector<std::string>(5, "Jazz"));
        EXPECT_EQ(comments, std::vector<std::string>(5, "new words"));
        EXPECT_TRUE(Lib().Modified);
      }
    }
  }
  // Requires more than four of the 24 rounds to have stopped, so the cancelled branch is really
  // exercised.
  EXPECT_GT(stopped, 4);
}

TEST_F(SearchTest, StopKeepsTheRowsFoundSoFar) {
  Build();
  // The stop falls at the second pump, after a.txt and the Music folder were listed.
  host.StopAtPump = 2;
  TSearchResult r = Run({});
  ASSERT_TRUE(r.Error);
  // A stop reports the error "Operation Canceled" and sets Canceled. The rows and counters found
  // so far are kept, and the status bar shows them.
  EXPECT_EQ(*r.Error, "Operation Canceled");
  EXPECT_TRUE(r.Canceled);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"a.txt", "Music"}));
  EXPECT_EQ(r.Counters[0].Files, 1);
  EXPECT_EQ(r.Counters[0].Folders, 1);
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "Results: 2");
  EXPECT_FALSE(g->Progress.Running());

  // A new search runs again.
  host.StopAtPump = 0;
  r = Run({});
  EXPECT_FALSE(r.Error);
  EXPECT_EQ(r.Rows.size(), 6u);
}

TEST_F(SearchTest, StopInDuplicateModeLeavesTheCountsOut) {
  auto v = AddVolume("V");
  auto f1 = AddFolder(v, "f1");
  auto f2 = AddFolder(v, "f2");
  TLibFolderItem* x1 = AddFile(f1, "x", 1);
  TLibFolderItem* x2 = AddFile(f2, "X", 1);
  // The volume's own x is visited before the folders' entries, so x3 starts the duplicate list,
  // followed by x1.
  TLibFolderItem* x3 = AddFile(v, "x", 1);
  // Pumps: f1, f2, x (V), x (f1), X (f2) ... stop at the fourth.
  host.StopAtPump = 4;
  TSearchResult r = Run({.FindDuplicates = true});
  ASSERT_TRUE(r.Canceled);
  ASSERT_EQ(r.Duplicates.size(), 2u);
  EXPECT_EQ(r.Duplicates[0].Item, x3);
  EXPECT_EQ(r.Duplicates[1].Item, x1);
  // Stopped before the counts are written: the duplicate rows show no count and DupCount 0.
  // NameCount on the main rows already holds 2.
  for (const auto& d : r.Duplicates) {
    EXPECT_EQ(d.Columns(TTextFormat{})[scDuplicates], "");
    EXPECT_EQ(d.DupCount, 0);
  }
  EXPECT_EQ(RowOf(r.Rows, x3).NameCount, 2);
  EXPECT_EQ(RowOf(r.Rows, x1).NameCount, 2);
  EXPECT_EQ(r.Shown().Files, 2);
  (void)x2;

  // Stop while the counts are written: those written stay.
  host.Pumps = 0;
  // Five entries were visited and the count of the first duplicate row was written: it shows 3 and
  // the second shows nothing. x2's NameCount is already 3.
  host.StopAtPump = 6;  // five entries, then the first Duplicates row
  r = Run({.FindDuplicates = true});
  ASSERT_TRUE(r.Canceled);
  ASSERT_EQ(r.Duplicates.size(), 3u);
  EXPECT_EQ(r.Duplicates[0].Columns(TTextFormat{})[scDuplicates], "3");
  EXPECT_EQ(r.Duplicates[1].Columns(TTextFormat{})[scDuplicates], "");
  EXPECT_EQ(RowOf(r.Rows, x2).NameCount, 3);
}

TEST_F(SearchTest, CollectionsAreSearchedByCaptionUrlAndMemo) {
  Build();
  // Builds a collection record with caption, URL and memo under parent, or at the root when parent
  // is null, and attaches its node.
  auto add = [&](TColNode* parent, const std::string& caption, const std::string& url, const std::string& memo) {
    auto item = std::make_unique<TLibColItem>(caption);
    item->Url = url;
    item->Memo = memo;
    TLibColItem* raw = item.get();
    TColNode* node = Lib().AddCollectionRecord(parent, std::move(item));
    raw->AttachNode(node);
    node->Text = caption;
    return node;
  };
  TColNode* top = add(nullptr, "Favourites", "", "");
  TColNode* web = add(top, "Web links", "https://example.org/", "Reading list");
  TColNode* other = add(nullptr, "Other", "", "read later");
  // Memo "READ" is found, case ignored, in "Reading list" and "read later", so "Favourites" is
  // left out. Both counter sets count the two collection rows, and no entry row is listed.
  TSearchResult r = Run({.CollectionsActive = true, .ColMemo = "READ"});
  ASSERT_EQ(r.Collections.size(), 2u);
  EXPECT_EQ(r.Collections[0].Node, web);
  EXPECT_EQ(r.Collections[0].Caption, "Web links");
  EXPECT_EQ(r.Collections[1].Node, other);
  EXPECT_EQ(r.Counters[0].Collections, 2);
  EXPECT_EQ(r.Counters[1].Collections, 2);
  EXPECT_TRUE(r.Rows.empty());
  // Caption and URL must both match; only "Web links" does.
  EXPECT_EQ(Run({.CollectionsActive = true, .ColCaption = "WEB", .ColUrl = "example"}).Collections.size(), 1u);
  // With selected collection nodes, the result begins with top itself.
  r = Run({.CollectionsActive = true, .SelectedOnly = true, .SelectedCollections = {top, other}});
  ASSERT_EQ(r.Collections.size(), 2u);
  EXPECT_EQ(r.Collections[0].Node, top);

  // A matching entry linked to a collection node (or on a linked volume)
  // adds that node.
  auto link = std::make_unique<TLibColItem>("");
  TLibColItem* raw = link.get();
  TColNode* songNode = Lib().AddCollectionRecord(nullptr, std::move(link));
  // The link record has an empty caption. Its row takes the linked entry's name, "song.mp3", when
  // a matching entry adds the node.
  raw->LinkTo(music->Data(), song, songNode);
  r = Run({.Name = "song"});
  ASSERT_EQ(r.Collections.size(), 1u);
  EXPECT_EQ(r.Collections[0].Node, songNode);
  EXPECT_EQ(r.Collections[0].Caption, "song.mp3");
  EXPECT_EQ(CounterTexts(*g, r.Shown())[3], "Collections: 1");

  // Stop during a collection search.
  host.Pumps = 0;
  // Stopped at the first pump of a collection search, one collection row is kept.
  host.StopAtPump = 1;
  r = Run({.CollectionsActive = true});
  EXPECT_TRUE(r.Canceled);
  EXPECT_EQ(r.Collections.size(), 1u);
}

TEST_F(SearchTest, SortingFlipsTheColumnDirection) {
  Build();
  TSearchResult r = Run({});
  TSearch& s = search();
  EXPECT_EQ(s.SortState, InitialSortState());
  // The first Sort of a column goes ascending and sets its state to 1; a second goes descending
  // and sets 2. Sizes ascending: Music, 10, 1023, 1024, 1500, 2048.
  s.Sort(r.Rows, scSize);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"Music", "c.txt", "live.mp3", "song.mp3", "a.txt", "pack.zip"}));
  EXPECT_EQ(s.SortState[scSize], 1);
  s.Sort(r.Rows, scSize);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"pack.zip", "a.txt", "song.mp3", "live.mp3", "c.txt", "Music"}));
  EXPECT_EQ(s.SortState[scSize], 2);
  // Captions compare as bytes: upper case first.
  s.Sort(r.Rows, scName);
  EXPECT_EQ(Names(r.Rows), (std::vector<std::string>{"Music", "a.txt", "c.txt", "live.mp3", "pack.zip", "song.mp3"}));
  // Category compares the entries' own values, as they are now.
  song->Category = "Zz";
  // song.mp3's new category "Zz" moves it last, though its row still shows the old empty value.
  s.Sort(r.Rows, scCategory);
  EXPECT_EQ(r.Rows.back().Item, song);
  EXPECT_EQ(r.Rows.back().Columns(TTextFormat{})[scCategory], "");
  s.Sort(r.Rows, scDate);
  EXPECT_EQ(r.Rows.back().Columns(TTextFormat{})[scName], "c.txt");
  EXPECT_EQ(s.SortState[scDate], 1);
  s.Sort(r.Rows, scDate);
  EXPECT_EQ(r.Rows.front().Columns(TTextFormat{})[scName], "c.txt");
  EXPECT_EQ(s.SortState[scDate], 2);
  // A state other than 1 or 2 sorts ascending and becomes 2.
  s.SortState[scDate] = 7;
  s.Sort(r.Rows, scDate);
  EXPECT_EQ(r.Rows.back().Columns(TTextFormat{})[scName], "c.txt");
  EXPECT_EQ(s.SortState[scDate], 2);
  // An unknown column changes nothing.
  auto before = Names(r.Rows);
  // 11 is past the last of the 11 columns (0 to 10), so the order stays.
  s.Sort(r.Rows, 11);
  EXPECT_EQ(Names(r.Rows), before);

  // Duplicate counts compare as numbers; the collection list shares the state.
  std::vector<TSearchRow> rows(3);
  rows[0].DupCount = 10;
  rows[1].DupCount = 9;
  rows[2].DupCount = 2;
  s.Sort(rows, scDuplicates);
  EXPECT_EQ(rows[0].DupCount, 2);
  EXPECT_EQ(rows[2].DupCount, 10);
  std::vector<TCollectionRow> cols = {{nullptr, "b", 0}, {nullptr, "a", 0}};
  // State 1 makes the next sort descending, so "b" stays ahead of "a", and the state becomes 2 as
  // for search rows.
  s.SortState[0] = 1;
  s.Sort(cols, 0);
  EXPECT_EQ(cols[0].Caption, "b");
  EXPECT_EQ(s.SortState[0], 2);
}

TEST_F(SearchTest, SavedSearchRoundTrip) {
  TSearchCriteria c{.Name = "song",
                    .Category = "Music",
                    .Comments = "great",
                    .Type = "mp3",
                    .Volume = "not saved",
                    .Location = "Shelf",
                    .Date1Use = true,
                    .Date1 = Day(2024, 3, 5, 13),
                    .Date2Use = false,
                    .Date2 = Day(2025, 12, 31),
                    .SizeUse = true,
                    .SizeSign = ssGreater,
                    .SizeUnit = suMB,
                    .SizeValue = 2147483647,
                    .ReplaceCategory = true,
                    .NewCategory = "not saved",
                    .Anywhere = "any",
                    .ColCaption = "cap",
                    .ColUrl = "http://x/",
                    .ColMemo = "memo",
                    .MatchCase = true};
  const std::string file = Path("s.TWS");
  SaveSearch(c, file);
  // Only the date part of Date1 is written, so the 13:00 hour is lost. The volume and the replace
  // fields are not saved. Keys follow a fixed order with CR/LF line ends.
  EXPECT_EQ(ReadFile(file),
            "[Search]\r\nFile=song\r\nType=mp3\r\nCat=Music\r\nComments=great\r\nDate1use=1\r\nDate1=2024-03-05\r\n"
            "Date2use=0\r\nDate2=2025-12-31\r\nSizeUse=1\r\nSizeSign=1\r\nSizeRnd=2\r\nSizeVal=2147483647\r\n"
            "Location=Shelf\r\nAnywhere=any\r\nCol Caption=cap\r\nCol URL=http://x/\r\nCol Comments=memo\r\n"
            "Option Match Case=1\r\n\r\n");

  TSearchCriteria back;
  // These are set beforehand to show that LoadSearch overwrites only the keys the file holds.
  back.Volume = "mine";
  back.FoldersOnly = true;
  LoadSearch(back, file);
  EXPECT_EQ(back.Name, "song");
  EXPECT_EQ(back.Type, "mp3");
  EXPECT_EQ(back.Category, "Music");
  EXPECT_EQ(back.Comments, "great");
  EXPECT_TRUE(back.Date1Use);
  // Date1 reads back at midnight of its day.
  EXPECT_EQ(back.Date1, Day(2024, 3, 5));
  EXPECT_FALSE(back.Date2Use);
  EXPECT_EQ(back.Date2, Day(2025, 12, 31));
  EXPECT_TRUE(back.SizeUse);
  EXPECT_EQ(back.SizeSign, ssGreater);
  EXPECT_EQ(back.SizeUnit, suMB);
  // The largest int32 survives the round trip.
  EXPECT_EQ(back.SizeValue, 2147483647);
  EXPECT_EQ(back.Location, "Shelf");
  EXPECT_EQ(back.Anywhere, "any");
  EXPECT_EQ(back.ColCaption, "cap");
  EXPECT_EQ(back.ColUrl, "http://x/");
  EXPECT_EQ(back.ColMemo, "memo");
  EXPECT_TRUE(back.MatchCase);
  // What the file does not hold stays.
  EXPECT_EQ(back.Volume, "mine");
  EXPECT_TRUE(back.FoldersOnly);
  EXPECT_FALSE(back.ReplaceCategory);
  EXPECT_FALSE(back.AnywhereActive);

  // Saving again keeps other sections of the file and rewrites ours in order.
  WriteFile(file, "[Other]\r\nk=v\r\n[Search]\r\nOption Match Case=0\r\nExtra=1\r\n");
  SaveSearch(c, file);
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadString("Other", "k", ""), "v");
  EXPECT_EQ(ini.Keys("Search").front(), "File");
  // The rewritten section holds the 18 written keys in order, starting with File. The stale Extra
  // key is not kept.
  EXPECT_EQ(ini.Keys("Search").size(), 18u);
}

TEST_F(SearchTest, MissingKeysLeaveTheCriteriaAsTheyWere) {
  const std::string file = Path("part.tws");
  // The lower-case section and key names are still read: file= sets the name. The invalid day
  // "yesterday", SizeSign 9, SizeVal -1 and the impossible day 2020-02-30 are all rejected,
  // keeping the earlier values.
  WriteFile(file, "[search]\r\nfile=new name\r\nDate1=yesterday\r\nSizeSign=9\r\nSizeVal=-1\r\nDate2=2020-02-30\r\n");
  TSearchCriteria c{.Name = "old", .Type = "t", .Date1Use = true, .Date1 = Day(2001, 1, 1), .Date2 = Day(2002, 2, 2),
                    .SizeSign = ssLess, .SizeValue = 7, .MatchCase = true};
  LoadSearch(c, file);
  EXPECT_EQ(c.Name, "new name");
  EXPECT_EQ(c.Type, "t");
  EXPECT_TRUE(c.Date1Use);
  EXPECT_EQ(c.Date1, Day(2001, 1, 1));
  EXPECT_EQ(c.Date2, Day(2002, 2, 2));
  EXPECT_EQ(c.SizeSign, ssLess);
  EXPECT_EQ(c.SizeValue, 7);
  EXPECT_TRUE(c.MatchCase);
  // A file that cannot be read, or is no saved search, is an error and
  // changes nothing: it must not become a search of everything.
  WriteFile(Path("other.ini"), "[Other]\r\nfile=x\r\n");
  // A missing file, a directory, and an ini without a search section each throw EError naming the
  // path. The criteria are left exactly as the earlier load set them.
  for (const std::string& bad : {Path("none.tws"), dir, Path("other.ini")}) {
    SCOPED_TRACE(bad);
    try {
      LoadSearch(c, bad);
      FAIL() << "loaded";
    } catch (const EError& e) {
      EXPECT_NE(std::string(e.what()).find(bad), std::string::npos) << e.what();
    }
    EXPECT_EQ(c.Name, "new name");
  }
}

TEST_F(SearchTest, SearchDatesReadBackTheUsersShortDateToo) {
  // The time of day is dropped from the text.
  EXPECT_EQ(SearchDateText(Day(1999, 12, 31, 23)), "1999-12-31");
  EXPECT_EQ(SearchDateText(-1.25), "1899-12-29");
  EXPECT_EQ(ParseSearchDate("1999-12-31"), Day(1999, 12, 31));
  // Month 13 and text that is no date give nullopt instead of a value.
  EXPECT_EQ(ParseSearchDate("1999-13-01"), std::nullopt);
  EXPECT_EQ(ParseSearchDate("x"), std::nullopt);
  // The date part of FormatDate in the user's locale reads back.
  const std::string shortDate = FormatDate(Day(2024, 3, 5));
  EXPECT_EQ(ParseSearchDate(shortDate), Day(2024, 3, 5)) << shortDate;
}

// --- tarnwex-cli find and dupes ---

class SearchCliTest : public SearchTest {
 protected:
  // Runs the command line tool with its standard error sent to a file in the test directory, then
  // returns its status and output.
  TRun Cli(const std::string& args) { return RunCli(args, Path("stderr.txt")); }
  // Saves the fixture's library, so the tool reads exactly what the test built.
  std::string SaveLib() {
    const std::string file = Path("lib.twl");
    SaveLibraryCommand(*g, file);
    return file;
  }
  // Splits at '\n'. A final newline adds no empty last line, because the loop ends once start
  // reaches the text's size.
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      lines.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return lines;
  }
};

TEST_F(SearchCliTest, FindPrintsRowsAndCounters) {
  Build();
  const std::string lib = SaveLib();
  // Rows go to standard output as tab-separated columns; the counters and the result count go to
  // standard error. pack.zip's category column is empty, because the folder fallback is not shown.
  TRun r = Cli("find " + Q(lib) + " --category music -q");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{
                              "pack.zip\tzip\tCD 1\tCD 1\\Music\\\t2 048\t\t\t\t\tCD 1\\Music\\pack.zip\tShelf A",
                              "song.mp3\tmp3\tCD 1\tCD 1\\Music\\\t1 024\t\t\t\t\tCD 1\\Music\\song.mp3\tShelf A"}));
  EXPECT_EQ(r.err, "Volumes: 1\tFolders: 0\tFiles: 2\tCollections: 0\tSize: 3 072\nResults: 2\n");

  // Sorting Size twice flips it to descending, so pack.zip (2048) comes before a.txt (1500).
  // song.mp3 at exactly 1024 is not greater than 1 KB.
  r = Cli("find " + Q(lib) + " --size '>1KB' --sort Size --sort size --json");
  ASSERT_EQ(r.status, 0) << r.err;
  auto j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["rows"].size(), 2u);
  EXPECT_EQ(j["rows"][0]["name"], "pack.zip");
  // For programs: the size in bytes and the date in ISO 8601, not as shown.
  EXPECT_EQ(j["rows"][0]["size"], 2048);
  // The date is either null or 19 characters of ISO 8601 date and time.
  EXPECT_TRUE(j["rows"][0]["date"].is_null() || j["rows"][0]["date"].get<std::string>().size() == 19);
  EXPECT_EQ(j["rows"][1]["fullFilename"], "CD 1\\a.txt");
  EXPECT_EQ(j["counters"]["files"], 2);
  // The same size criterion as separate words, and a plain number with a unit word.
  const std::string sorted = Cli("find " + Q(lib) + " --size '>1KB' --sort Size").out;
  // The size criterion written as separate words, with the unit in lower case, gives the same
  // output. "2 KB" alone means equal to 2048, which is only pack.zip.
  EXPECT_EQ(Cli("find " + Q(lib) + " --size '>' 1 kb --sort Size").out, sorted);
  EXPECT_EQ(Lines(Cli("find " + Q(lib) + " --size 2 KB").out).size(), 1u);

  r = Cli("find " + Q(lib) + " --date 2024-03-05 --between 2024-03-05 --selected 'CD 2'");
  EXPECT_EQ(Lines(r.out).size(), 1u);
  EXPECT_EQ(r.out.substr(0, 6), "c.txt\t");
  r = Cli("find " + Q(lib) + " --anywhere rock --json");
  EXPECT_EQ(nlohmann::json::parse(r.out)["rows"][0]["comments"], "great Rock gig");

  // Malformed options exit with 2: an unknown size sign, a date not in ISO form, --between without
  // --date, an unknown sort column. An unknown volume or a missing library exits with 1.
  EXPECT_EQ(Cli("find " + Q(lib) + " --size '~3'").status, 2);
  EXPECT_EQ(Cli("find " + Q(lib) + " --date 5.3.2024").status, 2);
  EXPECT_EQ(Cli("find " + Q(lib) + " --between 2024-03-05").status, 2);
  EXPECT_EQ(Cli("find " + Q(lib) + " --sort Nope").status, 2);
  EXPECT_EQ(Cli("find " + Q(lib) + " --selected 'CD 9'").status, 1);
  EXPECT_EQ(Cli("find " + Q(Path("missing.twl"))).status, 1);
}

// dupes lists the rows of a name together, counts each volume once
// (the rows go back and forth between the volumes) and adds the copies'
// counters.
TEST_F(SearchCliTest, DupesStandTogetherWithTheirCounters) {
  auto v1 = AddVolume("V1");
  auto v2 = AddVolume("V2");
  AddFile(v1, "a.txt", 30);
  AddFile(v1, "b.txt", 7);
  AddFile(v2, "A.TXT", 10);
  AddFile(v2, "b.txt", 5);
  // z.txt has no copy and stays out of the list.
  AddFile(v1, "z.txt", 1);
  const std::string lib = SaveLib();
  TRun r = Cli("dupes " + Q(lib) + " -q");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> shown;
  // Keeps each row's name and the two characters after "\tV", which is the volume name, so the
  // order of names and volumes can be read.
  for (const std::string& line : Lines(r.out)) shown.push_back(line.substr(0, line.find('\t')) + " " + line.substr(line.find("\tV") + 1, 2));
  EXPECT_EQ(shown, (std::vector<std::string>{"A.TXT V2", "a.txt V1", "b.txt V2", "b.txt V1"}));
  // Size 30+7+10+5 = 52. The extra copies are (30+10)-10 + (7+5)-5 = 37, the bytes beyond the
  // smallest row of each name.
  EXPECT_EQ(Lines(r.err), (std::vector<std::string>{"Volumes: 2\tFolders: 0\tFiles: 4\tCollections: 0\tSize: 52",
                                                    "Names with copies: 2\tExtra copies: 37", "Results: 4"}));
  r = Cli("dupes " + Q(lib) + " -q --json");
  ASSERT_EQ(r.status, 0) << r.err;
  const auto counters = nlohmann::json::parse(r.out)["counters"];
  EXPECT_EQ(counters["volumes"], 2);
  EXPECT_EQ(counters["names"], 2);
  EXPECT_EQ(counters["extraSize"], 37);
}

TEST_F(SearchCliTest, DupesReplaceAndSavedSearches) {
  auto v = AddVolume("V");
  auto f = AddFolder(v, "f");
  AddFile(v, "a.txt", 1);
  AddFile(f, "A.TXT", 2);
  AddFile(f, "b.txt", 3);
  const std::string lib = SaveLib();
  TRun r = Cli("dupes " + Q(lib) + " -q");
  ASSERT_EQ(r.status, 0) << r.err;
  // In the duplicate rows the Duplicates column holds 2 and the location at the end is empty.
  EXPECT_EQ(Lines(r.out), (std::vector<std::string>{"a.txt\ttxt\tV\tV\\\t1\t\t\t\t2\tV\\a.txt\t",
                                                    "A.TXT\ttxt\tV\tV\\f\\\t2\t\t\t\t2\tV\\f\\A.TXT\t"}));
  EXPECT_EQ(Lines(r.err).front(), "Volumes: 1\tFolders: 0\tFiles: 2\tCollections: 0\tSize: 3");

  // A saved search is read first; the other options override it.
  const std::string tws = Path("s.tws");
  // --save-search writes the criteria given on this command, here File=b, to the file.
  ASSERT_EQ(Cli("find " + Q(lib) + " --name b --save-search " + Q(tws)).status, 0);
  EXPECT_NE(ReadFile(tws).find("File=b\r\n"), std::string::npos);
  // The saved search is read first, and the replace options are added on top of it. Only b.txt
  // matches.
  r = Cli("find " + Q(lib) + " --load-search " + Q(tws) + " --replace-category Done --replace-comments 'x y'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u);
  Lib().Clear();
  // Reloading the library from its file shows that the replace was saved. b.txt holds the new
  // values, while a.txt, which did not match, keeps an empty category.
  LoadLibraryNow(*g, lib, false);
  TLibFolderItem* b = Lib().Folders.Top(0)->Item(0)->Data()->Items.FindExact("b.txt");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Category, "Done");
  EXPECT_EQ(b->Comments, "x y");
  EXPECT_EQ(Lib().Folders.Top(0)->Data()->Items.FindExact("a.txt")->Category, "");
}

}  // namespace
}  // namespace tw::test
