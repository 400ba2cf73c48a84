// Families whose members live while held: shared by argument, dropped with
// the last handle, built afresh on the next read, harmless after disposal.
#include <gtest/gtest.h>

#include "core/providers/notifier.h"
#include "core/state/auto_dispose_family.h"

namespace korvel {
namespace {

class Counter : public Notifier<int> {
 public:
  explicit Counter(int start) : Notifier(start) { ++built; }
  ~Counter() override { ++dropped; }
  static inline int built = 0;
  static inline int dropped = 0;
};

const AutoDisposeFamily<Counter, QString> counterProvider{
    "counterProvider", [](ProviderContainer&, const QString& id) { return std::make_unique<Counter>(int(id.size())); }};

TEST(AutoDisposeFamilyTest, MembersLiveWhileHeldAndStartAgainAfterwards) {
  Counter::built = Counter::dropped = 0;
  ProviderContainer container;
  std::shared_ptr<Counter> first = counterProvider(container, "abc");
  std::shared_ptr<Counter> again = counterProvider(container, QStringLiteral("abc"));
  EXPECT_EQ(first.get(), again.get()) << "one member per argument";
  EXPECT_NE(counterProvider(container, "other").get(), first.get());
  first->setState(42);
  EXPECT_EQ(again->state(), 42);

  first.reset();
  EXPECT_EQ(counterProvider.ifHeld(container, "abc")->state(), 42) << "still held by the second handle";
  again.reset();
  EXPECT_EQ(counterProvider.ifHeld(container, "abc"), nullptr);
  EXPECT_EQ(counterProvider(container, "abc")->state(), 3) << "a fresh member from its start";
  EXPECT_EQ(Counter::built, Counter::dropped);  // every member went with its last handle
  EXPECT_EQ(counterProvider.debugName("abc"), "counterProvider(abc)");

  // A handle that outlives its container still works and goes quietly.
  std::shared_ptr<Counter> late = counterProvider(container, "late");
  container.dispose();
  late->setState(7);
  late.reset();
  EXPECT_EQ(Counter::built, Counter::dropped);
}

}  // namespace
}  // namespace korvel
