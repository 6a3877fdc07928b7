// Builds library files byte by byte, independently of the codec, so tests
// can check the codec against the format itself.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tw::test {

// Appends little-endian fields to the public bytes vector; each method returns *this, so a record
// is built as one chain and then written with Save.
class TByteWriter {
 public:
  // Negative values go through the unsigned cast, so they are written in two's complement.
  TByteWriter& Int32(int32_t v) { return Le(static_cast<uint32_t>(v), 4); }
  TByteWriter& Int64(int64_t v) { return Le(static_cast<uint64_t>(v), 8); }
  // Stores the raw 8-byte bit pattern of the double, least significant byte first.
  TByteWriter& Date(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    return Le(bits, 8);
  }
  TByteWriter& Byte(uint8_t b) {
    bytes.push_back(static_cast<char>(b));
    return *this;
  }
  // A 32-bit length followed by the raw bytes with no terminator: "ab" becomes 02 00 00 00 61 62.
  TByteWriter& Str(const std::string& s) {
    Int32(static_cast<int32_t>(s.size()));
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  TByteWriter& Header(const std::string& version, const std::string& comments, int32_t folders, int32_t collections,
                      const std::string& category, int32_t categories) {
    return Str(version).Str(comments).Int32(folders).Int32(collections).Str(category).Int32(categories);
  }
  TByteWriter& Folder(const std::string& name, double date, const std::string& category, const std::string& comments,
                      const std::string& location, int32_t level, int32_t isFolder, int32_t itemCount,
                      int32_t absIndex, const std::string& serial, const std::string& sourcePath) {
    return Str(name).Date(date).Str(category).Str(comments).Str(location).Int32(level).Int32(isFolder)
        .Int32(itemCount).Int32(absIndex).Str(serial).Str(sourcePath);
  }
  // A volume or folder with only a name, a level and its entry count.
  TByteWriter& Folder(const std::string& name, int32_t level, int32_t isFolder, int32_t itemCount, int32_t absIndex) {
    return Folder(name, 0, "", "", "", level, isFolder, itemCount, absIndex, "", "");
  }
  // The folder flag is a single byte, not a 32-bit integer; Entry23 is this record followed by one
  // more length-prefixed tags string.
  TByteWriter& Entry22(const std::string& name, double date, int64_t size, const std::string& category,
                       const std::string& comments, bool isFolder) {
    return Str(name).Date(date).Int64(size).Str(category).Str(comments).Byte(isFolder ? 1 : 0);
  }
  TByteWriter& Entry23(const std::string& name, double date, int64_t size, const std::string& category,
                       const std::string& comments, bool isFolder, const std::string& tags) {
    return Entry22(name, date, size, category, comments, isFolder).Str(tags);
  }
  TByteWriter& Col(const std::string& caption, int32_t kind, int32_t level, const std::string& memo,
                   const std::string& url, int32_t folderIndex, const std::string& path, int32_t imageIndex) {
    return Str(caption).Int32(kind).Int32(level).Str(memo).Str(url).Int32(folderIndex).Str(path).Int32(imageIndex);
  }

  // Binary and truncating, so writing again replaces the file instead of appending to it.
  void Save(const std::string& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  std::vector<char> bytes;

 private:
  // Takes the low n bytes of v, least significant first: Int32(-1) widens to 0xFFFFFFFF and
  // becomes four FF bytes.
  TByteWriter& Le(uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
};

// `v` as its `bytes` low bytes, least significant first: the integers of
// the media formats the tag readers take.
inline std::string Le(uint64_t v, int bytes) {
  std::string s(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) s[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
// Appends to s; bytes above the count are dropped, so Le(s, 300, 1) adds only 0x2C.
inline void Le(std::string& s, uint64_t v, int bytes) { s += Le(v, bytes); }
inline std::string Le32(uint32_t v) { return Le(v, 4); }
// The same, most significant first.
inline std::string Be(uint64_t v, int bytes) {
  // Be(0x0102, 2) gives the bytes 01 02, where Le gives 02 01.
  std::string s(static_cast<size_t>(bytes), '\0');
  for (int i = 0; i < bytes; ++i) s[static_cast<size_t>(bytes - 1 - i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}
inline void Be(std::string& s, uint64_t v, int bytes) { s += Be(v, bytes); }

std::string ReadFile(const std::string& file);

}  // namespace tw::test
