#pragma once

// The in-app readers of file text extraction: plain text and data files read
// as a stream that stops early, and the tests the dispatcher applies to text
// the engine gave. Pure functions of the file or the text; safe on any thread.

#include <QString>

#include <optional>

#include "features/ingestion/domain/services/stored_text_cut.h"

namespace korvel {

inline constexpr int kMaxExtractedChars = kMaxStoredTextChars;
inline constexpr int kMaxDataLines = 5000;
inline constexpr int kMaxDataReadChars = 4194304;

// Lines of a text file (split at LF, CRLF or CR), each followed by "\n",
// until 50,000 UTF-16 code units are held after a line. The file is decoded
// as its preview decodes it, in whatever encoding it is (UTF-8, UTF-16,
// UTF-32, Shift_JIS, KOI8-R, ...; preview_text_decoding.h), from the same
// first megabyte. A file with more text than that ends with the notice that
// the rest was not read (stored_text_cut.h), the text cut after a whole word.
// None for an empty file, a file that is not a regular file, bytes of a known
// binary format or no text at all, or a read error.
std::optional<QString> readTextStreaming(const QString& path);
// The same for a file of no known kind: none unless its text holds no NUL
// or other control characters (tabs, line and page ends pass).
std::optional<QString> readIfPlainText(const QString& path);

// As above, but at most 5,000 lines and until 4,194,304 code units; the
// result is kept up to 50,000 (with the notice when it is cut). An empty
// file gives the empty text.
std::optional<QString> readDataStreaming(const QString& path);

// True when the text reads as words rather than raw PDF syntax: at least 8
// runs of three or more ASCII letters, under 35 % of them PDF keywords.
bool isUsefulPdfText(const std::optional<QString>& text);

// The text after the last "." anywhere in the path, lower-cased; empty when
// there is none. (A dot in a folder name counts.)
QString extensionForEngine(const QString& path);

}  // namespace korvel
