#pragma once

// Pictures whose data stop early or go wrong part way, drawn as far as they
// decode: the image decoders give up on a PNG cut short or with a corrupt
// data chunk, on a WebP or a TIFF cut short, and on a BMP whose header does
// not fit its data, and show nothing. These readers keep every row decoded
// before the damage; the rest of the picture is left transparent. Pure
// functions, safe on worker threads.

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace korvel {

enum class PictureDamage {
  endsEarly,  // the data stop before the picture does
  corrupt,    // the data go wrong part way (a checksum or the compressed stream)
  badHeader,  // the header's sizes do not fit the data
};

struct PartlyDecodedPicture {
  QImage image;  // the picture at its own size, the damaged part transparent
  // What is wrong; none when the whole picture decoded after all.
  std::optional<PictureDamage> damage;
};

// A PNG drawn up to its damage; none when not a PNG, when no row decodes, or
// when the picture is larger than a preview decodes (its pixels would take
// more than 256 MB).
std::optional<PartlyDecodedPicture> decodeDamagedPng(QByteArrayView bytes);

// A still WebP (lossy or lossless) drawn up to where its data stop; none as
// above, and for an animation.
std::optional<PartlyDecodedPicture> decodeDamagedWebp(QByteArrayView bytes);

// A TIFF drawn up to where its data stop: decoded twice, the missing data
// read as zero bytes and as 0xFF bytes, and the rows both agree on kept
// (whatever the compression, rows past the data depend on the filler).
// None when not a TIFF, when its directory is missing or no row decodes.
std::optional<PartlyDecodedPicture> decodeDamagedTiff(QByteArrayView bytes);

// Whether TIFF bytes end before the directory that describes the picture
// (writers that put it after the pixels lose it first): nothing can be drawn.
bool tiffEndsBeforeItsDirectory(QByteArrayView bytes);

// An uncompressed BMP whose header's sizes do not fit its data (a file size
// or a pixel data size past its end, pixels said to start past the end) or
// whose rows end early, drawn from its dimensions and the pixels there are,
// missing rows left transparent; none for other files and for a BMP with
// nothing wrong.
std::optional<PartlyDecodedPicture> decodeDamagedBmp(QByteArrayView bytes);

// Whether GIF bytes end before their trailer: blocks and frames are walked
// by their sizes, so a picture cut inside a frame (which the decoder draws in
// part) is told. False for other formats and for a GIF garbled past telling.
bool gifEndsEarly(QByteArrayView bytes);

}  // namespace korvel
