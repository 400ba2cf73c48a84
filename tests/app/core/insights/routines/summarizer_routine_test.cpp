/*
 * Feeds hand-made atoms to the summarizer routine and checks the nudges that come back. The test
 * fixture wraps the atoms and optional bridges in a context, runs the routine and waits for its
 * future, so a test reads a finished output. Most cases turn on which text may head a summary:
 * prose is taken, while blank text, paths, reports, code, build instructions and greetings are
 * passed over. The last test calls the static bridge sentence builder directly, without a
 * container or a run.
 */
#include "core/insights/routines/summarizer_routine.h"

#include <gtest/gtest.h>

#include "core/insights/session_memory.h"
#include "core/services/summarizer_engine.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

// Clip ids are the label followed by the clip's position, so "Garden" with three payloads holds
// Garden0, Garden1 and Garden2, which the source id check relies on. An empty payload list adds no
// clips, and some tests then assign their own.
ThematicAtom atomOf(const QString& label, const QStringList& payloads, const QStringList& keywords = {}) {
  ThematicAtom atom = test::makeAtom(label, 0, keywords);
  int i = 0;
  for (const QString& payload : payloads) atom.clips.push_back(test::makeClip(label + QString::number(i++), payload));
  return atom;
}

// The summarizer is built from the container, so the container has to stay declared above it:
// members are constructed in declaration order and destroyed in reverse.
class SummarizerRoutineTest : public ::testing::Test {
 protected:
  // The destructor body runs before the members are destroyed, so the container is disposed while
  // the summarizer still exists.
  ~SummarizerRoutineTest() override { container.dispose(); }
  // Leaving out the bridges passes nullopt, which stands for no bridge result at all and is
  // distinct from an empty list.
  RoutineOutput run(std::vector<ThematicAtom> atoms, std::optional<std::vector<ThematicBridge>> bridges = std::nullopt) {
    RoutineContext context;
    context.atoms = std::move(atoms);
    context.artifacts.bridges = std::move(bridges);
    return test::awaitFuture(summarizer.execute(context));
  }
  ProviderContainer container;
  SummarizerRoutine summarizer{container};
};

TEST_F(SummarizerRoutineTest, SummarisesEachAtomOfTwoOrMoreClips) {
  const QStringList payloads = {
      "The research team measured how soil moisture changes across the season in raised garden beds.",
      "According to the study, mulched beds kept forty percent more water because evaporation slowed down.",
      "Gardeners who watered in the early morning saw healthier tomato plants than those who watered at night."};
  const ThematicAtom garden = atomOf("Garden", payloads, {"soil", "water"});
  // One clip is below the threshold of two, so the single nudge asserted below also shows that
  // this atom was skipped.
  const ThematicAtom lone = atomOf("Lone", {"Only one clip here, which is not enough to summarise at all."});
  // The bridge carries three keywords, yet the metadata names just the first two, in the bridge's
  // order "water, soil" and not in the atom's order "soil, water".
  const std::vector<ThematicBridge> bridges = {{garden, atomOf("Kitchen", {}), {"water", "soil", "heat"}}};
  const RoutineOutput output = run({garden, lone}, bridges);

  ASSERT_EQ(output.nudges.size(), 1u);
  const Nudge& nudge = output.nudges[0];
  // The expected text is computed by the engine itself, with the payloads joined by newlines. The
  // test therefore checks how the routine uses the result and keeps holding if the engine comes to
  // prefer another sentence.
  const SummaryResult expected = SummarizerEngine().summarize(payloads.join('\n'), SummarizerTaskType::headline, 0.1);
  // With an empty top sentence the message check would compare little more than the fixed prefix,
  // so the test stops here in that case.
  ASSERT_FALSE(expected.topSentence.trimmed().isEmpty());
  EXPECT_EQ(nudge.id, "summary_Garden");
  EXPECT_EQ(nudge.message, "Here is the main takeaway on Garden: " + expected.topSentence.trimmed());
  EXPECT_DOUBLE_EQ(nudge.confidence, 0.9);
  EXPECT_EQ(nudge.kind, NudgeKind::synthesis);
  EXPECT_EQ(nudge.triggerLabel, "Synthesized Insight");
  ASSERT_TRUE(nudge.summaryBody.has_value());
  EXPECT_EQ(nudge.summaryBody->atomLabel, "Garden");
  EXPECT_EQ(nudge.summaryBody->headline, expected.topSentence.trimmed());
  // The summary's one sentence is its headline: no key point repeats it.
  ASSERT_EQ(expected.sentences.size(), 1);
  EXPECT_EQ(nudge.summaryBody->keyPoints, QStringList()) << nudge.summaryBody->keyPoints.join('|').toStdString();
  // At most six keywords are carried over; mid() returns the whole list when the engine finds
  // fewer.
  EXPECT_EQ(nudge.summaryBody->keywords, expected.keywords.mid(0, 6));
  EXPECT_EQ(nudge.summaryBody->sourceClipIds, (QStringList{"Garden0", "Garden1", "Garden2"}));
  // The dump is compared as text, so the order of the two keys and the space that ends each
  // sentence are part of what is checked.
  EXPECT_EQ(nudge.metadata->dump(),
            R"({"bridgePrefix":"Synthesizing connection between \"Garden\" and \"Kitchen\" via water, soil. ",)"
            R"("bridgeInsight":"Synthesis across 1 clusters revolving around water, soil. "})");
  ASSERT_EQ(nudge.actions.size(), 3u);
  EXPECT_EQ(nudge.actions[0].label, "Read summary");
  EXPECT_EQ(nudge.actions[1], (NudgeActionSpec{NudgeActionKind::addToFolder, "Save source clips", std::nullopt}));
  EXPECT_EQ(nudge.actions[2].kind, NudgeActionKind::exploreMore);
  EXPECT_EQ(output.trace, QStringList{"Summarization synthesized with 1 bridges"});
}

// A theme of clips with no text of their own (blank text, files known only
// by their report, links not read) makes no summary nudge.
TEST_F(SummarizerRoutineTest, ClipsWithoutTextOfTheirOwnGiveNoSummary) {
  // The atom starts without clips because its three need ids and types that atomOf does not set.
  ThematicAtom files = atomOf("Files", {});
  ClipEvent report = test::makeClip("f1", "/home/ada/Documents/licence.md", "filePath");
  report.articleText = "Kind: File Markdown document\nName: licence.md\nFormat: MD\nSubtype: file_markdown\n"
                       "Size: 1 KB\nLocation: /home/ada/Documents/licence.md";
  files.clips = {report, test::makeClip("f2", "https://www.example.org/a", "url"),
                 test::makeClip("f3", "/home/ada/Pictures/a.png", "imagePath")};
  // Both atoms have at least two clips, so the missing nudge is due to their text and not to their
  // number. The keywords k1 and k2 do not make up for blank payloads either.
  const RoutineOutput output = run({atomOf("Bits", {"", "  "}, {"k1", "k2"}), files});
  EXPECT_TRUE(output.nudges.empty());
}

// The headline comes from what a file says, never from its path or report.
TEST_F(SummarizerRoutineTest, FilesAreSummarisedByTheirText) {
  ThematicAtom atom = atomOf("Licences", {});
  ClipEvent read = test::makeClip("r", "/usr/share/doc/orrery/copyright", "filePath");
  read.articleText = "Permission is granted to copy and distribute this manual under the terms of version 1.3 "
                     "of the licence. See https://www.example.org/licences/fdl.html for the text";
  ClipEvent unread = test::makeClip("u", "/usr/share/doc/orrery/changelog.gz", "filePath");
  atom.clips = {read, unread};
  const RoutineOutput output = run({atom});
  ASSERT_EQ(output.nudges.size(), 1u);
  // The reference points into output, which has to outlive it; binding it to the result of a
  // temporary run would leave it dangling.
  const NudgeSummaryBody& body = *output.nudges[0].summaryBody;
  EXPECT_TRUE(body.headline.startsWith("Permission is granted")) << body.headline.toStdString();
  // The loop also passes when there are no key points; it rules out paths and links without
  // requiring a point.
  for (const QString& point : body.keyPoints) {
    EXPECT_FALSE(point.startsWith("/")) << point.toStdString();
    EXPECT_FALSE(point.startsWith("https")) << point.toStdString();
  }
  // The unread file adds no text to the summary but is still listed as a source, so the ids cover
  // the whole atom.
  EXPECT_EQ(body.sourceClipIds, (QStringList{"r", "u"}));
}

// Code has no sentences to head a summary: a theme of code alone gets none,
// and one with prose beside it is headed by the prose.
TEST_F(SummarizerRoutineTest, CodeNeverHeadsASummary) {
  const QString python =
      "def parse(args, extra_args=None):\n"
      "    if extra_args is None:\n"
      "        extra_args = []\n"
      "    for name in args:\n"
      "        extra_args.append(name.strip())\n"
      "    return extra_args\n";
  const QString javascript =
      "export function total(items) {\n"
      "  let sum = 0;\n"
      "  for (const item of items) sum += item.price;\n"
      "  return sum;\n"
      "}\n";
  // Two clips meet the threshold, so it is the lack of prose that leaves this atom without a
  // nudge.
  EXPECT_TRUE(run({atomOf("Code", {python, javascript})}).nudges.empty());

  // The code comes first and the prose second, so a routine that simply took the first clip's text
  // would fail the headline check.
  const RoutineOutput mixed = run({atomOf(
      "Parsing", {python, "The parser keeps every extra argument the user gives, in the order they were typed."})});
  ASSERT_EQ(mixed.nudges.size(), 1u);
  EXPECT_TRUE(mixed.nudges[0].summaryBody->headline.startsWith("The parser keeps"))
      << mixed.nudges[0].summaryBody->headline.toStdString();
}

// A headline says something: a build file's instructions and a greeting
// never head a summary, the sentence of substance beside them does.
TEST_F(SummarizerRoutineTest, InstructionsAndGreetingsNeverHeadASummary) {
  const QString dockerfile =
      "FROM node:20 AS build\nWORKDIR /src\nCOPY package*.json ./\nRUN npm ci\nCOPY . .\nRUN npm run build\n";
  const QString greeting =
      "Dear customer, thank you for contacting us. Your refund of the damaged kettle was approved on Monday and "
      "reaches your card within five working days.";
  // The second clip is the first one plus an EXPOSE line, which gives the atom two different texts
  // made of nothing but instructions.
  EXPECT_TRUE(run({atomOf("Build", {dockerfile, dockerfile + "EXPOSE 8080\n"})}).nudges.empty());
  // On one line, as a message quotes it, and beside a greeting alone: the plain headline.
  const RoutineOutput quoted = run({atomOf("Quoted", {"FROM node:20 AS build WORKDIR /src COPY package.json RUN npm ci",
                                                      "Hello team, thanks a lot!"})});
  ASSERT_EQ(quoted.nudges.size(), 1u);
  // Unlike the multi-line build file above, this atom does get a nudge, but neither clip offers a
  // usable sentence, so the headline is the fixed one.
  EXPECT_EQ(quoted.nudges[0].summaryBody->headline, "Your recent clips are ready to review together.");
  // The greeting clip opens with a thank-you sentence and the refund comes second. The headline
  // has to skip both the build file and that opening sentence.
  const RoutineOutput mixed = run({atomOf("Refund", {dockerfile, greeting})});
  ASSERT_EQ(mixed.nudges.size(), 1u);
  EXPECT_TRUE(mixed.nudges[0].summaryBody->headline.startsWith("Your refund of the damaged kettle"))
      << mixed.nudges[0].summaryBody->headline.toStdString();
}

// The number in the sentence counts bridges, not atoms: two bridges over the three atoms a, b and
// c give "2 clusters".
TEST_F(SummarizerRoutineTest, TheBridgeInsightNamesTheFirstTwoDistinctKeywords) {
  const ThematicAtom a = test::makeAtom("a"), b = test::makeAtom("b"), c = test::makeAtom("c");
  EXPECT_EQ(SummarizerRoutine::bridgeInsight({{a, b, {"alpha", "beta"}}, {b, c, {"beta", "gamma"}}}),
            "Synthesis across 2 clusters revolving around alpha, beta. ");
  // The second "alpha" is dropped before two words are taken, so alpha, alpha, gamma gives "alpha,
  // gamma" and not "alpha, alpha".
  EXPECT_EQ(SummarizerRoutine::bridgeInsight({{a, b, {"alpha"}}, {b, c, {"alpha", "gamma"}}}),
            "Synthesis across 2 clusters revolving around alpha, gamma. ");
  // Without bridges the result is an empty string, not a sentence about 0 clusters.
  EXPECT_EQ(SummarizerRoutine::bridgeInsight({}), "");
}

}  // namespace
}  // namespace korvel
