/*
 * Drives codex loading through the shell's service layer and reads the result back from the
 * registry held by the container. Loading is asynchronous, so the tests wait on the registry or on
 * the returned future before they look. Console output is caught in the registry tests, so that a
 * failure can be seen to be reported and a success to stay silent. The last test follows the
 * shell's error subscription from a failing bus request to the unsubscribe call.
 */
#include "core/insights/codex_registry.h"

#include <gtest/gtest.h>

#include <QStringList>

#include "core/insights/local_analysis_bus.h"
#include "core/services/insight_services.h"
#include "core/services/shell_services.h"
#include "core/utils/logger.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

class CodexRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setConsoleWriter hands back the writer it replaces. TearDown must restore that one, because
    // this lambda points into the fixture.
    previous_ = logger().setConsoleWriter([this](const QString& line) { console_ << line; });
  }
  void TearDown() override { logger().setConsoleWriter(previous_); }

  QStringList console_;
  ConsoleWriter previous_;
};

TEST_F(CodexRegistryTest, LoadsTheShippedCodicesUnderTheirFileNames) {
  ProviderContainer container;
  registerInsightServices();
  for (const char* asset : {"assets/subject_codex.json", "assets/analytical_codex.json"})
    shellServices().loadCodex(container, QString::fromLatin1(asset));
  CodexRegistry& registry = codexRegistryProvider(container);
  EXPECT_FALSE(registry.get("subject_codex").has_value());  // not before the load's step
  // Waits for the second load only, so the subject codex read below must be registered by the time
  // the analytical one is.
  ASSERT_TRUE(test::waitUntil([&] { return registry.get("analytical_codex").has_value(); }));

  const std::optional<SubjectCodex> subject = registry.get("subject_codex");
  ASSERT_TRUE(subject.has_value());
  EXPECT_EQ(subject->classify("A walk through machine learning"), (SubjectClass{"Technology", "Data Science"}));
  // The analytical codex ships enveloped; the registry reads it from its data.
  EXPECT_EQ(registry.get("analytical_codex")->classify("a root cause"), (SubjectClass{"Reasoning", "Causality"}));
  EXPECT_TRUE(console_.isEmpty());  // info lines are not printed
}

TEST_F(CodexRegistryTest, AFailedLoadIsLoggedAndRegistersNothing) {
  CodexRegistry registry;
  test::awaitFuture(registry.load("assets/missing_codex.json"));
  EXPECT_FALSE(registry.get("missing_codex").has_value());
  EXPECT_TRUE(console_.join('\n').contains("CodexRegistry: Failed to load codex from assets/missing_codex.json"));
  EXPECT_EQ(CodexRegistry::codexName("assets/subject_codex.json"), "subject_codex");
}

TEST(InsightServicesTest, TheShellSubscribesToBusErrorsUntilItUnsubscribes) {
  registerInsightServices();
  QList<ErrorSignal> seen;
  const std::function<void()> unsubscribe =
      shellServices().subscribeErrorSignals([&](const ErrorSignal& signal) { seen << signal; });
  // A lone brace is incomplete JSON, so the request fails and raises an error signal.
  InitializeTaxonomyRequest{"{"}.sendLocalSignal();
  ASSERT_TRUE(test::waitUntil([&] { return !seen.isEmpty(); }));
  EXPECT_EQ(seen[0].operation, "initialize_taxonomy");
  unsubscribe();
  // Sends the same failing request again: a count that stays at 1 shows the callback is detached.
  InitializeTaxonomyRequest{"{"}.sendLocalSignal();
  QCoreApplication::processEvents();
  EXPECT_EQ(seen.size(), 1);
}

}  // namespace
}  // namespace korvel
