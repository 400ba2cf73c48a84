#pragma once

// The file text of the background enrichment: the extraction dispatcher for a
// file's text, text recognition for images and PDFs.

#include "core/engine_client/file_text_source.h"

namespace korvel {

class FileExtractorDispatcher;

class DispatcherFileTextSource final : public FileTextSource {
 public:
  explicit DispatcherFileTextSource(FileExtractorDispatcher& dispatcher) : dispatcher_(dispatcher) {}

  QFuture<std::optional<QString>> extract(const QString& path, const std::optional<QString>& bookmark,
                                          const QString& subtype) override;
  QFuture<std::optional<QString>> recognize(const QString& path) override;

 private:
  FileExtractorDispatcher& dispatcher_;
};

}  // namespace korvel
