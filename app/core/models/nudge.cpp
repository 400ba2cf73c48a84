/*
 * Turns nudge enums into fixed names, filters a summary's key points against its headline, and
 * makes changed copies of a nudge. The filter compares normalized keys, never the raw sentences,
 * and returns the points as they were written. Nothing here keeps state between calls.
 */
#include "core/models/nudge.h"

namespace korvel {

namespace {

// A sentence as two of them are compared: spacing, case and the closing
// punctuation aside.
QString sentenceKey(const QString& sentence) {
  QString key = sentence.simplified().toCaseFolded();
  // A run of marks goes one by one, so "Wait?!" gives "wait"; a sentence of marks alone ends up
  // empty.
  while (!key.isEmpty() && (key.back() == u'.' || key.back() == u'!' || key.back() == u'?' || key.back() == u'\u2026'))
    key.chop(1);
  // Chopping can bare a space that stood before the punctuation: "Done !" becomes "done " and then
  // "done".
  return key.trimmed();
}

}  // namespace

QStringList NudgeSummaryBody::pointsBesideHeadline() const {
  // Points keep their order, and two that repeat each other both stay, since each is compared with
  // the headline alone.
  const QString headlineKey = sentenceKey(headline);
  QStringList out;
  for (const QString& point : keyPoints)
    if (sentenceKey(point) != headlineKey) out << point;
  return out;
}

QString nudgeKindName(NudgeKind kind) {
  switch (kind) {
    case NudgeKind::standard: return QStringLiteral("standard");
    case NudgeKind::insight: return QStringLiteral("insight");
    case NudgeKind::tagPulse: return QStringLiteral("tagPulse");
    case NudgeKind::bot: return QStringLiteral("bot");
    case NudgeKind::discovery: return QStringLiteral("discovery");
    case NudgeKind::housekeeping: return QStringLiteral("housekeeping");
    case NudgeKind::synthesis: return QStringLiteral("synthesis");
    case NudgeKind::thematicBridge: return QStringLiteral("thematicBridge");
    case NudgeKind::humanistic: return QStringLiteral("humanistic");
    case NudgeKind::temporal: return QStringLiteral("temporal");
    case NudgeKind::contradiction: return QStringLiteral("contradiction");
  }
  return QString();
}

QString nudgeActionKindName(NudgeActionKind kind) {
  switch (kind) {
    case NudgeActionKind::openSummary: return QStringLiteral("openSummary");
    case NudgeActionKind::addToFolder: return QStringLiteral("addToFolder");
    case NudgeActionKind::exploreMore: return QStringLiteral("exploreMore");
    case NudgeActionKind::dismiss: return QStringLiteral("dismiss");
    case NudgeActionKind::deleteStub: return QStringLiteral("deleteStub");
  }
  return QString();
}

QString insightTriggerSourceName(InsightTriggerSource source) {
  switch (source) {
    case InsightTriggerSource::routine: return QStringLiteral("routine");
    case InsightTriggerSource::temporal: return QStringLiteral("temporal");
    case InsightTriggerSource::unknown: return QStringLiteral("unknown");
  }
  return QString();
}

Nudge Nudge::copyWith(const NudgeChanges& changes) const {
  Nudge copy = *this;
  if (changes.confidence) copy.confidence = *changes.confidence;
  // The optional is assigned whole, so a copy can replace the provenance but never clear it.
  if (changes.provenance) copy.provenance = changes.provenance;
  return copy;
}

}  // namespace korvel
