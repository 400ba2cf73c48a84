/*
 * Checks the gate that lets ordinary requests run side by side but a lone one only by itself.
 * enter() returns a future that completes on admission, and leave() makes room for those waiting,
 * in order of arrival. Each leave() passes the same flag as the enter() it ends.
 */
#include "core/engine_client/engine_request_gate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Each request enters, and the test lets it leave; the log says who went in when.
class EngineRequestGateTest : public ::testing::Test {
 protected:
  void enter(const QString& name, bool alone) {
    QFuture<void> admitted = gate_.enter(alone);
    // The continuation runs through the event loop, so names reach the log only once admittedNow()
    // processes events.
    admitted.then(QCoreApplication::instance(), [this, name] { log_ << name; });
  }
  QStringList admittedNow() {
    QCoreApplication::processEvents();
    QStringList out = log_;
    log_.clear();
    return out;
  }

  EngineRequestGate gate_;
  QStringList log_;
};

TEST_F(EngineRequestGateTest, ALoneFileWaitsForThoseBeforeItAndHoldsBackThoseAfterIt) {
  enter("a", false);
  enter("b", false);
  enter("suspect", true);
  enter("c", false);
  // "c" could run beside "a" and "b" but may not overtake the waiting lone request, which might
  // otherwise wait forever.
  EXPECT_EQ(admittedNow(), (QStringList{"a", "b"}));
  EXPECT_EQ(gate_.sideBySide(), 2);

  gate_.leave(false);
  EXPECT_TRUE(admittedNow().isEmpty()) << "b is still in flight";
  gate_.leave(false);
  EXPECT_EQ(admittedNow(), QStringList{"suspect"});
  EXPECT_TRUE(gate_.aloneInside());

  // Nothing goes beside the lone file, not even a later lone one.
  enter("second suspect", true);
  EXPECT_TRUE(admittedNow().isEmpty());
  gate_.leave(true);
  EXPECT_EQ(admittedNow(), QStringList{"c"});
  gate_.leave(false);
  EXPECT_EQ(admittedNow(), QStringList{"second suspect"});
  gate_.leave(true);
  EXPECT_EQ(gate_.sideBySide(), 0);
  EXPECT_FALSE(gate_.aloneInside());
  EXPECT_EQ(gate_.waiting(), 0);
}

TEST_F(EngineRequestGateTest, OpeningAllLetsEveryWaiterIn) {
  enter("suspect", true);
  enter("a", false);
  enter("b", false);
  EXPECT_EQ(admittedNow(), QStringList{"suspect"});
  gate_.openAll();
  // Both enter although "suspect" has not left, so openAll() sets aside the rule that a lone
  // request has no company.
  EXPECT_EQ(admittedNow(), (QStringList{"a", "b"}));
  EXPECT_EQ(gate_.waiting(), 0);
}

}  // namespace
}  // namespace korvel
