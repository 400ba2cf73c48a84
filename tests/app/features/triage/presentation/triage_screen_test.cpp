// The review screen: which face shows when, the faces' texts and buttons,
// the hub's sections and title, theme cards, clip cards and the details.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include "core/help_engine/help_anchor_registry.h"
#include "core/services/shell_services.h"
#include "core/widgets/pulsing_dot.h"
#include "core/widgets/snack_bar.h"
#include "features/triage/presentation/providers/analysis_status.h"
#include "features/triage/presentation/providers/insight_telemetry_provider.h"
#include "features/triage/presentation/providers/reprocess_controller.h"
#include "features/triage/presentation/views/triage_screen.h"
#include "features/triage/presentation/widgets/hub_sections.h"
#include "features/triage/presentation/widgets/insight_hub.h"
#include "features/triage/presentation/widgets/nudge_card.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/rich_item_detail_view.h"
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"
#include "features/triage/presentation/widgets/triage_clip_card.h"
#include "features/triage/presentation/widgets/url_preview_section.h"
#include "review_fixture.h"

namespace korvel::test {
namespace {

using Kind = TriageFaceKind;

// Atoms and error are independent, so a result can hold both or neither. The graph text stays
// unset here; tests that check a clip count fill in graphJson themselves, since the count is read
// from its nodes.
TriageResult resultWith(std::vector<ThematicAtom> atoms, std::optional<QString> error = std::nullopt) {
  TriageResult r;
  r.atoms = std::move(atoms);
  r.error = std::move(error);
  return r;
}

// Runs the choice on plain values, with no widgets. Several rows offer more than one candidate at
// once, so the order is what is tested: a stream that loads or failed, then an error in the
// result, then an open clip, then a selection that still matches something, then the hub, then
// idle.
TEST(TriageFaceTest, TheOrderThatChoosesTheFace) {
  const auto data = [](TriageResult r) { return AsyncValue<TriageResult>::data(std::move(r)); };
  const auto failed = AsyncValue<TriageResult>::failure(nullptr, "socket closed");
  const ClipEvent clip = makeClip("c");
  const Nudge nudge = makeNudge("n1", "Rust", "tag_pulse");
  // The same nudge selection serves rows with and without the nudge in the list. A selection is
  // only a type and an id, so whether it leads to a detail face depends on what the lists hold at
  // that moment.
  const InsightInboxSelection pickNudge{InsightInboxItemType::suggestion, "n1"};
  const InsightInboxSelection pickRust{InsightInboxItemType::atom, "Rust"};
  const InsightInboxSelection pickGone{InsightInboxItemType::atom, "Gone"};
  const TriageResult rust = resultWith({makeAtom("Rust", 1)});
  struct Case {
    const char* what;
    AsyncValue<TriageResult> triage;
    std::optional<ClipEvent> clip;
    std::optional<InsightInboxSelection> selection;
    std::vector<Nudge> nudges;
    Kind kind;
  };
  const std::vector<Case> cases{
      {"loading", AsyncValue<TriageResult>::loading(), clip, std::nullopt, {}, Kind::loading},
      {"stream failed", failed, clip, std::nullopt, {}, Kind::connectionError},
      {"pipeline error wins over a clip", data(resultWith({}, "Clustering timed out")), clip, pickNudge, {nudge},
       Kind::pipelineError},
      {"clip over selections", data(rust), clip, pickNudge, {nudge}, Kind::clipDetail},
      {"selected nudge", data(rust), std::nullopt, pickNudge, {nudge}, Kind::nudgeDetail},
      {"selected theme", data(rust), std::nullopt, pickRust, {}, Kind::themeDetail},
      {"a nudge that left the list", data(rust), std::nullopt, pickNudge, {}, Kind::hub},
      {"a theme that left the result", data(rust), std::nullopt, pickGone, {}, Kind::hub},
      {"nothing at all", data({}), std::nullopt, std::nullopt, {}, Kind::idle},
      {"only nudges", data({}), std::nullopt, std::nullopt, {nudge}, Kind::hub},
      {"only themes", data(rust), std::nullopt, std::nullopt, {}, Kind::hub},
  };
  // An EXPECT does not stop the loop, so later rows still run after a mismatch; the row's name is
  // printed to tell which one failed.
  for (const Case& c : cases) {
    const TriageFace face = chooseTriageFace(c.triage, c.clip, c.selection, c.nudges);
    EXPECT_EQ(face.kind, c.kind) << c.what;
  }
  // The kind alone is not enough to draw a face: the stream's message has to travel with it.
  EXPECT_EQ(chooseTriageFace(failed, {}, {}, {}).error, "socket closed");
  // The selection holds only the text "Rust"; the face must hand over the atom itself, found by
  // its label.
  EXPECT_EQ(chooseTriageFace(data(rust), {}, pickRust, {}).atom->label, "Rust");
}

// Drives one screen through shared state: tests deliver stream results or write the providers in
// the container, then read the face the screen settled on. The screen is made at the first
// screen() call, so a test may deliver before or after it exists.
class TriageScreenTest : public ReviewFixture {
 protected:
  // The first call builds the screen and gives it to put(); later calls return the same one
  // through shown. Pending events are run on each call, so reading the face through this helper
  // also lets queued updates and layout finish. The cast holds because this suite puts nothing but
  // a TriageScreen there.
  TriageScreen* screen() {
    if (!shown) put(new TriageScreen(container));
    QCoreApplication::processEvents();
    return static_cast<TriageScreen*>(shown.data());
  }
  // Gathers label texts in the order of the widget tree and skips empty labels. Tests that compare
  // the whole list therefore depend on the order in which a face creates its labels.
  QStringList faceTexts() {
    QStringList out;
    for (QLabel* label : screen()->faceView()->findChildren<QLabel*>())
      if (!label->text().isEmpty()) out << label->text();
    return out;
  }
  template <class T>
  T* find(const char* name = nullptr) {
    // With a name it looks for that object name; without one it takes the first widget of the type
    // found in the tree. The result is null when there is none, which some tests use to prove that
    // a part is absent.
    return name ? screen()->faceView()->findChild<T*>(name) : screen()->faceView()->findChild<T*>();
  }
  // Null on any face but the hub, so a test must be sure of the face before it follows the
  // pointer. It is looked up anew on each call because a change of face may bring another view.
  InsightHub* hub() { return qobject_cast<InsightHub*>(screen()->faceView()); }
  // Writes the selection only. A click on a theme card also fills selectedTriageAtomProvider, so a
  // test that needs both has to set the atom itself.
  void select(InsightInboxItemType type, const QString& id) {
    selectedInsightInboxItemProvider(container).setState(InsightInboxSelection{type, id});
  }
};

// Takes one screen through loading, pipeline error, idle and connection error in turn, so it also
// proves that a face gives way when the state under it changes.
TEST_F(TriageScreenTest, TheSmallFacesSayWhatIsGoingOn) {
  // Nothing has been delivered yet, so the stream is still waiting for its first value.
  EXPECT_EQ(screen()->face().kind, Kind::loading);
  EXPECT_EQ(faceTexts(), QStringList{"Processing Insights..."});

  deliver(resultWith({}, "Clustering timed out after 20 s"));
  // A clip is opened while the result carries an error, to show on the real screen that the error
  // still wins.
  selectedTriageClipProvider(container).setState(makeClip("c"));
  EXPECT_EQ(screen()->face().kind, Kind::pipelineError);
  EXPECT_EQ(faceTexts(), (QStringList{"Triage Pipeline Delay", "Clustering timed out after 20 s"}));
  auto* retry = find<QAbstractButton>("retryAnalysis");
  ASSERT_TRUE(retry);
  EXPECT_EQ(retry->text(), "Retry Analysis");
  QTest::mouseClick(retry, Qt::LeftButton);
  // Two streams means the first one and the one Retry opened. The check is an ASSERT because the
  // next delivery is meant for the new stream.
  ASSERT_EQ(streams.size(), 2u);  // the stream started again
  // The clip has to go first: an open clip ranks above the hub and idle faces and would hide the
  // result that follows.
  selectedTriageClipProvider(container).setState(std::nullopt);
  deliver(resultWith({}));
  EXPECT_EQ(screen()->face().kind, Kind::idle);
  EXPECT_TRUE(faceTexts().contains("Kaelra is listening"));
  EXPECT_TRUE(faceTexts().contains("Nothing here yet"));
  EXPECT_TRUE(faceTexts().contains("Copy anything: a link, a thought, a file path. Korvel will build Halvex DNA and "
                                   "surface patterns as your local library grows."));
  EXPECT_EQ(find<PulsingDot>()->toolTip(), "Listening for new clips");

  // The failure comes after a good result, so it must replace the idle face and not leave the old
  // data on show.
  failStream("socket closed");
  EXPECT_EQ(screen()->face().kind, Kind::connectionError);
  EXPECT_EQ(faceTexts(), QStringList{"Connection Error: socket closed"});
}

// The idle face's text reads as a paragraph (not one word a line), and
// "Analyze Now" clusters the workspace, saying so until the map arrives.
TEST_F(TriageScreenTest, TheIdleFaceShowsItsWholeTextAndAnalyzesOnRequest) {
  deliver(resultWith({}));
  streams.back()->finish();
  ASSERT_EQ(screen()->face().kind, Kind::idle);
  QLabel* text = nullptr;
  // The loop keeps the last label with this name, should the face hold more than one.
  for (QLabel* label : screen()->faceView()->findChildren<QLabel*>("faceText")) text = label;
  ASSERT_TRUE(text);
  // Three bounds together describe a readable paragraph: at least 400 wide, no more than four
  // lines tall, and tall enough for the text wrapped at that width. The first two fail when the
  // text collapses into a narrow column, the third when its lower lines are cut off.
  EXPECT_GE(text->width(), 400);
  EXPECT_LE(text->height(), 4 * text->fontMetrics().lineSpacing());
  EXPECT_GE(text->height(), text->heightForWidth(text->width()));

  // The window owns the host as its parent, so the plain pointer needs no delete.
  auto* snacks = new SnackBarHost(&window);
  // Both pointers are used again after the first run has ended. The idle view must therefore
  // update in place when a run finds no theme; a rebuilt face would leave them dangling.
  auto* analyze = find<QAbstractButton>("analyzeNow");
  auto* status = find<QLabel>("analysisStatus");
  ASSERT_TRUE(analyze && status);
  ASSERT_TRUE(waitUntil([&] { return analyze->isEnabled(); }));
  EXPECT_TRUE(status->text().startsWith("No clips to look at yet.")) << status->text().toStdString();

  // While it runs the face says what it is doing; when no theme forms, how
  // many clips it read and why, on the face and in a message.
  QTest::mouseClick(analyze, Qt::LeftButton);
  // One click starts exactly one run. No result has been given yet, so the checks that follow see
  // the face in the middle of the run.
  ASSERT_EQ(regenerations.size(), 1u);
  EXPECT_FALSE(analyze->isEnabled());
  EXPECT_EQ(status->text(), "Looking for themes in your newest clips…");
  TriageResult none = resultWith({});
  // Four nodes and no atoms: the text must count four clips as read although no theme came out of
  // them.
  none.graphJson = R"({"nodes":[{"clipId":"a"},{"clipId":"b"},{"clipId":"c"},{"clipId":"d"}],"edges":[]})";
  regenerations[0]->addResult(none);
  regenerations[0]->finish();
  ASSERT_TRUE(waitUntil([&] { return analyze->isEnabled(); }));
  EXPECT_EQ(screen()->face().kind, Kind::idle);
  EXPECT_TRUE(status->text().startsWith("Looked at 4 clips: no theme yet. A theme forms when at least 2 clips share "
                                        "key words"))
      << status->text().toStdString();
  // The message is compared with the status label and not with a fixed string, so the two must say
  // the same thing.
  ASSERT_TRUE(waitUntil([&] { return snacks->currentText() == status->text(); })) << snacks->currentText().toStdString();
  // Clips copied after that look: the face no longer reads as the whole list.
  triageChangesSinceMapProvider(container).set(6);
  // The change count is now 6, but the text still speaks of 4 clips, because that number comes
  // from the last map. Changes only add the words about what came later.
  EXPECT_TRUE(status->text().startsWith("Looked at 4 clips before the latest changes: no theme yet."))
      << status->text().toStdString();
  EXPECT_TRUE(status->text().endsWith("Clips added or changed since are read in the next analysis, or now with "
                                      "Analyze Now."));

  // A run that finds themes turns the face into the hub and says how many.
  QTest::mouseClick(analyze, Qt::LeftButton);
  ASSERT_EQ(regenerations.size(), 2u);
  TriageResult found = resultWith({makeAtom("Rust", 2)});
  // The same four-node graph is used again, so with one atom the message reads "Found 1 theme in 4
  // clips", with theme in the singular.
  found.graphJson = none.graphJson;
  regenerations[1]->addResult(found);
  regenerations[1]->finish();
  // From here the hub takes the idle face's place, so analyze and status are not touched again.
  EXPECT_TRUE(waitUntil([&] { return screen()->face().kind == Kind::hub; }));
  EXPECT_TRUE(waitUntil([&] { return snacks->currentText() == "Found 1 theme in 4 clips"; }))
      << snacks->currentText().toStdString();
}

// Checks the wording without a screen: summarizeAnalysis reads the result and the change count,
// and analysisOutcomeText turns that into a sentence, or into nothing when themes were found.
TEST(AnalysisStatusTest, SaysHowManyClipsWereReadAndWhyNoThemeFormed) {
  // Builds a graph with the given number of nodes and no edges. The comma is put before every node
  // but the first, so graphOf(2) lists c0 and c1 with one comma between them and stays valid JSON.
  const auto graphOf = [](int nodes) {
    QString list;
    for (int i = 0; i < nodes; ++i) list += QStringLiteral("%1{\"clipId\":\"c%2\"}").arg(i ? "," : "").arg(i);
    return QStringLiteral("{\"nodes\":[%1],\"edges\":[]}").arg(list);
  };
  // The starts field is a prefix, so the rest of the sentence is free to differ; a null string
  // stands for no text at all. The last field defaults to 0, so only rows about later changes name
  // it.
  const struct {
    const char* what;
    QString graph;
    int themes;
    int minCluster;
    QString starts;
    qint64 changesSince = 0;
  } cases[] = {
      {"nothing read", QString(), 0, 2, "No clips to look at yet."},
      {"a graph that cannot be read counts nothing", "{nodes", 0, 2, "No clips to look at yet."},
      {"one clip", graphOf(1), 0, 2, "Looked at 1 clip: no theme yet. A theme forms when at least 2 clips"},
      {"sixty clips, themes of three", graphOf(60), 0, 3, "Looked at 60 clips: no theme yet. A theme forms when at least 3"},
      {"ten clips, then more", graphOf(10), 0, 2, "Looked at 10 clips before the latest changes: no theme yet.", 10},
      {"themes found: nothing to explain", graphOf(60), 2, 2, QString()},
      {"themes found, then more clips", graphOf(60), 2, 2, QString(), 3},
  };
  for (const auto& c : cases) {
    TriageResult result;
    result.graphJson = c.graph;
    for (int i = 0; i < c.themes; ++i) result.atoms.push_back(makeAtom(QStringLiteral("T%1").arg(i), 2));
    // The smallest theme size goes to the wording alone, not to the summary. That is why sixty
    // clips with a size of 3 give a sentence that says "at least 3".
    const QString text = analysisOutcomeText(summarizeAnalysis(result, c.changesSince), c.minCluster);
    // Any text starts with an empty prefix, so startsWith would pass whatever came back. Rows that
    // expect silence need this check of their own.
    if (c.starts.isEmpty()) {
      EXPECT_TRUE(text.isEmpty()) << c.what;
    } else {
      EXPECT_TRUE(text.startsWith(c.starts)) << c.what << ": " << text.toStdString();
    }
  }
}

TEST_F(TriageScreenTest, TheScreenIsAHelpAnchorAndOpensTheReviewHelp) {
  const ShellServices saved = shellServices();
  deliver(resultWith({}));
  // Called only for its effect: the screen must exist before its anchor can be found.
  screen();
  // The anchor need not be registered as soon as the screen is up, so the lookup is repeated until
  // it answers.
  ASSERT_TRUE(waitUntil([&] {
    return helpAnchorRegistryProvider(container).lookup("suggestions-view", ViewType::triage).status !=
           HelpAnchorStatus::notRegistered;
  }));
  EXPECT_EQ(helpAnchorRegistryProvider(container).lookup("suggestions-view", ViewType::triage).label,
            "Suggestions and insights");
  std::vector<ViewType> opened;
  shellServices().showHelpCenter = [&](ProviderContainer&, QWidget*, ViewType view) { opened.push_back(view); };
  auto* help = find<QAbstractButton>("openHelpCenter");
  ASSERT_TRUE(help && help->isEnabled());
  QTest::mouseClick(help, Qt::LeftButton);
  // Comparing the whole list checks two things: help was asked for with the triage view, and the
  // click asked for it just once.
  EXPECT_EQ(opened, std::vector<ViewType>{ViewType::triage});
  shellServices() = saved;
}

TEST_F(TriageScreenTest, HiddenNudgesWithoutThemesLeaveTitleLearningAndPulse) {
  // Nudges made after a map of no themes (a new map drops those about
  // themes it does not hold).
  deliver(resultWith({}));
  add({nudge("n1", "Rust")});
  ASSERT_EQ(screen()->face().kind, Kind::hub);
  // The header is null when the hub has no insights section, so this must hold before its title
  // and count are read.
  ASSERT_TRUE(hub()->insightsHeader());
  EXPECT_EQ(hub()->insightsHeader()->title(), "INSIGHTS");
  EXPECT_EQ(hub()->insightsHeader()->count(), 1);
  EXPECT_EQ(hub()->nudgeCards().size(), 1);

  QToolButton* alerts = hub()->titleBar()->alertsButton();
  EXPECT_EQ(alerts->toolTip(), "Toggle Pattern Alerts");
  EXPECT_TRUE(alerts->property("alertsOn").toBool());
  // Hiding changes visibility only; the nudge stays in the list. The hub therefore remains while
  // the header and cards go, and the button, held since before the click, must still be the one on
  // show.
  QTest::mouseClick(alerts, Qt::LeftButton);
  EXPECT_FALSE(nudgeVisibilityProvider(container).state());
  EXPECT_FALSE(alerts->property("alertsOn").toBool());
  EXPECT_EQ(screen()->face().kind, Kind::hub);  // the idle face needs both lists empty
  EXPECT_EQ(hub()->insightsHeader(), nullptr);
  EXPECT_TRUE(hub()->nudgeCards().isEmpty());
  EXPECT_EQ(hub()->themesHeader(), nullptr);
  EXPECT_TRUE(hub()->titleBar()->isVisible());
  // The learning section depends on its snapshot and may come later than the rest of the hub, so
  // it is waited for.
  ASSERT_TRUE(waitUntil([&] { return hub()->learningSection()->isVisible(); }));
  EXPECT_TRUE(hub()->pulse()->isVisible());
  // It pulses once it is in sight (below the sections, it waits).
  if (auto* scroll = hub()->findChild<QScrollArea*>()) scroll->ensureWidgetVisible(hub()->pulse());
  EXPECT_TRUE(waitUntil([&] { return hub()->pulse()->isPulsing(); }));
}

TEST_F(TriageScreenTest, TheTitleShrinksAsTheHubScrolls) {
  std::vector<ThematicAtom> atoms;
  // Twelve cards make the hub taller than the 600-pixel window set below; without that there would
  // be nothing to scroll.
  for (int i = 0; i < 12; ++i) atoms.push_back(makeAtom(QString("Theme %1").arg(i), 2, {"a"}));
  deliver(resultWith(atoms));
  window.resize(900, 600);
  QCoreApplication::processEvents();
  QScrollBar* bar = hub()->scrollArea()->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 200);
  // The height follows 180 minus the scrolled distance and stops at 56: 60 gives 120, 124 gives
  // 56, and going further changes nothing. A scroll bar limits setValue to its maximum, which is
  // only known to be above 200, so the last step may stop short of 400 but is still well past 124.
  for (const auto& [scrolled, height] : std::initializer_list<std::pair<int, int>>{{0, 180}, {60, 120}, {124, 56}, {400, 56}}) {
    bar->setValue(scrolled);
    EXPECT_EQ(hub()->titleBar()->height(), height) << scrolled;
  }
  // The bar is scrolled far beyond the 124 that collapse needs, so exactly 1.0 shows that the
  // fraction stops at its end.
  EXPECT_DOUBLE_EQ(hub()->titleBar()->collapse(), 1.0);
  EXPECT_TRUE(hub()->titleBar()->isGlowing());
}

TEST_F(TriageScreenTest, ThemeCardsShowUpToFourTagsAndOpenTheirTheme) {
  const QStringList nine{"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota"};
  // Three themes for three limits: two tags, one of which grows in capitals; nine tags, more than
  // a card shows; and a label of 144 characters, too long for one card.
  deliver(resultWith({makeAtom("Two", 3, {"rust", "straße"}), makeAtom("Nine", 1, nine),
                      makeAtom(QString("A very long theme label ").repeated(6), 1)}));
  const QList<ThemeCard*> cards = hub()->themeCards();
  ASSERT_EQ(cards.size(), 3);
  EXPECT_EQ(hub()->themesHeader()->count(), 3);
  // Upper case here follows the full Unicode rule, which turns one ß into two letters, so the text
  // can become longer than the stored tag.
  EXPECT_EQ(cards[0]->tagTexts(), (QStringList{"#RUST", "#STRASSE"}));
  EXPECT_EQ(cards[0]->clipCountText(), "3 connected clips");
  EXPECT_EQ(cards[1]->tagTexts(), (QStringList{"#ALPHA", "#BETA", "#GAMMA", "#DELTA"}));
  EXPECT_TRUE(cards[2]->shownLabel().endsWith(QChar(0x2026)));
  EXPECT_EQ(cards[0]->height(), ThemeCard::kHeight + 16);  // 160 and the room for its growth

  // The enter event is sent by hand, so the hover does not depend on where the real pointer is.
  QEnterEvent enter(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
  QCoreApplication::sendEvent(cards[1], &enter);
  // The growth is animated. Waiting until the hover value is exactly 1.0 means the scale is read
  // at its end and not on the way there.
  ASSERT_TRUE(waitUntil([&] { return cards[1]->hoverValue() == 1.0; }, 2000));
  EXPECT_DOUBLE_EQ(cards[1]->scale(), 1.02);

  // A clip is opened and closed before the theme is clicked. The card pointer is from before that,
  // so the hub's cards have to live through the change, and the closed clip must not get in the
  // way of the theme's face.
  selectedTriageClipProvider(container).setState(makeClip("open"));
  selectedTriageClipProvider(container).setState(std::nullopt);
  QTest::mouseClick(cards[1], Qt::LeftButton);
  // The click writes two providers: the selection with the label as its id, and the atom itself.
  // Both must name the same theme.
  EXPECT_EQ(selectedInsightInboxItemProvider(container).state(),
            (InsightInboxSelection{InsightInboxItemType::atom, "Nine"}));
  EXPECT_EQ(selectedTriageAtomProvider(container).state()->label, "Nine");
  EXPECT_EQ(screen()->face().kind, Kind::themeDetail);
}

TEST_F(TriageScreenTest, TheThemeDetailShowsTenKeywordsAndItsClips) {
  QStringList many;
  for (int i = 0; i < 25; ++i) many << QString("kw%1").arg(i);
  ThematicAtom atom = makeAtom("Rust", 3, many);
  // The second clip holds only spaces, a line break and a tab, to see what its card makes of text
  // with nothing to show.
  atom.clips[1].payload = "  \n\t ";
  deliver(resultWith({atom, makeAtom("Bare", 1)}));
  select(InsightInboxItemType::atom, "Rust");
  // Set next to the selection, as a click on a card leaves it, so that going back has both values
  // to clear.
  selectedTriageAtomProvider(container).setState(atom);
  ASSERT_EQ(screen()->face().kind, Kind::themeDetail);
  EXPECT_EQ(find<QLabel>("themeHeadline")->text(), "Rust");
  auto* header = find<HubSectionHeader>();
  EXPECT_EQ(header->title(), "THEMATIC LANDSCAPE");
  EXPECT_EQ(header->count(), 3);
  EXPECT_TRUE(header->subtitle().isEmpty());
  // The theme has 25 keywords; the row stops at ten chips.
  EXPECT_EQ(find<QWidget>("keywordChips")->findChildren<PreviewTextChip*>().size(), 10);
  const QList<TriageClipCard*> clips = screen()->faceView()->findChildren<TriageClipCard*>();
  ASSERT_EQ(clips.size(), 3);
  EXPECT_EQ(clips[1]->shownText(), "");  // white space only

  QTest::mouseClick(find<QAbstractButton>("backToOverview"), Qt::LeftButton);
  EXPECT_FALSE(selectedInsightInboxItemProvider(container).state().has_value());
  EXPECT_FALSE(selectedTriageAtomProvider(container).state().has_value());
  EXPECT_EQ(screen()->face().kind, Kind::hub);

  // This theme was made without keywords, so the row itself must be missing and not merely empty.
  // Only the selection is set here, which is enough to bring up the detail.
  select(InsightInboxItemType::atom, "Bare");
  EXPECT_EQ(find<QWidget>("keywordChips"), nullptr);
}

TEST_F(TriageScreenTest, TheNudgeDetailFallsBackToTheHubWhenItsNudgeIsDismissed) {
  Nudge withClips = nudge("n1", "Rust");
  // The delivered result holds no themes, so the two clip cards below can only come from the atom
  // the nudge carries.
  withClips.atom = makeAtom("Rust", 2);
  deliver(resultWith({}));
  add({withClips, nudge("n2", "Go")});
  select(InsightInboxItemType::suggestion, "n1");
  ASSERT_EQ(screen()->face().kind, Kind::nudgeDetail);
  EXPECT_EQ(find<HubSectionHeader>()->title(), "SELECTED NUDGE");
  EXPECT_EQ(find<NudgeCard>()->maximumWidth(), 760);
  EXPECT_TRUE(find<QLabel>("connectedClipsHeading"));
  EXPECT_EQ(screen()->faceView()->findChildren<TriageClipCard*>().size(), 2);

  // The second nudge was given no atom of its own, so heading and cards must both disappear when
  // the selection moves to it.
  select(InsightInboxItemType::suggestion, "n2");
  EXPECT_EQ(find<QLabel>("connectedClipsHeading"), nullptr);
  EXPECT_TRUE(screen()->faceView()->findChildren<TriageClipCard*>().isEmpty());

  awaitFuture(list().dismissNudge("n2"));
  // The selected nudge is gone but n1 is still listed, so the hub shows, not the idle face.
  EXPECT_EQ(screen()->face().kind, Kind::hub);
  EXPECT_EQ(selectedInsightInboxItemProvider(container).state()->id, "n2");  // the selection stays
  // With the last nudge dismissed and no themes in the result, nothing is left for the hub. The
  // stale selection does not hold the face back.
  awaitFuture(list().dismissNudge("n1"));
  EXPECT_EQ(screen()->face().kind, Kind::idle);
}

TEST_F(TriageScreenTest, ClipCardsOpenTheirClipAndDragItsId) {
  ThematicAtom atom = makeAtom("Rust", 1);
  atom.clips[0].timestamp = QDateTime(QDate(2024, 3, 14), QTime(9, 5));
  deliver(resultWith({atom}));
  select(InsightInboxItemType::atom, "Rust");
  auto* card = find<TriageClipCard>();
  ASSERT_TRUE(card);
  // The expected text is formatted with the default locale, so the test holds whatever language
  // the machine uses.
  EXPECT_EQ(TriageClipCard::captureTimeText(atom.clips[0].timestamp),
            QLocale().toString(atom.clips[0].timestamp, "MMM d, h:mm AP"));
  // The caller owns the returned data. No drag is started that would take it over, so the smart
  // pointer frees it.
  std::unique_ptr<QMimeData> mime(card->dragData());
  EXPECT_EQ(mime->text(), "Rust-0");
  // A pixmap's width counts device pixels. Dividing by the ratio gives the size on screen, so the
  // limit also holds on high-density displays; 20 more are allowed beyond the maximum.
  EXPECT_LE(card->dragPicture().width() / card->dragPicture().devicePixelRatio(), TriageClipCard::kDragMaxWidth + 20);

  EXPECT_EQ(card->extractingDot(), nullptr);
  // The loading state is kept per clip id. Switching the one for this card's clip must make the
  // dot appear and go again on the same card, with no new result delivered.
  std::shared_ptr<ReprocessLoading> loading = reprocessLoadingProvider(container, QString("Rust-0"));
  loading->setState(true);
  ASSERT_TRUE(card->extractingDot());
  EXPECT_EQ(card->extractingDot()->toolTip(), "Extracting...");
  loading->setState(false);
  EXPECT_EQ(card->extractingDot(), nullptr);

  QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(selectedTriageClipProvider(container).state()->id, "Rust-0");
  // The theme is still selected, but an open clip ranks above a selection.
  EXPECT_EQ(screen()->face().kind, Kind::clipDetail);
}

TEST_F(TriageScreenTest, TheClipDetailListsItsSectionsAndClosesBackToTheSelection) {
  // A loopback address keeps the link preview from depending on any outside host.
  ClipEvent link = makeClip("l", "https://127.0.0.1:9/page", "url");
  deliver(resultWith({makeAtom("Rust", 1)}));
  select(InsightInboxItemType::atom, "Rust");
  // Looks the detail view up on each call, since another clip may bring another view. The names
  // come from Qt's meta object, so a section class needs its own Q_OBJECT; otherwise its base
  // class would be named here.
  const auto sectionNames = [&] {
    QStringList names;
    auto* detail = qobject_cast<RichItemDetailView*>(screen()->faceView());
    for (QWidget* w : detail->sections()) names << w->metaObject()->className();
    return names;
  };
  selectedTriageClipProvider(container).setState(link);
  EXPECT_EQ(sectionNames(), (QStringList{"korvel::ClipHeaderSection", "korvel::UrlPreviewSection",
                                         "korvel::QuickSummarySection", "korvel::ArtifactPreviewSection",
                                         "korvel::AnalyticalDetailsSection", "korvel::RelatedClipsSection",
                                         "korvel::SourceMaterialSection"}));
  // The second clip is set without closing the first, so the section list must follow the clip now
  // shown.
  selectedTriageClipProvider(container).setState(makeClip("t", "plain words"));
  EXPECT_FALSE(sectionNames().contains("korvel::UrlPreviewSection"));

  QTest::mouseClick(qobject_cast<RichItemDetailView*>(screen()->faceView())->closeButton(), Qt::LeftButton);
  // Closing clears the clip alone. The theme selected before it was opened is still there and
  // decides the face again.
  EXPECT_EQ(screen()->face().kind, Kind::themeDetail);
}

TEST_F(TriageScreenTest, TheLearningSectionShowsTheSnapshotsFigures) {
  deliver(resultWith({makeAtom("Rust", 1)}));
  ASSERT_TRUE(hub());
  InsightLearningSnapshot s;
  s.totalNudgesShown = 8;
  // The two rates use different scales: this one is a fraction, shown as 37.5 percent rounded up
  // to 38, while the approval rate below is already a percentage.
  s.actionRate = 0.375;
  s.feedbackApprovalRate = 75;
  s.dominantIntent = "consolidative";
  s.patterns = {{"Routine focus: tag pulse", "2 active nudges currently come from this workflow path.", 0.25}};
  s.topInterests = {"rust", "tokio"};
  insightLearningSnapshotProvider(container).setState(AsyncValue<InsightLearningSnapshot>::data(s));
  // The pointer is kept through all three snapshots, so the hub has to update this section in
  // place.
  LearningInsightsSection* section = hub()->learningSection();
  ASSERT_TRUE(section->isVisible());
  EXPECT_EQ(section->header()->title(), "PATTERNS & LEARNING");
  EXPECT_EQ(section->header()->count(), 1);
  QStringList pills;
  for (MetricPill* p : section->pills()) pills << p->label() + ": " + p->value();
  EXPECT_EQ(pills, (QStringList{"Action rate: 38%", "Feedback approval: 75%", "Dominant intent: consolidative",
                                "Total nudges shown: 8"}));
  ASSERT_EQ(section->patternCards().size(), 1);
  EXPECT_EQ(section->patternCards()[0]->strengthText(), "25% confidence");
  EXPECT_EQ(section->interests(), (QStringList{"rust", "tokio"}));
  EXPECT_EQ(section->controls()->title(), "Telemetry Controls");

  // No patterns or interests: the header, the pills and the controls only.
  s.patterns.clear();
  s.topInterests.clear();
  insightLearningSnapshotProvider(container).setState(AsyncValue<InsightLearningSnapshot>::data(s));
  QCoreApplication::processEvents();
  // The header counts patterns, so it falls to 0 while the four pills stay.
  EXPECT_EQ(section->header()->count(), 0);
  EXPECT_EQ(section->pills().size(), 4);
  EXPECT_TRUE(section->patternCards().isEmpty());

  // A failed snapshot takes no room; the rest of the hub stays.
  insightLearningSnapshotProvider(container).setState(
      AsyncValue<InsightLearningSnapshot>::failure(nullptr, "unreadable"));
  // The section is hidden, not deleted, so the pointer may still be asked.
  EXPECT_FALSE(section->isVisible());
  EXPECT_EQ(hub()->themeCards().size(), 1);
}

}  // namespace
}  // namespace korvel::test
