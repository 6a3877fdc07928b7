// The RAR lister (TRAR over our header reader) against the real archives of
// the libarchive test corpus, checked against libarchive's own listing, and
// against archives written here byte by byte for the cases the corpus lacks.
#include "core/archRAR.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "core/RarReader.h"
#include "tests/ByteWriter.h"
#include "tests/TempDirTest.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// The archives sit in a shared folder outside the source tree; the libarchive reference listing is
// in that folder and the RAR files in its rar subfolder.
const fs::path kFixtures = fs::path(__FILE__).parent_path() / ".." / ".." / "shared" / "fixtures" / "archives";
const fs::path kRarDir = kFixtures / "rar";

// Skips instead of failing when the corpus is absent; the trailing static_cast lets each use end
// with a semicolon like an ordinary statement.
#define REQUIRE_FIXTURES()                                                          \
  if (!fs::is_directory(kRarDir)) GTEST_SKIP() << "fixtures missing: " << kRarDir; \
  static_cast<void>(0)

// ---------------------------------------------------------------------------
// Writing archives

uint32_t Crc32(const std::string& s) {
  // The common reflected CRC-32 (polynomial 0xEDB88320, all-ones start, inverted result), one bit
  // at a time; 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the
  // polynomial is applied without a branch. RAR 5 headers store all 32 bits and RAR 4 headers the
  // low 16.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

using test::Le;
// Little-endian fields of two and four bytes, as the RAR headers store them.
std::string L16(uint64_t v) { return Le(v, 2); }
std::string L32(uint64_t v) { return Le(v, 4); }

constexpr uint32_t kDos = 0x3E7454C9;  // 2011-03-20 10:38:18
const std::string kMarker4("Rar!\x1A\x07\x00", 7);
const std::string kMarker5("Rar!\x1A\x07\x01\x00", 8);

// RAR 4 block: HEAD_CRC, HEAD_TYPE, HEAD_FLAGS, HEAD_SIZE, then the fields.
std::string Block4(uint8_t type, uint16_t flags, const std::string& fields) {
  // HEAD_SIZE counts the whole block header: the 2 CRC bytes, the type, 2 flag bytes and 2 size
  // bytes are the 7 added to the fields, so End4 is 7 bytes long. The CRC covers everything after
  // its own field, from the type through the fields.
  const std::string h = std::string(1, static_cast<char>(type)) + L16(flags) + L16(7 + fields.size()) + fields;
  return L16(Crc32(h) & 0xFFFF) + h;
}

std::string Main4(uint16_t flags = 0, const std::string& extra = {}) {
  // Six reserved bytes (two, then four) come before any extra bytes the caller passes, such as an
  // old-style comment block.
  return kMarker4 + Block4(0x73, flags, L16(0) + L32(0) + extra);
}
// End block with flag 0x4000; the old-naming volume test builds one with 0x4001 for a volume that
// has a successor.
std::string End4() { return Block4(0x7B, 0x4000, ""); }

// Defaults make a stored 3-byte member: method 0x30 lists as "store". The fixed CRC does not match
// "abc", yet members still list without error, while a comment with a wrong CRC is rejected.
struct TFile4 {
  std::string name;  // the stored name field
  std::string data = "abc";
  uint16_t flags = 0;
  uint64_t unpSize = 3;
  uint8_t host = 2;
  uint32_t attr = 0x20;
  uint8_t method = 0x30;
  uint32_t crc = 0x0ABCDEF0;
  uint8_t type = 0x74;
};

std::string File4(const TFile4& f) {
  // Flag 0x100 adds the high 32 bits of the packed and unpacked sizes after the attributes;
  // without it only the low 32 bits are written.
  const bool large = f.flags & 0x100;
  const uint64_t pack = f.data.size();
  // Byte 29 is the version field, which the listing reports as VersionMajor 2 and VersionMinor 9.
  std::string fields = L32(pack & 0xFFFFFFFF) + L32(f.unpSize & 0xFFFFFFFF) + std::string(1, static_cast<char>(f.host)) +
                       L32(f.crc) + L32(kDos) + std::string(1, 29) + std::string(1, static_cast<char>(f.method)) +
                       L16(f.name.size()) + L32(f.attr);
  if (large) fields += L32(pack >> 32) + L32(f.unpSize >> 32);
  fields += f.name;
  // Flag 0x8000 is always set, and the data follows the block outside its CRC.
  return Block4(f.type, static_cast<uint16_t>(f.flags | 0x8000), fields) + f.data;
}

// Variable-length integer: seven bits per byte, lowest first, with the top bit set on every byte
// but the last. 300 becomes 0xAC 0x02, and zero becomes a single 0x00 because the loop runs at
// least once.
std::string V(uint64_t v) {
  std::string s;
  do {
    uint8_t b = v & 0x7F;
    v >>= 7;
    if (v) b |= 0x80;
    s += static_cast<char>(b);
  } while (v);
  return s;
}

// RAR 5 header: CRC32, size, type, flags, [extra size], [data size], fields, extra.
std::string Block5(uint64_t type, uint64_t flags, const std::string& fields, const std::string& extra = {},
                   const std::string* data = nullptr) {
  // Flag 0x01 announces an extra area and 0x02 a data area; each puts its size varint before the
  // fields, extra first.
  if (!extra.empty()) flags |= 0x01;
  if (data) flags |= 0x02;
  std::string inner = V(type) + V(flags);
  if (!extra.empty()) inner += V(extra.size());
  if (data) inner += V(data->size());
  inner += fields + extra;
  // The size varint covers type through extra; the CRC covers the size varint and what it sizes,
  // and the data comes after both.
  const std::string sized = V(inner.size()) + inner;
  return L32(Crc32(sized)) + sized + (data ? *data : std::string());
}

// Main header of type 1 holding only the archive flags; End5 is type 5 holding only the end flags.
std::string Main5(uint64_t archiveFlags = 0) { return kMarker5 + Block5(1, 0, V(archiveFlags)); }
std::string End5(uint64_t endFlags = 0) { return Block5(5, 0, V(endFlags)); }

// fileFlags bits as File5 uses them: 0x02 adds a 32-bit mtime and 0x04 a CRC of the data; the
// directory test uses 0x01. Type 2 is a file header and 3 a service header such as CMT or ACL.
struct TFile5 {
  std::string name;
  std::string data = "abc";
  uint64_t unpSize = 3;
  uint64_t fileFlags = 0x04;  // CRC present
  uint64_t host = 0;
  uint64_t attr = 0x20;
  uint64_t compInfo = 0;
  uint32_t mtime = 0;
  std::string extra;
  uint64_t type = 2;
};

std::string File5(const TFile5& f) {
  // Field order: flags, unpacked size, attributes, optional mtime, optional CRC of the data,
  // compression info, host, then the name length and the name.
  std::string fields = V(f.fileFlags) + V(f.unpSize) + V(f.attr);
  if (f.fileFlags & 0x02) fields += L32(f.mtime);
  if (f.fileFlags & 0x04) fields += L32(Crc32(f.data));
  fields += V(f.compInfo) + V(f.host) + V(f.name.size()) + f.name;
  return Block5(f.type, 0, fields, f.extra, &f.data);
}

// An extra-area record: its size varint counts the type varint and the body.
std::string ExtraRecord(uint64_t type, const std::string& body) {
  const std::string inner = V(type) + body;
  return V(inner.size()) + inner;
}

// Written archives and volume sets go to the test's own temporary folder.
class RarFiles : public test::TTempDirTest {
 protected:
  // Writes into the test's temporary folder and returns the path; Folder() is that folder.
  std::string Archive(const std::string& name, const std::string& bytes) { return Write(bytes, name); }
  fs::path Folder() const { return dir_; }
};
class RarListing : public RarFiles {};
class RarVolumes : public RarFiles {};

// ---------------------------------------------------------------------------
// Listing

struct TRun {
  // Everything one List call saw, in the order the handlers fired.
  std::vector<TDFRARHeaderData> members;
  std::vector<std::pair<std::string, int>> errors;
  std::vector<int> statuses;
  std::vector<std::string> comments;
  std::vector<std::pair<std::string, int>> volumeRequests;
  // What ArchivComment() and CommentSize() return once the run is over.
  std::string archivComment;
  int commentSize = 0;

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& m : members) names.push_back(m.FileName);
    return names;
  }
  std::vector<std::string> ErrorKeys() const {
    std::vector<std::string> keys;
    for (const auto& e : errors) keys.push_back(e.first);
    return keys;
  }
};

// Runs a listing with recording handlers, then lets setup replace any of them or change the mode;
// setup runs after the defaults are set, so its handlers win. Every run, failed ones included,
// must report a status and end with RAR_AFTERCLOSE.
TRun List(const std::string& file, const std::function<void(TRAR&)>& setup = {}) {
  TRAR rar;
  TRun r;
  rar.FileName = file;
  rar.Mode = DFRAR_LIST;
  rar.OnFileProcessing = [&r](TRAR&, const TDFRARHeaderData& d, int status) {
    // In list mode each member is reported with status 0.
    EXPECT_EQ(status, 0);
    r.members.push_back(d);
  };
  rar.OnError = [&r](TRAR&, const std::string& key, int code) { r.errors.emplace_back(key, code); };
  rar.OnRarStatus = [&r](TRAR&, const std::string&, int status) { r.statuses.push_back(status); };
  rar.OnComment = [&r](TRAR&, const std::string& c) { r.comments.push_back(c); };
  if (setup) setup(rar);
  rar.Run();
  r.archivComment = rar.ArchivComment();
  r.commentSize = rar.CommentSize();
  EXPECT_FALSE(r.statuses.empty());
  if (!r.statuses.empty()) { EXPECT_EQ(r.statuses.back(), RAR_AFTERCLOSE) << file; }
  return r;
}

TDateParts Parts(TDateTime t) {
  TDateParts p;
  EXPECT_TRUE(TryDecodeDateTime(t, p));
  return p;
}

// Days from 1970-01-01 (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Shifts the year to start in March so the leap day falls last; an era is 400 years of 146097
  // days, and 719468 is the day number of 1970-01-01 counted from 0000-03-01. For 1970-01-01: y =
  // 1969, era 4, yoe 369, doy 306, doe 135080, and 4·146097 + 135080 − 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int64_t Seconds(const TDateParts& p) {
  return DaysFromCivil(p.year, p.month, p.day) * 86400 + p.hour * 3600 + p.minute * 60 + p.second;
}

int64_t Seconds(const std::string& text) {  // "YYYY-MM-DD HH:MM:SS"
  TDateParts p;
  // Fields the text lacks keep their TDateParts defaults.
  std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second);
  return Seconds(p);
}

// ---------------------------------------------------------------------------
// The fixtures against libarchive's listing

struct TRefRow {
  std::string name, type, mtime;
  uint64_t size = 0;
  bool encrypted = false;
};

// Reads the tab-separated reference: archive, name, type, size, mtime, encrypted flag. Blank and #
// lines, rows of fewer than six cells and rows whose name starts with #error are dropped; a
// missing file gives an empty map. Rows keep file order within each archive.
std::map<std::string, std::vector<TRefRow>> ReadReference() {
  std::map<std::string, std::vector<TRefRow>> rows;
  std::ifstream in(kFixtures / "rar-libarchive.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) f.push_back(cell);
    if (f.size() < 6 || f[1].starts_with("#error")) continue;
    rows[f[0]].push_back({f[1], f[2], f[4], std::stoull(f[3]), f[5] == "1"});
  }
  return rows;
}

// The catalogue's name for libarchive's: backslashes, and without the ";n"
// libarchive appends for a file-version record.
std::string CatalogName(std::string name) {
  // For example "dir/a.txt;2" becomes "dir\a.txt"; a ';' followed by nothing or by anything but
  // digits stays.
  std::replace(name.begin(), name.end(), '/', '\\');
  const size_t semi = name.rfind(';');
  if (semi != std::string::npos && semi + 1 < name.size() &&
      name.find_first_not_of("0123456789", semi + 1) == std::string::npos)
    name.erase(semi);
  return name;
}

bool IsRar4(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  // Reads up to 2 MiB so a marker behind a self-extractor stub is found; the byte after the six
  // marker bytes is 0 for RAR 4 and 1 for RAR 5, as kMarker4 and kMarker5 show.
  std::string head(2 * 1024 * 1024, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  const size_t at = head.find("Rar!\x1A\x07");
  return at != std::string::npos && at + 6 < head.size() && head[at + 6] == 0;
}

struct TFixtureCase {
  std::string file;
  // The error keys the run ends with, in order.
  std::vector<std::string> errors;
  // Compared member by member with libarchive's listing.
  bool compare;
  // Members listed when not compared.
  size_t members = 0;
};

// One entry per first volume in the corpus; entries with compare false are checked only by their
// error keys and member count.
const std::vector<TFixtureCase>& FixtureCases() {
  static const std::vector<TFixtureCase> cases = {
      {"test_read_format_rar.rar", {}, true},
      {"test_read_format_rar4_encrypted.rar", {}, true},
      {"test_read_format_rar4_encrypted_filenames.rar", {"txtRarMSG2", "txtRarMSG17"}, false, 0},
      {"test_read_format_rar5_block_size_is_too_small.rar", {"txtRarMSG5"}, false, 0},
      // A member continued in a volume that does not exist.
      {"test_read_format_rar5_bytes_remaining_underflow.rar", {"txtRarMSG8"}, true},
      {"test_read_format_rar5_compressed.rar", {}, true},
      {"test_read_format_rar5_dirdata.rar", {"txtRarMSG5"}, false, 0},
      {"test_read_format_rar5_encrypted.rar", {}, true},
      {"test_read_format_rar5_encrypted_filenames.rar", {"txtRarMSG2", "txtRarMSG17"}, false, 0},
      {"test_read_format_rar5_extra_field_version.rar", {}, true},
      {"test_read_format_rar5_fileattr.rar", {}, true},
      {"test_read_format_rar5_hardlink.rar", {}, true},
      {"test_read_format_rar5_main_block_extra_bytes.rar", {}, false, 1},
      {"test_read_format_rar5_multiarchive.part01.rar", {}, true},
      {"test_read_format_rar5_multiple_files.rar", {}, true},
      {"test_read_format_rar5_only_crypt_exfld.rar", {}, true},
      {"test_read_format_rar5_owner.rar", {}, true},
      {"test_read_format_rar5_owner_name_toolong.rar", {"txtRarMSG17"}, false, 1},
      {"test_read_format_rar5_sfx.exe", {}, true},
      {"test_read_format_rar5_skip_block_extra_bytes.rar", {}, false, 1},
      {"test_read_format_rar5_stored.rar", {}, true},
      {"test_read_format_rar5_stored_manyfiles.rar", {}, true},
      {"test_read_format_rar5_symlink.rar", {}, true},
      {"test_read_format_rar5_unicode.rar", {}, true},
      {"test_read_format_rar5_unsupported_exfld.rar", {}, true},
      {"test_read_format_rar5_win32.rar", {}, true},
      {"test_read_format_rar_compress_normal.rar", {}, true},
      {"test_read_format_rar_encryption_data.rar", {}, true},
      {"test_read_format_rar_encryption_header.rar", {"txtRarMSG2", "txtRarMSG17"}, false, 0},
      {"test_read_format_rar_endarc_huge.rar", {"txtRarMSG6"}, false, 0},
      // The member's data runs past the end of the file.
      {"test_read_format_rar_invalid1.rar", {"txtRarMSG5"}, true},
      {"test_read_format_rar_multivolume.part0001.rar", {}, true},
      {"test_read_format_rar_newsub_huge.rar", {"txtRarMSG6"}, false, 0},
      {"test_read_format_rar_noeof.rar", {}, true},
      {"test_read_format_rar_sfx.exe", {}, true},
      {"test_read_format_rar_subblock.rar", {}, true},
      {"test_read_format_rar_symlink_huge.rar", {"txtRarMSG6"}, false, 0},
      {"test_read_format_rar_unicode.rar", {}, true},
      {"test_read_format_rar_windows.rar", {}, true},
  };
  return cases;
}

// Members libarchive lists with size 0 (hard links) whose headers state the size.
const std::map<std::string, uint64_t> kStoredSizes = {
    {"hardlink.txt", 5},
    {"\xE2\x92\xBD\xE2\x93\x90\xE2\x93\xA1\xE2\x93\x93 \xE2\x93\x81\xE2\x93\x98\xE2\x93\x9D\xE2\x93\x9A.txt", 13},
};

// Names with .part are later volumes unless numbered 01 or 0001; later volumes are still listed
// but need no case of their own.
bool IsFirstVolume(const std::string& name) {
  return name.find(".part") == std::string::npos || name.find(".part01.") != std::string::npos ||
         name.find(".part0001.") != std::string::npos;
}

TEST(RarSharedFixtures, EveryArchiveInTheFolderIsListedAndInTheTable) {
  REQUIRE_FIXTURES();
  std::set<std::string> known;
  for (const auto& c : FixtureCases()) known.insert(c.file);
  for (const auto& entry : fs::directory_iterator(kRarDir)) {
    const std::string name = entry.path().filename().string();
    // Later volumes started on their own: no crash, a proper end.
    List(entry.path().string());
    if (IsFirstVolume(name)) { EXPECT_TRUE(known.count(name)) << name << " has no case"; }
  }
}

class RarSharedFixture : public ::testing::TestWithParam<TFixtureCase> {};

TEST_P(RarSharedFixture, ListsAsLibarchiveDoesWithinTheCatalogRules) {
  REQUIRE_FIXTURES();
  const TFixtureCase& c = GetParam();
  const std::string file = (kRarDir / c.file).string();
  ASSERT_TRUE(fs::exists(file)) << file;
  const TRun r = List(file);
  EXPECT_EQ(r.ErrorKeys(), c.errors);
  if (!c.compare) {
    EXPECT_EQ(r.members.size(), c.members);
    return;
  }

  // A member continued from an earlier volume is reported again by each
  // volume; libarchive's listing of the set names it once.
  std::vector<TDFRARHeaderData> ours;
  for (const auto& m : r.members)
    if (!m.ContinuedFromPrev) ours.push_back(m);
  std::vector<TRefRow> ref;
  const auto rows = ReadReference();
  std::set<std::string> seen;
  // A set is recognised by ".part0"; its reference rows come from every volume file with the same
  // text before ".part", and a name already taken from an earlier volume is skipped.
  const bool isSet = c.file.find(".part0") != std::string::npos;
  for (const auto& [refFile, list] : rows) {
    const bool sameSet = refFile == c.file || (isSet &&
                                               refFile.substr(0, refFile.find(".part")) ==
                                                   c.file.substr(0, c.file.find(".part")));
    if (!sameSet) continue;
    for (const auto& row : list)
      if (!isSet || seen.insert(row.name).second) ref.push_back(row);
  }
  // Counts must match before rows are compared by index, so members are expected in the
  // reference's order.
  ASSERT_EQ(ours.size(), ref.size()) << c.file;
  const bool dosTimes = IsRar4(file);
  for (size_t i = 0; i < ref.size(); ++i) {
    const TDFRARHeaderData& m = ours[i];
    const TRefRow& row = ref[i];
    SCOPED_TRACE(c.file + ": " + row.name);
    // libarchive could not convert some RAR 4 names at all.
    if (row.name != "(null)") { EXPECT_EQ(m.FileName, CatalogName(row.name)); }
    EXPECT_EQ(m.Directory, row.type == "d");
    if (row.type == "f") {
      const auto stored = kStoredSizes.find(row.name);
      // Names in kStoredSizes are compared with the size their headers state instead of
      // libarchive's 0.
      EXPECT_EQ(m.UnpackedSize, stored != kStoredSizes.end() ? stored->second : row.size);
    }
    if (row.type == "d") { EXPECT_EQ(m.UnpackedSize, 0u); }
    if (row.encrypted) { EXPECT_TRUE(m.Encrypted); }
    if (row.mtime != "-") {
      const int64_t diff = Seconds(row.mtime) - Seconds(Parts(m.FileTime));
      // DOS times keep even seconds; libarchive takes the exact time.
      if (dosTimes) {
        EXPECT_TRUE(diff == 0 || diff == 1) << row.mtime << " diff " << diff;
      } else {
        EXPECT_EQ(diff, 0) << row.mtime;
      }
    }
  }
}

// Names each test after the file minus its common prefix, with every character other than letters
// and digits turned into '_', the only characters test names allow.
INSTANTIATE_TEST_SUITE_P(Rar, RarSharedFixture, ::testing::ValuesIn(FixtureCases()),
                         [](const ::testing::TestParamInfo<TFixtureCase>& info) {
                           std::string n = info.param.file.substr(std::string("test_read_format_").size());
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

TEST(RarSharedFixtures, EncryptedDataMembersAreListedWithTheirFlag) {
  REQUIRE_FIXTURES();
  const TRun r4 = List((kRarDir / "test_read_format_rar4_encrypted.rar").string());
  const TRun r5 = List((kRarDir / "test_read_format_rar5_encrypted.rar").string());
  // In both formats b and d are encrypted and a and c are not; only the flag marks it, with no
  // error.
  for (const TRun* r : {&r4, &r5}) {
    ASSERT_EQ(r->Names(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt"}));
    EXPECT_TRUE(r->errors.empty());
    const std::vector<bool> encrypted = {false, true, false, true};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r->members[i].Encrypted, encrypted[i]) << i;
  }
}

TEST(RarSharedFixtures, EncryptedHeadersAskForThePasswordThenFail) {
  REQUIRE_FIXTURES();
  for (const char* name : {"test_read_format_rar_encryption_header.rar", "test_read_format_rar5_encrypted_filenames.rar"}) {
    int asked = 0;
    // The handler leaves the password empty, so the reader asks exactly once, reports
    // RAR_ONPASSWORD, and lists nothing: txtRarMSG2 with code 0, then txtRarMSG17 with code 12.
    const TRun r = List((kRarDir / name).string(), [&asked](TRAR& rar) {
      rar.OnPassword = [&asked](TRAR&, std::string&) { ++asked; };
    });
    EXPECT_EQ(asked, 1) << name;
    EXPECT_TRUE(r.members.empty());
    ASSERT_EQ(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0], (std::pair<std::string, int>{"txtRarMSG2", 0}));
    EXPECT_EQ(r.errors[1], (std::pair<std::string, int>{"txtRarMSG17", 12}));
    EXPECT_NE(std::find(r.statuses.begin(), r.statuses.end(), RAR_ONPASSWORD), r.statuses.end());
  }
}

TEST(RarSharedFixtures, AGivenPasswordIsNotMissingButTheHeadersStayUnreadable) {
  REQUIRE_FIXTURES();
  const TRun r = List((kRarDir / "test_read_format_rar_encryption_header.rar").string(),
                      [](TRAR& rar) { rar.OnPassword = [](TRAR&, std::string& p) { p = "secret"; }; });
  EXPECT_EQ(r.ErrorKeys(), std::vector<std::string>{"txtRarMSG17"});
  EXPECT_TRUE(r.members.empty());
}

TEST(RarSharedFixtures, MultiVolumeSetsReportEachVolumesPart) {
  REQUIRE_FIXTURES();
  const TRun r = List((kRarDir / "test_read_format_rar_multivolume.part0001.rar").string());
  ASSERT_GE(r.members.size(), 4u);
  const std::string big = "ppmd_lzss_conversion_test.txt";
  // The 241647978-byte member spans volumes 1 to 3 and is reported once per volume with that
  // volume's file name; it is continued from a previous volume after the first and on the next
  // before the last, and the final member comes from volume 4.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.members[i].FileName, big);
    EXPECT_EQ(r.members[i].UnpackedSize, 241647978u);
    EXPECT_EQ(fs::path(r.members[i].ArchiveName).filename(),
              "test_read_format_rar_multivolume.part000" + std::to_string(i + 1) + ".rar");
    EXPECT_EQ(r.members[i].ContinuedFromPrev, i > 0);
    EXPECT_EQ(r.members[i].ContinuedOnNext, i < 2);
  }
  EXPECT_EQ(fs::path(r.members.back().ArchiveName).filename(), "test_read_format_rar_multivolume.part0004.rar");
}

TEST(RarSharedFixtures, UnicodeNamesBecomeUtf8) {
  REQUIRE_FIXTURES();
  const TRun r = List((kRarDir / "test_read_format_rar_unicode.rar").string());
  // Six members, the fourth a directory; the first name's expected bytes are UTF-8 with backslash
  // separators.
  ASSERT_EQ(r.members.size(), 6u);
  EXPECT_EQ(r.members[0].FileName,
            "\xE8\xA1\xA8\xE3\x81\xA0\xE3\x82\x88\\\xE6\x96\xB0\xE3\x81\x97\xE3\x81\x84\xE3\x83\x95\xE3\x82\xA9"
            "\xE3\x83\xAB\xE3\x83\x80\\\xE6\x96\xB0\xE8\xA6\x8F\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 "
            "\xE3\x83\x89\xE3\x82\xAD\xE3\x83\xA5\xE3\x83\xA1\xE3\x83\xB3\xE3\x83\x88.txt");  // 表だよ\新しいフォルダ\新規テキスト ドキュメント.txt
  EXPECT_TRUE(r.members[3].Directory);
  const TRun r5 = List((kRarDir / "test_read_format_rar5_unicode.rar").string());
  ASSERT_FALSE(r5.members.empty());
  EXPECT_EQ(r5.members[0].FileName, "\xF0\x9F\x91\x8B\xF0\x9F\x8C\x8E.txt");  // 👋🌎.txt
}

TEST(RarSharedFixtures, WindowsAttributesAreMapped) {
  REQUIRE_FIXTURES();
  const TRun r = List((kRarDir / "test_read_format_rar5_fileattr.rar").string());
  ASSERT_EQ(r.members.size(), 8u);
  struct TWant {
    bool readOnly, hidden, system, directory;
  };
  const std::vector<TWant> want = {{true, false, false, false}, {false, true, false, false},
                                   {false, false, true, false}, {true, true, false, false},
                                   {true, false, false, true},  {false, true, false, true},
                                   {false, false, true, true},  {true, true, false, true}};
  // The eight members match the eight rows of want in order; WindowAll is expected exactly for
  // directories, and every member comes from a Windows host.
  for (size_t i = 0; i < want.size(); ++i) {
    const auto& m = r.members[i];
    SCOPED_TRACE(m.FileName);
    EXPECT_EQ(m.ReadOnly, want[i].readOnly);
    EXPECT_EQ(m.Hidden, want[i].hidden);
    EXPECT_EQ(m.System, want[i].system);
    EXPECT_EQ(m.Directory, want[i].directory);
    EXPECT_EQ(m.WindowAll, want[i].directory);
    EXPECT_EQ(m.HostOS, "Windows");
  }
}

TEST(RarSharedFixtures, SfxArchivesFindTheirMarker) {
  REQUIRE_FIXTURES();
  const TRun r = List((kRarDir / "test_read_format_rar_sfx.exe").string());
  // The nested member's name uses a backslash, and no error is raised for the stub before the
  // marker.
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"test.txt", "testshortcut.lnk", "testdir\\test.txt", "testdir",
                                                 "testemptydir"}));
  EXPECT_TRUE(r.errors.empty());
}

// ---------------------------------------------------------------------------
// Written archives

TEST_F(RarListing, MembersInArchiveOrderThenTheClose) {
  for (int format : {4, 5}) {
    std::string bytes = format == 4 ? Main4() : Main5();
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
      bytes += format == 4 ? File4({.name = name}) : File5({.name = name});
    bytes += format == 4 ? End4() : End5();
    const TRun r = List(Archive("three" + std::to_string(format) + ".rar", bytes));
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"one.txt", "two.txt", "three.txt"})) << format;
    EXPECT_TRUE(r.errors.empty());
    // A clean archive reports exactly these three statuses, in this order.
    EXPECT_EQ(r.statuses, (std::vector<int>{RAR_ONBEFOREOPEN, RAR_ONOPEN, RAR_AFTERCLOSE}));
    EXPECT_EQ(r.members[0].Method, "store");
    EXPECT_EQ(r.members[0].UnpackedSize, 3u);
    EXPECT_EQ(r.members[0].PackedSize, 3u);
  }
}

TEST_F(RarListing, StopProcessingEndsTheRun) {
  const std::string file =
      Archive("stop.rar", Main4() + File4({.name = "a"}) + File4({.name = "b"}) + End4());
  // Stopping in the first member's handler still closes the archive.
  const TRun r = List(file, [](TRAR& rar) {
    rar.OnFileProcessing = [](TRAR& self, const TDFRARHeaderData&, int) { self.StopProcessing = true; };
  });
  EXPECT_EQ(r.statuses.back(), RAR_AFTERCLOSE);
  TRAR rar;
  int seen = 0;
  rar.FileName = file;
  // Without List's recording this handler counts members itself: one per Run, since each run stops
  // after its first member.
  rar.OnFileProcessing = [&seen](TRAR& self, const TDFRARHeaderData&, int) {
    ++seen;
    self.StopProcessing = true;
  };
  rar.Run();
  EXPECT_EQ(seen, 1);
  rar.Run();  // a new run starts again
  EXPECT_EQ(seen, 2);
}

TEST_F(RarListing, ExtractModeIsRefused) {
  const std::string file = Archive("x.rar", Main4() + File4({.name = "a"}) + End4());
  // Only list mode is accepted: extract reports txtRarMSG9 with code 16 and lists nothing.
  const TRun r = List(file, [](TRAR& rar) { rar.Mode = DFRAR_EXTRACT; });
  EXPECT_TRUE(r.members.empty());
  EXPECT_EQ(r.errors, (std::vector<std::pair<std::string, int>>{{"txtRarMSG9", 16}}));
}

TEST_F(RarListing, SeparatorsBecomeBackslashesAndNamesStayWhole) {
  // Either stored separator comes out as a backslash, and the name is not split into folder and
  // file.
  for (const std::string stored : {"docs/a.txt", "docs\\a.txt"}) {
    const TRun r4 = List(Archive("n4.rar", Main4() + File4({.name = stored}) + End4()));
    const TRun r5 = List(Archive("n5.rar", Main5() + File5({.name = stored}) + End5()));
    EXPECT_EQ(r4.Names(), std::vector<std::string>{"docs\\a.txt"}) << stored;
    EXPECT_EQ(r5.Names(), std::vector<std::string>{"docs\\a.txt"}) << stored;
  }
}

// The RAR 3 Unicode name field: the 8-bit name, a zero, then the high byte
// and flag bytes each announcing four characters (2 bits each).
TEST_F(RarListing, EncodedUnicodeNamesAreDecoded) {
  struct TCase {
    std::string label;
    std::string field;
    std::string want;
  };
  // "Ä€b": U+00C4 as one byte (type 0), U+20AC as two bytes (type 2),
  // 'b' with the high byte 0 (type 1).
  const std::string explicitChars = std::string("A?b\0", 4) + std::string(1, '\0') +
                                    std::string(1, static_cast<char>(0x00 << 6 | 0x2 << 4 | 0x1 << 2)) + "\xC4" +
                                    "\xAC\x20" + "b";
  // "xyzz": a run of three characters copied from the 8-bit name (type 3,
  // length 1 + 2), then 'z' as one byte (type 0).
  const std::string copied = std::string("xyz\0", 4) + std::string(1, '\0') +
                             std::string(1, static_cast<char>(0x3 << 6 | 0x0 << 4)) + std::string(1, '\x01') +
                             "z";
  // The explicit case's flag byte is 0x24 (types 0, 2, 1 from the top bits down) and the zero
  // before it is the high byte that type 1 pairs with 'b'; type 2 stores the low byte 0xAC before
  // 0x20. The copied case's flag byte is 0xC0: type 3, then type 0.
  const std::vector<TCase> cases = {
      {"explicit", explicitChars, "\xC3\x84\xE2\x82\xAC" "b"},
      {"copied run", copied, "xyzz"},
      {"no zero: UTF-8", "\xC3\xA9t\xC3\xA9.txt", "\xC3\xA9t\xC3\xA9.txt"},
  };
  for (const auto& c : cases) {
    // Flag 0x200 marks the name field as the encoded Unicode form; a field with no zero byte is
    // read whole as UTF-8.
    const TRun r = List(Archive("u.rar", Main4() + File4({.name = c.field, .flags = 0x200}) + End4()));
    EXPECT_EQ(r.Names(), std::vector<std::string>{c.want}) << c.label;
  }
}

TEST_F(RarListing, UnixAndWindowsTimesGiveTheSameUtcFields) {
  constexpr uint64_t kUnix = 1614834367;  // 2021-03-04 05:06:07 UTC
  // A Windows time counts 100-nanosecond steps from 1601, which is 11644473600 seconds before the
  // Unix epoch.
  const uint64_t fileTime = (kUnix + 11644473600ull) * 10000000ull;
  const std::string unixTime = ExtraRecord(0x03, V(0x03) + L32(kUnix));
  const std::string unixNs = ExtraRecord(0x03, V(0x13) + L32(kUnix) + L32(250000000));
  const std::string winTime = ExtraRecord(0x03, V(0x02) + Le(fileTime, 8));
  // One instant given four ways: Unix seconds, Unix seconds plus 250000000 ns, a Windows time, and
  // the header mtime that fileFlags 0x06 (mtime plus CRC) enables.
  const TRun r = List(Archive("t.rar", Main5() + File5({.name = "u", .extra = unixTime}) +
                                             File5({.name = "n", .extra = unixNs}) +
                                             File5({.name = "w", .extra = winTime}) +
                                             File5({.name = "h", .fileFlags = 0x06, .mtime = kUnix}) + End5()));
  ASSERT_EQ(r.members.size(), 4u);
  for (const auto& m : r.members) {
    const TDateParts p = Parts(m.FileTime);
    EXPECT_EQ(std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
              std::vector<int>({2021, 3, 4, 5, 6, 7}))
        << m.FileName;
  }
  // Seconds-only Unix and Windows times give identical values, and the nanoseconds survive as 250
  // ms.
  EXPECT_EQ(r.members[0].FileTime, r.members[2].FileTime);
  EXPECT_EQ(Parts(r.members[1].FileTime).millisecond, 250);
}

TEST_F(RarListing, DosTimesAreTakenFieldByField) {
  const TRun r = List(Archive("d.rar", Main4() + File4({.name = "a"}) + End4()));
  ASSERT_EQ(r.members.size(), 1u);
  const TDateParts p = Parts(r.members[0].FileTime);
  EXPECT_EQ(std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
            std::vector<int>({2011, 3, 20, 10, 38, 18}));
}

TEST_F(RarListing, SizesBeyondFourGiBAreKeptWhole) {
  // 5 GiB + 7 needs more than 32 bits: RAR 4 carries the high half only with flag 0x100, RAR 5 in
  // the varint.
  constexpr uint64_t kBig = 5ull * 1024 * 1024 * 1024 + 7;
  const TRun r4 = List(Archive("l4.rar", Main4() + File4({.name = "big", .flags = 0x100, .unpSize = kBig}) + End4()));
  const TRun r5 = List(Archive("l5.rar", Main5() + File5({.name = "big", .unpSize = kBig}) + End5()));
  for (const TRun* r : {&r4, &r5}) {
    ASSERT_EQ(r->members.size(), 1u);
    EXPECT_EQ(r->members[0].UnpackedSize, kBig);
    EXPECT_EQ(r->members[0].PackedSize, 3u);
    EXPECT_TRUE(r->errors.empty());
  }
}

TEST_F(RarListing, StoredCommentsAreReadWithoutDisturbingTheListing) {
  const std::string text = "A comment\r\nline two";
  // The RAR 3 "CMT" subheader and the RAR 5 "CMT" service header.
  const std::string cmt4 = File4({.name = "CMT", .data = text, .unpSize = text.size(), .crc = Crc32(text), .type = 0x7A});
  const std::string cmt5 = File5({.name = "CMT", .data = text, .unpSize = text.size(), .type = 3});
  // The old comment inside the main header (flag 0x02).
  const std::string old = Block4(0x75, 0, L16(text.size()) + std::string(1, 15) + "\x30" +
                                              L16(Crc32(text) & 0xFFFF) + text);
  struct TCase {
    std::string label, bytes;
  };
  const std::vector<TCase> cases = {
      {"rar4 subheader", Main4() + cmt4 + File4({.name = "a"}) + File4({.name = "b"}) + End4()},
      {"rar4 old comment", Main4(0x02, old) + File4({.name = "a"}) + File4({.name = "b"}) + End4()},
      {"rar5 service", Main5() + cmt5 + File5({.name = "a"}) + File5({.name = "b"}) + End5()},
  };
  // In every form the text reaches OnComment once and also ArchivComment and CommentSize, and the
  // members on either side list normally.
  for (const auto& c : cases) {
    const TRun r = List(Archive("c.rar", c.bytes));
    SCOPED_TRACE(c.label);
    EXPECT_EQ(r.archivComment, text);
    EXPECT_EQ(r.commentSize, static_cast<int>(text.size()));
    EXPECT_EQ(r.comments, std::vector<std::string>{text});
    EXPECT_EQ(r.Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r.errors.empty());
  }
}

TEST_F(RarListing, CompressedAndDamagedCommentsAreNoComment) {
  const std::string text = "packed";
  struct TCase {
    std::string label, bytes;
    std::vector<std::string> errors;
  };
  // A compressed comment (method 0x33, or a nonzero RAR 5 compression info) is left unread without
  // error; a stored one with a wrong CRC gives txtRarMSG5, and the listing still goes on to a.
  const std::vector<TCase> cases = {
      {"compressed", Main4() + File4({.name = "CMT", .data = text, .unpSize = 20, .method = 0x33, .type = 0x7A}) +
                         File4({.name = "a"}) + End4(),
       {}},
      {"rar5 compressed", Main5() + File5({.name = "CMT", .data = text, .unpSize = 20, .compInfo = 3 << 7, .type = 3}) +
                              File5({.name = "a"}) + End5(),
       {}},
      {"bad crc", Main4() + File4({.name = "CMT", .data = text, .unpSize = text.size(), .crc = 1, .type = 0x7A}) +
                      File4({.name = "a"}) + End4(),
       {"txtRarMSG5"}},
  };
  for (const auto& c : cases) {
    const TRun r = List(Archive("c.rar", c.bytes));
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(r.archivComment.empty());
    EXPECT_TRUE(r.comments.empty());
    EXPECT_EQ(r.Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(r.ErrorKeys(), c.errors);
  }
}

TEST_F(RarListing, SubblocksAndServiceHeadersAreNeverMembers) {
  // An old 0x77 subblock with flag 0x8000: a 4-byte data size, two more header bytes, then four
  // data bytes that must be skipped.
  const std::string sub = Block4(0x77, 0x8000, L32(4) + "xx") + "data";
  const std::string acl5 = File5({.name = "ACL", .data = "acl!", .unpSize = 4, .type = 3});
  const std::string av = File4({.name = "STM", .data = "stream", .unpSize = 6, .type = 0x7A});
  // RAR 3 subheaders are skipped whatever their name, as are RAR 5 service headers such as ACL.
  const TRun r4 = List(Archive("s4.rar", Main4() + File4({.name = "a"}) + sub + av + File4({.name = "b"}) + End4()));
  const TRun r5 = List(Archive("s5.rar", Main5() + File5({.name = "a"}) + acl5 + File5({.name = "b"}) + End5()));
  for (const TRun* r : {&r4, &r5}) {
    EXPECT_EQ(r->Names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(r->errors.empty());
  }
}

TEST_F(RarListing, SfxStubsBeforeTheMarkerAreSkipped) {
  // The stub runs past 64 KiB and holds a marker prefix followed by junk, so the reader must keep
  // searching past a marker that does not start a valid archive.
  const std::string stub = "MZ" + std::string(70000, 'x') + "Rar!\x1A\x07" + "junk";  // a false marker first
  const TRun r4 = List(Archive("s4.exe", stub + Main4() + File4({.name = "a"}) + End4()));
  const TRun r5 = List(Archive("s5.exe", stub + Main5() + File5({.name = "a"}) + End5()));
  EXPECT_EQ(r4.Names(), std::vector<std::string>{"a"});
  EXPECT_EQ(r5.Names(), std::vector<std::string>{"a"});
}

TEST_F(RarListing, RecordFieldsFollowTheHeader) {
  // Member a uses flag 0x04 for encryption; host 3 is Unix, and mode 0100444 has no write bit, so
  // it is read-only; method 0x35 is "best". CRCs print in hex without leading zeros.
  const TRun r = List(Archive(
      "f.rar", Main4() + File4({.name = "a", .flags = 0x04 | 0x40, .host = 3, .attr = 0100444, .method = 0x35, .crc = 0x00ABC}) +
                   File4({.name = "b", .host = 0, .attr = 0x27, .method = 0x39, .crc = 0}) +
                   File4({.name = ".dot", .host = 9, .attr = 0x10, .method = 0x31}) + End4()));
  ASSERT_EQ(r.members.size(), 3u);
  const auto& a = r.members[0];
  EXPECT_TRUE(a.Encrypted);
  EXPECT_EQ(a.HostOS, "Unix");
  EXPECT_EQ(a.CRC, "ABC");
  EXPECT_EQ(a.Method, "best");
  EXPECT_EQ(a.VersionMajor, 2);
  EXPECT_EQ(a.VersionMinor, 9);
  EXPECT_EQ(a.Window, 2u << 16);  // dictionary code 2 (0x40 in the header)
  EXPECT_FALSE(a.WindowAll);
  EXPECT_TRUE(a.ReadOnly);
  EXPECT_FALSE(a.Directory);
  const auto& b = r.members[1];
  EXPECT_EQ(b.HostOS, "DOS");
  EXPECT_EQ(b.CRC, "0");
  // 0x39 has no method name and shows in decimal, 57.
  EXPECT_EQ(b.Method, "57");
  // DOS attribute 0x27 is read-only 1, hidden 2, system 4 and archive 0x20, which also rules out
  // Normal.
  EXPECT_TRUE(b.ReadOnly && b.Hidden && b.System && b.Archive);
  EXPECT_FALSE(b.Directory || b.Normal);
  const auto& c = r.members[2];
  // Host 9 is unknown and gives an empty name; 0x31 is "fastest", and attribute 0x10 marks a
  // directory for this non-Unix host.
  EXPECT_EQ(c.HostOS, "");
  EXPECT_EQ(c.Method, "fastest");
  EXPECT_TRUE(c.Directory);
}

TEST_F(RarListing, RarDirectoriesAreReportedWithTheirFlag) {
  // RAR 4 marks a directory with dictionary bits 0xE0 (0xE0 >> 5 = 7, hence Window 7 << 16) and
  // RAR 5 with fileFlags 0x01. Mode 040755 has the owner write bit, so neither is read-only.
  const TRun r4 = List(Archive("d4.rar", Main4() + File4({.name = "dir", .data = "", .flags = 0xE0, .unpSize = 0, .host = 3, .attr = 040755}) + End4()));
  const TRun r5 = List(Archive("d5.rar", Main5() + File5({.name = "dir", .data = "", .unpSize = 0, .fileFlags = 0x01, .host = 1, .attr = 040755}) + End5()));
  for (const TRun* r : {&r4, &r5}) {
    ASSERT_EQ(r->members.size(), 1u);
    EXPECT_TRUE(r->members[0].Directory);
    EXPECT_TRUE(r->members[0].WindowAll);
    EXPECT_EQ(r->members[0].Window, 7u << 16);
    EXPECT_EQ(r->members[0].HostOS, "Unix");
    EXPECT_FALSE(r->members[0].ReadOnly);
  }
}

// Damage after the first member: the run ends with the documented key and
// keeps what was read.
TEST_F(RarListing, DamagedArchivesKeepTheMembersReadBefore) {
  const std::string first4 = Main4() + File4({.name = "first"});
  const std::string second4 = File4({.name = "second"});
  const std::string first5 = Main5() + File5({.name = "first"});
  const std::string second5 = File5({.name = "second"});
  std::string badCrc4 = second4;
  // Flipping one bit of the stored CRC breaks only the check; the header's fields stay well
  // formed.
  badCrc4[0] ^= 1;
  std::string badCrc5 = second5;
  badCrc5[0] ^= 1;
  struct TCase {
    std::string label, bytes;
    std::vector<std::pair<std::string, int>> errors;
  };
  // Each broken second header ends the run with txtRarMSG17 code 12 after first is listed. The
  // hand-made header declares size 3, under the 7-byte minimum. A RAR 4 archive may end without an
  // end block and still be clean; a RAR 5 one may not.
  const std::vector<TCase> cases = {
      {"rar4 header crc", first4 + badCrc4 + End4(), {{"txtRarMSG17", 12}}},
      {"rar4 cut in a header", first4 + second4.substr(0, 20), {{"txtRarMSG17", 12}}},
      {"rar4 cut in the base", first4 + second4.substr(0, 4), {{"txtRarMSG17", 12}}},
      {"rar4 head size too small", first4 + std::string("\0\0\x74\0\0\x03\0", 7), {{"txtRarMSG17", 12}}},
      // Older writers left the end block out; RAR 5 always writes one.
      {"rar4 no end block", first4, {}},
      {"rar5 header crc", first5 + badCrc5 + End5(), {{"txtRarMSG17", 12}}},
      {"rar5 cut in a header", first5 + second5.substr(0, 9), {{"txtRarMSG17", 12}}},
      {"rar5 no end header", first5, {{"txtRarMSG17", 12}}},
  };
  for (const auto& c : cases) {
    const TRun r = List(Archive("bad.rar", c.bytes));
    SCOPED_TRACE(c.label);
    EXPECT_EQ(r.Names(), std::vector<std::string>{"first"});
    EXPECT_EQ(r.errors, c.errors);
  }
  // Data that runs past the end: the member is reported, then the skip fails.
  const std::string whole = Main4() + File4({.name = "first", .data = "abcdef"});
  // Cutting three of the six data bytes leaves the header whole: first is listed, then skipping
  // its data fails with txtRarMSG5.
  const TRun cut = List(Archive("cut.rar", whole.substr(0, whole.size() - 3)));
  EXPECT_EQ(cut.Names(), std::vector<std::string>{"first"});
  EXPECT_EQ(cut.errors, (std::vector<std::pair<std::string, int>>{{"txtRarMSG5", 12}}));
}

TEST_F(RarListing, WhatIsNoArchiveFailsTheOpen) {
  struct TCase {
    std::string label, bytes;
    std::vector<std::pair<std::string, int>> errors;
  };
  // Empty input, plain text and a bare marker give txtRarMSG6 code 13; an unknown format byte
  // after the marker gives txtRarMSG7 code 14; a RAR 5 main header whose stored CRC is zero gives
  // txtRarMSG5 code 12.
  const std::vector<TCase> cases = {
      {"empty", "", {{"txtRarMSG6", 13}}},
      {"text", "just some text", {{"txtRarMSG6", 13}}},
      {"marker only", kMarker4, {{"txtRarMSG6", 13}}},
      {"unknown version", std::string("Rar!\x1A\x07\x02\x00", 8) + std::string(30, '\0'), {{"txtRarMSG7", 14}}},
      {"rar5 main crc", kMarker5 + std::string("\0\0\0\0\x03\x01\0\0", 8), {{"txtRarMSG5", 12}}},
  };
  for (const auto& c : cases) {
    const TRun r = List(Archive("no.rar", c.bytes));
    SCOPED_TRACE(c.label);
    EXPECT_TRUE(r.members.empty());
    EXPECT_EQ(r.errors, c.errors);
  }
  // A path that does not exist and a folder both fail the open with txtRarMSG8 code 15.
  const TRun missing = List((Folder() / "missing.rar").string());
  EXPECT_EQ(missing.errors, (std::vector<std::pair<std::string, int>>{{"txtRarMSG8", 15}}));
  const TRun folder = List(Folder().string());
  EXPECT_EQ(folder.errors, (std::vector<std::pair<std::string, int>>{{"txtRarMSG8", 15}}));
}

// ---------------------------------------------------------------------------
// Volumes

TEST_F(RarVolumes, NextVolumeNames) {
  struct TCase {
    std::string name;
    bool newNumbering;
    std::string want;
  };
  // New numbering increments the digits after .part, keeping their width and widening only on
  // overflow (99 to 100); it keeps the name's case and turns .exe into .rar. Old numbering goes
  // .rar to .r00, up to .r99, then .s00; a .exe under old numbering, or a name without an
  // extension, has no next name.
  const std::vector<TCase> cases = {
      {"/a/set.part1.rar", true, "/a/set.part2.rar"},
      {"/a/set.part01.rar", true, "/a/set.part02.rar"},
      {"/a/set.part09.rar", true, "/a/set.part10.rar"},
      {"/a/set.part0001.rar", true, "/a/set.part0002.rar"},
      {"/a/set.part99.rar", true, "/a/set.part100.rar"},
      {"/a/SET.PART1.RAR", true, "/a/SET.PART2.RAR"},
      {"/a/set.part1.exe", true, "/a/set.part2.rar"},
      {"/a/set.rar", true, "/a/set.r00"},
      {"/a/set.part1.rar", false, "/a/set.part1.r00"},
      {"/a/set.rar", false, "/a/set.r00"},
      {"/a/set.r00", false, "/a/set.r01"},
      {"/a/set.r09", false, "/a/set.r10"},
      {"/a/set.r99", false, "/a/set.s00"},
      {"/a/set.exe", false, ""},
      {"/proc/self/fd/3", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rar::NextVolumeName(c.name, c.newNumbering), c.want) << c.name;
}

TEST_F(RarVolumes, OldNamingIsFollowed) {
  // Main header flag 0x01: a volume; the member continues (0x02) in set.r00.
  Archive("set.rar", Main4(0x01) + File4({.name = "big", .flags = 0x02, .unpSize = 6}) +
                           Block4(0x7B, 0x4001, ""));
  // The first volume's end block carries 0x4001 instead of End4's 0x4000; with it the run opens
  // set.r00, lists big again, then after.
  Archive("set.r00", Main4(0x01) + File4({.name = "big", .flags = 0x01, .unpSize = 6}) +
                           File4({.name = "after"}) + End4());
  std::vector<std::pair<std::string, int>> requests;
  const TRun r = List((Folder() / "set.rar").string(), [&requests](TRAR& rar) {
    rar.OnVolChange = [&requests](TRAR&, const std::string& name, int mode) {
      requests.emplace_back(name, mode);
      return true;
    };
  });
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"big", "big", "after"}));
  EXPECT_TRUE(r.errors.empty());
  EXPECT_TRUE(requests.empty());  // the next volume was there: nothing to ask
  EXPECT_EQ(fs::path(r.members[1].ArchiveName).filename(), "set.r00");
}

TEST_F(RarVolumes, SharedFilesAMissingNextVolumeEndsAfterThePresentOnes) {
  REQUIRE_FIXTURES();
  struct TCase {
    std::vector<std::string> copied;
    size_t members;
    std::string asked;
  };
  const std::vector<TCase> cases = {
      {{"test_read_format_rar_multivolume.part0001.rar", "test_read_format_rar_multivolume.part0002.rar"}, 2,
       "test_read_format_rar_multivolume.part0003.rar"},
      {{"test_read_format_rar5_multiarchive.part01.rar"}, 1, "test_read_format_rar5_multiarchive.part02.rar"},
  };
  int round = 0;
  for (const auto& c : cases) {
    for (bool withEvent : {false, true}) {
      // Each round copies the set into a folder of its own.
      const fs::path folder = Folder() / std::to_string(++round);
      fs::create_directories(folder);
      // Only the listed volumes are copied, so the next one in the set is missing.
      for (const auto& f : c.copied) fs::copy_file(kRarDir / f, folder / f);
      std::vector<std::pair<std::string, int>> requests;
      const TRun r = List((folder / c.copied[0]).string(), [&](TRAR& rar) {
        // Without OnVolChange the run stops at the missing volume by itself; with it, the handler
        // is asked once in RAR_VOL_ASK mode and returns false. Either way the run ends with
        // txtRarMSG8 code 15, after the present volumes' members, the last still marked as
        // continued.
        if (withEvent)
          rar.OnVolChange = [&requests](TRAR&, const std::string& name, int mode) {
            requests.emplace_back(name, mode);
            return false;
          };
      });
      SCOPED_TRACE(c.copied[0]);
      ASSERT_EQ(r.members.size(), c.members);
      EXPECT_TRUE(r.members.back().ContinuedOnNext);
      EXPECT_EQ(r.errors, (std::vector<std::pair<std::string, int>>{{"txtRarMSG8", 15}}));
      if (withEvent) {
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(fs::path(requests[0].first).filename(), c.asked);
        EXPECT_EQ(requests[0].second, rar::RAR_VOL_ASK);
      }
    }
  }
}

}  // namespace
}  // namespace tw
