#pragma once

// The digest of a PNG picture's decoded pixels: the same for two files that
// show exactly the same pixels whatever bytes encode them (compression
// level, filters, extra chunks, a palette or not, an opaque alpha channel or
// none), different as soon as one sample differs. Every pixel is reduced to
// red, green, blue and alpha at the picture's own sample depth (8 or 16
// bits), so a picture and its 16-bit copy have different digests: a missed
// repeat, never a false one. Rows are decoded one at a time, so the memory
// taken stays small whatever the picture's size. Any thread.

#include <QString>

#include <optional>

namespace korvel {

// Pictures with more pixels than this are not decoded (about 8000 x 8000).
inline constexpr qint64 kMaxPixelDigestPixels = 64LL * 1000 * 1000;

// 64 lower-case hexadecimal digits, or none when the file is no readable
// PNG or has more than `maxPixels` pixels.
std::optional<QString> pngPixelDigest(const QString& path, qint64 maxPixels = kMaxPixelDigestPixels);

// The digest of a GIF's frames, in order: each frame's pixels as the
// animation shows it and how long it shows. Two GIFs that play the same are
// one picture; a GIF is never the same as a PNG of its first frame. None when
// the file is no readable GIF or its frames hold more than `maxPixels` pixels
// together.
std::optional<QString> gifFramesDigest(const QString& path, qint64 maxPixels = kMaxPixelDigestPixels);

// The digest of a picture the host kept off the clipboard: a PNG's pixels,
// the frames of a GIF and of the other formats this build draws (an
// animated WebP as a GIF). None for an SVG (a drawing, not pixels) and a
// format this build cannot draw: those are known by their bytes.
std::optional<QString> clipboardPicturePixelDigest(const QString& path);

}  // namespace korvel
