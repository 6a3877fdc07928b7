// The FLAC reader against real files and against headers written here for the
// channel counts, sizes, long counts and damaged starts the real ones lack.
#include "tags/FLAC.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tags/TagClasses.h"
#include "tests/ByteWriter.h"
#include "tests/TempDirTest.h"

namespace tw {
namespace {

// Two levels up from this file's directory, then a shared fixture tree beside them. It relies on
// __FILE__ holding a path with directories, and the fixture tests skip when the result is not a
// directory.
const std::string kAudio =
    std::filesystem::path(__FILE__).parent_path().parent_path().string() + "/../shared/fixtures/audio/";

// "fLaC", the STREAMINFO block header and its 34 bytes, then `extra` bytes.
struct TFlacWriter {
  uint32_t rate = 44100;      // 20 bits
  unsigned channels = 2;      // 1..8
  unsigned bits = 16;         // 1..32
  uint64_t samples = 441000;  // 36 bits
  std::string magic = "fLaC";
  size_t extra = 16;
  // Metadata blocks after STREAMINFO (type, data); the last one is flagged.
  std::vector<std::pair<uint8_t, std::string>> blocks;

  // The signature takes bytes 0-3, the block header bytes 4-7 and STREAMINFO bytes 8-41, so the
  // rate starts at byte 18 and the sample count ends at byte 25. With no blocks and extra = 16 the
  // result is 58 bytes.
  std::string Bytes() const {
    std::string b = magic;
    // The 0x80 bit marks the last metadata block, so it is set only when no further blocks follow.
    // Type 0 is STREAMINFO and 0x000022 is its 34-byte length.
    b += blocks.empty() ? std::string("\x80\x00\x00\x22", 4)   // last block, STREAMINFO, 34 bytes
                        : std::string("\x00\x00\x00\x22", 4);
    b += std::string("\x10\x00\x10\x00", 4);  // block sizes 4096
    b += std::string(6, '\0');                // frame sizes unknown
    // The 20-bit rate is split 8/8/4 over bytes 18-20, and each char cast keeps the low eight bits
    // of its shift. For 44100 = 0xAC44 this gives 0x0A, then 0xAC4 cut to 0xC4, then the nibble 4.
    b += static_cast<char>(rate >> 12);
    b += static_cast<char>(rate >> 4);
    // Byte 20 packs the rate's low nibble, channels - 1 in three bits and the top bit of bits - 1.
    // Stereo 16-bit at 44100 gives 0x40 | 0x02 | 0 = 0x42. With 17 bits, bits - 1 = 16 sets that
    // top bit and leaves a zero nibble in the next byte.
    b += static_cast<char>((rate & 0x0F) << 4 | ((channels - 1) & 7) << 1 | ((bits - 1) >> 4 & 1));
    // The high nibble holds the low four bits of bits - 1 and the low nibble holds bits 35-32 of
    // the count. A count of 2^32 + 441000 therefore writes 1 here and 441000 in the next four
    // bytes.
    b += static_cast<char>(((bits - 1) & 0x0F) << 4 | (samples >> 32 & 0x0F));
    // Shifts of 24, 16, 8 and 0 write the low 32 bits of the count big-endian into bytes 22-25.
    for (int s = 24; s >= 0; s -= 8) b += static_cast<char>(samples >> s);
    b += std::string(16, '\x5A');  // MD5
    // Each further block is its type (with 0x80 on the last one), a 24-bit big-endian length, then
    // its data.
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto& [type, data] = blocks[i];
      b += static_cast<char>(type | (i + 1 == blocks.size() ? 0x80 : 0));
      for (int s = 16; s >= 0; s -= 8) b += static_cast<char>(data.size() >> s);
      b += data;
    }
    // With extra = 0 the file ends at the last metadata block, so bytes a test appends follow it
    // directly.
    return b + std::string(extra, '\0');
  }
};

using test::Le32;

// A Vorbis comment block: vendor, count, then "NAME=value" items.
std::string VorbisComments(const std::vector<std::string>& items) {
  // The vendor string is six bytes, hence the length 6. Each item is preceded by its own length
  // written through Le32.
  std::string b = Le32(6) + "vendor" + Le32(static_cast<uint32_t>(items.size()));
  for (const auto& item : items) b += Le32(static_cast<uint32_t>(item.size())) + item;
  return b;
}

// Pads with NULs, then cuts to exactly n bytes: ("Song", 30) gives "Song" and 26 NULs, and longer
// text loses its tail.
std::string Padded(const std::string& s, size_t n) { return (s + std::string(n, '\0')).substr(0, n); }

// An ID3v1.1 tag.
std::string ID3v1Tag(const std::string& title, const std::string& artist, uint8_t track, uint8_t genre) {
  // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes. The zero byte before the track marks the
  // v1.1 layout that carries a track number.
  return "TAG" + Padded(title, 30) + Padded(artist, 30) + Padded("Album", 30) + "1999" + Padded("", 28) +
         std::string(1, '\0') + static_cast<char>(track) + static_cast<char>(genre);
}

// An ID3v2.3 tag with one TIT2 frame.
std::string ID3v2Tag(const std::string& title) {
  // The leading byte is the text encoding, 0 for ISO-8859-1, and it counts toward the frame size.
  const std::string text = std::string(1, '\0') + title;
  // Frame ID, a four-byte size of which only the low byte is written, then two zero flag bytes.
  std::string frame = "TIT2" + std::string(3, '\0') + static_cast<char>(text.size()) + std::string(2, '\0') + text;
  // "ID3", version 3.0, no flags, then a size of seven bits per byte with only the last byte
  // written. The frame (11 bytes plus the title) must therefore stay under 128 bytes, which allows
  // a title of at most 116 bytes.
  return std::string("ID3\x03\x00\x00\x00\x00\x00", 9) + static_cast<char>(frame.size()) + frame;
}

class FLACTest : public test::TTempDirTest {
 protected:
  // Each file of a test under a number of its own.
  std::string Write(const std::string& bytes) { return TTempDirTest::Write(bytes, std::to_string(++written_) + ".flac"); }
  // Names run 1.flac, 2.flac and so on, so a loop over rows never overwrites an earlier row's
  // file. Each test gets a fresh fixture, so the count restarts at 0.
  int written_ = 0;
};

TEST_F(FLACTest, SharedFixtures) {
  if (!std::filesystem::is_directory(kAudio)) GTEST_SKIP() << "shared audio fixtures not found at " << kAudio;
  // Bytes 18-25 of all three: 0a c4 42 f0 then the count; no ID3 tags.
  const struct {
    const char* file;
    int64_t length;
    int64_t samples;
  } table[] = {
      {"silence-44-s.flac", 50904, 0x00027AC0},
      {"no-tags.flac", 4692, 0x00027AC0},
      {"variable-block.flac", 10240, 0x00B01678},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.file);
    TFLACfile flac;
    ASSERT_TRUE(flac.ReadFromFile(kAudio + row.file));
    EXPECT_EQ(flac.Channels, 2);
    EXPECT_EQ(flac.SampleRate, 44100u);
    EXPECT_EQ(flac.BitsPerSample, 16);
    EXPECT_EQ(flac.FileLength, row.length);
    EXPECT_EQ(flac.Samples, row.samples);
    EXPECT_TRUE(flac.IsValid());
    // Duration is Samples / SampleRate: 0x27AC0 = 162496 samples give 162496 / 44100 = 3.6847...
    // s.
    EXPECT_DOUBLE_EQ(flac.Duration(), static_cast<double>(row.samples) / 44100);
    EXPECT_FALSE(flac.ID3v1.Exists);
    EXPECT_FALSE(flac.ID3v2.Exists);
  }
}

TEST_F(FLACTest, SharedFileHandlerWritesFieldsInOrder) {
  if (!std::filesystem::is_directory(kAudio)) GTEST_SKIP() << "shared audio fixtures not found at " << kAudio;
  TTagInfo tags;
  // The whole vector is compared, so order matters: tag fields come first, then the stream fields.
  RunFLACHandler(kAudio + "silence-44-s.flac", tags);
  // The Vorbis comments as ffprobe lists them; of the two ARTIST items the
  // later one counts, as in Ogg files.
  const std::vector<std::string> expected = {"Artist=jzig", "Title=Silence", "Album=Quod Libet Test Data",
                                             "Year=2004", "Genre=Silence", "Track=2", "Channels=2",
                                             "SampleRateHZ=44100", "BitsPerSample=16", "Samples =162496",
                                             "DurationSec=3.68471655328798"};
  EXPECT_EQ(tags.Tags, expected);
}

TEST_F(FLACTest, HeaderCases) {
  // Every case copies the 10-second stereo default and changes only the fields it tests.
  const auto tenSeconds = TFlacWriter{};
  auto mono8 = tenSeconds;
  mono8.channels = 1, mono8.bits = 8, mono8.rate = 8000, mono8.samples = 4000;
  auto widest = tenSeconds;
  // Every field at its widest: the 20-bit rate 0xFFFFF = 1048575 and a count of 0xFFFFFFFF give a
  // duration of about 4096.004 s.
  widest.channels = 8, widest.bits = 32, widest.rate = 0xFFFFF, widest.samples = 0xFFFFFFFF;
  auto oddBits = tenSeconds;
  oddBits.bits = 17, oddBits.rate = 96000, oddBits.samples = 96000 * 3;
  auto long36 = tenSeconds;
  long36.samples = (uint64_t{1} << 32) + 441000;  // the top bits are dropped
  auto exact32 = tenSeconds;
  exact32.samples = uint64_t{1} << 32;  // modulo 2^32 is 0
  auto unknown = tenSeconds;
  unknown.samples = 0;
  auto noRate = tenSeconds;
  noRate.rate = 0;
  auto lower = tenSeconds;
  lower.magic = "flac";

  const struct {
    const char* name;
    TFlacWriter w;
    bool read;
    uint8_t channels;
    uint32_t rate;
    uint8_t bits;
    int64_t samples;
    bool valid;
    double duration;
  } table[] = {
      {"10 s stereo", tenSeconds, true, 2, 44100, 16, 441000, true, 10.0},
      {"mono 8-bit", mono8, true, 1, 8000, 8, 4000, true, 0.5},
      {"widest fields", widest, true, 8, 1048575, 32, 4294967295, true, 4294967295.0 / 1048575},
      {"bits across the byte border", oddBits, true, 2, 96000, 17, 288000, true, 3.0},
      {"36-bit count", long36, true, 2, 44100, 16, 441000, true, 10.0},
      {"count of 2^32", exact32, true, 2, 44100, 16, 0, false, 0.0},
      {"unknown length", unknown, true, 2, 44100, 16, 0, false, 0.0},
      {"rate 0", noRate, true, 2, 0, 16, 441000, false, 0.0},
      {"signature case matters", lower, false, 0, 0, 0, 0, false, 0.0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    const std::string bytes = row.w.Bytes();
    TFLACfile flac;
    // FileLength is checked even in rows where the read fails, so the size is taken even when the
    // signature is refused.
    EXPECT_EQ(flac.ReadFromFile(Write(bytes)), row.read);
    EXPECT_EQ(flac.FileLength, static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(flac.Channels, row.channels);
    EXPECT_EQ(flac.SampleRate, row.rate);
    EXPECT_EQ(flac.BitsPerSample, row.bits);
    EXPECT_EQ(flac.Samples, row.samples);
    // A zero count or a zero rate makes the file invalid, and the expected duration is then 0.0.
    EXPECT_EQ(flac.IsValid(), row.valid);
    EXPECT_DOUBLE_EQ(flac.Duration(), row.duration);
  }
}

TEST_F(FLACTest, ShortFilesReadMissingBytesAsZero) {
  // Each row reads a prefix of the default writer's 58 bytes. Any field whose bytes lie past the
  // end comes out as if those bytes were zero.
  const std::string full = TFlacWriter{}.Bytes();
  const struct {
    size_t length;
    bool read;
    uint8_t channels;
    uint32_t rate;
    uint8_t bits;
    int64_t samples;
  } table[] = {
      {0, false, 0, 0, 0, 0},
      {3, false, 0, 0, 0, 0},
      {4, true, 1, 0, 1, 0},                 // fields of zero bytes: count - 1 = 0
      {20, true, 1, 0xAC4 << 4, 1, 0},       // rate lacks its low nibble
      {24, true, 2, 44100, 16, 0x00060000},  // 441000 = 0x0006BAA8, two bytes in
      {41, true, 2, 44100, 16, 441000},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.length);
    TFLACfile flac;
    // Reading 0 or 3 bytes fails on the signature. From 4 bytes on the read succeeds, so a
    // truncated STREAMINFO is not an error.
    EXPECT_EQ(flac.ReadFromFile(Write(full.substr(0, row.length))), row.read);
    EXPECT_EQ(flac.FileLength, static_cast<int64_t>(row.length));
    EXPECT_EQ(flac.Channels, row.channels);
    EXPECT_EQ(flac.SampleRate, row.rate);
    EXPECT_EQ(flac.BitsPerSample, row.bits);
    EXPECT_EQ(flac.Samples, row.samples);
  }
}

TEST_F(FLACTest, HandlerCases) {
  const std::string stream = TFlacWriter{}.Bytes();
  auto unknown = TFlacWriter{};
  unknown.samples = 0;
  const std::vector<std::string> streamFields = {"Channels=2", "SampleRateHZ=44100", "BitsPerSample=16",
                                                 "Samples =441000", "DurationSec=10"};
  // Padding first, then the comments; names in any letter case.
  auto commented = TFlacWriter{};
  // Padding (type 1) comes before the comment block (type 4), so the reader has to step over a
  // block. "artist" is in lower case, and TRACKNUMBER also carries a total.
  commented.blocks = {{1, std::string(10, '\0')},
                      {4, VorbisComments({"artist=Vorbis band", "ALBUM=Vorbis album", "DATE=2010", "TRACKNUMBER=4/9",
                                          "GENRE=Jazz", "COMMENT=Live"})}};
  auto afterLast = TFlacWriter{};
  // STREAMINFO is then flagged last and the file ends there, so the comment block appended in that
  // row must be ignored.
  afterLast.extra = 0;
  // In the merge row, Vorbis values replace the ID3v1 values one field at a time: Title still
  // comes from ID3v1, and "4/9" yields Track=4.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } table[] = {
      {"stream only", stream, streamFields},
      {"ID3v1 at the end",
       stream + ID3v1Tag("Song", "Band", 7, 17),
       {"Artist=Band", "Title=Song", "Album=Album", "Year=1999", "Genre=Rock", "Track=7", "Channels=2",
        "SampleRateHZ=44100", "BitsPerSample=16", "Samples =441000", "DurationSec=10"}},
      {"unknown length stores no count or duration",
       unknown.Bytes(),
       {"Channels=2", "SampleRateHZ=44100", "BitsPerSample=16"}},
      {"Vorbis comments win over ID3v1", commented.Bytes() + ID3v1Tag("Song", "Band", 7, 17),
       {"Artist=Vorbis band", "Title=Song", "Album=Vorbis album", "Year=2010", "Genre=Jazz", "Track=4",
        "Comments=Live", "Channels=2", "SampleRateHZ=44100", "BitsPerSample=16", "Samples =441000",
        "DurationSec=10"}},
      {"a comment block after the last block is not one",
       afterLast.Bytes() + std::string("\x04\x00\x00\x13", 4) + VorbisComments({"TITLE=x"}), streamFields},
      {"ID3v2 in front hides the signature", ID3v2Tag("Song") + stream, {}},
      {"not FLAC, even with an ID3v1 tag", "OggS" + stream.substr(4) + ID3v1Tag("Song", "Band", 7, 17), {}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TTagInfo tags;
    // An empty expected vector means the handler adds no field at all, not even from an ID3v1 tag,
    // when the stream read fails.
    RunFLACHandler(Write(row.bytes), tags);
    EXPECT_EQ(tags.Tags, row.expected);
  }
}

TEST_F(FLACTest, TagReadersComeWithTheStream) {
  TFLACfile flac;
  ASSERT_TRUE(flac.ReadFromFile(Write(TFlacWriter{}.Bytes() + ID3v1Tag("Song", "Band", 3, 0))));
  EXPECT_TRUE(flac.ID3v1.Exists);
  EXPECT_EQ(flac.ID3v1.Title, "Song");
  EXPECT_EQ(flac.ID3v1.Track, 3);
  EXPECT_FALSE(flac.ID3v2.Exists);

  // The ID3v2 reader sees the tag even though the stream read fails.
  EXPECT_FALSE(flac.ReadFromFile(Write(ID3v2Tag("Front") + TFlacWriter{}.Bytes())));
  EXPECT_TRUE(flac.ID3v2.Exists);
  EXPECT_EQ(flac.ID3v2.Title, "Front");
  // Channels was 2 after the first read, so 0 here shows that each read resets the stream fields.
  EXPECT_EQ(flac.Channels, 0);
}

TEST_F(FLACTest, MissingAndIrregularFiles) {
  TFLACfile flac;
  ASSERT_TRUE(flac.ReadFromFile(Write(TFlacWriter{}.Bytes())));
  EXPECT_FALSE(flac.ReadFromFile("/nonexistent/file.flac"));
  EXPECT_EQ(flac.Channels, 0);  // reset before the failed read
  EXPECT_EQ(flac.FileLength, 0);
  EXPECT_FALSE(flac.ReadFromFile(std::filesystem::temp_directory_path().string()));

  const std::string fifo = Path("fifo.flac");
  // A FIFO has no writer here, so opening it for reading would wait. A prompt false result shows
  // it is refused without being read.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(flac.ReadFromFile(fifo));  // refused, never blocks
  TTagInfo tags;
  // The handler gets no fields from the FIFO either.
  RunFLACHandler(fifo, tags);
  EXPECT_TRUE(tags.Tags.empty());
}

}  // namespace
}  // namespace tw
