#pragma once

// The clips whose file text the engine owes: those waiting for the engine to
// run, and those whose file the engine could not read. Kept in the
// supervisor store, so a wait outlives the application; read once into
// memory, where views look a clip up as they paint. Lives on the engine
// client's thread.

#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/engine_client/supervisor_store.h"

namespace korvel {

class ClipFileTextStates : public QObject {
  Q_OBJECT
 public:
  explicit ClipFileTextStates(SupervisorStore& store, QObject* parent = nullptr);

  // Reads the stored states; later calls share the first reading. Marks
  // made meanwhile win over what is read.
  QFuture<void> load();
  // Reads them again (the store was emptied by an erasure).
  QFuture<void> reload();

  std::optional<ClipFileState> stateOf(const QString& clipId) const;
  std::optional<QString> pathOf(const QString& clipId) const;
  // The waiting clips, longest waiting first.
  QStringList waitingClips() const;
  int waitingCount() const;

  void markWaiting(const QString& clipId, const QString& path);
  void markUnreadable(const QString& clipId, const QString& path);
  void clear(const QString& clipId);
  // The user asks to try an unreadable clip's file again: the file leaves
  // the quarantine (it goes to the engine once more, alone) and the clip
  // waits for it. Finishes when that is recorded.
  QFuture<void> tryAgain(const QString& clipId);

  // What a clip in `state` says: one line for a list row, and the whole
  // story for its detail.
  static QString rowText(ClipFileState state);
  static QString detailText(ClipFileState state);

 Q_SIGNALS:
  // A clip's state changed; an empty id when many may have.
  void changed(const QString& clipId);

 private:
  void mark(const QString& clipId, const QString& path, ClipFileState state);

  SupervisorStore& store_;
  QHash<QString, ClipFileStateRow> states_;
  // Clips changed since the reading began, which it must not undo.
  QSet<QString> touched_;
  std::optional<QFuture<void>> loading_;
  qint64 order_ = 0;
};

}  // namespace korvel
