#pragma once

// A provider container over a fresh database in its own folders, with helpers
// that add clips and wait for futures and notifiers while the event loop runs.
// Header-only so the widget suite can use it too.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFuture>

#include <memory>
#include <optional>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/platform/preference_store.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"

namespace korvel::test {


struct ClipSpec {
  QString id;
  QString payload;
  std::optional<QString> tag = std::nullopt;
  qint64 secondsAgo = 0;
  QString contentType = QStringLiteral("text");
  bool archived = false;
};

class HistoryFixture : public ::testing::Test {
 protected:
  void SetUp() override { PreferenceStore::resetShared(); }
  // The shared preference store writes from its own thread; it ends with the test.
  void TearDown() override {
    container.reset();
    PreferenceStore::resetShared();
  }

  KorvelDatabase& db() { return dbProvider(*container); }

  // Inserts the clips in one transaction.
  void addClips(const std::vector<ClipSpec>& clips) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    awaitFuture(db().transaction([clips, now](DatabaseConnection& c) {
      for (const ClipSpec& spec : clips) {
        auto row = ClipEventsCompanion::insert(spec.id, "created", spec.contentType, spec.payload, "hash-" + spec.id);
        if (spec.tag) row.tag = *spec.tag;
        row.timestamp = now.addSecs(-spec.secondsAgo);
        if (spec.archived) row.isArchived = true;
        c.insert(row);
      }
      return 0;
    }));
  }
  // `count` text clips "clip-0" (newest) … one minute apart.
  void addNumberedClips(int count, int offset = 0) {
    std::vector<ClipSpec> clips;
    for (int i = offset; i < offset + count; ++i)
      clips.push_back({QStringLiteral("clip-%1").arg(i), QStringLiteral("Clip number %1").arg(i), std::nullopt,
                       qint64{i} * 60});
    addClips(clips);
  }

  // Lets the statements and watch re-runs queued so far finish and deliver.
  void settle() {
    awaitFuture(db().run([](DatabaseConnection&) { return 0; }));
    awaitFuture(db().run([](DatabaseConnection&) { return 0; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  template <class Pred>
  bool eventually(Pred done, int timeoutMs = 10000) {
    return waitUntil(done, timeoutMs);
  }

  static QStringList ids(const std::vector<ClipSearchResult>& results) {
    QStringList out;
    for (const auto& r : results) out << r.clip.id;
    return out;
  }

  IsolatedEnvironment env;  // fresh folders, so a fresh database file
  std::unique_ptr<ProviderContainer> container = std::make_unique<ProviderContainer>();
};

}  // namespace korvel::test
