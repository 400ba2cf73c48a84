#include "features/triage/domain/previews/preview_line_stream.h"

#include "features/triage/domain/previews/legacy_text_encodings.h"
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

namespace {

// Reads the file from its start through a decoder that is not UTF-8 (after a
// byte order mark of `skip` bytes). Returns false when the sink or `cancel` stopped it.
bool readDecodedLines(const QString& path, PreviewTextEncoding encoding, qint64 skip, const PreviewLineSink& sink,
                      const PreviewParseCancel* cancel, qint64 pieceSize, qsizetype maxLineLength) {
  PreviewFile file(path);
  StrictUtf8LineReader lines;
  lines.setMaxLineLength(maxLineLength);
  PreviewTextPieceDecoder decoder(encoding);
  if (skip > 0) file.read(skip);
  for (;;) {
    if (cancel && cancel->isCancelled()) return false;
    file.skipHole();
    const QByteArray piece = file.read(pieceSize);
    if (piece.isEmpty()) break;
    const QString text = decoder.decode(piece);
    if (!lines.feedText(text, sink)) return false;
  }
  lines.finish(sink);
  return !lines.stopped();
}

}  // namespace

PreviewTextLines readPreviewTextLines(const QString& path, const PreviewLineSink& sink,
                                      const std::function<void()>& restart, const PreviewParseCancel* cancel,
                                      qint64 pieceSize, qsizetype maxLineLength) {
  PreviewFile file(path);
  StrictUtf8LineReader reader;
  reader.setMaxLineLength(maxLineLength);
  PreviewTextEncoding encoding = PreviewTextEncoding::utf8;
  bool first = true;
  bool binary = false;
  QByteArray sample;  // the first piece and the one that was not UTF-8, which tell the encoding
  bool delivered = false;
  const PreviewLineSink counting = [&](QStringView line) {
    delivered = true;
    return sink(line);
  };
  for (;;) {
    if (cancel && cancel->isCancelled()) return {false, encoding};
    file.skipHole();
    QByteArray piece = file.read(pieceSize);
    if (piece.isEmpty()) break;
    if (first) {
      first = false;
      // Zero bytes mean binary data, which no text decoding makes readable.
      binary = piece.contains('\0');
      if (const std::optional<PreviewByteOrderMark> mark = byteOrderMarkOf(piece)) {
        encoding = mark->encoding;
        if (encoding != PreviewTextEncoding::utf8WithBom)
          return {readDecodedLines(path, encoding, mark->length, sink, cancel, pieceSize, maxLineLength), encoding};
        piece.remove(0, mark->length);
      } else if (const std::optional<PreviewTextEncoding> wide = unmarkedUtf32Of(piece) ? unmarkedUtf32Of(piece)
                                                                                           : unmarkedUtf16Of(piece)) {
        encoding = *wide;
        return {readDecodedLines(path, encoding, 0, sink, cancel, pieceSize, maxLineLength), encoding};
      }
      sample = piece;
    }
    if (!reader.feed(piece, counting)) {
      if (!reader.failed()) return {false, encoding};  // the sink had enough
      if (sample.constData() != piece.constData()) sample += piece;
      break;
    }
  }
  if (!reader.failed() && reader.finish(counting)) return {!reader.stopped(), encoding};
  if (binary) throw PreviewTextError(malformedUtf8Message(reader.errorOffset()).toStdString());
  // Not UTF-8 after all: the whole file again, in the legacy encoding it reads as.
  if (delivered && restart) restart();
  encoding = legacyEncodingOf(sample);
  return {readDecodedLines(path, encoding, 0, sink, cancel, pieceSize, maxLineLength), encoding};
}

}  // namespace korvel
