// The WavPack reader against real files (all WavPack 4) and against blocks and
// RIFF files written here in both forms.
#include "tags/WAVPack.h"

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

// Two directory levels up from this source file, then ../shared/fixtures/audio/.
const std::string kAudio =
    std::filesystem::path(__FILE__).parent_path().parent_path().string() + "/../shared/fixtures/audio/";

using test::Le;

// The size is passed apart from the body, so a test can declare a size that disagrees with the
// bytes that follow.
std::string Chunk(const std::string& id, uint32_t size, const std::string& body) { return id + Le(size, 4) + body; }

// A "fmt " chunk of 16 bytes (or `size` when given, padded with zeros).
std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t size = 16, uint16_t tag = 1) {
  // The byte rate, for example 44100 * 2 * 16 / 8 = 176400. This is computed in 32 bits, so a rate
  // of 0x80000000 times 2 * 16 wraps to 0.
  const uint32_t bps = rate * channels * bits / 8;
  std::string body = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(bps, 4) + Le(channels * bits / 8, 2) + Le(bits, 2);
  // resize pads the body with zeros when size is above 16 and cuts it when size is below.
  body.resize(size, '\0');
  return Chunk("fmt ", size, body);
}

// The 36-byte "wvpk" block header followed by `payload` bytes.
std::string Block(uint32_t blockSize, uint16_t version, uint16_t flags, uint32_t samples, size_t payload = 64) {
  // The header is 4 + 4 + 2 + 1 + 1 + 2 + 2 + 4 + 16 = 36 bytes. The sample count sits at offset
  // 16, and the filler bytes 0x11 and payload bytes 0x22 keep the rest apart.
  return "wvpk" + Le(blockSize, 4) + Le(version, 2) + Le(16, 1) + Le(0, 1) + Le(flags, 2) + Le(0, 2) + Le(samples, 4) +
         std::string(16, '\x11') + std::string(payload, '\x22');
}

// A metadata item of a WavPack 4 block: id, size in 16-bit words, the data
// padded to even length (the odd-size bit says so).
std::string Item(uint8_t id, const std::string& data) {
  // For example, 3 data bytes are padded to 4, written with size byte 2, and the id is ORed with
  // 0x40.
  const bool odd = data.size() % 2;
  const std::string even = odd ? data + '\0' : data;
  return std::string(1, static_cast<char>(id | (odd ? 0x40 : 0))) + static_cast<char>(even.size() / 2) + even;
}

// A WavPack 4 block: the 32-byte header (flags: bytes per sample - 1 in bits
// 0-1, mono bit 2, shift in bits 13-17, rate index in bits 23-26), its items,
// then some audio bytes.
std::string Block4(uint32_t flags, uint32_t samples, const std::string& items = "", uint8_t samplesHigh = 0) {
  // The metadata items come first, followed by 64 audio bytes.
  const std::string body = items + std::string(64, '\x22');
  // The block size counts the bytes after the size field: 32 - 8 = 24 header bytes plus the body.
  // samplesHigh is the upper byte of a 40-bit total sample count. The count is written both as the
  // total and as the block's samples, with block index and CRC set to 0.
  return "wvpk" + Le(24 + body.size(), 4) + Le(0x410, 2) + Le(0, 1) + Le(samplesHigh, 1) + Le(samples, 4) +
         Le(0, 4) + Le(samples, 4) + Le(flags, 4) + Le(0, 4) + body;
}

// Places a rate index in bits 23-26. The rows below expect index 9 to give 44100 Hz, 10 to give
// 48000, 13 to give 96000 and 14 to give 192000.
constexpr uint32_t Rate(uint32_t index) { return index << 23; }

// The RIFF size counts "WAVE" plus the chunks.
std::string Riff(const std::string& chunks) { return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// Pads with zeros, then cuts, so the result is always exactly n bytes.
std::string Padded(const std::string& s, size_t n) { return (s + std::string(n, '\0')).substr(0, n); }

std::string ID3v1Tag(const std::string& title, const std::string& artist) {
  // 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes. The zero byte before the track number marks
  // the track field.
  return "TAG" + Padded(title, 30) + Padded(artist, 30) + Padded("", 30) + "2001" + Padded("", 28) +
         std::string(1, '\0') + "\x05" + "\x08";  // track 5, genre 8 "Jazz"
}

// An ID3v2.3 tag with one TIT2 frame: 10 + 10 + 1 + title bytes.
std::string ID3v2Tag(const std::string& title) {
  // A leading encoding byte of 0 comes before the title text.
  const std::string text = std::string(1, '\0') + title;
  // Frame id, a 4-byte big-endian size with only its last byte used, then two flag bytes. For
  // "Front" the frame is 10 + 6 = 16 bytes.
  std::string frame = "TIT2" + std::string(3, '\0') + static_cast<char>(text.size()) + std::string(2, '\0') + text;
  // "ID3", version 3.0, no flags, then a size whose last byte holds the frame length: 10 + 16 = 26
  // bytes for "Front".
  return std::string("ID3\x03\x00\x00\x00\x00\x00", 9) + static_cast<char>(frame.size()) + frame;
}

// An APE 2 footer without items: 32 bytes, Size 32.
std::string APEFooter() { return "APETAGEX" + Le(2000, 4) + Le(32, 4) + Le(0, 4) + Le(0, 4) + std::string(8, '\0'); }

// An APE 2 tag of one item and its footer.
std::string ApeTag(const std::string& key, const std::string& value) {
  // The item is the value length, flags 0, the key, a NUL, then the value.
  const std::string item = Le(value.size(), 4) + Le(0, 4) + key + '\0' + value;
  // The footer's size covers the item plus the 32-byte footer, with an item count of 1.
  return item + "APETAGEX" + Le(2000, 4) + Le(item.size() + 32, 4) + Le(1, 4) + Le(0, 4) + std::string(8, '\0');
}

class WAVPackTest : public test::TTempDirTest {
 protected:
  // Each file of a test under a number of its own.
  std::string Write(const std::string& bytes) { return TTempDirTest::Write(bytes, std::to_string(++written_) + ".wv"); }
  // The counter is pre-incremented, so the first file of a test is 1.wv.
  int written_ = 0;
};

// Skipped when the shared fixture directory is absent. The silence file's duration is its 162496
// samples divided by 44100.
TEST_F(WAVPackTest, SharedFixturesAreWavPack4) {
  if (!std::filesystem::is_directory(kAudio)) GTEST_SKIP() << "shared audio fixtures not found at " << kAudio;
  // All three start with "wvpk". silence-44-s.wv ends in an APE 2 tag whose
  // footer says 333; no_length.wv leaves its sample count unknown; dsd.wv is
  // DSD at four times its table rate. ffprobe: 44100 Hz 3.684717 s, 44100 Hz
  // no duration, 352800 Hz 0.01 s, all stereo.
  const struct {
    const char* file;
    int32_t version, rate, bits;
    double duration;
    bool ape;
    uint32_t apeSize;
  } table[] = {
      {"silence-44-s.wv", 0x403, 44100, 16, 162496.0 / 44100, true, 333},
      {"no_length.wv", 0x407, 44100, 16, 0, false, 0},
      {"dsd.wv", 0x410, 352800, 8, 0.01, false, 0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.file);
    TWAVPackfile wv;
    // A true result means the file was read. Whether its contents parsed is reported separately in
    // Valid.
    ASSERT_TRUE(wv.ReadFromFile(kAudio + row.file));
    EXPECT_TRUE(wv.Valid);
    EXPECT_EQ(wv.FileSize, static_cast<int64_t>(std::filesystem::file_size(kAudio + row.file)));
    EXPECT_EQ(wv.Version, row.version);
    EXPECT_EQ(wv.Channels, 2);
    EXPECT_EQ(wv.SampleRate, row.rate);
    EXPECT_EQ(wv.Bits, row.bits);
    EXPECT_NEAR(wv.Duration, row.duration, 1e-9);
    EXPECT_FALSE(wv.ID3v1.Exists);
    EXPECT_FALSE(wv.ID3v2.Exists);
    EXPECT_EQ(wv.APEtag.Exists, row.ape);
    EXPECT_EQ(wv.APEtag.Size, row.apeSize);
  }
  // The APE tag gives the texts as the APE handler would (its "Date" item is
  // no key of that handler).
  TTagInfo tags;
  RunWPAHandler(kAudio + "silence-44-s.wv", tags);
  EXPECT_EQ(tags.Tags, (std::vector<std::string>{"Artist=piman", "Title=Silence", "Album=Quod Libet Test Data",
                                                  "Genre=Silence", "Track=2", "Channels=2", "SampleRateHZ=44100",
                                                  "BitsPerSample=16", "DurationSec=3.68471655328798"}));
}

TEST_F(WAVPackTest, Block4Cases) {
  // An item with id 0x0D whose first byte is 6; the rows that carry it expect 6 channels.
  const std::string channelInfo = Item(0x0D, std::string("\x06\x3F\x00", 3));
  // The 0x80 bit in the id selects a three-byte size, here 2 words, so the reader must skip these
  // 4 bytes to reach channelInfo.
  const std::string largeItem = std::string("\xA1\x02\x00\x00", 4) + std::string(4, 'R');  // RIFF header, 2 words
  const struct {
    const char* name;
    std::string bytes;
    int32_t channels, rate, bits, formatTag;
    double duration;
  } table[] = {
      {"stereo 16-bit 44100 Hz", Block4(1 | Rate(9), 441000), 2, 44100, 16, 1, 10.0},
      {"mono 24-bit 48000 Hz", Block4(2 | 4 | Rate(10), 48000), 1, 48000, 24, 1, 1.0},
      {"20 bits in 3 bytes", Block4(2 | 4u << 13 | Rate(9), 44100), 2, 44100, 20, 1, 1.0},
      {"float samples", Block4(3 | 1u << 7 | Rate(13), 96000), 2, 96000, 32, 3, 1.0},
      {"unknown length", Block4(1 | Rate(9), 0xFFFFFFFF), 2, 44100, 16, 1, 0.0},
      {"40-bit count", Block4(1 | Rate(14), 0, "", 1), 2, 192000, 16, 1, 4294967296.0 / 192000},
      {"channel info item", Block4(1 | Rate(9), 44100, channelInfo), 6, 44100, 16, 1, 1.0},
      {"rate of its own item", Block4(1 | 4 | Rate(15), 7350, Item(0x27, Le(7350, 3))), 1, 7350, 16, 1, 1.0},
      {"large item skipped", Block4(1 | Rate(9), 44100, largeItem + channelInfo), 6, 44100, 16, 1, 1.0},
      {"DSD at four times the table rate", Block4(1u << 31 | Rate(12), 352800, Item(0x0E, std::string("\x02\x00", 2))),
       2, 352800, 8, 1, 1.0},
  };
  // Every row is built by Block4, so the version is always 0x410. The flag bits follow Block4's
  // comment: 1 means 2 bytes per sample, 2 means 3, and 3 means 4. A shift of 4 turns 24 bits into
  // 20, and 0xFFFFFFFF leaves the length unknown.
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TWAVPackfile wv;
    ASSERT_TRUE(wv.ReadFromFile(Write(row.bytes)));
    EXPECT_TRUE(wv.Valid);
    EXPECT_EQ(wv.Version, 0x410);
    EXPECT_EQ(wv.Channels, row.channels);
    EXPECT_EQ(wv.SampleRate, row.rate);
    EXPECT_EQ(wv.Bits, row.bits);
    EXPECT_EQ(wv.FormatTag, row.formatTag);
    EXPECT_DOUBLE_EQ(wv.Duration, row.duration);
    // The bit rate in kbit/s is file bytes * 8 / (duration * 1000), and 0 when there is no
    // duration.
    EXPECT_DOUBLE_EQ(wv.BitRate, row.duration > 0 ? row.bytes.size() * 8 / (row.duration * 1000) : 0.0);
  }
}

TEST_F(WAVPackTest, ChunkCases) {
  const std::string fmt = Fmt(2, 44100, 16);
  // The data chunk holds one 100-byte block (36 header bytes plus 64) whose header claims 992
  // bytes. The bit rate rows subtract those 992 bytes from the file size before dividing by
  // duration * 1000.
  const std::string stereo = Riff(fmt + Chunk("data", 100, Block(992, 3, 0, 441000)));
  const std::string id3v2 = ID3v2Tag("Front");  // 26 bytes
  // 32 APE footer bytes and 128 ID3v1 bytes. With the 26 ID3v2 bytes, they are taken off the size
  // in the tagged row.
  const std::string tail = APEFooter() + ID3v1Tag("Song", "Band");
  const std::string tagged = id3v2 + stereo + tail;
  // Zero samples with no "wvpk" block give version 0. The bit rate comes from the fmt byte rate,
  // and the duration from the bytes left after 36 are read: (176400 - 36) / 176400.
  const std::string pcm = Riff(fmt + Chunk("data", 176400, std::string(176400, '\0')));
  const std::string pcmMore =
      Riff(fmt + Chunk("data", 176400, std::string(176400, '\0')) + Chunk("LIST", 92, std::string(92, 'x')));
  // The chunk declares 176400 bytes but holds 100, so 100 - 36 = 64 bytes give the duration.
  const std::string cutPcm = Riff(fmt + Chunk("data", 176400, std::string(100, '\0')));
  // Fewer than 36 bytes remain, so the duration is 0.
  const std::string tinyPcm = Riff(fmt + Chunk("data", 176400, std::string(10, '\0')));
  const std::string fmt18 = Riff(Fmt(2, 44100, 16, 18) + Chunk("data", 100, Block(992, 3, 0, 441000)));
  // The 14-byte fmt chunk is skipped and the 16-byte one that follows is used: mono, 22050 Hz, 8
  // bits, with 22050 samples giving 1 s.
  const std::string shortFmt =
      Riff(Chunk("fmt ", 14, std::string(14, '\x7F')) + Fmt(1, 22050, 8) + Chunk("data", 100, Block(992, 2, 1, 22050)));
  // The reader must step over exactly 3 bytes, with no pad byte, to find fmt.
  const std::string oddJunk = Riff(Chunk("JUNK", 3, "abc") + fmt + Chunk("data", 100, Block(992, 3, 0, 441000)));
  // The data chunk before fmt is passed over. The later block's 88200 samples give 2 s.
  const std::string dataFirst = Riff(Chunk("data", 4, "wvpk") + fmt + Chunk("data", 100, Block(992, 3, 0, 88200)));
  // A chunk of size 0 ends the walk, and the file is not valid.
  const std::string zeroChunk = Riff(Chunk("JUNK", 0, "") + fmt + Chunk("data", 100, Block(992, 3, 0, 441000)));
  const std::string noData = Riff(fmt);
  // With a rate of 0, the row expects bit rate and duration 0 rather than a division by zero.
  // Flags 1 give one channel.
  const std::string rate0 = Riff(Fmt(2, 0, 16) + Chunk("data", 100, Block(992, 3, 1, 441000)));
  const std::string count0 = Riff(fmt + Chunk("data", 100, Block(992, 3, 0, 0)));
  // A block size of 0xFFFFFFFF is read as -1, so the bit rate row adds 1 to the file size instead
  // of subtracting.
  const std::string negBlock = Riff(fmt + Chunk("data", 100, Block(0xFFFFFFFF, 3, 0, 441000)));
  // The rate 2^31 is read as INT32_MIN, and Fmt's byte rate wraps to 0, so the expected bit rate
  // is 0.
  const std::string hugeRate = Riff(Fmt(2, 0x80000000u, 16) + Chunk("data", 100, Block(992, 3, 0, 441000)));
  // The 12-byte RIFF start, the 8-byte chunk header, and only 10 of the 16 fmt bytes.
  const std::string cutFmt = Riff(fmt).substr(0, 12 + 8 + 10);

  const double fullPcm = 1411.2;  // 176400 bytes per second / 125
  const struct {
    const char* name;
    std::string bytes;
    bool valid;
    int32_t version, channels, rate, bits;
    int64_t fileSize;
    double bitRate, duration;
  } table[] = {
      {"stereo block", stereo, true, 3, 2, 44100, 16, int64_t(stereo.size()),
       double(int64_t(stereo.size()) - 992) * 8 / 10000, 10.0},
      {"tags around the file", tagged, true, 3, 2, 44100, 16, int64_t(tagged.size()),
       double(int64_t(tagged.size()) - (128 + 26 + 32) - 992) * 8 / 10000, 10.0},
      // The bytes left are counted after the 36 read for a block header.
      {"PCM data ending the file", pcm, true, 0, 2, 44100, 16, int64_t(pcm.size()), fullPcm, 176364.0 / 176400},
      {"PCM data with a chunk after it", pcmMore, true, 0, 2, 44100, 16, int64_t(pcmMore.size()), fullPcm, 1.0},
      {"PCM data cut short", cutPcm, true, 0, 2, 44100, 16, int64_t(cutPcm.size()), fullPcm, 64.0 / 176400},
      {"PCM data shorter than a block header", tinyPcm, true, 0, 2, 44100, 16, int64_t(tinyPcm.size()), fullPcm, 0.0},
      {"fmt of 18 bytes misleads the walk", fmt18, true, 0, 2, 44100, 16, int64_t(fmt18.size()), fullPcm, 0.0},
      {"short fmt skipped, mono flag", shortFmt, true, 2, 1, 22050, 8, int64_t(shortFmt.size()),
       double(int64_t(shortFmt.size()) - 992) * 8 / 1000, 1.0},
      {"odd chunk size, no padding", oddJunk, true, 3, 2, 44100, 16, int64_t(oddJunk.size()),
       double(int64_t(oddJunk.size()) - 992) * 8 / 10000, 10.0},
      {"data before fmt is skipped", dataFirst, true, 3, 2, 44100, 16, int64_t(dataFirst.size()),
       double(int64_t(dataFirst.size()) - 992) * 8 / 2000, 2.0},
      {"chunk size 0 stops", zeroChunk, false, 0, 0, 0, 0, 0, 0.0, 0.0},
      {"no data chunk", noData, true, 0, 2, 44100, 16, int64_t(noData.size()), fullPcm, 0.0},
      {"rate 0", rate0, true, 3, 1, 0, 16, int64_t(rate0.size()), 0.0, 0.0},
      {"count 0", count0, true, 3, 2, 44100, 16, int64_t(count0.size()), fullPcm, 0.0},
      {"block size is signed", negBlock, true, 3, 2, 44100, 16, int64_t(negBlock.size()),
       double(int64_t(negBlock.size()) + 1) * 8 / 10000, 10.0},
      {"rate of 2^31 is negative", hugeRate, true, 3, 2, INT32_MIN, 16, int64_t(hugeRate.size()),
       double(uint32_t(0x80000000u * 4)) / 125, 0.0},
      {"fmt cut short", cutFmt, false, 0, 0, 0, 0, 0, 0.0, 0.0},
      {"RIFX", "RIFX" + stereo.substr(4), false, 0, 0, 0, 0, 0, 0.0, 0.0},
      {"not WAVE", stereo.substr(0, 8) + "AVI " + stereo.substr(12), false, 0, 0, 0, 0, 0, 0.0, 0.0},
      {"only the RIFF start", stereo.substr(0, 12), false, 0, 0, 0, 0, 0, 0.0, 0.0},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TWAVPackfile wv;
    // FormatTag is 1 only when the file is valid, and reads 0 after an invalid one.
    ASSERT_TRUE(wv.ReadFromFile(Write(row.bytes)));
    EXPECT_EQ(wv.Valid, row.valid);
    EXPECT_EQ(wv.Version, row.version);
    EXPECT_EQ(wv.Channels, row.channels);
    EXPECT_EQ(wv.SampleRate, row.rate);
    EXPECT_EQ(wv.Bits, row.bits);
    EXPECT_EQ(wv.FormatTag, row.valid ? 1 : 0);
    EXPECT_EQ(wv.FileSize, row.fileSize);
    EXPECT_DOUBLE_EQ(wv.BitRate, row.bitRate);
    EXPECT_DOUBLE_EQ(wv.Duration, row.duration);
  }
}

// All three tags around a RIFF-form file are found, with sizes 26 (ID3v2) and 32 (APE footer).
TEST_F(WAVPackTest, TagReadersAndTagSize) {
  const std::string bytes = ID3v2Tag("Front") + Riff(Fmt(2, 44100, 16) + Chunk("data", 100, Block(992, 3, 0, 441000))) +
                            APEFooter() + ID3v1Tag("Song", "Band");
  TWAVPackfile wv;
  ASSERT_TRUE(wv.ReadFromFile(Write(bytes)));
  EXPECT_TRUE(wv.ID3v2.Exists);
  EXPECT_EQ(wv.ID3v2.Size, 26);
  EXPECT_EQ(wv.ID3v2.Title, "Front");
  EXPECT_TRUE(wv.ID3v1.Exists);
  EXPECT_EQ(wv.ID3v1.Title, "Song");
  EXPECT_TRUE(wv.APEtag.Exists);
  EXPECT_EQ(wv.APEtag.Size, 32u);
  EXPECT_TRUE(wv.Valid);
}

// The handler writes the text fields first and the stream fields after them. An APE item in a
// WavPack 4 file replaces the matching ID3v1 value, and an 11-byte file gives no fields.
TEST_F(WAVPackTest, HandlerCases) {
  const std::string stereo = Riff(Fmt(2, 44100, 16) + Chunk("data", 100, Block(992, 3, 0, 441000)));
  const std::string v1 = ID3v1Tag("Song", "Band");
  const std::vector<std::string> v1Fields = {"Artist=Band", "Title=Song", "Year=2001", "Genre=Jazz", "Track=5"};
  const std::vector<std::string> streamFields = {"Channels=2", "SampleRateHZ=44100", "BitsPerSample=16",
                                                 "DurationSec=10"};
  std::vector<std::string> both = v1Fields;
  both.insert(both.end(), streamFields.begin(), streamFields.end());
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;
  } table[] = {
      {"stream only", stereo, streamFields},
      {"ID3v1 first; the ID3v2 title is not copied", ID3v2Tag("Front") + stereo + APEFooter() + v1, both},
      {"WavPack 4 with its ID3v1 values", Block4(1 | Rate(9), 441000) + v1, both},
      {"WavPack 4: the APE tag wins", Block4(1 | Rate(9), 441000) + ApeTag("Title", "Ape song") + v1,
       {"Artist=Band", "Title=Ape song", "Year=2001", "Genre=Jazz", "Track=5", "Channels=2", "SampleRateHZ=44100",
        "BitsPerSample=16", "DurationSec=10"}},
      {"too short", stereo.substr(0, 11), {}},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    TTagInfo tags;
    RunWPAHandler(Write(row.bytes), tags);
    EXPECT_EQ(tags.Tags, row.expected);
  }
}

// Files shorter than the 12-byte RIFF start, empty files, missing paths and directories all return
// false. A file that is only an ID3v2 tag fails too, but still reports its tag.
TEST_F(WAVPackTest, ShortMissingAndIrregularFiles) {
  const std::string stereo = Riff(Fmt(2, 44100, 16) + Chunk("data", 100, Block(992, 3, 0, 441000)));
  TWAVPackfile wv;
  ASSERT_TRUE(wv.ReadFromFile(Write(stereo)));
  EXPECT_FALSE(wv.ReadFromFile(Write(stereo.substr(0, 11))));
  EXPECT_FALSE(wv.ReadFromFile(Write("")));
  EXPECT_FALSE(wv.ReadFromFile("/nonexistent/file.wv"));
  EXPECT_FALSE(wv.Valid);  // reset before the failed read
  EXPECT_EQ(wv.Duration, 0.0);
  EXPECT_FALSE(wv.ReadFromFile(std::filesystem::temp_directory_path().string()));
  // An ID3v2 tag that fills the file leaves nothing of the RIFF start.
  EXPECT_FALSE(wv.ReadFromFile(Write(ID3v2Tag("Front"))));
  EXPECT_TRUE(wv.ID3v2.Exists);

  // Opening a FIFO for reading with no writer would block, so the reader must refuse it before
  // reading. The handler then writes no fields.
  const std::string fifo = Path("fifo.wv");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(wv.ReadFromFile(fifo));  // refused, never blocks
  TTagInfo tags;
  RunWPAHandler(fifo, tags);
  EXPECT_TRUE(tags.Tags.empty());
}

}  // namespace
}  // namespace tw
