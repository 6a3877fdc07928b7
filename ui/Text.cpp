/*
 * Converts paths between bytes and widget text. QPath decodes UTF-8 one sequence at a time and
 * maps each byte that starts no valid sequence to U+DC00 plus the byte; SPath encodes the text
 * back and turns those marks into the raw bytes again.
 */
#include "ui/Text.h"

#include "base/Utf8.h"

namespace tw {

namespace {
constexpr char16_t kByteMark = 0xDC00;  // U+DC80..U+DCFF: the bytes 0x80..0xFF
}

QString QPath(const std::string& path) {
  QString text;
  text.reserve(static_cast<qsizetype>(path.size()));
  for (size_t i = 0; i < path.size();) {
    uint32_t cp;
    const size_t n = DecodeUtf8(path, i, cp);
    // n is 0 when no valid sequence starts at i; exactly one byte is consumed.
    if (n == 0) {
      text.append(QChar(static_cast<char16_t>(kByteMark + static_cast<unsigned char>(path[i]))));
      ++i;
      continue;
    }
    const char32_t ucs4 = cp;
    // fromUcs4 gives a surrogate pair for code points above U+FFFF.
    text.append(QString::fromUcs4(&ucs4, 1));
    i += n;
  }
  return text;
}

std::string SPath(const QString& text) {
  std::string path;
  path.reserve(static_cast<size_t>(text.size()));
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i].unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
      AppendUtf8(path, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
      ++i;
    } else if (unit >= kByteMark + 0x80 && unit <= kByteMark + 0xFF) {
      path += static_cast<char>(unit - kByteMark);
    } else {
      // Other lone surrogates become U+FFFD.
      AppendUtf8(path, QChar::isSurrogate(unit) ? 0xFFFD : unit);
    }
  }
  return path;
}

}  // namespace tw
