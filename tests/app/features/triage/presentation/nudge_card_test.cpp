// The nudge card: what it says, its handlers (act, dismiss, rate, discovery,
// stub deletion, folders, the summary dialog), its pulse, and screenshots of
// several kinds in both themes.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPaintEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/state/nudge_list_fixture.h"
#include "core/database/korvel_database.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/nudge_card.h"
#include "features/triage/presentation/widgets/nudge_card_text.h"

namespace korvel::test {
namespace {

// Checks the wording helpers of the nudge card directly, then builds live cards in a themed window
// and clicks, resizes, hides and grabs them. A nudge goes into the shared list first, and the card
// is made from the list's own entry; what a click does is then read back from that list, the
// session, the database, the recorded events or the telemetry pairs in `sent`. Much of this
// finishes later on the event loop, so steps wait for a condition before they look. Pulse checks
// that measure painting first wait for the entrance effect to go, because the entrance repaints
// the whole card.
TEST(NudgeCardTextTest, RoutinesReadInPlainWords) {
  struct Case {
    const char* routine;
    const char* title;
    const char* icon;
    const char* badge;
    const char* intent;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"tag_pulse", "Tag Pulse", "satellite", "TAG PULSE", "This topic is picking up momentum."},
           {"summarizer", "Insight Engine", "lightbulb", "SUMMARY", "A short takeaway pulled from the clips you gathered."},
           {"pivot", "Thematic Pivot", "shuffle", "THEME CONNECTION",
            "This connects two themes that seem to belong in the same conversation."},
           {"humanistic", "Humanistic Observer", "dna", "HUMANISTIC BRIDGE",
            "This links ideas from different domains that may belong together."},
           {"temporal", "Temporal Awareness", "hourglass", "RECENT ACTIVITY",
            "You have been returning to this theme quite a bit lately."},
           {"housekeeping", "housekeeping", "basket", "CLEANUP", "A small cleanup suggestion for your workspace."},
           {"dedupe", "Dedupe_Engine", "broom", "DEDUPE ENGINE", "A fresh signal from your recent activity."},
           {"recovery", "Recovery Assistant", "crystal_ball", "RECOVERY ASSISTANT",
            "A fresh signal from your recent activity."},
           {"Contradiction", "contradiction", "crystal_ball", "TENSION SPOTTED",
            "This may point to a disagreement or a useful tension."},
       }) {
    EXPECT_EQ(nudge_card::routineIcon(c.routine), c.icon) << c.routine;  // exact match
    // Titles without a phrase of their own are upper-cased with underscores turned into spaces, so
    // "Dedupe_Engine" reads "DEDUPE ENGINE". Known ones get a phrase instead: "contradiction"
    // becomes "TENSION SPOTTED".
    EXPECT_EQ(nudge_card::humanizeRoutine(c.title), c.badge) << c.title;
    // Unlike the icon, the description is found whatever the case: "Contradiction" gets the
    // tension sentence although its icon fell back to crystal_ball. Routines without a sentence,
    // such as "dedupe", share the general one.
    EXPECT_EQ(nudge_card::intentDescription(c.routine), c.intent) << c.routine;
  }
  // The badge cuts the percentage, so 99.9 shows as 99 and a card does not claim 100% before the
  // confidence reaches 1.
  EXPECT_EQ(nudge_card::badgeText("X", 0.999), "X 99%");
  EXPECT_EQ(nudge_card::badgeText("X", 0.29), "X 28%");  // cut toward zero, as 0.29 × 100 is just below 29

  // An empty trace gives a whole sentence of its own rather than a bare "Built from:".
  EXPECT_EQ(nudge_card::humanizeTrace({}), "Built from your recent clips.");
  EXPECT_EQ(nudge_card::humanizeTrace({"Planner: intent inferred as deepening", "Synthesized Insight"}),
            "Built from: understood your current direction -> pulled the main takeaway");
  // Steps are recognised by words inside them, whatever follows: "Thematic bridging x" still
  // becomes "connected related themes". The phrases keep the order of the trace.
  EXPECT_EQ(nudge_card::humanizeTrace({"Dedupe pass", "routine maintenance", "Thematic bridging x",
                                       "summarization synthesized"}),
            "Built from: removed overlap -> tidied the set -> connected related themes -> "
            "combined repeated ideas into a summary");
  // A step that matches no phrase is shown in title case. The double space shrinks to one, and a
  // hyphen starts a new word while an underscore does not, hence "Spike_check" beside "Rust-Lang".
  EXPECT_EQ(nudge_card::humanizeTraceStep("velocity  spike_check for rust-lang"), "Velocity Spike_check For Rust-Lang");
  EXPECT_EQ(nudge_card::humanizeTraceStep("élan vital"), "Élan Vital");  // words of every script
}

TEST(NudgeCardTextTest, ExplanationsAndDiscoverySeeds) {
  Nudge n = makeNudge("n", "Rust", "tag_pulse");
  n.atom = makeAtom("Rust", 3, {"rust", "async"});
  // Without provenance the sentence falls back on the atom, whose 3 is the clip count passed to
  // makeAtom.
  EXPECT_EQ(nudge_card::whyThisSummary(n), "From 3 related clips and your recent routine flow.");
  // The same fallback holds for the dismissal context: the routine's type stands in until
  // provenance names a trigger source.
  EXPECT_EQ(nudge_card::dismissalContext(n), "tag_pulse");
  n.provenance = InsightProvenance{InsightTriggerSource::routine, {{}, {}, {}}, 0.999};
  // The signal count is the length of the provenance list, here three entries. This sentence
  // rounds the confidence, so 0.999 reads 100% here and 99% on the badge.
  EXPECT_EQ(nudge_card::whyThisSummary(n), "Triggered by routine using 3 signals at 100% confidence.");
  EXPECT_EQ(nudge_card::dismissalContext(n), "routine");

  n.relatedAtoms = {makeAtom("Tokio", 0, {"async", "runtime"}), makeAtom("Go", 0, {"rust", "goroutines"})};
  // The atom's own keywords come first, then those of the related atoms in order, each word once:
  // rust, async, then runtime from Tokio (async is taken), then goroutines from Go (rust is
  // taken).
  EXPECT_EQ(nudge_card::synthesizeSeeds(n), (QStringList{"rust", "async", "runtime", "goroutines"}));
  // A seedQuery replaces the merged list altogether and stays one entry; it is not split into
  // words.
  n.metadata = OrderedJson{{"seedQuery", "rust async runtimes"}};
  EXPECT_EQ(nudge_card::synthesizeSeeds(n), QStringList{"rust async runtimes"});
  // Exploring ignores the seedQuery that is still in the metadata and uses the atom's keywords.
  EXPECT_EQ(nudge_card::exploreKeywords(n), (QStringList{"rust", "async"}));
  // Once there is a summary body, its keywords take the place of the atom's; the two lists are not
  // merged.
  n.summaryBody = NudgeSummaryBody{"Rust", "Headline", {}, {"tokio"}, {}};
  EXPECT_EQ(nudge_card::exploreKeywords(n), QStringList{"tokio"});
}

// Adds a themed window and a single current card to the nudge list fixture, and replaces the
// telemetry sender with one that only takes notes.
class NudgeCardTest : public NudgeListTest {
 protected:
  NudgeCardTest() {
    // Each report is kept as a pair of context and nudge id, in the order sent. The future is
    // already finished, so code waiting for the sender goes on without a delay.
    container.overrideValue(nudgeTelemetrySenderProvider,
                            NudgeTelemetrySender([this](const QString& context, const QString& id) {
                              sent.push_back({context, id});
                              return QtFuture::makeReadyFuture();
                            }));
    auto* host = new KorvelThemeHost(&window, true);
    // The light theme is set before any card exists. The false means no animated switch; the test
    // that passes true has to wait for the animation to end.
    host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
    column = new QVBoxLayout(&window);
    window.resize(720, 900);
    window.show();
  }
  // Deletes the card while the window, `sent` and the base fixture's container are all still
  // alive, as members and base go only after this body. If the card has already gone, the QPointer
  // is null and the delete does nothing.
  ~NudgeCardTest() override { delete card; }

  // Lists the nudge and shows its card.
  NudgeCard& show(const Nudge& n) {
    add({n});
    // The card takes the entry as the list holds it, not `n`, since the listed nudge may carry
    // more than was passed in. A second call moves `card` to the new one and leaves the old one in
    // the column, so callers delete the old card first.
    card = new NudgeCard(container, list().state().back(), QMargins(0, 0, 0, 16), &window);
    column->addWidget(card);
    return *card;
  }
  QString labelText(const char* name) {
    auto* label = card->findChild<QLabel*>(name);
    // The placeholder tells a label that does not exist from one that is empty. The card itself
    // must exist.
    return label ? label->text() : QString("<none>");
  }
  // Finds a button by its exact text and gives null if there is none, so callers assert on it
  // first where its presence is in question. Tool buttons such as dismiss and the thumbs are not
  // QPushButtons and are not found here.
  QPushButton* button(const QString& text) {
    for (QPushButton* b : card->findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
  KorvelDatabase& db() { return dbProvider(container); }

  // Parent of the theme host, the column and the cards, so whatever a test does not delete itself
  // goes with the window.
  QWidget window;
  // Shows `n` alone in Astra's light or dark theme; true once its entrance has ended.
  bool showInAstra(const Nudge& n, bool dark) {
    // The theme is in place before the new card is made, so the card starts in it and no switch
    // gets mixed into what follows. The list is emptied and the old card deleted first, which
    // leaves the new card alone in the window.
    KorvelThemeHost::of(&window)->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                                                : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                                           false);
    list().clearAll();
    delete card;
    show(n);
    // The entrance runs as a graphics effect on the card; a null effect means that it is over.
    return waitUntil([&] { return card->graphicsEffect() == nullptr; });
  }

  QVBoxLayout* column = nullptr;
  // Turns null by itself when Qt deletes the card, for instance together with its parent.
  QPointer<NudgeCard> card;
  std::vector<std::pair<QString, QString>> sent;
};

// A humanistic nudge: its card glows in the theme's glow colours.
Nudge glowingNudge() {
  // At 0.74 the confidence is too low to pulse by itself; this card pulses because of its kind.
  Nudge n = makeNudge("humanistic_Stoicism", "Stoicism", "humanistic", "codex", 0.74);
  n.kind = NudgeKind::humanistic;
  n.message = "Stoic philosophy and resilience engineering keep meeting in your clips.";
  return n;
}

// The default of 0.82 lies below the pulse limit of 0.85, so tests that need a pulsing card pass a
// higher value. No provenance is set here.
Nudge tagPulse(double confidence = 0.82) {
  Nudge n = makeNudge("tag_pulse_Rust", "Rust async", "tag_pulse", "velocity", confidence);
  n.title = "Tag Pulse";
  n.kind = NudgeKind::tagPulse;
  n.message = "Rust async clips arrived three times faster than usual this week.";
  n.atom = makeAtom("Rust async", 4, {"rust", "async", "tokio"});
  n.pipelineTrace = {"Planner: intent inferred as deepening", "Synthesized Insight"};
  return n;
}

TEST_F(NudgeCardTest, ATagPulseCardSaysWhatItIsAndWhy) {
  show(tagPulse(0.999));
  // The badge cuts 99.9 down to 99 while the line below it rounds up to 100, so both numbers stand
  // on the same card.
  EXPECT_EQ(labelText("routineBadge"), "TAG PULSE 99%");
  EXPECT_EQ(card->findChild<QLabel*>("routineIcon")->property("iconKey").toString(), "satellite");
  EXPECT_EQ(labelText("intentText"), "This topic is picking up momentum.");
  EXPECT_EQ(card->findChild<ElidedLabel*>("atomLabel")->fullText(), "RUST ASYNC");
  EXPECT_EQ(card->findChild<ClampedText*>("nudgeMessage")->text(), tagPulse().message);
  // This is the wording for a nudge with provenance, which tagPulse() does not set; without it the
  // line would begin "From 4 related clips". The listed nudge has therefore gained provenance by
  // the time the card shows it.
  EXPECT_EQ(labelText("whyText"), "Why this insight: Triggered by routine using 6 signals at 100% confidence.");
  EXPECT_EQ(labelText("traceText"), "Built from: understood your current direction -> pulled the main takeaway");
  EXPECT_EQ(labelText("triggerPill"), "VELOCITY");
  EXPECT_EQ(labelText("feedbackQuestion"), "Was this useful?");
  EXPECT_EQ(labelText("bridgeLabel"), "<none>");
  ASSERT_TRUE(button("FIND RELATED"));
  // Dismiss and the two thumbs are tool buttons and do not count, so FIND RELATED is the only push
  // button.
  EXPECT_EQ(card->findChildren<QPushButton*>().size(), 1);
}

// From a narrow review pane to a wide one, every line, pill and button stays
// on the card, and wrapped lines get the height they need.
TEST_F(NudgeCardTest, EveryLinePillAndButtonStaysOnTheCardAtEveryWidth) {
  Nudge n = tagPulse(0.93);
  // A two-word trigger and a third trace step make the pill and the trace longer than usual, which
  // makes the narrow widths harder to fit.
  n.triggerLabel = "Velocity spike";
  n.pipelineTrace = {"Planner: intent inferred as deepening", "Thematic bridging across domains",
                     "Synthesized Insight"};
  NudgeCard& shown = show(n);
  ASSERT_TRUE(waitUntil([&] { return shown.graphicsEffect() == nullptr; }));  // the entrance is over
  for (const int width : {340, 420, 520, 720}) {
    window.resize(width, 900);
    // Layout requests are posted events, and handling one can post another for a nested layout, so
    // a single pass might leave stale positions to be measured.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_LE(shown.width(), width);
    for (QWidget* w : shown.findChildren<QWidget*>()) {
      // Parts that the card itself keeps hidden are skipped, and so are plain containers; only
      // labels and buttons have to fit.
      if (!w->isVisibleTo(&shown) || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w))) continue;
      // Children may sit inside nested widgets, so their corner is mapped to the card's
      // coordinates before it is compared with the card's rectangle.
      const QRect box(w->mapTo(&shown, QPoint(0, 0)), w->size());
      EXPECT_TRUE(shown.rect().contains(box))
          << width << " " << w->objectName().toStdString() << " at " << box.x() << "," << box.y() << " "
          << box.width() << "x" << box.height() << " on a card " << shown.width();
      if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
        // A wrapped label can lie inside the card and still cut off its last line; heightForWidth
        // gives the height its text needs at this width.
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << width << " " << label->text().toStdString();
      }
    }
  }
  EXPECT_EQ(labelText("triggerPill"), "VELOCITY SPIKE");
}

TEST_F(NudgeCardTest, DismissTellsTheEngineAndSnoozesTheCluster) {
  show(tagPulse());
  card->findChild<QToolButton*>("dismissButton")->click();
  // Dismissing completes later, so the list is polled; the checks below rely on the nudge having
  // left.
  ASSERT_TRUE(waitUntil([&] { return ids().isEmpty(); }));
  ASSERT_EQ(sent.size(), 1u);
  // The context is the provenance's trigger source, "routine", and not the routine type
  // "tag_pulse", just as dismissalContext gives it.
  EXPECT_EQ(sent[0], (std::pair<QString, QString>{"routine", "tag_pulse_Rust"}));
  // The snooze key is built from the atom's label, so it covers the cluster and not this one nudge
  // id.
  EXPECT_TRUE(prefs.store().getInt("nudge_snooze_Rust async").has_value());
  EXPECT_EQ(events("insight_dismissed").size(), 1u);  // recorded once, by the list
}

TEST_F(NudgeCardTest, FindRelatedStartsADiscoveryAndCountsAsFollowed) {
  show(tagPulse());
  button("FIND RELATED")->click();
  // No wait here: the nudge leaves the list within the click itself, unlike with Explore more on a
  // summary card.
  EXPECT_TRUE(ids().isEmpty());
  EXPECT_EQ(session().state().lastDiscoveryKeywords, (QStringList{"rust", "async", "tokio"}));
  EXPECT_EQ(events("insight_acted").size(), 1u);
}

TEST_F(NudgeCardTest, AHumanisticCardSynthesizesFromTheSeedQuery) {
  Nudge n = makeNudge("humanistic_A", "Stoicism", "humanistic", "codex", 0.4);
  n.kind = NudgeKind::humanistic;
  n.atom.commonKeywords = {"stoic", "virtue"};
  n.relatedAtoms = {makeAtom("Resilience engineering", 0, {"virtue", "failure"})};
  show(n);
  ASSERT_TRUE(button("SYNTHESIZE") && button("DEEP SCAN"));
  EXPECT_EQ(labelText("bridgeLabel"), "THEMATIC BRIDGE DETECTED:");
  QStringList pills;
  // The nudge's own atom comes first, then the related ones, all in capitals.
  for (QLabel* l : card->findChildren<QLabel*>("atomPill")) pills << l->text();
  EXPECT_EQ(pills, (QStringList{"STOICISM", "RESILIENCE ENGINEERING"}));
  button("SYNTHESIZE")->click();
  // The keywords of both atoms are merged with "virtue" kept once: stoic, virtue, then failure.
  EXPECT_EQ(session().state().lastDiscoveryKeywords, (QStringList{"stoic", "virtue", "failure"}));
  EXPECT_TRUE(ids().isEmpty());
}

TEST_F(NudgeCardTest, OnlyHighConfidenceOrHumanisticCardsPulse) {
  struct Case {
    double confidence;
    NudgeKind kind;
    bool pulses;
  };
  std::vector<std::pair<NudgeCard*, bool>> cards;
  int i = 0;
  // The limit itself does not pulse: 0.85 stays still and 0.851 pulses. The third card shows that
  // a humanistic one pulses even at 0.1.
  for (const Case& c : {Case{0.85, NudgeKind::tagPulse, false}, Case{0.851, NudgeKind::tagPulse, true},
                        Case{0.1, NudgeKind::humanistic, true}}) {
    Nudge n = tagPulse(c.confidence);
    // Every nudge gets its own id and atom label, so the three are separate entries in the list.
    // `i` moves on only after both are set, which pairs n0 with L0.
    n.id = QStringLiteral("n%1").arg(i);
    n.atom.label = QStringLiteral("L%1").arg(i++);
    n.kind = c.kind;
    add({n});
    // Made directly rather than through show(), which keeps track of a single card, while all
    // three have to exist side by side.
    auto* made = new NudgeCard(container, list().state().back(), QMargins(), &window);
    column->addWidget(made);
    cards.push_back({made, c.pulses});
  }
  // The cards that do not pulse grow once and stop.
  ASSERT_TRUE(waitUntil([&] {
    return std::all_of(cards.begin(), cards.end(), [](const auto& c) { return c.second || !c.first->isScaling(); });
  }));
  for (const auto& [made, pulses] : cards) {
    EXPECT_EQ(made->isScaling(), pulses) << made->nudge().confidence;
    if (!pulses) {
      // A card that stops stays at the enlarged end of the scale and does not shrink back to 1.
      EXPECT_DOUBLE_EQ(made->scale(), NudgeCard::kScaleTo);
    }
  }
  // `card` does not point to these, so the fixture's destructor would not delete them ahead of the
  // window.
  for (const auto& entry : cards) delete entry.first;
}

TEST_F(NudgeCardTest, ThePulseRepaintsOnlyAroundTheCardsEdges) {
  show(tagPulse(0.95));
  // The entrance repaints everything once; the pulse alone comes after it.
  ASSERT_TRUE(waitUntil([&] { return card->graphicsEffect() == nullptr; }));
  // Repaints still queued from the entrance must be delivered before the spy is installed, or one
  // of them could count as a paint over the centre.
  ASSERT_TRUE(drainEvents());
  ASSERT_TRUE(card->isScaling());
  // Counts the card's paint events and those whose region includes the centre. It returns false so
  // that the card still receives each event and paints itself.
  struct PaintSpy : QObject {
    QPoint centre;
    int paints = 0;
    int overCentre = 0;
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) {
        ++paints;
        if (static_cast<QPaintEvent*>(event)->region().contains(centre)) ++overCentre;
      }
      return false;
    }
  } spy;
  // In the card's own coordinates, as the region of a paint event is.
  spy.centre = card->rect().center();
  card->installEventFilter(&spy);
  QTest::qWait(NudgeCard::kScaleMs);
  card->removeEventFilter(&spy);
  EXPECT_GT(spy.paints, 0);  // the pulse went on
  EXPECT_EQ(spy.overCentre, 0);  // the middle of the card, text and all, stays as it was
  // The scale moves in whole-pixel steps of the card's edges.
  const double reach = (NudgeCard::kScaleTo - 1.0) * std::max(card->width(), card->height()) / 2;
  const double steps = std::ceil(reach);
  const double t = (card->scale() - 1.0) / (NudgeCard::kScaleTo - 1.0);
  // `t` is the progress of the pulse from 0 to 1. Times the number of steps it must be a whole
  // number, apart from floating-point error.
  EXPECT_NEAR(t * steps, std::round(t * steps), 1e-6);
}

// The edges of a pulsing card are laid down from pictures kept for each step
// of its pulse: at every step they match the card drawn directly, in each
// theme and for a glowing card, and they go when the card leaves sight,
// changes size or takes another theme.
TEST_F(NudgeCardTest, TheKeptPicturesOfThePulseMatchTheCardDrawnDirectly) {
  const Nudge humanistic = glowingNudge();
  KorvelThemeHost* host = KorvelThemeHost::of(&window);
  // Gives the largest difference in any one channel, alpha included, over all pixels; 0 means
  // identical. Both pictures must have the same size and 32 bits per pixel, as the rows are read
  // as QRgb.
  const auto farthest = [](const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
      const QRgb* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      const QRgb* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
      for (int x = 0; x < a.width(); ++x)
        worst = std::max({worst, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                          std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
    }
    return worst;
  };
  for (const Nudge& n : {tagPulse(0.95), humanistic}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(n.id.toStdString() + (dark ? " dark" : " light"));
      ASSERT_TRUE(showInAstra(n, dark));
      ASSERT_TRUE(card->isScaling());
      QSet<double> seen;
      for (int i = 0; i < 3; ++i) {
        const double before = card->scale();
        // Waits for the next step, so each round compares a different moment of the pulse and not
        // the same picture again.
        ASSERT_TRUE(waitUntil([&] { return card->scale() != before; }));
        seen.insert(card->scale());
        const QImage kept = card->shapePicture(true);
        // With true the picture is put together from the kept edges, with false it is drawn
        // afresh. A difference of 3 out of 255 leaves room for rounding in the blending.
        EXPECT_LE(farthest(kept, card->shapePicture(false)), 3) << card->scale();
      }
      // Two different scales are enough, since a pulse that turns round can come back to a scale
      // it has already had.
      EXPECT_GE(seen.size(), 2);
      EXPECT_GT(card->keptEdgePictures(), 0);
      // Pictures made for the old width no longer fit and must go at once. The card is still
      // pulsing, so the wait below sees new ones being made.
      card->resize(card->width() - 40, card->height());
      EXPECT_EQ(card->keptEdgePictures(), 0) << "resized";
      ASSERT_TRUE(waitUntil([&] { return card->keptEdgePictures() > 0; }));
      // Changes both the variant and the brightness, so an edge kept from the old theme would
      // stand out far beyond the tolerance.
      host->setTheme(dark ? KorvelTheme::lightThemeForVariant(ThemeVariant::cyber)
                          : KorvelTheme::darkThemeForVariant(ThemeVariant::cyber),
                     false);
      ASSERT_TRUE(drainEvents());
      EXPECT_LE(farthest(card->shapePicture(true), card->shapePicture(false)), 3) << "after a theme switch";
      card->hide();
      // Hiding both frees the pictures and stops the pulse; it is polled because this need not
      // happen within hide().
      EXPECT_TRUE(waitUntil([&] { return card->keptEdgePictures() == 0 && !card->isScaling(); })) << "hidden";
    }
  }
}

// What the screen shows of a pulsing card, repainted step by step around its
// edges only, is what a whole repaint draws, glow and corners included.
TEST_F(NudgeCardTest, ThePulseStepByStepLooksAsAWholeRepaint) {
  const Nudge humanistic = glowingNudge();
  // The window fills its own background, so the pixels around the card, where the glow falls, are
  // defined in both pictures.
  window.setAutoFillBackground(true);
  for (const Nudge& n : {tagPulse(0.95), humanistic}) {
    for (const bool dark : {false, true}) {
      SCOPED_TRACE(n.id.toStdString() + (dark ? " dark" : " light"));
      ASSERT_TRUE(showInAstra(n, dark));
      ASSERT_TRUE(drainEvents());
      for (int i = 0; i < 4; ++i) {
        const double before = card->scale();
        ASSERT_TRUE(waitUntil([&] { return card->scale() != before; }));
        QTest::qWait(30);  // the step reaches the screen
        const QRect area = card->geometry();
        // Reads what is on the screen, the sum of all partial repaints so far, whereas window.grab
        // below has the widgets paint everything anew. A trace left behind by a step would show
        // only in the first.
        const QImage shown = window.screen()
                                 ->grabWindow(window.winId(), area.x(), area.y(), area.width(), area.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = window.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        // The loop reads both pictures at the same coordinates, so their sizes must agree before
        // it starts.
        ASSERT_EQ(shown.size(), whole.size());
        int worst = 0;
        for (int y = 0; y < shown.height(); ++y)
          for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = whole.pixel(x, y);
            // RGB32 has no alpha, so three channels are enough here.
            worst = std::max(
                {worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
          }
        EXPECT_LE(worst, 3) << card->scale();
      }
    }
  }
}

// A long list of pulsing cards costs only the cards on screen: a card
// scrolled out of the list, or in a hidden view, holds its pulse, and takes
// it up again once it is back in sight.
TEST_F(NudgeCardTest, OnlyCardsInSightPulse) {
  auto* scroll = new QScrollArea(&window);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* rows = new QVBoxLayout(content);
  std::vector<NudgeCard*> cards;
  for (int i = 0; i < 6; ++i) {
    Nudge n = tagPulse(0.95);
    n.id = QStringLiteral("n%1").arg(i);
    n.atom.label = QStringLiteral("L%1").arg(i);
    add({n});
    // The cards belong to `content`, which the scroll area owns once setWidget has been called, so
    // they are not deleted by hand.
    cards.push_back(new NudgeCard(container, list().state().back(), QMargins(0, 0, 0, 16), content));
    rows->addWidget(cards.back());
  }
  scroll->setWidget(content);
  column->addWidget(scroll);
  // Room for one card and 40 pixels more, so the first is in sight, at most the top of the second,
  // and the other four are out of it.
  scroll->setFixedHeight(cards.front()->sizeHint().height() + 40);
  // A snapshot of which cards pulse, in the order of the rows, so a whole pattern can be compared
  // at once.
  const auto scaling = [&] {
    QList<bool> out;
    for (NudgeCard* c : cards) out << c->isScaling();
    return out;
  };
  // Whether the second card peeks in depends on the margins of the layout, so both patterns are
  // accepted; cards three to six must stand still in either.
  ASSERT_TRUE(waitUntil([&] { return scaling() == QList<bool>({true, true, false, false, false, false}) ||
                                     scaling() == QList<bool>({true, false, false, false, false, false}); }))
      << "only the first card (and the top of the second) show";
  scroll->ensureWidgetVisible(cards.back(), 0, 0);
  ASSERT_TRUE(waitUntil([&] { return scaling().back() && !scaling().front(); })) << "scrolled to the last card";
  const double held = cards.front()->scale();
  // Several ticks pass, enough for a pulse that is still running to have moved the scale.
  QTest::qWait(3 * NudgeCard::kScaleTickMs);
  EXPECT_EQ(cards.front()->scale(), held) << "a card out of sight stands still";
  scroll->hide();
  ASSERT_TRUE(waitUntil([&] { return !scaling().contains(true); })) << "a hidden list pulses nowhere";
  scroll->show();
  // Nothing scrolls while the list is hidden, so the last card is the one that must take up its
  // pulse again.
  EXPECT_TRUE(waitUntil([&] { return scaling().back(); })) << "shown again, the card in sight goes on";
}

TEST_F(NudgeCardTest, RatingTwiceRecordsTwiceAndKeepsTheNudge) {
  show(tagPulse());
  auto* up = card->findChild<QToolButton*>("thumbsUpButton");
  up->click();
  // The first rating has to be recorded before the second click, so that the second one really is
  // a repeat.
  ASSERT_TRUE(waitUntil([&] { return card->recordedFeedback() == NudgeFeedbackType::thumbsUp; }));
  up->click();
  // The outcome counter adds up every click and reaches 2, while the acceptance figures below
  // count the nudge once.
  ASSERT_TRUE(waitUntil([&] { return outcomes.peek(list().state()[0]).explicitUpCount == 2; }));
  EXPECT_EQ(feedback.calculateAcceptanceMetrics().thumbsUp, 1);  // one rating per nudge
  // Rating leaves the nudge in the list, unlike dismissing or acting on it.
  EXPECT_EQ(ids(), QStringList{"tag_pulse_Rust"});
  // The chosen thumb is tinted differently from the other, which is how the card shows the
  // recorded rating.
  EXPECT_NE(card->findChild<QToolButton*>("thumbsUpButton")->property("tone").value<QColor>(),
            card->findChild<QToolButton*>("thumbsDownButton")->property("tone").value<QColor>());
}

// A cleanup suggestion about one clip. The clip id in the metadata tells DELETE which clip to act
// on, so that clip must be in the database when the button is meant to work.
Nudge stubNudge(const QString& clipId) {
  Nudge n = makeNudge("housekeeping_stub", "Loose notes", "housekeeping", "stub", 0.6);
  n.kind = NudgeKind::housekeeping;
  n.title = "Housekeeping";
  n.message = "\"todo buy milk\" looks like a stub. Keep it or clear it away?";
  n.metadata = OrderedJson{{"clipId", clipId.toStdString()}};
  n.actions = {{NudgeActionKind::dismiss, "KEEP", std::nullopt}, {NudgeActionKind::deleteStub, "DELETE", std::nullopt}};
  return n;
}

TEST_F(NudgeCardTest, DeleteArchivesTheStubClipAndKeepRemovesTheNudge) {
  awaitFuture(db().insert(ClipEventsCompanion::insert("stub-1", "created", "text", "todo buy milk", "h1")));
  show(stubNudge("stub-1"));
  // DELETE is the emphasised action although KEEP is listed first.
  EXPECT_TRUE(button("DELETE")->property("primary").toBool());
  EXPECT_FALSE(button("KEEP")->property("primary").toBool());
  button("DELETE")->click();
  ASSERT_TRUE(waitUntil([&] { return ids().isEmpty(); }));
  // The clip's row is still there and only marked as archived, so getClipById finds it after the
  // delete.
  EXPECT_TRUE((*awaitFuture(db().getClipById("stub-1"))).isArchived);
  ASSERT_TRUE(currentSnackBar(&window));
  EXPECT_EQ(currentSnackBar(&window)->message(), "Stub deleted successfully");

  // The first card outlives its nudge, so it is removed by hand before the same nudge is listed
  // again.
  delete card;
  show(stubNudge("stub-1"));
  button("KEEP")->click();
  EXPECT_TRUE(ids().isEmpty());
  // KEEP counts as acted on as well, although its action is of the dismiss kind: one event for
  // DELETE and one for KEEP.
  EXPECT_EQ(events("insight_acted").size(), 2u);
}

// The third field of an action is its tooltip, set here only for saving the clips. `sources` holds
// the ids of the clips that the folder action adds; an empty list disables that button.
Nudge summaryNudge(QStringList sources) {
  Nudge n = makeNudge("summarizer_Solar", "Solar storage", "summarizer", "summary", 0.78);
  n.kind = NudgeKind::synthesis;
  n.title = "Insight Engine";
  n.summaryBody = NudgeSummaryBody{"Solar storage",
                                   "Home batteries pay back faster where feed-in tariffs have dropped.",
                                   {"Three of your clips compare payback periods.", "Two note falling cell prices."},
                                   {"battery", "tariff"},
                                   sources};
  n.actions = {{NudgeActionKind::openSummary, "Open summary", std::nullopt},
               {NudgeActionKind::addToFolder, "Save source clips", QString("Save the summary's clips")},
               {NudgeActionKind::exploreMore, "Explore more", std::nullopt}};
  return n;
}

TEST_F(NudgeCardTest, TheFolderMenuOffersFoldersAndAddsOnlyMissingClips) {
  for (const char* id : {"s1", "s2"})
    awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", "text", id, QString("h-") + id)));
  auto& folders = collectionsProvider(container);
  // Waits until the folders are loaded, so the empty menu below stands for having no folders and
  // not for still loading.
  ASSERT_TRUE(waitUntil([&] { return folders.state().hasData(); }));
  show(summaryNudge({"s1", "s2"}));
  QPushButton* save = button("Save source clips");
  EXPECT_EQ(save->toolTip(), "Save the summary's clips");
  save->click();
  ASSERT_TRUE(card->folderMenu());
  ASSERT_EQ(card->folderMenu()->actions().size(), 1);
  EXPECT_EQ(card->folderMenu()->actions()[0]->text(), "No folders created yet");
  // The placeholder is a disabled entry, so it can be read but not chosen.
  EXPECT_FALSE(card->folderMenu()->actions()[0]->isEnabled());
  card->folderMenu()->close();

  const qint64 folder = awaitFuture(db().insert(CollectionsCompanion::insert("Energy", 0xFF4CAF50)));
  // s1 is put in the folder beforehand, which leaves s2 as the only clip the menu has to add.
  awaitFuture(db().addClipToCollection("s1", folder));
  // The new folder reaches the card's state later than the database, so opening the menu too early
  // would still show the placeholder.
  ASSERT_TRUE(waitUntil([&] { return folders.state().value() && folders.state().value()->size() == 1; }));
  save->click();
  ASSERT_TRUE(card->folderMenu());
  ASSERT_EQ(card->folderMenu()->actions().size(), 1);
  card->folderMenu()->actions()[0]->trigger();
  ASSERT_TRUE(waitUntil([&] { return ids().isEmpty(); }));
  EXPECT_EQ(awaitFuture(db().getCollectionsForClip("s2")), std::vector<qint64>{folder});
  // s1 appears in the folder once and not twice, and saving did not fail because it was there
  // already.
  EXPECT_EQ(awaitFuture(db().getCollectionsForClip("s1")), std::vector<qint64>{folder});
}

TEST_F(NudgeCardTest, TheSummaryDialogOpensOverTheWindowAndCountsAsFollowed) {
  show(summaryNudge({}));
  EXPECT_FALSE(button("Save source clips")->isEnabled());  // no source clips
  EXPECT_TRUE(button("Explore more")->property("primary").toBool());
  button("Open summary")->click();
  auto* dialog = window.findChild<QDialog*>("summaryDialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), "Solar storage");
  QStringList points;
  for (QLabel* l : dialog->findChildren<QLabel*>("summaryKeyPoint")) points << l->text();
  EXPECT_EQ(points.size(), 2);
  // The nudge has already left the list while the dialog is still open; the dialog does not depend
  // on it staying listed.
  EXPECT_TRUE(ids().isEmpty());
  const auto expanded = events("insight_expanded");
  ASSERT_EQ(expanded.size(), 1u);
  // Compared as text, so the names, the values and the order of the keys are all fixed.
  EXPECT_EQ(expanded[0].attributes.dump(),
            R"({"atom":"Solar storage","routineType":"summarizer","surface":"summary_dialog"})");
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->text() == "Close") b->click();
  // Closing has to delete the dialog and not just hide it, as findChild would still find a hidden
  // one.
  EXPECT_TRUE(waitUntil([&] { return !window.findChild<QDialog*>("summaryDialog"); }));
}

TEST_F(NudgeCardTest, ASummaryCardNeverRepeatsItsHeadlineAsItsBody) {
  const QString headline = "Home batteries pay back faster where feed-in tariffs have dropped.";
  // The comparison with the headline ignores case, extra spaces and the closing full stop, as the
  // second case shows. The card then shows the first point that is left: the second one in case
  // one, none in case two, the first in case three.
  const struct {
    QStringList points;
    QString shown;  // the card's key point, empty for none
  } cases[] = {
      {{headline, "Three of your clips compare payback periods."}, "Three of your clips compare payback periods."},
      {{"  home batteries pay back faster where  feed-in tariffs have dropped"}, ""},
      {{"Two note falling cell prices.", headline}, "Two note falling cell prices."},
  };
  int shown = 0;
  for (const auto& c : cases) {
    list().clearAll();
    delete card;
    Nudge n = summaryNudge({});
    // A fresh id and atom label for each round, so every case is listed as a new nudge.
    n.id += QString::number(++shown);
    n.atom.label += QString::number(shown);
    n.summaryBody->keyPoints = c.points;
    show(n);
    auto* point = card->findChild<ElidedLabel*>("summaryKeyPoint");
    // Without a key point there is no label at all. The null string used then equals the empty
    // string of the second case.
    EXPECT_EQ(point ? point->fullText() : QString(), c.shown) << c.points.join('|').toStdString();

    button("Open summary")->click();
    auto* dialog = window.findChild<QDialog*>("summaryDialog");
    ASSERT_TRUE(dialog);
    for (QLabel* l : dialog->findChildren<QLabel*>("summaryKeyPoint")) EXPECT_NE(l->text(), headline);
    // Deleted at once, or the next round's findChild could return this dialog instead of its own.
    delete dialog;
  }
}

TEST_F(NudgeCardTest, ExploreMoreCountsAsFollowedOnceTheDiscoveryHasRun) {
  show(summaryNudge({}));
  button("Explore more")->click();
  // The words come from the summary body, not from the atom.
  EXPECT_EQ(session().state().lastDiscoveryKeywords, (QStringList{"battery", "tariff"}));
  EXPECT_EQ(ids(), QStringList{"summarizer_Solar"}) << "the discovery is still running";
  // The nudge leaves only when the discovery has finished, so this wait is given a far higher
  // limit than the others.
  ASSERT_TRUE(waitUntil([&] { return ids().isEmpty(); }, 20000));
}

// The card's colours follow the theme around it: when it is shown in a window
// other than the one it was made in, and when the theme switches while it shows.
TEST_F(NudgeCardTest, TheCardTakesTheThemeItIsShownInAndFollowsSwitches) {
  KorvelThemeHost* host = KorvelThemeHost::of(&window);
  ASSERT_TRUE(host);
  // Compares the labels' style sheets with the look of the theme around the card. The assertions
  // in here end only the lambda, so the test itself goes on after a failure.
  const auto expectLook = [&](bool dark) {
    const DetailLook look = DetailLook::of(card);
    ASSERT_EQ(look.dark, dark);
    EXPECT_TRUE(card->findChild<QLabel*>("atomLabel")->styleSheet().contains(cssColor(look.text))) << dark;
    // The muted lines share the theme's muted colour, in a shade that reads
    // on the card: dark text on a light card, light text on a dark one.
    const QString intent = card->findChild<QLabel*>("intentText")->styleSheet();
    EXPECT_EQ(card->findChild<QLabel*>("traceText")->styleSheet(), intent) << dark;
    // Reads the red, green and blue of the first rgba colour in the style sheet; the alpha is left
    // out of the match.
    const QRegularExpressionMatch rgb =
        QRegularExpression(QStringLiteral("rgba\\((\\d+), (\\d+), (\\d+)")).match(intent);
    ASSERT_TRUE(rgb.hasMatch()) << intent.toStdString();
    const QColor muted(rgb.captured(1).toInt(), rgb.captured(2).toInt(), rgb.captured(3).toInt());
    EXPECT_GE(colorContrast(muted, card->palette().color(QPalette::Window)), kTextContrast) << dark;
    // On a dark panel the muted text must be lighter than the panel, on a light one darker, so the
    // comparison has to equal `dark`.
    EXPECT_EQ(relativeLuminance(muted) > relativeLuminance(look.colors.panel), dark);
    EXPECT_TRUE(card->findChild<QLabel*>("routineIcon")->styleSheet().contains(cssColor(withOpacity(card->accent(), 0.16))))
        << dark;
  };

  // Made in a page outside any themed window, then shown in the dark one.
  host->setTheme(KorvelTheme::darkThemeForVariant(ThemeVariant::cyber), false);
  add({tagPulse(0.93)});
  auto* page = new QWidget;
  auto* pageColumn = new QVBoxLayout(page);
  // Kept in `card` so that expectLook and the fixture's destructor work on it; show() would have
  // made it inside the themed window.
  card = new NudgeCard(container, list().state().back(), QMargins(0, 0, 0, 16), page);
  pageColumn->addWidget(card);
  // This moves the page, card included, under the window. Only from here on is there a theme host
  // above the card.
  column->addWidget(page);
  QTest::qWait(20);
  ASSERT_TRUE(card->isVisible());
  expectLook(true);

  // Light comes first, so the first switch leaves the dark theme and the second returns to a dark
  // one; each round really changes the brightness.
  for (const bool dark : {false, true}) {
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   true);
    // This switch is animated, and colours read halfway would match neither theme. The events left
    // over from it are drained before the check.
    ASSERT_TRUE(waitUntil([&] { return host->switchAnimation() == nullptr; }));
    ASSERT_TRUE(drainEvents());
    expectLook(dark);
  }
}

// Several kinds in one column, in each theme.
TEST_F(NudgeCardTest, ScreenshotsOfSeveralKinds) {
  Nudge contradiction = makeNudge("contradiction_Remote", "Remote work", "contradiction", "tension", 0.67);
  contradiction.kind = NudgeKind::contradiction;
  contradiction.title = "Contradiction Detector";
  contradiction.message = "Two of your clips on remote work point in opposite directions on productivity.";
  contradiction.atom = makeAtom("Remote work", 5, {"remote", "productivity"});
  contradiction.actions = {{NudgeActionKind::exploreMore, "See both sides", std::nullopt},
                           {NudgeActionKind::dismiss, "Dismiss tension", std::nullopt}};
  Nudge humanistic = makeNudge("humanistic_Stoicism", "Stoicism", "humanistic", "codex", 0.74);
  humanistic.kind = NudgeKind::humanistic;
  humanistic.title = "Humanistic Observer";
  humanistic.message = "Stoic philosophy and resilience engineering keep meeting in your clips — one idea in two fields.";
  humanistic.relatedAtoms = {makeAtom("Resilience engineering")};
  humanistic.pipelineTrace = {"Planner: intent inferred as broadening", "Thematic bridging across domains"};
  // One nudge for each of five kinds, so their badges, buttons and extra lines can be seen side by
  // side.
  const std::vector<Nudge> nudges{tagPulse(0.93), summaryNudge({"a"}), humanistic, contradiction, stubNudge("x")};

  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/triage";
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const bool dark : {false, true}) {
    // A window of its own for each theme. It is destroyed with its cards at the end of the round,
    // before the next round empties the list.
    QWidget page;
    auto* host = new KorvelThemeHost(&page, true);
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
    page.setAutoFillBackground(true);
    auto* pageColumn = new QVBoxLayout(&page);
    pageColumn->setContentsMargins(24, 24, 24, 8);
    list().clearAll();
    add(nudges);
    // If the list dropped a nudge, the picture would lack a card without anything else failing.
    ASSERT_EQ(list().state().size(), nudges.size());
    for (const Nudge& n : list().state()) pageColumn->addWidget(new NudgeCard(container, n, QMargins(0, 0, 0, 16), &page));
    page.resize(680, page.sizeHint().height());
    page.show();
    // Waits out the entrance with 150 ms to spare, so no card is caught half faded in.
    QTest::qWait(NudgeCard::kEntryMs + 150);
    // Wrapped texts know their height only once they have their width, so the page is fitted a
    // second time after the first layout.
    page.resize(680, page.sizeHint().height());
    QTest::qWait(30);
    // save returns false if the file cannot be written, which fails the test; the look of the
    // pictures is not compared with anything.
    EXPECT_TRUE(page.grab().save(folder + (dark ? "/nudge-cards-dark.png" : "/nudge-cards-light.png")));
  }
}

}  // namespace
}  // namespace korvel::test
