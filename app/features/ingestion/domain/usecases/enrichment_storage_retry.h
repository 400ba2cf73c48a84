#pragma once

// Enrichment runs that met a library they could not write (the disk that
// holds it is full, the file cannot be written). Their clips stay
// "#Processing" and wait here; once writing works again they are enriched
// again. The first of them is tried on a timer that waits longer after each
// try that still fails (2 s doubling to a minute); when it goes through, the
// others follow at once. A quit loses nothing: the next start resumes every
// clip still "#Processing".

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace korvel {

class EnrichmentStorageRetry : public QObject {
 public:
  // Queues one run of the clip's enrichment; the future finishes when it is over.
  using Rerun = std::function<QFuture<void>(const QString& clipId, const QString& payload)>;

  struct Options {
    std::chrono::milliseconds firstRetry{2000};
    std::chrono::milliseconds longestRetry{60000};
  };

  EnrichmentStorageRetry(Rerun rerun, Options options);

  // Keeps the clip until writing works again (once, however often it is held).
  void hold(const QString& clipId, const QString& payload);
  bool holds(const QString& clipId) const;
  // The clips waiting, the one being tried among them.
  int count() const { return int(clips_.size()); }
  // The pause before the next try, while one is scheduled.
  std::optional<int> scheduledRetryMs() const;

 private:
  struct Held {
    QString clipId;
    QString payload;
  };
  void tryFirst();

  Rerun rerun_;
  Options options_;
  std::deque<Held> clips_;
  std::chrono::milliseconds nextRetry_;
  QTimer timer_;
  // The first clip is being tried; it met the trouble again.
  bool trying_ = false;
  bool stillBlocked_ = false;
};

}  // namespace korvel
