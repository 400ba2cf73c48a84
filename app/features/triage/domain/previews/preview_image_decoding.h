#pragma once

// Turns an image's bytes into the picture a preview shows: decoded (or, for
// an SVG drawing, rendered) straight to the size it is shown at, so a
// 20-megapixel photo never sits in memory at full size. Pure functions, safe
// on worker threads; a failure is a result with the decoder's words.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>

namespace korvel {

struct DecodedPreviewImage {
  QImage image;      // null on failure
  QSize sourceSize;  // the picture's own size, when the decoder could tell
  QString error;     // the decoder's words on failure
  QString damage;    // for a picture drawn in part: what is wrong with its data
  bool ok() const { return !image.isNull(); }
};

// Any format the image plugins read, told by content (a JPEG named .png still
// shows), with the file's orientation applied; shrunk to fit `bound`, never
// enlarged. Animated formats give their first frame; an icon of several
// sizes gives its largest. A JPEG, PNG, GIF, WebP or TIFF whose data end
// before the picture does, a PNG whose data go wrong part way, or a BMP
// whose header does not fit its data, is drawn as far as it decodes, and
// `damage` says so; a damaged picture of which nothing can be drawn fails
// with `damage` saying why.
DecodedPreviewImage decodePreviewImage(const QByteArray& bytes, QSize bound);

// Whether JPEG, PNG, GIF or WebP bytes end before their picture does: a JPEG
// without the end marker after its scan data, a PNG without its closing
// chunk, a GIF without its trailer, a WebP shorter than its container says.
// False for other formats.
bool previewImageEndsEarly(QByteArrayView bytes);

inline constexpr const char* kDamagedPictureText =
    "This picture is damaged: its data end early, so only part of it could be drawn.";
inline constexpr const char* kCorruptPictureText =
    "This picture is damaged: part of its data is corrupt, so it may be drawn only in part.";
inline constexpr const char* kBadHeaderPictureText =
    "This picture is damaged: its header does not fit its data, so it is drawn from what the data hold.";
inline constexpr const char* kLostDescriptionPictureText =
    "This picture is damaged: its data end before the part that says how to draw it, so none of it can be drawn.";

// An SVG drawing rendered to fit `bound` (shrunk or enlarged, aspect kept) on
// a transparent background.
DecodedPreviewImage renderPreviewSvg(const QByteArray& bytes, QSize bound);

// `size` scaled to fit inside `bound`, aspect kept; `enlarge` allows growing.
QSize fitPreviewSize(QSize size, QSize bound, bool enlarge);

}  // namespace korvel
