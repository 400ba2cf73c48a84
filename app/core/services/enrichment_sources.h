#pragma once

// What the background enrichment asks of services that live elsewhere in the
// application: a file's text and what text recognition reads in it (the
// file-text slot, `core/engine_client/file_text_source.h`), and the report of
// an image or video.

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

#include "core/engine_client/file_text_source.h"
#include "core/services/media_metadata_extractor.h"

namespace korvel {

class MediaReportSource {
 public:
  virtual ~MediaReportSource() = default;
  // The report of the clip's payload (a path, a file URL or a web URL), or none.
  virtual QFuture<std::optional<MediaMetadataSnapshot>> extract(const QString& payload, const QString& contentType) = 0;
};

// The application's media reports, through `MediaMetadataExtractor`.
std::shared_ptr<MediaReportSource> makeMediaReportSource();

}  // namespace korvel
