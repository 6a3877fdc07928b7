#include "exchange/DelimitedReader.h"

#include "base/TextUtils.h"

namespace tw {
namespace {

constexpr size_t kBlockSize = 1 << 20;
// No name, path or comment a library holds comes near it.
constexpr size_t kMaxQuoted = 1 << 20;

}  // namespace

TDelimitedReader::TDelimitedReader(TSource source, char delimiter, std::string_view qualifier)
    : source_(std::move(source)), delimiter_(delimiter) {
  const std::string q = Trim(qualifier);
  if (!q.empty()) quote_ = static_cast<unsigned char>(q.front());
}

TDelimitedReader::TDelimitedReader(std::string_view text, char delimiter, std::string_view qualifier)
    : TDelimitedReader(TSource(), delimiter, qualifier) {
  text_ = text;
  inMemory_ = true;
}

bool TDelimitedReader::Fill() {
  if (inMemory_) {
    // The whole text is one block, handed out once.
    if (buffer_) return false;
    buffer_ = text_.data();
    pos_ = 0;
    end_ = text_.size();
    return end_ > 0;
  }
  if (!source_) return false;
  block_.resize(kBlockSize);
  buffer_ = block_.data();
  pos_ = 0;
  end_ = source_(block_.data(), block_.size());
  if (end_ == 0) source_ = nullptr;
  return end_ > 0;
}

void TDelimitedReader::StripLooseQuote(std::string& field, bool loose) const {
  // As older exports meant it: the field's own closing qualifier.
  if (loose && !field.empty() && static_cast<unsigned char>(field.back()) == quote_) field.pop_back();
}

void TDelimitedReader::Unread(const std::string& text) {
  pushback_ = text + pushback_.substr(pushPos_);
  pushPos_ = 0;
  // Its lines are counted again as they are read again.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    --nextLine_;
  }
}

void TDelimitedReader::EndLine(int c) {
  if (c == '\r' && Peek() == '\n') Get();
  ++nextLine_;
}

bool TDelimitedReader::Next(std::vector<std::string>& fields) {
  size_t count = 0;
  blank_ = true;
  line_ = nextLine_;
  if (Peek() == kEnd) {
    fields.clear();
    return false;
  }
  for (;;) {
    if (count == fields.size()) fields.emplace_back();
    std::string& field = fields[count++];
    field.clear();
    bool quoted = false, loose = false;
    if (quote_ != kEnd && Peek() == quote_) {
      Get();
      quoted = true;
      blank_ = false;
      for (int c = Get();; c = Get()) {
        if (c == kEnd || field.size() > kMaxQuoted) {
          if (c != kEnd) field += static_cast<char>(c);
          if (field.find_first_of("\r\n") != std::string::npos) {
            Unread(field);
            field.clear();
            quoted = false;
          }
          break;
        }
        if (c == quote_) {
          const int next = Peek();
          if (next != quote_) {
            // A lone qualifier inside the field, as older exports wrote
            // them, is kept and ends the quoting: the rest of the field is
            // read as it stands, so one stray qualifier costs one line at most.
            loose = next != kEnd && next != '\r' && next != '\n' && next != static_cast<unsigned char>(delimiter_);
            if (loose) field += static_cast<char>(c);
            break;
          }
          Get();
        } else if (c == '\r' || c == '\n') {
          field += static_cast<char>(c);
          if (c == '\r' && Peek() == '\n') field += static_cast<char>(Get());
          ++nextLine_;
          continue;
        }
        field += static_cast<char>(c);
      }
    }
    // The rest of the field up to the separator or the line end, as it stands.
    for (;;) {
      const int c = Get();
      if (c == kEnd || c == '\r' || c == '\n') {
        if (c != kEnd) EndLine(c);
        StripLooseQuote(field, loose);
        // An empty last field is no field, unless it was quoted.
        if (field.empty() && !quoted) --count;
        fields.resize(count);
        return true;
      }
      if (c == static_cast<unsigned char>(delimiter_)) {
        StripLooseQuote(field, loose);
        break;
      }
      if (c != ' ' && c != '\t') blank_ = false;
      field += static_cast<char>(c);
    }
  }
}

}  // namespace tw
