#pragma once

// Runs the background enrichment again on one stored clip ("RE-EXTRACT
// METADATA"). Every clip has two small pieces of state that any view of it
// watches: whether a run is under way and the text of the last failed run.
// A successful run rebuilds the clip's preview and the review clustering,
// and refreshes the review screen's open clip when it is this one.

#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"
#include "core/state/auto_dispose_family.h"

namespace korvel {

template <class T>
class UiTask;

class ReprocessLoading : public Notifier<bool> {
 public:
  explicit ReprocessLoading(QString clipId) : Notifier(false), clipId_(std::move(clipId)) {}
  const QString& clipId() const { return clipId_; }

 private:
  QString clipId_;
};

class ReprocessError : public Notifier<std::optional<QString>> {
 public:
  explicit ReprocessError(QString clipId) : Notifier(std::nullopt), clipId_(std::move(clipId)) {}
  const QString& clipId() const { return clipId_; }

 private:
  QString clipId_;
};

// Members live while a view (or a run) holds them.
extern const AutoDisposeFamily<ReprocessLoading, QString> reprocessLoadingProvider;
extern const AutoDisposeFamily<ReprocessError, QString> reprocessErrorProvider;

// What a reprocess calls. The application's value: the container's
// enrichment pipeline and the clip's member of the preview data.
struct ReprocessServices {
  // Finishes when the pipeline is ready; fails when it cannot be had.
  std::function<QFuture<void>(ProviderContainer&)> preparePipeline;
  // The pipeline's run on the clip's payload and id.
  std::function<QFuture<void>(ProviderContainer&, const QString& payload, const QString& clipId)> execute;
  // Builds the clip's preview state again.
  std::function<void(ProviderContainer&, const QString& clipId)> invalidatePreview;

  static ReprocessServices application();
};

extern const ValueProvider<ReprocessServices> reprocessServicesProvider;

class ReprocessController : public QObject {
 public:
  explicit ReprocessController(ProviderContainer& container);

  // Finishes when the run and its follow-up steps are over. A failure of the
  // run lands in the clip's error member; only a failure to read the clip
  // reaches the caller. An id without a clip changes nothing.
  QFuture<void> reprocessClip(const QString& clipId);

 private:
  UiTask<void> run(QString clipId);

  ProviderContainer& container_;
};

extern const Provider<ReprocessController> reprocessControllerProvider;

}  // namespace korvel
