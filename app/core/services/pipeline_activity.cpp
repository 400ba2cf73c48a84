#include "core/services/pipeline_activity.h"

#include <QTimer>

#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/future_watch.h"

namespace korvel {

const ValueProvider<std::shared_ptr<PipelineTelemetrySink>> pipelineTelemetrySinkProvider{
    "pipelineTelemetrySinkProvider", makeRepositoryPipelineTelemetrySink()};

const Provider<PipelineActivityNotifier> pipelineActivityProvider{
    "pipelineActivityProvider", [](ProviderContainer& container) {
      return std::make_unique<PipelineActivityNotifier>(pipelineTelemetrySinkProvider(container));
    }};

PipelineActivityNotifier::PipelineActivityNotifier(std::shared_ptr<PipelineTelemetrySink> telemetry)
    : Notifier(false), telemetry_(std::move(telemetry)) {}

void PipelineActivityNotifier::startTask() {
  if (activeCount_++ == 0) setState(true);
  record(QStringLiteral("task_started"));
}

void PipelineActivityNotifier::endTask() {
  if (activeCount_ > 0 && --activeCount_ == 0) setState(false);
  record(QStringLiteral("task_finished"));
}

void PipelineActivityNotifier::record(const QString& action) {
  if (!telemetry_) return;
  const QVariantMap attributes{{QStringLiteral("activeCount"), activeCount_}};
  // Recorded from the event loop so a slow or failing sink never holds up the caller.
  QTimer::singleShot(0, this, [telemetry = telemetry_, action, attributes] {
    try {
      QFuture<void> recorded = telemetry->recordPipelineEvent(action, attributes);
      Q_UNUSED(recorded);
    } catch (...) {
      // Telemetry failures are not the caller's concern.
    }
  });
}

}  // namespace korvel
