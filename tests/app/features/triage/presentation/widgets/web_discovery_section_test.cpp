// The discovery workbench: what each phase shows, the query composer and
// the suggestions, and which controller call each button makes.
#include "features/triage/presentation/widgets/web_discovery_section.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/features/triage/presentation/discovery_view_fixture.h"
#include "core/help_engine/help_anchor_registry.h"
#include "features/triage/presentation/widgets/discovery_results_section.h"
#include "features/triage/presentation/widgets/discovery_workbench_model.h"

namespace korvel::test {
namespace {

// Tests the discovery workbench at two levels: the plain functions that turn a DiscoveryState into
// button, pill and query text, then the built section. The section tests either write a state with
// setState or click and type as a user would, then compare what the section shows with
// discovery().state(). Both sides work on the fixture's one container, so a state change reaches
// the widget and a click reaches the state. Within a test the steps build on each other, since a
// setState call leaves the fields it does not name as they were.
QStringList texts(const QList<QPushButton*>& buttons) {
  QStringList out;
  for (const QPushButton* b : buttons) out << b->text();
  return out;
}

// The rows pin down one rule: idle offers analysis whatever the query holds, while in the other
// phases a query with a keyword leads to confirmDiscovery and an empty one back to discover. The
// phase alone decides whether the button is enabled, and only searching disables it.
TEST(DiscoveryWorkbenchModel, TheMainButtonAndThePillFollowThePhaseAndTheQuery) {
  using Action = DiscoveryMainButton::Action;
  struct Case {
    DiscoveryPhase phase;
    QStringList keywords;
    int results;
    const char* label;
    Action action;
    bool enabled;
    const char* pill;
  };
  const QStringList some{"ai"};
  const std::vector<Case> cases{
      {DiscoveryPhase::idle, {}, 0, "Analyze Graph", Action::discover, true, "Ready"},
      {DiscoveryPhase::idle, some, 0, "Analyze Graph", Action::discover, true, "Ready"},
      {DiscoveryPhase::error, some, 0, "Retry Search", Action::confirmDiscovery, true, "Needs attention"},
      {DiscoveryPhase::error, {}, 0, "Refresh Suggestions", Action::discover, true, "Needs attention"},
      {DiscoveryPhase::results, some, 3, "Search Again", Action::confirmDiscovery, true, "3 results"},
      {DiscoveryPhase::results, {}, 0, "Refresh Suggestions", Action::discover, true, "0 results"},
      {DiscoveryPhase::refining, some, 0, "Run Discovery", Action::confirmDiscovery, true, "Query ready"},
      {DiscoveryPhase::refining, {}, 0, "Refresh Suggestions", Action::discover, true, "Query ready"},
      {DiscoveryPhase::searching, some, 0, "Run Discovery", Action::confirmDiscovery, false, "Searching"},
      {DiscoveryPhase::searching, {}, 0, "Refresh Suggestions", Action::discover, false, "Searching"},
  };
  for (const Case& c : cases) {
    DiscoveryState state;
    state.phase = c.phase;
    state.activeKeywords = c.keywords;
    // Default-made results are enough, because only their number reaches the pill: 3 gives "3
    // results".
    state.results.resize(size_t(c.results));
    const DiscoveryMainButton button = discoveryMainButton(state);
    // Phase and keyword count together differ in every row, so a failure message points to a
    // single case.
    const std::string name = discoveryPhaseText(c.phase).toStdString() + " with " + std::to_string(c.keywords.size());
    EXPECT_EQ(button.label, c.label) << name;
    EXPECT_EQ(button.action, c.action) << name;
    EXPECT_EQ(button.enabled, c.enabled) << name;
    EXPECT_EQ(button.iconKey, c.enabled ? "auto_awesome" : "hourglass") << name;
    EXPECT_EQ(discoveryStatusPillText(state), c.pill) << name;
  }
  EXPECT_EQ(discoveryResetLabel(DiscoveryPhase::results), "Clear");
  EXPECT_EQ(discoveryResetLabel(DiscoveryPhase::searching), "Reset");
  // The bullet lies outside ASCII, so the expected text is decoded from UTF-8 explicitly.
  EXPECT_EQ(discoveryQueryLine({"ai", "agents"}), QString::fromUtf8("Query: ai \u2022 agents"));
  EXPECT_EQ(discoveryQueryLine({}), "Analyze your latest clips to generate suggested pivots.");
}

class WebDiscoverySectionTest : public DiscoveryViewFixture {
 protected:
  // Builds the section on the first call and returns the same one afterwards, so the reference a
  // test holds and the calls inside type() act on one widget.
  WebDiscoverySection& section() {
    if (!section_) section_ = showInWindow(new WebDiscoverySection(*container));
    return *section_;
  }
  // setText replaces the field's content instead of appending, so text left from an earlier entry
  // cannot mix with the next one.
  void type(const QString& text) {
    section().keywordInput()->setFocus();
    section().keywordInput()->setText(text);
  }
  // Null until section() is first called; googletest makes a new fixture object for each test, so
  // no section carries over.
  WebDiscoverySection* section_ = nullptr;
};

TEST_F(WebDiscoverySectionTest, EachPhaseShowsItsParts) {
  WebDiscoverySection& s = section();
  EXPECT_EQ(s.statusPillText(), "Ready");
  EXPECT_FALSE(s.startText().isEmpty());
  EXPECT_TRUE(s.activeChips().isEmpty());
  EXPECT_FALSE(s.isSuggestionStripShown());
  EXPECT_EQ(s.mainButton()->text(), "Analyze Graph");
  EXPECT_EQ(s.resetButton()->text(), "Reset");
  EXPECT_FALSE(s.isProgressShown());
  EXPECT_FALSE(s.isErrorShown());
  // isVisibleTo asks whether the list would show if the section did, so the answer does not depend
  // on the window itself.
  EXPECT_FALSE(s.results()->isVisibleTo(&s));

  // The empty status message makes the progress text fall back to its default sentence.
  setState({.phase = DiscoveryPhase::searching, .statusMessage = QString(), .activeKeywords = QStringList{"ai"}});
  EXPECT_TRUE(s.isProgressShown());
  EXPECT_EQ(s.progressText(), "Discovery is running across your selected pivots.");
  EXPECT_FALSE(s.mainButton()->isEnabled());
  EXPECT_EQ(s.mainButtonIcon(), "hourglass");
  EXPECT_TRUE(s.resetButton()->isEnabled());
  // Only the message changes; the phase stays searching, and the given text now takes the place of
  // the default.
  setState({.statusMessage = QString("Scanning local links")});
  EXPECT_EQ(s.progressText(), "Scanning local links");

  setState({.phase = DiscoveryPhase::error, .error = QString("Discovery timed out after 120s")});
  EXPECT_FALSE(s.isProgressShown());
  EXPECT_TRUE(s.isErrorShown());
  EXPECT_EQ(s.errorText(), "Discovery timed out after 120s");
  EXPECT_EQ(s.statusPillText(), "Needs attention");
  // The keyword "ai" set in the searching step is still in the query; with no keyword this phase
  // would offer "Refresh Suggestions".
  EXPECT_EQ(s.mainButton()->text(), "Retry Search");
  EXPECT_TRUE(s.mainButton()->isEnabled());
  // Editing the query clears the error text: the banner goes, the phase stays.
  discovery().addKeyword("agents");
  EXPECT_FALSE(s.isErrorShown());
  EXPECT_EQ(s.statusPillText(), "Needs attention");
  EXPECT_EQ(s.mainButton()->text(), "Retry Search");

  // The result list is empty here too, but the message belongs to the results phase, so an error
  // must not show it.
  EXPECT_FALSE(s.isNothingFoundShown());
  // The searched words are stored apart from the active query, and the message is built from them
  // and from the 50 clips searched.
  setState({.phase = DiscoveryPhase::results, .results = std::vector<DiscoveredSite>{}, .clipsSearched = 50,
            .matchingClips = 0, .searchedKeywords = QStringList{"ai", "agents"}});
  EXPECT_EQ(s.statusPillText(), "0 results");
  EXPECT_EQ(s.resetButton()->text(), "Clear");
  EXPECT_FALSE(s.results()->isVisibleTo(&s)) << "no results: the workbench card and what was searched";
  EXPECT_TRUE(s.isNothingFoundShown());
  EXPECT_TRUE(s.nothingFoundText().startsWith("No sites found: none of your 50 newest clips mentions ai or agents."))
      << qPrintable(s.nothingFoundText());
  // A word added since does not change what the finished search says.
  discovery().addKeyword("robots");
  EXPECT_TRUE(s.nothingFoundText().contains("mentions ai or agents.")) << qPrintable(s.nothingFoundText());
  setState({.results = std::vector<DiscoveredSite>{site("https://a.example", "A", "a.example", 0.7)}});
  EXPECT_EQ(s.statusPillText(), "1 result");
  EXPECT_TRUE(s.results()->isVisibleTo(&s));
  EXPECT_FALSE(s.isNothingFoundShown());
}

TEST_F(WebDiscoverySectionTest, TheComposerAddsKeywordsAndAlwaysClearsTheInput) {
  WebDiscoverySection& s = section();
  // The keyword is trimmed and lowercased on its way in: "  Agents " becomes "agents".
  type("  Agents ");
  QTest::mouseClick(s.addButton(), Qt::LeftButton);
  EXPECT_EQ(texts(s.activeChips()), QStringList{"agents"});
  EXPECT_TRUE(s.keywordInput()->text().isEmpty());
  EXPECT_TRUE(s.startText().isEmpty());
  // A duplicate and a blank entry both empty the field without adding a chip; the exact chip list
  // checked after "memory" proves that neither got in.
  for (const char* again : {"agents", "   "}) {
    type(again);
    QTest::keyClick(s.keywordInput(), Qt::Key_Return);
    EXPECT_TRUE(s.keywordInput()->text().isEmpty()) << again;
  }
  type("memory");
  // Key_Enter is the keypad's key, distinct from Key_Return, and has to submit as well.
  QTest::keyClick(s.keywordInput(), Qt::Key_Enter);
  EXPECT_EQ(texts(s.activeChips()), (QStringList{"agents", "memory"}));
  EXPECT_EQ(s.queryLine(), QString::fromUtf8("Query: agents \u2022 memory"));
  // Clicking an active chip removes its keyword. The state is checked straight after the click,
  // the chips only after settle().
  QTest::mouseClick(s.activeChips().first(), Qt::LeftButton);
  EXPECT_EQ(discovery().state().activeKeywords, QStringList{"memory"});
  settle();
  EXPECT_EQ(texts(s.activeChips()), QStringList{"memory"});
}

TEST_F(WebDiscoverySectionTest, TheStripOffersTheFirstTenSuggestionsOutsideTheQuery) {
  WebDiscoverySection& s = section();
  QStringList suggested;
  for (int i = 0; i < 15; ++i) suggested << QStringLiteral("word%1").arg(i);
  setState({.phase = DiscoveryPhase::refining,
            .suggestedKeywords = suggested,
            .activeKeywords = QStringList{"word0", "word3", "word5"}});
  EXPECT_TRUE(s.isSuggestionStripShown());
  // Words in the query are dropped before the cut to ten. Of 15 suggestions 12 remain, and the
  // first ten end at word12; cutting first would leave only seven chips.
  EXPECT_EQ(texts(s.suggestionChips()),
            (QStringList{"word1", "word2", "word4", "word6", "word7", "word8", "word9", "word10", "word11", "word12"}));
  // The picked word goes to the end of the query and the strip refills from behind: without word1
  // the ten run from word2 to word13.
  QTest::mouseClick(s.suggestionChips().first(), Qt::LeftButton);
  EXPECT_EQ(discovery().state().activeKeywords, (QStringList{"word0", "word3", "word5", "word1"}));
  EXPECT_EQ(texts(s.suggestionChips()).first(), "word2");
  EXPECT_EQ(texts(s.suggestionChips()).last(), "word13");

  setState({.activeKeywords = suggested});
  EXPECT_FALSE(s.isSuggestionStripShown()) << "every suggestion is in the query";
}

TEST_F(WebDiscoverySectionTest, TheButtonsAnalyseSearchRetryAndReset) {
  WebDiscoverySection& s = section();
  // In the idle phase this click starts an analysis, which fails because the library has no clips
  // yet.
  QTest::mouseClick(s.mainButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return s.isErrorShown(); }));
  EXPECT_EQ(s.errorText(), "No content ingested yet. Ingest some clips first!");

  // "Retry" analyses the library again; it does not repeat a search.
  addClips({{"c1", "solar storage solar storage battery"}});
  QTest::mouseClick(s.retryButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return !discovery().state().activeKeywords.isEmpty(); }));
  // Analysis stops once it has filled the query; nothing is sent until the main button is pressed
  // again.
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_EQ(s.statusPillText(), "Query ready");
  EXPECT_EQ(s.mainButton()->text(), "Run Discovery");
  // Repeated words collapse: the clip's five words give three keywords.
  EXPECT_EQ(texts(s.activeChips()), (QStringList{"solar", "storage", "battery"}));

  QTest::mouseClick(s.mainButton(), Qt::LeftButton);
  ASSERT_TRUE(eventually([&] { return !sent.isEmpty(); }));
  EXPECT_EQ(discovery().state().phase, DiscoveryPhase::searching);
  EXPECT_FALSE(s.mainButton()->isEnabled());
  // "Reset" still works while the search runs.
  QTest::mouseClick(s.resetButton(), Qt::LeftButton);
  // Comparing with a freshly made state shows that reset drops the keywords along with the phase,
  // and does so within the click.
  EXPECT_EQ(discovery().state(), DiscoveryState{});
  EXPECT_EQ(s.statusPillText(), "Ready");
}

TEST_F(WebDiscoverySectionTest, TheSectionIsTheWorkbenchAnchorOfTheDiscoveryView) {
  WebDiscoverySection& s = section();
  settle();
  const HelpAnchorLookup found = helpAnchorRegistryProvider(*container).lookup("discovery-workbench", ViewType::discovery);
  EXPECT_EQ(found.status, HelpAnchorStatus::visible);
  EXPECT_EQ(found.label, "Discovery query workbench");
  // The matching size ties the anchor to the whole section rather than to a part of it, whatever
  // coordinates the rectangle is given in.
  EXPECT_EQ(found.rect->size(), s.size());
}

}  // namespace
}  // namespace korvel::test
