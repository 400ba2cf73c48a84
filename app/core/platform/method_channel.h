#pragma once

// The in-process channel layer between the application and the host: a named
// channel carries method calls with QVariant arguments; the host answers each
// call with a success value, an error (code, message, details) or "not
// implemented". Handlers run on the UI thread.

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

namespace korvel {

struct MethodCall {
  QString method;
  QVariant arguments;
};

// An error reply from the host, as the caller receives it.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(QString code, QString message, QVariant details = {});
  const QString& code() const { return code_; }
  const QString& message() const { return message_; }
  const QVariant& details() const { return details_; }

 private:
  QString code_;
  QString message_;
  QVariant details_;
};

// The host has no handler for the channel or the method.
class MethodNotImplemented : public std::runtime_error {
 public:
  MethodNotImplemented(const QString& channel, const QString& method);
};

// The handler's side of one call. Exactly one reply counts; later ones are ignored.
class MethodResult {
 public:
  virtual ~MethodResult() = default;
  virtual void success(const QVariant& value = {}) = 0;
  virtual void error(const QString& code, const QString& message, const QVariant& details = {}) = 0;
  virtual void notImplemented() = 0;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::shared_ptr<MethodResult>)>;
// A call from the host to the application, which does not answer it.
using MethodCallListener = std::function<void(const MethodCall&)>;

// Routes calls by channel name to the handlers the host registered.
class ChannelMessenger {
 public:
  void setHandler(const QString& channel, MethodCallHandler handler);
  void removeHandler(const QString& channel);

  // Delivers one call; the future finishes with the reply value, or fails with
  // PlatformError or MethodNotImplemented.
  QFuture<QVariant> send(const QString& channel, const MethodCall& call);

  // The other direction: the host tells the application something (the
  // clipboard changed). Listeners hear every later call on their channel
  // until `context` is destroyed; calls without a listener are dropped.
  void addListener(const QString& channel, QObject* context, MethodCallListener listener);
  void notify(const QString& channel, const MethodCall& call);

 private:
  struct Listener {
    QPointer<QObject> context;
    MethodCallListener listener;
  };
  QHash<QString, MethodCallHandler> handlers_;
  QHash<QString, QList<Listener>> listeners_;
};

// The caller's view of one channel.
class MethodChannel {
 public:
  MethodChannel(QString name, ChannelMessenger& messenger) : name_(std::move(name)), messenger_(&messenger) {}

  const QString& name() const { return name_; }
  QFuture<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;
  // Hears the host's calls on this channel while `context` lives.
  void listen(QObject* context, MethodCallListener listener) const;

 private:
  QString name_;
  ChannelMessenger* messenger_;
};

}  // namespace korvel
