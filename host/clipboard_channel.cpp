#include "clipboard_channel.h"

#include <QClipboard>
#include <QGuiApplication>

#include "core/platform/channel_providers.h"
#include "pasteboard_snapshot.h"

namespace korvel::host {

ClipboardSource::ClipboardSource(QObject* parent) : QObject(parent) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
    if (mode == QClipboard::Clipboard) ++count_;
  });
}

const QMimeData* ClipboardSource::mimeData() const { return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard); }

void handleClipboardCall(const ClipboardSource& source, const QString& imageFolder, const MethodCall& call,
                         MethodResult& result) {
  if (call.method == QLatin1String("getClipboardChangeCount")) {
    result.success(source.changeCount());
    return;
  }
  if (call.method == QLatin1String("readClipboardSnapshot")) {
    // The count first: a change during the read shows up at the next poll.
    const qint64 count = source.changeCount();
    result.success(readClipboardSnapshot(source.mimeData(), count, imageFolder));
    return;
  }
  result.notImplemented();
}

void registerClipboardChannel(ChannelMessenger& messenger) {
  auto* source = new ClipboardSource(QCoreApplication::instance());
  messenger.setHandler(QString::fromLatin1(kClipboardChannel),
                       [source = QPointer<ClipboardSource>(source)](const MethodCall& call,
                                                                   std::shared_ptr<MethodResult> result) {
                         if (!source) {
                           result->notImplemented();
                           return;
                         }
                         handleClipboardCall(*source, clipboardImageFolder(), call, *result);
                       });
}

}  // namespace korvel::host
