#pragma once

// The highlighter language of a file's language name or extension key: the
// name is lower-cased and looked up whole in a fixed table; a name the table
// does not hold (markdown among them) is shown as plain text.

#include <QString>

namespace korvel {

inline const QString kPlainTextLanguage = QStringLiteral("plaintext");

QString normalizeCodeLanguage(const QString& language);

}  // namespace korvel
