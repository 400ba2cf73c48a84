#pragma once

// The pixel size of an image from its header bytes (PNG, GIF, JPEG, WebP),
// without decoding it, as it is shown: a picture stored on its side (its
// EXIF orientation turns it) gives its turned size. An icon of several
// sizes gives its largest.

#include <QByteArray>
#include <QSize>
#include <QString>

class QImageReader;

#include <optional>

namespace korvel {

// How much of a file the header parse reads.
inline constexpr qint64 kImageHeaderReadBytes = 512 * 1024;

// Width and height from the header of the given bytes; none when they are not
// a PNG, GIF, JPEG or WebP header that names its size.
std::optional<QSize> parseImageDimensions(const QByteArray& bytes);

// "W x H px" of the image file as shown: its first 512 KiB parsed as above,
// else the size the platform's image reader finds in the header (it decodes
// nothing), turned by the file's orientation. None when neither knows it or
// the file cannot be read.
std::optional<QString> readImageDimensions(const QString& path);

// For a file that holds one picture at several sizes (ICO, CUR, ICNS):
// moves `reader` to the largest (by area; the first of equals) and gives its
// size. Other files keep their reader where it is and give its size.
QSize selectLargestImage(QImageReader& reader);

}  // namespace korvel
