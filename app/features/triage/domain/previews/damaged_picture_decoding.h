#pragma once

// Pictures whose data stop early or go wrong part way, drawn as far as they
// decode: the image decoders give up on a PNG cut short or with a corrupt
// data chunk, and on a WebP cut short, and show nothing. These readers keep
// every row decoded before the damage; the rest of the picture is left
// transparent. Pure functions, safe on worker threads.

#include <QByteArrayView>
#include <QImage>

#include <optional>

namespace korvel {

enum class PictureDamage {
  endsEarly,  // the data stop before the picture does
  corrupt,    // the data go wrong part way (a checksum or the compressed stream)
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

// Whether GIF bytes end before their trailer: blocks and frames are walked
// by their sizes, so a picture cut inside a frame (which the decoder draws in
// part) is told. False for other formats and for a GIF garbled past telling.
bool gifEndsEarly(QByteArrayView bytes);

}  // namespace korvel
