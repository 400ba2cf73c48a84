#include "features/triage/domain/previews/preview_file_check.h"

#include <QFileInfo>

#include "core/utils/key_file_content.h"
#include "core/utils/preview_registry.h"
#include "features/triage/domain/previews/preview_file_reading.h"

namespace korvel {

PreviewFileCheck checkPreviewFile(const QString& path) {
  PreviewFileCheck check;
  if ((check.notAFile = previewSpecialFileWords(path))) return check;
  try {
    PreviewFile file(path);
    check.size = file.size();
    check.modified = QFileInfo(path).lastModified();
    if (previewNameClaimsText(path)) {
      check.content = sniffBinaryContent(file.read(kSniffedBytes));
    } else if (previewNameIsCheckedAgainstContent(path)) {
      std::optional<SniffedFormat> format = sniffBinaryContent(file.read(kSniffedBytes));
      if (format && !previewNameFitsContent(path, *format)) check.content = std::move(format);
    } else if (!previewSpecForPath(path)) {
      // A name that says nothing (none, or an extension no table knows) is
      // shown by its bytes when they are of a known format, keys included
      // (id_ed25519).
      const QByteArray start = file.read(kSniffedBytes);
      std::optional<SniffedFormat> format = sniffBinaryContent(start);
      if (format && !format->extension.isEmpty()) check.content = std::move(format);
      if (!format) check.content = sniffKeyFileContent(start);
    } else if (keyFileNameLeavesKindToContent(path)) {
      // .key and .pub name key files as well as presentations and documents.
      check.content = sniffKeyFileContent(file.read(kSniffedBytes));
    }
  } catch (const PreviewFileError& error) {
    const QString message = QString::fromUtf8(error.what());
    for (const char* words : {"No such file or directory", "Permission denied", "Operation not permitted"})
      if (message.contains(QLatin1String(words))) check.accessError = message;
  }
  return check;
}

}  // namespace korvel
