// Core texts and paths as Qt sees them, and the fonts the fixed layouts use.
#pragma once

#include <QFont>
#include <QString>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/path_text.h"

namespace quenda {

// Core texts and Qt texts are both UTF-16: one copy, no conversion.
inline QString ToQString(std::u16string_view text) {
  if (text.empty()) return QString();
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}
inline std::u16string ToU16(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<std::size_t>(text.size()));
}
inline std::filesystem::path ToPath(const QString& text) {
  return TextToPath(ToU16(text));
}

// Pixel sizes rather than points: the places of the controls are fixed in
// pixels, so the texts must keep the size they were placed for.
inline QFont PixelFont(const char* family, int pixels) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(pixels);
  return font;
}

}  // namespace quenda
