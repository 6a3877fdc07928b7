// The export engine: lines, filters, sources, the written file and the command.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/TextUtils.h"
#include "exchange/Export.h"
#include "tests/ByteWriter.h"
#include "tests/CliRun.h"
#include "tests/Fixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Binary mode writes "\r\n" byte for byte.
void WriteFile(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

// Only the named fields, checked, in the given order.
std::vector<TExportField> Fields(const std::vector<std::string>& names) {
  // Each name becomes a checked field, in list order.
  std::vector<TExportField> fields;
  for (const auto& n : names) fields.push_back({n, true});
  return fields;
}

class ExportTest : public TLibraryTest {
 protected:
  // CD 1 (level 0): a,b.txt, Docs, pack.zip, z.txt
  //   Docs (1): Deep, note.txt        Deep (2): x.bin
  //   pack.zip (1, an archive): m1.txt
  // CD 2 (level 0): big.iso
  void SetUp() override {
    // Sizes: 1536 is 1.5 KB and 3 * 1048576 + 524288 = 3670016 is 3.5 MB, the values the unit
    // cases format.
    TLibraryTest::SetUp();
    cd1 = AddVolume("CD 1", "1234ABCD");
    cd1->Data()->Location = "Shelf";
    comma = AddFile(cd1, "a,b.txt", 1536);
    docs = AddFolder(cd1, "Docs");
    deep = AddFolder(docs, "Deep");
    AddFile(deep, "x.bin", 10);
    // 45000.5 is the entry's date value; the Date case formats it with FormatDate.
    note = AddFile(docs, "note.txt", 100, 45000.5);
    note->Category = "Work";
    note->Comments = "line1\r\nline2";
    // pack.zip holds m1.txt of 7 bytes; with folder totals it shows 7, not its own 50.
    TFolderNode* pack = AddFolder(cd1, "pack.zip", 50);
    member = AddFile(pack, "m1.txt", 7);
    AddFile(cd1, "z.txt", 0);
    cd2 = AddVolume("CD 2");
    big = AddFile(cd2, "big.iso", 3 * 1048576 + 524288);
    out = Path("out.txt");
  }

  TExportOptions Options(const std::vector<std::string>& names) {
    TExportOptions o;
    o.FileName = out;
    o.Fields = Fields(names);
    return o;
  }

  // Exports and returns the file's bytes.
  std::string Export(const TExportOptions& o, const TExportSourceData& s = {}) {
    TExport e(*g, o, s);
    EXPECT_TRUE(e.Export()) << e.ErrorText();
    EXPECT_TRUE(fs::exists(o.FileName));
    return ReadFile(o.FileName);
  }

  // Selection exports the given nodes in their order; Results exports the given items in list
  // order.
  TExportSourceData Selection(std::vector<TFolderNode*> nodes) { return {esSelection, std::move(nodes), {}}; }
  TExportSourceData Results(std::vector<TLibFolderItem*> items) { return {esSearchResults, {}, std::move(items)}; }

  // Files beside the output other than the ones named.
  std::vector<std::string> Leftovers(const std::vector<std::string>& expected) {
    // Names in the test folder not in the expected list; an empty result shows no temporary file
    // was left.
    std::vector<std::string> extra;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end()) extra.push_back(name);
    }
    return extra;
  }

  TFolderNode *cd1 = nullptr, *cd2 = nullptr, *docs = nullptr, *deep = nullptr;
  TLibFolderItem *comma = nullptr, *note = nullptr, *member = nullptr, *big = nullptr;
  std::string out;
};

// MoveExportField swaps the field at index with its neighbour at index + delta and returns the new
// index; a move past either end, or index -1, leaves the list alone and returns the index given.
TEST(ExportFieldsTest, InitialListAndMoves) {
  std::vector<TExportField> f = DefaultExportFields();
  ASSERT_EQ(f.size(), 11u);
  std::vector<std::string> names;
  for (const auto& x : f) {
    names.push_back(x.Name);
    EXPECT_FALSE(x.Checked) << x.Name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Volume", "VolumeSerialNo", "Path", "Name", "Size", "Date", "Category",
                                             "Comments", "Location", "Type", "FilePath"}));

  struct {
    int index, delta, result;
    const char *first, *second, *last;
  } cases[] = {
      {1, -1, 0, "VolumeSerialNo", "Volume", "FilePath"},  // up
      {0, +1, 1, "VolumeSerialNo", "Volume", "FilePath"},  // down
      {0, -1, 0, "Volume", "VolumeSerialNo", "FilePath"},  // top stays
      {10, +1, 10, "Volume", "VolumeSerialNo", "FilePath"},  // bottom stays
      {-1, +1, -1, "Volume", "VolumeSerialNo", "FilePath"},  // no selection
  };
  for (const auto& c : cases) {
    std::vector<TExportField> list = DefaultExportFields();
    EXPECT_EQ(MoveExportField(list, c.index, c.delta), c.result) << c.index << " " << c.delta;
    EXPECT_EQ(list[0].Name, c.first);
    EXPECT_EQ(list[1].Name, c.second);
    EXPECT_EQ(list[10].Name, c.last);
  }
}

// Only the three exact names map to their separators; any other text, in another case too, is used
// as it is.
TEST(ExportFieldsTest, SeparatorChoices) {
  EXPECT_EQ(SeparatorText("Comma"), ",");
  EXPECT_EQ(SeparatorText("Tab"), "\t");
  EXPECT_EQ(SeparatorText("New Line"), "\r\n");
  EXPECT_EQ(SeparatorText(" | "), " | ");
  EXPECT_EQ(SeparatorText("comma"), "comma");  // only the items themselves are translated
  EXPECT_EQ(SeparatorText(""), "");
}

// Whole files for one option change each, from the fixture's library.
TEST_F(ExportTest, FilesByOptions) {
  struct TCase {
    const char* name;
    std::function<void(TExportOptions&)> set;
    std::function<TExportSourceData()> source;
    std::string expected;
  };
  // An empty source data exports the whole library node by node: a folder's entries, then the next
  // node's, so Docs' and Deep's entries follow z.txt.
  auto library = [] { return TExportSourceData{}; };
  auto volume1 = [&] { return Selection({cd1}); };
  auto name = [](TExportOptions&) {};
  // "a,b.txt" is quoted because it holds the comma separator; with Tab it is written bare.
  const TCase cases[] = {
      {"nothing checked: empty file", [](TExportOptions& o) { o.Fields = DefaultExportFields(); }, library, ""},
      {"library: a folder's entries, then the next node's", name, library,
       "\"a,b.txt\"\r\nDocs\r\npack.zip\r\nz.txt\r\nDeep\r\nnote.txt\r\nx.bin\r\nbig.iso\r\n"},
      {"selection: a subfolder's entries right after its line", name, volume1,
       "\"a,b.txt\"\r\nDocs\r\nDeep\r\nx.bin\r\nnote.txt\r\npack.zip\r\nz.txt\r\n"},
      {"archives: members instead of archive and folder entries",
       [](TExportOptions& o) { o.Archives = true; }, volume1, "\"a,b.txt\"\r\nx.bin\r\nnote.txt\r\nm1.txt\r\nz.txt\r\n"},
      {"folder lines: every entry, archive members too", [](TExportOptions& o) { o.Folders = o.Archives = true; },
       volume1, "\"a,b.txt\"\r\nDocs\r\nDeep\r\nx.bin\r\nnote.txt\r\npack.zip\r\nm1.txt\r\nz.txt\r\n"},
      {"only folders",
       [](TExportOptions& o) {
         // Only folder entries remain, pack.zip among them.
         o.Folders = true;
         o.OnlyFolders = true;
       },
       volume1, "Docs\r\nDeep\r\npack.zip\r\n"},
      {"only folders is void without folder lines", [](TExportOptions& o) { o.OnlyFolders = true; }, volume1,
       "\"a,b.txt\"\r\nDocs\r\nDeep\r\nx.bin\r\nnote.txt\r\npack.zip\r\nz.txt\r\n"},
      {"level 1 with indentation: nothing deeper, nothing indented",
       [](TExportOptions& o) {
         // Depth 1 drops Deep and x.bin; with nothing deeper than level 1 left, no line is
         // indented.
         o.UseLevels = true;
         o.Levels = 1;
         o.Indent = true;
       },
       volume1, "\"a,b.txt\"\r\nDocs\r\nnote.txt\r\npack.zip\r\nz.txt\r\n"},
      {"level 0 keeps the volume's own entries", [](TExportOptions& o) { o.UseLevels = true, o.Levels = 0; },
       volume1, "\"a,b.txt\"\r\nz.txt\r\n"},
      {"levels unused: the depth is ignored", [](TExportOptions& o) { o.Levels = 0; }, volume1,
       "\"a,b.txt\"\r\nDocs\r\nDeep\r\nx.bin\r\nnote.txt\r\npack.zip\r\nz.txt\r\n"},
      {"indentation: one separator per level below the first",
       [](TExportOptions& o) {
         // Deep and x.bin, two levels down, get one tab each.
         o.Indent = true;
         o.Separator = "Tab";
       },
       volume1, "a,b.txt\r\nDocs\r\n\tDeep\r\n\tx.bin\r\nnote.txt\r\npack.zip\r\nz.txt\r\n"},
      {"folder sizes: the entry's own size", [](TExportOptions& o) { o.Fields = Fields({"Name", "Size"}); },
       [&] { return Selection({docs}); }, "Deep,0\r\nx.bin,10\r\nnote.txt,100\r\n"},
      {"folder totals: the files of the folder's branch",
       [](TExportOptions& o) {
         // Docs totals 10 + 100 = 110, Deep 10, and pack.zip its member's 7.
         o.Fields = Fields({"Name", "Size"});
         o.Folders = o.FolderTotals = true;
       },
       [&] { return Selection({cd1}); },
       "\"a,b.txt\",1536\r\nDocs,110\r\nDeep,10\r\nx.bin,10\r\nnote.txt,100\r\npack.zip,7\r\nm1.txt,7\r\nz.txt,0\r\n"},
      {"totals need folder lines", [](TExportOptions& o) { o.Fields = Fields({"Name", "Size"}), o.FolderTotals = true; },
       [&] { return Selection({docs}); }, "Deep,0\r\nx.bin,10\r\nnote.txt,100\r\n"},
      {"selection order is kept", name, [&] { return Selection({cd2, deep}); }, "big.iso\r\nx.bin\r\n"},
      {"search results in list order, each once", name, [&] { return Results({big, note, comma}); },
       "big.iso\r\nnote.txt\r\n\"a,b.txt\"\r\n"},
      {"search results pass the filter", name, [&] { return Results({member, note}); }, "note.txt\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TExportOptions o = Options({"Name"});
    c.set(o);
    EXPECT_EQ(Export(o, c.source()), c.expected);
  }
}

// One entry's line for fields, separators, qualifiers and units.
TEST_F(ExportTest, LinesByFields) {
  note->Category = "It's";
  struct TCase {
    std::vector<std::string> fields;
    std::string separator, qualifier;
    int unit;
    std::function<TLibFolderItem*()> item;
    std::string expected;
  };
  auto a = [&] { return comma; };
  auto n = [&] { return note; };
  auto b = [&] { return big; };
  // Qualifier cases: "'" wraps every field and doubles an inner quote ("It''s") and keeps the CRLF
  // inside; " \" " acts as a plain double quote; "" quotes nothing; an empty location still gets
  // "". An unknown field is skipped, Type is the extension without its dot, and Path ends in a
  // backslash.
  const TCase cases[] = {
      {{"Name", "Size"}, "Comma", "\"", 1, a, "\"a,b.txt\",1.50 KB"},
      {{"Size", "Name"}, "Comma", "\"", 0, a, "1536,\"a,b.txt\""},
      {{"Name", "Size"}, "Tab", "\"", 0, a, "a,b.txt\t1536"},
      {{"Name", "Size"}, "New Line", "\"", 0, a, "a,b.txt\r\n1536"},
      {{"Name", "Size"}, " | ", "\"", 0, a, "a,b.txt | 1536"},
      {{"Name", "Size"}, "", "\"", 0, a, "a,b.txt1536"},
      {{"Size"}, "Comma", "\"", 2, b, "3.50 MB"},
      {{"Size"}, "Comma", "\"", 1, b, "3 584 KB"},
      {{"Volume", "Category", "Comments", "Location"}, "Comma", "'", 0, n, "'CD 1','It''s','line1\r\nline2','Shelf'"},
      {{"Volume", "Category"}, "Comma", " \" ", 0, n, "\"CD 1\",\"It's\""},
      {{"Volume", "Category"}, "Comma", "", 0, n, "CD 1,It's"},
      {{"VolumeSerialNo", "Path", "Type", "FilePath"}, "Comma", "\"", 0, n,
       "1234ABCD,CD 1\\Docs\\,txt,CD 1\\Docs\\note.txt"},
      {{"Bogus", "Name"}, "Comma", "\"", 0, n, "note.txt"},
      {{"Location", "Name"}, "Comma", "\"", 0, b, "\"\",big.iso"},
  };
  for (const auto& c : cases) {
    TExportOptions o = Options(c.fields);
    o.Separator = c.separator;
    o.TextQualifier = c.qualifier;
    o.SizeUnit = c.unit;
    EXPECT_EQ(TExport(*g, o).EntryLine(*c.item()), c.expected) << c.separator << " " << c.fields.front();
  }
  TExportOptions o = Options({"Date"});
  // The Date field is FormatDate of the entry's date, which must be non-empty for the check to
  // mean anything.
  EXPECT_EQ(TExport(*g, o).EntryLine(*note), FormatDate(45000.5));
  EXPECT_FALSE(FormatDate(45000.5).empty());
}

TEST_F(ExportTest, OnlyTheAppendedFinalSeparatorGoes) {
  // Only the separator appended after the last field is dropped; a name ending in the separator
  // keeps that character and is quoted.
  TLibFolderItem* trailing = AddFile(cd2, "trail,", 10);
  TLibFolderItem* tabbed = AddFile(cd2, "tab\t", 10);
  EXPECT_EQ(TExport(*g, Options({"Size", "Name"})).EntryLine(*trailing), "10,\"trail,\"");
  TExportOptions tab = Options({"Name"});
  tab.Separator = "Tab";
  EXPECT_EQ(TExport(*g, tab).EntryLine(*tabbed), "\"tab\t\"");
  // "New Line": one line per field, no blank line between entries.
  TExportOptions nl = Options({"Name", "Size"});
  nl.Separator = "New Line";
  EXPECT_EQ(Export(nl, Results({comma, big})), "a,b.txt\r\n1536\r\nbig.iso\r\n3670016\r\n");
}

// With no fields, a line is only its indentation minus the final separator: x.bin's single one
// leaves an empty line that is not written, and each level-3 line keeps one of its two.
TEST_F(ExportTest, IndentationWithoutFieldsLeavesOnlyDeepLines) {
  TFolderNode* deeper = AddFolder(deep, "Deeper");
  AddFile(deeper, "y.bin", 1);
  TExportOptions o = Options({});
  o.Indent = true;
  // x.bin (level 2): one separator, removed as the final one; the Deeper
  // entry and y.bin (level 3): one of two is left.
  EXPECT_EQ(Export(o, Selection({deep})), ",\r\n,\r\n");
}

TEST_F(ExportTest, ProgressAndLog) {
  // Over the whole library the progress runs from 0 to the number of folder nodes and logs start
  // and end once each; for search results its maximum is the item count, 2.
  const size_t nodes = Lib().Folders.Count();
  Export(Options({"Name"}));
  EXPECT_EQ(host.ProgressMax, static_cast<int32_t>(nodes));
  EXPECT_EQ(host.Positions.back(), static_cast<int32_t>(nodes));
  EXPECT_EQ(host.CountLog("Exporting.. " + out), 1);
  EXPECT_EQ(host.CountLog("Exported: " + out), 1);
  EXPECT_EQ(host.CountLog("Export failed: " + out), 0);

  host.Log.clear();
  Export(Options({"Name"}), Results({comma, note}));
  EXPECT_EQ(host.ProgressMax, 2);
  EXPECT_EQ(host.CountLog("Exported: " + out), 1);
}

// A shorter export fully replaces a longer old file, and no temporary file is left; config and
// data belong to the fixture.
TEST_F(ExportTest, ReplacesAnOlderFile) {
  WriteFile(out, "old content that is longer than the export\r\n");
  EXPECT_EQ(Export(Options({"Name"}), Results({comma})), "\"a,b.txt\"\r\n");
  EXPECT_EQ(Leftovers({"out.txt", "config", "data"}), std::vector<std::string>{});
}

// An empty name fails before writing: fixed error text, one failure log and no message to the
// user.
TEST_F(ExportTest, EmptyFileNameFails) {
  TExportOptions o = Options({"Name"});
  o.FileName.clear();
  TExport e(*g, o);
  EXPECT_FALSE(e.Export());
  EXPECT_EQ(e.ErrorText(), "File name not specified.");
  EXPECT_EQ(host.CountLog("Export failed: "), 1);
  EXPECT_TRUE(host.Messages.empty());
}

// A target that is a folder, has a missing folder or has a file as its parent: each fails once in
// the log, names the target in its error and shows no message.
TEST_F(ExportTest, FailedWriteLeavesNothingBehind) {
  struct {
    const char* name;
    std::function<std::string()> target;
  } cases[] = {
      {"target is a folder", [&] {
         fs::create_directory(Path("folder"));
         return Path("folder");
       }},
      {"folder missing", [&] { return Path("missing/out.txt"); }},
      {"parent is a file", [&] {
         WriteFile(Path("plain"), "x");
         return Path("plain/out.txt");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.Log.clear();
    std::string target = c.target();
    TExportOptions o = Options({"Name"});
    o.FileName = target;
    TExport e(*g, o);
    EXPECT_FALSE(e.Export());
    EXPECT_EQ(host.CountLog("Export failed: " + target), 1);
    EXPECT_EQ(host.CountLog("Exported: " + target), 0);
    EXPECT_NE(e.ErrorText().find(target), std::string::npos) << e.ErrorText();
    EXPECT_TRUE(host.Messages.empty());
  }
  // Afterwards the folder is still empty, plain still holds "x", and nothing else was created.
  EXPECT_TRUE(fs::is_directory(Path("folder")));
  EXPECT_TRUE(fs::is_empty(Path("folder")));
  EXPECT_EQ(ReadFile(Path("plain")), "x");
  EXPECT_EQ(Leftovers({"folder", "plain", "config", "data"}), std::vector<std::string>{});
}

// The stop comes at the second pump, once writing has begun; the export cancels, and the old file
// is kept byte for byte with no temporary file left.
TEST_F(ExportTest, StopCancelsAndKeepsTheOlderFile) {
  WriteFile(out, "old\r\n");
  // The first pump is the one that starts the progress.
  host.StopAtPump = 2;
  TExport e(*g, Options({"Name"}), Selection({cd1}));
  EXPECT_FALSE(e.Export());
  EXPECT_EQ(e.ErrorText(), "Operation Canceled");
  EXPECT_EQ(host.CountLog("Export failed: " + out), 1);
  EXPECT_EQ(ReadFile(out), "old\r\n");
  EXPECT_EQ(Leftovers({"out.txt", "config", "data"}), std::vector<std::string>{});
}

// While another operation is running, Run returns false and writes nothing.
TEST_F(ExportTest, RunWaitsForTheRunningOperationAndClosesTheProgress) {
  Lib().FileName = Path("lib.twl");
  g->Progress.SetRunning(true);
  EXPECT_FALSE(TExport(*g, Options({"Name"})).Run());
  EXPECT_FALSE(fs::exists(out));

  g->Progress.SetRunning(false);
  host.Log.clear();
  // Otherwise Run exports, closes the progress and recounts files: a,b.txt, x.bin, note.txt,
  // m1.txt, z.txt and big.iso make 6; its final log line starts with "Exported: " and the library
  // file name.
  EXPECT_TRUE(TExport(*g, Options({"Name"})).Run());
  EXPECT_TRUE(fs::exists(out));
  EXPECT_FALSE(g->Progress.Running());
  EXPECT_EQ(Lib().FileCount, 6);  // recounted
  bool closed = false;
  for (const auto& line : host.Log) closed = closed || line.rfind("Exported: " + Lib().FileName, 0) == 0;
  EXPECT_TRUE(closed);
}

TEST_F(ExportTest, CommandLine) {
  SaveLibraryCommand(*g, Path("lib.twl"));
  auto cli = [&](const std::string& args) { return RunCli("export " + args, Path("stderr.txt")); };
  const std::string lib = Q(Path("lib.twl"));

  // Sources come out in the order given: CD 2, then Docs' branch. In KB, 10 bytes shows as "0 KB"
  // and 100 bytes as "0.09 KB" (100 / 1024 = 0.097); level-2 entries get one tab.
  TRun ok = cli(lib + " " + Q(out) + " --source 'CD 2' --source 'CD 1\\Docs\\' --fields Name,Size --separator Tab"
                " --unit kb --indent --folders --totals");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ReadFile(out), "big.iso\t3 584 KB\r\n\tDeep\t0 KB\r\n\tx.bin\t0 KB\r\nnote.txt\t0.09 KB\r\n");
  EXPECT_NE(ok.err.find("Exported: " + out), std::string::npos) << ok.err;

  // An empty qualifier writes "a,b.txt" bare; depth 1 drops x.bin and Deep's line, and --archives
  // lists m1.txt instead of pack.zip and Docs.
  ok = cli("-q " + lib + " " + Q(out) + " --fields Volume,Name --separator Comma --qualifier '' --levels 1 --archives");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ReadFile(out), "CD 1,a,b.txt\r\nCD 1,z.txt\r\nCD 1,note.txt\r\nCD 1,m1.txt\r\nCD 2,big.iso\r\n");

  fs::create_directory(Path("folder"));
  // A folder as the output target exits 1 and logs the failure.
  TRun failed = cli(lib + " " + Q(Path("folder")));
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Export failed: " + Path("folder")), std::string::npos) << failed.err;

  // An unknown source exits 1; a bad field, unit or depth, --totals without --folders, or no
  // output file are usage errors.
  EXPECT_EQ(cli(lib + " " + Q(out) + " --source 'CD 9'").status, 1);
  EXPECT_EQ(cli(lib + " " + Q(out) + " --fields Name,Bogus").status, 2);
  EXPECT_EQ(cli(lib + " " + Q(out) + " --unit GB").status, 2);
  EXPECT_EQ(cli(lib + " " + Q(out) + " --levels 1000").status, 2);
  EXPECT_EQ(cli(lib + " " + Q(out) + " --totals").status, 2);
  EXPECT_EQ(cli(lib).status, 2);
}

// Source 2 from the command line: the matches in list order (sorted when
// asked), every match also in duplicate mode.
TEST_F(ExportTest, CommandLineFromSearch) {
  AddFile(cd2, "A,B.TXT", 5);
  SaveLibraryCommand(*g, Path("lib.twl"));
  auto cli = [&](const std::string& args) {
    return RunCli("export " + Q(Path("lib.twl")) + " " + Q(out) + " --fields Volume,Name --separator Comma " + args,
                  Path("stderr.txt"));
  };
  // --type txt matches the archive member m1.txt too, and the filter drops it without --archives.
  TRun ok = cli("--from-search --type txt");
  ASSERT_EQ(ok.status, 0) << ok.err;
  // The archive member matches too; the filter leaves it out without --archives.
  EXPECT_EQ(ReadFile(out), "\"CD 1\",\"a,b.txt\"\r\n\"CD 1\",z.txt\r\n\"CD 1\",note.txt\r\n\"CD 2\",\"A,B.TXT\"\r\n");
  // With duplicates, --sort Size given twice and --archives, the matches come in falling size:
  // 1536, 100, 7, 5, 0.
  ok = cli("--from-search --type txt --dupes --sort Size --sort Size --archives");
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(ReadFile(out), "\"CD 1\",\"a,b.txt\"\r\n\"CD 1\",note.txt\r\n\"CD 1\",m1.txt\r\n\"CD 2\",\"A,B.TXT\"\r\n"
                           "\"CD 1\",z.txt\r\n");
  // Search options need --from-search, and --source or --replace-category cannot go with it; an
  // unknown --selected volume exits 1.
  EXPECT_EQ(cli("--name txt").status, 2);
  EXPECT_EQ(cli("--from-search --source 'CD 1'").status, 2);
  EXPECT_EQ(cli("--from-search --replace-category X").status, 2);
  EXPECT_EQ(cli("--from-search --selected 'CD 9'").status, 1);
}

}  // namespace
}  // namespace tw::test
