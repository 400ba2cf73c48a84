/*
 * Keeps help progress and a capped log of help events as strings and string lists in the
 * preference store. List writers read the stored value, change it in memory and write it back,
 * handing the store's future to the caller. Readers turn an absent list into an empty set.
 * Recording an event also chains a telemetry record onto the store write.
 */
#include "core/help_analytics/help_analytics.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

#include "core/telemetry/korvel_telemetry.h"
#include "core/utils/iso_time.h"

namespace korvel {

QString HelpAnalyticsEvent::encode() const {
  // A missing flow id leaves its field empty instead of dropping it: type "opened" and topic "t1"
  // without a flow give "<time>|opened||t1".
  return QStringList{formatIsoLocal(time), type, flowId.value_or(QString()), topicId}.join(QLatin1Char('|'));
}

HelpAnalyticsRepository::HelpAnalyticsRepository(PreferenceAccess preferences)
    : preferences_(std::move(preferences)) {}

QFuture<void> HelpAnalyticsRepository::record(const HelpAnalyticsEvent& event) {
  PreferenceStore& store = preferences_();
  // Read and write with no wait between them, so overlapping records keep every event.
  QStringList events = store.getStringList(HelpKeys::events).value_or(QStringList());
  events << event.encode();
  // With 120 entries stored, the new one makes 121 and mid(1) drops the oldest; a longer stored
  // list is cut to its newest 120 in one step.
  if (events.size() > kHelpEventLimit) events = events.mid(events.size() - kHelpEventLimit);
  const OrderedJson attributes{{"flowId", event.flowId ? OrderedJson(event.flowId->toStdString()) : OrderedJson()}};
  // Built before the write, so the continuation captures its own copy; the caller's event may be
  // gone when it runs.
  const TelemetryEvent telemetry =
      TelemetryEvent::interaction(QStringLiteral("help_") + event.type, attributes, event.topicId);
  // Telemetry is recorded on the UI thread, once the log holds the event.
  return store.setStringList(HelpKeys::events, events)
      .then(QCoreApplication::instance(), [telemetry] { return korvelTelemetryRepository().record(telemetry); })
      .unwrap();
}

QFuture<void> HelpAnalyticsRepository::saveResumePoint(const QString& flowId, const QString& topicId) {
  PreferenceStore& store = preferences_();
  store.setString(HelpKeys::lastFlow, flowId);
  return store.setString(HelpKeys::lastTopic, topicId);
}

QFuture<void> HelpAnalyticsRepository::addToSortedList(const char* key, const QString& id) {
  PreferenceStore& store = preferences_();
  const QStringList stored = store.getStringList(key).value_or(QStringList());
  // The set makes a repeated id harmless: adding "b" to "a", "b" writes the same two entries back.
  QSet<QString> set(stored.begin(), stored.end());
  set.insert(id);
  QStringList sorted(set.begin(), set.end());
  // QSet has no fixed iteration order; sorting gives equal sets the same stored list.
  std::sort(sorted.begin(), sorted.end());
  return store.setStringList(key, sorted);
}

QFuture<void> HelpAnalyticsRepository::markCompleted(const QString& topicId) {
  return addToSortedList(HelpKeys::completedTopics, topicId);
}

QFuture<void> HelpAnalyticsRepository::suppressAnchor(const QString& anchorId) {
  return addToSortedList(HelpKeys::suppressedAnchors, anchorId);
}

HelpResumePoint HelpAnalyticsRepository::resumePoint() const {
  const PreferenceStore& store = preferences_();
  return {store.getString(HelpKeys::lastFlow), store.getString(HelpKeys::lastTopic)};
}

QSet<QString> HelpAnalyticsRepository::completedTopics() const {
  const QStringList list = preferences_().getStringList(HelpKeys::completedTopics).value_or(QStringList());
  return QSet<QString>(list.begin(), list.end());
}

QSet<QString> HelpAnalyticsRepository::suppressedAnchors() const {
  const QStringList list = preferences_().getStringList(HelpKeys::suppressedAnchors).value_or(QStringList());
  return QSet<QString>(list.begin(), list.end());
}

HelpAnalyticsRepository& helpAnalyticsRepository() {
  static HelpAnalyticsRepository repository;
  return repository;
}

}  // namespace korvel
