#include "features/triage/domain/previews/preview_line_stream.h"

#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/preview_parse_cancel.h"
#include "features/triage/domain/previews/strict_utf8_line_reader.h"

namespace korvel {

QString malformedUtf8Message(qint64 offset) {
  return QStringLiteral("Invalid UTF-8 data at byte %1.").arg(offset);
}

bool readPreviewLines(const QString& path, const PreviewLineSink& sink, const PreviewParseCancel* cancel,
                      qint64 pieceSize, qsizetype maxLineLength) {
  PreviewFile file(path);
  StrictUtf8LineReader reader;
  reader.setMaxLineLength(maxLineLength);
  for (;;) {
    if (cancel && cancel->isCancelled()) return false;
    // The holes of a sparse file are no text: they are stepped over, not read.
    file.skipHole();
    const QByteArray piece = file.read(pieceSize);
    if (piece.isEmpty()) break;
    if (!reader.feed(piece, sink)) {
      if (reader.failed()) throw PreviewTextError(malformedUtf8Message(reader.errorOffset()).toStdString());
      return false;  // the sink had enough
    }
  }
  if (!reader.finish(sink)) throw PreviewTextError(malformedUtf8Message(reader.errorOffset()).toStdString());
  return !reader.stopped();
}

}  // namespace korvel
