#pragma once

// Counting and cutting text by user-perceived characters (grapheme clusters),
// for the places that limit a text by characters rather than by UTF-16 units.
// A cut never splits a character, so an emoji or an accented letter made of
// several code points stays whole.

#include <QString>

namespace korvel {

// The number of user-perceived characters in `text`.
qsizetype userCharacterCount(const QString& text);

// The first `count` user-perceived characters of `text` (all of it when it has
// no more; empty for a count below 1).
QString leftUserCharacters(const QString& text, qsizetype count);

}  // namespace korvel
