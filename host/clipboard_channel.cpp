#include "clipboard_channel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include "core/async/serial_executor.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/channel_providers.h"
#include "core/utils/future_watch.h"
#include "x11_clipboard_reader.h"
#include "x11_clipboard_snapshot.h"
#include "x11_selection_watcher.h"

namespace korvel::host {
namespace {

// Snapshots read at each change wait here for the application at most this
// many at a time (the oldest go first); it takes them within moments.
constexpr qsizetype kMaxWaitingSnapshots = 512;

struct OwnWindows {
  std::optional<quint32> base;
  quint32 mask = 0;
};

// The resource ids of the windows Qt makes for this process: the clipboard's
// owner is one of them when this process copied.
OwnWindows ownWindows() {
  const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return {};
  const xcb_setup_t* setup = xcb_get_setup(connection);
  return {setup->resource_id_base, setup->resource_id_mask};
}

}  // namespace

ClipboardSource::ClipboardSource(QObject* parent, bool useX11)
    : QObject(parent),
      useX11_(useX11 && QGuiApplication::platformName() == QLatin1String("xcb")),
      worker_(std::make_unique<SerialExecutor>(QStringLiteral("clipboard reader"))),
      x11_(std::make_shared<std::unique_ptr<X11ClipboardReader>>()) {
  if (useX11_) {
    const OwnWindows own = ownWindows();
    watcher_ = X11SelectionWatcher::start(qgetenv("DISPLAY"), clipboardImageFolder(), waitingPictureFolder(),
                                          own.base, own.mask, this,
                                          [this](const X11SelectionWatcher::Change& change) {
                                            recordChange(change.count, change.snapshot, change.ownedHere);
                                          });
  }
  if (watcher_) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    if (mode != QClipboard::Clipboard) return;
    ++count_;
    Q_EMIT changed(count_);
  });
}

// The watcher stops first (its thread ends within a read's time-out); the
// worker finishes the read under way (each wait has a time-out), then stops.
ClipboardSource::~ClipboardSource() { watcher_.reset(); }

void ClipboardSource::setCapture(bool enabled, const SnapshotLimits& limits) {
  capture_ = enabled && watcher_;
  limits_ = limits;
  if (watcher_) watcher_->setCapture({enabled, limits});
  if (!capture_) snapshots_.clear();
}

QVariantList ClipboardSource::takeSnapshots() {
  QVariantList taken;
  taken.swap(snapshots_);
  return taken;
}

void ClipboardSource::recordChange(qint64 count, std::optional<QVariantMap> snapshot, bool ownedHere) {
  // A copy this process made is read from its own data, while it still owns the clipboard.
  if (capture_ && ownedHere && QGuiApplication::clipboard()->ownsClipboard()) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (const std::optional<QString> clipId = ownCopyBackClipId()) {
      snapshot = copyBackSnapshot(count, now, *clipId);
    } else {
      snapshot = snapshotFromCopy(copyMimeData(mimeData()), count, clipboardImageFolder(), now, limits_,
                                  waitingPictureFolder());
    }
  }
  if (capture_ && snapshot) {
    snapshots_ << *snapshot;
    while (snapshots_.size() > kMaxWaitingSnapshots) snapshots_.removeFirst();
  }
  count_ = count;
  Q_EMIT changed(count_);
}

const QMimeData* ClipboardSource::mimeData() const { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

QFuture<QVariantMap> ClipboardSource::readSnapshot(qint64 changeCount, const QString& imageFolder,
                                                   const SnapshotLimits& limits) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The application's own copy-back of a clip: nothing to read.
  if (const std::optional<QString> clipId = ownCopyBackClipId())
    return QtFuture::makeReadyFuture(copyBackSnapshot(changeCount, now, *clipId));
  if (useX11_) {
    return worker_->run([x11 = x11_, display = qgetenv("DISPLAY"), changeCount, imageFolder, limits, now,
                         waiting = waitingPictureFolder()] {
      if (!*x11) *x11 = X11ClipboardReader::open(display);
      if (!*x11) return emptySnapshot(changeCount, now);
      return readX11ClipboardSnapshot(**x11, changeCount, imageFolder, limits, now, waiting);
    });
  }
  // Qt's clipboard data can only be read here; the image is written on the worker.
  MimeCopy copy = copyMimeData(mimeData());
  return worker_->run([copy = std::move(copy), changeCount, imageFolder, limits, now,
                       waiting = waitingPictureFolder()] {
    return snapshotFromCopy(copy, changeCount, imageFolder, now, limits, waiting);
  });
}

void handleClipboardCall(ClipboardSource& source, const QString& imageFolder, const MethodCall& call,
                         std::shared_ptr<MethodResult> result) {
  if (call.method == QLatin1String("getClipboardChangeCount")) {
    result->success(source.changeCount());
    return;
  }
  if (call.method == QLatin1String("configureClipboardCapture")) {
    const QVariantMap arguments = call.arguments.toMap();
    source.setCapture(arguments.value(QStringLiteral("capture")).toBool(), snapshotLimitsFrom(call.arguments));
    result->success(source.readsEachChange());
    return;
  }
  if (call.method == QLatin1String("takeClipboardSnapshots")) {
    result->success(QVariantMap{{QStringLiteral("changeCount"), source.changeCount()},
                                {QStringLiteral("snapshots"), source.takeSnapshots()}});
    return;
  }
  if (call.method == QLatin1String("readClipboardSnapshot")) {
    // The count first: a change during the read shows up at the next poll.
    const qint64 count = source.changeCount();
    QFuture<QVariantMap> reading = source.readSnapshot(count, imageFolder, snapshotLimitsFrom(call.arguments));
    whenFinished(reading, &source, [result, count](QFuture<QVariantMap> done) {
      // A read that failed answers what the clipboard gave: nothing usable.
      if (futureError(done)) {
        result->success(emptySnapshot(count, QDateTime::currentDateTimeUtc()));
      } else {
        result->success(done.result());
      }
    });
    return;
  }
  result->notImplemented();
}

void registerClipboardChannel(ChannelMessenger& messenger, QObject* owner) {
  // The capture knows this process's copies by their mark: Qt's own copies
  // (text fields, text views) get one too.
  markEveryOwnCopy();
  auto* source = new ClipboardSource(owner);
  QObject::connect(source, &ClipboardSource::changed, source, [&messenger](qint64 count) {
    messenger.notify(QString::fromLatin1(kClipboardChannel), MethodCall{QStringLiteral("clipboardChanged"), count});
  });
  messenger.setHandler(QString::fromLatin1(kClipboardChannel),
                       [source = QPointer<ClipboardSource>(source)](const MethodCall& call,
                                                                   std::shared_ptr<MethodResult> result) {
                         if (!source) {
                           result->notImplemented();
                           return;
                         }
                         handleClipboardCall(*source, clipboardImageFolder(), call, std::move(result));
                       });
}

}  // namespace korvel::host
