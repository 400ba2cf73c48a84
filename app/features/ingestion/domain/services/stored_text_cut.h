#pragma once

// Where a file's stored text stops. The text search finds in a file is kept
// up to kMaxExtractedChars; when the file holds more than was kept, the text
// is cut after a whole word and its last line says that the rest was not
// read, so nobody takes the kept part for the whole file. The engine ends
// the texts it cuts with the same line.

#include <QString>

namespace korvel {

inline constexpr int kMaxStoredTextChars = 50000;

// The last line of a stored text that stops before the file ends.
inline const QString kStoredTextCutNotice = QStringLiteral(
    "[The stored text stops here: Korvel keeps the first part of a file's text, up to 50,000 characters, and the "
    "rest of this file was not read.]");

// `text` kept up to kMaxStoredTextChars: a longer one, or one whose reader
// left more of the file unread (`more`), is cut after its last whole word
// and ends with the notice on a line of its own.
QString keepStoredText(QString text, bool more = false);

}  // namespace korvel
