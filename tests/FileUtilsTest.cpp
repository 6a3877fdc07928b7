/*
 * Checks the text, time, path and process helpers of the base library against tables of inputs and
 * expected results. Two fixtures change process-wide state and put it back in TearDown. FileTimes
 * pins the time zone. ShellOpener puts a recording script alone on PATH and saves the working
 * folder. Its tests call an opening function, then read the file the script leaves to see the
 * folder, argument count and first argument it ran with.
 */
#include "base/FileUtils.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "base/TextUtils.h"
#include "tests/TempDirTest.h"

namespace fs = std::filesystem;

namespace tw {
namespace {

using TextCase = std::pair<const char*, const char*>;

TEST(FormatNumber, GroupsAndHundredths) {
  // The cases show the format: groups of three digits split by a space, and a fraction cut (not
  // rounded) to two digits. There is no fraction when the hundredths are zero, so 2.003 gives "2"
  // and 1.0498 gives "1.04". 9223372036854775807.0 is held as the double 2^63, hence the final 8.
  // -0.001 cuts to zero and prints without a sign.
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1 000"},
      {1536.0 / 1024, "1.50"},
      {1075.0 / 1024, "1.04"},
      {1.5, "1.50"},
      {1.0498, "1.04"},
      {2.003, "2"},
      {1234567, "1 234 567"},
      {100000, "100 000"},
      {0.05, "0.05"},
      {1e15, "1 000 000 000 000 000"},
      {9.1e18, "9 100 000 000 000 000 000"},
      {9223372036854775807.0, "9 223 372 036 854 775 808"},
      {-1234.5, "-1 234.50"},
      {-0.001, "0"},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(FormatNumber(x), expected) << x;
}

class FileTimes : public testing::Test {
 protected:
  // SetUp saves whether TZ was set and its value, since TearDown must either restore it or unset
  // it. tzset makes the C library take the new zone at once.
  void SetUp() override {
    const char* tz = getenv("TZ");
    hadTz_ = tz != nullptr;
    if (hadTz_) oldTz_ = tz;
    // Far from UTC, so that a conversion to local time would show.
    setenv("TZ", "XYZ-9", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    // Without this tzset the library would keep the test zone after TZ is restored.
    tzset();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(FileTimes, TakenFieldByFieldWithoutTimeZone) {
  struct Case {
    struct timespec time;
    TDateTime expected;
  };
  // Expected values count days, with the time of day as a fraction of 86,400,000 ms. The third
  // case adds 3,600,250 ms to day 36526. The last case shows nanoseconds cut to whole
  // milliseconds: 999,999,999 ns gives 86,399,999 ms and stays on day 36525. With TZ far from UTC,
  // matching results show no local shift was applied.
  const Case cases[] = {
      {{0, 0}, 25569.0},
      {{946684800, 0}, 36526.0},
      {{946684800 + 3600, 250000000}, 36526.0 + (3600000 + 250) / 86400000.0},
      {{946684799, 999999999}, 36525.0 + 86399999 / 86400000.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(FileTimeToDate(c.time), c.expected, 1e-10) << c.time.tv_sec;
}

TEST_F(FileTimes, NowWhenTheTimeHasNoDate) {
  // For a time past the dates a TDateTime can hold, the result is the current time, so it must
  // fall between the two readings taken around the call.
  const struct timespec beyond = {253402300800, 0};  // 10000-01-01
  const TDateTime before = NowDateTime();
  const TDateTime converted = FileTimeToDate(beyond);
  const TDateTime after = NowDateTime();
  EXPECT_GE(converted, before);
  EXPECT_LE(converted, after);
}

TEST(MakeInt64, HighTimesTwoToThe32PlusUnsignedLow) {
  struct Case {
    uint32_t high, low;
    int64_t expected;
  };
  // Low is added as unsigned, so 0xFFFFFFFF adds 4294967295. High 1 with low 5 gives 4294967296 +
  // 5 = 4294967301, and all bits set reads back as -1 in two's complement.
  const Case cases[] = {
      {0, 0, 0},
      {0, 0xFFFFFFFFu, 4294967295LL},
      {1, 0, 4294967296LL},
      {1, 5, 4294967301LL},
      {0x7FFFFFFFu, 0xFFFFFFFFu, std::numeric_limits<int64_t>::max()},
      {0xFFFFFFFFu, 0xFFFFFFFFu, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeInt64(c.high, c.low), c.expected) << c.high << " " << c.low;
}

TEST(NameParts, FileExtensionAndStripToLastSlash) {
  // The extension starts at the last dot of the last component, where both "/" and "\" end a
  // component. A name that is only a dot part, such as ".bashrc", is all extension, and letter
  // case is kept.
  const TextCase extensions[] = {
      {"a.mp3", ".mp3"}, {"a.tar.GZ", ".GZ"}, {"readme", ""},     {".bashrc", ".bashrc"},
      {"a.", "."},       {"dir.d/file", ""},  {"dir.d\\file", ""}, {"", ""},
  };
  for (const auto& [name, ext] : extensions) EXPECT_EQ(FileExtension(name), ext) << name;

  // StripToLastSlash splits only at "/", so "a\b" comes back whole, and a trailing slash leaves
  // nothing.
  const TextCase stripped[] = {{"a/b/c.txt", "c.txt"}, {"c.txt", "c.txt"}, {"a/", ""}, {"a\\b", "a\\b"}, {"", ""}};
  for (const auto& [text, expected] : stripped) EXPECT_EQ(StripToLastSlash(text), expected) << text;
}

TEST(LibraryPaths, ParentPath) {
  // Library paths use "\" as separator. The parent keeps its trailing backslash, a trailing
  // backslash on the input is ignored, and a single component or a lone "\" has no parent.
  const TextCase cases[] = {
      {"CD1\\Music\\Rock\\", "CD1\\Music\\"}, {"CD1\\Music\\", "CD1\\"}, {"CD1\\Music", "CD1\\"},
      {"CD1\\", ""},                          {"CD1", ""},               {"\\", ""},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(ParentPath(path), expected) << path;
}

TEST(LibraryPaths, LastComponent) {
  // A drive colon also ends a component, so "E:MUSIC" gives "MUSIC" and "E:\" gives nothing. Only
  // one trailing backslash is dropped, so "a\\" ends in an empty component.
  const TextCase cases[] = {
      {"CD1\\Music\\", "Music"}, {"CD1\\Music", "Music"}, {"Music", "Music"}, {"E:\\", ""},
      {"E:MUSIC", "MUSIC"},      {"a\\\\", ""},           {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(LastComponent(path), expected) << path;
}

TEST(LibraryPaths, BackslashUpkeep) {
  // AddBackslash yields a trailing "\" even for an empty path, while AddBackslashIfAny leaves an
  // empty path empty. RemoveLeadingBackslash takes off one at most.
  EXPECT_EQ(AddBackslash(""), "\\");
  EXPECT_EQ(AddBackslash("CD1"), "CD1\\");
  EXPECT_EQ(AddBackslash("CD1\\"), "CD1\\");
  EXPECT_EQ(AddBackslashIfAny(""), "");
  EXPECT_EQ(AddBackslashIfAny("CD1"), "CD1\\");
  EXPECT_EQ(AddBackslashIfAny("CD1\\"), "CD1\\");
  EXPECT_EQ(RemoveLeadingBackslash("\\\\a"), "\\a");
  EXPECT_EQ(RemoveLeadingBackslash("a\\"), "a\\");
  EXPECT_EQ(RemoveLeadingBackslash(""), "");
}

TEST(LibraryPaths, DrivePart) {
  // A drive letter with its colon comes back with a backslash added, and a path without a drive
  // has no drive part.
  const TextCase cases[] = {
      {"E:\\MUSIC", "E:\\"}, {"E:", "E:\\"}, {"E:\\", "E:\\"}, {"MUSIC", ""}, {"", ""},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(DrivePart(path), expected) << path;
}

TEST(LibraryPaths, JoinPath) {
  struct Case {
    const char *a, *b, *c, *expected;
  };
  // JoinPath puts one "\" between non-empty parts and ends in "\" when the last part is empty.
  // Letter case passes through untouched.
  const Case cases[] = {
      {"CD1", "\\Music\\", "a.mp3", "CD1\\Music\\a.mp3"},
      {"CD1", "", "", "CD1\\"},
      {"", "", "a.mp3", "a.mp3"},
      {"CD1\\", "Music", "\\\\\\a.mp3", "CD1\\Music\\\\a.mp3"},  // at most two leading "\" go
      {"CD1", "\\\\x", "", "CD1\\\\x\\"},                        // only one leading "\" of b goes
      {"Cd1", "Mixed Case", "A.Mp3", "Cd1\\Mixed Case\\A.Mp3"},
  };
  for (const auto& c : cases) EXPECT_EQ(JoinPath(c.a, c.b, c.c), c.expected) << c.a << "|" << c.b << "|" << c.c;
}

TEST(SourcePaths, SlashUpkeep) {
  // Source paths use "/" and follow the same rules as the library helpers, with "/" in place of
  // "\".
  EXPECT_EQ(AddSlash(""), "/");
  EXPECT_EQ(AddSlash("/media/cd"), "/media/cd/");
  EXPECT_EQ(AddSlash("/media/cd/"), "/media/cd/");
  EXPECT_EQ(AddSlashIfAny(""), "");
  EXPECT_EQ(AddSlashIfAny("MUSIC"), "MUSIC/");
  EXPECT_EQ(RemoveLeadingSlash("//a"), "/a");
  // A backslash is an ordinary character in a source path.
  EXPECT_EQ(AddSlash("a\\"), "a\\/");
}

TEST(SourcePaths, ParentAndLastComponent) {
  const TextCase parents[] = {
      {"/media/cd/MUSIC/", "/media/cd/"}, {"/media/cd/MUSIC", "/media/cd/"}, {"/media/", "/"}, {"/", ""}, {"", ""},
  };
  for (const auto& [path, expected] : parents) EXPECT_EQ(ParentSourcePath(path), expected) << path;

  const TextCase lasts[] = {
      {"/media/cd/MUSIC/", "MUSIC"}, {"/media/cd/Music", "Music"}, {"/", ""}, {"a:b/", "a:b"}, {"x\\y/", "x\\y"},
  };
  // Colons and backslashes have no special meaning in source paths, unlike in LastComponent.
  for (const auto& [path, expected] : lasts) EXPECT_EQ(LastSourceComponent(path), expected) << path;
}

TEST(SourcePaths, JoinSourcePath) {
  // Leading slashes of the later parts are dropped so that one "/" joins each pair, as "//A.MP3"
  // shows.
  EXPECT_EQ(JoinSourcePath("/media/cd", "/MUSIC/", "a.mp3"), "/media/cd/MUSIC/a.mp3");
  EXPECT_EQ(JoinSourcePath("/media/cd/", "", ""), "/media/cd/");
  EXPECT_EQ(JoinSourcePath("/", "", "x"), "/x");
  EXPECT_EQ(JoinSourcePath("/Media", "Cd", "//A.MP3"), "/Media/Cd/A.MP3");
}

// A stand-in for xdg-open first in PATH that records its working folder and
// arguments.
class ShellOpener : public test::TTempDirTest {
 protected:
  // canonical resolves links in the temporary folder so paths compare equal to what "pwd -P"
  // prints. The script writes into out.tmp and then renames it to out, so WaitForCall never reads
  // a half-written file. PATH holds only the bin folder, and the working folder is saved because
  // some tests change it.
  void SetUp() override {
    TTempDirTest::SetUp();
    root_ = fs::canonical(dir_);
    fs::create_directories(root_ / "bin");
    fs::create_directories(root_ / "docs");
    std::ofstream(root_ / "docs/my file.txt") << "x";
    std::ofstream(root_ / "docs/-dash") << "x";
    const fs::path script = root_ / "bin/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$(pwd -P)\" \"$#\" \"$1\" > '" << (root_ / "out.tmp").string()
                          << "' && /bin/mv '" << (root_ / "out.tmp").string() << "' '" << (root_ / "out").string()
                          << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    const char* path = getenv("PATH");
    oldPath_ = path != nullptr ? path : "";
    setenv("PATH", (root_ / "bin").c_str(), 1);
    oldCwd_ = fs::current_path();
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    setenv("PATH", oldPath_.c_str(), 1);
    TTempDirTest::TearDown();
  }

  // Working folder, argument count and first argument of the call.
  std::vector<std::string> WaitForCall() {
    // Polls up to 250 times at 20 ms, about five seconds, because the handler may run after the
    // call returns. If the file never appears, the result is empty and the comparison fails.
    for (int i = 0; i < 250 && !fs::exists(root_ / "out"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(root_ / "out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  fs::path root_;
  fs::path oldCwd_;
  std::string oldPath_;
};

TEST_F(ShellOpener, ShellOpenRunsTheHandlerInTheFilesFolder) {
  const std::string file = (root_ / "docs/my file.txt").string();
  // ShellOpen returns false on success, the opposite of OpenWithDefaultHandler and OpenUrl below.
  EXPECT_FALSE(ShellOpen(file));
  EXPECT_EQ(WaitForCall(), (std::vector<std::string>{(root_ / "docs").string(), "1", file}));
}

TEST_F(ShellOpener, ShellOpenMakesARelativeNameAbsolute) {
  fs::current_path(root_);
  // The name is relative to the working folder set above. The handler receives it made absolute
  // and runs in the file's folder.
  EXPECT_FALSE(ShellOpen("docs/-dash"));
  EXPECT_EQ(WaitForCall(), (std::vector<std::string>{(root_ / "docs").string(), "1", (root_ / "docs/-dash").string()}));
}

TEST_F(ShellOpener, ALeadingDashIsNoOption) {
  fs::current_path(root_ / "docs");
  // The handler gets "./-dash", so a name starting with "-" cannot be read as an option.
  EXPECT_TRUE(OpenWithDefaultHandler("-dash"));
  const auto call = WaitForCall();
  ASSERT_EQ(call.size(), 3u);
  EXPECT_EQ(call[2], "./-dash");
}

TEST_F(ShellOpener, ShellOpenFailures) {
  // A missing file, an empty name and a PATH without the handler each give true, and the script
  // never runs.
  EXPECT_TRUE(ShellOpen((root_ / "docs/missing.txt").string()));
  EXPECT_TRUE(ShellOpen(""));
  setenv("PATH", (root_ / "docs").c_str(), 1);  // no handler there
  EXPECT_TRUE(ShellOpen((root_ / "docs/my file.txt").string()));
  EXPECT_FALSE(fs::exists(root_ / "out"));
}

TEST_F(ShellOpener, OpenUrlPassesTheAddressAsOneArgument) {
  // The spaces, "&", "$(...)" and ";" must arrive unchanged as one argument, which shows no shell
  // split or ran the address.
  const std::string address = "https://example.org/a b?x=1&y=$(touch gotcha);z";
  ASSERT_TRUE(OpenUrl(address));
  const auto call = WaitForCall();
  ASSERT_EQ(call.size(), 3u);
  EXPECT_EQ(call[1], "1");
  EXPECT_EQ(call[2], address);
}

TEST_F(ShellOpener, OpenUrlRefusesAnEmptyAddressOrAMissingHandler) {
  // Unlike ShellOpen, OpenUrl reports failure with false.
  EXPECT_FALSE(OpenUrl(""));
  setenv("PATH", (root_ / "nothing").c_str(), 1);
  EXPECT_FALSE(OpenUrl("https://example.org/"));
}

}  // namespace
}  // namespace tw
