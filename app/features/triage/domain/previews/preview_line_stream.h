#pragma once

// The line reading of the previews that read text files line by line (tables,
// logs, subtitles, SQL dumps): the file is read in pieces, decoded (strict
// UTF-8, or by readPreviewTextLines's rules) and split at "\n", "\r\n" or a lone "\r", so a file of any size costs one
// piece of memory plus the line at hand. Blocking: call from a worker thread.

#include <QString>
#include <QStringView>

#include <functional>
#include <stdexcept>

#include "features/triage/domain/previews/preview_text_decoding.h"

namespace korvel {

class PreviewParseCancel;

// Malformed UTF-8 in a text file; the text says where.
class PreviewTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Receives each line without its line end; returns false when it wants no more.
using PreviewLineSink = std::function<bool(QStringView line)>;

// Hands every line of the file at `path` to `sink`, in order. The holes of
// a sparse file are skipped, not read as runs of zero bytes; `maxLineLength`
// (when positive) keeps only that many characters of each line. Returns true
// when the whole file was read, false when the sink or `cancel` stopped it.
// Throws PreviewFileError when the file cannot be read and PreviewTextError
// when its bytes are not well-formed UTF-8 (found before the sink stopped).
bool readPreviewLines(const QString& path, const PreviewLineSink& sink, const PreviewParseCancel* cancel = nullptr,
                      qint64 pieceSize = 1 << 20, qsizetype maxLineLength = 0);

struct PreviewTextLines {
  bool whole = false;  // as readPreviewLines returns
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
};

// Like readPreviewLines for text whose format does not fix its encoding:
// decoded by the byte order mark or as unmarked UTF-32 or UTF-16, else as
// UTF-8 while every byte is well-formed, else in the legacy encoding the
// first piece and the malformed one read as (preview_text_decoding.h). When a
// malformed byte turns up after lines were handed over, `restart` is called
// and the lines come again from the first, decoded that way. Throws
// PreviewTextError only for binary data (zero bytes in its first piece)
// that is not UTF-8.
PreviewTextLines readPreviewTextLines(const QString& path, const PreviewLineSink& sink,
                                      const std::function<void()>& restart,
                                      const PreviewParseCancel* cancel = nullptr, qint64 pieceSize = 1 << 20,
                                      qsizetype maxLineLength = 0);

// The message of malformed UTF-8 found at byte `offset`.
QString malformedUtf8Message(qint64 offset);

}  // namespace korvel
