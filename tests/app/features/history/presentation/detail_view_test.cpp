#include "features/history/presentation/views/detail_view.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/kept_look_controls.h"
#include "features/history/presentation/widgets/history_map_backdrop.h"
#include "features/history/presentation/widgets/workspace_overlay.h"
#include "features/triage/presentation/widgets/accordion_section.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/shared/action_chip_widget.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"
#include "history_view_fixture.h"

namespace korvel::test {
namespace {

ThematicAtom atom(const QString& label, const QStringList& keywords) {
  ThematicAtom a;
  a.label = label;
  a.commonKeywords = keywords;
  a.score = 0.8;
  return a;
}

class DetailViewTest : public HistoryViewFixture {
 protected:
  DetailView& view() {
    if (!view_) {
      view_ = new DetailView(*container, window.get());
      view_->setGeometry(0, 0, 900, 640);
      window->show();
    }
    return *view_;
  }
  WorkspaceOverlay* overlay() { return qobject_cast<WorkspaceOverlay*>(view().front()); }
  ClipDetailPane* pane() { return qobject_cast<ClipDetailPane*>(view().front()); }
  bool countPillReads(const QString& label) {
    return eventually([&] {
      settle();
      return overlay() && overlay()->countPill()->label() == label;
    });
  }
  void setAtoms(std::vector<ThematicAtom> atoms) {
    triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{std::move(atoms)}));
  }

  DetailView* view_ = nullptr;
};

TEST_F(DetailViewTest, CountPillFollowsTheListAndTheSearch) {
  addNumberedClips(12);
  EXPECT_TRUE(countPillReads("12 total clipboard items"));
  EXPECT_FALSE(overlay()->exploringPill()->isVisible());
  searchQueryProvider(*container).set("zzqx");
  EXPECT_TRUE(countPillReads("0 clips shortlisted"));
  EXPECT_TRUE(overlay()->exploringPill()->isVisible()) << "free text alone explores the whole history";
  searchQueryProvider(*container).set("");
  awaitFuture(db().deleteWhere(db().clipEvents(), "id <> 'clip-3'"));
  EXPECT_TRUE(countPillReads("1 total clipboard item"));
  ASSERT_TRUE(eventually([&] { return overlay()->countPill()->hasAction(); }));
  overlay()->countPill()->click();
  auto* dialog = window->findChild<QDialog*>("clipboardDetailsDialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->windowTitle(), "Clipboard details");
}

TEST_F(DetailViewTest, SettingsBadgeAndZoomPill) {
  view();
  auto& suppressed = nsfwSuppressedCountProvider(*container);
  const std::vector<std::pair<int, std::optional<QString>>> badges{{7, "7"}, {100, "99+"}, {0, std::nullopt}};
  for (const auto& [count, badge] : badges) {
    suppressed.setState(count);
    EXPECT_EQ(overlay()->settingsPill()->badge(), badge) << count;
  }
  overlay()->settingsPill()->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::dnaSettings);

  auto& settings = halvexDnaSettingsProvider(*container);
  settings.setZoom(0.5);
  HalvexZoomPill* zoom = overlay()->zoomPill();
  zoom->zoomOut();
  EXPECT_DOUBLE_EQ(settings.state().zoom, 0.5) << "the zoom stops at its floor";
  EXPECT_EQ(zoom->slider()->value(), zoom->slider()->minimum()) << "a zoom below the track sits at its start";
  zoom->zoomIn();
  EXPECT_NEAR(settings.state().zoom, 0.55, 1e-9);
  zoom->slider()->setValue(zoom->slider()->maximum());
  EXPECT_NEAR(settings.state().zoom, 1.55, 1e-9);
}

TEST_F(DetailViewTest, KeywordChipsToggleTheSearchText) {
  setAtoms({atom("Research", {"machine", "vision"})});
  searchQueryProvider(*container).set("machine vision notes");
  ASSERT_TRUE(eventually([&] { return overlay() && overlay()->chipKeywords() == QStringList{"machine", "vision"}; }));
  toggleHistoryKeyword(*container, "machine");
  EXPECT_EQ(searchQueryProvider(*container).state(), "vision notes");
  toggleHistoryKeyword(*container, "Machine");
  EXPECT_EQ(searchQueryProvider(*container).state(), "vision machine notes");
}

TEST_F(DetailViewTest, BackdropShowsTheMapOrItsStatusCard) {
  view();
  HistoryHalvexBackdrop* backdrop = view().backdrop();
  ASSERT_TRUE(backdrop->fallback());
  EXPECT_EQ(backdrop->fallback()->text(), "Generating Workspace Map…");
  triageResultProvider(*container).setState(AsyncValue<TriageResult>::data(TriageResult{}));
  EXPECT_EQ(backdrop->fallback()->text(), "No clips to look at yet. Copy a few notes, links or files, and Korvel will "
                                          "look for themes among them.");
  // "Analyze Now" clusters the workspace; the card says what it is doing
  // until the answer, and then why no theme formed.
  QAbstractButton* analyze = backdrop->fallback()->analyzeButton();
  ASSERT_TRUE(analyze->isVisibleTo(backdrop));
  QTest::mouseClick(analyze, Qt::LeftButton);
  ASSERT_EQ(regenerations.size(), 1u);
  EXPECT_EQ(backdrop->fallback()->text(), "Looking for themes in your newest clips…");
  EXPECT_FALSE(analyze->isVisibleTo(backdrop));
  regenerations[0]->addResult(
      TriageResult{{}, R"({"nodes":[{"clipId":"a"},{"clipId":"b"},{"clipId":"c"}],"edges":[]})", std::nullopt});
  regenerations[0]->finish();
  ASSERT_TRUE(waitUntil([&] { return analyze->isVisibleTo(backdrop); }));
  EXPECT_TRUE(backdrop->fallback()->text().startsWith("Looked at 3 clips: no theme yet. A theme forms when at least "
                                                      "2 clips share key words"))
      << backdrop->fallback()->text().toStdString();
  triageResultProvider(*container).setState(
      AsyncValue<TriageResult>::failure(std::make_exception_ptr(std::runtime_error("x")), "engine stopped"));
  EXPECT_EQ(backdrop->fallback()->text(), "Triage failed: engine stopped");

  setAtoms({atom("Research", {"machine", "vision"})});
  ASSERT_TRUE(backdrop->map());
  EXPECT_FALSE(backdrop->fallback());
  EXPECT_TRUE(backdrop->map()->config().isInteractive);
  EXPECT_FALSE(backdrop->map()->config().isMotionPaused);
}

TEST_F(DetailViewTest, OpeningAClipDimsThePausedMapAndBackToMapReturns) {
  addClips({{"open", "https://example.com/page", std::nullopt, 60, "url"}});
  setAtoms({atom("Research", {"machine"})});
  view();
  selectedClipIdProvider(*container).setState(QString("open"));
  ASSERT_TRUE(pane());
  ASSERT_TRUE(eventually([&] { return pane()->shownState() == "detail"; }));
  ContextVisualization* map = view().backdrop()->map();
  EXPECT_FALSE(map->config().isInteractive);
  EXPECT_TRUE(map->config().isMotionPaused);
  EXPECT_TRUE(eventually([&] { return view().backdrop()->shownOpacity() <= HistoryHalvexBackdrop::kMapDimmed + 1e-9; }));
  EXPECT_TRUE(pane()->findChild<QLabel*>("mapViewPausedTag"));

  pane()->findChild<QToolButton*>("backToMapButton")->click();
  EXPECT_EQ(selectedClipIdProvider(*container).state(), std::nullopt);
  EXPECT_TRUE(overlay());
  EXPECT_TRUE(map->config().isInteractive);
  EXPECT_TRUE(eventually([&] { return view().backdrop()->shownOpacity() >= 1.0; }));
}

// The preview's card is followed by the column's usual gap, as every other
// section is: no empty band lies between it and the analysis below.
TEST_F(DetailViewTest, ThePreviewCardIsFollowedByTheColumnsGapOnly) {
  addClips({{"note", "A short note about the storage cluster and its quarterly review"}});
  view();
  selectedClipIdProvider(*container).setState(QString("note"));
  ASSERT_TRUE(pane());
  ASSERT_TRUE(eventually([&] { return pane()->shownState() == "detail"; }));
  auto* preview = pane()->findChild<ArtifactPreviewSection*>();
  auto* analysis = pane()->findChild<AnalyticalDetailsSection*>();
  ASSERT_TRUE(preview && analysis);
  AccordionSection* card = nullptr;
  ASSERT_TRUE(eventually([&] {
    settle();
    card = preview->findChild<AccordionSection*>();
    return card && card->isVisible() && card->height() > 0;
  }));
  const auto* column = qobject_cast<QBoxLayout*>(preview->parentWidget()->layout());
  ASSERT_NE(column, nullptr);
  const int cardBottom = card->mapTo(preview->parentWidget(), QPoint(0, card->height())).y();
  EXPECT_EQ(analysis->geometry().top() - cardBottom, column->spacing());
  // The section ends where its card does.
  EXPECT_EQ(preview->geometry().bottom() + 1, cardBottom);
}

// Every text the pane holds, shown or not: labels, clamped texts and text boxes.
QString shownTexts(QWidget* root) {
  QStringList out;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (auto* label = qobject_cast<QLabel*>(w)) out << label->text();
    if (auto* clamped = qobject_cast<ClampedText*>(w)) out << clamped->text();
    if (auto* box = qobject_cast<QPlainTextEdit*>(w)) out << box->toPlainText();
    if (auto* box = qobject_cast<QTextEdit*>(w)) out << box->toPlainText();
    if (auto* elided = qobject_cast<ElidedLabel*>(w)) out << elided->fullText();
  }
  return out.join('\n');
}

TEST_F(DetailViewTest, ASecretShowsOnlyItsKindUntilRevealed) {
  const QString key = "-----BEGIN OPENSSH PRIVATE KEY-----\n"
                      "b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW\n"
                      "-----END OPENSSH PRIVATE KEY-----\n";
  addClips({{"key", key, QString("#Sensitive"), 60}});
  view();
  selectedClipIdProvider(*container).setState(QString("key"));
  ASSERT_TRUE(pane());
  ASSERT_TRUE(eventually([&] { return pane()->shownState() == "detail"; }));
  auto* preview = pane()->findChild<ArtifactPreviewSection*>();
  ASSERT_TRUE(preview);
  ASSERT_TRUE(eventually([&] { return preview->showing() == ArtifactPreviewSection::Showing::masked; }));
  const QString before = shownTexts(pane());
  EXPECT_TRUE(before.contains("Private key \u00B7 BEGIN\u2026")) << "title and summary name the kind";
  for (const QString& line : key.split('\n', Qt::SkipEmptyParts))
    EXPECT_FALSE(before.contains(line)) << line.toStdString();

  auto* reveal = pane()->findChild<ActionChipWidget*>("sensitiveReveal");
  ASSERT_TRUE(reveal);
  reveal->trigger();
  ASSERT_TRUE(eventually([&] { return preview->showing() == ArtifactPreviewSection::Showing::preview; }));
  EXPECT_TRUE(eventually([&] { return shownTexts(preview).contains("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQ"); }))
      << "the reveal opens the preview on the key itself";
}

TEST_F(DetailViewTest, SwitchingBetweenOpenClipsPaintsWithoutPainterWarnings) {
  // Tagged clips: their headers carry a badge with a shadow of its own, inside
  // the pane that fades.
  addClips({{"first", "Notes on gardens and soil", QString("#Garden"), 60, "text"},
            {"second", "Notes on trains and tickets", QString("#Travel"), 120, "text"}});
  view();
  selectedClipIdProvider(*container).setState(QString("first"));
  ASSERT_TRUE(eventually([&] { return pane() && pane()->shownState() == "detail"; }));
  settle();

  static QStringList* sink = nullptr;
  QStringList warnings;
  sink = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
    if (type == QtWarningMsg && sink) *sink << m;
  });
  selectedClipIdProvider(*container).setState(QString("second"));
  for (int i = 0; i < 40; ++i) {
    window->repaint();
    QTest::qWait(15);
  }
  qInstallMessageHandler(previous);
  sink = nullptr;
  EXPECT_TRUE(warnings.filter("QPainter").isEmpty()) << warnings.join('\n').toStdString();
  EXPECT_TRUE(warnings.filter("Painter not active").isEmpty()) << warnings.join('\n').toStdString();
}

// Arrow keys run through the list faster than a clip's sections can load:
// the pane shows each clip at once, and only the clip the run stops on
// builds its sections, so nothing passed over is queued before it.
TEST_F(DetailViewTest, ARunOfSelectionsBuildsOnlyTheLastClipsSections) {
  addNumberedClips(12);
  view();
  selectedClipIdProvider(*container).setState(QString("clip-0"));
  ASSERT_TRUE(eventually([&] { return pane() && pane()->shownState() == "detail"; }));
  settle();
  for (int i = 1; i < 12; ++i) {
    selectedClipIdProvider(*container).setState(QStringLiteral("clip-%1").arg(i));
    ASSERT_TRUE(pane());
    EXPECT_EQ(pane()->clipId(), QStringLiteral("clip-%1").arg(i)) << "the pane follows the selection at once";
  }
  ASSERT_TRUE(eventually([&] { return pane()->shownState() != "loading"; }));
  EXPECT_LE(window->findChildren<ArtifactPreviewSection*>().size(), 1)
      << "clips passed over built their sections";
  ASSERT_TRUE(eventually([&] { return pane()->shownState() == "detail"; }));
  EXPECT_EQ(pane()->clipId(), "clip-11");
  EXPECT_EQ(pane()->findChildren<ArtifactPreviewSection*>().size(), 1);
}

TEST_F(DetailViewTest, AMissingRowSaysSoAndKeepsTheSelection) {
  addClips({{"gone", "soon deleted"}});
  awaitFuture(db().deleteWhere(db().clipEvents(), "id = 'gone'"));
  selectedClipIdProvider(*container).setState(QString("gone"));
  ASSERT_TRUE(pane());
  ASSERT_TRUE(eventually([&] { return pane()->shownState() == "missing"; }));
  EXPECT_EQ(pane()->findChild<QLabel*>("clipDetailMessage")->text(), "Item not found in database");
  EXPECT_FALSE(pane()->findChild<QToolButton*>("backToMapButton"));
  EXPECT_EQ(selectedClipIdProvider(*container).state(), "gone");
}

TEST_F(DetailViewTest, PillsSitAtTheBottomRightOfALaidOutPane) {
  auto* column = new QVBoxLayout(window.get());
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(&view());
  window->resize(1200, 800);
  ASSERT_TRUE(eventually([&] { return overlay() && overlay()->findChild<QWidget*>("bottomWordCloudPills"); }));
  ASSERT_TRUE(drainEvents());  // laid out at the window's size
  auto* pills = overlay()->findChild<QWidget*>("bottomWordCloudPills");
  ASSERT_TRUE(pills);
  EXPECT_GT(pills->geometry().right(), 1200 - 40);
  EXPECT_GT(pills->geometry().bottom(), 800 - 40);
  EXPECT_TRUE(overlay()->mask().contains(pills->geometry().center()));
  EXPECT_FALSE(overlay()->mask().contains(QPoint(600, 400))) << "the map keeps the pointer elsewhere";
}

// The pills repaint with every frame of the map under them: each lays down its
// kept capsule, and draws it again only when its look changes.
TEST_F(DetailViewTest, APillDrawsItsCapsuleAgainOnlyWhenItsLookChanges) {
  view();
  MapMetricPill* pill = overlay()->settingsPill();
  ASSERT_TRUE(eventually([&] { return pill->isVisible() && pill->width() > 0; }));
  const QImage first = pill->grab().toImage();
  const int drawn = pill->capsuleDrawings();
  ASSERT_GE(drawn, 1);
  for (int frame = 0; frame < 5; ++frame) pill->repaint();
  EXPECT_EQ(pill->capsuleDrawings(), drawn);
  EXPECT_EQ(pill->grab().toImage(), first);

  // Without an action the pill loses its halo and accent outline.
  pill->setAction({});
  const QImage plain = pill->grab().toImage();
  EXPECT_EQ(pill->capsuleDrawings(), drawn + 1);
  EXPECT_NE(plain, first);
  // Wider: drawn at the new size.
  pill->resize(pill->width() + 20, pill->height());
  const QImage wider = pill->grab().toImage();
  EXPECT_EQ(pill->capsuleDrawings(), drawn + 2);
  EXPECT_EQ(wider.pixel(wider.width() - 12, 25), plain.pixel(plain.width() - 12, 25)) << "the capsule reaches the new edge";

  // Its words are laid out once per text, not on every frame.
  MapMetricPill* count = overlay()->countPill();
  count->setLabel(QStringLiteral("1,500 clips"));
  count->grab();
  const int layouts = count->textLayouts();
  for (int frame = 0; frame < 5; ++frame) count->grab();
  EXPECT_EQ(count->textLayouts(), layouts);
  count->setLabel(QStringLiteral("1,501 clips"));
  count->grab();
  EXPECT_EQ(count->textLayouts(), layouts + 1);

  // The zoom pill's buttons and slider lay their kept looks too.
  HalvexZoomPill* zoom = overlay()->zoomPill();
  const auto looks = [&] {
    int drawn = static_cast<KeptLookSlider*>(zoom->slider())->lookDrawings();
    for (auto* button : zoom->findChildren<KeptLookToolButton*>()) drawn += button->lookDrawings();
    return drawn;
  };
  ASSERT_EQ(zoom->findChildren<KeptLookToolButton*>().size(), 2);
  zoom->grab();
  const int zoomDrawn = looks();
  for (int frame = 0; frame < 5; ++frame) zoom->grab();
  EXPECT_EQ(looks(), zoomDrawn);
  zoom->zoomIn();
  zoom->grab();
  EXPECT_EQ(looks(), zoomDrawn + 1) << "the slider's new value";
}

}  // namespace
}  // namespace korvel::test
