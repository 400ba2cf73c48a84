/*
 * Runs two independent checks on each atom. The first makes at most one nudge, when the score is
 * low or the label turns up in the duplicate pairs left in the context; the second goes through
 * the atom's clips and offers each stub for deletion. Nothing is archived, merged or deleted here:
 * the nudges only carry the proposal, with the clip id in the metadata of a stub. Dedupe has to
 * run earlier for its pairs to be seen, and without them only the score can trigger the first
 * check.
 */
#include "core/insights/routines/housekeeping_routine.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/utils/app_regex.h"

namespace korvel {

HousekeepingRoutine::HousekeepingRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("housekeeping"), QStringLiteral("Housekeeping")) {}

// All limits are inclusive and apply to the trimmed text. "Buy milk. Call home." has 4 words and 2
// sentences and counts as a stub, while a single word does not.
bool HousekeepingRoutine::isStub(const QString& payload) {
  static const QRegularExpression spaces = appRegex(QStringLiteral("\\s+"));
  static const QRegularExpression sentenceEnds(QStringLiteral("[.!?]+"));
  const QString text = payload.trimmed();
  if (text.isEmpty()) return false;
  const qsizetype words = text.split(spaces, Qt::SkipEmptyParts).size();
  const QStringList pieces = text.split(sentenceEnds);
  // A closing full stop leaves an empty last piece, so blank pieces are not counted. A dot inside
  // a number such as 3.5 also splits the text.
  const auto sentences = std::count_if(pieces.begin(), pieces.end(), [](const QString& s) { return !s.trimmed().isEmpty(); });
  return words >= kStubMinWords && words <= kStubMaxWords && sentences <= kStubMaxSentences &&
         text.size() <= kStubMaxLength;
}

QFuture<RoutineOutput> HousekeepingRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  const QStringList pairs = context.artifacts.duplicatePairs.value_or(QStringList());
  for (const ThematicAtom& atom : context.atoms) {
    // The test is on the pair's text: a label inside a longer label counts too.
    const bool inPair = std::any_of(pairs.begin(), pairs.end(), [&](const QString& pair) { return pair.contains(atom.label); });
    // When both conditions hold, the pair decides: the text then speaks of folding and the
    // confidence is 0.9 rather than 0.4.
    if (atom.score < kQuietScore || inPair) {
      Nudge nudge = makeNudge(context, atom, {QStringLiteral("Engine Maintenance")});
      nudge.id = QStringLiteral("clean_") + atom.label;
      nudge.message = QLatin1Char('"') + atom.label +
                      (inPair ? QStringLiteral("\" looks close to a neighboring cluster. You may want to fold the "
                                               "duplicate pieces together.")
                              : QStringLiteral("\" has gone quiet. Archive it for now, or keep it visible if it still "
                                               "matters."));
      nudge.confidence = inPair ? 0.9 : 0.4;
      nudge.kind = NudgeKind::housekeeping;
      nudge.triggerLabel = QStringLiteral("Engine Maintenance");
      output.nudges.push_back(std::move(nudge));
    }
    for (const ClipEvent& clip : atom.clips) {
      if (clip.isArchived || clip.contentType != QLatin1String("text") || !isStub(clip.payload)) continue;
      const QString text = clip.payload.trimmed();
      // A cut text is 47 characters plus three dots, so what is shown never exceeds 50.
      const QString shown = text.size() <= kShownWhole ? text : text.left(kShownCut) + QStringLiteral("...");
      Nudge nudge =
          makeNudge(context, atom, {QStringLiteral("Engine Maintenance"), QStringLiteral("Stub Deletion Analysis")});
      // Built from the clip and not the atom, because one atom can hold several stubs.
      nudge.id = QStringLiteral("delete_stub_") + clip.id;
      nudge.message = QStringLiteral("You have a very small, copied stub: \"") + shown +
                      QStringLiteral("\". Would you like to delete this stub?");
      nudge.confidence = 0.95;
      nudge.kind = NudgeKind::housekeeping;
      nudge.triggerLabel = QStringLiteral("Stub Deletion Analysis");
      // Keeps the payload as stored, while the message shows it trimmed and perhaps cut.
      nudge.metadata = OrderedJson{{"clipId", toStd(clip.id)}, {"stubText", toStd(clip.payload)}};
      nudge.actions = {{NudgeActionKind::dismiss, QStringLiteral("KEEP"), std::nullopt},
                       {NudgeActionKind::deleteStub, QStringLiteral("DELETE"),
                        QStringLiteral("Delete this small, copied stub clip")}};
      output.nudges.push_back(std::move(nudge));
    }
  }
  output.trace = {QStringLiteral("Maintenance scan complete")};
  return readyOutput(std::move(output));
}

}  // namespace korvel
