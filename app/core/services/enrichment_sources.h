#pragma once

// What the background enrichment asks of services that live elsewhere in the
// application: a file's text and what text recognition reads in it, and the
// report of an image or video. The capture subsystem fills the file-text
// slot when it is built in; while it is empty the File Extraction stage says
// so (never a made-up answer).

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "core/services/media_metadata_extractor.h"

namespace korvel {

class FileTextSource {
 public:
  virtual ~FileTextSource() = default;
  // The text of the file at `path` (a path or a file URL), or none. Fails
  // only when the extraction itself could not run (a worker time-out, a
  // disposed pool).
  virtual QFuture<std::optional<QString>> extract(const QString& path, const std::optional<QString>& bookmark,
                                                  const QString& subtype) = 0;
  // What text recognition reads in an image or a PDF (a path or a file URL), or none.
  virtual QFuture<std::optional<QString>> recognize(const QString& path) = 0;
};

using FileTextSourceFactory = std::function<std::shared_ptr<FileTextSource>()>;
// The process's slot for the file-text service.
FileTextSourceFactory& fileTextSourceFactory();

class MediaReportSource {
 public:
  virtual ~MediaReportSource() = default;
  // The report of the clip's payload (a path, a file URL or a web URL), or none.
  virtual QFuture<std::optional<MediaMetadataSnapshot>> extract(const QString& payload, const QString& contentType) = 0;
};

// The application's media reports, through `MediaMetadataExtractor`.
std::shared_ptr<MediaReportSource> makeMediaReportSource();

}  // namespace korvel
