#pragma once

// The words that tell the user a text over the Clipboard Size Limit was not
// kept, wherever it came from (a copy, an import, a drop).

#include <QString>

namespace korvel {

// `subject` opens the sentence ("A copy", "Content"), `outcome` says what did
// not happen ("kept", "brought in"); `moreThan` when only a lower bound of
// the size is known. Sizes are in bytes and told as the setting shows them,
// in KB of 1,024 bytes: the size rounded up to a tenth, so a text a byte over
// the limit never reads as the limit itself.
QString sizeLimitNotice(const QString& subject, const QString& outcome, qint64 bytes, bool moreThan, qint64 limit);

}  // namespace korvel
