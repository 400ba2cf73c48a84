#pragma once

// The fingerprints by which the ingest recognises a repeated item besides its
// exact hash: a semantic fingerprint of a text's words, and a perceptual
// difference hash of an image.

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvel {

class ContentDeduplicator {
 public:
  // 64 hex digits from the text's 12 most frequent words and 8 most frequent
  // word trigrams, ignoring case, punctuation and spacing; the empty text when
  // the text has no word of 3 or more characters.
  static QString generateSemanticFingerprint(const QString& text);

  // The 64-bit difference hash of an encoded image as 16 hex digits: bit
  // 8 * y + x (bit 0 least significant) is set when pixel (x, y) of the image
  // drawn into 9 x 8 pixels is brighter than pixel (x + 1, y). None when the
  // image cannot be decoded.
  // A large image is decoded scaled down, in bounded memory.
  static std::optional<QString> computePerceptualHash(const QByteArray& encodedImage);
  // The same for the image file at `path`, read without loading it whole.
  static std::optional<QString> computePerceptualHashOfFile(const QString& path);

  // False for a hash without structure: all its bits equal, or within
  // `matchDistance` bits of that (flat colours, smooth gradients). Such
  // hashes match each other while the pictures differ, so they never count
  // as a perceptual match. A hash that does not parse has no structure.
  static bool hasStructure(const QString& hash, int matchDistance);

  // The number of differing bits of two perceptual hashes, 0 to 64; 64 when
  // their lengths differ. A hash that does not parse counts as 0.
  static int hammingDistance(const QString& a, const QString& b);
};

}  // namespace korvel
