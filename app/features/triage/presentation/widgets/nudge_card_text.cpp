/*
 * Turns a nudge and its parts into the wording, icon names, colours and search terms that describe
 * it. The functions share no mutable state: they read their arguments and constant lookup tables,
 * and hand back new values. Table lookups end in a general fallback, so an unfamiliar routine
 * still gets some text or icon. Trace text is built in layers, from the whole list to one step to
 * capitalized words, and the seed and keyword helpers choose between explicit data on the nudge
 * and the keywords of its clusters.
 */
#include "features/triage/presentation/widgets/nudge_card_text.h"

#include <QSet>

#include <cmath>

#include "core/theme/korvel_colors.h"
#include "core/utils/text_words.h"

namespace korvel::nudge_card {

// The bound is exclusive: a confidence exactly equal to kHighConfidence does not count as high.
bool isHighConfidence(const Nudge& nudge) { return nudge.confidence > kHighConfidence; }

// A humanistic nudge qualifies at any confidence, even zero.
bool pulses(const Nudge& nudge) { return isHighConfidence(nudge) || nudge.kind == NudgeKind::humanistic; }

QString routineIcon(const QString& routineType) {
  static const QHash<QString, QString> icons{
      {QStringLiteral("tag_pulse"), QStringLiteral("satellite")},
      {QStringLiteral("cluster_wake"), QStringLiteral("bolt")},
      {QStringLiteral("bot_explorer"), QStringLiteral("magnifying_glass")},
      {QStringLiteral("dedupe"), QStringLiteral("broom")},
      {QStringLiteral("summarizer"), QStringLiteral("lightbulb")},
      {QStringLiteral("pivot"), QStringLiteral("shuffle")},
      {QStringLiteral("humanistic"), QStringLiteral("dna")},
      {QStringLiteral("housekeeping"), QStringLiteral("basket")},
      {QStringLiteral("contradiction"), QStringLiteral("scales")},
      {QStringLiteral("temporal"), QStringLiteral("hourglass")},
  };
  // The fallback also covers an empty routine type, as no key is empty.
  return icons.value(routineType, QStringLiteral("crystal_ball"));
}

QString intentDescription(const QString& routineType) {
  static const QHash<QString, QString> intents{
      {QStringLiteral("pivot"), QStringLiteral("This connects two themes that seem to belong in the same conversation.")},
      {QStringLiteral("summarizer"), QStringLiteral("A short takeaway pulled from the clips you gathered.")},
      {QStringLiteral("tag_pulse"), QStringLiteral("This topic is picking up momentum.")},
      {QStringLiteral("cluster_wake"), QStringLiteral("This cluster looks substantial enough to revisit.")},
      {QStringLiteral("humanistic"), QStringLiteral("This links ideas from different domains that may belong together.")},
      {QStringLiteral("contradiction"), QStringLiteral("This may point to a disagreement or a useful tension.")},
      {QStringLiteral("temporal"), QStringLiteral("You have been returning to this theme quite a bit lately.")},
      {QStringLiteral("housekeeping"), QStringLiteral("A small cleanup suggestion for your workspace.")},
  };
  return intents.value(routineType.toLower(), QStringLiteral("A fresh signal from your recent activity."));
}

// Looks the title up in lower case, so "Pivot" and "pivot" both give "THEME CONNECTION". The table
// takes routine ids as well as display titles, which is why several labels appear twice; change
// both rows together.
QString humanizeRoutine(const QString& title) {
  static const QHash<QString, QString> labels{
      {QStringLiteral("insight engine"), QStringLiteral("SUMMARY")},
      {QStringLiteral("summarizer"), QStringLiteral("SUMMARY")},
      {QStringLiteral("pivot"), QStringLiteral("THEME CONNECTION")},
      {QStringLiteral("thematic pivot"), QStringLiteral("THEME CONNECTION")},
      {QStringLiteral("tag_pulse"), QStringLiteral("MOMENTUM")},
      {QStringLiteral("cluster_wake"), QStringLiteral("READY TO REVIEW")},
      {QStringLiteral("bot_explorer"), QStringLiteral("DEEPER LOOK")},
      {QStringLiteral("humanistic"), QStringLiteral("HUMANISTIC BRIDGE")},
      {QStringLiteral("humanistic observer"), QStringLiteral("HUMANISTIC BRIDGE")},
      {QStringLiteral("contradiction"), QStringLiteral("TENSION SPOTTED")},
      {QStringLiteral("temporal"), QStringLiteral("RECENT ACTIVITY")},
      {QStringLiteral("temporal awareness"), QStringLiteral("RECENT ACTIVITY")},
      {QStringLiteral("housekeeping"), QStringLiteral("CLEANUP")},
  };
  const auto known = labels.constFind(title.toLower());
  if (known != labels.constEnd()) return *known;
  // An unlisted title still reads as a label: "weekly_digest" becomes "WEEKLY DIGEST".
  return title.toUpper().replace(QLatin1Char('_'), QLatin1Char(' '));
}

// Cuts the fraction off instead of rounding, so a confidence of 0.999 shows as 99% and 100%
// appears only once the value really reaches 1.
QString badgeText(const QString& label, double confidence) {
  return label + QLatin1Char(' ') + QString::number(static_cast<long long>(std::trunc(confidence * 100))) +
         QLatin1Char('%');
}

// Without provenance the sentence can only cite the number of clips in the cluster; with it, the
// trigger, signal count and confidence come from the provenance record, not from the nudge's own
// confidence.
QString whyThisSummary(const Nudge& nudge) {
  if (!nudge.provenance) {
    return QStringLiteral("From %1 related clips and your recent routine flow.").arg(nudge.atom.clips.size());
  }
  const InsightProvenance& provenance = *nudge.provenance;
  // Each arg() call fills the lowest-numbered marker left, so the calls must stay in this order.
  // The percent sign after %3 is literal text. The confidence is rounded here: 0.876 gives 88%.
  return QStringLiteral("Triggered by %1 using %2 signals at %3% confidence.")
      .arg(insightTriggerSourceName(provenance.trigger))
      .arg(provenance.signalList.size())
      .arg(std::lround(provenance.confidence * 100));
}

// Matches phrases anywhere in the step, ignoring case, and the first hit wins. The order of the
// tests therefore matters: a step with both "dedupe" and "housekeeping" reads "removed overlap".
QString humanizeTraceStep(const QString& step) {
  const QString lower = step.toLower();
  if (lower.contains(QLatin1String("intent inferred"))) return QStringLiteral("understood your current direction");
  if (lower.contains(QLatin1String("dedupe"))) return QStringLiteral("removed overlap");
  if (lower.contains(QLatin1String("housekeeping")) || lower.contains(QLatin1String("maintenance")))
    return QStringLiteral("tidied the set");
  if (lower.contains(QLatin1String("summarized")) || lower.contains(QLatin1String("synthesized insight")))
    return QStringLiteral("pulled the main takeaway");
  if (lower.contains(QLatin1String("thematic bridging"))) return QStringLiteral("connected related themes");
  if (lower.contains(QLatin1String("summarization synthesized")))
    return QStringLiteral("combined repeated ideas into a summary");
  // Passes the original step, not the lowered copy, so capitals inside an unrecognized step
  // survive.
  return capitalizeWord(step);
}

// Keeps the steps in order and does not merge repeats. For example, "dedupe" then "thematic
// bridging" gives "Built from: removed overlap -> connected related themes".
QString humanizeTrace(const QStringList& trace) {
  if (trace.isEmpty()) return QStringLiteral("Built from your recent clips.");
  QStringList steps;
  for (const QString& step : trace) steps << humanizeTraceStep(step);
  return QStringLiteral("Built from: ") + steps.join(QStringLiteral(" -> "));
}

QString capitalizeWord(const QString& text) {
  QString out = text;
  // The first letter of every word of any script ("_" inside a word), by the
  // one-to-one title case mapping, so the text keeps its length ("élan" gives
  // "Élan").
  for (const text::WordSpan& span : text::wordSpans(text, {.keepUnderscores = true})) {
    // The spans were measured on `text`, and their positions fit `out` only while both have the
    // same length. Half of a surrogate pair has no title case of its own, so words starting with
    // such a character are left as they are.
    const QChar first = out.at(span.start);
    if (!first.isSurrogate()) out[span.start] = first.toTitleCase();
  }
  // Has to follow the loop, since removing spaces shifts the word positions. It is a single pass:
  // two spaces become one, but four become two.
  return out.replace(QStringLiteral("  "), QStringLiteral(" "));
}

// Some kinds follow the theme through `colors`, while the others have fixed colours that stay the
// same in every theme.
QColor kindAccent(NudgeKind kind, const KorvelColors& colors) {
  switch (kind) {
    case NudgeKind::humanistic: return colors.accent;
    case NudgeKind::synthesis: return colors.accentTertiary;
    case NudgeKind::thematicBridge: return QColor(0xFF10B981u);
    case NudgeKind::tagPulse: return QColor(0xFF6366F1u);
    case NudgeKind::discovery: return QColor(0xFFF59E0Bu);
    case NudgeKind::contradiction: return QColor(0xFFEF4444u);
    case NudgeKind::temporal: return QColor(0xFF8B5CF6u);
    case NudgeKind::housekeeping:
    case NudgeKind::bot: return colors.accentGlow;
    case NudgeKind::standard:
    case NudgeKind::insight: return colors.accent;
  }
  // Reached only by a value that matches no case. With no default label in the switch, compilers
  // can warn when a new kind is not handled.
  return colors.accent;
}

// Separate from the accent itself: humanistic shares colors.accent with standard and insight, yet
// counts as tinted.
bool kindIsTinted(NudgeKind kind) { return kind != NudgeKind::standard && kind != NudgeKind::insight; }

// An explicit seed query in the metadata replaces the keywords altogether and comes back as a
// one-element list. Otherwise the seeds are the keywords of the nudge's own cluster, then those of
// the related ones, and the list is empty if none has any.
QStringList synthesizeSeeds(const Nudge& nudge) {
  if (nudge.metadata && nudge.metadata->is_object()) {
    const auto seed = nudge.metadata->find("seedQuery");
    // A JSON null counts as no seed. A value that is not a string is used as its JSON text, so the
    // number 42 becomes "42".
    if (seed != nudge.metadata->end() && !seed->is_null())
      return {seed->is_string() ? fromStd(seed->get<std::string>()) : fromStd(seed->dump())};
  }
  QStringList seeds;
  QSet<QString> seen;
  // `seen` spans all the calls, so a keyword keeps its first position across clusters: "tea",
  // "cup" followed by "cup", "milk" gives "tea", "cup", "milk". The comparison is case-sensitive.
  // The list holds the order, which the set does not keep.
  const auto take = [&](const QStringList& keywords) {
    for (const QString& keyword : keywords)
      if (!seen.contains(keyword)) {
        seen.insert(keyword);
        seeds << keyword;
      }
  };
  take(nudge.atom.commonKeywords);
  for (const ThematicAtom& related : nudge.relatedAtoms) take(related.commonKeywords);
  return seeds;
}

// A summary with an empty keyword list is treated like no summary, so the cluster's keywords step
// in. The two lists are never combined.
QStringList exploreKeywords(const Nudge& nudge) {
  if (nudge.summaryBody && !nudge.summaryBody->keywords.isEmpty()) return nudge.summaryBody->keywords;
  return nudge.atom.commonKeywords;
}

// Prefers the name of the recorded trigger; a nudge without provenance is identified by its
// routine type, passed on unchanged.
QString dismissalContext(const Nudge& nudge) {
  return nudge.provenance ? insightTriggerSourceName(nudge.provenance->trigger) : nudge.routineType;
}

}  // namespace korvel::nudge_card
