/*
 * Checks how a telemetry event is written to JSON and read back. Writing must keep a fixed key
 * order and full time precision, and reading must give an equal event. Reading is lenient about
 * missing keys and unknown text but throws when a value has the wrong JSON type. A fake clock
 * fixes the current time, which also serves as the fallback timestamp.
 */
#include "core/telemetry/telemetry_event.h"

#include <gtest/gtest.h>

#include <QUuid>

#include "support/fake_clock.h"

namespace korvel {
namespace {

const QDateTime kNoon(QDate(2024, 5, 6), QTime(12, 0, 0));

TEST(TelemetryEvent, JsonKeepsItsKeyOrderTheNullEntityAndMicroseconds) {
  test::FakeClock clock(kNoon);
  // 123456 microseconds need six decimals, so a timestamp cut to milliseconds would fail below.
  clock.advance(std::chrono::microseconds(123456));
  const TelemetryEvent event = TelemetryEvent::pipeline(QStringLiteral("task_started"), OrderedJson{{"activeCount", 1}});
  const OrderedJson json = event.toJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "layer", "action", "timestamp", "entityId", "attributes"}));
  EXPECT_EQ(json["layer"], "pipeline");
  EXPECT_TRUE(json["entityId"].is_null());
  EXPECT_EQ(json["timestamp"], "2024-05-06T12:00:00.123456");
  EXPECT_EQ(json["attributes"], (OrderedJson{{"activeCount", 1}}));
  EXPECT_EQ(QUuid::fromString(event.id).version(), QUuid::Random);

  // Read back unchanged, and the makers set layer and entity.
  EXPECT_EQ(TelemetryEvent::fromJson(json), event);
  const TelemetryEvent learning = TelemetryEvent::learning(QStringLiteral("x"), OrderedJson::object(), QStringLiteral("n1"));
  EXPECT_EQ(learning.layer, TelemetryLayer::learning);
  EXPECT_EQ(learning.toJson()["entityId"], "n1");
  EXPECT_EQ(TelemetryEvent::interaction(QStringLiteral("x"), {}, std::nullopt).layer, TelemetryLayer::interaction);
}

TEST(TelemetryEvent, ReadingFillsMissingKeysAndRefusesWrongKinds) {
  test::FakeClock clock(kNoon);
  // An unknown layer name falls back to pipeline, whereas a layer that is not a string throws, as
  // the loop at the end shows.
  const TelemetryEvent sparse = TelemetryEvent::fromJson(OrderedJson{{"layer", "somewhere"}});
  EXPECT_EQ(sparse.layer, TelemetryLayer::pipeline);
  EXPECT_EQ(sparse.action, "unknown");
  EXPECT_FALSE(sparse.id.isEmpty());
  EXPECT_EQ(toLocalDateTime(sparse.timestamp), kNoon);
  EXPECT_FALSE(sparse.entityId.has_value());
  EXPECT_TRUE(sparse.attributes.is_object() && sparse.attributes.empty());
  // A missing id is replaced by a new one on each read, so two such events never share a fixed
  // placeholder.
  EXPECT_NE(TelemetryEvent::fromJson(OrderedJson::object()).id, sparse.id);

  const TelemetryEvent zoned = TelemetryEvent::fromJson(OrderedJson{{"timestamp", "2024-03-01T10:20:30.5Z"}});
  // The trailing Z means UTC, so the expected count of microseconds since 1970 does not depend on
  // the machine's time zone.
  EXPECT_EQ(zoned.timestamp.time_since_epoch().count(), 1709288430500000LL);
  const TelemetryEvent unreadableTime = TelemetryEvent::fromJson(OrderedJson{{"timestamp", "last tuesday"}});
  EXPECT_EQ(toLocalDateTime(unreadableTime.timestamp), kNoon);

  // Each object has a single value of the wrong type, so no other key can be the cause of the
  // exception.
  for (const OrderedJson& bad : {OrderedJson{{"layer", 3}}, OrderedJson{{"action", true}},
                                 OrderedJson{{"attributes", OrderedJson::array()}}, OrderedJson{{"entityId", 7}},
                                 OrderedJson{{"timestamp", 1700000000}}, OrderedJson{{"id", OrderedJson::object()}}})
    EXPECT_THROW(TelemetryEvent::fromJson(bad), std::invalid_argument) << bad.dump();
}

}  // namespace
}  // namespace korvel
