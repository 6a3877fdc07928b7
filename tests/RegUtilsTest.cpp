/*
 * Tests TRegStore, a settings store that holds named boolean, 32-bit integer and text values under
 * backslash-separated key paths, either only in memory (empty file name) or backed by a file. Most
 * tests write through one store and then open a fresh store on the same file, so they check what
 * actually reached the disk. They cover how value kinds and defaults are read, name and path
 * matching, the text format, deleting keys, ten-value placements, several stores sharing one file,
 * batches that delay the file write, where the default file lives, and damaged, cut-short or
 * half-written files.
 */
#include "base/RegUtils.h"
#include "tests/TempDirTest.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace tw {
namespace {

// Every key path in the file tests is built by appending to this prefix, and R on its own is also
// used as a key.
const std::string R = kRegRoot;
// The first line of every serialized store. A store read from a cut that holds no complete line
// serializes as exactly this line.
const std::string kHeaderLine = "Tarnwex settings 1\n";

// Reads raw bytes so CR and NUL are seen as stored. A missing file gives an empty string because
// the stream simply fails.
std::string ReadText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Binary, truncating write, so the test controls every byte of a hand-made or damaged file.
void WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// Tells whether a file was touched, not just whether its content is equal. A replaced file
// normally gets a new inode, and a file written in place gets a new mtime.
struct TIdentity {
  ino_t inode = 0;
  timespec mtime{};
  bool operator==(const TIdentity& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};

// A failed stat gives the all-zero identity, so two missing files compare equal.
TIdentity IdentityOf(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return {};
  return {st.st_ino, st.st_mtim};
}

// file is only a path inside the temporary directory. SetUp does not create it, so each test
// starts with no store file.
class RegStoreFile : public test::TTempDirTest {
 protected:
  // The base SetUp runs first because file is built from dir_.
  void SetUp() override {
    TTempDirTest::SetUp();
    file = dir_ + "/Tarnwex.reg";
  }

  std::string file;
};

// ---- kinds and defaults ----

using TReader = std::function<std::string(TRegStore&)>;

// Each reader turns its result into text so that one expected string can compare cases of any
// kind. The type of the default picks the ReadRegValue overload, and with it the kind being asked
// for.
TReader AsBool(bool def) {
  return [def](TRegStore& s) { return s.ReadRegValue(R + "K", "v", def) ? "true" : "false"; };
}
TReader AsInt(int32_t def) {
  return [def](TRegStore& s) { return std::to_string(s.ReadRegValue(R + "K", "v", def)); };
}
// Quotes around the result keep empty text visible: it shows as '' rather than as nothing.
TReader AsText(const char* def) {
  return [def](TRegStore& s) { return "'" + s.ReadRegValue(R + "K", "v", def) + "'"; };
}
// The Try readers return an empty optional instead of falling back to a default. That result shows
// as "none", which no stored value can produce.
TReader StrictInt() {
  return [](TRegStore& s) {
    auto v = s.TryReadInt(R + "K", "v");
    return v ? std::to_string(*v) : "none";
  };
}
TReader StrictBool() {
  return [](TRegStore& s) {
    auto v = s.TryReadBool(R + "K", "v");
    return v ? (*v ? "true" : "false") : "none";
  };
}
TReader StrictText() {
  return [](TRegStore& s) {
    auto v = s.TryReadString(R + "K", "v");
    return v ? "'" + *v + "'" : "none";
  };
}

// One case: a step that fills the store, a reader, and the text that reader must return.
struct TKindCase {
  const char* what;
  std::function<void(TRegStore&)> store;
  TReader read;
  std::string expected;
};

// The type of value picks the WriteRegValue overload, so int32_t{5}, true and std::string store
// three different kinds under key K, value v.
template <class T>
std::function<void(TRegStore&)> Stored(T value) {
  return [value](TRegStore& s) { s.WriteRegValue(R + "K", "v", value); };
}
// The key exists, the value does not.
void OtherValueOnly(TRegStore& s) { s.WriteRegValue(R + "K", "other", 1); }
// The key exists only as the parent of another.
void ParentOnly(TRegStore& s) { s.WriteRegValue(R + "K\\Child", "v", 1); }
// Leaves the store untouched, so key K does not exist at all.
void Nothing(TRegStore&) {}

TEST_F(RegStoreFile, ValuesReadAsTheKindOfTheirDefault) {
  // The table shows the reading rules. Booleans and integers convert both ways, and a nonzero
  // integer reads as true. Text never converts: "0" read as a boolean gives the default true, and
  // 12 read as text gives 'd'. Missing text in a key that exists reads as '', while a missing key
  // gives the default.
  const TKindCase cases[] = {
      {"boolean true", Stored(true), AsBool(false), "true"},
      {"boolean false", Stored(false), AsBool(true), "false"},
      {"integer 5 read as boolean", Stored(int32_t{5}), AsBool(false), "true"},
      {"integer 0 read as boolean", Stored(int32_t{0}), AsBool(true), "false"},
      {"boolean read as integer", Stored(true), AsInt(9), "1"},
      {"negative integer", Stored(int32_t{-7}), AsInt(0), "-7"},
      {"smallest integer", Stored(int32_t{INT32_MIN}), AsInt(0), std::to_string(INT32_MIN)},
      {"text", Stored(std::string("abc")), AsText("d"), "'abc'"},
      {"empty text", Stored(std::string()), AsText("d"), "''"},
      {"text read as boolean, default true", Stored(std::string("0")), AsBool(true), "true"},
      {"text read as boolean, default false", Stored(std::string("1")), AsBool(false), "false"},
      {"text read as integer", Stored(std::string("12")), AsInt(3), "3"},
      {"integer read as text", Stored(int32_t{12}), AsText("d"), "'d'"},
      {"missing text in an existing key", OtherValueOnly, AsText("d"), "''"},
      {"missing text in a key that is only a parent", ParentOnly, AsText("d"), "''"},
      {"missing boolean in an existing key", OtherValueOnly, AsBool(true), "true"},
      {"missing integer in an existing key", OtherValueOnly, AsInt(4), "4"},
      {"missing key, text", Nothing, AsText("d"), "'d'"},
      {"missing key, boolean", Nothing, AsBool(true), "true"},
      {"missing key, integer", Nothing, AsInt(4), "4"},
      {"strict: integer 2 as boolean", Stored(int32_t{2}), StrictBool(), "true"},
      {"strict: text as integer", Stored(std::string("5")), StrictInt(), "none"},
      {"strict: integer as text", Stored(int32_t{5}), StrictText(), "none"},
      {"strict: missing text in an existing key", OtherValueOnly, StrictText(), "none"},
      {"strict: missing key", Nothing, StrictInt(), "none"},
  };
  // Numbers the file names so each case starts from a file of its own.
  int n = 0;
  for (const auto& c : cases) {
    // An empty file name gives a store with no file, so this first check is memory only.
    TRegStore memory("");
    c.store(memory);
    EXPECT_EQ(c.read(memory), c.expected) << c.what << " (in memory)";

    // The kind must survive the file as well.
    const std::string f = dir_ + "/kinds" + std::to_string(n++) + ".reg";
    {
      // The writer is destroyed before the reader opens the file, so the second check sees only
      // what was saved.
      TRegStore writer(f);
      c.store(writer);
    }
    TRegStore reader(f);
    EXPECT_EQ(c.read(reader), c.expected) << c.what << " (from the file)";
  }
}

// ---- names and paths ----

TEST(RegStoreNames, CompareWithoutCaseAndKeepTheFirstSpelling) {
  // Names compare without regard to case. The second write changes the same value to false, but
  // the spellings from the first write are kept.
  TRegStore s("");
  s.WriteRegValue("\\Software\\Quenmoor\\Tarnwex\\Defaults", "Show Icons", true);
  s.WriteRegValue("\\SOFTWARE\\quenmoor\\TARNWEX\\defaults", "SHOW ICONS", false);
  EXPECT_FALSE(s.ReadRegValue("\\software\\QUENMOOR\\tarnwex\\DEFAULTS", "show icons", true));
  EXPECT_TRUE(s.RegKeyExists("\\SOFTWARE\\QUENMOOR"));
  // Every ancestor key gets its own section even though it holds no values. Each section starts
  // with a blank line, and false is stored as dword 0.
  EXPECT_EQ(s.Serialize(), kHeaderLine +
                               "\n[\\Software]\n"
                               "\n[\\Software\\Quenmoor]\n"
                               "\n[\\Software\\Quenmoor\\Tarnwex]\n"
                               "\n[\\Software\\Quenmoor\\Tarnwex\\Defaults]\n"
                               "\"Show Icons\"=dword:00000000\n");
}

TEST(RegStoreNames, PathSpellingsAddressTheSameKey) {
  TRegStore s("");
  s.WriteRegValue("\\a\\b", "v", int32_t{42});
  // Leading, trailing and doubled backslashes are ignored, and so is case.
  for (const char* path : {"a\\b", "\\a\\b", "a\\\\b\\", "\\\\a\\b\\\\", "A\\B"})
    EXPECT_EQ(s.ReadRegValue(path, "v", int32_t{0}), 42) << path;
  // The root exists in every spelling, even in a store that has never been written.
  for (const char* root : {"", "\\", "\\\\"}) EXPECT_TRUE(s.RegKeyExists(root)) << root;
  // Only the full path counts: b exists only as a child of a, not at the top level.
  EXPECT_FALSE(s.RegKeyExists("\\b"));
  EXPECT_FALSE(s.RegKeyExists("\\a\\b\\c"));
  TRegStore empty("");
  EXPECT_TRUE(empty.RegKeyExists("\\"));
}

// ---- the file format ----

TEST(RegStoreFormat, KeysInCreationOrderWithTheirValues) {
  // The first write creates \b before \b\inner, and \a comes next. The root section, written last,
  // still comes first in the text.
  TRegStore s("");
  s.WriteRegValue("\\b\\inner", "n", int32_t{-1});
  s.WriteRegValue("\\a", "Text", "x");
  s.WriteRegValue("\\b", "Flag", true);
  s.WriteRegValue("", "AtRoot", int32_t{10});
  // A dword is the 32-bit pattern as eight lowercase hex digits: 10 gives 0000000a, -1 gives
  // ffffffff and true gives 00000001.
  const std::string expected = kHeaderLine +
                               "\n[\\]\n\"AtRoot\"=dword:0000000a\n"
                               "\n[\\b]\n\"Flag\"=dword:00000001\n"
                               "\n[\\b\\inner]\n\"n\"=dword:ffffffff\n"
                               "\n[\\a]\n\"Text\"=\"x\"\n";
  EXPECT_EQ(s.Serialize(), expected);

  // Parsing the text into an empty store and serializing it again must give the same bytes, kept
  // values and order included.
  TRegStore parsed("");
  ParseRegText(expected, parsed);
  EXPECT_EQ(parsed.Serialize(), expected);
  EXPECT_EQ(parsed.ReadRegValue("", "AtRoot", int32_t{0}), 10);
}

TEST_F(RegStoreFile, EscapedNamesAndTextsRoundTrip) {
  // Names and texts with quotes, backslashes, CR, LF, bytes above 127, an empty name, an embedded
  // NUL and a lone backslash.
  const std::pair<std::string, std::string> values[] = {
      {"quote\"d", "say \"hi\""},
      {"back\\slash", "C:\\dir\\"},
      {"cr\r", "a\rb\r"},
      {"lf\n", "line1\nline2\n"},
      {"all \\\"\r\n", "\\\"\r\n\\n\\r"},
      {"utf8 \xC3\xA4", "\xC3\xBC\xE2\x82\xAC"},
      {"latin1 \xE9", "\xFF\xFE raw \x80"},
      {"", "empty name"},
      {"nul", std::string("a\0b", 3)},
      {"only a backslash", "\\"},
  };
  {
    TRegStore s(file);
    for (const auto& [name, text] : values) s.WriteRegValue(R + "Escapes", name, text);
  }
  // Checks the raw file: no CR appears in it, a quote is written as \" and an LF as \n, both in
  // names and in texts.
  const std::string onDisk = ReadText(file);
  EXPECT_EQ(onDisk.find('\r'), std::string::npos) << "a CR must be written escaped";
  EXPECT_NE(onDisk.find("\"quote\\\"d\"=\"say \\\"hi\\\"\"\n"), std::string::npos);
  EXPECT_NE(onDisk.find("\"lf\\n\"=\"line1\\nline2\\n\"\n"), std::string::npos);

  TRegStore s(file);
  // The default "default" matches none of the stored texts, so a value that was lost or misread
  // would show.
  for (const auto& [name, text] : values) EXPECT_EQ(s.ReadRegValue(R + "Escapes", name, "default"), text) << name;
}

// Deleting LV\0 leaves LV as an empty key. The file must still hold LV after a later write and a
// fresh read.
TEST_F(RegStoreFile, EmptyKeysSurvive) {
  {
    TRegStore s(file);
    s.WriteRegValue(R + "Pos\\frmMain\\LV\\0", "Width", int32_t{10});
    s.DeleteRegKey(R + "Pos\\frmMain\\LV\\0");
    s.WriteRegValue(R + "Other", "x", int32_t{1});
  }
  TRegStore s(file);
  EXPECT_TRUE(s.RegKeyExists(R + "Pos\\frmMain\\LV"));
  EXPECT_FALSE(s.RegKeyExists(R + "Pos\\frmMain\\LV\\0"));
  // An empty key still tells "missing text" from "missing key".
  EXPECT_EQ(s.ReadRegValue(R + "Pos\\frmMain\\LV", "Filename", "d"), "");
}

// ---- deleting ----

TEST_F(RegStoreFile, DeleteRemovesTheKeyWithEverythingBelowIt) {
  TRegStore s(file);
  s.WriteRegValue(R + "Pos\\frmMain", "Flags", int32_t{1});
  s.WriteRegValue(R + "Pos\\frmMain\\LV\\0", "Width", int32_t{100});
  s.WriteRegValue(R + "Pos\\frmMain\\TAB", "Flags", int32_t{2});
  s.WriteRegValue(R + "Pos\\frmSearch", "Flags", int32_t{3});
  s.WriteRegValue(R + "Defaults", "Sort", true);

  // Deleting by a spelling with different case and a trailing backslash must hit the same key, by
  // the same name rules as reading.
  s.DeleteRegKey(R + "POS\\FRMMAIN\\");

  TRegStore reread(file);
  // Each key paired with whether it must still exist: the deleted key and every key below it are
  // gone, while its parent and its siblings stay.
  const std::pair<std::string, bool> expected[] = {
      {R + "Pos\\frmMain", false},       {R + "Pos\\frmMain\\LV", false}, {R + "Pos\\frmMain\\LV\\0", false},
      {R + "Pos\\frmMain\\TAB", false}, {R + "Pos", true},               {R + "Pos\\frmSearch", true},
      {R + "Defaults", true},
  };
  for (const auto& [key, exists] : expected) {
    // Checks the live store and the store read back from the file.
    EXPECT_EQ(s.RegKeyExists(key), exists) << key;
    EXPECT_EQ(reread.RegKeyExists(key), exists) << key << " (from the file)";
  }
  // Writing under a deleted key starts it anew, without its old values.
  s.WriteRegValue(R + "Pos\\frmMain", "ShowCmd", int32_t{1});
  // The default -5 comes back, which shows the old Flags did not return with the new key.
  EXPECT_EQ(s.ReadRegValue(R + "Pos\\frmMain", "Flags", int32_t{-5}), -5);
}

TEST_F(RegStoreFile, DeletingAMissingKeyOrTheRootChangesNothing) {
  TRegStore s(file);
  s.WriteRegValue(R + "Defaults", "Sort", true);
  // Content and identity are taken after the only real write, before the deletions that must do
  // nothing.
  const std::string before = ReadText(file);
  const TIdentity id = IdentityOf(file);
  s.DeleteRegKey(R + "Nowhere");
  s.DeleteRegKey(R + "Defaults\\Nowhere\\Deeper");
  // The root cannot be deleted, whether it is spelled as a backslash or as an empty path.
  s.DeleteRegKey("\\");
  s.DeleteRegKey("");
  EXPECT_EQ(ReadText(file), before);
  // Equal content alone could come from a rewrite with the same text. An unchanged inode and mtime
  // show that no write happened.
  EXPECT_TRUE(IdentityOf(file) == id) << "the file must not be rewritten";
  EXPECT_TRUE(s.ReadRegValue(R + "Defaults", "Sort", false));
}

// ---- placements ----

const char* const kPlacementNames[] = {"Flags",   "ShowCmd",     "MinPosX",    "MinPosY",      "MaxPosX",
                                       "MaxPosY", "NormPosLeft", "NormPosTop", "NormPosRight", "NormPosBottom"};

TEST_F(RegStoreFile, PlacementRoundTrip) {
  // Values include -1 and -32000, so negative numbers must survive the file.
  const TPlacement p{2, 3, -1, -1, -32000, -32000, 10, 20, 810, 620};
  {
    TRegStore s(file);
    s.WritePlacement(R + "Pos\\frmMain", p);
  }
  TRegStore s(file);
  TPlacement got;
  // The path differs in case from the one written, and the lookup must still find it.
  ASSERT_TRUE(s.ReadPlacement(R + "pos\\FRMMAIN", got));
  EXPECT_EQ(got, p);
  // Each of the ten fields is also stored as a plain integer value under its own name.
  for (const char* name : kPlacementNames) EXPECT_TRUE(s.TryReadInt(R + "Pos\\frmMain", name)) << name;
}

// For every field, either leaving it out or storing it as text must make ReadPlacement fail, and
// out must be left untouched.
TEST(RegStorePlacement, AllTenOrNothing) {
  // A sentinel of sevens, different from the stored ones, shows whether out was changed at all.
  const TPlacement sentinel{7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
  for (const char* spoiled : kPlacementNames) {
    for (bool asText : {false, true}) {
      TRegStore s("");
      for (const char* name : kPlacementNames) {
        // Both pointers come from the same array, so this pointer comparison picks out exactly one
        // entry.
        if (name != spoiled)
          s.WriteRegValue("\\P", name, int32_t{1});
        else if (asText)
          s.WriteRegValue("\\P", name, "1");
      }
      TPlacement out = sentinel;
      EXPECT_FALSE(s.ReadPlacement("\\P", out)) << spoiled << (asText ? " as text" : " missing");
      EXPECT_EQ(out, sentinel) << spoiled;
    }
  }
  // A key that does not exist also fails without touching out.
  TRegStore empty("");
  TPlacement out = sentinel;
  EXPECT_FALSE(empty.ReadPlacement("\\P", out));
  EXPECT_EQ(out, sentinel);
}

// ---- sharing the file ----

TEST_F(RegStoreFile, TwoStoresOnOneFileSeeEachOthersWrites) {
  // Two stores on one file. Each write by one must show in the other's next read, with no
  // reopening.
  TRegStore a(file), b(file);
  a.WriteRegValue(R, "x", int32_t{1});
  EXPECT_EQ(b.ReadRegValue(R, "x", int32_t{0}), 1);
  b.WriteRegValue(R, "y", "from b");
  EXPECT_EQ(a.ReadRegValue(R, "y", ""), "from b");

  // Same size every time, in quick succession: only the content tells.
  for (int32_t i = 0; i < 200; ++i) {
    // Every value is a fixed eight-digit dword, so the file keeps the same size from one write to
    // the next. For example, i=3 writes 1000003 then 2000003, so b must read 2000003, while i=4
    // writes only 1000004.
    a.WriteRegValue(R, "n", 1000000 + i);
    if (i % 3 == 0) a.WriteRegValue(R, "n", 2000000 + i);
    const int32_t expected = i % 3 == 0 ? 2000000 + i : 1000000 + i;
    ASSERT_EQ(b.ReadRegValue(R, "n", int32_t{0}), expected) << i;
  }

  // Deleting through a must also remove the key for b.
  a.DeleteRegKey(R);
  EXPECT_FALSE(b.RegKeyExists(R));
}

// File times come from a coarse clock and freed inodes come back: a change
// can leave inode, size and time as they were. A fresh file is compared by
// content.
TEST_F(RegStoreFile, AChangeThatKeepsInodeSizeAndTimeIsSeen) {
  TRegStore a(file);
  a.WriteRegValue(R, "n", int32_t{1});
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  TRegStore b(file);
  ASSERT_EQ(b.ReadRegValue(R, "n", int32_t{0}), 1);

  // The test changes the file in place to another value of the same length. 14 is the length of
  // "dword:00000001", so the size stays the same.
  std::string text = ReadText(file);
  const size_t at = text.find("dword:00000001");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "dword:00000002");
  {
    // Opening for both reading and writing does not truncate the file, so the inode stays the same
    // and only bytes change.
    std::fstream inPlace(file, std::ios::binary | std::ios::in | std::ios::out);
    inPlace.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Restores both the access time and the mtime to their earlier values, so the inode, size and
  // mtime are all as b last saw them.
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_TRUE(IdentityOf(file) == (TIdentity{before.st_ino, before.st_mtim}));

  // b must still see the new value, so it cannot rely on inode, size and time alone.
  EXPECT_EQ(b.ReadRegValue(R, "n", int32_t{0}), 2);
}

TEST_F(RegStoreFile, AWriteDuringAnotherStoresBatchIsNotLost) {
  // While a holds a batch, b writes and deletes on its own. When a's batch ends, b's write must
  // not be lost and a's earlier value must remain.
  TRegStore a(file), b(file);
  a.WriteRegValue(R, "old", int32_t{1});
  {
    TRegStore::TBatch batch(a);
    a.WriteRegValue(R, "fromA", int32_t{1});
    b.WriteRegValue(R, "fromB", int32_t{2});
    b.DeleteRegKey(R + "Gone");
  }
  // A third store reads only what ended up in the file.
  TRegStore c(file);
  EXPECT_EQ(c.ReadRegValue(R, "fromA", int32_t{0}), 1);
  EXPECT_EQ(c.ReadRegValue(R, "fromB", int32_t{0}), 2);
  EXPECT_EQ(c.ReadRegValue(R, "old", int32_t{0}), 1);
}

// ---- batches ----

TEST_F(RegStoreFile, ABatchWritesTheFileOnceWhenTheOutermostEnds) {
  TRegStore s(file);
  s.WriteRegValue(R, "before", int32_t{1});
  const std::string before = ReadText(file);
  const TIdentity id = IdentityOf(file);
  {
    // Nested batches: only the end of the outer batch may write the file.
    TRegStore::TBatch outer(s);
    s.WriteRegValue(R, "a", int32_t{1});
    {
      TRegStore::TBatch inner(s);
      s.WriteRegValue(R, "b", int32_t{2});
    }
    // A placement written and then deleted inside the batch must leave only its parent key, Pos,
    // behind.
    s.WritePlacement(R + "Pos\\frmMain", TPlacement{});
    s.DeleteRegKey(R + "Pos\\frmMain");
    EXPECT_EQ(ReadText(file), before) << "written before the outermost batch ended";
    EXPECT_TRUE(IdentityOf(file) == id);
    // Reads inside the batch see its pending writes.
    EXPECT_EQ(s.ReadRegValue(R, "b", int32_t{0}), 2) << "the batch's own reads see its writes";
  }
  TRegStore reread(file);
  EXPECT_EQ(reread.ReadRegValue(R, "a", int32_t{0}), 1);
  EXPECT_EQ(reread.ReadRegValue(R, "b", int32_t{0}), 2);
  EXPECT_TRUE(reread.RegKeyExists(R + "Pos"));
  EXPECT_FALSE(reread.RegKeyExists(R + "Pos\\frmMain"));

  // A batch that changes nothing leaves the file alone.
  const TIdentity after = IdentityOf(file);
  {
    TRegStore::TBatch batch(s);
    s.WriteRegValue(R, "a", int32_t{1});
    s.WriteRegValue(R, "B", int32_t{2});
  }
  EXPECT_TRUE(IdentityOf(file) == after);
}

// ---- where the file is and what happens around it ----

TEST_F(RegStoreFile, DefaultFileFollowsTheEnvironment) {
  // Looked up in this order. The saved values are restored at the end, because setenv changes the
  // whole test process.
  const char* names[] = {"TARNWEX_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i)
    if (const char* v = ::getenv(names[i])) saved[i] = v;

  struct TCase {
    const char* env[3];
    std::string expected;
  };
  // From the cases: the first variable that is set and not empty wins, and an empty string counts
  // as unset. A trailing slash is dropped, XDG_CONFIG_HOME adds Quenmoor, and HOME adds
  // .config/Quenmoor.
  const TCase cases[] = {
      {{"/c", "/x", "/h"}, "/c/Tarnwex.reg"},
      {{"/c/", nullptr, nullptr}, "/c/Tarnwex.reg"},
      {{"", "/x", "/h"}, "/x/Quenmoor/Tarnwex.reg"},
      {{nullptr, "/x/", "/h"}, "/x/Quenmoor/Tarnwex.reg"},
      {{nullptr, nullptr, "/h"}, "/h/.config/Quenmoor/Tarnwex.reg"},
      {{nullptr, "", "/h/"}, "/h/.config/Quenmoor/Tarnwex.reg"},
  };
  for (const auto& c : cases) {
    // A null entry unsets the variable.
    for (int i = 0; i < 3; ++i) c.env[i] ? ::setenv(names[i], c.env[i], 1) : ::unsetenv(names[i]);
    EXPECT_EQ(TRegStore::DefaultFile(), c.expected);
  }

  // Folders are made on the first write.
  ::setenv("TARNWEX_CONFIG_DIR", (dir_ + "/new/folder").c_str(), 1);
  {
    // Building a store creates no folder. Only the first write creates the missing folders on the
    // path.
    TRegStore s(TRegStore::DefaultFile());
    EXPECT_FALSE(fs::exists(dir_ + "/new")) << "nothing is touched before a write";
    s.WriteRegValue(R, "Version", "2.0 (Build: 50)");
  }
  EXPECT_TRUE(fs::is_regular_file(dir_ + "/new/folder/Tarnwex.reg"));

  // Puts back each variable as it was found, or unsets it if it was not set.
  for (int i = 0; i < 3; ++i) saved[i] ? ::setenv(names[i], saved[i]->c_str(), 1) : ::unsetenv(names[i]);
}

TEST_F(RegStoreFile, AFailedWriteIsSwallowedAndKeptInMemory) {
  // A regular file stands where a folder on the store's path must be, so the file can never be
  // created.
  WriteText(dir_ + "/blocker", "a file where a folder should be");
  TRegStore s(dir_ + "/blocker/sub/Tarnwex.reg");
  // Neither a plain write nor the end of a batch reports the failure, and both values stay
  // readable from memory.
  s.WriteRegValue(R, "x", int32_t{5});
  {
    TRegStore::TBatch batch(s);
    s.WriteRegValue(R, "y", "text");
  }
  EXPECT_EQ(s.ReadRegValue(R, "x", int32_t{0}), 5);
  EXPECT_EQ(s.ReadRegValue(R, "y", ""), "text");
}

TEST_F(RegStoreFile, ALeftoverTemporaryFileIsNeverReadAndIsReused) {
  // A leftover temporary file next to the store. The store must not load its key, and the next
  // write must leave no .tmp behind.
  WriteText(file + ".tmp", kHeaderLine + "\n[\\Leftover]\n\"x\"=dword:00000009\n");
  TRegStore s(file);
  EXPECT_FALSE(s.RegKeyExists("\\Leftover"));
  s.WriteRegValue(R, "y", int32_t{1});
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  TRegStore reread(file);
  EXPECT_FALSE(reread.RegKeyExists("\\Leftover"));
  EXPECT_EQ(reread.ReadRegValue(R, "y", int32_t{0}), 1);
}

// ---- damaged files ----

// A store as the program writes it: nested keys, an empty key, escapes.
std::string RealStoreText(const std::string& file) {
  // The batch lasts until the function returns, so Serialize takes the text before the single file
  // write that comes when the batch ends. The caller checks that the two match.
  TRegStore s(file);
  TRegStore::TBatch batch(s);
  s.WriteRegValue(R, "Version", "2.0 (Build: 50)");
  s.WriteRegValue(R + "Defaults", "Sort", true);
  s.WriteRegValue(R + "Defaults", "Sizes", int32_t{2});
  s.WriteRegValue(R + "Defaults", "Favorites File", "/home/u/.local/share/Quenmoor/Tarnwex/Favorites.txt");
  // Text holding a quote, a backslash, CR, LF and a semicolon.
  s.WriteRegValue(R + "Defaults", "New Line", "\"\\\r\n;");
  s.WritePlacement(R + "Pos\\frmMain", TPlacement{0, 1, -1, -1, -1, -1, 10, 10, 800, 600});
  s.WriteRegValue(R + "Pos\\frmMain\\LV\\0", "Width", int32_t{200});
  // Deleting LV\0 leaves LV as an empty key in the text.
  s.DeleteRegKey(R + "Pos\\frmMain\\LV\\0");
  s.WriteRegValue(R + "Recent\\0", "Filename", "/media/\xC3\xA4/music.twl");
  s.WriteRegValue(R + "frmMain", "LVSortIndex", int32_t{3});
  return s.Serialize();
}

// What a store read from the first `n` bytes of `full` writes back: every
// complete line, without a blank line at the end.
std::string KeptFromCut(const std::string& full, size_t n) {
  // Keeps only the complete lines of the cut. With no LF at all, nothing is kept and the expected
  // text is the header alone.
  std::string kept = full.substr(0, n);
  size_t lastEnd = kept.rfind('\n');
  kept.erase(lastEnd == std::string::npos ? 0 : lastEnd + 1);
  // Trailing blank lines are then removed one LF at a time. For example, a cut right after the
  // header and the blank line that follows it ends in two LFs, and becomes the header alone.
  if (kept.empty()) return kHeaderLine;
  while (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\n\n") == 0) kept.pop_back();
  return kept;
}

TEST_F(RegStoreFile, AFileCutShortKeepsEverythingBeforeTheCut) {
  const std::string full = RealStoreText(file);
  ASSERT_EQ(ReadText(file), full);
  const std::string cut = dir_ + "/cut.reg";
  // Tries every cut length from 0 up to the whole text, both ends included.
  for (size_t n = 0; n <= full.size(); ++n) {
    WriteText(cut, full.substr(0, n));
    TRegStore s(cut);
    // ASSERT stops at the first failing cut, so one fault does not report hundreds of times.
    ASSERT_EQ(s.Serialize(), KeptFromCut(full, n)) << "cut at " << n;
  }
}

// 2000 pseudo-random bytes. The same seed always gives the same bytes, so each failure can be
// repeated.
std::string Garbage(unsigned seed) {
  std::mt19937 rng(seed);
  std::string g(2000, '\0');
  for (auto& c : g) c = static_cast<char>(rng());
  return g;
}

// The first line that does not parse ends the reading: what came before it is kept and the rest is
// dropped.
TEST_F(RegStoreFile, DamagedLinesEndTheReading) {
  const std::string h = kHeaderLine;
  const std::string sound = "[\\a]\n\"x\"=dword:00000005\n";
  const std::string after = "[\\b]\n\"y\"=dword:00000001\n";
  struct TCase {
    const char* what;
    std::string text;
    bool aExists;
    int32_t x;
    bool bExists;
  };
  // 77 is the read default, so it means x was not read. A bad header loses everything. A bad value
  // line inside \a keeps the key \a but not x, and loses \b. CR LF line ends are accepted, but a
  // CR inside a line is not.
  const TCase cases[] = {
      {"sound", h + sound + after, true, 5, true},
      {"CR LF line ends", "Tarnwex settings 1\r\n\r\n[\\a]\r\n\"x\"=dword:00000005\r\n[\\b]\r\n", true, 5, true},
      {"upper-case hex digits", h + "[\\a]\n\"x\"=dword:0000000A\n" + after, true, 10, true},
      {"empty file", "", false, 77, false},
      {"binary garbage", Garbage(1), false, 77, false},
      {"another header", "REGEDIT4\n\n" + sound + after, false, 77, false},
      {"header cut short", "Tarnwex settings\n" + sound, false, 77, false},
      {"garbage after a sound part", h + sound + Garbage(2) + "\n" + after, true, 5, false},
      {"key line without ]", h + "[\\a\n" + sound + after, false, 77, false},
      {"value before any key", h + "\"x\"=dword:00000005\n" + sound + after, false, 77, false},
      {"bad hex digit", h + "[\\a]\n\"x\"=dword:0000000g\n" + after, true, 77, false},
      {"short dword", h + "[\\a]\n\"x\"=dword:5\n" + after, true, 77, false},
      {"long dword", h + "[\\a]\n\"x\"=dword:000000005\n" + after, true, 77, false},
      {"unknown kind", h + "[\\a]\n\"x\"=hex:05\n" + after, true, 77, false},
      {"junk after the value", h + "[\\a]\n\"x\"=dword:00000005 junk\n" + after, true, 77, false},
      {"unterminated text", h + "[\\a]\n\"x\"=\"abc\n" + after, true, 77, false},
      {"unknown escape", h + "[\\a]\n\"x\"=\"a\\tb\"\n" + after, true, 77, false},
      {"CR inside a line", h + "[\\a]\n\"x\"=\"a\rb\"\n" + after, true, 77, false},
      {"name not quoted", h + "[\\a]\nx=dword:00000005\n" + after, true, 77, false},
      {"last line without its end", h + sound + "[\\b]", true, 5, false},
  };
  for (const auto& c : cases) {
    WriteText(file, c.text);
    TRegStore s(file);
    // Checks whether \a exists, what x reads as, and whether \b exists, for each case.
    EXPECT_EQ(s.RegKeyExists("\\a"), c.aExists) << c.what;
    EXPECT_EQ(s.ReadRegValue("\\a", "x", int32_t{77}), c.x) << c.what;
    EXPECT_EQ(s.RegKeyExists("\\b"), c.bExists) << c.what;
  }
}

TEST_F(RegStoreFile, TheNextWriteReplacesADamagedFileBySoundText) {
  // A sound start followed by garbage, which the store cuts off when it reads the file.
  WriteText(file, kHeaderLine + "[\\a]\n\"x\"=dword:00000005\n" + Garbage(3));
  TRegStore s(file);
  s.WriteRegValue("\\c", "z", int32_t{1});
  TRegStore reread(file);
  // After the next write, the whole file must read back as exactly the text it serializes to, so
  // the garbage is gone while the kept value and the new one stay.
  EXPECT_EQ(reread.Serialize(), ReadText(file)) << "the whole file must be sound again";
  EXPECT_EQ(reread.ReadRegValue("\\a", "x", int32_t{0}), 5);
  EXPECT_EQ(reread.ReadRegValue("\\c", "z", int32_t{0}), 1);
}

// ---- a write killed half-way ----

std::string BigText(int generation) {
  // 300000 copies of one letter picked by the generation modulo 26, followed by the number itself.
  // For example, generation 27 gives 'b' repeated, then "27". The size makes each write take long
  // enough to be cut part-way.
  return std::string(300000, static_cast<char>('a' + generation % 26)) + std::to_string(generation);
}

void WriteGeneration(TRegStore& s, int generation) {
  // One batch, so the text and its generation number reach the file in the same write.
  TRegStore::TBatch batch(s);
  s.WriteRegValue("\\Big", "Text", BigText(generation));
  s.WriteRegValue("\\Big", "Generation", int32_t{generation});
}

TEST_F(RegStoreFile, SurvivesAKillInTheMiddleOfAWrite) {
  {
    TRegStore s(file);
    WriteGeneration(s, 0);
  }
  // A fixed seed makes the kill moments the same on every run.
  std::mt19937 rng(20240611);
  // The generation last seen complete in the file. Each round must find a larger one.
  int last = 0;
  for (int round = 0; round < 30; ++round) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child writes generation after generation until it is killed and never returns into the
      // test code.
      TRegStore s(file);
      for (int generation = last + 1;; ++generation) WriteGeneration(s, generation);
    }
    // Kill at a random moment once the child has written at least once.
    {
      // Waits, up to 30 seconds, until the file shows a generation past last, then waits 0 to 9999
      // microseconds more before the kill.
      TRegStore watch(file);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (watch.ReadRegValue("\\Big", "Generation", int32_t{-1}) == last &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 10000));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    // Either the old or the new content, complete: it reads back as itself.
    const std::string text = ReadText(file);
    TRegStore check(file);
    // Serializing to exactly the file's bytes shows the file is one complete store text, not a mix
    // of an old and a new write.
    ASSERT_EQ(check.Serialize(), text) << "round " << round;
    const int generation = check.ReadRegValue("\\Big", "Generation", int32_t{-1});
    // At least one new generation was seen before the kill, so the file must be past last.
    ASSERT_GT(generation, last) << "round " << round;
    // The text must belong to the same generation as the number, which shows both came from one
    // write.
    EXPECT_EQ(check.ReadRegValue("\\Big", "Text", ""), BigText(generation)) << "round " << round;
    last = generation;

    // Only the store file and at most its temporary file may be left in the directory after a
    // kill.
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name == "Tarnwex.reg" || name == "Tarnwex.reg.tmp") << name;
    }
  }
}

}  // namespace
}  // namespace tw
