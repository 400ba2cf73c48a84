#pragma once

// The application-wide busy flag: true while at least one ingest or
// reprocess runs. Each start and end is also recorded as a pipeline
// telemetry event, without waiting and without reporting failures.

#include <QFuture>
#include <QString>
#include <QVariantMap>

#include <memory>

#include "core/providers/notifier.h"
#include "core/providers/provider_container.h"

namespace korvel {

// Where the busy flag's pipeline events go: local telemetry, unless a test
// puts another sink in its place.
class PipelineTelemetrySink {
 public:
  virtual ~PipelineTelemetrySink() = default;
  // Records one event of the pipeline layer, with no entity.
  virtual QFuture<void> recordPipelineEvent(const QString& action, const QVariantMap& attributes) = 0;
};

class PipelineActivityNotifier : public Notifier<bool> {
 public:
  explicit PipelineActivityNotifier(std::shared_ptr<PipelineTelemetrySink> telemetry = nullptr);
  // Disposal returns the count to 0.
  ~PipelineActivityNotifier() override = default;

  void startTask();
  // A call without a matching `startTask` changes nothing but is still recorded.
  void endTask();

  int activeCount() const { return activeCount_; }

 private:
  void record(const QString& action);

  std::shared_ptr<PipelineTelemetrySink> telemetry_;
  int activeCount_ = 0;
};

// The telemetry sink of the busy flag: the application's telemetry repository by default.
extern const ValueProvider<std::shared_ptr<PipelineTelemetrySink>> pipelineTelemetrySinkProvider;
extern const Provider<PipelineActivityNotifier> pipelineActivityProvider;

}  // namespace korvel
