#pragma once

// The words that tell the user a text over the Clipboard Size Limit was not
// kept, wherever it came from (a copy, an import, a drop).

#include <QString>

namespace korvel {

// `subject` opens the sentence ("A copy", "Content"), `outcome` says what did
// not happen ("kept", "brought in"); `moreThan` when only a lower bound of
// the length is known. The limit is named as the setting shows it, in KB of
// 1,024 characters, with where to change it.
QString sizeLimitNotice(const QString& subject, const QString& outcome, qint64 length, bool moreThan, qint64 limit);

}  // namespace korvel
