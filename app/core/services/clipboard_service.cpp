#include "core/services/clipboard_service.h"

#include "core/platform/channel_providers.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/utils/logger.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"

namespace korvel {
namespace {

QString describe(const std::exception& e) { return QString::fromUtf8(e.what()); }

std::optional<qint64> countOf(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return std::nullopt;
  bool ok = false;
  const qint64 count = value.toLongLong(&ok);
  return ok ? std::optional(count) : std::nullopt;
}

// The length of `text` without white space at either end, without copying it.
qsizetype trimmedLength(const QString& text) {
  qsizetype start = 0;
  qsizetype end = text.size();
  while (start < end && text.at(start).isSpace()) ++start;
  while (end > start && text.at(end - 1).isSpace()) --end;
  return end - start;
}

QString textValue(const QVariantMap& map, const QString& key) {
  const QVariant v = map.value(key);
  return v.typeId() == QMetaType::QString ? v.toString() : QString();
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

ClipboardService::~ClipboardService() { stop(); }

void ClipboardService::start() {
  if (hasTimer_) return;
  logger().info("Starting ClipboardService polling");
  stopped_ = false;
  schedulePoll(0);
}

void ClipboardService::stop() {
  stopped_ = true;
  timer_->stop();
  hasTimer_ = false;
  pollInProgress_ = false;
}

std::optional<int> ClipboardService::scheduledDelayMs() const {
  if (!timer_->isActive()) return std::nullopt;
  return timer_->interval();
}

void ClipboardService::schedulePoll(int delayMs) {
  timer_->stop();
  if (stopped_) return;
  hasTimer_ = true;
  timer_->start(delayMs);
}

QFuture<std::optional<QString>> ClipboardService::ingest(const QString& content) {
  if (hooks_.ingest) return hooks_.ingest(content);
  return ingestClipUseCaseProvider(container_).execute(content);
}

UiTask<void> ClipboardService::poll() {
  if (stopped_) co_return;
  if (pollInProgress_) {
    schedulePoll(intervals_.afterChangeMs);
    co_return;
  }
  pollInProgress_ = true;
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
        QFuture<QVariant> asked = channel.invokeMethod(QStringLiteral("readClipboardSnapshot"));
        const QVariant answer = co_await awaitFuture(asked, this);
        if (answer.typeId() != QMetaType::QVariantMap) {
          logger().warning("Received null snapshot from native");
        } else if (!stopped_) {
          const QVariantMap snapshot = answer.toMap();
          const QString type = textValue(snapshot, QStringLiteral("contentType"));
          logger().info("Clipboard change detected: " + QString::number(*count) + " (" +
                        (type.isEmpty() ? QStringLiteral("unknown") : type) + ")");
          QFuture<void> handled = handleSnapshot(snapshot).future();
          co_await awaitFuture(handled, this);
        }
      }
    } catch (const std::exception& e) {
      logger().error("Error polling clipboard: " + describe(e), describe(e));
    }
  }

  pollInProgress_ = false;
  schedulePoll(nextDelay);
}

bool ClipboardService::refuseOversized(const QString& type, const QString& content) {
  if (type == QLatin1String("image")) return false;
  const qint64 limit = triageConfigProvider(container_).state().clipboardSizeLimit;
  const qsizetype length = trimmedLength(content);
  if (limit <= 0 || length <= limit) return false;
  // Kind and length only: the content itself never reaches a log.
  logger().warning("Refused clipboard content over the size limit: " + type + ", " + QString::number(length) +
                   " characters (limit " + QString::number(limit) + ")");
  const NavigatorKey::Context context = navigatorKey().currentContext();
  if (context && context.window->isVisible() && !context.window->isMinimized() && hooks_.showNotice)
    hooks_.showNotice(context.window,
                      QStringLiteral("Copy too large to keep (more than %1 characters)").arg(limit));
  return true;
}

UiTask<void> ClipboardService::handleSnapshot(QVariantMap snapshot) {
  QString type = textValue(snapshot, QStringLiteral("contentType"));
  if (type.isEmpty()) type = QStringLiteral("empty");
  logger().debug("Handling snapshot of type: " + type);
  if (type == QLatin1String("empty")) co_return;

  QStringList paths;
  const QVariant filePaths = snapshot.value(QStringLiteral("filePaths"));
  const bool hasPathList = filePaths.canConvert<QVariantList>() && !filePaths.isNull() &&
                           filePaths.typeId() != QMetaType::QString && !filePaths.toList().isEmpty();
  if (!hasPathList) {
    const QString content = textValue(snapshot, QStringLiteral("content"));
    if (content.isEmpty()) {
      logger().debug("Content was null or empty");
      co_return;
    }
    if (refuseOversized(type, content)) co_return;
    // Kind and size only: the content itself never reaches a log.
    logger().info("Ingesting content: " + type + ", " + QString::number(content.size()) + " characters");
    QFuture<std::optional<QString>> queued = workloadQueue().add(
        [this, content] { return ingest(content); }, QStringLiteral("Text Ingestion"), WorkloadPriority::interactive);
    co_await awaitFuture(queued, this);
    co_return;
  }

  for (const QVariant& item : filePaths.toList())
    if (item.typeId() == QMetaType::QString) paths << item.toString();
  if (paths.isEmpty()) co_return;
  logger().info("Processing " + QString::number(paths.size()) + " files from clipboard");

  const NavigatorKey::Context context = navigatorKey().currentContext();
  if (context && hooks_.showImportDialog) {
    QList<ImportJob> jobs;
    for (const QString& path : paths) jobs << ImportJob{path, std::nullopt};
    QFuture<void> shown = hooks_.showImportDialog(context.window, jobs);
    co_await awaitFuture(shown, this);
    co_return;
  }
  for (qsizetype i = 0; i < paths.size(); ++i) {
    const QString path = paths[i];
    logger().debug("Ingesting file: " + QString::number(i + 1) + " of " + QString::number(paths.size()));
    QFuture<std::optional<QString>> queued = workloadQueue().add(
        [this, path] { return ingest(path); }, QStringLiteral("File Ingestion"), WorkloadPriority::interactive);
    // One file that fails (the queue logs it) does not cost the others.
    try {
      co_await awaitFuture(queued, this);
    } catch (const std::exception&) {
    }
  }
}

}  // namespace korvel
