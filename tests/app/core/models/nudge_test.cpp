/*
 * Checks three parts of the nudge model: copying with changes, the names of enumeration values,
 * and reading and writing a discovered site as JSON. fullNudge supplies the copy test with a
 * well-filled value, and whole-object equality then does most of the comparing. The other two
 * tests build their own small inputs.
 */
#include "core/models/nudge.h"

#include <gtest/gtest.h>

#include "core/models/session_intent.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

// Lists and optionals get real content, since a copy that lost an empty field would still compare
// equal. One action has a third value and the other has none, so both states are copied.
Nudge fullNudge() {
  Nudge nudge = test::makeNudge(QStringLiteral("summary_alpha"), QStringLiteral("alpha"), QStringLiteral("summarizer"));
  nudge.discoveredSites = {DiscoveredSite{"https://a.example", "A", "about a", 0.5, "a.example"}};
  nudge.pipelineTrace = {QStringLiteral("Intent inferred: explorative"), QStringLiteral("Summary")};
  nudge.kind = NudgeKind::synthesis;
  nudge.relatedAtoms = {test::makeAtom(QStringLiteral("beta"), 2)};
  nudge.metadata = OrderedJson{{"seedQuery", "alpha beta"}};
  nudge.summaryBody = NudgeSummaryBody{"alpha", "Headline", {"one"}, {"k"}, {"alpha-0"}};
  nudge.actions = {{NudgeActionKind::openSummary, "Open", std::nullopt}, {NudgeActionKind::dismiss, "Dismiss", "Hide"}};
  nudge.provenance = InsightProvenance{InsightTriggerSource::routine, {{InsightSignal::Kind::traceStep, "Summary"}}, 0.5};
  return nudge;
}

TEST(Nudge, CopyWithChangesOnlyWhatItIsGiven) {
  const Nudge original = fullNudge();
  EXPECT_EQ(original.copyWith({}), original);

  const Nudge weighted = original.copyWith({.confidence = 0.9});
  EXPECT_DOUBLE_EQ(weighted.confidence, 0.9);
  EXPECT_EQ(weighted.provenance, original.provenance);
  // Setting the one field back must give the original again, which shows that the first copy
  // changed nothing else.
  EXPECT_EQ(weighted.copyWith({.confidence = original.confidence}), original);

  const InsightProvenance other{InsightTriggerSource::temporal, {}, 0.2};
  const Nudge traced = original.copyWith({.provenance = other});
  EXPECT_EQ(traced.provenance, other);
  EXPECT_DOUBLE_EQ(traced.confidence, original.confidence);
  EXPECT_EQ(traced.copyWith({.provenance = original.provenance}), original);
}

TEST(Nudge, EnumerationNamesAreTheValueNames) {
  EXPECT_EQ(insightTriggerSourceName(InsightTriggerSource::temporal), "temporal");
  EXPECT_EQ(insightTriggerSourceName(InsightTriggerSource::unknown), "unknown");
  EXPECT_EQ(nudgeKindName(NudgeKind::thematicBridge), "thematicBridge");
  EXPECT_EQ(nudgeActionKindName(NudgeActionKind::deleteStub), "deleteStub");
  // The intents are listed by hand, so a new one is covered only once it is added here.
  for (SessionIntent intent : {SessionIntent::explorative, SessionIntent::consolidative, SessionIntent::synthesizing,
                               SessionIntent::maintenance})
    EXPECT_EQ(sessionIntentFromName(sessionIntentName(intent)), intent);
  EXPECT_FALSE(sessionIntentFromName(QStringLiteral("Explorative")).has_value());
}

TEST(DiscoveredSite, JsonRoundTripAndTolerantReading) {
  const DiscoveredSite site{"https://a.example/x", "A title", "A description", 0.75, "a.example"};
  // The text is compared as a whole, so the order of the keys is fixed along with the values.
  EXPECT_EQ(dumpJson(site.toJson()),
            R"({"url":"https://a.example/x","title":"A title","description":"A description","similarityScore":0.75,"domain":"a.example"})");
  EXPECT_EQ(DiscoveredSite::fromJson(site.toJson()), site);

  // A null or absent field reads as empty, and the whole number 3 becomes 3.0. A value of the
  // wrong type is not forgiven: it throws, as does an array in place of the object.
  const DiscoveredSite sparse = DiscoveredSite::fromJson(OrderedJson{{"url", "u"}, {"title", nullptr}, {"similarityScore", 3}});
  EXPECT_EQ(sparse, (DiscoveredSite{"u", "", "", 3.0, ""}));

  for (const OrderedJson& bad : {OrderedJson{{"url", 5}}, OrderedJson{{"similarityScore", "high"}},
                                 OrderedJson{{"domain", OrderedJson::array()}}, OrderedJson::array()})
    EXPECT_THROW(DiscoveredSite::fromJson(bad), std::invalid_argument) << bad.dump();
}

}  // namespace
}  // namespace korvel
