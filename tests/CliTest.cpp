// tarnwex-cli as a user runs it: exit codes, outputs and files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/LibraryFile.h"
#include "tests/ByteWriter.h"
#include "tests/CliRun.h"
#include "tests/Fixture.h"

namespace tw::test {
namespace {

class CliTest : public TLibraryTest {
 protected:
  // Runs the command-line tool with the given arguments and a stderr.txt path in the test folder;
  // the tests read status, out and err from the returned TRun.
  TRun Cli(const std::string& args) { return RunCli(args, Path("stderr.txt")); }

  // A library with two volumes, a nested folder and a tagged file.
  std::string MakeLibrary(const std::string& name, const std::string& prefix) {
    // Builds the library through its own host and TGlobalData under dir + "/data/", so the
    // fixture's library stays untouched; only the saved file is shared with the tests.
    TTestHost h;
    TGlobalData other(h, dir + "/data/");
    TLibObj& lib = *other.Document.Library;
    auto vol = std::make_unique<TLibFolder>();
    vol->Name = prefix + " 1";
    vol->Serial = "1234ABCD";
    vol->Location = "Shelf";
    vol->SourcePath = "/media/cd/";
    TFolderNode* v = lib.AddFolderRecord(nullptr, std::move(vol));
    auto entry = std::make_unique<TLibFolderItem>();
    entry->Name = "Music";
    entry->IsFolder = true;
    // Music is recorded twice: as a folder entry in the volume's item list, which ls shows, and as
    // the child folder record that holds song.mp3.
    lib.AddItem(v->Data(), std::move(entry));
    auto music = std::make_unique<TLibFolder>();
    music->Name = "Music";
    music->IsFolder = 1;
    TFolderNode* m = lib.AddFolderRecord(v, std::move(music));
    auto song = std::make_unique<TLibFolderItem>();
    song->Name = "song.mp3";
    // This file's 4096 bytes are the library, volume and folder totals that info and du report;
    // the second volume stays empty and shows 0.
    song->Size = 4096;
    song->Category = "Rock";
    song->TagInfo.Tags = {"Artist=Band", "Title=Song"};
    lib.AddItem(m->Data(), std::move(song));
    auto second = std::make_unique<TLibFolder>();
    second->Name = prefix + " 2";
    lib.AddFolderRecord(nullptr, std::move(second));
    // The file goes into the test folder under the given name, and its path is what the tests pass
    // to the tool.
    std::string file = Path(name);
    TQuietOperation quiet;
    TLibraryFile::Save(lib, file, quiet);
    return file;
  }
};

// Exit codes: 0 for success and any --help, 2 for usage errors (no command, unknown command or
// option, missing or extra arguments), 1 for failures while running, such as a missing or foreign
// file.
TEST_F(CliTest, UsageAndErrorsHaveTheirExitCodes) {
  EXPECT_EQ(Cli("").status, 2);
  EXPECT_EQ(Cli("--help").status, 0);
  EXPECT_EQ(Cli("frobnicate").status, 2);
  for (const char* cmd : {"new", "info", "ls", "resave", "merge"}) {
    TRun help = Cli(std::string(cmd) + " --help");
    EXPECT_EQ(help.status, 0) << cmd;
    EXPECT_NE(help.out.find(std::string("tarnwex-cli ") + cmd), std::string::npos) << cmd;
    EXPECT_EQ(Cli(cmd).status, 2) << cmd;  // missing arguments
  }
  EXPECT_EQ(Cli("info a b").status, 2);
  EXPECT_EQ(Cli("info --bogus x").status, 2);

  TRun missing = Cli("info " + Q(Path("none.twl")));
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("File not found: " + Path("none.twl")), std::string::npos) << missing.err;

  TByteWriter w;
  // A header with another signature is rejected as not a library, not as an unknown version.
  w.Header("Other 1.0", "", 0, 0, "", 0).Save(Path("other.twl"));
  TRun other = Cli("info " + Q(Path("other.twl")));
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.err.find(Path("other.twl") + " is not a Tarnwex library"), std::string::npos) << other.err;

  w = TByteWriter();
  // A known signature with a version the reader does not handle gives the version error instead.
  w.Header("Tarnwex 9.0", "", 0, 0, "", 0).Save(Path("newer.twl"));
  TRun unknown = Cli("info " + Q(Path("newer.twl")));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("Unknown File Version!"), std::string::npos) << unknown.err;

  // A text file named like a library.
  std::ofstream(Path("notes.twl")) << "base camp notes\nday one\n";
  TRun text = Cli("ls " + Q(Path("notes.twl")));
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.err.find(Path("notes.twl") + " is not a Tarnwex library"), std::string::npos) << text.err;
  EXPECT_EQ(text.err.find("text length"), std::string::npos) << text.err;
}

// new writes an empty library of 35 bytes; over an existing file it exits 1 and keeps its bytes,
// and only --force replaces it.
TEST_F(CliTest, NewRefusesToOverwriteWithoutForce) {
  std::string file = Path("new.twl");
  EXPECT_EQ(Cli("new " + Q(file)).status, 0);
  EXPECT_EQ(ReadFile(file).size(), 35u);
  std::string lib = MakeLibrary("full.twl", "CD");
  std::string before = ReadFile(lib);
  EXPECT_EQ(Cli("new " + Q(lib)).status, 1);
  EXPECT_EQ(ReadFile(lib), before);
  EXPECT_EQ(Cli("new --force " + Q(lib)).status, 0);
  EXPECT_EQ(ReadFile(lib).size(), 35u);
}

TEST_F(CliTest, InfoAndLs) {
  std::string lib = MakeLibrary("lib.twl", "CD");
  TRun info = Cli("info " + Q(lib));
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("Files:       1"), std::string::npos) << info.out;
  // Volume line fields, tab-separated: name, serial, location, source path, an empty field, then
  // folder, file and byte counts.
  EXPECT_NE(info.out.find("CD 1\t1234ABCD\tShelf\t/media/cd/\t\t1 folders\t1 files\t4096 bytes"), std::string::npos)
      << info.out;

  nlohmann::json j = nlohmann::json::parse(Cli("info --json " + Q(lib)).out);
  EXPECT_EQ(j["version"], "Tarnwex 2.3");
  EXPECT_EQ(j["statistics"]["files"], 1);
  EXPECT_EQ(j["volumes"].size(), 2u);
  EXPECT_EQ(j["volumes"][0]["serial"], "1234ABCD");

  // A path is the volume name followed by backslash-separated folders; the single quotes keep the
  // space and backslash intact for the shell.
  TRun ls = Cli("ls " + Q(lib) + " 'CD 1\\Music'");
  ASSERT_EQ(ls.status, 0) << ls.err;
  // An entry line is F, size, an empty field, name, category and an empty field, followed by each
  // tag on its own line indented by two tabs.
  EXPECT_NE(ls.out.find("F\t4096\t\tsong.mp3\tRock\t\n\t\tArtist=Band\n\t\tTitle=Song\n"), std::string::npos) << ls.out;
  // A trailing backslash lists the volume's own entries, and no path lists the two volumes; an
  // unknown volume exits 1.
  nlohmann::json items = nlohmann::json::parse(Cli("ls --json " + Q(lib) + " 'CD 1\\'").out);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0]["name"], "Music");
  EXPECT_EQ(items[0]["folder"], true);
  EXPECT_EQ(nlohmann::json::parse(Cli("ls --json " + Q(lib)).out).size(), 2u);
  EXPECT_EQ(Cli("ls " + Q(lib) + " 'CD 9\\'").status, 1);
}

TEST_F(CliTest, ResaveWritesTheSameBytes) {
  std::string lib = MakeLibrary("lib.twl", "CD");
  std::string copy = Path("copy.twl");
  // Equal bytes show that reading and writing again keep everything MakeLibrary stored.
  EXPECT_EQ(Cli("resave " + Q(lib) + " " + Q(copy)).status, 0);
  EXPECT_EQ(ReadFile(copy), ReadFile(lib));
}

TEST_F(CliTest, MergeAppendsOtherLibraries) {
  std::string a = MakeLibrary("a.twl", "Alpha");
  std::string b = MakeLibrary("b.twl", "Beta");
  // merge writes b's volumes into a: 2 + 2 = 4 volumes and 1 + 1 = 2 files, checked by reading a
  // back; a missing second file exits 1.
  TRun r = Cli("merge " + Q(a) + " " + Q(b));
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(Cli("info --json " + Q(a)).out);
  ASSERT_EQ(j["volumes"].size(), 4u);
  EXPECT_EQ(j["statistics"]["files"], 2);
  EXPECT_EQ(Cli("merge " + Q(a) + " " + Q(Path("none.twl"))).status, 1);
}

TEST_F(CliTest, HandlersAreKeptInTheSettingsStore) {
  TRun list = Cli("handlers");
  ASSERT_EQ(list.status, 0) << list.err;
  // rfind at position 0 checks that the list starts with the AAC line: title, on or off,
  // description, space-separated extensions.
  EXPECT_EQ(list.out.rfind("AAC\ton\tAAC File\t.AAC\n", 0), 0u) << list.out;
  EXPECT_NE(list.out.find("MPG\ton\tMPG File\t.MP1 .MP2 .MPA .MPEG .MPG\n"), std::string::npos) << list.out;

  // --disable can repeat, and the lowercase name still matches the ZIP handler; all other 13 of
  // the 15 stay active.
  EXPECT_EQ(Cli("handlers --disable MP3 --disable zip").status, 0);
  nlohmann::json j = nlohmann::json::parse(Cli("handlers --json").out);
  ASSERT_EQ(j.size(), 15u);
  for (const auto& h : j) EXPECT_EQ(h["active"], h["title"] != "MP3" && h["title"] != "ZIP") << h["title"];
  // The same store the desktop program reads.
  TRegStore store(TRegStore::DefaultFile());
  EXPECT_FALSE(store.ReadRegValue("\\software\\Quenmoor\\Tarnwex\\Ext\\4", "Active", true));

  // An unknown name exits 1 and is named in the error; --reset brings back the list printed before
  // any change.
  TRun bad = Cli("handlers --enable NOPE");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("NOPE"), std::string::npos);
  EXPECT_EQ(Cli("handlers --reset").status, 0);
  EXPECT_EQ(Cli("handlers").out, list.out);
}

TEST_F(CliTest, SharedFilesTagsPrintsTheLinesEachFileWouldReceive) {
  // The audio fixtures are found relative to this source file; without them the test is skipped
  // rather than failed.
  const std::string audio = std::filesystem::path(__FILE__).parent_path().string() + "/../../shared/fixtures/audio/";
  if (!std::filesystem::is_directory(audio)) GTEST_SKIP() << "shared audio fixtures not found at " << audio;
  std::ofstream(Path("plain.txt")) << "text";
  // Each file prints its path and then one tab-indented line per tag; a file no handler reads
  // prints its path alone.
  TRun r = Cli("tags " + Q(audio + "silence-2s-44100-16.ofr") + " " + Q(Path("plain.txt")));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, audio + "silence-2s-44100-16.ofr\n\tEncoderVersion=5.100\n\tBitsPerSample=16\n"
                   "\tChannelModeName=Stereo\n\tSamples=88200\n\tDurationSec=2\n\tSampleRateHZ=44100\n" +
                       Path("plain.txt") + "\n");
  nlohmann::json j = nlohmann::json::parse(Cli("tags --json " + Q(audio + "adif.aac")).out);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(j[0]["tags"][2], "BitRateKBS=128000");
  // A switched-off handler reads nothing.
  ASSERT_EQ(Cli("handlers --disable OFR").status, 0);
  EXPECT_EQ(Cli("tags " + Q(audio + "silence-2s-44100-16.ofr")).out, audio + "silence-2s-44100-16.ofr\n");
  EXPECT_EQ(Cli("tags").status, 2);
}

TEST_F(CliTest, TagsShowTextsInAnotherCodePageAsWindows1252) {
  // An ID3v1 title written in Latin-1: "Caf\xE9" shows as "Café", not as U+FFFD.
  std::string tag(128, '\0');
  tag.replace(0, 3, "TAG");
  tag.replace(3, 4, "Caf\xE9");
  tag[127] = '\xFF';
  std::ofstream(Path("song.mp3"), std::ios::binary) << std::string(200, '\0') << tag;
  const nlohmann::json j = nlohmann::json::parse(Cli("tags --json " + Q(Path("song.mp3"))).out);
  // The Latin-1 byte E9 comes out as the UTF-8 pair C3 A9, in the JSON and the text output alike.
  EXPECT_EQ(j[0]["tags"][0], "Title=Caf\xC3\xA9");
  EXPECT_EQ(Cli("tags " + Q(Path("song.mp3"))).out, Path("song.mp3") + "\n\tTitle=Caf\xC3\xA9\n");
}

TEST_F(CliTest, DuPrintsLibraryVolumeAndFolderSizes) {
  std::string lib = MakeLibrary("lib.twl", "CD");
  TRun all = Cli("du " + Q(lib));
  ASSERT_EQ(all.status, 0) << all.err;
  // du lines: kind, bytes, size in the chosen unit (the default groups digits with a space, so
  // 4096 shows as "4 096"), name.
  EXPECT_EQ(all.out, "library\t4096\t4 096\t" + lib + "\nvolume\t4096\t4 096\tCD 1\nvolume\t0\t0\tCD 2\n");

  // With a folder path, a folder line is added; --unit kb turns 4096 bytes into "4 KB".
  TRun folder = Cli("du " + Q(lib) + " 'CD 1\\Music' --unit kb");
  ASSERT_EQ(folder.status, 0) << folder.err;
  EXPECT_EQ(folder.out, "library\t4096\t4 KB\t" + lib + "\nvolume\t4096\t4 KB\tCD 1\nfolder\t4096\t4 KB\tCD 1\\Music\\\n");

  // With a volume path, --json lists only that volume and gives the path as written.
  nlohmann::json j = nlohmann::json::parse(Cli("du --json " + Q(lib) + " 'CD 1\\'").out);
  EXPECT_EQ(j["library"]["size"], 4096);
  ASSERT_EQ(j["volumes"].size(), 1u);
  EXPECT_EQ(j["volumes"][0]["name"], "CD 1");
  EXPECT_EQ(j["folder"]["path"], "CD 1\\");
  EXPECT_EQ(j["folder"]["size"], 4096);

  TRun missing = Cli("du " + Q(lib) + " 'CD 9\\Nope'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("CD 9\\Nope"), std::string::npos) << missing.err;
  // gb is not an accepted unit, so it is a usage error, like a call with no library.
  EXPECT_EQ(Cli("du " + Q(lib) + " --unit gb").status, 2);
  EXPECT_EQ(Cli("du").status, 2);
}

}  // namespace
}  // namespace tw::test
