#pragma once

// The files whose text waits for the engine: while the engine is down their
// clips are enriched without it, and each is recorded as waiting (in the
// engine client's store, so a wait outlives the application). Once the
// engine runs, this hands every waiting clip to the background enrichment
// again, whose File Extraction reads the text and clears the wait. While
// files wait and the engine is not running, an ongoing notice says so.

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/engine_client/engine_messages.h"
#include "core/providers/provider_container.h"

class QTimer;

namespace korvel {

class ClipFileTextStates;
class GravelockEngineClient;
class UserNotices;

inline constexpr const char* kEngineWaitNoticeKey = "engine-waiting-files";

class EngineWaitingFiles : public QObject {
 public:
  struct Dependencies {
    GravelockEngineClient* engine = nullptr;
    ClipFileTextStates* states = nullptr;
    UserNotices* notices = nullptr;
    // Queues one enrichment run of the clip; finishes with true when the
    // run is over, with false when the clip is gone (its wait then ends).
    std::function<QFuture<bool>(const QString& clipId)> enrich;
  };

  explicit EngineWaitingFiles(Dependencies dependencies);

  // Reads the waits an earlier run left and, when the engine runs, takes
  // them up; from then on follows the engine and the waits.
  void start();

  // The clips handed to the enrichment whose runs are not over.
  int inHand() const { return int(inHand_.size()); }

  // "The file engine is not running: …" for `count` waiting files.
  static QString noticeText(int count);

 private:
  void onEngineState(EngineState state);
  // Hands `clips` to the enrichment, but none that is in hand already.
  void takeUp(const QStringList& clips);
  void updateNotice();
  void recountNotice();
  void postNotice(int count);

  Dependencies deps_;
  // A growing count is told again at most this often (a burst of copies
  // while the engine is down would otherwise post once per file).
  QTimer* recount_;
  QSet<QString> inHand_;
  bool started_ = false;
  // From a failure of the engine until it runs again.
  bool outage_ = false;
  int noticedCount_ = 0;
};

// The container's, over the application's engine client, its waits, the
// notices and the enrichment queue.
extern const Provider<EngineWaitingFiles> engineWaitingFilesProvider;

}  // namespace korvel
