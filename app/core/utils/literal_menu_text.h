#pragma once

// Text of the user's own (a folder name, a clip's words) put on a menu entry
// or a push button: Qt reads a single "&" there as the mark of a shortcut
// letter, so "Secrets & keys" would lose its "&" and underline the blank.

#include <QString>

namespace korvel {

// `text` with every "&" doubled, so it shows as written.
inline QString literalMenuText(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

}  // namespace korvel
