// Writes the seed files of the fuzz targets into DIR/<target>/: for the
// library, small but complete files (volumes, nested folders, tags, archives,
// collections, categories) and one of the older format version; for the
// settings, stores as the program writes them, one with CR LF line ends and
// one cut short.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Operation.h"
#include "base/RegUtils.h"
#include "bench/LibraryGenerator.h"
#include "core/LibClasses.h"
#include "core/LibFile.h"
#include "core/LibraryFile.h"
#include "state/Document.h"

namespace {

using namespace tw;

// With zero volumes the generator is skipped and the empty document is saved as it stands; this
// gives the empty library seed. Otherwise the generator fills the library from the volume, folder
// and file counts before the quiet save.
void SaveGenerated(const std::string& file, int volumes, int folders, int files) {
  TDocument document;
  if (volumes > 0) bench::GenerateLibrary(*document.Library, {volumes, folders, files});
  TQuietOperation quiet;
  TLibraryFile::Save(*document.Library, file, quiet);
}

// The older layout: file entries without the tag text.
void SaveVersion22(const std::string& file) {
  // The header's counts must match the records that follow: three folder records (CD 1, Album, CD
  // 2) and one collection record. The header also names one category, "Music", which the
  // collection record uses at its end.
  TLibFile f(file, TLibFile::TMode::Create);
  f.WriteStr(kLibraryVersion22);
  f.WriteStr("old library");
  f.WriteInt32(3);  // folder records
  f.WriteInt32(1);  // collection records
  f.WriteStr("Music");
  f.WriteInt32(1);  // categories
  // A folder record: name, a date, two empty texts, then level, folder flag, item count and record
  // index. Three texts are filled only at level 0, the volumes.
  auto folder = [&](const char* name, int level, int isFolder, int items, int index) {
    f.WriteStr(name);
    f.WriteDate(36526.5);
    f.WriteStr("");
    f.WriteStr("");
    f.WriteStr(level == 0 ? "Shelf A" : "");
    f.WriteInt32(level);
    f.WriteInt32(isFolder);
    f.WriteInt32(items);
    f.WriteInt32(index);
    f.WriteStr(level == 0 ? "1A2B3C4D" : "");
    f.WriteStr(level == 0 ? "/media/cdrom/" : "");
  };
  // An entry has no tag text; that is the difference the older layout is meant to test. It ends in
  // a single byte for the folder flag.
  auto entry = [&](const char* name, int64_t size, bool isFolder) {
    f.WriteStr(name);
    f.WriteDate(36526.25);
    f.WriteInt64(size);
    f.WriteStr("");
    f.WriteStr("");
    f.WriteByte(isFolder);
  };
  // Each folder record's item count equals the entry calls that follow it: CD 1 has 2, Album 1, CD
  // 2 none. The indexes run 0, 1, 2 in record order, and the level-1 Album record follows its
  // parent's entries.
  folder("CD 1", 0, 0, 2, 0);
  entry("Album", 0, true);
  entry("readme.txt", 120, false);
  folder("Album", 1, 1, 1, 1);
  entry("01 - Song.mp3", 4000000, false);
  folder("CD 2", 0, 0, 0, 2);
  // The one collection record, of kind ckFolder, names the Album folder under CD 1 by a backslash
  // path. It ends with the category named in the header.
  f.WriteStr("Album");
  f.WriteInt32(ckFolder);
  f.WriteInt32(0);
  f.WriteStr("");
  f.WriteStr("");
  f.WriteInt32(1);
  f.WriteStr("CD 1\\Album\\");
  f.WriteInt32(-1);
  f.WriteStr("Music");
  f.Commit();
}

// A store with the keys and kinds the program keeps.
std::string SaveSettingsStore(const std::string& file) {
  // Covers text, bool and 32-bit values, window placements, nested Pos keys, numbered subkeys and
  // a UTF-8 file name. The serialized text is returned so SaveSettingsSeeds can derive its CR LF
  // and cut variants.
  const std::string r = kRegRoot;
  TRegStore s(file);
  TRegStore::TBatch batch(s);
  s.WriteRegValue(r, "Version", "2.0 (Build: 50)");
  s.WriteRegValue(r + "Defaults", "Sort", true);
  s.WriteRegValue(r + "Defaults", "Sizes", int32_t{1});
  s.WriteRegValue(r + "Defaults", "Last Library", "/home/user/cds.twl");
  s.WriteRegValue(r + "Defaults", "New Line", ";");
  s.WriteRegValue(r + "Confirm", "Confirm Delete file", false);
  s.WriteRegValue(r + "View", "View", int32_t{2});
  s.WritePlacement(r + "Pos\\frmMain", TPlacement{0, 1, -1, -1, -1, -1, 10, 20, 810, 620});
  s.WritePlacement(r + "Pos\\frmMain\\LV", TPlacement{0, 1, 0, 0, 0, 0, 0, 0, 400, 300});
  s.WriteRegValue(r + "Pos\\frmMain\\LV\\0", "Width", int32_t{200});
  // The literal is split so the hex escape ends at \xBC; written as one literal, the hex digits
  // "be" of "ber" would be read into the escape.
  s.WriteRegValue(r + "Recent\\0", "Filename", "/media/disk/Musik \xC3\xBC" "ber.twl");
  s.WriteRegValue(r + "Ext\\0", "Extension", ".mp3");
  s.WriteRegValue(r + "frmExport\\Fields\\0", "Checked", true);
  s.WriteRegValue(r + "frmMain", "LVSortIndex", int32_t{-1});
  return s.Serialize();
}

// Escapes in names and texts, values at the root, an empty key.
void SaveSettingsEscapes(const std::string& file) {
  // Cases: a value under the empty key, and a name with a quote and backslashes. Others are a
  // value with CR LF, quotes and a 0xFF byte, an empty name with an empty value, and a key written
  // and deleted in the same batch.
  TRegStore s(file);
  TRegStore::TBatch batch(s);
  s.WriteRegValue("", "at root", int32_t{7});
  s.WriteRegValue("\\Esc", "quote\"d \\ back", "line\r\nnext \"q\" \\ \xFF");
  s.WriteRegValue("\\Esc", "", "");
  s.WriteRegValue("\\Esc\\Empty\\Gone", "x", int32_t{1});
  s.DeleteRegKey("\\Esc\\Empty\\Gone");
}

// Binary mode keeps each "\r\n" as written, with no newline translation. trunc replaces an older
// seed.
void WriteText(const std::string& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The CR LF seed replaces each '\n' with "\r\n", so "a\nb\n" becomes "a\r\nb\r\n". The cut seed
// keeps the first half by integer division: 101 characters give 50.
void SaveSettingsSeeds(const std::string& dir) {
  const std::string text = SaveSettingsStore(dir + "typical.reg");
  SaveSettingsEscapes(dir + "escapes.reg");
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteText(dir + "crlf.reg", crlf);
  WriteText(dir + "cut.reg", text.substr(0, text.size() / 2));
}

// Import files start with the two bytes that choose the columns and the
// separator (see fuzz_import).
void SaveImportSeeds(const std::string& dir) {
  // The length argument is needed because the prefix holds a NUL byte. For fuzz_import, 0x0f
  // checks fields 0 to 3 and choice 0 picks "Comma" with the '"' qualifier. For tab.txt, 0x35
  // checks fields whose index mod 8 is 0, 2, 4 or 5, without the swap, and choice 1 picks "Tab".
  // The lines add quoted commas, empty fields, sizes with blanks, 3000000000 (beyond 32 bits) and
  // dates with and without a time.
  WriteText(dir + "comma.txt", std::string("\x0f\x00", 2) +
                                   "\"CD 1\",\"1234ABCD\",\"\\Music\\Rock\\\",\"a,b.txt\"\r\n"
                                   "CD2,,\\,x.txt\r\n\"CD 1\",,\\Music\\,A.TXT\r\n");
  WriteText(dir + "tab.txt", std::string("\x35\x01", 2) +
                                 "CD1\t\\Docs\\\tx.doc\t1 234 567\t05/20/98 23:36:03\n"
                                 "CD1\t\\Docs\\Old\\\ty.doc\t12\t05/20/98\nCD0\t\tz\t3000000000\t\n");
}

// One [Search] section with CR LF line ends, two date spellings and the size, column and option
// keys.
void SaveSearchSeeds(const std::string& dir) {
  WriteText(dir + "search.tws",
            "[Search]\r\nFile=abc\r\nType=mp3\r\nCat=Music\r\nComments=live\r\nDate1use=1\r\n"
            "Date1=2003-04-05\r\nDate2use=1\r\nDate2=05/20/98\r\nSizeUse=1\r\nSizeSign=1\r\nSizeRnd=2\r\n"
            "SizeVal=10\r\nLocation=Shelf\r\nAnywhere=rock\r\nCol Caption=c\r\nCol URL=u\r\n"
            "Col Comments=m\r\nOption Match Case=1\r\n");
}

}  // namespace

// Returns 2 on wrong usage and 1 on any std::exception from the directory or writers. Seeds
// written before the failure stay on disk.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
    return 2;
  }
  std::string dir = std::string(argv[1]) + "/fuzz_library/";
  try {
    std::filesystem::create_directories(dir);
    SaveGenerated(dir + "empty.twl", 0, 0, 0);
    SaveGenerated(dir + "one-volume.twl", 1, 3, 12);
    SaveGenerated(dir + "nested.twl", 2, 10, 30);
    SaveGenerated(dir + "wide.twl", 5, 25, 60);
    SaveVersion22(dir + "version22.twl");
    const std::string settings = std::string(argv[1]) + "/fuzz_settings/";
    std::filesystem::create_directories(settings);
    SaveSettingsSeeds(settings);
    const std::string import = std::string(argv[1]) + "/fuzz_import/";
    std::filesystem::create_directories(import);
    SaveImportSeeds(import);
    const std::string search = std::string(argv[1]) + "/fuzz_search/";
    std::filesystem::create_directories(search);
    SaveSearchSeeds(search);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
