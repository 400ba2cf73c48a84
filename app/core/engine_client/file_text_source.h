#pragma once

// The process's file-text service: a file's text, and what text recognition
// reads in it. The capture subsystem fills the slot when it is built in (the
// extraction dispatcher, which asks the engine for the formats the
// application does not read itself). The background enrichment's File
// Extraction stage and the analysis bus's "Extract text" read through it;
// while it is empty they say so (never a made-up answer).

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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

}  // namespace korvel
