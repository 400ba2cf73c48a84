/*
 * Queues copies whose write into the library failed and writes them one at a time from the front
 * of a deque. A held copy gets a promise, and a finished write either settles the front promise
 * and moves on to the next copy, or leaves the queue untouched and sets the retry timer. Changes
 * to the queue are mirrored to a JSON file by a serial executor, and the user's notice is built
 * from the count, the last failure and whether that file is current. Two generation counters let
 * late results be recognised: one for writes begun before a drop, one for outdated lists of the
 * file.
 */
#include "features/ingestion/domain/usecases/waiting_clip_writes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

#include "core/async/serial_executor.h"
#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/user_notices.h"
#include "core/utils/exception_message.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

QString copiesText(int n) { return n == 1 ? QStringLiteral("1 copy") : QStringLiteral("%1 copies").arg(n); }

// The kept file: a list of {content, bookmark, capturedAt} in the order of copying.
QByteArray encodeKept(const std::vector<WaitingCopy>& copies) {
  QJsonArray list;
  for (const WaitingCopy& copy : copies) {
    QJsonObject item;
    item.insert(QStringLiteral("content"), copy.content);
    // A copy without a bookmark is stored as JSON null, which decodeKept's string check turns back
    // into an unset optional.
    item.insert(QStringLiteral("bookmark"), copy.bookmark ? QJsonValue(*copy.bookmark) : QJsonValue());
    item.insert(QStringLiteral("capturedAt"), copy.capturedAt.toMSecsSinceEpoch());
    list.append(item);
  }
  return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// Unreadable JSON gives a null document whose array is empty, so a damaged file yields no copies
// and not an error. An item without a text `content` is skipped and the rest are still taken.
std::vector<WaitingCopy> decodeKept(const QByteArray& bytes) {
  std::vector<WaitingCopy> copies;
  const QJsonDocument document = QJsonDocument::fromJson(bytes);
  for (const QJsonValue& value : document.array()) {
    const QJsonObject item = value.toObject();
    const QJsonValue content = item.value(QStringLiteral("content"));
    if (!content.isString()) continue;
    WaitingCopy copy;
    copy.content = content.toString();
    const QJsonValue bookmark = item.value(QStringLiteral("bookmark"));
    if (bookmark.isString()) copy.bookmark = bookmark.toString();
    // JSON numbers are doubles, which hold present-day milliseconds since the epoch exactly. A
    // missing time reads as 0 and is replaced below by the current time, so that the clip is not
    // dated 1970.
    copy.capturedAt = QDateTime::fromMSecsSinceEpoch(qint64(item.value(QStringLiteral("capturedAt")).toDouble()));
    if (!copy.capturedAt.isValid() || copy.capturedAt.toMSecsSinceEpoch() <= 0)
      copy.capturedAt = QDateTime::currentDateTime();
    copies.push_back(std::move(copy));
  }
  return copies;
}

// Writes or removes the kept file; true when it now matches `copies`.
bool writeKept(const QString& path, const std::vector<WaitingCopy>& copies) {
  // With nothing waiting, having no file is the correct state, so an absent file counts as
  // success.
  if (copies.empty()) return !QFile::exists(path) || QFile::remove(path);
  if (!AppPaths::ensurePrivateDir(QFileInfo(path).absolutePath())) return false;
  // QSaveFile writes beside the target and swaps it in on commit, so a failed write leaves the
  // previous list whole. A write error is remembered and makes commit() return false, which is why
  // write() is not checked here.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set before the content goes in: the copies are the user's clipboard texts, for the owner alone
  // to read.
  file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  file.write(encodeKept(copies));
  return file.commit();
}

}  // namespace

QString defaultWaitingCopiesPath() { return AppPaths::tempDir() + QStringLiteral("/waiting-copies.json"); }

WaitingClipWrites::WaitingClipWrites(Writer writer, UserNotices* notices, Options options)
    : writer_(std::move(writer)), notices_(notices), options_(std::move(options)), nextRetry_(options_.firstRetry) {
  retryTimer_.setSingleShot(true);
  connect(&retryTimer_, &QTimer::timeout, this, [this] { writeNext(); });
  // A burst of copies while the disk is full changes the count many times:
  // the notice follows once it settles, not with every copy.
  noticeTimer_.setSingleShot(true);
  noticeTimer_.setInterval(500);
  connect(&noticeTimer_, &QTimer::timeout, this, [this] { postNotice(); });
}

WaitingClipWrites::~WaitingClipWrites() {
  if (!copies_.empty()) {
    // The file (when current) keeps them for the next start; otherwise this is where they go.
    logger().error(QStringLiteral("%1 waiting for the library at quit; %2")
                       .arg(copiesText(count()), keptFileCurrent_ && !options_.keptPath.isEmpty()
                                                     ? QStringLiteral("kept for the next start.")
                                                     : QStringLiteral("they could not be kept and are lost.")));
  }
  keeper_.reset();  // finishes the last write of the kept file
}

// Only queues the copy; the first try comes from the timer or from retryNow(). The first copy
// posts its notice and starts the timer at once, while later ones just refresh the count after a
// short delay.
QFuture<std::optional<QString>> WaitingClipWrites::hold(WaitingCopy copy, StorageFailure why) {
  Entry entry{std::move(copy), std::make_shared<QPromise<std::optional<QString>>>()};
  entry.promise->start();
  QFuture<std::optional<QString>> future = entry.promise->future();
  const bool first = copies_.empty();
  copies_.push_back(std::move(entry));
  // `none` leaves the earlier reason in place, so a copy that merely queues behind the others does
  // not wipe what the notice explains.
  if (why != StorageFailure::none) failure_ = why;
  if (first) writtenSinceTrouble_ = 0;
  keepInFile();
  if (first) {
    postNotice();
    scheduleRetry();
  } else {
    scheduleNotice();
  }
  return future;
}

void WaitingClipWrites::retryNow() {
  // An extra try: the timer keeps its own pace, so copies arriving one after
  // another on a full disk do not stretch its pauses.
  writeNext();
}

// Puts the kept copies in front of the queue with fresh promises, whose futures nobody holds, and
// starts writing at once. The file is not rewritten here; it follows as each copy leaves the
// queue.
void WaitingClipWrites::resumeKept() {
  if (options_.keptPath.isEmpty() || !QFile::exists(options_.keptPath)) return;
  QFile file(options_.keptPath);
  if (!file.open(QIODevice::ReadOnly)) return;
  std::vector<WaitingCopy> kept = decodeKept(file.readAll());
  file.close();
  if (kept.empty()) return;
  logger().info("Writing " + copiesText(int(kept.size())) + " kept from the last run.");
  // Ahead of anything copied since: they were made first.
  std::deque<Entry> resumed;
  for (WaitingCopy& copy : kept) {
    Entry entry{std::move(copy), std::make_shared<QPromise<std::optional<QString>>>()};
    entry.promise->start();
    resumed.push_back(std::move(entry));
  }
  for (Entry& entry : copies_) resumed.push_back(std::move(entry));
  copies_ = std::move(resumed);
  writtenSinceTrouble_ = 0;
  writeNext();
}

// Starts the front copy's write unless one is already running, so the timer, the user and the
// chained calls can all come here without writing twice or out of order. `writing_` stays set
// until the completion handler runs.
void WaitingClipWrites::writeNext() {
  if (writing_ || copies_.empty()) return;
  writing_ = true;
  QFuture<std::optional<QString>> writing;
  try {
    writing = writer_(copies_.front().copy);
  } catch (...) {
    // A writer that throws straight away is turned into a failed future, so both kinds of failure
    // go through the one handler below and `writing_` is cleared.
    writing = QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
  }
  inFlight_ = writing;
  // `dropped` is a copy of the counter as the write begins. If it is 0 here and forgetAll() raises
  // it to 1 meanwhile, the handler sees the mismatch and settles no promise with this result.
  whenFinished(writing, this, [this, dropped = droppedGeneration_](QFuture<std::optional<QString>> done) {
    writing_ = false;
    // The copies were dropped while this one was being written: whatever
    // came of it is no answer for the copies that wait now.
    if (dropped != droppedGeneration_) {
      writeNext();
      return;
    }
    if (copies_.empty()) return;
    Entry& front = copies_.front();
    if (const std::exception_ptr error = futureError(done)) {
      const StorageFailure why = storageFailureOf(error);
      // A storage failure stops the whole queue: the copy stays at the front with its promise
      // open, and the ones behind it would meet the same trouble.
      if (why != StorageFailure::none) {
        failure_ = why;
        scheduleRetry();
        scheduleNotice();
        return;
      }
      // Not a matter of the disk: this copy cannot be stored at all, and the
      // others need not wait for it.
      logger().error("A waiting copy could not be stored: " + describeException(error));
      front.promise->setException(error);
    } else {
      front.promise->addResult(done.result());
      ++writtenSinceTrouble_;
    }
    front.promise->finish();
    copies_.pop_front();
    // The copy has left the queue, stored or refused, so the next storage failure starts again
    // from the shortest pause.
    nextRetry_ = options_.firstRetry;
    keepInFile();
    if (!copies_.empty()) {
      writeNext();
      return;
    }
    retryTimer_.stop();
    noticeTimer_.stop();
    failure_ = StorageFailure::none;
    if (notices_) {
      UserNotice saved;
      saved.key = QString::fromLatin1(noticeKey);
      saved.level = NoticeLevel::info;
      saved.text = writtenSinceTrouble_ == 1
                       ? QStringLiteral("Korvel saved the copy that was waiting.")
                       : QStringLiteral("Korvel saved the %1 copies that were waiting.").arg(writtenSinceTrouble_);
      notices_->post(std::move(saved));
    }
  });
}

// Gives the full length of the scheduled pause, not the time that is left of it.
std::optional<int> WaitingClipWrites::scheduledRetryMs() const {
  return retryTimer_.isActive() ? std::optional(retryTimer_.interval()) : std::nullopt;
}

// The next timed try: 2 s after the first failure, then each pause twice
// the last, up to a minute.
void WaitingClipWrites::scheduleRetry() {
  // A running timer is left alone, so failures of extra tries neither postpone the timed one nor
  // lengthen the pause. With the default options the pauses are 2, 4, 8, 16 and 32 s, then 60 s,
  // since 64 is cut to the limit.
  if (copies_.empty() || retryTimer_.isActive()) return;
  retryTimer_.start(nextRetry_);
  nextRetry_ = std::min(nextRetry_ * 2, options_.longestRetry);
}

// A running timer is not started again, so a steady stream of copies cannot put the notice off: it
// comes 500 ms after the first change.
void WaitingClipWrites::scheduleNotice() {
  if (!noticeTimer_.isActive()) noticeTimer_.start();
}

void WaitingClipWrites::postNotice() {
  if (!notices_ || copies_.empty()) return;
  const int n = count();
  const QString what = copiesText(n);
  const QString they = n == 1 ? QStringLiteral("It is") : QStringLiteral("They are");
  const QString folder = QDir::toNativeSeparators(options_.libraryFolder);
  QString text;
  switch (failure_) {
    case StorageFailure::full:
      text = QStringLiteral("Korvel could not save %1 because the disk that holds your library is full. %2 kept in "
                            "memory and will be saved, in the order you made them, as soon as there is room. Free "
                            "some space on the disk that holds %3.")
                 .arg(what, they, folder);
      break;
    case StorageFailure::damaged:
      text = QStringLiteral("Korvel could not save %1 while it replaced its damaged library. %2 kept in memory and "
                            "will be saved, in the order you made them, in a moment.")
                 .arg(what, they);
      break;
    case StorageFailure::unwritable:
    case StorageFailure::none:
      // The library's own explanation is preferred; when there is no such function or it returns
      // nothing, control goes on to the general text below.
      if (const std::optional<QString> why = options_.whyUnwritable ? options_.whyUnwritable() : std::nullopt) {
        text = QStringLiteral("Korvel could not save %1: %3 %2 kept in memory and will be saved, in the order you "
                              "made them, as soon as the library can be written again.")
                   .arg(what, they, *why);
        break;
      }
      text = QStringLiteral("Korvel could not save %1 because your library in %3 cannot be written. %2 kept in "
                            "memory and will be saved, in the order you made them, as soon as writing works "
                            "again. Check that the disk is connected and that the folder can be written.")
                 .arg(what, they, folder);
      break;
  }
  if (!keptFileCurrent_ || options_.keptPath.isEmpty())
    text += n == 1 ? QStringLiteral(" If Korvel quits before then, it will be lost.")
                   : QStringLiteral(" If Korvel quits before then, they will be lost.");
  UserNotice notice;
  notice.key = QString::fromLatin1(noticeKey);
  notice.level = NoticeLevel::error;
  notice.ongoing = true;
  notice.text = text;
  notice.actionLabel = QStringLiteral("Try Again");
  // The notice may outlive this object, so the action holds a QPointer, which is null once the
  // object is destroyed.
  notice.action = [self = QPointer<WaitingClipWrites>(this)] {
    if (self) self->retryNow();
  };
  notices_->post(std::move(notice));
}

// Empties the queue and raises the generation before it settles the dropped promises, so code that
// runs on their completion finds nothing waiting. `writing_` is left as it is: a write under way
// cannot be recalled, and the next one starts only after it ends.
QFuture<void> WaitingClipWrites::forgetAll() {
  std::deque<Entry> dropped;
  dropped.swap(copies_);
  ++droppedGeneration_;
  retryTimer_.stop();
  noticeTimer_.stop();
  failure_ = StorageFailure::none;
  nextRetry_ = options_.firstRetry;
  writtenSinceTrouble_ = 0;
  QStringList pictures;
  for (Entry& entry : dropped) {
    if (isWaitingPicturePath(entry.copy.content)) pictures << entry.copy.content;
    entry.promise->addResult(std::nullopt);
    entry.promise->finish();
  }
  if (notices_) notices_->resolve(QString::fromLatin1(noticeKey));
  if (!dropped.empty()) logger().info("Dropped " + copiesText(int(dropped.size())) + " waiting for the library.");
  // The queue is empty by now, so this run removes the file. It goes through the same executor as
  // earlier lists, and none of those can bring the file back afterwards.
  QFuture<bool> kept = keepInFile();
  // Runs off this object's thread and uses only captured values, never members. Everything that
  // could not be deleted is gathered first, so one failure does not keep the other pictures from
  // being tried.
  QFuture<void> removed = kept.then(QtFuture::Launch::Async, [path = options_.keptPath, pictures](bool current) {
    QStringList left;
    if (!current) left << path;
    for (const QString& picture : pictures)
      if (QFile::exists(picture) && !QFile::remove(picture)) left << picture;
    if (!left.isEmpty())
      throw std::runtime_error(("Could not delete " + left.join(QStringLiteral(", "))).toStdString());
  });
  if (!writing_) return removed;
  // A copy on its way into the library gets there (or fails) first, so that
  // whatever erases the library after this erases it too.
  auto finished = std::make_shared<QPromise<void>>();
  finished->start();
  whenFinished(inFlight_, this, [this, finished, removed](const QFuture<std::optional<QString>>&) {
    relayInto(removed, finished, this);
  });
  return finished->future();
}

// Hands a snapshot of the queue to the executor, so the file work never touches `copies_` from
// another thread. The returned future tells whether that list was written; with no path set there
// is nothing to keep, and it is true at once.
QFuture<bool> WaitingClipWrites::keepInFile() {
  if (options_.keptPath.isEmpty()) return QtFuture::makeReadyFuture(true);
  if (!keeper_) keeper_ = std::make_unique<SerialExecutor>(QStringLiteral("korvel-waiting-copies"));
  std::vector<WaitingCopy> snapshot;
  snapshot.reserve(copies_.size());
  for (const Entry& entry : copies_) snapshot.push_back(entry.copy);
  const quint64 generation = ++keptGeneration_;
  QFuture<bool> writing = keeper_->run([path = options_.keptPath, snapshot = std::move(snapshot)] {
    return writeKept(path, snapshot);
  });
  // Just the newest list decides whether the file is current. A change of that state refreshes the
  // notice, whose last sentence depends on it.
  whenFinished(writing, this, [this, generation](QFuture<bool> done) {
    if (generation != keptGeneration_) return;  // a newer list is on its way
    const bool current = !futureError(done) && done.result();
    if (current == keptFileCurrent_) return;
    keptFileCurrent_ = current;
    if (!current) logger().warning("The copies waiting for the library could not be kept in " + options_.keptPath);
    if (!copies_.empty()) scheduleNotice();
  });
  return writing;
}

}  // namespace korvel
