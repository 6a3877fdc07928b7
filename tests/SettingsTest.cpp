// Options, layout and word lists between runs, through the settings store.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <variant>

#include "base/Error.h"
#include "tests/ByteWriter.h"
#include "tests/Fixture.h"

namespace tw::test {
namespace {

// Root key that every read and write in these tests is prefixed with; subkeys are appended with
// backslash separators, so R + "Defaults" names the Defaults subkey.
const std::string R = "\\software\\Quenmoor\\Tarnwex\\";

using TValue = std::variant<bool, int32_t, std::string>;

// Every row of the option table: key, value name, the default a fresh start
// gives, and a value that differs from it.
struct TRow {
  // Key is the subkey under R and Name is the value name inside it.
  std::string Key, Name;
  // Default and Other always hold the same alternative and never compare equal, so a row can tell
  // a fresh start from a stored value.
  TValue Default, Other;
};

// Takes the data folder because four file options default to a name inside it, for example dataDir
// + "Tags.txt".
std::vector<TRow> Rows(const std::string& dataDir) {
  std::vector<TRow> rows = {
      {"Defaults", "Sort", true, false},
      {"Defaults", "Show Icons", true, false},
      {"Defaults", "Multi Apps", true, false},
      {"Defaults", "Load Last", true, false},
      {"Defaults", "Save settings", true, false},
      {"Defaults", "Sizes", int32_t(0), int32_t(2)},
      {"Defaults", "Last Library", std::string(), std::string("/home/u/music.twl")},
      {"Defaults", "Disable Controls", true, false},
      {"Defaults", "Action End Beep", true, false},
      {"Defaults", "Favorites File", dataDir + "Favorites.txt", std::string("/x/fav.txt")},
      {"Defaults", "Tags File", dataDir + "Tags.txt", std::string("/x/tags.txt")},
      {"Defaults", "Images File", std::string(), std::string("/x/icons.png")},
      {"Defaults", "Location File", dataDir + "Locations.txt", std::string("/x/loc.txt")},
      {"Defaults", "Categories File", dataDir + "Categories.txt", std::string("/x/cat.txt")},
      {"Defaults", "New Line", std::string(";"), std::string(" | ")},
      {"Defaults", "Check Serial", true, false},
      {"Defaults", "Add2Globals Tags", true, false},
      {"Defaults", "Add2Globals Locs", true, false},
      {"Defaults", "Add2Globals Cats", true, false},
      {"Confirm", "Confirm Delete file", true, false},
      {"Confirm", "Confirm Delete folder", true, false},
      {"Confirm", "Confirm Delete volume", true, false},
      {"Confirm", "Confirm Delete collection", true, false},
      {"Confirm", "Confirm Replace", true, false},
      {"Confirm", "Confirm New", true, false},
      {"Confirm", "Confirm Save changes", true, false},
      {"Confirm", "Confirm Exit", true, false},
      {"Confirm", "Confirm Reload", true, false},
      {"Confirm", "Confirm Close", true, false},
      {"Find", "Locate Main", true, false},
      {"View", "Language", std::string(), std::string("Deutsch")},
      {"View", "Toolbar", true, false},
      {"View", "StatusBar", true, false},
      {"View", "Messages", false, true},
      {"View", "InfoBar", true, false},
      {"View", "View", int32_t(0), int32_t(2)},
      {"View", "Auto Resize Columns", false, true},
      {"Print", "Zoom", int32_t(0), int32_t(3)},
      {"Print", "Font", std::string(), std::string("Serif")},
      {"Print", "FontSize", int32_t(0), int32_t(12)},
      {"Print", "FontColor", int32_t(0), int32_t(255)},
      {"Print", "FontCharSet", int32_t(0), int32_t(1)},
  };
  // Adds FontStyle1 to FontStyle4, each defaulting to false.
  for (int n = 1; n <= 4; ++n) rows.push_back({"Print", "FontStyle" + std::to_string(n), false, true});
  return rows;
}

// The reader is chosen by the alternative held in Default. A missing value yields a fallback that
// differs from Default, so an absent value cannot pass as the default: a missing "Sort" (default
// true) reads as false.
TValue Stored(TRegStore& r, const TRow& row) {
  if (std::holds_alternative<bool>(row.Default))
    return r.TryReadBool(R + row.Key, row.Name).value_or(!std::get<bool>(row.Default));
  if (std::holds_alternative<int32_t>(row.Default))
    return r.TryReadInt(R + row.Key, row.Name).value_or(-12345);
  return r.TryReadString(R + row.Key, row.Name).value_or("<missing>");
}

// std::visit picks the WriteRegValue overload from the held type, so a bool row is stored as a
// bool and an int32_t row as an integer.
void Store(TRegStore& r, const TRow& row, const TValue& v) {
  std::visit([&](const auto& x) { r.WriteRegValue(R + row.Key, row.Name, x); }, v);
}

// g, host and dir come from TLibraryTest.
class SettingsTest : public TLibraryTest {
 protected:
  // A fresh start of the program on the same store and data folder.
  std::unique_ptr<TGlobalData> Restart() {
    // The old globals are destroyed before the new ones are built, so two instances never share
    // the host at once.
    g.reset();
    auto fresh = std::make_unique<TGlobalData>(host, dir + "/data/");
    // host keeps a raw pointer to the globals; without this it would still point at the instance
    // destroyed above.
    host.Globals = fresh.get();
    return fresh;
  }
  // Ends in a slash because Rows appends file names directly.
  std::string DataDir() const { return dir + "/data/"; }
};

// On an empty store the first load reports a first run with default layout and 15 handlers.
// SaveOnExit then has to write every option, the version stamp, the handler subkeys and the sort
// index.
TEST_F(SettingsTest, FirstStartGivesDefaultsAndWritesTheWholeTree) {
  g->LoadSettings();
  g->LoadLayout();
  EXPECT_TRUE(g->FirstRun());
  EXPECT_TRUE(g->Layout.Centered);
  EXPECT_TRUE(g->Layout.Recent.empty());
  EXPECT_EQ(g->Handlers.Count(), 15);
  g->SaveOnExit();

  TRegStore& r = g->Registry();
  EXPECT_EQ(r.ReadRegValue(R, "Version", std::string()), "2.0 (Build: 50)");
  for (const auto& row : Rows(DataDir())) EXPECT_EQ(Stored(r, row), row.Default) << row.Key << " " << row.Name;
  // With 15 handlers numbered from Ext\0, Ext\14 is the last subkey.
  EXPECT_TRUE(r.RegKeyExists(R + "Ext\\14"));
  // Fallback -1 keeps a missing value from passing as 0.
  EXPECT_EQ(r.ReadRegValue(R + "frmMain", "LVSortIndex", int32_t(-1)), 0);
}

// The reference lives in its own block because Restart destroys the object it refers to.
TEST_F(SettingsTest, EveryValueComesBack) {
  {
    TRegStore& r = g->Registry();
    // The current stamp is written so the restart treats the tree as its own. An older stamp wipes
    // it, as the next test shows.
    r.WriteRegValue(R, "Version", std::string("2.0 (Build: 50)"));
    for (const auto& row : Rows(DataDir())) Store(r, row, row.Other);
  }
  // Each property below corresponds to one Other value in Rows.
  g = Restart();
  g->LoadSettings();
  EXPECT_FALSE(g->FirstRun());
  EXPECT_FALSE(g->Options.SortVolumes);
  EXPECT_EQ(g->Options.SizeUnit, 2);
  EXPECT_EQ(g->Document.Library->FileName, "/home/u/music.twl");
  EXPECT_EQ(g->Options.NewLineSeparator, " | ");
  EXPECT_EQ(g->Lists.TagsFile, "/x/tags.txt");
  EXPECT_FALSE(g->Options.ConfirmClose);
  EXPECT_FALSE(g->Options.LocateMain);
  EXPECT_EQ(g->Options.LanguageName, "Deutsch");
  EXPECT_TRUE(g->Layout.View.Messages);
  EXPECT_EQ(g->Layout.View.Tab, 2);
  EXPECT_EQ(g->Options.PrintFontName, "Serif");
  // FontStyle4 maps to index 3, so styles are numbered from 1 in the store and from 0 in Options.
  EXPECT_TRUE(g->Options.PrintFontStyle[3]);

  // Written back unchanged, every row keeps its value.
  g->SaveSettings();
  // A load followed by a save must be lossless for every row.
  for (const auto& row : Rows(DataDir()))
    EXPECT_EQ(Stored(g->Registry(), row), row.Other) << row.Key << " " << row.Name;
}

// An older stamp makes the load delete the whole tree and fall back to default options. The
// handler states read before the wipe survive and are saved again together with the current stamp.
TEST_F(SettingsTest, OtherStampWipesTheTreeButKeepsTheHandlersRead) {
  {
    TRegStore& r = g->Registry();
    g->Handlers.LoadDefaultHandlers(r);
    g->Handlers.SaveToRegistry(r);
    r.WriteRegValue(R + "Ext\\4", "Active", false);  // MP3 switched off
    r.WriteRegValue(R, "Version", std::string("1.9 (Build: 40)"));
    r.WriteRegValue(R + "Defaults", "Sort", false);
  }
  g = Restart();
  g->LoadSettings();
  EXPECT_FALSE(g->FirstRun());
  // Sort was stored as false, so true here shows the stored options were discarded.
  EXPECT_TRUE(g->Options.SortVolumes);
  // The whole root is gone after loading, not only the options.
  EXPECT_FALSE(g->Registry().RegKeyExists(R));
  EXPECT_FALSE(g->Handlers.isExtHandlerActive("MP3"));
  g->SaveSettings();
  EXPECT_FALSE(g->Registry().ReadRegValue(R + "Ext\\4", "Active", true));
  EXPECT_EQ(g->Registry().ReadRegValue(R, "Version", std::string()), "2.0 (Build: 50)");
}

// Each case starts from a valid handler table, then damages it; loading must replace the table
// with the 15 defaults and remove the Ext subkey.
TEST_F(SettingsTest, DamagedHandlerTableInstallsTheDefaults) {
  struct Case {
    const char* what;
    std::function<void(TRegStore&)> damage;
  } cases[] = {
      {"a subkey without a boolean", [](TRegStore& r) { r.DeleteRegKey(R + "Ext\\2"); r.WriteRegValue(R + "Ext\\2", "Title", std::string("CDA")); }},
      {"two subkeys with one title", [](TRegStore& r) { r.WriteRegValue(R + "Ext\\3", "Title", std::string("AAC")); }},
  };
  for (const auto& c : cases) {
    {
      TRegStore& r = g->Registry();
      // Clears whatever the previous case left behind.
      r.DeleteRegKey(R);
      g->Handlers.LoadDefaultHandlers(r);
      g->Handlers.SaveToRegistry(r);
      r.WriteRegValue(R + "Ext\\0", "Active", false);
      r.WriteRegValue(R, "Version", std::string("2.0 (Build: 50)"));
      r.WriteRegValue(R + "Defaults", "Sort", false);
      // Damage comes last so that it is the only defect in the table.
      c.damage(r);
    }
    g = Restart();
    g->LoadSettings();
    EXPECT_EQ(g->Handlers.Count(), 15) << c.what;
    EXPECT_TRUE(g->Handlers.isExtHandlerActive("AAC")) << c.what;
    EXPECT_TRUE(g->Options.SortVolumes) << c.what << ": the options were read";
    EXPECT_FALSE(g->Registry().RegKeyExists(R + "Ext")) << c.what;
  }
}

// With SaveSettingsOnExit off, SaveOnExit still writes the layout (tree width, sort column, column
// widths, recent files, placement) but leaves options such as ConfirmExit as stored.
TEST_F(SettingsTest, WithoutSaveOnExitOnlyTheLayoutIsWritten) {
  g->LoadSettings();
  g->SaveOnExit();  // a first run leaves a complete tree
  g = Restart();
  g->LoadSettings();
  g->Options.SaveSettingsOnExit = false;
  g->Options.ConfirmExit = false;
  g->Layout.TreeWidth = 321;
  g->Options.SortColumn = 3;
  g->Layout.ColumnWidths = {150, 0, 60, 70, 80, 90};
  g->Layout.Recent = {"/a.twl", "/b.twl"};
  g->Layout.TabPanel = TPlacement{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  g->SaveOnExit();

  TRegStore& r = g->Registry();
  EXPECT_TRUE(r.ReadRegValue(R + "Confirm", "Confirm Exit", false));
  EXPECT_EQ(r.ReadRegValue(R + "Pos\\frmMain", "TV", int32_t(0)), 321);
  EXPECT_EQ(r.ReadRegValue(R + "frmMain", "LVSortIndex", int32_t(0)), 3);
  EXPECT_EQ(r.ReadRegValue(R + "Pos\\frmMain\\LV\\0", "Width", int32_t(0)), 150);
  // Column 1 reads 50, the width left by the complete save of the first run, because 0 is skipped.
  EXPECT_EQ(r.ReadRegValue(R + "Pos\\frmMain\\LV\\1", "Width", int32_t(-1)), 50);  // width 0 is never written
  EXPECT_EQ(r.ReadRegValue(R + "Recent\\1", "Filename", std::string()), "/b.twl");

  g = Restart();
  g->LoadSettings();
  g->LoadLayout();
  EXPECT_TRUE(g->Options.ConfirmExit);
  EXPECT_EQ(g->Layout.TreeWidth, 321);
  EXPECT_EQ(g->Options.SortColumn, 3);
  EXPECT_EQ(g->Options.SortDirections[0], 2);
  EXPECT_EQ(g->Layout.LastTab, -1);
  // The skipped zero comes back as the older stored 50.
  EXPECT_EQ(g->Layout.ColumnWidths, (std::vector<int32_t>{150, 50, 60, 70, 80, 90}));
  EXPECT_EQ(g->Layout.Recent, (std::vector<std::string>{"/a.twl", "/b.twl"}));
  ASSERT_TRUE(g->Layout.TabPanel.has_value());
  // NormPosBottom is the tenth field of TPlacement, set to 10 above.
  EXPECT_EQ(g->Layout.TabPanel->NormPosBottom, 10);
}

TEST_F(SettingsTest, ColumnWidthsAreNotWrittenWhileAutoResizing) {
  g->Layout.View.AutoResizeColumns = true;
  g->SaveLayout();
  // The first column subkey is absent, so no widths were stored.
  EXPECT_FALSE(g->Registry().RegKeyExists(R + "Pos\\frmMain\\LV\\0"));
}

// Slots Recent\0 to Recent\7 are filled and slot 2 is then emptied. Only the first five slots are
// read, and the empty one is dropped, leaving four names.
TEST_F(SettingsTest, AtMostFiveRecentFilesComeBack) {
  for (int i = 0; i < 8; ++i)
    g->Registry().WriteRegValue(R + "Recent\\" + std::to_string(i), "Filename", "/lib" + std::to_string(i) + ".twl");
  g->Registry().WriteRegValue(R + "Recent\\2", "Filename", std::string());
  g->LoadLayout();
  EXPECT_EQ(g->Layout.Recent, (std::vector<std::string>{"/lib0.twl", "/lib1.twl", "/lib3.twl", "/lib4.twl"}));
}

// Six additions keep only the five newest, newest first. Adding /lib3.twl again moves it to the
// front rather than duplicating it.
TEST_F(SettingsTest, RecentFilesKeepTheFiveLatest) {
  for (int i = 1; i <= 6; ++i) g->AddRecentFile("/lib" + std::to_string(i) + ".twl");
  EXPECT_EQ(g->Layout.Recent,
            (std::vector<std::string>{"/lib6.twl", "/lib5.twl", "/lib4.twl", "/lib3.twl", "/lib2.twl"}));
  g->AddRecentFile("/lib3.twl");
  EXPECT_EQ(g->Layout.Recent,
            (std::vector<std::string>{"/lib3.twl", "/lib6.twl", "/lib5.twl", "/lib4.twl", "/lib2.twl"}));
  // Captions number the entries from 1 with an ampersand prefix.
  EXPECT_EQ(RecentCaption(0, g->Layout.Recent[0]), "&1 /lib3.twl");
  EXPECT_EQ(RecentCaption(4, g->Layout.Recent[4]), "&5 /lib2.twl");
}

// Loading sorts each list without regard to case and drops blank lines and lines equal apart from
// case. Saving ends every line, the last included, with CRLF.
TEST_F(SettingsTest, WordListsLoadSortedAndSaveWithCrLf) {
  std::filesystem::create_directories(DataDir());
  // Mixed LF and CRLF endings, a blank line and no final newline; "rock" repeats "Rock" apart from
  // case.
  std::ofstream(DataDir() + "Categories.txt") << "Rock\npop\r\nrock\n\nJazz";
  // "Artist=Interpret" and "artist=dup" differ beyond case, so both stay.
  std::ofstream(DataDir() + "Tags.txt") << "Title=Titel\r\nArtist=Interpret\r\nartist=dup\r\n";
  g->LoadSettings();
  EXPECT_EQ(g->Lists.CategoriesList.Items(), (std::vector<std::string>{"Jazz", "pop", "Rock"}));
  EXPECT_EQ(g->Lists.TagsList.Items(), (std::vector<std::string>{"artist=dup", "Artist=Interpret", "Title=Titel"}));
  EXPECT_TRUE(g->Lists.LocationsList.Empty());  // its file does not exist
  g->SaveWordLists();
  EXPECT_EQ(ReadFile(DataDir() + "Categories.txt"), "Jazz\r\npop\r\nRock\r\n");
  // A list whose file was missing is saved as an empty file.
  EXPECT_EQ(ReadFile(DataDir() + "Locations.txt"), "");
}

TEST_F(SettingsTest, ListWriteErrorEndsSaveSettings) {
  // A regular file used as a folder makes writing Categories.txt fail.
  std::ofstream(Path("plainfile")) << "x";
  g->LoadSettings();
  g->Lists.CategoriesFile = Path("plainfile") + "/Categories.txt";
  g->Options.ConfirmExit = false;
  // The failure surfaces as EError from SaveSettings.
  EXPECT_THROW(g->SaveSettings(), EError);
  // Values written before the error stay written; the handler table after it is not.
  EXPECT_FALSE(g->Registry().ReadRegValue(R + "Confirm", "Confirm Exit", true));
  // The handler table is written after the lists, so the failure leaves no Ext subkey.
  EXPECT_FALSE(g->Registry().RegKeyExists(R + "Ext"));
}

// Favorites are "caption=path" lines. A path already listed raises EError naming its caption; a
// new one is added only after the question is confirmed.
TEST_F(SettingsTest, AddFavoriteRefusesAnAssignedLibrary) {
  std::filesystem::create_directories(DataDir());
  std::ofstream(DataDir() + "Favorites.txt") << "My music=/lib/music.twl\r\n";
  g->LoadSettings();
  g->Document.Library->FileName = "/lib/music.twl";
  try {
    g->AddFavorite();
    FAIL();
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Already assigned as \"My music\"");
  }
  g->Document.Library->FileName = "/lib/films.twl";
  // A Cancel answer must leave the list at one entry.
  host.Answers = {TMsgAnswer::Cancel};
  g->AddFavorite();
  EXPECT_EQ(host.Questions.back().Text, "Add \"/lib/films.twl\" to favorites?");
  EXPECT_EQ(g->Lists.FavoritesList.Count(), 1);
  // After the queued answers are used up, this call is expected to add the library, captioned with
  // its own path and saved in sorted order.
  g->AddFavorite();
  EXPECT_EQ(ReadFile(DataDir() + "Favorites.txt"), "/lib/films.twl=/lib/films.twl\r\nMy music=/lib/music.twl\r\n");
  // Menu entries follow that order, with the caption before "=" and the path as hint.
  auto entries = g->Lists.FavoritesMenu();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].Caption, "My music");
  EXPECT_EQ(entries[1].Hint, "/lib/music.twl");
}

}  // namespace
}  // namespace tw::test
