#include "core/services/clipboard_service.h"

#include <QLocale>

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "core/platform/channel_providers.h"
#include "core/services/capture_use_cases.h"
#include "core/services/size_limit_notice.h"
#include "core/platform/user_notices.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/utils/future_watch.h"
#include "core/utils/logger.h"
#include "core/utils/trimmed_length.h"
#include "core/utils/workload_queue.h"

namespace korvel {
namespace {

const QString kCopyNotKeptNotice = QStringLiteral("clipboard.copyNotKept");

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

std::optional<qint64> countOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 count = value.toLongLong(&ok);
  return ok ? std::optional(count) : std::nullopt;
}

QString textValue(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// The size limits the host reads a snapshot within.
QVariantMap snapshotArguments(ProviderContainer& container) {
  const TriageConfig& config = triageConfigProvider(container).state();
  QVariantMap arguments;
  if (config.clipboardSizeLimit > 0) arguments.insert(QStringLiteral("maxTextLength"), config.clipboardSizeLimit);
  if (config.fileSizeLimit > 0) arguments.insert(QStringLiteral("maxImageBytes"), config.fileSizeLimit);
  return arguments;
}

}  // namespace

ClipboardService::Hooks& defaultClipboardServiceHooks() {
  static ClipboardService::Hooks hooks;
  return hooks;
}

const Provider<ClipboardService> clipboardServiceProvider{
    "clipboardServiceProvider",
    [](ProviderContainer& c) { return std::make_unique<ClipboardService>(c, defaultClipboardServiceHooks()); }};

ClipboardService::ClipboardService(ProviderContainer& container, Hooks hooks, Intervals intervals)
    : container_(container), hooks_(std::move(hooks)), intervals_(intervals), timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { poll(); });
}

ClipboardService::~ClipboardService() {
  // Gone with its container, whose channel may already be gone: the host is
  // not told (it stops reading when its own side ends).
  listening_ = false;
  stop();
}

void ClipboardService::start() {
  if (hasTimer_) return;
  logger().info("Starting ClipboardService polling");
  stopped_ = false;
  if (!listening_) {
    // The host's word on each change; without a messenger polling alone remains.
    try {
      methodChannel(container_, QString::fromLatin1(kClipboardChannel)).listen(this, [this](const MethodCall& call) {
        if (call.method == QLatin1String("clipboardChanged")) onHostChange();
      });
      listening_ = true;
      // The host reads each copy as it comes while observation is on, within the limits in force.
      clipboardObserveProvider(container_).listen(this, [this](bool) { configureHostCapture(); });
      triageConfigProvider(container_).listen(this, [this](const TriageConfig&) { configureHostCapture(); });
    } catch (const std::exception& e) {
      logger().warning("Clipboard changes are polled only: " + describe(e));
    }
  }
  configureHostCapture();
  schedulePoll(0);
}

void ClipboardService::stop() {
  stopped_ = true;
  timer_->stop();
  hasTimer_ = false;
  pollInProgress_ = false;
  changePending_ = false;
  configureHostCapture();
}

void ClipboardService::configureHostCapture() {
  if (!listening_) return;
  QVariantMap arguments = snapshotArguments(container_);
  arguments.insert(QStringLiteral("capture"), !stopped_ && clipboardObserveProvider(container_).state());
  try {
    QFuture<QVariant> configuring = methodChannel(container_, QString::fromLatin1(kClipboardChannel))
                                        .invokeMethod(QStringLiteral("configureClipboardCapture"), arguments);
    // A host that reads only on request answers "not implemented" (or false):
    // polling reads for it.
    whenFinished(configuring, this, [this](QFuture<QVariant> done) {
      hostReadsEachChange_ = !futureError(done) && done.result().toBool();
      // A host that no longer reads each change (observation off) is polled again.
      if (!hostReadsEachChange_ && hasTimer_ && !stopped_ && !pollInProgress_ && !timer_->isActive())
        schedulePoll(intervals_.idleMs);
    });
  } catch (const std::exception& e) {
    logger().warning("Clipboard capture could not be configured: " + describe(e));
  }
}

QFuture<ClipboardService::HostSnapshots> ClipboardService::takeHostSnapshots(qint64 after) {
  QFuture<QVariant> taking = methodChannel(container_, QString::fromLatin1(kClipboardChannel))
                                 .invokeMethod(QStringLiteral("takeClipboardSnapshots"));
  return taking
      .then([after](const QVariant& answer) {
        // Those of changes already seen (before the baseline, or while observation was off) stay out.
        HostSnapshots taken;
        const QVariantMap map = answer.toMap();
        taken.changeCount = countOf(map.value(QStringLiteral("changeCount")));
        for (const QVariant& item : map.value(QStringLiteral("snapshots")).toList()) {
          const std::optional<qint64> count = countOf(item.toMap().value(QStringLiteral("changeCount")));
          if (item.typeId() == QMetaType::QVariantMap && count && *count > after) {
            taken.snapshots << item;
            taken.newestRead = std::max(taken.newestRead.value_or(*count), *count);
          }
        }
        return taken;
      })
      .onFailed([] { return HostSnapshots{}; });
}

std::optional<int> ClipboardService::scheduledDelayMs() const {
  if (!timer_->isActive()) return std::nullopt;
  return timer_->interval();
}

bool ClipboardService::waitsForHost() const {
  return hostReadsEachChange_ && hasTimer_ && !stopped_ && !pollInProgress_ && !timer_->isActive();
}

void ClipboardService::schedulePoll(int delayMs) {
  timer_->stop();
  if (stopped_) return;
  hasTimer_ = true;
  timer_->start(delayMs);
}

void ClipboardService::onHostChange() {
  if (stopped_) return;
  if (pollInProgress_) {
    changePending_ = true;
    return;
  }
  // A poll already due within the coalescing time reads this change too.
  if (timer_->isActive() && timer_->remainingTime() <= intervals_.coalesceMs) return;
  schedulePoll(intervals_.coalesceMs);
}

QFuture<std::optional<QString>> ClipboardService::ingest(const QString& content) {
  if (hooks_.ingest) return hooks_.ingest(content);
  if (const auto& ingest = captureUseCases().ingestCopy) return ingest(container_, content);
  return QtFuture::makeExceptionalFuture<std::optional<QString>>(
      std::make_exception_ptr(std::runtime_error("Taking in copies is not part of this build")));
}

UiTask<void> ClipboardService::poll() {
  if (stopped_) co_return;
  if (pollInProgress_) {
    schedulePoll(intervals_.afterChangeMs);
    co_return;
  }
  pollInProgress_ = true;
  changePending_ = false;
  int nextDelay = intervals_.idleMs;
  std::optional<qint64> count;
  bool observe = false;
  bool read = false;
  try {
    MethodChannel channel = methodChannel(container_, QString::fromLatin1(kClipboardChannel));
    QFuture<QVariant> asked = channel.invokeMethod(QStringLiteral("getClipboardChangeCount"));
    const QVariant answer = co_await awaitFuture(asked, this);
    count = countOf(answer);
    if (!count) {
      logger().warning("Received null clipboard change count from native");
    } else if (!stopped_) {
      observe = clipboardObserveProvider(container_).state();
      read = true;
    }
  } catch (const std::exception& e) {
    logger().error("Error polling clipboard: " + describe(e), describe(e));
  }

  if (read && *count != lastChangeCount_) {
    const qint64 previous = lastChangeCount_;
    lastChangeCount_ = *count;
    nextDelay = intervals_.afterChangeMs;
    try {
      if (previous == -1) {
        // Whatever the clipboard held before the application started stays out.
        logger().debug("Initializing with baseline count: " + QString::number(*count));
      } else if (!observe) {
        logger().debug("Clipboard change detected but observation is off");
      } else {
        logger().debug("Change detected! Count: " + QString::number(*count));
        MethodChannel channel = methodChannel(container_, QString::fromLatin1(kClipboardChannel));
        // Every change the host read as it happened, in order; what it could
        // not read (or a host that reads only on request) is read now.
        QFuture<HostSnapshots> taking = takeHostSnapshots(previous);
        const HostSnapshots taken = co_await awaitFuture(taking, this);
        QVariantList snapshots = taken.snapshots;
        // A host that reads each change leaves out what its owner took back
        // before its turn (a later copy follows it) and what it was told of
        // before capture was on, which may be the copy just made, as capture
        // is turned on while the service starts or observation comes back
        // on: the newest change, when left out, is read now, as it stands.
        const bool newestLeftOut = hostReadsEachChange_ && taken.changeCount &&
                                   taken.newestRead.value_or(previous) < *taken.changeCount;
        // Every change up to the host's count is settled by this poll.
        if (hostReadsEachChange_ && taken.changeCount) lastChangeCount_ = std::max(lastChangeCount_, *taken.changeCount);
        if ((snapshots.isEmpty() && !hostReadsEachChange_) || newestLeftOut) {
          // The host reads no text and no image past the size limits: a huge
          // copy is refused without ever being held whole or written.
          QFuture<QVariant> asked =
              channel.invokeMethod(QStringLiteral("readClipboardSnapshot"), snapshotArguments(container_));
          const QVariant answer = co_await awaitFuture(asked, this);
          if (answer.typeId() == QMetaType::QVariantMap) {
            snapshots << answer;
          } else {
            logger().warning("Received null snapshot from native");
          }
        }
        for (const QVariant& item : std::as_const(snapshots)) {
          if (stopped_) break;
          const QVariantMap snapshot = item.toMap();
          const QString type = textValue(snapshot, QStringLiteral("contentType"));
          const std::optional<qint64> changeCount = countOf(snapshot.value(QStringLiteral("changeCount")));
          logger().info("Clipboard change detected: " + QString::number(changeCount.value_or(*count)) + " (" +
                        (type.isEmpty() ? QStringLiteral("unknown") : type) + ")");
          handleSnapshot(snapshot);
        }
      }
    } catch (const std::exception& e) {
      logger().error("Error polling clipboard: " + describe(e), describe(e));
    }
  }

  pollInProgress_ = false;
  // A change the host reported during this poll is read right away. A host
  // that reads each change as it comes also reports each one: with nothing
  // new, the next poll waits for its word instead of a timer.
  if (changePending_) {
    schedulePoll(intervals_.coalesceMs);
  } else if (nextDelay == intervals_.idleMs && hostReadsEachChange_) {
    timer_->stop();
  } else {
    schedulePoll(nextDelay);
  }
  changePending_ = false;
}

bool ClipboardService::refuseOversized(const QString& type, const QString& content, bool truncated,
                                       std::optional<qint64> wholeSize) {
  const TriageConfig& config = triageConfigProvider(container_).state();
  const QLocale locale;
  QString notice;
  if (type == QLatin1String("image")) {
    // The host kept nothing of an image over the file size limit.
    if (!truncated) return false;
    logger().warning("Refused clipboard image over the size limit of " + QString::number(config.fileSizeLimit) +
                     " bytes");
    // The limit as the setting shows it: in MB of 1,048,576 bytes.
    notice = QStringLiteral("A copied picture was not kept: it is larger than the File Size Limit of %1 MB. "
                            "You can change the limit in Settings \u203a System \u203a File Size Limit.")
                 .arg(locale.toString(config.fileSizeLimit / 1048576));
  } else {
    // The limit counts bytes, as the setting names it in KB.
    const qint64 limit = config.clipboardSizeLimit;
    qsizetype size = trimmedByteSize(content);
    if (limit <= 0 || (size <= limit && !truncated)) return false;
    // The host cut a text it read whole, and told its size.
    if (truncated && wholeSize && *wholeSize > limit) {
      truncated = false;
      size = qsizetype(*wholeSize);
    }
    // Kind and size only: the content itself never reaches a log.
    logger().warning("Refused clipboard content over the size limit: " + type + ", " +
                     (truncated ? "more than " + QString::number(limit) : QString::number(size)) +
                     " bytes (limit " + QString::number(limit) + ")");
    notice = sizeLimitNotice(QStringLiteral("A copy"), QStringLiteral("kept"), truncated ? limit : qint64(size),
                             truncated, limit);
  }
  // In the window when it shows, on the desktop when it does not.
  userNoticesProvider(container_).post(UserNotice{QStringLiteral("clipboard.copyTooLarge"), notice});
  return true;
}

void ClipboardService::tellUnpairedSurrogates(qint64 count) {
  if (count <= 0) return;
  logger().info("A copy holds " + QString::number(count) + " halves of UTF-16 surrogate pairs standing alone");
  const QString text =
      count == 1 ? QStringLiteral("A copy was kept, but 1 character in it cannot be shown: it is half of a UTF-16 "
                                  "surrogate pair, which is no character on its own. Korvel keeps it as it came "
                                  "instead of turning it into \u201c?\u201d.")
                 : QStringLiteral("A copy was kept, but %1 characters in it cannot be shown: each is half of a UTF-16 "
                                  "surrogate pair, which is no character on its own. Korvel keeps them as they came "
                                  "instead of turning them into \u201c?\u201d.")
                       .arg(count);
  userNoticesProvider(container_).post(UserNotice{QStringLiteral("clipboard.unshownCharacters"), text});
}

void ClipboardService::queueIngest(const QString& content, const QString& label) {
  // Not awaited: the queue logs a failing ingest, and reading goes on
  // meanwhile. A task that runs after the service is gone (the quit) ingests nothing.
  workloadQueue().add(
      [self = QPointer<ClipboardService>(this), content]() -> QFuture<std::optional<QString>> {
        if (!self) return QtFuture::makeReadyFuture(std::optional<QString>());
        return self->ingest(content);
      },
      label, WorkloadPriority::interactive);
}

void ClipboardService::handleSnapshot(const QVariantMap& snapshot) {
  QString type = textValue(snapshot, QStringLiteral("contentType"));
  if (type.isEmpty()) type = QStringLiteral("empty");
  logger().debug("Handling snapshot of type: " + type);
  if (type == QLatin1String("empty")) return;
  if (type == QLatin1String("refused")) {
    // The host could not keep it (a form it cannot read, a picture that is none): the user hears why.
    const QString reason = textValue(snapshot, QStringLiteral("refusalReason"));
    logger().warning(reason.isEmpty() ? QStringLiteral("A copy was not kept: the host could not keep it") : reason);
    if (!reason.isEmpty()) userNoticesProvider(container_).post(UserNotice{kCopyNotKeptNotice, reason});
    return;
  }
  if (type == QLatin1String("copyBack")) {
    const QString clipId = textValue(snapshot, QStringLiteral("copyBackClipId"));
    if (clipId.isEmpty()) return;
    workloadQueue().add(
        [self = QPointer<ClipboardService>(this), clipId]() -> QFuture<void> {
          if (!self) return QtFuture::makeReadyFuture();
          if (self->hooks_.reuse) return self->hooks_.reuse(clipId);
          if (const auto& touch = captureUseCases().touchClip) return touch(self->container_, clipId);
          return QtFuture::makeReadyFuture();
        },
        QStringLiteral("Copy Back"), WorkloadPriority::interactive);
    return;
  }

  const QVariant filePaths = snapshot.value(QStringLiteral("filePaths"));
  const bool hasPathList = filePaths.canConvert<QVariantList>() && !filePaths.isNull() &&
                           filePaths.typeId() != QMetaType::QString && !filePaths.toList().isEmpty();
  if (!hasPathList) {
    const QString content = textValue(snapshot, QStringLiteral("content"));
    if (refuseOversized(type, content, snapshot.value(QStringLiteral("contentTruncated")).toBool(),
                        countOf(snapshot.value(QStringLiteral("contentBytes")))))
      return;
    if (content.isEmpty()) {
      logger().debug("Content was null or empty");
      return;
    }
    if (trimmedLength(content) == 0) {
      // Nothing to keep, but the user copied something and hears so.
      logger().info("A copy of only blank space was not kept");
      userNoticesProvider(container_).post(
          UserNotice{kCopyNotKeptNotice, QStringLiteral("A copy was not kept: it holds only blank space.")});
      return;
    }
    // Kind and size only: the content itself never reaches a log.
    logger().info("Ingesting content: " + type + ", " + QString::number(content.size()) + " characters");
    if (snapshot.value(QStringLiteral("pictureWaits")).toBool())
      logger().warning("A copied picture waits for room in the image folder: " +
                       textValue(snapshot, QStringLiteral("whyWaiting")));
    queueIngest(content, QStringLiteral("Text Ingestion"));
    tellUnpairedSurrogates(countOf(snapshot.value(QStringLiteral("unpairedSurrogates"))).value_or(0));
    return;
  }

  QStringList paths;
  for (const QVariant& item : filePaths.toList())
    if (item.typeId() == QMetaType::QString) paths << item.toString();
  if (paths.isEmpty()) return;
  logger().info("Processing " + QString::number(paths.size()) + " files from clipboard");
  QList<ImportJob> jobs;
  for (const QString& path : paths) jobs << ImportJob{path, std::nullopt};
  fileBatches_.push_back(jobs);
  showNextFileBatch();
}

// One import dialog at a time: a batch copied while another is imported
// waits for it. While no window shows, the files go through the queue one by
// one.
void ClipboardService::showNextFileBatch() {
  while (!dialogOpen_ && !fileBatches_.empty()) {
    const QList<ImportJob> jobs = fileBatches_.front();
    const NavigatorKey::Context context = navigatorKey().currentContext();
    // Progress shows over the window when the user can see it; a monitor
    // popping up alone over another program would be in the user's way.
    const bool windowShows = context && context.window->isVisible() && !context.window->isMinimized();
    if (windowShows && hooks_.showImportDialog) {
      dialogOpen_ = true;
      QFuture<void> shown = hooks_.showImportDialog(context.window, jobs);
      whenFinished(shown, this, [this](const QFuture<void>&) {
        dialogOpen_ = false;
        if (!fileBatches_.empty()) fileBatches_.pop_front();
        showNextFileBatch();
      });
      return;
    }
    fileBatches_.pop_front();
    for (qsizetype i = 0; i < jobs.size(); ++i) {
      logger().debug("Ingesting file: " + QString::number(i + 1) + " of " + QString::number(jobs.size()));
      queueIngest(jobs[i].path, QStringLiteral("File Ingestion"));
    }
  }
}

}  // namespace korvel
