#include "core/insights/routines/summarizer_routine.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/insights/code_syntax.h"
#include "core/models/clip_own_text.h"
#include "core/utils/text_words.h"

namespace korvel {
namespace {

QString bridgePrefix(const ThematicAtom& atom, const std::vector<ThematicBridge>& bridges) {
  const auto bridge = std::find_if(bridges.begin(), bridges.end(), [&](const ThematicBridge& b) {
    return b.atomA.label == atom.label || b.atomB.label == atom.label;
  });
  if (bridge == bridges.end()) return QString();
  const QString& other = bridge->atomA.label == atom.label ? bridge->atomB.label : bridge->atomA.label;
  return QStringLiteral("Synthesizing connection between \"") + atom.label + QStringLiteral("\" and \"") + other +
         QStringLiteral("\" via ") + bridge->sharedKeywords.mid(0, 2).join(QStringLiteral(", ")) +
         QStringLiteral(". ");
}

// A sentence a person wrote, fit to head a summary: four words or more, mostly
// letters, and neither a manual page's header line ("IP-ROUTE(8) Linux
// IP-ROUTE(8)."), nor JSON, nor a documentation tool's header ("Help on
// module json:").
bool isProseSentence(const QString& sentence) {
  static const QRegularExpression manualHeader(QStringLiteral("\\b[A-Z][A-Z0-9_.:-]*\\(\\d[a-z]*\\)"));
  const QString text = sentence.trimmed();
  if (text.startsWith(u'{') || text.startsWith(u'[') || text.startsWith(QLatin1String("Help on "))) return false;
  if (manualHeader.match(text).hasMatch()) return false;
  qsizetype letters = 0;
  qsizetype others = 0;
  for (const QChar c : text) {
    if (c.isLetter()) {
      ++letters;
    } else if (!c.isSpace()) {
      ++others;
    }
  }
  return letters >= 3 * others && text::words(text).size() >= 4;
}

}  // namespace

HeadlineSummarizer& headlineSummarizer() {
  static HeadlineSummarizer summarizer;
  return summarizer;
}

SummarizerRoutine::SummarizerRoutine(ProviderContainer& container)
    : OnboardRoutine(container, QStringLiteral("summarizer"), QStringLiteral("Summary")) {}

QString SummarizerRoutine::bridgeInsight(const std::vector<ThematicBridge>& bridges) {
  if (bridges.empty()) return QString();
  QStringList keywords;
  for (const ThematicBridge& bridge : bridges)
    for (const QString& keyword : bridge.sharedKeywords)
      if (keywords.size() < 2 && !keywords.contains(keyword)) keywords << keyword;
  return QStringLiteral("Synthesis across %1 clusters revolving around ").arg(bridges.size()) +
         keywords.join(QStringLiteral(", ")) + QStringLiteral(". ");
}

QFuture<RoutineOutput> SummarizerRoutine::execute(const RoutineContext& context) {
  const std::vector<ThematicBridge> bridges = context.artifacts.bridges.value_or(std::vector<ThematicBridge>());
  const QString insight = bridgeInsight(bridges);
  const HeadlineSummarizer& summarize = headlineSummarizer();
  RoutineOutput output;
  if (!summarize) {
    output.trace = {QStringLiteral("Summarization is not available in this build")};
    return readyOutput(std::move(output));
  }
  for (const ThematicAtom& atom : context.atoms) {
    if (atom.clips.size() < 2) continue;
    // What the clips say, never their paths, links or file reports; a theme
    // whose clips say nothing of their own gets no summary.
    QStringList texts;
    QStringList clipIds;
    for (const ClipEvent& clip : atom.clips) {
      const QString text = clipOwnText(clip).trimmed();
      // Each clip a paragraph of its own: its last sentence never runs on
      // into the next clip's first. Code has no sentences to head a summary
      // ("\"\"\" if extra_args is None: extra_args = []"); its theme is told
      // by its other clips, or by no summary.
      if (!text.isEmpty() && analysis::codeSyntaxOf(text).languages.isEmpty()) texts << text;
    }
    for (const ClipEvent& clip : atom.clips) clipIds << clip.id;
    if (texts.isEmpty()) continue;
    const SummaryResult result = summarize(texts.join(QStringLiteral("\n\n")), kCompressionRatio);
    // The best sentence that reads as prose heads the summary; clips of
    // headers, data or code alone give none.
    QString headline;
    for (const QString& sentence : QStringList{result.topSentence} + result.sentences) {
      if (!isProseSentence(sentence)) continue;
      headline = sentence.trimmed();
      break;
    }
    if (headline.isEmpty()) continue;
    QStringList keyPoints;
    for (const QString& sentence : result.sentences)
      if (keyPoints.size() < kMaxKeyPoints && isProseSentence(sentence)) keyPoints << sentence.trimmed();
    const QStringList keywords = (result.keywords.isEmpty() ? atom.commonKeywords : result.keywords).mid(0, kMaxKeywords);

    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Synthesized Insight")});
    nudge.id = QStringLiteral("summary_") + atom.label;
    nudge.message = QStringLiteral("Here is the main takeaway on ") + atom.label + QStringLiteral(": ") + headline;
    nudge.confidence = 0.9;
    nudge.kind = NudgeKind::synthesis;
    nudge.summaryBody = NudgeSummaryBody{atom.label, headline, keyPoints, keywords, clipIds};
    nudge.metadata = OrderedJson{{"bridgePrefix", toStd(bridgePrefix(atom, bridges))}, {"bridgeInsight", toStd(insight)}};
    nudge.actions = {{NudgeActionKind::openSummary, QStringLiteral("Read summary"), std::nullopt},
                     {NudgeActionKind::addToFolder, QStringLiteral("Save source clips"), std::nullopt},
                     {NudgeActionKind::exploreMore, QStringLiteral("Explore this further"), std::nullopt}};
    nudge.triggerLabel = QStringLiteral("Synthesized Insight");
    output.nudges.push_back(std::move(nudge));
  }
  output.trace = {QStringLiteral("Summarization synthesized with %1 bridges").arg(bridges.size())};
  return readyOutput(std::move(output));
}

}  // namespace korvel
