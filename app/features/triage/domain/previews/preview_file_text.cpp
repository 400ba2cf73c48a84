/*
 * Decides which file clips preview their own text, and turns the start of a file into decoded
 * text. readPreviewFileText reads from disk and previewFileTextOf takes bytes already in memory;
 * both return the text with the sizes that fileTextCutNote puts into words.
 */
#include "features/triage/domain/previews/preview_file_text.h"

#include "core/database/korvel_tables.g.h"
#include "core/models/clip_utils.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_byte_size.h"
#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {
namespace {

// Whole megabytes without decimals ("2 MB"), else as the other sizes are written.
QString roundSize(qint64 bytes) {
  constexpr qint64 kMiB = 1024 * 1024;
  // 2097152 bytes give "2 MB"; 1572864 leaves a remainder and goes to formatPreviewByteSize, as
  // does anything under 1 MiB.
  if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MB").arg(bytes / kMiB);
  return formatPreviewByteSize(bytes);
}

}  // namespace

bool previewsFileText(const ClipEvent& clip) {
  if (clip.contentType != QLatin1String("filePath")) return false;
  const QString source = clip_utils::previewSourceForPayload(clip.payload);
  if (clip_utils::isNetworkSource(clip.payload)) return false;
  // When no source can be drawn from the payload, the payload itself is taken as the path.
  const QString path = source.isEmpty() ? clip.payload : source;
  const FilePreviewSpec* spec = previewSpecForPath(path);
  // An entry that prefers an external program is refused even if its kind is text.
  if (!spec || spec->externalPreferred) return false;
  switch (spec->kind) {
    case PreviewKind::text:
    case PreviewKind::code:
    case PreviewKind::config:
    case PreviewKind::markup:
      return true;
    case PreviewKind::database:
      // A SQL file: a dump's tables, or the source of its queries.
      return extensionForPreviewPath(path).toLower() == QLatin1String("sql");
    default:
      return false;
  }
}

PreviewFileTextRead readPreviewFileText(const QString& path, qint64 limit) {
  PreviewFile file(path);
  QByteArray bytes;
  const qint64 wanted = qMin(file.size(), limit);
  bytes.reserve(qsizetype(wanted));
  constexpr qint64 kPiece = 1 << 20;
  // The last request shrinks to what the limit leaves: 2.5 MiB is read as 1, 1 and 0.5 MiB.
  while (bytes.size() < limit) {
    const QByteArray piece = file.read(qMin(kPiece, limit - bytes.size()));
    if (piece.isEmpty()) break;
    bytes += piece;
  }
  // A file that grew while it was read counts with its bytes read.
  const qint64 size = qMax(file.size(), qint64(bytes.size()));
  // A file exactly as long as the limit is not cut.
  const bool cut = size > bytes.size();
  DecodedPreviewText decoded = decodePreviewText(bytes, cut);
  return {std::move(decoded.text), PreviewFileText{decoded.encoding, size, qint64(bytes.size())}};
}

PreviewFileTextRead previewFileTextOf(QByteArrayView bytes, qint64 limit) {
  // The minimum keeps first() within the view. Of 3 MiB with a 1 MiB limit, 1048576 bytes are
  // decoded and the info records 3145728 as the file's size.
  const QByteArrayView shown = bytes.first(qMin(qint64(bytes.size()), limit));
  DecodedPreviewText decoded = decodePreviewText(shown, shown.size() < bytes.size());
  return {std::move(decoded.text), PreviewFileText{decoded.encoding, qint64(bytes.size()), qint64(shown.size())}};
}

// Does not test isCut(), so the caller decides whether the note applies.
QString fileTextCutNote(const PreviewFileText& file) {
  return QStringLiteral("Showing the first %1 of %2").arg(roundSize(file.shownBytes), formatPreviewByteSize(file.fileSize));
}

}  // namespace korvel
