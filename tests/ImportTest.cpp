/*
 * Exercises the delimited-text import that builds library volumes, folders and files from lines of
 * volume, path, name, size and optional columns. It also covers the parsers for sizes, dates and
 * delimiters and the command-line import. Most tests use the ImportTest fixture: Run writes the
 * text to a new numbered file in the test folder, points the options at it and calls RunTextImport
 * on the shared state g. The resulting tree is compared through Dump, FolderRecords or All, and
 * the host log is searched for error lines. Columns decides which fields are read and in what
 * order, and several tests export with TExport, reset the document and import the result to check
 * that names, sizes, dates and folder links come back unchanged.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "core/VolumeScan.h"
#include "exchange/Export.h"
#include "exchange/Import.h"
#include "tests/CliRun.h"
#include "tests/Fixture.h"
#include "tests/ScanTree.h"

namespace tw::test {
namespace {

// Checked names come first, in the order given, which sets their column positions. Every default
// field not named follows, unchecked. Example: {"Name","Size"} reads Name from column 1 and Size
// from column 2.
TImportOptions Columns(std::vector<std::string> checked) {
  TImportOptions o;
  o.Fields.clear();
  for (const std::string& name : checked) o.Fields.push_back({name, true});
  for (const TImportField& f : TImportOptions::DefaultImportFields())
    if (std::find(checked.begin(), checked.end(), f.Name) == checked.end()) o.Fields.push_back({f.Name, false});
  return o;
}

class ImportTest : public TLibraryTest {
 protected:
  // ++files_ names the files in1.txt, in2.txt and so on, so each run reads a new file. Binary mode
  // keeps "\r\n" and NUL bytes as written.
  TImportResult Run(const std::string& text, TImportOptions o = Columns({"Volume", "Path", "Name", "Size"})) {
    const std::string file = Path("in" + std::to_string(++files_) + ".txt");
    std::ofstream(file, std::ios::binary) << text;
    o.FileName = file;
    return RunTextImport(*g, o);
  }
  // One "V name" line per top-level volume, followed by that volume's Dump lines, so a library
  // with several volumes compares in a single check.
  std::vector<std::string> All() {
    std::vector<std::string> lines;
    for (int i = 0; i < Lib().Folders.TopCount(); ++i) {
      TFolderNode* v = Lib().Folders.Top(i);
      lines.push_back("V " + v->Data()->Name);
      for (const std::string& l : Dump(v)) lines.push_back(l);
    }
    return lines;
  }
  int files_ = 0;
};

// ---------------------------------------------------------------- lines

struct TSizeCase {
  const char* text;
  // The expected result; 0 marks text that is not accepted.
  int64_t size;
};

TEST(ImportSize, ReadsBytesWithGroupingAndNothingElse) {
  // Digits with blank grouping and surrounding blanks are read, and a leading "+" is allowed.
  // Units, decimals, hex, a lone sign and a value beyond int64 all give 0. 3000000000 shows that
  // sizes are not cut to 32 bits.
  const TSizeCase cases[] = {{"1234567", 1234567},         {"1 234 567", 1234567}, {" 12 ", 12},
                             {"3000000000", 3000000000LL}, {"12 KB", 0},           {"1.5 MB", 0},
                             {"", 0},                      {"abc", 0},             {"99999999999999999999", 0},
                             {"+7", 7},                    {"-", 0},               {"0x10", 0}};
  for (const TSizeCase& c : cases) EXPECT_EQ(ParseImportSize(c.text), c.size) << c.text;
}

TEST(ImportDate, ReadsWhatTheListsShowAndZeroOtherwise) {
  const TDateTime withTime = EncodeDateTime(2003, 4, 5, 6, 7, 8, 0);
  const TDateTime midnight = EncodeDateTime(1999, 12, 31, 0, 0, 0, 0);
  // A date formatted by FormatDate parses back to the same value, midnight included; text the
  // parser cannot read gives 0.
  EXPECT_DOUBLE_EQ(ParseImportDate(FormatDate(withTime)), withTime) << FormatDate(withTime);
  EXPECT_DOUBLE_EQ(ParseImportDate(FormatDate(midnight)), midnight) << FormatDate(midnight);
  for (const char* bad : {"", "yesterday", "99/99/99", "12"}) EXPECT_EQ(ParseImportDate(bad), 0) << bad;
}

TEST(ImportDelimiter, NamedChoicesAndTypedText) {
  // Named choices map to characters, "New Line" to a carriage return. Typed text gives its first
  // character, so ";;" yields ';', and empty text gives '\0'.
  EXPECT_EQ(ImportDelimiter("Comma"), ',');
  EXPECT_EQ(ImportDelimiter("Tab"), '\t');
  EXPECT_EQ(ImportDelimiter("New Line"), '\r');
  EXPECT_EQ(ImportDelimiter(";;"), ';');
  EXPECT_EQ(ImportDelimiter(""), '\0');
}

TEST_F(ImportTest, ColumnsFollowTheCheckedFieldsAndTheRequiredOnesAreAlwaysRead) {
  TImportOptions o = Columns({"Name", "Size"});  // Volume and Path unchecked in the list
  TTextImport imp(o);
  // ColumnOf counts from 1. The checked Name and Size take columns 1 and 2. Volume and Path are
  // required and are read from columns 3 and 4 even though unchecked. An unchecked Date gets 0,
  // meaning it is not read.
  EXPECT_EQ(imp.ColumnOf("Name"), 1);
  EXPECT_EQ(imp.ColumnOf("Size"), 2);
  EXPECT_EQ(imp.ColumnOf("Volume"), 3);
  EXPECT_EQ(imp.ColumnOf("Path"), 4);
  EXPECT_EQ(imp.ColumnOf("Date"), 0);
}

TEST_F(ImportTest, ParseLineSplitsQuotedFieldsAndComputesTheKeys) {
  TImportOptions o = Columns({"Volume", "Path", "Name", "Size", "Category"});
  TTextImport imp(o);
  // The quotes keep "a,b.txt" one field and are removed. The unquoted path keeps its backslashes,
  // and "1 234 567" becomes 1234567. FolderKey is volume plus path, and FullKey adds the name.
  TImportObj obj = imp.ParseLine("\"CD 1\",\\Music\\Rock\\,\"a,b.txt\",\"1 234 567\"");
  EXPECT_EQ(obj.Volume, "CD 1");
  EXPECT_EQ(obj.Path, "\\Music\\Rock\\");
  EXPECT_EQ(obj.Name, "a,b.txt");
  EXPECT_EQ(obj.Size, 1234567);
  EXPECT_EQ(obj.Category, "");  // beyond the last token
  EXPECT_EQ(obj.FolderKey, "CD 1\\Music\\Rock\\");
  EXPECT_EQ(obj.FullKey, "CD 1\\Music\\Rock\\a,b.txt");

  o.Separator = "Tab";
  // Blanks around the qualifier text are dropped, leaving the apostrophe, which keeps the tab
  // inside 'x\ty' from splitting the field. With an empty path, FullKey still puts one backslash
  // between volume and name.
  o.TextQualifier = " ' ";
  TImportObj tab = TTextImport(o).ParseLine("CD2\t\t'x\ty'\t5\tWork");
  EXPECT_EQ(tab.Path, "");
  EXPECT_EQ(tab.Name, "x\ty");
  EXPECT_EQ(tab.Size, 5);
  EXPECT_EQ(tab.Category, "Work");
  EXPECT_EQ(tab.FullKey, "CD2\\x\ty");
}

// ---------------------------------------------------------------- import

TEST_F(ImportTest, PathBuildsTheFolderChainBelowTheNewVolume) {
  // The lines end in CRLF and in LF, and both are split. The first line creates Music as well as
  // Rock, so the second line finds its folder already made.
  TImportResult r = Run("CD1,\\Music\\Rock\\,song.mp3,3000000000\r\nCD1,\\Music\\,top.txt,1 234 567\n");
  EXPECT_FALSE(r.Failed);
  EXPECT_EQ(r.Recorded, 2);
  ASSERT_EQ(Lib().Folders.TopCount(), 1);
  TFolderNode* cd1 = Lib().Folders.Top(0);
  EXPECT_EQ(FolderRecords(cd1), (std::vector<std::string>{"CD1\\", "CD1\\Music\\", "CD1\\Music\\Rock\\"}));
  // A size over 2 GiB is kept.
  EXPECT_EQ(Dump(cd1), (std::vector<std::string>{"D CD1\\Music", "D CD1\\Music\\Rock", "F CD1\\Music\\top.txt 1234567",
                                                 "F CD1\\Music\\Rock\\song.mp3 3000000000"}));
  EXPECT_EQ(cd1->Data()->SourcePath, "CD1/");
  // TotalSize sums both files: 3000000000 + 1234567 = 3001234567.
  EXPECT_EQ(Lib().TotalSize, 3001234567LL);
}

TEST_F(ImportTest, AnyLineOrderGivesTheSameTree) {
  const std::vector<std::string> lines = {"CD1,\\A\\B\\,x,1", "CD1,\\A\\,y,2", "CD1,,root,3",
                                          "CD2,\\A\\,z,4",    "CD1,\\C\\,w,5", "CD2,,q,6"};
  // The first run feeds the lines in the order 3, 5, 0, 4, 2, 1 of the list; after Reset(true),
  // the second run feeds them in list order. Both give the same tree, and CD1 is listed before CD2
  // although a CD2 line comes first.
  Run(lines[3] + "\n" + lines[5] + "\n" + lines[0] + "\n" + lines[4] + "\n" + lines[2] + "\n" + lines[1] + "\n");
  const std::vector<std::string> shuffled = All();
  g->Document.Reset(true);
  std::string inOrder;
  for (const std::string& l : lines) inOrder += l + "\n";
  Run(inOrder);
  EXPECT_EQ(All(), shuffled);
  EXPECT_EQ(shuffled, (std::vector<std::string>{"V CD1", "D CD1\\A", "D CD1\\C", "F CD1\\root 3", "D CD1\\A\\B",
                                                "F CD1\\A\\y 2", "F CD1\\A\\B\\x 1", "F CD1\\C\\w 5", "V CD2",
                                                "D CD2\\A", "F CD2\\q 6", "F CD2\\A\\z 4"}));
}

TEST_F(ImportTest, VolumesAreCreatedInKeyOrderWhenSortingIsOff) {
  // With SortVolumes off, the volumes still come out CD1 then CD2, the order of their keys rather
  // than of the lines.
  g->Options.SortVolumes = false;
  Run("CD2,,a,1\nCD1,,b,2\n");
  ASSERT_EQ(Lib().Folders.TopCount(), 2);
  EXPECT_EQ(Lib().Folders.Top(0)->Data()->Name, "CD1");
  EXPECT_EQ(Lib().Folders.Top(1)->Data()->Name, "CD2");
}

TEST_F(ImportTest, ByteEqualKeysGiveOneEntryAndCaseVariantsStayTwo) {
  // Four lines give two keys. The second line is byte-equal to the first, and the path "M" without
  // backslashes reads as \M\, so both repeats are dropped and the first size 1 is kept. "A.txt"
  // differs only by case, stays its own entry and is listed before "a.txt".
  TImportResult r = Run("CD1,\\M\\,a.txt,1\nCD1,\\M\\,a.txt,2\nCD1,M,a.txt,3\nCD1,\\M\\,A.txt,4\n");
  EXPECT_EQ(r.Lines, 2);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"D CD1\\M", "F CD1\\M\\A.txt 4", "F CD1\\M\\a.txt 1"}));
}

// Enough keys that the duplicate lookup meets colliding slots: each key
// listed twice, and the first line of each wins.
TEST_F(ImportTest, ManyKeysWithRepeatsKeepTheFirstLineOfEach) {
  // Sizes: 1000 + i on the first line of a key, 0 on its repeat.
  std::string text;
  for (int i = 499; i >= 0; --i)
    text += "CD1,\\D" + std::to_string(i % 7) + "\\,f" + std::to_string(i) + "," + std::to_string(1000 + i) + "\n";
  for (int i = 0; i < 500; ++i) text += "CD1,\\D" + std::to_string(i % 7) + "\\,f" + std::to_string(i) + ",0\n";
  const TImportResult r = Run(text);
  EXPECT_EQ(r.Lines, 500);
  EXPECT_EQ(r.Recorded, 500);
  EXPECT_EQ(Lib().FileCount, 500);
  // Every 37th key, 14 in all from f0 to f481, must still hold the size of its first line.
  for (int i = 0; i < 500; i += 37) {
    TLibFolder* folder = Lib().Folders.Top(0)->Data()->ChildFolder("D" + std::to_string(i % 7));
    ASSERT_NE(folder, nullptr);
    const TLibFolderItem* item = folder->Items.FindExact("f" + std::to_string(i));
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->Size, 1000 + i);
  }
}

TEST_F(ImportTest, BadLinesAreLoggedAndTheRestIsImported) {
  // Rejected: the empty name, the path holding "a/b" and the name "sl/ash". The empty and
  // blank-only lines are skipped without an error, so Errors is 3 and only good.txt and z are
  // recorded.
  TImportResult r = Run("CD1,\\M\\,good.txt,1\nCD1,\\M\\,,2\nCD1,\\a/b\\,x.txt,3\nCD1,\\M\\,sl/ash,4\n\n   \nCD1,,z,5\n");
  EXPECT_FALSE(r.Failed);
  EXPECT_EQ(r.Errors, 3);
  EXPECT_EQ(r.Recorded, 2);
  // Each rejected line says why.
  EXPECT_EQ(host.CountLog("Import Error CD1\\M\\: \"\" is no file or folder name"), 1);
  EXPECT_EQ(host.CountLog("Import Error CD1\\a/b\\x.txt: \"a/b\" is no file or folder name"), 1);
  EXPECT_EQ(host.CountLog("Import Error CD1\\M\\sl/ash: \"sl/ash\" is no file or folder name"), 1);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"D CD1\\M", "F CD1\\z 5", "F CD1\\M\\good.txt 1"}));
}

// A refused path takes its parts along: the next line, whose path the
// import had checked before, is recorded where it says and nowhere else.
TEST_F(ImportTest, ARefusedPathLeavesNothingForTheNextLine) {
  // The refused line names CD1, yet no CD1 volume is left in the library; the CD2 lines are
  // recorded normally.
  const TImportResult r = Run("CD1,\\a/b\\,x.txt,1\nCD2,,y.txt,2\nCD2,\\c\\,z.txt,3\n");
  EXPECT_FALSE(r.Failed);
  EXPECT_EQ(r.Errors, 1);
  EXPECT_EQ(r.Recorded, 2);
  EXPECT_EQ(All(), (std::vector<std::string>{"V CD2", "D CD2\\c", "F CD2\\y.txt 2", "F CD2\\c\\z.txt 3"}));
}

TEST_F(ImportTest, LinesTheLibraryCannotHoldAreRejected) {
  using namespace std::string_literals;
  // Names that differ only after a NUL would be saved as one name and
  // collapse on the next load; a text over 65535 bytes could not be saved.
  const std::string longName(70000, 'n');
  // Six lines are refused: the names a\0x and a\0y, the NUL in the path, the NUL in the volume,
  // the 70000-byte name and the 65536-byte path part. Only "a" with size 3 is recorded. In the log
  // text a NUL appears as a backslash followed by 0.
  const std::string text = "CD1,\\M\\,a\0x,1\n"s + "CD1,\\M\\,a\0y,2\n"s + "CD1,\\M\\,a,3\n" +
                           "CD1,\\M\0\\,b,4\n"s + "C\0D,\\M\\,c,5\n"s + "CD1,\\M\\," + longName + ",6\n" +
                           "CD1,\\" + std::string(65536, 'p') + "\\,d,7\n";
  const TImportResult r = Run(text);
  EXPECT_FALSE(r.Failed);
  EXPECT_EQ(r.Recorded, 1);
  EXPECT_EQ(r.Errors, 6);
  EXPECT_EQ(host.CountLog("Import Error CD1\\M\\a\\0x: Name holds a NUL byte"), 1);
  EXPECT_EQ(host.CountLog("Import Error CD1\\M\\0\\b: Path holds a NUL byte"), 1);
  EXPECT_EQ(host.CountLog("Import Error C\\0D\\M\\c: Volume holds a NUL byte"), 1);
  EXPECT_EQ(host.CountLog("Import Error CD1\\M\\" + longName + ": Name is 70000 bytes long, longer than 65535 bytes"), 1);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"D CD1\\M", "F CD1\\M\\a 3"}));
  // What was recorded saves and loads back as it is.
  SaveLibraryCommand(*g, Path("lib.twl"));
  g->Document.Reset(false);
  OpenLibraryCommand(*g, Path("lib.twl"), false, false);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"D CD1\\M", "F CD1\\M\\a 3"}));
}

TEST_F(ImportTest, AnUnreadableFileOrNoNameFailsAndTheSummaryStillAppears) {
  // An empty file name, a missing file and a folder each fail. The log line is "Import failed: "
  // followed by the name, even when the name is empty. Afterwards the library is marked modified
  // and no progress operation is left running.
  const std::vector<std::pair<std::string, std::string>> cases = {{"", "Import failed: "},
                                                                  {Path("missing.txt"), "Import failed: " + Path("missing.txt")},
                                                                  {dir, "Import failed: " + dir}};
  for (const auto& [file, logged] : cases) {
    host.Log.clear();
    TImportOptions o;
    o.FileName = file;
    TImportResult r = RunTextImport(*g, o);
    EXPECT_TRUE(r.Failed) << file;
    EXPECT_EQ(host.CountLog(logged), 1) << file;
    EXPECT_TRUE(Lib().Modified);
    EXPECT_FALSE(g->Progress.Running());
  }
}

TEST_F(ImportTest, StopEndsTheImportAndKeepsWhatWasRecorded) {
  // The host stops the run part way. The result is Failed with the infoCancel text, some but not
  // all of the 20 lines are recorded, the file count matches them, and the stop is not counted as
  // a line error.
  host.StopAtPump = 12;
  std::string text;
  // Names f10 to f29, all in the volume's root.
  for (int i = 0; i < 20; ++i) text += "CD1,,f" + std::to_string(10 + i) + ",1\n";
  TImportResult r = Run(text);
  EXPECT_TRUE(r.Failed);
  EXPECT_EQ(r.Error, g->GetText("infoCancel"));
  EXPECT_GT(r.Recorded, 0);
  EXPECT_LT(r.Recorded, 20);
  EXPECT_EQ(Lib().FileCount, r.Recorded);
  EXPECT_EQ(host.CountLog("Import failed: " + Path("in1.txt")), 1);
  EXPECT_EQ(r.Errors, 0);
}

TEST_F(ImportTest, LinesOfARunGoIntoItsNewVolumeNotIntoAnOlderOneOfTheSameName) {
  g->Options.SortVolumes = false;
  // A volume CD1 already exists, holding Music\keep.txt. The import makes a second CD1, puts every
  // line there and leaves the old one unchanged; with sorting off, the new one is Top(1).
  TFolderNode* old = AddVolume("CD1", "", "/media/old/");
  TFolderNode* music = AddFolder(old, "Music");
  AddFile(music, "keep.txt", 9);
  Run("CD1,\\Music\\,a.txt,1\nCD1,\\Music\\,b.txt,2\nCD1,,c.txt,3\n");
  ASSERT_EQ(Lib().Folders.TopCount(), 2);
  EXPECT_EQ(Dump(old), (std::vector<std::string>{"D CD1\\Music", "F CD1\\Music\\keep.txt 9"}));
  EXPECT_EQ(Dump(Lib().Folders.Top(1)), (std::vector<std::string>{"F CD1\\c.txt 3", "D CD1\\Music",
                                                                  "F CD1\\Music\\a.txt 1", "F CD1\\Music\\b.txt 2"}));
}

// Names from the text that happen to resolve to files of the working
// folder are recorded as the text gives them: no tags, no archive members.
TEST_F(ImportTest, NamesAreNotLookedUpOnThisMachine) {
  // The handlers are loaded, so a lookup of song.mp3 on disk would find its tag.
  g->Handlers.LoadDefaultHandlers(g->Registry());
  std::filesystem::create_directories(Path("CD1/Music"));
  std::string id3v1(128, '\0');
  id3v1.replace(0, 3, "TAG");
  id3v1.replace(3, 5, "Title");
  // 1000 zero bytes plus a 128-byte ID3v1 tag titled "Title" make 1128 bytes, the size the line
  // gives.
  std::ofstream(Path("CD1/Music/song.mp3"), std::ios::binary) << std::string(1000, '\0') << id3v1;
  std::ofstream(Path("CD1/Music/pack.zip"), std::ios::binary) << "PK not really";
  const std::string cwd = std::filesystem::current_path();
  // Changing into the test folder makes the relative path CD1/Music lead to these files. The
  // import must still record them as the text says: tags stay empty and the zip is not turned into
  // a folder.
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  Run("CD1,\\Music\\,song.mp3,1128\nCD1,\\Music\\,pack.zip,13\n");
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
  EXPECT_EQ(All(), (std::vector<std::string>{"V CD1", "D CD1\\Music", "F CD1\\Music\\pack.zip 13",
                                             "F CD1\\Music\\song.mp3 1128"}));
  TLibFolder* music = Lib().Folders.Top(0)->Data()->ChildFolder("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->Items.FindExact("song.mp3")->TagInfo.Tags.empty());
  EXPECT_FALSE(music->Items.FindExact("pack.zip")->IsFolder);
}

TEST_F(ImportTest, CategoryCommentsAndLocationAreRecordedWhenChosen) {
  // Eight columns: volume, serial, path, name, size, category, comments, location. The second
  // line's location "Box" does not replace the first line's "Shelf 2", and its empty category
  // stays empty.
  const std::string text = "CD1,0A1B2C3D,\\D\\,a.txt,5,Work,first note,Shelf 2\nCD1,0A1B2C3D,\\D\\,b.txt,6,,,Box\n";
  Run(text, Columns({"Volume", "VolumeSerialNo", "Path", "Name", "Size", "Category", "Comments", "Location"}));
  TLibFolder* vol = Lib().Folders.Top(0)->Data();
  EXPECT_EQ(vol->Serial, "0A1B2C3D");
  EXPECT_EQ(vol->Location, "Shelf 2");
  TLibFolder* d = vol->ChildFolder("D");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Items.FindExact("a.txt")->Category, "Work");
  EXPECT_EQ(d->Items.FindExact("a.txt")->Comments, "first note");
  EXPECT_EQ(d->Items.FindExact("b.txt")->Category, "");
  // A category found in the text joins the library's category list.
  EXPECT_TRUE(Lib().Categories.Contains("Work"));

  // Unchosen columns are not read, even when the line holds them.
  g->Document.Reset(true);
  // Only five columns are chosen, so category, comments and location are ignored although the
  // lines hold them.
  Run(text, Columns({"Volume", "VolumeSerialNo", "Path", "Name", "Size"}));
  vol = Lib().Folders.Top(0)->Data();
  EXPECT_EQ(vol->Location, "");
  EXPECT_EQ(vol->ChildFolder("D")->Items.FindExact("a.txt")->Category, "");
}

TEST_F(ImportTest, ClosingStepsCountSortAndEndTheOperation) {
  g->Options.SortVolumes = true;
  Lib().FileName = Path("lib.twl");
  // Two volumes, B and A, one folder F and two files. After the run no operation is left, the
  // counts are updated, and the summary line starting with "Added" and the library file name is
  // logged once.
  Run("B,,x,1\nA,\\F\\,y,2\n");
  EXPECT_EQ(g->Progress.Operation(), nullptr);
  EXPECT_TRUE(Lib().Modified);
  EXPECT_EQ(Lib().VolumeCount, 2);
  EXPECT_EQ(Lib().FolderCount, 1);
  EXPECT_EQ(Lib().FileCount, 2);
  // The summary line starts with the "Added" text.
  const std::string added = "Added " + Path("lib.twl") + " ";
  EXPECT_EQ(std::count_if(host.Log.begin(), host.Log.end(),
                          [&](const std::string& l) { return l.compare(0, added.size(), added) == 0; }),
            1);
}

// A small library exported by hand (volume, path, name, size, date with
// grouped sizes and quoted texts) reads back as the same tree.
TEST_F(ImportTest, RoundTripOfAnExportedLibrary) {
  const TDateTime date = EncodeDateTime(2004, 5, 6, 7, 8, 9, 0);
  TFolderNode* v = AddVolume("CD 1");
  TFolderNode* docs = AddFolder(v, "Docs");
  TFolderNode* old = AddFolder(docs, "Old, really");
  AddFile(v, "readme.txt", 1234, date);
  AddFile(docs, "big.iso", 4700000000LL, date);
  AddFile(old, "x.doc", 0, date);
  const std::vector<std::string> before = Dump(v);

  const std::string d = FormatDate(date);
  // The root path "\" is quoted, and the grouped sizes are in quotes, 4 700 000 000 among them,
  // beyond 32 bits. The folder name "Old, really" holds a comma, and only the quotes keep it one
  // field.
  const std::string text = "\"CD 1\",\"\\\",\"readme.txt\",\"1 234\",\"" + d + "\"\r\n" +
                           "\"CD 1\",\"\\Docs\\\",\"big.iso\",\"4 700 000 000\",\"" + d + "\"\r\n" +
                           "\"CD 1\",\"\\Docs\\Old, really\\\",\"x.doc\",\"0\",\"" + d + "\"\r\n";
  g->Document.Reset(true);
  Run(text, Columns({"Volume", "Path", "Name", "Size", "Date"}));
  ASSERT_EQ(Lib().Folders.TopCount(), 1);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), before);
  TLibFolder* imported = Lib().Folders.Top(0)->Data()->ChildFolder("Docs");
  ASSERT_NE(imported, nullptr);
  EXPECT_DOUBLE_EQ(imported->Items.FindExact("big.iso")->Date, date);
}

// Every folder record hangs below its parent, whose folder entry of the same
// name leads back to it, and every entry points at the record it lies in.
std::vector<std::string> BrokenLinks(TFolderNode* volume) {
  std::vector<std::string> broken;
  // GetNextSkippingChildren gives the node after this volume's subtree, so GetNext walks the
  // volume and every folder below it in turn.
  TFolderNode* end = volume->GetNextSkippingChildren();
  for (TFolderNode* n = volume; n != end; n = n->GetNext()) {
    TLibFolder* record = n->Data();
    for (const auto& item : record->Items)
      if (item->Folder != record) broken.push_back("entry " + item->GetItemPath());
    if (n == volume) continue;
    // For a folder below the volume, the parent's entry of the same name must be a folder entry
    // whose target is this very record.
    TLibFolderItem* entry = record->Parent ? record->Parent->Items.FindExact(record->Name) : nullptr;
    if (!entry || !entry->IsFolder || entry->GetTargetFolder() != record) broken.push_back("folder " + record->GetPath());
  }
  return broken;
}

// What the scan recorded, written by the export and read back by the import,
// is the same tree: folders, files, sizes, dates and links.
TEST_F(ImportTest, ExportOfAScannedVolumeImportsAsTheSameTree) {
  const std::string medium = Path("medium/");
  MakeFile(medium + "a.txt", 10, 1000000000);
  MakeFile(medium + "Docs/b, with comma.txt", 2000, 1100000000);
  MakeFile(medium + "Docs/Old/c.txt", 3, 1200000000);
  MakeFile(medium + "Music/Live/d.mp3", 4096, 1300000000);
  MakeFile(medium + "Music/e.mp3", 5, 1300000001);
  // The folders are passed to MakeDir after every file exists, each child before its parent.
  for (const char* dir : {"Docs/Old", "Docs", "Music/Live", "Music"}) MakeDir(medium + dir, 1400000000);
  TAddVolumeRequest request;
  request.Folder = medium;
  request.Title = "CD 1";
  TFolderNode* scanned = AddVolumeCommand(*g, request);
  ASSERT_NE(scanned, nullptr);
  const std::vector<std::string> tree = Dump(scanned);
  // 5 files and 4 folders make the 9 Dump lines.
  ASSERT_EQ(tree.size(), 9u);
  std::vector<double> dates;
  // Dates of every entry in walk order, compared later with the imported dates in the same order.
  for (TFolderNode* n = scanned; n != scanned->GetNextSkippingChildren(); n = n->GetNext())
    for (const auto& item : n->Data()->Items) dates.push_back(item->Date);

  TExportOptions out;
  out.FileName = Path("export.txt");
  out.Fields = {{"Volume", true}, {"Path", true}, {"Name", true}, {"Size", true}, {"Date", true}};
  // Names are written unquoted: a separator that no name holds.
  out.Separator = "Tab";
  ASSERT_TRUE(TExport(*g, out).Export());

  g->Document.Reset(true);
  TImportOptions in = Columns({"Volume", "Path", "Name", "Size", "Date"});
  in.FileName = out.FileName;
  in.Separator = "Tab";
  const TImportResult result = RunTextImport(*g, in);
  EXPECT_EQ(result.Errors, 0);
  ASSERT_EQ(Lib().Folders.TopCount(), 1);
  TFolderNode* imported = Lib().Folders.Top(0);
  EXPECT_EQ(imported->Data()->Name, "CD 1");
  EXPECT_EQ(Dump(imported), tree);
  EXPECT_EQ(FolderRecords(imported), (std::vector<std::string>{"CD 1\\", "CD 1\\Docs\\", "CD 1\\Docs\\Old\\",
                                                               "CD 1\\Music\\", "CD 1\\Music\\Live\\"}));
  std::vector<double> importedDates;
  for (TFolderNode* n = imported; n != imported->GetNextSkippingChildren(); n = n->GetNext())
    for (const auto& item : n->Data()->Items) importedDates.push_back(item->Date);
  EXPECT_EQ(importedDates, dates);
  EXPECT_TRUE(BrokenLinks(imported).empty()) << ::testing::PrintToString(BrokenLinks(imported));
  // KeptSize sums the five file sizes: 10 + 2000 + 3 + 4096 + 5 = 6114.
  EXPECT_EQ(imported->Data()->KeptSize, 10 + 2000 + 3 + 4096 + 5);
  EXPECT_EQ(Lib().FileCount, 5);
}

// Qualifiers as this export writes them and as others wrote them: doubled
// inside a field, undoubled inside one (older exports), a stray one that
// never closes. None of them costs another line.
TEST_F(ImportTest, QualifiersReadBackAndAStrayOneCostsNoOtherLine) {
  // The lines hold a field with doubled quotes and a comma, an older category with undoubled
  // quotes, a quoted name holding CRLF that spans two physical lines, and a qualifier that never
  // closes. All five are recorded without error, after.txt included. The stray quote still leaves
  // "stray.txt", 4 and "Work" as separate fields.
  const std::string text = "CD1,\\M\\,\"q\"\"uote, and comma\",1,\"say \"\"hi\"\"\"\n"
                           "CD1,\\M\\,old.txt,2,\"say \"hi\"\"\n"
                           "CD1,\\M\\,\"multi\r\nline\",3,\n"
                           "CD1,\\M\\,\"stray.txt,4,Work\n"
                           "CD1,\\M\\,after.txt,5,Home\n";
  const TImportResult r = Run(text, Columns({"Volume", "Path", "Name", "Size", "Category"}));
  EXPECT_EQ(r.Errors, 0);
  TLibFolder* m = Lib().Folders.Top(0)->Data()->ChildFolder("M");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)),
            (std::vector<std::string>{"D CD1\\M", "F CD1\\M\\after.txt 5", "F CD1\\M\\multi\r\nline 3",
                                      "F CD1\\M\\old.txt 2", "F CD1\\M\\q\"uote, and comma 1", "F CD1\\M\\stray.txt 4"}));
  EXPECT_EQ(m->Items.FindExact("q\"uote, and comma")->Category, "say \"hi\"");
  EXPECT_EQ(m->Items.FindExact("old.txt")->Category, "say \"hi\"");
  EXPECT_EQ(m->Items.FindExact("stray.txt")->Category, "Work");
  EXPECT_EQ(m->Items.FindExact("after.txt")->Category, "Home");
}

// A size that is no number of bytes rejects its line with the reason and
// the line it stands on; an empty size is a size of 0.
TEST_F(ImportTest, UnreadableSizesRejectTheirLineWithTheReason) {
  const std::vector<std::string> bad = {"-1", "1e9", "99999999999999999999", "12 KB", "1.5", "0x10", "-", "+-3"};
  std::string text = "CD1,,good.txt,+1 234\nCD1,,empty.txt,\n";
  for (size_t i = 0; i < bad.size(); ++i) text += "CD1,,bad" + std::to_string(i) + ",\"" + bad[i] + "\"\n";
  const TImportResult r = Run(text);
  EXPECT_FALSE(r.Failed);
  EXPECT_EQ(r.Recorded, 2);
  EXPECT_EQ(r.Errors, static_cast<int>(bad.size()));
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_EQ(host.CountLog("Import Error CD1\\bad" + std::to_string(i) + ": line " + std::to_string(i + 3) +
                            ": the size " + bad[i] + " is no number of bytes"),
              1)
        << bad[i];
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"F CD1\\empty.txt 0", "F CD1\\good.txt 1234"}));
  // ReadImportSize gives no value for each bad text, where ParseImportSize returns 0, and it
  // accepts INT64_MAX.
  for (const std::string& b : bad) EXPECT_FALSE(ReadImportSize(b).has_value()) << b;
  EXPECT_EQ(ReadImportSize("9223372036854775807"), INT64_MAX);
}

// Names holding what splits fields, lines or paths, as folders and files:
// every separator mode writes them so that the import reads the same bytes
// back, and the text read back writes the same text again.
TEST_F(ImportTest, NamesWithSeparatorsLineBreaksAndBackslashesRoundTrip) {
  // Names holding line breaks, tabs, backslashes, quotes, commas, semicolons and apostrophes; the
  // volume name itself also holds a backslash.
  const std::vector<std::string> names = {"a\nb.txt", "tab\there.txt", "x\\y",     "cr\rname",  "cr\r\nlf",
                                          "q\"uote",  "comma,name",    "semi;colon", "\\lead", "trail\\",
                                          "two\\\\back", "'apos'"};
  for (const char* separator : {"Comma", "Tab", "New Line", ";"}) {
    SCOPED_TRACE(separator);
    g->Document.Reset(true);
    TFolderNode* v = AddVolume("V\\x");
    for (size_t i = 0; i < names.size(); ++i) {
      TFolderNode* folder = AddFolder(v, names[i]);
      AddFile(folder, names[i], static_cast<int64_t>(i) + 1);
      AddFile(v, names[i] + ".f", 100);
    }
    // The import makes folders in key order, the fixture in the table's.
    std::vector<std::string> before = Dump(v);
    std::sort(before.begin(), before.end());
    TExportOptions out;
    out.Fields = {{"Volume", true}, {"Path", true}, {"Name", true}, {"Size", true}};
    out.Separator = separator;
    TImportOptions in = Columns({"Volume", "Path", "Name", "Size"});
    in.Separator = separator;
    std::string written;
    // Each pass exports and then imports again. names.txt comes from the fixture's table order,
    // which the import does not keep, so it is never compared. again.txt is exported from the
    // first import and third.txt from the second, and third.txt must equal again.txt.
    for (const char* file : {"names.txt", "again.txt", "third.txt"}) {
      out.FileName = in.FileName = Path(file);
      ASSERT_TRUE(TExport(*g, out).Export());
      // Read back, the text writes the same text again.
      if (!written.empty()) {
        EXPECT_EQ(ReadFile(out.FileName), written);
      }
      if (file != std::string("names.txt")) written = ReadFile(out.FileName);
      g->Document.Reset(true);
      const TImportResult r = RunTextImport(*g, in);
      EXPECT_EQ(r.Errors, 0);
      ASSERT_EQ(Lib().Folders.TopCount(), 1);
      EXPECT_EQ(Lib().Folders.Top(0)->Data()->Name, "V\\x");
      std::vector<std::string> after = Dump(Lib().Folders.Top(0));
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, before);
    }
  }
}

// The folders of a deep tree are walked once: each line's chain starts
// where the previous line's ends, so the lookups grow with the lines, not
// with the lines times the depth.
TEST_F(ImportTest, ADeepTreeCostsLookupsInProportionToItsLines) {
  // Each depth builds a chain of nested folders named d, with a file f at each level whose size is
  // that level. At depth 100, 100 folder entries and 101 files make 201 recorded lines.
  for (const int depth : {100, 400}) {
    SCOPED_TRACE(depth);
    g->Document.Reset(true);
    TFolderNode* node = AddVolume("V");
    for (int d = 0; d < depth; ++d) {
      AddFile(node, "f", d);
      node = AddFolder(node, "d");
    }
    AddFile(node, "f", depth);
    const std::vector<std::string> before = Dump(Lib().Folders.Top(0));
    TExportOptions out;
    out.FileName = Path("deep.txt");
    out.Fields = {{"Volume", true}, {"Path", true}, {"Name", true}, {"Size", true}};
    ASSERT_TRUE(TExport(*g, out).Export());
    g->Document.Reset(true);
    TImportOptions in = Columns({"Volume", "Path", "Name", "Size"});
    in.FileName = out.FileName;
    const TImportResult r = RunTextImport(*g, in);
    // A line for each folder entry and each file.
    EXPECT_EQ(r.Recorded, 2 * depth + 1);
    EXPECT_EQ(Dump(Lib().Folders.Top(0)), before);
    // A bound linear in the line count; a walk from the volume root for every line would pass it
    // at these depths.
    EXPECT_LE(r.FolderLookups, 2 * r.Lines + 2);
  }
}

// ---------------------------------------------------------------- command line

TEST_F(ImportTest, CliImportCreatesTheLibraryAndSavesIt) {
  const std::string in = Path("in.txt"), lib = Path("new.twl");
  std::ofstream(in, std::ios::binary) << "5;CD1;\\Music\\;a.mp3\n7;CD1;;b.txt\nx;;;\n";
  // The last line has no name: it is logged and leaves no empty volume; the
  // exit status and the last line say that a line was rejected.
  TRun r = RunCli("import " + Q(lib) + " " + Q(in) + " --fields Size,Volume,Path,Name --separator ';'",
                  Path("stderr.txt"));
  EXPECT_EQ(r.status, 1) << r.err;
  // rfind starts two bytes before the end so that it passes the final newline; the substring is
  // then the last line of stderr.
  EXPECT_EQ(r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1), "1 lines rejected\n");
  // The CLI run saved the library to this file, and it is loaded here to check what was written.
  LoadLibraryNow(*g, lib, false);
  ASSERT_EQ(Lib().Folders.TopCount(), 1);
  EXPECT_EQ(Dump(Lib().Folders.Top(0)), (std::vector<std::string>{"F CD1\\b.txt 7", "D CD1\\Music", "F CD1\\Music\\a.mp3 5"}));
  EXPECT_NE((r.out + r.err).find("Import Error "), std::string::npos);

  // A missing input file gives exit status 1, and an unknown field name gives status 2.
  EXPECT_EQ(RunCli("import " + Q(lib) + " " + Q(Path("none.txt")), Path("stderr.txt")).status, 1);
  EXPECT_EQ(RunCli("import " + Q(lib) + " " + Q(in) + " --fields Volume,Bogus", Path("stderr.txt")).status, 2);
}

}  // namespace
}  // namespace tw::test
