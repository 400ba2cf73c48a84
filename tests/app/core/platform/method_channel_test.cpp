/*
 * Exercises the round trip between a MethodChannel and its ChannelMessenger: invokeMethod hands a
 * call to the handler registered under the channel's name, and the reply comes back through a
 * QFuture as a value or an exception. In the other direction, notify delivers a call to the
 * listeners of one channel name. The messenger holds the shared state, so separate MethodChannel
 * objects with the same name reach the same handler and listeners.
 */
#include "core/platform/method_channel.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace korvel {
namespace {

TEST(MethodChannelTest, RepliesArriveAsValueErrorOrNotImplemented) {
  ChannelMessenger messenger;
  // Holding a copy keeps the reply object alive after the handler returns, so the "later" call
  // stays pending instead of failing as a dropped result does.
  std::shared_ptr<MethodResult> held;
  messenger.setHandler("demo", [&](const MethodCall& call, std::shared_ptr<MethodResult> result) {
    if (call.method == "echo") return result->success(call.arguments);
    if (call.method == "fail") return result->error("ERROR", "it broke", QVariant(42));
    if (call.method == "later") {
      held = result;  // replied later, from outside the handler
      return;
    }
    if (call.method == "throw") throw std::runtime_error("handler threw");
    result->notImplemented();
  });
  MethodChannel channel("demo", messenger);

  EXPECT_EQ(channel.invokeMethod("echo", 7).result(), QVariant(7));

  try {
    channel.invokeMethod("fail").waitForFinished();
    FAIL() << "expected an error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.code(), "ERROR");
    EXPECT_EQ(e.message(), "it broke");
    EXPECT_EQ(e.details(), QVariant(42));
  }

  EXPECT_THROW(channel.invokeMethod("other").waitForFinished(), MethodNotImplemented);
  EXPECT_THROW(MethodChannel("nobody", messenger).invokeMethod("x").waitForFinished(), MethodNotImplemented);
  EXPECT_THROW(channel.invokeMethod("throw").waitForFinished(), PlatformError);

  QFuture<QVariant> later = channel.invokeMethod("later");
  EXPECT_FALSE(later.isFinished());
  held->success(QString("done"));
  held->error("ERROR", "ignored: only the first reply counts");
  EXPECT_EQ(later.result(), QVariant(QString("done")));
}

TEST(MethodChannelTest, AHandlerThatDropsItsResultDoesNotLeaveTheCallerWaiting) {
  ChannelMessenger messenger;
  messenger.setHandler("demo", [](const MethodCall&, std::shared_ptr<MethodResult>) {});
  QFuture<QVariant> reply = MethodChannel("demo", messenger).invokeMethod("x");
  // Checked without waiting, so the reply has to be settled by the time invokeMethod returns.
  EXPECT_TRUE(reply.isFinished());
  EXPECT_THROW(reply.waitForFinished(), PlatformError);
}

TEST(MethodChannelTest, HostCallsReachTheListenersOfTheirChannelWhileTheirContextLives) {
  ChannelMessenger messenger;
  QStringList heard;
  auto context = std::make_unique<QObject>();
  QObject other;
  // The channel is a temporary here, so the registration has to outlive it; it ends with the
  // context object instead.
  MethodChannel("demo", messenger).listen(context.get(), [&](const MethodCall& call) {
    heard << "first:" + call.method + ":" + call.arguments.toString();
  });
  MethodChannel("demo", messenger).listen(&other, [&](const MethodCall& call) { heard << "second:" + call.method; });
  MethodChannel("elsewhere", messenger).listen(&other, [&](const MethodCall&) { heard << "wrong channel"; });

  messenger.notify("demo", {"changed", 3});
  messenger.notify("nobody listens", {"changed", 4});
  // Ends the first listener, so the call carrying 5 adds just one entry, "second:changed".
  context.reset();
  messenger.notify("demo", {"changed", 5});
  EXPECT_EQ(heard, (QStringList{"first:changed:3", "second:changed", "second:changed"}));
}

}  // namespace
}  // namespace korvel
