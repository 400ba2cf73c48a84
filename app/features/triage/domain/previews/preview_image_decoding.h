#pragma once

// Turns an image's bytes into the picture a preview shows: decoded (or, for
// an SVG drawing, rendered) straight to the size it is shown at, so a
// 20-megapixel photo never sits in memory at full size. Pure functions, safe
// on worker threads; a failure is a result with the decoder's words.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

namespace korvel {

struct DecodedPreviewImage {
  QImage image;      // null on failure
  QSize sourceSize;  // the picture's own size, when the decoder could tell
  QString error;     // the decoder's words on failure
  bool ok() const { return !image.isNull(); }
};

// Any format the image plugins read, told by content (a JPEG named .png still
// shows), with the file's orientation applied; shrunk to fit `bound`, never
// enlarged. Animated formats give their first frame.
DecodedPreviewImage decodePreviewImage(const QByteArray& bytes, QSize bound);

// An SVG drawing rendered to fit `bound` (shrunk or enlarged, aspect kept) on
// a transparent background.
DecodedPreviewImage renderPreviewSvg(const QByteArray& bytes, QSize bound);

// `size` scaled to fit inside `bound`, aspect kept; `enlarge` allows growing.
QSize fitPreviewSize(QSize size, QSize bound, bool enlarge);

}  // namespace korvel
