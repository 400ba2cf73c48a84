/*
 * Checks how the router turns a content kind, a sensitivity result and a gate result into a
 * priority, a reason, a tag and a duplicate id. The gate's findings are built by hand, so no text
 * is evaluated here. The table pins the order of the rules by giving its early cases several
 * reasons at once; the later tests cover the log text and the reading of stored content types.
 */
#include "features/triage/domain/routing_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel {
namespace {

// The defaults trigger no rule, so a case names only what it is about. Testing dup after the move
// is sound: the braces evaluate left to right, and a moved-from std::optional still counts as
// holding a value.
TriageGateResult gate(bool binary = false, std::optional<QString> dup = {}, double quality = 0.9, bool oversized = false) {
  return TriageGateResult{binary, std::move(dup), dup ? 0.95 : 0.0, quality, oversized};
}

const SensitivityResult kSensitive{SensitivityLevel::critical, SensitivityCategory::credentials, "Private key detected"};

TEST(SmartIngestionRouter, AppliesTheFirstMatchingRule) {
  using P = IngestionPriority;
  const std::optional<QString> none;
  // The order shown is binary, duplicate, sensitive, oversized, low quality, then the content
  // kind. The first case meets all of the first five and comes out as binary; the third is
  // sensitive, oversized and of quality 0.1 and comes out as sensitive. A quality of exactly 0.45
  // passes, and so does NaN, since NaN < 0.45 is false.
  const struct {
    ContentKind kind;
    SensitivityResult sensitivity;
    TriageGateResult gate;
    RoutingDecision decision;
  } cases[] = {
      {ContentKind::text, kSensitive, gate(true, QString("c1"), 0.1, true),
       {P::background, "Binary content detected (null-density > 5%)", QString("#Binary"), none}},
      // A near duplicate that is also sensitive is routed as a duplicate, so it is never stored.
      {ContentKind::text, kSensitive, gate(false, QString("c1")),
       {P::instant, QString::fromUtf8("Near-duplicate (Jaccard ≥ 0.92) of c1"), QString("#NearDuplicate"), QString("c1")}},
      {ContentKind::url, kSensitive, gate(false, none, 0.1, true),
       {P::background, "Sensitive: Private key detected", QString("#Sensitive"), none}},
      // Oversized content carries no tag.
      {ContentKind::text, SensitivityResult::clean(), gate(false, none, 0.1, true),
       {P::background, "Oversized content (exceeds clipboard size limit)", none, none}},
      {ContentKind::text, SensitivityResult::clean(), gate(false, none, 0.449),
       {P::background, "Low quality score (< 0.45)", QString("#LowQuality"), none}},
      {ContentKind::text, SensitivityResult::clean(), gate(false, none, 0.45),
       {P::instant, "Clean text, fast path", none, none}},
      {ContentKind::text, SensitivityResult::clean(), gate(false, none, std::numeric_limits<double>::quiet_NaN()),
       {P::instant, "Clean text, fast path", none, none}},
      {ContentKind::imagePath, SensitivityResult::clean(), gate(),
       {P::normal, "File-based content requires extraction", none, none}},
      {ContentKind::videoPath, SensitivityResult::clean(), gate(),
       {P::normal, "File-based content requires extraction", none, none}},
      {ContentKind::url, SensitivityResult::clean(), gate(), {P::normal, "URL content requires web enrichment", none, none}},
      {ContentKind::unknown, SensitivityResult::clean(), gate(),
       {P::background, "Unknown content kind requires background validation", QString("#UnknownContent"), none}},
  };
  const SmartIngestionRouter router;
  for (const auto& c : cases) {
    const RoutingDecision decision = router.route(c.kind, c.sensitivity, c.gate);
    EXPECT_EQ(decision, c.decision) << qPrintable(decision.toString());
  }
}

TEST(SmartIngestionRouter, WritesItsDecisionForTheLog) {
  const SmartIngestionRouter router;
  EXPECT_EQ(router.route(ContentKind::text, SensitivityResult::clean(), gate(false, QString("c9"))).toString(),
            QString::fromUtf8("RoutingDecision(IngestionPriority.instant, reason=\"Near-duplicate (Jaccard ≥ 0.92) of c9\", "
                              "tag=#NearDuplicate, dupOf=c9)"));
  // An absent tag or duplicate id is left out of the text, not written as null.
  EXPECT_EQ(router.route(ContentKind::url, SensitivityResult::clean(), gate()).toString(),
            "RoutingDecision(IngestionPriority.normal, reason=\"URL content requires web enrichment\")");
}

// Surrounding spaces are ignored but letter case is not: "URL" is unknown, which the router sends
// to the background.
TEST(ContentKind, ReadsTheStoredContentTypeExactly) {
  EXPECT_EQ(contentKindFromContentType(" filePath "), ContentKind::filePath);
  EXPECT_EQ(contentKindFromContentType("url"), ContentKind::url);
  EXPECT_EQ(contentKindFromContentType("URL"), ContentKind::unknown);
  EXPECT_EQ(contentKindFromContentType(""), ContentKind::unknown);
}

}  // namespace
}  // namespace korvel
