/*
 * Feeds waiting clips back to enrichment when the engine is ready, and keeps one notice in step
 * with the number still waiting. Engine state changes, changes to the waits and the end of the
 * first load each may call takeUp and then call updateNotice. All three share inHand_, which keeps
 * a clip to one run at a time, and outage_ and noticedCount_, which decide whether the notice is
 * posted, recounted or resolved. None of this begins before start().
 */
#include "features/ingestion/domain/usecases/engine_waiting_files.h"

#include <QTimer>

#include "core/async/future_utils.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/platform/user_notices.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "features/ingestion/domain/usecases/enrichment_requeue.h"

namespace korvel {

const Provider<EngineWaitingFiles> engineWaitingFilesProvider{
    "engineWaitingFilesProvider", [](ProviderContainer& c) {
      EngineWaitingFiles::Dependencies deps;
      deps.engine = &GravelockEngineClient::instance();
      deps.states = &deps.engine->clipFileTextStates();
      deps.notices = &userNoticesProvider(c);
      // Holds the container by reference, so the container must outlive every call of this
      // function.
      deps.enrich = [&c](const QString& clipId) {
        return requeueStoredClipEnrichment(c, clipId, QStringLiteral("Enrichment after the engine returned"));
      };
      return std::make_unique<EngineWaitingFiles>(std::move(deps));
    }};

EngineWaitingFiles::EngineWaitingFiles(Dependencies dependencies)
    : deps_(std::move(dependencies)), recount_(new QTimer(this)) {
  recount_->setSingleShot(true);
  recount_->setInterval(2000);
  connect(recount_, &QTimer::timeout, this, &EngineWaitingFiles::recountNotice);
}

QString EngineWaitingFiles::noticeText(int count) {
  const QString files = count == 1 ? QStringLiteral("1 file waits for its text")
                                   : QStringLiteral("%1 files wait for their text").arg(count);
  return QStringLiteral("The file engine is not running: %1, so search cannot find those words yet. Korvel "
                        "starts the engine again by itself and reads the files once it runs.")
      .arg(files);
}

void EngineWaitingFiles::start() {
  if (started_) return;
  started_ = true;
  connect(deps_.engine, &GravelockEngineClient::stateChanged, this, &EngineWaitingFiles::onEngineState);
  // An empty id names no single clip, so all the waiting ones are taken up.
  connect(deps_.states, &ClipFileTextStates::changed, this, [this](const QString& clipId) {
    // A file that starts waiting while the engine runs (it came back between
    // the failure and now, or the user tries a file again) is taken up at once.
    if (deps_.engine->state() == EngineState::ready &&
        (clipId.isEmpty() || deps_.states->stateOf(clipId) == ClipFileState::waiting))
      takeUp(clipId.isEmpty() ? deps_.states->waitingClips() : QStringList{clipId});
    updateNotice();
  });
  // An engine already down before the connection sends no signal for it, so the outage starts from
  // the present state.
  outage_ = deps_.engine->state() == EngineState::unavailable;
  whenFinished(deps_.states->load(), this, [this](QFuture<void> loaded) {
    if (const std::exception_ptr error = futureError(loaded)) {
      logger().error(QStringLiteral("Could not read the files that wait for the engine"), describeError(error));
      return;
    }
    // A ready signal that came before the load ended may have found no waits, so the state is
    // asked again; inHand_ skips clips already handed over.
    if (deps_.engine->state() == EngineState::ready) takeUp(deps_.states->waitingClips());
    updateNotice();
  });
}

void EngineWaitingFiles::onEngineState(EngineState state) {
  // An outage lasts from a failure until the engine runs again, through
  // the starts tried in between.
  if (state == EngineState::unavailable) outage_ = true;
  // Halting ends the outage too, so the notice goes even while files still wait.
  if (state == EngineState::ready || state == EngineState::halted) outage_ = false;
  if (state == EngineState::ready) takeUp(deps_.states->waitingClips());
  updateNotice();
}

void EngineWaitingFiles::takeUp(const QStringList& clips) {
  int handed = 0;
  for (const QString& clipId : clips) {
    if (inHand_.contains(clipId)) continue;
    // Marked before the run is queued, so a change signalled meanwhile cannot hand the clip over
    // twice.
    inHand_.insert(clipId);
    ++handed;
    QFuture<bool> run = deps_.enrich(clipId);
    whenFinished(run, this, [this, clipId](QFuture<bool> done) {
      inHand_.remove(clipId);
      // The error is checked first because result() would rethrow it. A failed run keeps its wait,
      // so a later ready state can take the clip up again.
      if (!futureError(done) && !done.result()) deps_.states->clear(clipId);
    });
  }
  if (handed > 0) logger().info(QStringLiteral("Reading the text of %1 files that waited for the engine").arg(handed));
}

void EngineWaitingFiles::updateNotice() {
  const int count = deps_.states->waitingCount();
  if (count == 0 || !outage_) {
    recount_->stop();
    if (noticedCount_ > 0) deps_.notices->resolve(QString::fromLatin1(kEngineWaitNoticeKey));
    noticedCount_ = 0;
    return;
  }
  if (noticedCount_ == 0) {
    postNotice(count);
  } else if (count != noticedCount_ && !recount_->isActive()) {
    // A running timer is left alone, so steady changes cannot put the recount off: with 1 noticed,
    // a count of 2 starts it, 5 a second later changes nothing, and the timeout posts 5.
    recount_->start();
  }
}

void EngineWaitingFiles::recountNotice() {
  const int count = deps_.states->waitingCount();
  // The count is read afresh: one that went from 3 to 4 and back to 3 posts nothing.
  if (noticedCount_ > 0 && count > 0 && count != noticedCount_ && outage_) {
    postNotice(count);
    return;
  }
  updateNotice();
}

void EngineWaitingFiles::postNotice(int count) {
  noticedCount_ = count;
  UserNotice notice;
  notice.key = QString::fromLatin1(kEngineWaitNoticeKey);
  notice.text = noticeText(count);
  notice.level = NoticeLevel::warning;
  notice.ongoing = true;
  deps_.notices->post(std::move(notice));
}

}  // namespace korvel
