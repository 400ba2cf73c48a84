/*
 * Takes each pair of atoms once through a series of tests: keyword overlap, then a tension score
 * made of the gap in sentiment and a bonus for opposition words, then the known bridges and the
 * session's explored keys. A pair that passes them yields one nudge, and its key goes into session
 * memory for later passes to check. The overlap test comes first because it spares unrelated pairs
 * the sentiment step, which joins and splits all their clip text. The bridges are read from the
 * context's artifacts, so the routine that finds them has to run earlier for the exclusion to
 * work.
 */
#include "core/insights/routines/contradiction_routine.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "core/insights/session_memory.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

struct WeightedWord {
  const char* word;
  int weight;
};

// Entries must be lower case and hold only ASCII letters, digits or underscores, because the text
// is lowered and split at everything else before the lookup.
constexpr WeightedWord kSentimentWords[] = {
    {"amazing", 3},   {"excellent", 3}, {"awesome", 3},  {"wonderful", 3}, {"great", 2},    {"happy", 2},
    {"benefit", 2},   {"advantage", 2}, {"good", 1},     {"positive", 1},  {"pro", 1},      {"bad", -1},
    {"negative", -1}, {"against", -1},  {"con", -1},     {"problem", -1},  {"dispute", -1}, {"terrible", -2},
    {"sad", -2},      {"wrong", -2},    {"error", -2},   {"failure", -2},  {"conflict", -2}, {"oppose", -2},
    {"disagree", -2}, {"threat", -2},   {"risk", -2},    {"harm", -2},     {"awful", -3},   {"dangerous", -3},
};

// Built on the first call and shared afterwards; a function-local static is initialized once even
// when threads race for it.
const QHash<QString, int>& sentimentLexicon() {
  static const QHash<QString, int> lexicon = [] {
    QHash<QString, int> words;
    for (const WeightedWord& entry : kSentimentWords) words.insert(QString::fromLatin1(entry.word), entry.weight);
    return words;
  }();
  return lexicon;
}

// Matched against whole keywords with case respected, so a keyword that merely contains one of
// these words does not count.
const QSet<QString>& oppositionWords() {
  static const QSet<QString> words = {"against", "versus",  "vs",           "conflict",   "pro",
                                      "con",     "oppose",  "disagree",     "but",        "however",
                                      "nevertheless", "alternatively", "contradict", "contrary", "dispute"};
  return words;
}

// The space keeps the last word of one clip from fusing with the first word of the next.
QString joinedPayloads(const ThematicAtom& atom) {
  QStringList payloads;
  for (const ClipEvent& clip : atom.clips) payloads << clip.payload;
  return payloads.join(QLatin1Char(' '));
}

// Compares labels both ways round, since a bridge may hold the pair in the other order.
bool joinedByBridge(const std::vector<ThematicBridge>& bridges, const ThematicAtom& a, const ThematicAtom& b) {
  return std::any_of(bridges.begin(), bridges.end(), [&](const ThematicBridge& bridge) {
    return (bridge.atomA.label == a.label && bridge.atomB.label == b.label) ||
           (bridge.atomA.label == b.label && bridge.atomB.label == a.label);
  });
}

}  // namespace

ContradictionRoutine::ContradictionRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("contradiction"), QStringLiteral("Contradiction Detector")) {}

// Turning the lists into sets drops repeated keywords, and the test for two empty sets avoids
// dividing zero by zero. Two lists of three with two words in common give 2 / 4 = 0.5. The sets
// are copied first because intersect and unite change the set they are called on.
double ContradictionRoutine::calculateSimilarity(const ThematicAtom& a, const ThematicAtom& b) {
  const QSet<QString> first(a.commonKeywords.begin(), a.commonKeywords.end());
  const QSet<QString> second(b.commonKeywords.begin(), b.commonKeywords.end());
  if (first.isEmpty() && second.isEmpty()) return 1.0;
  return double(QSet<QString>(first).intersect(second).size()) / double(QSet<QString>(first).unite(second).size());
}

// Divides by the lexicon words found, not by all words, so neutral text does not dilute the tone:
// "Great idea, terrible risk" scores (2 - 2 - 2) / 3, about -0.67.
double ContradictionRoutine::calculateSentiment(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9_]+"));
  int sum = 0;
  int found = 0;
  for (const QString& piece : text.toLower().split(separators, Qt::SkipEmptyParts)) {
    const auto it = sentimentLexicon().constFind(piece);
    if (it == sentimentLexicon().cend()) continue;
    sum += *it;
    ++found;
  }
  return found == 0 ? 0.0 : double(sum) / found;
}

QFuture<RoutineOutput> ContradictionRoutine::execute(const RoutineContext& context) {
  RoutineOutput output;
  const std::vector<ThematicAtom>& atoms = context.atoms;
  if (atoms.size() < 2) return readyOutput(std::move(output));
  SessionMemory& session = sessionMemoryProvider(container_);
  // One reading of the explored keys serves the whole run.
  const QStringList explored = session.state().exploredAtomKeys;
  const std::vector<ThematicBridge> bridges = context.artifacts.bridges.value_or(std::vector<ThematicBridge>());
  for (size_t i = 0; i < atoms.size(); ++i) {
    for (size_t j = i + 1; j < atoms.size(); ++j) {
      const ThematicAtom& a = atoms[i];
      const ThematicAtom& b = atoms[j];
      const double similarity = calculateSimilarity(a, b);
      if (similarity < kMinSimilarity) continue;
      const double delta = std::abs(calculateSentiment(joinedPayloads(a)) - calculateSentiment(joinedPayloads(b)));
      const auto opposes = [](const QString& keyword) { return oppositionWords().contains(keyword); };
      const bool opposition = std::any_of(a.commonKeywords.begin(), a.commonKeywords.end(), opposes) ||
                              std::any_of(b.commonKeywords.begin(), b.commonKeywords.end(), opposes);
      // Opposition words alone give 0.4, which does not exceed the threshold, so some gap in tone
      // is needed as well. Without them the gap itself must be above 0.8.
      const double tension = 0.5 * delta + (opposition ? 0.4 : 0.0);
      if (!(tension > kTensionThreshold)) continue;
      if (joinedByBridge(bridges, a, b)) {
        logger().debug(QStringLiteral("ContradictionRoutine: Skipping ") + a.label + QStringLiteral(" <-> ") + b.label +
                       QStringLiteral(" because a Pivot already exists"));
        continue;
      }
      const QString key = QStringLiteral("contradiction_") + a.label + QLatin1Char('_') + b.label;
      if (explored.contains(key)) continue;

      QStringList shared;
      // Keeps at most two shared keywords, in the order of the first atom's list, so the message
      // stays short.
      for (const QString& keyword : a.commonKeywords)
        if (shared.size() < 2 && b.commonKeywords.contains(keyword)) shared << keyword;
      Nudge nudge = makeNudge(context, a,
                              {QStringLiteral("Opposing Viewpoints (\u0394: ") + QString::number(delta, 'f', 2) +
                               QStringLiteral(")")});
      nudge.id = QStringLiteral("contra_") + a.label + QLatin1Char('_') + b.label;
      nudge.message = QStringLiteral("A potential contradiction between \"") + a.label + QStringLiteral("\" and \"") +
                      b.label + QStringLiteral("\" regarding ") + shared.join(QStringLiteral(", ")) +
                      QStringLiteral(" has been detected. This might be a pivot point for a deeper synthesis.");
      nudge.relatedAtoms = {b};
      // Similarity 0.5 and a gap of 1.0 give 0.5 + 0.15 + 0.2 = 0.85; similarity 0.2 and a gap of
      // 0.1 give 0.58, raised to 0.6.
      nudge.confidence = std::clamp(0.5 + 0.3 * similarity + 0.2 * delta, 0.6, 0.95);
      nudge.kind = NudgeKind::contradiction;
      nudge.actions = {{NudgeActionKind::openSummary, QStringLiteral("See both sides"), std::nullopt},
                       {NudgeActionKind::dismiss, QStringLiteral("Dismiss tension"), std::nullopt}};
      nudge.triggerLabel = QStringLiteral("Opposing Viewpoints");
      output.nudges.push_back(std::move(nudge));
      // Marked only once a nudge exists, so a pair stopped by the threshold or a bridge is judged
      // afresh in the next pass.
      session.markExplored(key);
    }
  }
  return readyOutput(std::move(output));
}

}  // namespace korvel
