/*
 * Tests the table of file handlers: its fifteen defaults, case-blind lookups and extension checks,
 * saving to and loading from a settings store, tag-reader dispatch, and the row view used for
 * editing. HandlerTable gives each test a store file in a temporary folder and a list filled with
 * the defaults. HandlerDispatch swaps every tag reader for a recorder, so tests see which readers
 * ran on which file. HandlerView fills rows from the list. Stored handlers sit in subkeys numbered
 * from zero under the Ext key, as SubKey builds them.
 */
#include "tags/HandlerClasses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "base/Error.h"
#include "base/RegUtils.h"
#include "core/LibClasses.h"
#include "tags/TagClasses.h"
#include "tests/TempDirTest.h"

namespace fs = std::filesystem;

namespace tw {
namespace {

using Strings = std::vector<std::string>;

const std::string kExt = std::string(kRegRoot) + "Ext\\";
std::string SubKey(int i) { return kExt + std::to_string(i); }

// The order in which the tag readers of a file run.
const Strings kReaderOrder = {"MP3", "MPG", "WMA", "WPA", "WAV", "OGG", "APE", "VQF", "AAC", "FLAC", "OFR", "CDA"};

Strings Titles(const THandlerList& list) {
  Strings titles;
  for (int i = 0; i < list.Count(); ++i) titles.push_back(list.Item(i)->Title);
  return titles;
}

class HandlerTable : public test::TTempDirTest {
 protected:
  void SetUp() override {
    TTempDirTest::SetUp();
    // LoadDefaultHandlers also wipes the table's key from the store, as a test below shows.
    store = std::make_unique<TRegStore>(Path("Tarnwex.reg"));
    list.LoadDefaultHandlers(*store);
  }
  void TearDown() override {
    // The store is dropped before the temporary folder goes.
    store.reset();
    TTempDirTest::TearDown();
  }

  std::string MakeFile(const std::string& name) {
    std::ofstream(Path(name)) << "data";
    return Path(name);
  }
  THandler& H(const std::string& title) {
    auto h = list.Find(title);
    // Throwing rather than returning null turns a wrong title into a test error instead of a
    // crash.
    if (!h) throw EError("no handler " + title);
    return *h;
  }
  // Every reader of the table records its handler's title and leaves a tag.
  void PlugRecorders() {
    // The title is copied into each lambda, so every recorder keeps its own name although entry is
    // a loop reference.
    for (auto& entry : list.Readers())
      entry.Read = [this, title = entry.Title](const std::string& file, TTagInfo& tags) {
        calls.push_back(title);
        files.push_back(file);
        tags.AddTag("Source", title);
      };
  }
  // A subkey as the program writes it, minus the value named `skip`.
  void WriteSubKey(int i, const std::string& title, const std::string& skip = {}) {
    auto put = [&](const char* name, auto value) {
      // Each value is written with its own type, so the booleans go in as booleans. The extension
      // list takes the CRLF form the program saves.
      if (skip != name) store->WriteRegValue(SubKey(i), name, value);
    };
    put("Title", title);
    put("Description", std::string("d"));
    put("Active", true);
    put("Internal", true);
    put("Editable", true);
    put("Extensions", std::string(".X\r\n"));
  }

  std::unique_ptr<TRegStore> store;
  THandlerList list;
  Strings calls, files;
};

// ------------------------------------------------------------ the defaults

TEST_F(HandlerTable, DefaultsAreTheFifteenHandlersInAlphabeticalOrder) {
  // The list holds its handlers sorted by title.
  EXPECT_EQ(Titles(list), (Strings{"AAC", "APE", "CDA", "FLAC", "MP3", "MPG", "MPP", "OFR", "OGG", "RAR", "VQF", "WAV",
                                   "WMA", "WPA", "ZIP"}));
}

TEST_F(HandlerTable, DefaultsCarryTheDocumentedFields) {
  struct Row {
    const char* title;
    const char* description;
    Strings extensions;  // as the sorted list holds them
    bool editable;
  };
  const Row rows[] = {
      {"RAR", "RAR Archive", {".RAR"}, false},
      {"ZIP", "ZIP Archive", {".ZIP"}, false},
      {"MP3", "MP3 File", {".MP3"}, true},
      {"WAV", "WAV File", {".WAV"}, true},
      {"WPA", "WAV Pack File", {".WV"}, true},
      {"WMA", "WMA File", {".WMA"}, true},
      {"MPG", "MPG File", {".MP1", ".MP2", ".MPA", ".MPEG", ".MPG"}, true},
      {"OGG", "OGG File", {".OGG"}, true},
      {"CDA", "CD Audio Track", {".CDA"}, true},
      {"MPP", "MPG Plus File", {".MP+", ".MPC"}, true},
      {"APE", "APE File", {".APE", ".MAC"}, true},
      {"VQF", "TwinVQ File", {".VQF"}, true},
      {"AAC", "AAC File", {".AAC"}, true},
      {"FLAC", "FLAC File", {".FLAC"}, true},
      {"OFR", "OptimFROG File", {".OFR", ".OFS"}, true},
  };
  // The count is checked first so that no handler escapes the rows below.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(rows)));
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    auto h = list.Find(r.title);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Description, r.description);
    EXPECT_EQ(h->Extensions.Items(), r.extensions);
    EXPECT_EQ(h->Editable, r.editable);
    EXPECT_TRUE(h->Active);
    EXPECT_TRUE(h->Internal);
    // String, Help and ExternalDLL start empty, and joining them checks all three at once.
    EXPECT_EQ(h->String + h->Help + h->ExternalDLL, "");
  }
}

TEST_F(HandlerTable, LookupIsCaseBlindAndATitleIsUnique) {
  EXPECT_EQ(list.Find("mp3"), list.Find("MP3"));
  // Index 3 follows AAC, APE and CDA. A prefix such as "MP" matches nothing.
  EXPECT_EQ(list.IndexOf("Flac"), 3);
  EXPECT_EQ(list.IndexOf("MP"), -1);
  EXPECT_EQ(list.Find("XYZ"), nullptr);

  auto dup = std::make_shared<THandler>();
  dup->Title = "mp3";
  // A duplicate in any letter case throws, from Add and from AddDefExt alike. The count and the
  // existing handler's extensions stay as they were.
  EXPECT_THROW(list.Add(dup), EError);
  EXPECT_THROW(list.AddDefExt("Zip", "", "", "", {".Z"}, true), EError);
  EXPECT_EQ(list.Count(), 15);
  EXPECT_EQ(list.Find("ZIP")->Extensions.Items(), Strings{".ZIP"});
}

TEST_F(HandlerTable, AddDefExtSortsAndDropsDuplicateExtensions) {
  // Extensions are sorted and compared without case, and a later spelling of one already held is
  // dropped. So ".b" beats ".B" and ".A" beats ".a".
  THandler& h = list.AddDefExt("AB", "Ab File", "s", "help", {".b", ".A", ".B", ".a"}, false);
  EXPECT_EQ(h.Extensions.Items(), (Strings{".A", ".b"}));
  EXPECT_EQ(list.Item(1).get(), &h);  // between AAC and APE
  EXPECT_TRUE(h.Active && h.Internal && !h.Editable);
  EXPECT_EQ(h.String + "|" + h.Help, "s|help");
}

// ----------------------------------------------------------- file matching

TEST(HandlerExtension, IsTheUpperCasedTailOfTheLastPathComponent) {
  // Only the last path component counts, and the result is upper-cased. A name without a dot gives
  // an empty extension.
  const std::pair<const char*, const char*> cases[] = {
      {"song.mp3", ".MP3"}, {"SONG.Mp3", ".MP3"},   {"song", ""},           {"a.b/song", ""},
      {"dir.mp3/x", ""},    {"/m/x.tar.gz", ".GZ"}, {".hidden", ".HIDDEN"}, {"end.", "."},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(HandlerExtension(name), ext) << name;
}

TEST_F(HandlerTable, FileInHandlerNeedsAnActiveHandlerListingTheExtension) {
  struct Case {
    const char* handler;
    const char* file;
    bool expected;
  };
  // The handler name is matched without case, and the file's final extension must be one the
  // handler lists. "song.mp3.bak" ends in ".BAK", and "track.wpa" fails because WPA lists ".WV".
  const Case cases[] = {
      {"MP3", "song.mp3", true},      {"MP3", "SONG.Mp3", true},       {"mp3", "/music/a/song.MP3", true},
      {"MP3", "song", false},         {"MP3", "a.b/song", false},      {"MP3", "dir.mp3/x", false},
      {"MP3", "song.mp3.bak", false}, {"MPG", "song.mp3", false},      {"MPG", "clip.mpeg", true},
      {"WPA", "track.wv", true},      {"WPA", "track.wpa", false},     {"MPP", "a.mp+", true},
      {"XYZ", "song.mp3", false},     {"", "song.mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(list.isFileInHander(c.handler, c.file), c.expected) << c.handler << " " << c.file;

  // A switched-off handler matches nothing, while the other handlers are unaffected.
  H("MP3").Active = false;
  EXPECT_FALSE(list.isFileInHander("MP3", "song.mp3"));
  EXPECT_TRUE(list.isFileInHander("MPG", "song.mpg"));
}

TEST_F(HandlerTable, ExtHandlerActiveFollowsTheSwitch) {
  EXPECT_TRUE(list.isExtHandlerActive("MP3"));
  EXPECT_TRUE(list.isExtHandlerActive("zip"));
  EXPECT_FALSE(list.isExtHandlerActive("NONE"));
  H("ZIP").Active = false;
  EXPECT_FALSE(list.isExtHandlerActive("ZIP"));
  EXPECT_TRUE(list.isExtHandlerActive("RAR"));
}

TEST_F(HandlerTable, FileExtActiveAsksTheFirstHandlerListingTheExtension) {
  // The argument must include its dot, so "MP3" is unknown. Letter case does not matter.
  const std::pair<const char*, bool> cases[] = {
      {".MP3", true}, {".mp3", true}, {".Mpeg", true}, {"MP3", false}, {".XYZ", false}, {"", false},
  };
  for (const auto& [ext, expected] : cases) EXPECT_EQ(list.isFileExtActive(ext), expected) << ext;

  // MP3 precedes MPG: its switch decides for an extension both list.
  H("MPG").Extensions.Add(".MP3");
  // With both listing ".MP3", turning MP3 off gives false although MPG is on. Turning only MPG off
  // still gives true.
  H("MP3").Active = false;
  EXPECT_FALSE(list.isFileExtActive(".MP3"));
  H("MP3").Active = true;
  H("MPG").Active = false;
  EXPECT_TRUE(list.isFileExtActive(".MP3"));
}

// ---------------------------------------------------------- settings store

TEST_F(HandlerTable, SaveAndLoadKeepEveryField) {
  // Every kind of field moves off its default, including a cleared extension list and a
  // description with a backslash and quotes. So any field the store drops or alters shows as a
  // difference after reloading.
  H("MP3").Active = false;
  THandler& wav = H("WAV");
  wav.String = "free text";
  wav.Help = "a tip";
  wav.ExternalDLL = "wav.dll";
  wav.Internal = false;
  wav.Editable = false;
  H("ZIP").Editable = true;
  H("OGG").Extensions.Clear();
  H("MPG").Extensions.Add(".M2A");
  list.AddDefExt("Custom", "Line\\one \"q\"", "", "", {".c1", ".C2"}, true);
  list.SaveToRegistry(*store);

  // A second store opened on the same file reads back what was written.
  TRegStore reread(Path("Tarnwex.reg"));
  THandlerList loaded;
  loaded.LoadFromRegistry(reread);
  ASSERT_EQ(Titles(loaded), Titles(list));
  for (int i = 0; i < list.Count(); ++i) {
    const THandler& a = *list.Item(i);
    const THandler& b = *loaded.Item(i);
    SCOPED_TRACE(a.Title);
    EXPECT_EQ(b.Extensions.Items(), a.Extensions.Items());
    EXPECT_EQ(b.Description, a.Description);
    EXPECT_EQ(b.String, a.String);
    EXPECT_EQ(b.Active, a.Active);
    EXPECT_EQ(b.Internal, a.Internal);
    EXPECT_EQ(b.ExternalDLL, a.ExternalDLL);
    EXPECT_EQ(b.Help, a.Help);
    EXPECT_EQ(b.Editable, a.Editable);
  }
}

TEST_F(HandlerTable, SubkeysAreNumberedInListOrderWithCrLfExtensions) {
  list.SaveToRegistry(*store);
  // Subkey numbers follow list order: AAC is 0, MPG is 5 and ZIP is 14. Each extension is followed
  // by CRLF, the last one included.
  EXPECT_EQ(store->ReadRegValue(SubKey(0), "Title", ""), "AAC");
  EXPECT_EQ(store->ReadRegValue(SubKey(5), "Title", ""), "MPG");
  EXPECT_EQ(store->ReadRegValue(SubKey(5), "Extensions", ""), ".MP1\r\n.MP2\r\n.MPA\r\n.MPEG\r\n.MPG\r\n");
  EXPECT_EQ(store->ReadRegValue(SubKey(14), "Title", ""), "ZIP");
  EXPECT_EQ(store->TryReadBool(SubKey(14), "Editable"), std::optional<bool>(false));
  EXPECT_FALSE(store->RegKeyExists(SubKey(15)));
}

TEST_F(HandlerTable, SavingLeavesHigherSubkeysAndLoadingStopsAtTheFirstGap) {
  // Saving writes subkeys 0 to 14 and leaves 16 alone. Loading reads up to the first missing
  // number, 15, so the orphan is never loaded.
  WriteSubKey(16, "Orphan");
  list.SaveToRegistry(*store);
  EXPECT_EQ(store->ReadRegValue(SubKey(16), "Title", ""), "Orphan");

  THandlerList loaded;
  loaded.LoadFromRegistry(*store);
  EXPECT_EQ(Titles(loaded), Titles(list));
}

TEST_F(HandlerTable, LoadDefaultHandlersWipesTheStoredTable) {
  list.SaveToRegistry(*store);
  H("MP3").Active = false;
  H("AAC").Extensions.Add(".M4A");
  ASSERT_TRUE(store->RegKeyExists(kExt));

  // Going back to the defaults deletes the whole Ext key rather than rewriting it, and discards
  // the changes made in memory.
  list.LoadDefaultHandlers(*store);
  EXPECT_FALSE(store->RegKeyExists(kExt));
  EXPECT_FALSE(store->RegKeyExists(SubKey(0)));
  EXPECT_TRUE(list.isExtHandlerActive("MP3"));
  EXPECT_EQ(H("AAC").Extensions.Items(), Strings{".AAC"});
  EXPECT_EQ(list.Count(), 15);
}

TEST_F(HandlerTable, WithoutAStoredTableLoadingInstallsTheDefaults) {
  THandlerList loaded;
  // The handler already in the list is replaced. Loading with no Ext key does not write the
  // defaults to the store.
  loaded.AddDefExt("Old", "", "", "", {}, true);
  loaded.LoadFromRegistry(*store);
  EXPECT_EQ(Titles(loaded), Titles(list));
  EXPECT_FALSE(store->RegKeyExists(kExt));
}

TEST_F(HandlerTable, AnExtKeyWithoutSubkeyZeroGivesAnEmptyTable) {
  // Subkey 1 exists but 0 does not, so loading stops at once and the table ends up empty, not
  // filled with the defaults.
  WriteSubKey(1, "MP3");
  list.LoadFromRegistry(*store);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_FALSE(list.isFileInHander("MP3", "song.mp3"));
  EXPECT_FALSE(list.isFileExtActive(".X"));
}

TEST_F(HandlerTable, MissingTextValuesReadAsEmpty) {
  // Only the three booleans are written, so every text value and the extension list read as empty.
  store->WriteRegValue(SubKey(0), "Active", false);
  store->WriteRegValue(SubKey(0), "Internal", true);
  store->WriteRegValue(SubKey(0), "Editable", true);
  list.LoadFromRegistry(*store);
  ASSERT_EQ(list.Count(), 1);
  const THandler& h = *list.Item(0);
  EXPECT_EQ(h.Title + h.Description + h.String + h.ExternalDLL + h.Help, "");
  EXPECT_TRUE(h.Extensions.Empty());
  EXPECT_FALSE(h.Active);
}

TEST_F(HandlerTable, ASubkeyLackingABooleanFailsTheLoad) {
  for (const char* missing : {"Active", "Internal", "Editable"}) {
    SCOPED_TRACE(missing);
    // Going back to the defaults also wipes the store, so each round starts with only the two
    // subkeys written below.
    list.LoadDefaultHandlers(*store);
    WriteSubKey(0, "AAC");
    WriteSubKey(1, "MP3", missing);
    // Subkey 1 lacks one boolean, so the load fails as a whole and the good subkey 0 is not kept.
    EXPECT_THROW(list.LoadFromRegistry(*store), EError);
    // The table in use stays as it was.
    EXPECT_EQ(list.Count(), 15);
  }
}

TEST_F(HandlerTable, ABooleanStoredAsTextFailsTheLoad) {
  WriteSubKey(0, "MP3");
  // The text "1" is not accepted where a boolean is expected.
  store->WriteRegValue(SubKey(0), "Active", std::string("1"));
  EXPECT_THROW(list.LoadFromRegistry(*store), EError);
}

TEST_F(HandlerTable, TwoSubkeysWithOneTitleFailTheLoad) {
  WriteSubKey(0, "MP3");
  // Titles clash regardless of case, as with Add, so the load throws and the table in use keeps
  // its fifteen handlers.
  WriteSubKey(1, "mp3");
  EXPECT_THROW(list.LoadFromRegistry(*store), EError);
  EXPECT_EQ(list.Count(), 15);
}

// ------------------------------------------------------------ tag readers

class HandlerDispatch : public HandlerTable {
 protected:
  void SetUp() override {
    // Recorders replace the readers before each test, so every call records the handler title and
    // file and adds a "Source" tag.
    HandlerTable::SetUp();
    PlugRecorders();
  }
  TLibFolderItem item;
};

TEST_F(HandlerDispatch, TheReaderTableListsTheTagHandlersInRunningOrder) {
  Strings titles;
  // The reader table has its own fixed order, unlike the title-sorted handler list.
  for (const auto& entry : DefaultTagReaders()) titles.push_back(entry.Title);
  EXPECT_EQ(titles, kReaderOrder);
}

TEST_F(HandlerDispatch, EachHandlerRunsItsReaderOnItsOwnFiles) {
  // Each extension picks the handler that lists it, even where title and extension differ: ".mp2"
  // goes to MPG, ".wv" to WPA, ".mac" to APE and ".ofs" to OFR.
  const std::pair<const char*, const char*> cases[] = {
      {"a.mp3", "MP3"}, {"a.mp2", "MPG"}, {"a.wma", "WMA"}, {"a.wv", "WPA"},    {"a.wav", "WAV"}, {"a.ogg", "OGG"},
      {"a.mac", "APE"}, {"a.vqf", "VQF"}, {"a.aac", "AAC"}, {"a.flac", "FLAC"}, {"a.ofs", "OFR"}, {"a.cda", "CDA"},
  };
  for (const auto& [name, handler] : cases) {
    calls.clear();
    files.clear();
    std::string file = MakeFile(name);
    list.ProcessFile(file, item.TagInfo, nullptr);
    EXPECT_EQ(calls, Strings{handler}) << name;
    EXPECT_EQ(files, Strings{file}) << name;
  }
}

TEST_F(HandlerDispatch, CommonExtensionsRunEveryHandlerInTheFixedOrder) {
  // Alphabetical order would run AAC first; the readers' order does not.
  for (int i = 0; i < list.Count(); ++i) list.Item(i)->Extensions.Add(".ALL");
  // Twelve readers run, because RAR, ZIP and MPP have no entry in the reader table.
  list.ProcessFile(MakeFile("x.all"), item.TagInfo, nullptr);
  EXPECT_EQ(calls, kReaderOrder);

  calls.clear();
  H("MPG").Extensions.Add(".MP3");
  // With ".MP3" also on MPG, both readers run, MP3 first as in the reader table.
  list.ProcessFile(MakeFile("song.mp3"), item.TagInfo, nullptr);
  EXPECT_EQ(calls, (Strings{"MP3", "MPG"}));
  // The later handler's values win.
  EXPECT_EQ(item.TagInfo.Tags.back(), "Source=MPG");
}

TEST_F(HandlerDispatch, SwitchedOffHandlersAndAbsentReadersAreSkipped) {
  H("MPG").Extensions.Add(".MP3");
  H("MPG").Active = false;
  // MPG lists the extension but is off, so only MP3 runs.
  std::string song = MakeFile("song.mp3");
  list.ProcessFile(song, item.TagInfo, nullptr);
  EXPECT_EQ(calls, Strings{"MP3"});

  calls.clear();
  H("MPG").Active = true;
  list.Readers()[0].Read = nullptr;  // MP3 has nothing to run yet
  list.ProcessFile(song, item.TagInfo, nullptr);
  EXPECT_EQ(calls, Strings{"MPG"});

  THandlerList bare;
  // This list keeps its own default readers, and on this four-byte file they leave no tag.
  bare.LoadDefaultHandlers(*store);
  TLibFolderItem untouched;
  bare.ProcessFile(song, untouched.TagInfo, nullptr);
  EXPECT_TRUE(untouched.TagInfo.Tags.empty());
}

TEST_F(HandlerDispatch, ArchivesAndMpegPlusNeverReachAReader) {
  // These handlers have no reader, so their files get no call and no tag.
  for (const char* name : {"a.zip", "a.rar", "a.mpc", "a.mp+"}) {
    list.ProcessFile(MakeFile(name), item.TagInfo, nullptr);
    EXPECT_TRUE(calls.empty()) << name;
  }
  EXPECT_TRUE(item.TagInfo.Tags.empty());
}

TEST_F(HandlerDispatch, OnlyExistingRegularFilesAreRead) {
  // A missing file, a folder named like a song and a dangling link each reach no reader.
  list.ProcessFile(Path("missing.mp3"), item.TagInfo, nullptr);
  fs::create_directory(Path("folder.mp3"));
  list.ProcessFile(Path("folder.mp3"), item.TagInfo, nullptr);
  fs::create_symlink(Path("missing.mp3"), Path("dangling.mp3"));
  list.ProcessFile(Path("dangling.mp3"), item.TagInfo, nullptr);
  EXPECT_TRUE(calls.empty());

  // A link is catalogued as itself: what it points at is never read.
  std::string target = MakeFile("target.mp3");
  fs::create_symlink(target, Path("link.mp3"));
  // Only the link is skipped; the same target read by its own path runs the MP3 reader.
  list.ProcessFile(Path("link.mp3"), item.TagInfo, nullptr);
  EXPECT_TRUE(calls.empty());
  list.ProcessFile(target, item.TagInfo, nullptr);
  EXPECT_EQ(calls, Strings{"MP3"});
}

TEST_F(HandlerDispatch, AFifoIsNeverOpened) {
  // A reader that opens a FIFO blocks until a writer comes.
  for (auto& entry : list.Readers())
    entry.Read = [this](const std::string& file, TTagInfo&) {
      // Each replacement reader only opens the file, which is enough to block, and then records
      // the call.
      std::ifstream in(file);
      calls.push_back(file);
    };
  std::string fifo = Path("x.mp3");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, Path("fifo-link.mp3"));

  // Both the FIFO itself and a link to it must be turned away before any reader opens them.
  for (const std::string& name : {fifo, Path("fifo-link.mp3")}) {
    // The call runs on another thread, so a blocked open shows as a timeout instead of hanging the
    // whole run.
    auto done = std::async(std::launch::async, [&] { list.ProcessFile(name, item.TagInfo, nullptr); });
    if (done.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
      // Release the blocked reader so that the test can end.
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      // Waiting lets the released task finish before the failure is recorded and the next name is
      // tried.
      done.wait();
      ADD_FAILURE() << name << " was opened";
    }
  }
  EXPECT_TRUE(calls.empty());
}

// ------------------------------------------------------------- list views

class HandlerView : public HandlerTable {
 protected:
  void SetUp() override {
    HandlerTable::SetUp();
    // Rows are filled once here, and tests that change handlers load them again.
    list.LoadView(rows);
  }
  THandlerRow& Row(const std::string& caption) {
    for (auto& r : rows)
      if (r.Caption == caption) return r;
    throw EError("no row " + caption);
  }
  std::vector<THandlerRow> rows;
};

TEST_F(HandlerView, LoadViewShowsOneRowPerHandlerInListOrder) {
  H("OGG").String = "hidden";
  H("WAV").Active = false;
  // Forty old rows must shrink to one per handler.
  rows.resize(40);
  list.LoadView(rows);

  ASSERT_EQ(rows.size(), 15u);
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(rows[i].Caption, list.Item(i)->Title);
    // Each row holds the list's own handler object, not a copy.
    EXPECT_EQ(rows[i].Handler, list.Item(i));
  }
  const THandlerRow& mpg = Row("MPG");
  EXPECT_EQ(mpg.Description, "MPG File");
  // The row shows the extensions joined by single spaces, in the list's sorted order.
  EXPECT_EQ(mpg.ExtensionsText, ".MP1 .MP2 .MPA .MPEG .MPG");
  EXPECT_TRUE(mpg.Checked);
  EXPECT_FALSE(Row("WAV").Checked);
  EXPECT_EQ(Row("OGG").String, "hidden");
}

TEST_F(HandlerView, CheckSwitchesTheHandler) {
  THandlerRow& mp3 = Row("MP3");
  mp3.Checked = false;
  list.Check(mp3);
  EXPECT_FALSE(list.isExtHandlerActive("MP3"));
  mp3.Checked = true;
  list.Check(mp3);
  EXPECT_TRUE(list.isExtHandlerActive("MP3"));

  // Check ignores a row with no handler, so MP3 stays on.
  THandlerRow bare{"MP3", false, "", "", "", nullptr};
  list.Check(bare);
  EXPECT_TRUE(list.isExtHandlerActive("MP3"));
}

TEST_F(HandlerView, InfoTipIsTheHandlersHelp) {
  H("FLAC").Help = "lossless";
  // The tip is the handler's Help even when empty, as for AAC. The text passed in comes back only
  // for a row with no handler.
  EXPECT_EQ(list.GetInfoTip(Row("FLAC"), "before"), "lossless");
  EXPECT_EQ(list.GetInfoTip(Row("AAC"), "before"), "");
  EXPECT_EQ(list.GetInfoTip(THandlerRow{"FLAC", true, "", "", "", nullptr}, "before"), "before");
}

TEST_F(HandlerView, EditExtReplacesTheExtensionsOnOk) {
  std::string shownCaption;
  Strings shownList;
  // The editor receives the caption and the current list. Its replacement then goes through the
  // same sorting and case-blind deduplication as AddDefExt.
  auto editor = [&](const std::string& caption, Strings& extensions) {
    shownCaption = caption;
    shownList = extensions;
    extensions = {".mpg", ".X", ".x", ".A", ".MPG"};
    return true;
  };
  THandlerRow& mpg = Row("MPG");
  EXPECT_TRUE(list.EditExt(mpg, editor));
  EXPECT_EQ(shownCaption, "MPG File");
  EXPECT_EQ(shownList, (Strings{".MP1", ".MP2", ".MPA", ".MPEG", ".MPG"}));
  // ".x" and ".MPG" are dropped as later spellings of ".X" and ".mpg", and the row text follows
  // the new list.
  EXPECT_EQ(H("MPG").Extensions.Items(), (Strings{".A", ".mpg", ".X"}));
  EXPECT_EQ(mpg.ExtensionsText, ".A .mpg .X");
  EXPECT_TRUE(list.isFileInHander("MPG", "a.x"));
  EXPECT_FALSE(list.isFileInHander("MPG", "a.mp2"));

  // Not editable, yet the editor does not refuse it.
  EXPECT_TRUE(list.EditExt(Row("ZIP"), editor));
  EXPECT_EQ(shownCaption, "ZIP Archive");
  // ZIP now holds the editor's list, so "a.a" matches it.
  EXPECT_TRUE(list.isFileInHander("ZIP", "a.a"));
}

TEST_F(HandlerView, EditExtCancelledOrWithoutHandlerChangesNothing) {
  auto cancel = [](const std::string&, Strings& extensions) {
    extensions = {".NEW"};
    return false;
  };
  THandlerRow& mp3 = Row("MP3");
  // On cancel the editor's changes to its copy are thrown away, and the row text stays.
  EXPECT_FALSE(list.EditExt(mp3, cancel));
  EXPECT_EQ(H("MP3").Extensions.Items(), Strings{".MP3"});
  EXPECT_EQ(mp3.ExtensionsText, ".MP3");

  bool asked = false;
  THandlerRow bare{"MP3", true, "", "", "", nullptr};
  // Without a handler, EditExt returns false before calling the editor.
  EXPECT_FALSE(list.EditExt(bare, [&](const std::string&, Strings&) { return asked = true; }));
  EXPECT_FALSE(asked);
}

TEST_F(HandlerView, ARowOfAReplacedTableActsOnTheCurrentOne) {
  // A copy of the row keeps its pointer to the old MP3 object after the table is rebuilt.
  THandlerRow stale = Row("MP3");
  list.LoadDefaultHandlers(*store);
  ASSERT_NE(stale.Handler, list.Find("MP3"));

  stale.Checked = false;
  // Check changes both the object the old row holds and the current table's handler of the same
  // name.
  list.Check(stale);
  EXPECT_FALSE(stale.Handler->Active);
  EXPECT_FALSE(list.isExtHandlerActive("MP3"));

  list.EditExt(stale, [](const std::string&, Strings& extensions) {
    extensions = {".M3"};
    return true;
  });
  // EditExt likewise updates both, and the current handler finds ".m3" without regard to case.
  EXPECT_EQ(stale.Handler->Extensions.Items(), Strings{".M3"});
  EXPECT_TRUE(list.Find("MP3")->Extensions.Contains(".m3"));
  EXPECT_EQ(stale.ExtensionsText, ".M3");
}

}  // namespace
}  // namespace tw
