#pragma once

// A database in a private temporary folder, and helpers that wait for its
// futures and watches while the UI event loop keeps running.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QTemporaryDir>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/database/search_index_rebuild.h"
#include "support/app_test_environment.h"

namespace korvel::test {


// The failure message of `future`, or "" when it succeeded.
template <class T>
std::string failureOf(QFuture<T> future) {
  try {
    awaitFuture(future);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

class DatabaseTest : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void TearDown() override { db.reset(); }

  QString path() const { return dir.path() + "/korvel_event_log.sqlite"; }
  void open(DatabaseOptions options = {}) {
    db.reset();
    if (options.path.isEmpty()) options.path = path();
    db = std::make_unique<KorvelDatabase>(std::move(options));
  }
  // Closes the database and opens the same file again.
  void reopen() { open(); }

  // Lets every statement and watch re-run queued so far finish and deliver.
  void settle() {
    awaitFuture(db->run([](DatabaseConnection&) { return 0; }));
    QCoreApplication::processEvents();
  }

  // Lets a rebuild of the search indexes that runs by itself come to its end.
  void finishSearchIndexRebuild() {
    for (int batch = 0; batch < 100000; ++batch)
      if (!awaitFuture(db->run([](DatabaseConnection& c) { return searchIndexRebuildPending(c); }))) return;
    ADD_FAILURE() << "the search index rebuild did not end";
  }

  // Waits until `watch` has emitted at least `count` times; returns its latest value.
  template <class T>
  T waitFor(QueryWatch<T>& watch, int count = 1) {
    EXPECT_TRUE(waitUntil([&] { return watch.emissions() >= count; }, 10000)) << "watch did not emit";
    if (const auto* e = watch.state().error()) ADD_FAILURE() << e->message.toStdString();
    return watch.value().value_or(T{});
  }

  // Inserts a clip with the required values and an optional tag; returns its id.
  QString addClip(const QString& id, const QString& payload, std::optional<QString> tag = std::nullopt,
                  std::optional<qint64> timestamp = std::nullopt);
  QStringList ids(const std::vector<ClipEvent>& clips) const;
  QStringList ids(const std::vector<ClipSearchResult>& results) const;
  // Plain SQL results as text (for checks on the file itself).
  QStringList column(const QString& sql, const SqlArgs& args = {});
  qint64 scalar(const QString& sql, const SqlArgs& args = {});

  QTemporaryDir dir;
  std::unique_ptr<KorvelDatabase> db;
};

}  // namespace korvel::test
