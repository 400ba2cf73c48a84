#pragma once

// Importing one URL by hand: the "Import URL" dialog, then, by the stored
// URL import mode, the question "Preview before import?", the page preview,
// and the ingest into the chosen folder.

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/services/url_enricher_service.h"
#include "features/ingestion/domain/services/import_service.h"

namespace korvel {

struct UrlImportPrompts {
  struct ModeChoice {
    UrlImportMode mode = UrlImportMode::direct;
    bool remember = false;
  };
  // The entered text, or none when cancelled.
  std::function<std::optional<QString>(QWidget* context)> askUrl;
  // The chosen mode (preview or direct) with the remember flag, or none.
  std::function<std::optional<ModeChoice>(QWidget* context, const QString& url)> askMode;
  // The page's metadata, or none when it could not be fetched.
  std::function<QFuture<std::optional<ExtractedMetadata>>(const QString& url)> fetchPreview;
  // True when the user pressed "Import" on the preview.
  std::function<bool(QWidget* context, const QString& url, const std::optional<ExtractedMetadata>& page)> confirmPreview;
};

// The real dialogs and the link enrichment's fetch.
UrlImportPrompts defaultUrlImportPrompts();

// Runs the flow over `context`; stops silently once the context is gone. The
// ingest's failures reach the caller.
QFuture<void> importUrl(ImportService& service, std::optional<qint64> folderId, QWidget* context,
                        UrlImportPrompts prompts = defaultUrlImportPrompts());

}  // namespace korvel
