/*
 * Creates telemetry events and converts them to and from JSON. The layer-specific factories go
 * through `create`, which stamps a new id and the current time. `toJson` writes the members in an
 * order the preference sink relies on, and `fromJson` reads them back, filling in what is absent
 * or null and throwing on a value of the wrong kind.
 */
#include "core/telemetry/telemetry_event.h"

#include <QUuid>

#include <array>
#include <stdexcept>
#include <string>

#include "core/utils/iso_time.h"

namespace korvel {
namespace {

// The layers `fromJson` can recognise. A new layer must be added here and in `telemetryLayerName`,
// or stored events of it read back as pipeline.
constexpr std::array<TelemetryLayer, 4> kLayers = {TelemetryLayer::pipeline, TelemetryLayer::provenance,
                                                   TelemetryLayer::interaction, TelemetryLayer::learning};

QString newEventId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The text under `key`, nothing when it is absent; throws when it is there but not a text.
std::optional<QString> optionalText(const OrderedJson& json, const char* key, bool nullAllowed) {
  auto it = json.find(key);
  if (it == json.end()) return std::nullopt;
  // A permitted null counts as absent, which is how the null `entityId` written by `toJson`
  // becomes an empty optional again.
  if (it->is_null() && nullAllowed) return std::nullopt;
  if (!it->is_string()) throw std::invalid_argument(std::string("TelemetryEvent: ") + key + " is not a string");
  return fromStd(it->get<std::string>());
}

}  // namespace

QString telemetryLayerName(TelemetryLayer layer) {
  switch (layer) {
    case TelemetryLayer::pipeline: return QStringLiteral("pipeline");
    case TelemetryLayer::provenance: return QStringLiteral("provenance");
    case TelemetryLayer::interaction: return QStringLiteral("interaction");
    case TelemetryLayer::learning: return QStringLiteral("learning");
  }
  // Reached only by a value outside the enum; having no default case lets the compiler warn when a
  // new layer lacks a name.
  return QString();
}

TelemetryEvent TelemetryEvent::create(const QString& action, OrderedJson attributes, std::optional<QString> entityId,
                                      TelemetryLayer layer) {
  TelemetryEvent event;
  event.id = newEventId();
  event.layer = layer;
  event.action = action;
  event.timestamp = clockNow();
  event.entityId = std::move(entityId);
  // Anything but an object becomes an empty object, since `fromJson` would throw on it when the
  // event is read back. The condition is evaluated before the move.
  event.attributes = attributes.is_object() ? std::move(attributes) : OrderedJson::object();
  return event;
}

TelemetryEvent TelemetryEvent::pipeline(const QString& action, OrderedJson attributes) {
  return create(action, std::move(attributes), std::nullopt, TelemetryLayer::pipeline);
}

TelemetryEvent TelemetryEvent::interaction(const QString& action, OrderedJson attributes,
                                           std::optional<QString> entityId) {
  return create(action, std::move(attributes), std::move(entityId), TelemetryLayer::interaction);
}

TelemetryEvent TelemetryEvent::learning(const QString& action, OrderedJson attributes,
                                        std::optional<QString> entityId) {
  return create(action, std::move(attributes), std::move(entityId), TelemetryLayer::learning);
}

OrderedJson TelemetryEvent::toJson() const {
  OrderedJson json = OrderedJson::object();
  json["id"] = toStd(id);
  // Must stay directly after the id and ahead of the attributes: the preference sink finds the
  // layer by searching the text for its first `layer` member, and an attribute could carry the
  // same key.
  json["layer"] = toStd(telemetryLayerName(layer));
  json["action"] = toStd(action);
  json["timestamp"] = toStd(formatIsoLocal(timestamp));
  json["entityId"] = entityId ? OrderedJson(toStd(*entityId)) : OrderedJson(nullptr);
  json["attributes"] = attributes;
  return json;
}

TelemetryEvent TelemetryEvent::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw std::invalid_argument("TelemetryEvent: not a JSON object");
  TelemetryEvent event;

  event.layer = TelemetryLayer::pipeline;
  // An unknown name such as "sync" keeps the pipeline default, while a number here throws.
  if (const std::optional<QString> layer = optionalText(json, "layer", true)) {
    for (TelemetryLayer candidate : kLayers)
      if (telemetryLayerName(candidate) == *layer) event.layer = candidate;
  }

  event.timestamp = clockNow();
  if (const std::optional<QString> stamp = optionalText(json, "timestamp", true)) {
    // Text that does not parse as a time leaves the current time in place.
    if (const std::optional<SystemTime> parsed = parseIsoTime(*stamp)) event.timestamp = *parsed;
  }

  // An entry stored without an id gets a different one on each read, so two reads of it do not
  // compare equal.
  event.id = optionalText(json, "id", true).value_or(newEventId());
  event.action = optionalText(json, "action", true).value_or(QStringLiteral("unknown"));
  event.entityId = optionalText(json, "entityId", true);

  auto attributes = json.find("attributes");
  // With absent or null attributes the event keeps the empty object from its member initialiser.
  if (attributes != json.end() && !attributes->is_null()) {
    if (!attributes->is_object()) throw std::invalid_argument("TelemetryEvent: attributes is not an object");
    event.attributes = *attributes;
  }
  return event;
}

}  // namespace korvel
