#include "core/telemetry/telemetry_sinks.h"

#include <QFuture>

#include <algorithm>

namespace korvel {
namespace {

// A stored entry is the compact JSON of `TelemetryEvent::toJson`, whose first
// member is the id and second the layer. A quote inside the id is escaped, so
// the first `","layer":"` is the layer's own.
bool isPipelineEntry(const QString& text) {
  static const QLatin1String layer("\",\"layer\":\"");
  const int at = text.indexOf(layer);
  return at >= 0 && QStringView(text).mid(at + layer.size()).startsWith(QLatin1String("pipeline\""));
}

}  // namespace

QFuture<void> InMemoryTelemetrySink::record(const TelemetryEvent& event) {
  events_.push_back(event);
  if (event.layer == TelemetryLayer::pipeline) {
    const auto isPipeline = [](const TelemetryEvent& e) { return e.layer == TelemetryLayer::pipeline; };
    if (std::count_if(events_.begin(), events_.end(), isPipeline) > kPipelineEventCapacity)
      events_.erase(std::find_if(events_.begin(), events_.end(), isPipeline));
  }
  while (events_.size() > size_t(kCapacity)) events_.pop_front();
  return QtFuture::makeReadyFuture();
}

QFuture<void> InMemoryTelemetrySink::clear() {
  events_.clear();
  return QtFuture::makeReadyFuture();
}

SharedPrefsTelemetrySink::SharedPrefsTelemetrySink(PreferenceAccess preferences)
    : preferences_(std::move(preferences)) {}

QFuture<void> SharedPrefsTelemetrySink::record(const TelemetryEvent& event) {
  PreferenceStore& store = preferences_();
  const QString key = QString::fromLatin1(kEventsKey);
  // Read, append and write back in one step: the store publishes the new list
  // at once, so overlapping records lose nothing.
  QStringList texts = store.getStringList(key).value_or(QStringList());
  texts << dumpJson(event.toJson());
  if (event.layer == TelemetryLayer::pipeline &&
      std::count_if(texts.cbegin(), texts.cend(), isPipelineEntry) > kPipelineEventCapacity)
    texts.erase(std::find_if(texts.cbegin(), texts.cend(), isPipelineEntry));
  if (texts.size() > kCapacity) texts.erase(texts.begin(), texts.end() - kCapacity);
  return store.setStringList(key, texts);
}

QFuture<void> SharedPrefsTelemetrySink::clear() { return preferences_().remove(QString::fromLatin1(kEventsKey)); }

std::vector<TelemetryEvent> SharedPrefsTelemetrySink::readEvents(int limit) const {
  const QStringList texts = preferences_().getStringList(QString::fromLatin1(kEventsKey)).value_or(QStringList());
  // The newest `limit` readable entries: decoding from the end and stopping
  // there gives the same events as decoding all and keeping the last ones.
  std::vector<TelemetryEvent> events;
  for (auto it = texts.crbegin(); it != texts.crend() && int(events.size()) < limit; ++it) {
    const OrderedJson json = parseJson(*it);
    if (json.is_discarded() || !json.is_object()) continue;
    try {
      events.push_back(TelemetryEvent::fromJson(json));
    } catch (const std::exception&) {
      // An entry of the wrong shape stays stored until it ages out; it is not read.
    }
  }
  std::reverse(events.begin(), events.end());
  return events;
}

}  // namespace korvel
