/*
 * Passes extraction to the dispatcher unchanged and sends recognition straight to the OCR service,
 * without the dispatcher. The path is normalized here for recognition only, since the dispatcher
 * normalizes its own. The dispatcher is held by reference and must outlive this object.
 */
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"

#include "core/utils/file_type_utils.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/services/native_ocr_service.h"

namespace korvel {

QFuture<std::optional<QString>> DispatcherFileTextSource::extract(const QString& path,
                                                                  const std::optional<QString>& bookmark,
                                                                  const QString& subtype) {
  return dispatcher_.extract(path, bookmark, subtype);
}

QFuture<std::optional<QString>> DispatcherFileTextSource::recognize(const QString& path) {
  // Recognition reads plain paths; a clip may hold a file URL.
  return NativeOcrService::extractTextFromFile(normalizeLocalArtifactPath(path));
}

}  // namespace korvel
