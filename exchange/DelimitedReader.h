// Delimited text as records of fields: the reading side of the export's
// quoting. A field that starts with the qualifier runs to the next
// lone qualifier; a doubled qualifier inside it is one qualifier, and
// separators and line breaks inside it belong to the field. A lone
// qualifier before anything but a separator or a line end is kept, and the
// rest of the field is read as it stands. Any other field runs to the
// next separator or line end as it stands. A record ends at CR LF, CR or LF
// outside a quoted field. A quoted field that reaches the end of the text
// or a megabyte without its closing qualifier is taken for a stray
// qualifier, and its text read again unquoted.
//
// Reads its source in blocks, so a file of any size costs one block of
// memory besides the record at hand. One reader per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TDelimitedReader {
 public:
  // Fills the buffer with up to n bytes; 0 at the end of the text. May throw.
  using TSource = std::function<size_t(char* buffer, size_t n)>;

  // `qualifier` is used trimmed, by its first character; an empty one means
  // no field is quoted. A delimiter of CR never splits: a record is a line.
  TDelimitedReader(TSource source, char delimiter, std::string_view qualifier);
  // Over a text in memory.
  TDelimitedReader(std::string_view text, char delimiter, std::string_view qualifier);

  // The fields of the next record; false at the end of the text. An empty
  // middle field gives an empty field, an empty last one none, unless quoted.
  bool Next(std::vector<std::string>& fields);
  // The line the last record started on, counted from 1.
  int64_t Line() const { return line_; }
  // Whether the last record held nothing but blanks and tabs.
  bool Blank() const { return blank_; }

 private:
  static constexpr int kEnd = -1;
  int Peek() {
    if (pushPos_ < pushback_.size()) return static_cast<unsigned char>(pushback_[pushPos_]);
    if (pos_ == end_ && !Fill()) return kEnd;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int Get() {
    const int c = Peek();
    if (pushPos_ < pushback_.size())
      ++pushPos_;
    else if (c != kEnd)
      ++pos_;
    return c;
  }
  // A quoted field that never closes (or grows beyond any name) began with
  // a stray qualifier: its text is read again as unquoted fields and lines.
  void Unread(const std::string& text);
  bool Fill();
  // Consumes the line end starting with `c` (already read); counts the line.
  void EndLine(int c);
  // A field whose quoting ended at a lone qualifier loses one final qualifier.
  void StripLooseQuote(std::string& field, bool loose) const;

  TSource source_;
  std::string_view text_;
  bool inMemory_ = false;
  std::vector<char> block_;
  const char* buffer_ = nullptr;
  size_t pos_ = 0, end_ = 0;
  char delimiter_;
  int quote_ = kEnd;
  std::string pushback_;
  size_t pushPos_ = 0;
  int64_t nextLine_ = 1;
  int64_t line_ = 0;
  bool blank_ = true;
};

}  // namespace tw
