#pragma once

// Where a file's stored text stops. The text search finds in a file is kept
// up to kMaxExtractedChars; when the file holds more than was kept, the text
// is cut after a whole word and its last line (core/models/stored_text_notice.h)
// says that the rest was not read, so nobody takes the kept part for the
// whole file. The engine ends the texts it cuts with the same line.

#include <QString>

#include "core/models/stored_text_notice.h"

namespace korvel {

inline constexpr int kMaxStoredTextChars = 50000;

// `text` kept up to kMaxStoredTextChars: a longer one, or one whose reader
// left more of the file unread (`more`), is cut after its last whole word
// and ends with the notice on a line of its own.
QString keepStoredText(QString text, bool more = false);

}  // namespace korvel
