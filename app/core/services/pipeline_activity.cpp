/*
 * Counts running tasks and publishes a busy flag that changes only when the count leaves or
 * returns to zero. `startTask` and `endTask` update the count first, then `record` queues a
 * telemetry event carrying the new count. The event reaches the sink from the provider, which
 * turns its attributes into JSON and hands them to the telemetry repository.
 */
#include "core/services/pipeline_activity.h"

#include <QTimer>
#include <QVariant>

#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/future_watch.h"

namespace korvel {

namespace {

// Keeps booleans and numbers as JSON values instead of text. An invalid variant ends in the last
// line as JSON null, while a null string takes the string case and stays a string.
OrderedJson jsonOfVariant(const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return toStd(value.toString());
    default: break;
  }
  return value.isNull() ? OrderedJson(nullptr) : OrderedJson(toStd(value.toString()));
}

class RepositoryPipelineSink : public PipelineTelemetrySink {
 public:
  QFuture<void> recordPipelineEvent(const QString& action, const QVariantMap& attributes) override {
    OrderedJson json = OrderedJson::object();
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it) json[toStd(it.key())] = jsonOfVariant(it.value());
    // The repository is asked for per event, so building the sink during static initialisation
    // does not touch it.
    return korvelTelemetryRepository().record(TelemetryEvent::pipeline(action, std::move(json)));
  }
};

// The busy flag's sink: records its pipeline events through `korvelTelemetryRepository()`.
std::shared_ptr<PipelineTelemetrySink> makeRepositoryPipelineTelemetrySink() {
  return std::make_shared<RepositoryPipelineSink>();
}

}  // namespace

const ValueProvider<std::shared_ptr<PipelineTelemetrySink>> pipelineTelemetrySinkProvider{
    "pipelineTelemetrySinkProvider", makeRepositoryPipelineTelemetrySink()};

const Provider<PipelineActivityNotifier> pipelineActivityProvider{
    "pipelineActivityProvider", [](ProviderContainer& container) {
      return std::make_unique<PipelineActivityNotifier>(pipelineTelemetrySinkProvider(container));
    }};

PipelineActivityNotifier::PipelineActivityNotifier(std::shared_ptr<PipelineTelemetrySink> telemetry)
    : Notifier(false), telemetry_(std::move(telemetry)) {}

void PipelineActivityNotifier::startTask() {
  // With two overlapping tasks the count goes 0, 1, 2, 1, 0: true is published at the first step
  // and false at the last, nothing between.
  if (activeCount_++ == 0) setState(true);
  record(QStringLiteral("task_started"));
}

void PipelineActivityNotifier::endTask() {
  // The first test keeps an unmatched end from pushing the count to -1, which would make the next
  // start miss its change to true.
  if (activeCount_ > 0 && --activeCount_ == 0) setState(false);
  record(QStringLiteral("task_finished"));
}

void PipelineActivityNotifier::record(const QString& action) {
  if (!telemetry_) return;
  // Taken now rather than in the queued call, since the count may have moved on by then.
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
