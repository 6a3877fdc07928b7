// Progress, status, log and the idle/stop state of long operations.
#include <gtest/gtest.h>

#include <functional>

#include "base/Error.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "tests/Fixture.h"
#include "tests/ScanTree.h"

namespace tw::test {
namespace {

class ProgressTest : public TLibraryTest {
 protected:
  // at() throws for a command the host was never told about, so a misspelt name fails the test
  // instead of reading as disabled.
  bool Enabled(const std::string& name) { return host.Commands.at(name); }
};

TEST_F(ProgressTest, LargeTotalsAreScaledToTheBar) {
  // 4294967294 is twice 2147483647, the largest bar value, so positions are halved: 1000 shows as
  // 500 and the full total as the bar maximum.
  g->Progress.Begin("Big", 4294967294LL);
  EXPECT_EQ(host.ProgressMax, 2147483647);
  EXPECT_DOUBLE_EQ(g->Progress.Scale(), 0.5);
  g->Progress.Step("", 1000);
  EXPECT_EQ(host.ProgressPos, 500);
  g->Progress.Step("", 4294967294LL);
  EXPECT_EQ(host.ProgressPos, 2147483647);
  g->Progress.Step("", 3);  // 1.5 rounds to even
  EXPECT_EQ(host.ProgressPos, 2);
  g->Progress.End("");
}

TEST_F(ProgressTest, PositionsWithoutATotalAreIgnored) {
  // A zero total means no bar: positions are dropped, but the step's text still reaches the status
  // pane and events are pumped once per step.
  g->Progress.Begin("Unknown", 0);
  host.Positions.clear();
  int pumps = host.Pumps;
  g->Progress.Step("item", 5000);
  EXPECT_TRUE(host.Positions.empty());
  EXPECT_EQ(host.ProgressMax, 0);
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "item");
  EXPECT_EQ(host.Pumps, pumps + 1);
  g->Progress.End("");
}

TEST_F(ProgressTest, NonPositivePositionLeavesTheBarButShowsTheStatus) {
  g->Progress.Begin("Work", 100);
  g->Progress.Step("", 40);
  // Positions of 0 and -3 leave the bar at 40, while each step's text still replaces the status.
  g->Progress.Step("next", 0);
  g->Progress.Step("last", -3);
  EXPECT_EQ(host.ProgressPos, 40);
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "last");
  g->Progress.End("");
}

TEST_F(ProgressTest, BeginAndEndOfAnOperation) {
  // The library file name appears in the first pane of the main status bar once an operation
  // begins.
  Lib().FileName = "/tmp/lib.twl";
  g->Progress.Begin("Saving x", 10);
  EXPECT_TRUE(g->Progress.Running());
  EXPECT_TRUE(host.ProgressVisible);
  EXPECT_EQ(host.ProgressCaption, "Saving x: ");
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 0), "/tmp/lib.twl");
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "Saving x");
  EXPECT_EQ(host.Log.back(), "Saving x");
  // While running, the stop commands are on and saving, exporting and the views are off; End
  // reverses each of these.
  EXPECT_TRUE(Enabled("tbStop"));
  EXPECT_TRUE(Enabled("miVStopProcess"));
  EXPECT_FALSE(Enabled("tbSave"));
  EXPECT_FALSE(Enabled("pmTVExport"));
  EXPECT_FALSE(host.ViewsEnabled);

  // Text placed in the Volumes bar's second pane before End is what the Collections bar's second
  // pane shows afterwards, while the first panes are rewritten with the counts.
  host.Status[{int(TStatusBar::Volumes), 1}] = "1 234 bytes";
  g->Progress.End("Saved x");
  EXPECT_FALSE(g->Progress.Running());
  EXPECT_FALSE(host.ProgressVisible);
  EXPECT_EQ(host.ProgressMax, 0);
  EXPECT_EQ(host.ProgressCaption, " ");
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "");
  EXPECT_EQ(host.StatusText(TStatusBar::Volumes, 0), "Volumes: 0");
  EXPECT_EQ(host.StatusText(TStatusBar::Collections, 0), "Items: 0");
  EXPECT_EQ(host.StatusText(TStatusBar::Collections, 1), "1 234 bytes");
  // rfind at position 0 is a starts-with test: the summary begins with the end text and the
  // totals, and the elapsed time follows.
  EXPECT_EQ(host.Log.back().rfind("Saved x Volumes: 0 Folders: 0 Files: 0 Size: 0 Time: ", 0), 0u) << host.Log.back();
  EXPECT_EQ(host.CountLog("Stopped by user."), 0);
  EXPECT_FALSE(Enabled("tbStop"));
  EXPECT_TRUE(Enabled("tbSave"));
  EXPECT_TRUE(host.ViewsEnabled);
  EXPECT_EQ(host.Beeps, 1);
}

TEST_F(ProgressTest, StopLogsAtOnceAndAgainAtTheEnd) {
  g->Progress.Begin("Work", 10);
  // Stop ends the running state and logs at once; a later CancelCheck throws EError so a loop that
  // checks it unwinds, and End logs the stop line a second time.
  g->Progress.Stop();
  EXPECT_FALSE(g->Progress.Running());
  EXPECT_EQ(host.CountLog("Stopped by user."), 1);
  EXPECT_TRUE(Enabled("tbSave"));
  EXPECT_THROW(g->Progress.CancelCheck(), EError);
  g->Progress.End("");
  EXPECT_EQ(host.CountLog("Stopped by user."), 2);
}

TEST_F(ProgressTest, ListMenusStayDisabledWhileEmpty) {
  // Only miLanguages is given entries; miReopen has none, so it stays disabled even when idle,
  // while miOpen needs no entries.
  host.MenuEntries["miLanguages"] = 2;
  g->Progress.SetRunning(false);
  EXPECT_FALSE(Enabled("miReopen"));
  EXPECT_TRUE(Enabled("miLanguages"));
  EXPECT_TRUE(Enabled("miOpen"));
  // A running operation disables the list menus and miOpen whatever entries they have.
  g->Progress.SetRunning(true);
  EXPECT_FALSE(Enabled("miLanguages"));
  EXPECT_FALSE(Enabled("miOpen"));
}

TEST_F(ProgressTest, OptionsForControlsAndBeep) {
  // With both options off, the views stay usable during the operation and its end makes no sound.
  g->Options.DisableControls = false;
  g->Options.ActionEndBeep = false;
  g->Progress.Begin("Work", 1);
  EXPECT_TRUE(host.ViewsEnabled);
  g->Progress.End("");
  EXPECT_EQ(host.Beeps, 0);
}

TEST_F(ProgressTest, EventsArePumpedAtMostOncePerInterval) {
  // An interval of an hour lets at most one pump through during the thousand steps, so the later
  // status texts and positions wait.
  g->Progress.PumpInterval = std::chrono::hours(1);
  g->Progress.Begin("Work", 1000);
  int pumps = host.Pumps;
  for (int i = 1; i <= 1000; ++i) g->Progress.Step("item " + std::to_string(i), i);
  EXPECT_LE(host.Pumps - pumps, 1);
  // A zero interval lets the next step pump; its empty text and zero position do not overwrite
  // what is pending, so "item 1000" and position 1000 arrive.
  g->Progress.PumpInterval = std::chrono::milliseconds(0);
  g->Progress.Step("", 0);
  // The last status and position reach the host at the next pump.
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "item 1000");
  EXPECT_EQ(host.ProgressPos, 1000);
  g->Progress.End("");
}

// Every operation that logs a summary line gives its own duration there,
// also when it shows no bar and starts long after the one before it. The
// clock moves a second at each reading and 88 seconds between operations.
TEST_F(ProgressTest, EachOperationLogsItsOwnTime) {
  std::chrono::steady_clock::time_point now{};
  // Each reading moves the clock one second, so an operation that reads it once at its start and
  // once at its summary logs 00:00:01, however far the clock moved before.
  g->Progress.OperationClock = [&now] { return now += std::chrono::seconds(1); };
  const std::string root = Path("medium/");
  MakeFile(root + "a.txt", 3);
  MakeFile(root + "sub/b.txt", 5);
  TFolderNode* volume = nullptr;
  TExportOptions out;
  out.FileName = Path("export.txt");
  out.Fields = {{"Volume", true}, {"Path", true}, {"Name", true}, {"Size", true}};
  out.Separator = "Tab";
  TImportOptions in;
  in.FileName = out.FileName;
  in.Separator = "Tab";
  in.Fields.clear();
  for (const char* name : {"Volume", "Path", "Name", "Size"}) in.Fields.push_back({name, true});
  // Columns the export did not write are added to the import as disabled, so only the four written
  // columns are read back.
  for (const TImportField& f : TImportOptions::DefaultImportFields())
    if (std::none_of(in.Fields.begin(), in.Fields.end(), [&](const TImportField& c) { return c.Name == f.Name; }))
      in.Fields.push_back({f.Name, false});

  const std::vector<std::pair<std::string, std::function<void()>>> operations = {
      {"add", [&] { volume = AddVolumeCommand(*g, {.Folder = root, .Title = "V"}); }},
      {"update", [&] { UpdateVolumeCommand(*g, volume, {.Folder = root, .DeleteMissing = true}); }},
      {"update again", [&] { UpdateVolumeCommand(*g, volume, {.Folder = root}); }},
      {"save", [&] { SaveLibraryCommand(*g, Path("lib.twl")); }},
      {"load", [&] { OpenLibraryCommand(*g, Path("lib.twl"), false, false); }},
      {"export", [&] { EXPECT_TRUE(TExport(*g, out).Run()); }},
      {"import", [&] { RunTextImport(*g, in); }},
  };
  for (const auto& [name, run] : operations) {
    SCOPED_TRACE(name);
    // The 88-second jump makes a summary timed from any earlier operation's start show far more
    // than one second.
    now += std::chrono::seconds(88);
    host.Log.clear();
    run();
    int summaries = 0;
    for (const std::string& line : host.Log) {
      const size_t at = line.find(" Time: ");
      if (at == std::string::npos) continue;
      ++summaries;
      // Everything from " Time: " to the end of the line must be the one-second duration, with
      // nothing after it.
      EXPECT_EQ(line.substr(at), " Time: 00:00:01") << line;
    }
    // Each operation must log at least one summary; when it logs several, every one is checked.
    EXPECT_GE(summaries, 1) << ::testing::PrintToString(host.Log);
  }
}

TEST_F(ProgressTest, ShowStatusLogsOnRequest) {
  // ShowStatus logs only when asked and there is text: the log text when given, otherwise the
  // status. The last call's empty strings log nothing and leave the status pane empty.
  g->Progress.ShowStatus("status", "", true);
  g->Progress.ShowStatus("status", "log text", true);
  g->Progress.ShowStatus("quiet", "", false);
  g->Progress.ShowStatus("", "", true);
  EXPECT_EQ(host.Log, (std::vector<std::string>{"status", "log text"}));
  EXPECT_EQ(host.StatusText(TStatusBar::Main, 1), "");
}

TEST_F(ProgressTest, DefaultsAndListFiles) {
  // List files default to a data folder beneath the fixture's directory; the image list and list
  // numbers 4 and 9 have no default file.
  EXPECT_EQ(g->Lists.FavoritesFile, dir + "/data/Favorites.txt");
  EXPECT_EQ(g->Lists.CategoriesFile, dir + "/data/Categories.txt");
  EXPECT_EQ(g->Lists.ImagesFile, "");
  EXPECT_EQ(g->Lists.BuiltInLanguageFile, "OriginalLanguage.bab");
  EXPECT_EQ(g->DefaultListFile(4), "");
  EXPECT_EQ(g->DefaultListFile(9), "");

  // Defaults keep paths and print settings, and reset options and the language.
  g->Lists.TagsFile = "/elsewhere/tags.txt";
  g->Options.PrintFontName = "Serif";
  g->Options.LanguageName = "Deutsch";
  g->Options.ConfirmExit = false;
  g->Options.SizeUnit = 2;
  // After SetDefaults the separator, size unit and recent-list limit hold ";", 0 and 5, no
  // operation is running, and the global accessor still returns this instance.
  g->SetDefaults();
  EXPECT_EQ(g->Lists.TagsFile, "/elsewhere/tags.txt");
  EXPECT_EQ(g->Options.PrintFontName, "Serif");
  EXPECT_EQ(g->Options.LanguageName, "");
  EXPECT_TRUE(g->Options.ConfirmExit);
  EXPECT_EQ(g->Options.SizeUnit, 0);
  EXPECT_EQ(g->Options.NewLineSeparator, ";");
  EXPECT_EQ(g->Options.RecentLimit, 5);
  EXPECT_FALSE(g->Progress.Running());
  EXPECT_EQ(GlobalData(), g.get());
}

}  // namespace
}  // namespace tw::test
