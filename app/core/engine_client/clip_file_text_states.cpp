/*
 * Keeps the file text state of clips in a map in front of the store. Queries answer from the map;
 * a change goes into the map first, then to the store without waiting, then out through changed().
 * load() fills the map in the background, and touched_ names the clips marked or cleared since it
 * began, whose rows it must not bring back. changed() with an empty id means that the whole map
 * may differ, otherwise it names the one clip.
 */
#include "core/engine_client/clip_file_text_states.h"

#include <QDateTime>
#include <QPromise>

#include <algorithm>
#include <vector>

#include <QtConcurrent/QtConcurrentRun>

#include "core/async/future_utils.h"
#include "core/engine_client/engine_file_ids.h"
#include "core/utils/future_watch.h"

namespace korvel {

ClipFileTextStates::ClipFileTextStates(SupervisorStore& store, QObject* parent) : QObject(parent), store_(store) {}

// Callers share one load: a running or finished one is returned as it is. A failed one is
// forgotten before its future finishes, so the next call tries again.
QFuture<void> ClipFileTextStates::load() {
  if (loading_) return *loading_;
  touched_.clear();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  loading_ = promise->future();
  QFuture<void> opening = store_.open();
  whenFinished(opening, this, [this, promise](QFuture<void> opened) {
    if (const std::exception_ptr error = futureError(opened)) {
      loading_.reset();
      promise->setException(error);
      promise->finish();
      return;
    }
    whenFinished(store_.clipFileStates(), this, [this, promise](QFuture<std::vector<ClipFileStateRow>> read) {
      if (const std::exception_ptr error = futureError(read)) {
        loading_.reset();
        promise->setException(error);
        promise->finish();
        return;
      }
      // The rows may be older than what happened while they were read: a clip cleared meanwhile
      // stays absent, and one marked meanwhile keeps its new state.
      for (const ClipFileStateRow& row : read.result())
        if (!touched_.contains(row.clipId)) states_.insert(row.clipId, row);
      promise->finish();
      Q_EMIT changed(QString());
    });
  });
  return *loading_;
}

// Forgetting the finished load is what makes load() read again. Until that ends the map holds only
// clips marked meanwhile, and the first signal lets listeners drop the old states.
QFuture<void> ClipFileTextStates::reload() {
  states_.clear();
  loading_.reset();
  Q_EMIT changed(QString());
  return load();
}

// No value means that no state is known, which before the load has finished can also mean that the
// row is not read yet.
std::optional<ClipFileState> ClipFileTextStates::stateOf(const QString& clipId) const {
  const auto found = states_.constFind(clipId);
  if (found == states_.constEnd()) return std::nullopt;
  return found->state;
}

std::optional<QString> ClipFileTextStates::pathOf(const QString& clipId) const {
  const auto found = states_.constFind(clipId);
  if (found == states_.constEnd()) return std::nullopt;
  return found->path;
}

// Oldest mark first; the clip id settles equal stamps, so the order does not depend on the map's
// own.
QStringList ClipFileTextStates::waitingClips() const {
  std::vector<const ClipFileStateRow*> rows;
  for (const ClipFileStateRow& row : states_)
    if (row.state == ClipFileState::waiting) rows.push_back(&row);
  std::sort(rows.begin(), rows.end(), [](const ClipFileStateRow* a, const ClipFileStateRow* b) {
    return a->updatedAt != b->updatedAt ? a->updatedAt < b->updatedAt : a->clipId < b->clipId;
  });
  QStringList out;
  for (const ClipFileStateRow* row : rows) out << row->clipId;
  return out;
}

int ClipFileTextStates::waitingCount() const {
  return int(std::count_if(states_.cbegin(), states_.cend(),
                           [](const ClipFileStateRow& row) { return row.state == ClipFileState::waiting; }));
}

void ClipFileTextStates::markWaiting(const QString& clipId, const QString& path) {
  mark(clipId, path, ClipFileState::waiting);
}

void ClipFileTextStates::markUnreadable(const QString& clipId, const QString& path) {
  mark(clipId, path, ClipFileState::unreadable);
}

// The clip counts as touched even when nothing changes, so that a running load cannot replace its
// entry. Repeating the same state and path writes nothing and sends no signal.
void ClipFileTextStates::mark(const QString& clipId, const QString& path, ClipFileState state) {
  touched_.insert(clipId);
  const auto found = states_.constFind(clipId);
  // A clip that waits keeps its place in the queue.
  if (found != states_.constEnd() && found->state == state && found->path == path) return;
  // Milliseconds order the waits across runs; a counter orders marks made within one.
  const qint64 stamp = std::max(QDateTime::currentMSecsSinceEpoch(), order_ + 1);
  // Stamps rise strictly even when the clock does not: with order_ at 5000, a mark at 5000 ms gets
  // 5001, and one after the clock is set back to 4000 gets 5002. The stamp stays in the map; the
  // store call is not given it.
  order_ = stamp;
  states_.insert(clipId, ClipFileStateRow{clipId, path, state, stamp});
  // The store may not be open yet in this run: opening is queued first.
  store_.open();
  // Nobody waits for this write, and a failure does not undo the entry in the map.
  fireAndForget(store_.setClipFileState(clipId, path, state), "Recording a clip's file text state");
  Q_EMIT changed(clipId);
}

// Works in steps: the file's id is computed on a pool thread, the quarantine under that id is
// released, and only then is the clip marked waiting, so that whoever reacts to the mark finds the
// quarantine already lifted. An error at either step leaves the clip's state alone and goes out
// through the future. A clip without a state is done at once.
QFuture<void> ClipFileTextStates::tryAgain(const QString& clipId) {
  const std::optional<QString> path = pathOf(clipId);
  if (!path) return QtFuture::makeReadyFuture();
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  QFuture<void> done = promise->future();
  QFuture<QString> hashing = QtConcurrent::run(&fileIdFor, normalizeEnginePath(*path));
  whenFinished(hashing, this, [this, promise, clipId, path = *path](QFuture<QString> hashed) {
    if (const std::exception_ptr error = futureError(hashed)) {
      promise->setException(error);
      promise->finish();
      return;
    }
    store_.open();
    whenFinished(store_.releaseQuarantine(hashed.result()), this,
                 [this, promise, clipId, path](QFuture<void> released) {
                   if (const std::exception_ptr error = futureError(released)) {
                     promise->setException(error);
                   } else {
                     // Uses the path known when the call was made. The mark comes before finish(),
                     // so a caller that waited sees the new state.
                     markWaiting(clipId, path);
                   }
                   promise->finish();
                 });
  });
  return done;
}

// Any state other than unreadable gets the waiting text, here and in detailText; a new state would
// need its own branch in both.
QString ClipFileTextStates::rowText(ClipFileState state) {
  return state == ClipFileState::unreadable ? QStringLiteral("Korvel could not read this file")
                                            : QStringLiteral("Waiting for the file engine");
}

QString ClipFileTextStates::detailText(ClipFileState state) {
  if (state == ClipFileState::unreadable) {
    return QStringLiteral("Korvel could not read this file. The file engine stopped twice while reading it, so "
                          "the file is kept away from the engine and its words are not in search. Try again if the "
                          "file has changed or Korvel was updated.");
  }
  return QStringLiteral("Waiting for the file engine. Korvel reads this file's text once the engine runs again; "
                        "until then search does not find its words.");
}

void ClipFileTextStates::clear(const QString& clipId) {
  // Noted before the lookup, because during a load the clip's row may not be in the map yet and
  // would otherwise be inserted after this call.
  touched_.insert(clipId);
  if (!states_.remove(clipId)) return;
  store_.open();
  fireAndForget(store_.clearClipFileState(clipId), "Clearing a clip's file text state");
  Q_EMIT changed(clipId);
}

}  // namespace korvel
