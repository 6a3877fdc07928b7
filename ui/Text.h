// Texts between the catalog (UTF-8 byte strings) and the widgets.
#pragma once

#include <QString>
#include <string>

namespace tw {

inline QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string S(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Paths of the file system are bytes that need not be UTF-8. In a widget
// each byte that is no UTF-8 stands as a character of its own (U+DC80 plus
// the byte, a lone surrogate that no decoded name holds), so that the path
// the widget gives back names the same file; Q and S would turn such bytes
// into U+FFFD and lose them.
QString QPath(const std::string& path);
std::string SPath(const QString& text);

}  // namespace tw
