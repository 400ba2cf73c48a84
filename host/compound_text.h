#pragma once

// X11's compound text (the COMPOUND_TEXT type that older X programs, Motif
// and Xt among them, give a copied text, and that many give for TEXT):
// ISO 2022 with the character sets the X Consortium registered for it (the
// right halves of ISO 8859, JIS X 0201, GB 2312, JIS X 0208 and 0212, KS C
// 5601), UTF-8 segments and the extended segments that name their encoding.
// Decoded here, the same in every locale.

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvel::host {

// The text of compound-text `bytes`; none when they use a character set or
// a sequence this decoder does not know, or bytes a set does not hold:
// nothing is ever turned into a stand-in character.
std::optional<QString> decodeCompoundText(const QByteArray& bytes);

}  // namespace korvel::host
