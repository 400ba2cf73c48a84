/*
 * Checks the channel that passes engine events to subscribers, and the JSON form of the events.
 * Each subscriber reads at its own pace from the moment it subscribed, and one that falls too far
 * behind is told how many events it missed. The number inside each GarbageCollectorFinished serves
 * as a label that shows which event arrived.
 */
#include <gtest/gtest.h>

#include <thread>

#include "events/engine_event.h"
#include "events/event_channel.h"

namespace hub {
namespace {

// std::get throws if the result is Empty, Lagged or another event, so a wrong result fails the
// test instead of giving a number.
std::uint64_t gc_bytes(const ReceiveResult& result) {
  return std::get<GarbageCollectorFinished>(std::get<EngineEvent>(result)).active_bytes;
}

TEST(EventChannelTest, SendingWithoutSubscribersFailsAndIsNotReplayedLater) {
  auto channel = EventChannel::create();
  EXPECT_FALSE(channel->send(GarbageCollectorFinished{1}));
  auto early = channel->subscribe();
  EXPECT_TRUE(channel->send(GarbageCollectorFinished{2}));
  auto late = channel->subscribe();
  EXPECT_TRUE(channel->send(GarbageCollectorFinished{3}));

  EXPECT_EQ(gc_bytes(early->try_receive()), 2u);
  EXPECT_EQ(gc_bytes(early->try_receive()), 3u);
  EXPECT_TRUE(std::holds_alternative<Empty>(early->try_receive()));
  EXPECT_EQ(gc_bytes(late->try_receive()), 3u) << "a later subscriber sees only later events";

  early.reset();
  late.reset();
  EXPECT_FALSE(channel->send(GarbageCollectorFinished{4})) << "gone subscribers no longer count";
}

TEST(EventChannelTest, ASubscriberMoreThan128BehindLags) {
  auto channel = EventChannel::create(128);
  auto slow = channel->subscribe();
  auto exact = channel->subscribe();
  for (std::uint64_t i = 0; i < 128; ++i) channel->send(GarbageCollectorFinished{i});
  EXPECT_EQ(gc_bytes(exact->try_receive()), 0u) << "128 behind is still within the window";

  // exact has read one event and is now 128 behind, still within the window. slow has read none
  // and is 129 behind, so it has missed 129 - 128 = 1.
  channel->send(GarbageCollectorFinished{128});
  const ReceiveResult result = slow->try_receive();
  ASSERT_TRUE(std::holds_alternative<Lagged>(result));
  EXPECT_EQ(std::get<Lagged>(result).missed, 1u);
  EXPECT_EQ(gc_bytes(exact->try_receive()), 1u);
}

TEST(EventChannelTest, WaitingReceiverIsWokenByASendFromAnotherThread) {
  auto channel = EventChannel::create();
  auto sub = channel->subscribe();
  int woken = 0;
  sub->set_waker([&] { ++woken; });
  std::thread producer([&] { channel->send(TaxonomyReady{"{}"}); });
  const ReceiveResult result = sub->receive_for(std::chrono::seconds(10));
  // The waker adds to a plain int, so the producer is joined before woken is read. The ten seconds
  // above are an upper limit; an event sent before the wait began is received as well.
  producer.join();
  ASSERT_TRUE(std::holds_alternative<EngineEvent>(result));
  EXPECT_EQ(woken, 1);
}

TEST(EngineEventTest, WritesTypeFirstThenFieldsInOrder) {
  // The first number is 2^31 + 1, which a signed 32-bit field could not hold.
  EXPECT_EQ(event_to_json(StorageNudge{2147483649ULL, 2147483648ULL}),
            R"({"type":"storage_nudge","active_bytes":2147483649,"limit_bytes":2147483648})");
  // The taxonomy is carried as a string, so its own quotes come out escaped.
  EXPECT_EQ(event_to_json(TaxonomyReady{R"({"a":1})"}), R"({"type":"taxonomy_ready","taxonomy_json":"{\"a\":1}"})");
  EXPECT_EQ(event_to_json(NotebookNudge{"n", "text", "convert_path", "id"}),
            R"({"type":"notebook_nudge","notebook_id":"n","nudge":"text","action":"convert_path","nudge_id":"id"})");
  EXPECT_EQ(event_to_json(GarbageCollectorFinished{0}), R"({"type":"garbage_collector_finished","active_bytes":0})");
}

}  // namespace
}  // namespace hub
