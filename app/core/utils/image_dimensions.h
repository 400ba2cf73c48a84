#pragma once

// The pixel size of an image from its header bytes (PNG, GIF, JPEG, WebP),
// without decoding it.

#include <QByteArray>
#include <QSize>
#include <QString>

#include <optional>

namespace korvel {

// How much of a file the header parse reads.
inline constexpr qint64 kImageHeaderReadBytes = 512 * 1024;

// Width and height from the header of the given bytes; none when they are not
// a PNG, GIF, JPEG or WebP header that names its size.
std::optional<QSize> parseImageDimensions(const QByteArray& bytes);

// "W x H px" of the image file: its first 512 KiB parsed as above, else the
// size the platform's image reader finds in the header (it decodes nothing).
// None when neither knows it or the file cannot be read.
std::optional<QString> readImageDimensions(const QString& path);

}  // namespace korvel
