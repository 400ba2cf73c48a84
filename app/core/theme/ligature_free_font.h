#pragma once

// A copy of a font file that draws each character apart: the features a
// shaper applies by default to join characters into one glyph or to swap
// them by their neighbours ("calt", "clig", "liga": "->" as an arrow, "!="
// as a sign, "fi" as one glyph) are renamed, so they stay in the file but are
// no longer applied; everything else (kerning, marks, the joining and
// required ligatures of the scripts that need them) is left as it was. The
// copy carries a family name of its own, so it is registered beside the
// original without taking its place.
//
// Only the tags of the substitution table's feature list and the name table
// change; each renamed tag keeps its place in the sorted list.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace korvel {

// The copy of `fontFile` (a TrueType or OpenType file, not a collection)
// under `family`; none when the file has no such feature to rename or cannot
// be read as a font file.
std::optional<QByteArray> withoutDefaultLigatures(QByteArrayView fontFile, const QString& family);

}  // namespace korvel
