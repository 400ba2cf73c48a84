/*
 * Carries calls between the application and its host by channel name, in both directions. A call
 * looks up the channel's handler and passes it a shared reply object; the first reply settles the
 * future that the caller gets back. A notification runs the channel's listeners whose context
 * object still exists, and has no reply. The handler and listener tables have no lock, so they
 * must be used from one thread; only the reply flag is atomic.
 */
#include "core/platform/method_channel.h"

#include <QPromise>

#include <atomic>

namespace korvel {

PlatformError::PlatformError(QString code, QString message, QVariant details)
    : std::runtime_error((code + ": " + message).toStdString()),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

MethodNotImplemented::MethodNotImplemented(const QString& channel, const QString& method)
    : std::runtime_error(
          QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel).toStdString()) {}

namespace {

class PromiseResult final : public MethodResult {
 public:
  PromiseResult(QString channel, QString method) : channel_(std::move(channel)), method_(std::move(method)) {
    promise_.start();
  }
  ~PromiseResult() override {
    // A handler that dropped its result without replying must not leave the
    // caller waiting forever.
    if (!replied_.exchange(true)) {
      promise_.setException(std::make_exception_ptr(
          PlatformError("ERROR", QStringLiteral("No reply from %1.%2").arg(channel_, method_))));
      promise_.finish();
    }
  }

  QFuture<QVariant> future() { return promise_.future(); }

  void success(const QVariant& value = {}) override {
    // The exchange returns false to one caller only, so after success() a later error() or the
    // destructor leaves the promise alone.
    if (replied_.exchange(true)) return;
    promise_.addResult(value);
    promise_.finish();
  }
  void error(const QString& code, const QString& message, const QVariant& details = {}) override {
    if (replied_.exchange(true)) return;
    promise_.setException(std::make_exception_ptr(PlatformError(code, message, details)));
    promise_.finish();
  }
  void notImplemented() override {
    if (replied_.exchange(true)) return;
    promise_.setException(std::make_exception_ptr(MethodNotImplemented(channel_, method_)));
    promise_.finish();
  }

 private:
  QString channel_;
  QString method_;
  QPromise<QVariant> promise_;
  std::atomic<bool> replied_{false};
};

}  // namespace

void ChannelMessenger::setHandler(const QString& channel, MethodCallHandler handler) {
  handlers_.insert(channel, std::move(handler));
}

void ChannelMessenger::removeHandler(const QString& channel) { handlers_.remove(channel); }

QFuture<QVariant> ChannelMessenger::send(const QString& channel, const MethodCall& call) {
  auto result = std::make_shared<PromiseResult>(channel, call.method);
  // The future shares the promise's state, so the reply stays readable after `result` is gone.
  QFuture<QVariant> future = result->future();
  auto it = handlers_.constFind(channel);
  if (it == handlers_.constEnd()) {
    // An unknown channel gives a future that has already failed; send() itself does not throw for
    // it.
    result->notImplemented();
    return future;
  }
  try {
    (*it)(call, result);
  } catch (const std::exception& e) {
    // If the handler had replied before it threw, that reply stands and this one is ignored.
    result->error("ERROR", QString::fromUtf8(e.what()));
  }
  return future;
}

void ChannelMessenger::addListener(const QString& channel, QObject* context, MethodCallListener listener) {
  listeners_[channel].append(Listener{context, std::move(listener)});
}

void ChannelMessenger::notify(const QString& channel, const MethodCall& call) {
  auto it = listeners_.find(channel);
  if (it == listeners_.end()) return;
  // Listeners whose context was destroyed are dropped here, at the next notification; their
  // QPointer has become null by then.
  it->removeIf([](const Listener& l) { return !l.context; });
  // A listener may add or remove others: call a copy.
  const QList<Listener> current = *it;
  // The context is tested again because a listener run earlier in this loop may have destroyed it.
  for (const Listener& l : current)
    if (l.context) l.listener(call);
}

void MethodChannel::listen(QObject* context, MethodCallListener listener) const {
  messenger_->addListener(name_, context, std::move(listener));
}

QFuture<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const {
  return messenger_->send(name_, MethodCall{method, arguments});
}

}  // namespace korvel
