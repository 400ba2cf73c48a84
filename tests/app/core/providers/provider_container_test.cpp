/*
 * Checks how a ProviderContainer builds, keeps, overrides and disposes of the objects that
 * providers describe. The shared providers hold only factories, so the objects belong to the
 * container a test makes for itself. A Tracked object writes a line to the journal when it is made
 * and when it is dropped, and the fixture points the journal at its own log, so a test can compare
 * creation and disposal as one list of strings.
 */
#include "core/providers/provider_container.h"

#include <gtest/gtest.h>

#include <QString>

#include <vector>

namespace korvel {
namespace {

// Null outside a test. Tracked uses it unchecked, so a container must be gone before TearDown, as
// one local to a test body is.
std::vector<QString>* journal = nullptr;

struct Tracked {
  // The parameter hides the member and has been moved from by the time the body runs, hence
  // `this->name`.
  explicit Tracked(QString name) : name(std::move(name)) { journal->push_back("make " + this->name); }
  ~Tracked() { journal->push_back("drop " + name); }
  QString name;
};

const Provider<Tracked> firstProvider{"first", [](ProviderContainer&) { return std::make_unique<Tracked>("first"); }};
// Built from the first one, so it is made after it and must go before it.
const Provider<Tracked> secondProvider{"second", [](ProviderContainer& c) {
                                         // Reading through the container passed in puts the first
                                         // object into that same container, even if the test never
                                         // asked for it.
                                         firstProvider(c);
                                         return std::make_unique<Tracked>("second");
                                       }};
const ProviderFamily<Tracked, int> familyProvider{
    "family", [](ProviderContainer&, const int& key) { return std::make_unique<Tracked>("family " + QString::number(key)); }};
const ValueProvider<int> startValueProvider{"startValue", 300};

extern const Provider<Tracked> loopingProvider;
const Provider<Tracked> loopingProvider{"looping", [](ProviderContainer& c) {
                                          // Reads itself while still being made, so the container
                                          // has to throw here and the line that makes "never" is
                                          // not reached.
                                          loopingProvider(c);
                                          return std::make_unique<Tracked>("never");
                                        }};

class ProviderContainerTest : public ::testing::Test {
 protected:
  void SetUp() override { journal = &log; }
  void TearDown() override { journal = nullptr; }
  std::vector<QString> log;
};

TEST_F(ProviderContainerTest, BuildsOnFirstReadAndKeepsOneObject) {
  ProviderContainer c;
  // Asking must not build: the log below holds a single "make first", written by the first read.
  EXPECT_FALSE(c.contains(firstProvider));
  Tracked& a = firstProvider(c);
  Tracked& b = firstProvider(c);
  EXPECT_EQ(&a, &b);
  EXPECT_TRUE(c.contains(firstProvider));
  EXPECT_EQ(log, (std::vector<QString>{"make first"}));
}

TEST_F(ProviderContainerTest, DisposesInReverseCreationOrderAndOnlyOnce) {
  ProviderContainer c;
  secondProvider(c);  // makes first, then second
  familyProvider(c, 7);
  // Registered between keys 7 and 8, so it runs between their drops: callbacks and objects share
  // one reverse order.
  c.onDispose([&] { log.push_back("callback"); });
  familyProvider(c, 8);
  c.dispose();
  c.dispose();  // repeating is harmless
  EXPECT_EQ(log, (std::vector<QString>{"make first", "make second", "make family 7", "make family 8", "drop family 8",
                                       "callback", "drop family 7", "drop second", "drop first"}));
}

TEST_F(ProviderContainerTest, FamilyKeepsOneObjectPerArgument) {
  ProviderContainer c;
  EXPECT_EQ(&familyProvider(c, 1), &familyProvider(c, 1));
  EXPECT_NE(&familyProvider(c, 1), &familyProvider(c, 2));
  EXPECT_EQ(familyProvider(c, 2).name, "family 2");
}

TEST_F(ProviderContainerTest, StartValuesAreOverriddenPerContainer) {
  ProviderContainer main;
  ProviderContainer console;  // a second window starts from the built-in values
  main.overrideValue(startValueProvider, 480);
  EXPECT_EQ(startValueProvider(main), 480);
  EXPECT_EQ(startValueProvider(console), 300);
}

TEST_F(ProviderContainerTest, ContainerCanBeReadAgainAfterDisposal) {
  ProviderContainer c;
  Tracked* before = &firstProvider(c);
  c.dispose();
  EXPECT_FALSE(c.contains(firstProvider));
  Tracked* after = &firstProvider(c);
  // The new object may get the old one's address, so the log's last entry shows the rebuild, not a
  // comparison of pointers.
  EXPECT_EQ(after->name, "first");
  (void)before;
  EXPECT_EQ(log.back(), "make first");
}

TEST_F(ProviderContainerTest, SelfDependencyFailsInsteadOfRecursingForever) {
  ProviderContainer c;
  EXPECT_THROW(loopingProvider(c), ProviderCycleError);
  EXPECT_FALSE(c.contains(loopingProvider));
}

TEST_F(ProviderContainerTest, FailedFactoryLeavesNothingBehind) {
  static const Provider<Tracked> failing{"failing",
                                         [](ProviderContainer&) -> std::unique_ptr<Tracked> { throw std::runtime_error("no"); }};
  ProviderContainer c;
  EXPECT_THROW(failing(c), std::runtime_error);
  EXPECT_THROW(failing(c), std::runtime_error);  // not mistaken for a cycle on the second read
  EXPECT_FALSE(c.contains(failing));
}

}  // namespace
}  // namespace korvel
