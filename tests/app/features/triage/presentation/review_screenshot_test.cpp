// Screenshots of the review view in both themes, under
// <build>/screenshots/review/: the insight hub (nudges, themes, learning
// card), a theme's detail, a clip's detail, and the inbox's two tabs. Each
// must show the view across the window, painted (not blank).
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "features/triage/presentation/providers/insight_telemetry_provider.h"
#include "features/triage/presentation/views/triage_screen.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_list.h"
#include "features/triage/presentation/widgets/inbox/insights_inbox_search_area.h"
#include "review_fixture.h"
#include "support/screenshot_checks.h"

namespace korvel::test {
namespace {

// Fills the review state with four themes and two nudges, then saves one picture per view and
// theme. shoot() sets the theme, calls the arrange callback, which has to put() a view, lets it
// settle, grabs the window, checks it and deletes the view, so the next pass builds a new one.
// Selections live in the container and outlast a shot, so what one shot selects is still set in
// the next unless it is replaced. The pictures are not compared with stored ones.
class ReviewScreenshotTest : public ReviewFixture {
 protected:
  ReviewScreenshotTest() {
    window.setAutoFillBackground(true);
    TriageResult result;
    ThematicAtom garden = makeAtom("Raised bed gardening", 0,
                                   {"compost", "soil", "seedlings", "mulch", "irrigation", "tomatoes", "frost"});
    const QStringList payloads{
        "Layer cardboard under the first fill of a raised bed to smother grass without digging.",
        "https://127.0.0.1:9/guides/soil-mix",
        "Tomato seedlings go out after the last frost; harden them off for a week first.",
    };
    // The clips are 2, 11 and 20 hours old by the held clock (i * 9 + 2), and the middle one is
    // the link.
    for (int i = 0; i < payloads.size(); ++i)
      garden.clips.push_back(makeClip(QString("g%1").arg(i), payloads[i], i == 1 ? "url" : "text",
                                      clock.now().addSecs(-3600 * (i * 9 + 2))));
    // The list takes a copy of garden, so its clips have to be in place by now. Garden stays first
    // because the detail shots take it with front().
    result.atoms = {garden, makeAtom("Rust async runtimes", 4, {"tokio", "futures", "executors"}),
                    makeAtom("Sourdough", 2, {"starter", "hydration"}),
                    makeAtom("Trip to Lisbon", 3, {"trams", "pastel de nata", "alfama", "tiles", "fado"})};
    deliver(result);
    // The inbox test selects this nudge by its id, so the two strings must stay the same.
    Nudge pulse = nudge("tag_pulse_garden", "Raised bed gardening");
    pulse.title = "Gardening is picking up";
    pulse.message = "You saved 3 clips about raised beds this week. Gather them into a planting plan?";
    pulse.atom = garden;
    Nudge pivot = nudge("pivot_rust", "Rust async runtimes", "pivot");
    pivot.title = "A new direction";
    pivot.message = "Your Rust clips moved from syntax to async runtimes. Compare tokio with the alternatives?";
    add({pulse, pivot});
    // Time passes after the data is in, which makes the clips 4, 13 and 22 hours old in the
    // pictures.
    clock.advance(std::chrono::hours(2));
  }

  // Lets pending events run before it puts fixed figures in place of the computed snapshot, so the
  // learning card shows the same values in each picture.
  void settleSnapshot() {
    QCoreApplication::processEvents();
    InsightLearningSnapshot s;
    s.totalNudgesShown = 8;
    s.actionRate = 0.375;
    s.feedbackApprovalRate = 75;
    s.dominantIntent = "consolidative";
    s.topInterests = {"gardening", "rust", "travel"};
    s.patterns = {{"Raised bed gardening", "3 connected clips. Rising this week", 0.62},
                  {"Routine focus: tag pulse", "1 active nudge currently comes from this workflow path.", 0.5}};
    insightLearningSnapshotProvider(container).setState(AsyncValue<InsightLearningSnapshot>::data(s));
  }

  // One name gives two files: "hub" becomes hub-light.png and hub-dark.png. A failed ASSERT leaves
  // only this function, so the test goes on with its next shot.
  void shoot(const QString& name, const QSize& size, const std::function<void()>& arrange) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/review";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const bool dark : {false, true}) {
      host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                          : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                     false);
      // Runs after the theme is set, so the view is built under it. It must put a view each time,
      // as the previous pass deleted its own.
      arrange();
      window.resize(size);
      QTest::qWait(400);  // fades, icons and the snapshot settle
      const QImage image = window.grab().toImage();
      const QString file = name + (dark ? "-dark.png" : "-light.png");
      // The view fills the window and paints its content.
      ASSERT_TRUE(shown && shown->isVisible()) << file.toStdString();
      // At least nine tenths of the window in whole numbers: a window 320 wide needs a view of 288
      // or more.
      EXPECT_GE(shown->width() * 10, window.width() * 9) << file.toStdString();
      // Widget geometry is in logical pixels and the image in device pixels. At a ratio of 2, a
      // 900 by 760 view covers 1800 by 1520 in the image.
      const qreal scale = image.devicePixelRatio();
      EXPECT_TRUE(test::showsContent(image, QRect(shown->mapTo(&window, QPoint(0, 0)) * scale, shown->size() * scale)))
          << file.toStdString();
      EXPECT_TRUE(image.save(folder + "/" + file));
      // `shown` is a QPointer and turns null here, so the next put() deletes nothing twice and a
      // pass without a view fails the check above.
      delete shown;
    }
  }
};

TEST_F(ReviewScreenshotTest, HubThemeAndClipDetail) {
  shoot("hub", QSize(1000, 2000), [&] {
    // The view comes first, since put() also processes events; the fixed snapshot is set once that
    // is done.
    put(new TriageScreen(container));
    settleSnapshot();
  });
  shoot("theme-detail", QSize(900, 760), [&] {
    const ThematicAtom garden = triageResultProvider(container).state().value()->atoms.front();
    // The inbox selection names the theme by its label, while the provider below takes the whole
    // theme; this shot sets both.
    selectedInsightInboxItemProvider(container).setState(InsightInboxSelection{InsightInboxItemType::atom, garden.label});
    selectedTriageAtomProvider(container).setState(garden);
    put(new TriageScreen(container));
  });
  shoot("clip-detail", QSize(900, 900), [&] {
    // The garden theme is still selected from the shot before; its first clip, the cardboard note,
    // is opened on top of it.
    selectedTriageClipProvider(container).setState(
        triageResultProvider(container).state().value()->atoms.front().clips.front());
    put(new TriageScreen(container));
  });
  selectedTriageClipProvider(container).setState(std::nullopt);
}

TEST_F(ReviewScreenshotTest, InboxTabs) {
  for (const InsightInboxTab tab : {InsightInboxTab::insights, InsightInboxTab::nudges}) {
    shoot(tab == InsightInboxTab::insights ? "inbox-review" : "inbox-nudges", QSize(320, 560), [&] {
      insightInboxTabProvider(container).setState(tab);
      // Themes are selected by label and suggestions by nudge id. Both values must match what the
      // constructor delivered.
      selectedInsightInboxItemProvider(container).setState(
          tab == InsightInboxTab::insights
              ? InsightInboxSelection{InsightInboxItemType::atom, "Rust async runtimes"}
              : InsightInboxSelection{InsightInboxItemType::suggestion, "tag_pulse_garden"});
      // The page owns the search area and the list, so deleting it after the shot removes both.
      // The stretch of 1 gives the list the height the search area leaves.
      auto* page = new QWidget;
      auto* box = new QVBoxLayout(page);
      box->setContentsMargins(0, 8, 0, 0);
      box->addWidget(new InsightsInboxSearchArea(container, page));
      box->addWidget(new InsightsInboxList(container, page), 1);
      put(page);
    });
  }
}

}  // namespace
}  // namespace korvel::test
