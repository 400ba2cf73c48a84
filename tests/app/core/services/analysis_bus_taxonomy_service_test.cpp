/*
 * Runs the taxonomy service against a bus played by the fixture, and once as the application's own
 * provider supplies it. The fixture's options carry two functions: one records the codex that is
 * sent, the other records the text asked about and answers on the local response stream. Both use
 * the fixture's fields at the moment they are called, so a test may change the label between two
 * questions. The codex path is taken when options() runs, so it has to be changed before that.
 */
#include "core/services/analysis_bus_taxonomy_service.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/insights/local_signals.h"
#include "core/insights/signal_stream.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;

// A bus the test answers: classification answers with `label` (none: silence).
class TaxonomyServiceTest : public ::testing::Test {
 protected:
  AnalysisBusTaxonomyOptions options() {
    AnalysisBusTaxonomyOptions o;
    o.codexPath = codexPath;
    o.sendCodex = [this](const InitializeTaxonomyRequest& request) {
      codices << request.codexJson;
      return QtFuture::makeReadyFuture();
    };
    o.sendClassify = [this](const TaxonomyClassifyRequest& request) {
      asked << request.text;
      // The request's id ties the answer to its question. Without a label nothing is added, and
      // the service is left to run into its limit.
      if (label) TaxonomyClassifyResponse::localSignalStream().add({request.requestId, *label, confidence});
    };
    // Short, because the silent case waits this long.
    o.classifyLimit = 150ms;
    return o;
  }

  QTemporaryDir dir;
  // Writes the codex into `dir`, which must stay declared above it: members are initialized in the
  // order of their declaration.
  QString codexPath = [this] {
    const QString path = dir.path() + "/codex.json";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"Technology":{"Software":["compiler"]}})");
    return path;
  }();
  QStringList codices;
  QStringList asked;
  std::optional<QString> label = QStringLiteral("Technology / Software");
  double confidence = 87.0;
};

TEST_F(TaxonomyServiceTest, SuggestionsFollowTheBusLabel) {
  AnalysisBusTaxonomyService service(options());
  struct Case {
    QString text;
    std::optional<QString> label;
    QList<TaxonomySuggestion> expected;
    bool asks;
  };
  // Blank text gives nothing without asking the bus, even though a label is ready. "Uncategorized"
  // is asked for but does not become a suggestion.
  const std::vector<Case> cases{
      {"  compiler notes ", "Technology / Software", {{87.0, "Technology / Software"}}, true},
      {"   \n\t", "Technology / Software", {}, false},
      {"nothing known", "Uncategorized", {}, true},
  };
  for (const Case& c : cases) {
    // Cleared so that a case sees only its own question.
    asked.clear();
    label = c.label;
    EXPECT_EQ(awaitFuture(service.getSuggestions(c.text)), c.expected) << c.text.toStdString();
    // The text goes to the bus as given, not trimmed.
    EXPECT_EQ(asked, c.asks ? QStringList{c.text} : QStringList{}) << c.text.toStdString();
  }
}

TEST_F(TaxonomyServiceTest, ASilentBusGivesNothingAfterTheLimit) {
  label.reset();
  test::LogCapture logs;
  AnalysisBusTaxonomyService service(options());
  // The timeout ends in an empty list and an error in the log, not in an exception.
  EXPECT_TRUE(awaitFuture(service.getSuggestions("compiler")).isEmpty());
  EXPECT_EQ(asked.size(), 1);
  EXPECT_TRUE(logs.messages(LogLevel::error).join("\n").contains("Native call \"taxonomy_classify\" timed out after"));
}

TEST_F(TaxonomyServiceTest, TheCodexIsSentOnceAndAnUnreadableOneFailsTheProvider) {
  AnalysisBusTaxonomyServiceSource source(options());
  QFuture<std::shared_ptr<TaxonomyService>> first = source.ready();
  QFuture<std::shared_ptr<TaxonomyService>> second = source.ready();
  const auto service = awaitFuture(first);
  EXPECT_EQ(awaitFuture(second), service);
  // Two ready() calls share one service and one sending of the codex.
  ASSERT_EQ(codices.size(), 1);
  EXPECT_TRUE(codices[0].contains("compiler"));

  AnalysisBusTaxonomyService direct(options());
  awaitFuture(direct.init());
  awaitFuture(direct.init());
  EXPECT_TRUE(direct.isInitialized());
  // One from the source and one from `direct`, whose second init() sent nothing.
  EXPECT_EQ(codices.size(), 2);

  codexPath = dir.path() + "/missing.json";
  AnalysisBusTaxonomyServiceSource broken(options());
  EXPECT_THROW(awaitFuture(broken.ready()), std::runtime_error);
}

TEST_F(TaxonomyServiceTest, TheApplicationsServiceClassifiesWithTheShippedCodex) {
  ProviderContainer container;
  const auto service = awaitFuture(taxonomyServiceProvider(container).ready());
  ASSERT_TRUE(service);
  // The bus knows the codex now.
  const QList<TaxonomySuggestion> known =
      awaitFuture(service->getSuggestions("compiler refactoring and debugging of the runtime"));
  ASSERT_EQ(known.size(), 1);
  EXPECT_EQ(known[0].tag, QString::fromUtf8("Technology \u25B9 Software Engineering"));
  // Only a lower bound, so the exact score may change with the classifier.
  EXPECT_GE(known[0].confidence, 50.0);
  EXPECT_TRUE(awaitFuture(service->getSuggestions("zzqx qqzx")).isEmpty());
}

}  // namespace
}  // namespace korvel
