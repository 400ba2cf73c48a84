#pragma once

// The reading part of the font pane, without the toolkit: where the file is,
// whether it is a format the pane renders (TrueType, OpenType), its size and
// its bytes, and the family name the pane registers it under. Blocking: call
// from a worker thread.

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvel::font_preview {

// Font files larger than this are not read.
inline constexpr qint64 kMaxFontBytes = 64LL * 1024 * 1024;

struct FontFileRead {
  std::optional<QString> errorMessage;
  std::optional<QString> fontPath;
  std::optional<qint64> fileSize;
  std::optional<QString> formatLabel;  // the upper-cased extension
  QByteArray bytes;                    // TrueType and OpenType files only
};

// "_korvel_font_" and a stable hash of the path in lower-case hexadecimal.
QString fontFamilyNameForPath(const QString& path);

// "1023 B", "2.0 KB", "5.0 MB": MB is the largest unit.
QString formatFontSize(qint64 bytes);

// The notice of a format that is not rendered.
QString unsupportedFormatMessage(const QString& extension);

// Finds and reads the file at `path` (already resolved from the payload).
FontFileRead readFontFile(const QString& path);

}  // namespace korvel::font_preview
