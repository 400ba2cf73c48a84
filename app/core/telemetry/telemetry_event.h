#pragma once

// One event of local telemetry: what a learning feature saw or did. Events
// stay on this machine (memory and the preference store).

#include <QString>

#include <optional>

#include "core/utils/clock.h"
#include "core/utils/json.h"

namespace korvel {

enum class TelemetryLayer { pipeline, provenance, interaction, learning };

QString telemetryLayerName(TelemetryLayer layer);

struct TelemetryEvent {
  QString id;  // UUID version 4
  TelemetryLayer layer = TelemetryLayer::pipeline;
  QString action;
  SystemTime timestamp;
  std::optional<QString> entityId;
  OrderedJson attributes = OrderedJson::object();

  // A fresh id and the current time.
  static TelemetryEvent create(const QString& action, OrderedJson attributes, std::optional<QString> entityId,
                               TelemetryLayer layer);
  static TelemetryEvent pipeline(const QString& action, OrderedJson attributes);
  static TelemetryEvent interaction(const QString& action, OrderedJson attributes, std::optional<QString> entityId);
  static TelemetryEvent learning(const QString& action, OrderedJson attributes, std::optional<QString> entityId);

  // {"id", "layer", "action", "timestamp", "entityId" (null kept), "attributes"}.
  OrderedJson toJson() const;
  // Tolerant of missing keys (an unknown layer reads as pipeline, a missing
  // action as "unknown", a missing id or time is made fresh); a key of the
  // wrong kind throws `std::invalid_argument`.
  static TelemetryEvent fromJson(const OrderedJson& json);

  bool operator==(const TelemetryEvent&) const = default;
};

}  // namespace korvel
