/*
 * Loads a font file for a preview, or puts into the result why it could not. readFontFile turns
 * away a missing file, then an extension that is not rendered, and only after that reads the
 * bytes. fontFamilyNameForPath works from the path alone and touches no file.
 */
#include "features/triage/domain/previews/font_file_reading.h"

#include <QCryptographicHash>
#include <QFileInfo>

#include <exception>

#include "features/triage/domain/previews/certificate_reading.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel::font_preview {

QString fontFamilyNameForPath(const QString& path) {
  // Keeps 8 of the 20 digest bytes, which gives 16 hexadecimal digits. New contents at the same
  // path get the same name.
  const QByteArray digest = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
  return QStringLiteral("_korvel_font_") + QString::fromLatin1(digest.left(8).toHex());
}

// The same steps as the certificate pane's sizes.
QString formatFontSize(qint64 bytes) { return certificate_preview::formatBytes(bytes); }

QString unsupportedFormatMessage(const QString& extension) {
  return QStringLiteral("Fonts in the %1 format cannot be rendered natively. Only TTF and OTF files can be previewed.")
      .arg(extension);
}

FontFileRead readFontFile(const QString& path) {
  FontFileRead read;
  try {
    if (!QFileInfo::exists(path)) {
      read.errorMessage = QStringLiteral("File not found.");
      return read;
    }
    PreviewFile file(path);
    const QString extension = previewFileExtension(path);
    if (extension != QLatin1String("ttf") && extension != QLatin1String("otf")) {
      // Path, size and label go back along with the notice; bytes stays empty.
      read.fontPath = path;
      read.fileSize = file.size();
      read.formatLabel = extension.toUpper();
      read.errorMessage = unsupportedFormatMessage(extension);
      return read;
    }
    if (file.size() > kMaxFontBytes) throw PreviewFileError("The file is larger than 64 MiB, more than a preview reads.");
    const qint64 size = file.size();
    QByteArray bytes;
    for (QByteArray piece = file.read(1 << 20); !piece.isEmpty(); piece = file.read(1 << 20)) {
      bytes += piece;
      // The size taken earlier does not bind a file that is still being written, so the bytes read
      // are counted too.
      if (bytes.size() > kMaxFontBytes) throw PreviewFileError("The file grew past 64 MiB while it was read.");
    }
    read.bytes = bytes;
    read.fontPath = path;
    read.fileSize = size;
    read.formatLabel = extension.toUpper();
  } catch (const std::exception& error) {
    // Drops fields already set, so that a failure carries its message alone.
    read = FontFileRead{};
    read.errorMessage = QStringLiteral("Failed to load font: ") + QString::fromUtf8(error.what());
  }
  return read;
}

}  // namespace korvel::font_preview
