#pragma once

// What makes a copy the repeat of a stored clip, and nothing else does.
// - A text or a link is its payload byte for byte: the content hash is the
//   SHA-256 of the payload as copied, so blanks, a fragment or the order of a
//   query make another clip.
// - A file is its path and its bytes: the same bytes under two paths are two
//   clips, the same path with other bytes another clip again.
// - A picture the clipboard gave is its decoded pixels: copied again in
//   other bytes (re-encoded by the program it came from) it is the same
//   clip; one pixel changed, and it is another.
// Likeness (a near duplicate, the same fingerprint, a similar picture) is
// never a repeat; it is kept as a relation of the new clip.
//
// Libraries of earlier versions stored a file or a clipboard picture under
// the hash of its bytes alone. Such a clip is still recognised: under that
// hash it is the repeat of a copy with the same path, or, for a clipboard
// picture, of another clipboard picture (the same bytes show the same
// pixels). Their texts and links were stored trimmed or normalised under
// the hash of what was stored, so a copy byte-identical to the stored payload
// is their repeat, anything else a new clip.
//
// A deleted clip is no reason to refuse a later copy: its repeat brings it
// back to the history.

#include <QString>

#include <optional>

#include "core/database/korvel_tables.g.h"

namespace korvel {

class DatabaseConnection;

// A file's content hash is `fileContentHash` (core/utils/hash_util.h).
// The content hash of a clipboard picture: by its pixels when they could be
// read (`pixelDigest`), else by its bytes, in a form no file clip shares.
QString clipboardPictureContentHash(const std::optional<QString>& pixelDigest, const QString& bytesHash);

struct RepeatQuery {
  QString contentHash;
  // The hash of the bytes alone, for the clips of earlier versions (files and pictures only).
  std::optional<QString> bytesHash;
  QString payload;
  bool clipboardPicture = false;
};

// Database thread. The stored clip that `query` repeats, archived ones included.
std::optional<ClipEvent> findRepeatedClip(DatabaseConnection& c, const RepeatQuery& query);
// Database thread. Moves the clip to the top (its time becomes now) and
// brings it back when it was deleted.
void reuseRepeatedClip(DatabaseConnection& c, const ClipEvent& clip);

}  // namespace korvel
