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
// A greeting or a courtesy ("Dear customer, thank you for contacting us.")
// opens a message; it says nothing of what the message is about.
bool isCourtesy(const QString& text) {
  static const QRegularExpression courtesy(
      QStringLiteral("^(dear|hi|hello|hey|greetings|thanks|thank you|many thanks|best regards|kind regards|regards|"
                     "sincerely|cheers|bonjour|cher|chère|hola|estimado|estimada|hallo|liebe|lieber|sehr geehrte|"
                     "ciao|caro|cara|gentile|olá|prezado|prezada)\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  return courtesy.match(text).hasMatch();
}

// Lines of instructions in capitals ("FROM node:20 AS build WORKDIR /src
// COPY package*.json ./ RUN npm ci"): a build file or a command script that
// no highlighter named, not a sentence.
bool readsAsInstructions(const QString& text) {
  const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  qsizetype capitals = 0;
  for (const QString& word : words) {
    qsizetype letters = 0;
    bool allUpper = true;
    for (const QChar c : word) {
      if (!c.isLetter()) continue;
      ++letters;
      allUpper = allUpper && c.isUpper();
    }
    if (letters >= 2 && allUpper) ++capitals;
  }
  return capitals >= 3 && capitals * 4 >= words.size();
}

// A text whose lines mostly open with an instruction in capitals (a
// Dockerfile, a Makefile's recipe of SQL statements, a command script).
bool readsAsInstructionLines(const QString& text) {
  static const QRegularExpression instruction(QStringLiteral("^\\s*[A-Z][A-Z_]+(\\s|$)"));
  qsizetype lines = 0;
  qsizetype instructions = 0;
  for (const QString& line : text.split(u'\n')) {
    if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#')) continue;
    ++lines;
    if (instruction.match(line).hasMatch()) ++instructions;
  }
  return lines >= 3 && instructions * 5 >= lines * 3;
}

bool isProseSentence(const QString& sentence) {
  static const QRegularExpression manualHeader(QStringLiteral("\\b[A-Z][A-Z0-9_.:-]*\\(\\d[a-z]*\\)"));
  const QString text = sentence.trimmed();
  if (text.startsWith(u'{') || text.startsWith(u'[') || text.startsWith(QLatin1String("Help on "))) return false;
  if (manualHeader.match(text).hasMatch() || isCourtesy(text) || readsAsInstructions(text)) return false;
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
      if (!text.isEmpty() && !readsAsInstructionLines(text) && analysis::codeSyntaxOf(text).languages.isEmpty())
        texts << text;
    }
    for (const ClipEvent& clip : atom.clips) clipIds << clip.id;
    if (texts.isEmpty()) continue;
    const SummaryResult result = summarize(texts.join(QStringLiteral("\n\n")), kCompressionRatio);
    // The best sentence that reads as prose heads the summary, else the first
    // such sentence of the clips; clips of headers, data, instructions or
    // greetings alone are told by the plain headline.
    const auto firstProse = [](const QStringList& sentences) {
      for (const QString& sentence : sentences)
        if (isProseSentence(sentence)) return sentence.trimmed();
      return QString();
    };
    QString headline = firstProse(QStringList{result.topSentence} + result.sentences);
    if (headline.isEmpty()) {
      static const QRegularExpression sentenceEnd(QStringLiteral("[.!?]+(\\s|$)"));
      for (const QString& text : texts) {
        headline = firstProse(text.split(sentenceEnd, Qt::SkipEmptyParts));
        if (!headline.isEmpty()) break;
      }
    }
    if (headline.isEmpty()) headline = QStringLiteral("Your recent clips are ready to review together.");
    // The key points say what the headline does not: it is never one of them.
    NudgeSummaryBody body{atom.label, headline, {}, {}, clipIds};
    for (const QString& sentence : result.sentences) {
      if (body.keyPoints.size() == kMaxKeyPoints) break;
      if (!isProseSentence(sentence)) continue;
      body.keyPoints << sentence.trimmed();
      body.keyPoints = body.pointsBesideHeadline();
    }
    const QStringList keywords = (result.keywords.isEmpty() ? atom.commonKeywords : result.keywords).mid(0, kMaxKeywords);

    Nudge nudge = makeNudge(context, atom, {QStringLiteral("Synthesized Insight")});
    nudge.id = QStringLiteral("summary_") + atom.label;
    nudge.message = QStringLiteral("Here is the main takeaway on ") + atom.label + QStringLiteral(": ") + headline;
    nudge.confidence = 0.9;
    nudge.kind = NudgeKind::synthesis;
    body.keywords = keywords;
    nudge.summaryBody = std::move(body);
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
