#pragma once

// The line that ends a file's stored text when the text stops before the
// file does (the application cuts at 50,000 characters, the engine at as
// many bytes, and readers stop early on long files): search finds the words
// that were kept, and nobody takes them for the whole file. The line is the
// application's, not the file's: the analysis (keywords, themes, summaries)
// reads the text without it.

#include <QString>

namespace korvel {

inline const QString kStoredTextCutNotice =
    QStringLiteral("[The stored text stops here: the rest of this file was not read.]");

// `text` without the notice on its last line, and the blank line before it.
QString withoutStoredTextNotice(const QString& text);

}  // namespace korvel
