// Contrast measured on rendered pixels, in all ten themes (five colour themes,
// light and dark): the main window's views with a small library, the
// onboarding pages and the help center are drawn offscreen, and every text,
// icon and button label they show is measured against what lies behind it
// on the picture (see support/rendered_contrast.h). Text must reach 4.5:1,
// icons 3:1, and the keyboard's focus ring 3:1 against the window round the
// control it marks. What falls short fails the test and is listed, one line
// each, in <build>/screenshots/contrast/*.txt; with KORVEL_CONTRAST_PICTURES
// set, the pictures measured are saved beside the lists.
//
// Each colour theme is a fixture of its own (light and dark are its two
// cases), so the themes are measured side by side; a case applies its theme
// once and takes every animation to its end instead of waiting for it.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/help_ui/help_center.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/global_toolbar.h"
#include "core/widgets/history_item_delegate.h"
#include "core/widgets/history_list_model.h"
#include "core/widgets/ticker_switch.h"
#include "core/widgets/korvel_switch.h"
#include "core/widgets/sliding_segmented_control.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "features/onboarding/presentation/views/onboarding_screen.h"
#include "features/onboarding/presentation/widgets/permissions_page.h"
#include "features/settings/presentation/widgets/settings_navigation.h"
#include "main_layout.h"
#include "support/animation_fast_forward.h"
#include "support/rendered_contrast.h"

namespace korvel {
namespace {

// What a label drawn smaller than the body text reaches by its letters: its
// strokes are thinner, so the whole letter renders fainter than its colour.
constexpr double kSmallTextContrast = 7.0;

// The regions and content panes as the application registers them at load,
// taken before any test of this program replaces them.
const ShellServices kShellAsRegistered = shellServices();

struct ThemeCase {
  ThemeVariant variant;
  bool dark;
};

const KorvelThemeData& themeOf(const ThemeCase& c) {
  return c.dark ? KorvelTheme::darkThemeForVariant(c.variant) : KorvelTheme::lightThemeForVariant(c.variant);
}

QString nameOf(const ThemeCase& c) { return themeOf(c).spec.name; }

// "astra-light": for file names.
QString fileNameOf(const ThemeCase& c) {
  return nameOf(c).section(' ', 0, 0).toLower() + (c.dark ? "-dark" : "-light");
}

std::string caseName(const ::testing::TestParamInfo<ThemeCase>& info) { return info.param.dark ? "Dark" : "Light"; }

// Where the lists (and, with KORVEL_CONTRAST_PICTURES set, the pictures
// measured) go, to be looked at.
QString reportFolder() {
  const QString path = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/contrast/";
  QDir().mkpath(path);
  return path;
}

void writeReport(const QString& name, const QStringList& lines) {
  QFile file(reportFolder() + name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(lines.join('\n').toUtf8());
}

class ContrastFixture : public test::HistoryFixture, public ::testing::WithParamInterface<ThemeCase> {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    shellServices() = kShellAsRegistered;
    animations = std::make_unique<test::AnimationFastForward>();
    root = std::make_unique<QWidget>();
    root->setAutoFillBackground(true);
    host = new KorvelThemeHost(root.get());
    auto* box = new QVBoxLayout(root.get());
    box->setContentsMargins(0, 0, 0, 0);
    column = box;
  }
  void TearDown() override {
    root.reset();
    QCoreApplication::processEvents();
    animations.reset();
    shellServices() = {};
    HistoryFixture::TearDown();
  }

  const ThemeCase& theme() const { return GetParam(); }
  QString themeName() const { return nameOf(theme()); }
  void applyTheme() {
    host->setTheme(themeOf(theme()), false);
    settleViews();
  }
  // Lets the queries deliver and every fade and entrance end (a part
  // measured half faded in would read fainter than it ever stays).
  void settleViews() {
    settle();
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    animations->finishAnimations();
    settle();
    animations->finishAnimations();
    // On a busy machine a part can arrive after the last step (a nudge found
    // late) and be caught at the start of its fade: let every fade end.
    for (int round = 0; round < 20 && fading(); ++round) {
      settle();
      animations->finishAnimations();
    }
  }
  bool fading() const {
    for (const QGraphicsOpacityEffect* effect : root->findChildren<QGraphicsOpacityEffect*>())
      if (effect->isEnabled() && effect->opacity() < 1.0) return true;
    return false;
  }
  // What fails to read in `widget` (a part of `root`, or a window of its own).
  QStringList failuresIn(QWidget* widget, const QList<const QWidget*>& skip = {}) {
    const QImage picture = widget->grab().toImage();
    return test::contrastFailures(picture, test::readableParts(widget, skip));
  }
  void savePicture(const QImage& picture, const QString& what) {
    if (qEnvironmentVariableIsSet("KORVEL_CONTRAST_PICTURES"))
      picture.save(reportFolder() + fileNameOf(theme()) + "-" + what + ".png");
  }

  std::unique_ptr<test::AnimationFastForward> animations;
  std::unique_ptr<QWidget> root;
  KorvelThemeHost* host = nullptr;
  QVBoxLayout* column = nullptr;
};

// ---- the main window ----

class WindowContrastTest : public ContrastFixture {
 protected:
  // The window with clips, a folder and the rail open, themed.
  void showWindow() {
    addClips({{"c1", "Lisbon tram 28 runs through Alfama to Campo de Ourique", QString("travel"), 60},
              {"c2", "Book the Lisbon tram tour early; tram 28 gets crowded near Alfama", std::nullopt, 120},
              {"c3", "https://doc.rust-lang.org/book/", std::nullopt, 300, "url"},
              {"c4", "cargo build --release then cargo test", std::nullopt, 900}});
    folder = test::awaitFuture(db().createCollection(QStringLiteral("Secrets & keys"), 0xFF0BFFFF));
    test::awaitFuture(db().addClipToCollection(QStringLiteral("c1"), folder));
    if (!isNavigationSidebarVisibleProvider(*container).state())
      test::awaitFuture(isNavigationSidebarVisibleProvider(*container).toggle());
    column->addWidget(new MainLayout(*container, root.get()));
    root->resize(1400, 900);
    root->show();
    applyTheme();
  }
  void showView(ViewType view) {
    selectedViewProvider(*container).select(view);
    if (view == ViewType::folders) selectedCollectionIdProvider(*container).setState(folder);
    settleViews();
  }

  qint64 folder = 0;
};

// Where a folder is named with its icons: the rail's folders header (its "+"
// is drawn in the theme's text colour, made again when the theme changes)
// and the folder page's header (the folder's own colour, a bright cyan one
// too, on a pale window). Icons reach 3:1.
TEST_P(WindowContrastTest, TheFolderHeadersIconsRead) {
  showWindow();
  showView(ViewType::folders);
  QList<test::ContrastProbe> probes;
  for (const char* name : {"newFolderButton", "folderAddButton"}) {
    QWidget* w = root->findChild<QWidget*>(name);
    ASSERT_TRUE(w && w->isVisible()) << name;
    probes << test::ContrastProbe{name, test::shownRectIn(w, root.get()), kIconContrast};
  }
  const QStringList failures = test::contrastFailures(root->grab().toImage(), probes);
  EXPECT_TRUE(failures.isEmpty()) << themeName().toStdString() << ":\n  " << failures.join("\n  ").toStdString();
}

// Every view of the window, measured whole: every text, icon and control reads.
TEST_P(WindowContrastTest, EveryViewIsMeasured) {
  showWindow();
  QStringList report;
  int measured = 0;
  const ViewType views[] = {ViewType::clipboard, ViewType::folders, ViewType::triage, ViewType::briefStudio,
                            ViewType::discovery, ViewType::settings, ViewType::dnaSettings};
  for (ViewType view : views) {
    showView(view);
    // The context map draws its words on a canvas of its own.
    QList<const QWidget*> skip;
    for (QWidget* w : root->findChildren<QWidget*>("historyContextMap")) skip << w;
    const QList<test::ContrastProbe> probes = test::readableParts(root.get(), skip);
    measured += int(probes.size());
    const QImage picture = root->grab().toImage();
    savePicture(picture, viewTypeName(view));
    for (const QString& line : test::contrastFailures(picture, probes))
      report << themeName() + ", " + viewTypeName(view) + ": " + line;
  }
  EXPECT_GT(measured, 100) << "the views showed their parts";
  writeReport("window-" + fileNameOf(theme()) + ".txt", report);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " of " << measured << " measured parts read below their contrast:"
                                << "\n  " << report.join("\n  ").toStdString();
}

// The foot of the review, scrolled into sight (as a review without nudges
// shows it at once): the learning section, its controls lying on the
// section's own fill, and the pipeline card on its own tint read.
TEST_P(WindowContrastTest, TheFootOfTheReviewReads) {
  showWindow();
  showView(ViewType::triage);
  QWidget* pulse = nullptr;
  ASSERT_TRUE(eventually([&] {
    settle();
    return root->findChild<QWidget*>("telemetryControlsPanel") &&
           (pulse = root->findChild<QWidget*>("analyticalPulse")) && pulse->isVisible();
  }));
  settleViews();
  QScrollArea* scroller = nullptr;
  for (QWidget* w = pulse->parentWidget(); w && !scroller; w = w->parentWidget()) scroller = qobject_cast<QScrollArea*>(w);
  ASSERT_TRUE(scroller);
  QList<test::ContrastProbe> probes;
  QStringList names;
  const auto measureShownParts = [&] {
    probes.clear();
    names.clear();
    const QRect shown(scroller->viewport()->mapTo(root.get(), QPoint(0, 0)), scroller->viewport()->size());
    for (const char* part : {"learningInsightsSection", "analyticalPulse"})
      for (const test::ContrastProbe& probe : test::readableParts(root->findChild<QWidget*>(part))) {
        test::ContrastProbe inRoot = probe;
        inRoot.area.translate(root->findChild<QWidget*>(part)->mapTo(root.get(), QPoint(0, 0)));
        if (!shown.contains(inRoot.area)) continue;
        probes << inRoot;
        names << inRoot.what;
      }
  };
  const QStringList wanted{"learningState", "resetLearningButton", "pulseHeading", "sectionSubtitle"};
  // The review's sections may still grow as their data comes in on a busy
  // machine: scroll the foot into sight again until it stays there.
  const bool footShown = eventually([&] {
    scroller->ensureWidgetVisible(pulse, 0, 0);
    settleViews();
    measureShownParts();
    const QString measured = names.join('\n');
    return std::all_of(wanted.cbegin(), wanted.cend(), [&](const QString& part) { return measured.contains(part); });
  });
  EXPECT_TRUE(footShown) << "the review's foot stays in sight";
  for (const QString& part : wanted)
    EXPECT_TRUE(names.join('\n').contains(part)) << part.toStdString() << " is measured";
  const QImage picture = root->grab().toImage();
  savePicture(picture, "review-foot");
  const QStringList failures = test::contrastFailures(picture, probes);
  EXPECT_TRUE(failures.isEmpty()) << themeName().toStdString() << ":\n  " << failures.join("\n  ").toStdString();
}

// The discovery workbench's action row, scrolled into sight, before a search
// ("Reset", "Analyze Graph") and with results ("Clear", "Search Again"), at
// rest and under the pointer: the labels are a word or two in a light face,
// so they are read by their letters.
TEST_P(WindowContrastTest, TheDiscoveryActionsReadByTheirLetters) {
  showWindow();
  showView(ViewType::discovery);
  auto* section = root->findChild<QWidget*>("webDiscoverySection");
  ASSERT_TRUE(section && section->isVisible());
  QScrollArea* scroller = nullptr;
  for (QWidget* w = section->parentWidget(); w && !scroller; w = w->parentWidget()) scroller = qobject_cast<QScrollArea*>(w);
  ASSERT_TRUE(scroller);
  DiscoveryState results;
  results.phase = DiscoveryPhase::results;
  results.activeKeywords = {QStringLiteral("tram"), QStringLiteral("lisbon")};
  results.searchedKeywords = results.activeKeywords;
  // The pointer ends off the window, where it hovers nothing in the cases after this one.
  const QPoint away(root->width() + 100, root->height() + 100);
  const auto moveAway = qScopeGuard([&] { QTest::mouseMove(root.get(), away); });
  QStringList report;
  QStringList measured;
  for (const DiscoveryState& state : {DiscoveryState{}, results}) {
    discoveryProvider(*container).setState(state);
    settleViews();
    for (const char* name : {"discoveryResetButton", "discoveryMainButton"}) {
      auto* button = section->findChild<QAbstractButton*>(name);
      ASSERT_TRUE(button && button->isVisible()) << name;
      scroller->ensureWidgetVisible(button, 0, 40);
      settleViews();
      const QRect area = test::shownRectIn(button, root.get());
      ASSERT_EQ(area.size(), button->size()) << name << " shows whole";
      measured << button->text();
      // At rest and under the pointer (its hover tint behind the label).
      for (const bool hovered : {false, true}) {
        QTest::mouseMove(hovered ? button : root.get(), hovered ? button->rect().center() : away);
        settleViews();
        const QImage picture = root->grab().toImage();
        const QString what = QStringLiteral("%1 \"%2\"%3").arg(name, button->text(), hovered ? " (hovered)" : "");
        savePicture(picture.copy(area), "discovery-" + what.section('"', 1, 1).toLower().replace(' ', '-') +
                                            (hovered ? "-hovered" : ""));
        const QList<test::ContrastProbe> probes{{what, area, kTextContrast, test::InkKind::letters}};
        for (const QString& line : test::contrastFailures(picture, probes)) report << themeName() + ": " + line;
      }
    }
  }
  for (const char* label : {"Reset", "Analyze Graph", "Clear", "Search Again"})
    EXPECT_TRUE(measured.contains(QLatin1String(label))) << label << " is measured";
  EXPECT_TRUE(report.isEmpty()) << report.size() << " actions read below 4.5:1 by their letters:\n  "
                                << report.join("\n  ").toStdString();
}

// The texts and icons the history list draws itself, row by row (or tile by
// tile), where they show: titles, times, subtitles and each search hit (the
// rest of a subtitle measured without its hits).
QList<test::ContrastProbe> historyListParts(QWidget* root) {
  QList<test::ContrastProbe> probes;
  for (QListView* view : root->findChildren<QListView*>()) {
    auto* delegate = qobject_cast<HistoryItemDelegate*>(view->itemDelegate());
    if (!delegate || !view->isVisible()) continue;
    const QRect shown = test::shownRectIn(view->viewport(), root);
    for (int row = 0; row < view->model()->rowCount(); ++row) {
      const QModelIndex index = view->model()->index(row, 0);
      const QRect cell = view->visualRect(index);
      if (!view->viewport()->rect().intersects(cell)) continue;
      const QList<HistoryItemDelegate::Part> parts = delegate->partsOf(cell, index, view->viewport()->font());
      const QString where = QStringLiteral("history %1 %2").arg(
          delegate->look().layout == HistoryLayoutMode::grid ? "tile" : "row", QString::number(row));
      const auto* model = qobject_cast<const HistoryListModel*>(view->model());
      const ClipSearchResult* result = model ? model->resultAt(row) : nullptr;
      const bool selected = result && delegate->look().selectedId == result->clip.id;
      // A hit's heavy glyphs may reach a pixel past its box.
      QRegion hits;
      for (const HistoryItemDelegate::Part& part : parts)
        if (part.what == "hit")
          hits += QRect(view->viewport()->mapTo(root, part.area.topLeft()), part.area.size()).adjusted(-1, -1, 1, 1);
      for (const HistoryItemDelegate::Part& part : parts) {
        const QRect full(view->viewport()->mapTo(root, part.area.topLeft()), part.area.size());
        const QRect area = full & shown;
        if (area.width() < 4 || area.height() < 4) continue;
        test::ContrastProbe probe{where + " " + part.what + (selected ? " (selected)" : ""), area,
                                  part.text ? kTextContrast : kIconContrast,
                                  part.text ? test::InkKind::text : test::InkKind::picture, {}, area == full};
        if (part.what == "subtitle") probe.without = hits;
        probes << probe;
      }
    }
  }
  return probes;
}

// The history list with a search and a selected clip (its tint, its time,
// its hits), as rows and as tiles, and the detail of an open clip, a file
// among them (its badges): every part reads.
TEST_P(WindowContrastTest, TheHistoryListAndAnOpenClipRead) {
  addClips({{"f1", "/home/me/Downloads/tram-timetable.q9z", std::nullopt, 30, "filePath"}});
  showWindow();
  showView(ViewType::clipboard);
  searchQueryProvider(*container).set(QStringLiteral("tram"));
  ASSERT_TRUE(eventually([&] {
    settle();
    return clipsProvider(*container).state().value() && clipsProvider(*container).state().value()->size() >= 3;
  }));
  QStringList report;
  int hits = 0;
  for (const QString& open : {QStringLiteral("c2"), QStringLiteral("f1")}) {
    selectedClipIdProvider(*container).setState(open);
    settleViews();
    for (const HistoryLayoutMode layout : {HistoryLayoutMode::list, HistoryLayoutMode::grid}) {
      test::awaitFuture(historyLayoutProvider(*container).setLayout(layout));
      settleViews();
      const QList<test::ContrastProbe> rows = historyListParts(root.get());
      EXPECT_FALSE(rows.isEmpty()) << "the list drew its rows";
      for (const test::ContrastProbe& p : rows) hits += p.what.contains(" hit") ? 1 : 0;
      QList<const QWidget*> skip;
      for (QWidget* w : root->findChildren<QWidget*>("historyContextMap")) skip << w;
      const QList<test::ContrastProbe> probes = rows + test::readableParts(root.get(), skip);
      const QImage picture = root->grab().toImage();
      savePicture(picture, QStringLiteral("history-%1-%2").arg(open, layout == HistoryLayoutMode::grid ? "grid" : "list"));
      for (const QString& line : test::contrastFailures(picture, probes))
        report << themeName() + ", " + open + " open: " + line;
    }
  }
  EXPECT_GT(hits, 0) << "the search marked its hits";
  writeReport("history-" + fileNameOf(theme()) + ".txt", report);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " parts read below their contrast:\n  "
                                << report.join("\n  ").toStdString();
}

// The quiet texts, read by their letters rather than by their darkest pixel
// (thin faces draw most of their letters far lighter than their colour): the
// search field's placeholder, the history rows' tags, paths and texts, the
// settings navigator's labels (apart from their icons), the segments of
// Visual Style not chosen, and the settings' descriptions.
TEST_P(WindowContrastTest, TheQuietTextsReadByTheirLetters) {
  addClips({{"f1", "/home/me/Downloads/tram-timetable.q9z", std::nullopt, 30, "filePath"}});
  showWindow();
  showView(ViewType::clipboard);
  const auto quiet = [](const QString& what, const QRect& area, const QRegion& without = {}) {
    return test::ContrastProbe{what, area, kTextContrast, test::InkKind::letters, without};
  };
  QStringList report;
  QStringList measured;
  const auto measure = [&](const QString& view, const QList<test::ContrastProbe>& probes) {
    const QImage picture = root->grab().toImage();
    savePicture(picture, "quiet-" + view);
    for (const test::ContrastProbe& probe : probes) measured << probe.what;
    for (const QString& line : test::contrastFailures(picture, probes)) report << themeName() + ", " + view + ": " + line;
  };

  QList<test::ContrastProbe> history;
  auto* field = root->findChild<QLineEdit*>(QStringLiteral("historySearchField"));
  ASSERT_TRUE(field && field->isVisible() && field->text().isEmpty() && !field->placeholderText().isEmpty());
  QRegion fieldIcons;
  for (QWidget* child : field->findChildren<QWidget*>())
    if (child->isVisible()) fieldIcons += test::shownRectIn(child, root.get());
  history << quiet("the search field's placeholder", test::shownRectIn(field, root.get()), fieldIcons);
  // The sort button's label, without the chevron after it: drawn three points
  // under the body text, its thin strokes need the contrast small text does.
  auto* sort = root->findChild<QToolButton*>(QStringLiteral("historySortButton"));
  ASSERT_TRUE(sort && sort->isVisible() && !sort->text().isEmpty());
  const QRect sortArea = test::shownRectIn(sort, root.get());
  const int chevron = sort->iconSize().width() + 8;
  test::ContrastProbe sortLabel = quiet("the sort button's \"" + sort->text() + "\"", sortArea,
                                        QRegion(sortArea.right() - chevron, sortArea.top(), chevron + 1, sortArea.height()));
  sortLabel.needed = kSmallTextContrast;
  history << sortLabel;
  for (test::ContrastProbe probe : historyListParts(root.get()))
    if (probe.what.endsWith(QLatin1String(" subtitle"))) {
      probe.kind = test::InkKind::letters;
      history << probe;
    }
  measure(QStringLiteral("history"), history);

  showView(ViewType::settings);
  QList<test::ContrastProbe> settings;
  for (SettingsNavigationItem* item : root->findChildren<SettingsNavigationItem*>()) {
    if (!item->isVisible() || item->isActive() || item->isCompact()) continue;
    const QRect label = item->labelRect().toAlignedRect();
    const QRect area = QRect(item->mapTo(root.get(), label.topLeft()), label.size()) & test::shownRectIn(item, root.get());
    if (area.size() == label.size()) settings << quiet("the navigator's " + item->text(), area);
  }
  SlidingSegmentedControl* styles = nullptr;
  for (SlidingSegmentedControl* control : root->findChildren<SlidingSegmentedControl*>())
    if (control->count() == 5 && control->segments().front().text == QLatin1String("Astra")) styles = control;
  ASSERT_TRUE(styles && styles->isVisible());
  for (int i = 0; i < styles->count(); ++i)
    if (i != styles->selectedIndex())
      settings << quiet("the style segment " + styles->segments()[i].text,
                        QRect(styles->mapTo(root.get(), styles->segmentRect(i).topLeft()), styles->segmentRect(i).size()));
  for (QLabel* description : root->findChildren<QLabel*>(QStringLiteral("rowDescription")))
    if (description->isVisible() && !description->text().isEmpty()) {
      const QRect area = test::shownRectIn(description, root.get());
      if (area.size() == description->size()) settings << quiet("the description \"" + description->text() + "\"", area);
    }
  measure(QStringLiteral("settings"), settings);

  for (const char* part : {"placeholder", "sort button", "subtitle", "navigator's System", "segment Desert", "description"})
    EXPECT_TRUE(measured.join('\n').contains(QLatin1String(part))) << part << " is measured";
  writeReport("quiet-" + fileNameOf(theme()) + ".txt", report);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " quiet texts read below 4.5:1 by their letters:\n  "
                                << report.join("\n  ").toStdString();
}

// The toolbar's monitoring eye: dimmed while monitoring is off, and at the
// faint end of its pulse while it is on (where the pulse starts, the clock
// held still), it reads as an icon.
TEST_P(WindowContrastTest, TheMonitorEyeReadsStillAndAtItsFaintest) {
  showWindow();
  auto* eye = root->findChild<MonitorButton*>();
  ASSERT_TRUE(eye && eye->isVisible());
  TickerSwitch::instance().setEnabled(false);
  const auto again = qScopeGuard([] { TickerSwitch::instance().setEnabled(true); });
  QStringList failures;
  for (const bool on : {false, true}) {
    eye->setMonitoring(false);
    eye->setMonitoring(on);
    ASSERT_EQ(eye->pulsePhase(), 0);
    const QList<test::ContrastProbe> probes{
        {on ? "the eye, faintest" : "the eye, off", test::shownRectIn(eye, root.get()), kIconContrast}};
    const QImage picture = root->grab().toImage();
    savePicture(picture.copy(probes.front().area), on ? "eye-faintest" : "eye-off");
    failures << test::contrastFailures(picture, probes);
  }
  EXPECT_TRUE(failures.isEmpty()) << themeName().toStdString() << ":\n  " << failures.join("\n  ").toStdString();
}

// ---- before the window: the first-run pages; beside it: the help center ----

class FirstRunAndHelpContrastTest : public ContrastFixture {};

// The first-run pages, which stand before the window's own chrome exists, and
// the help center: every text, icon and control reads, like the window's.
TEST_P(FirstRunAndHelpContrastTest, TheOnboardingPagesAndTheHelpCenterAreMeasured) {
  QStringList report;
  root->resize(1100, 760);
  root->show();
  applyTheme();
  // The notebook page takes the fields into its own layout.
  auto* domain = new QLineEdit(QStringLiteral("General Research"));
  auto* watchwords = new QLineEdit(QStringLiteral("research, synthesis"));
  auto* noise = new QLineEdit(QStringLiteral("subscribe, sponsored"));
  // Made as the onboarding screen makes them: inside the themed window.
  const std::function<QWidget*()> pages[] = {
      [&] { return new WelcomePage([] {}, root.get()); },
      [&] { return new OnDevicePage([] {}, root.get()); },
      [&] { return new PrivacyPage([] {}, root.get()); },
      [&] { return new NotebookSetupPage(domain, watchwords, noise, [] {}, root.get()); },
      [&] { return new PermissionsPage(*container, [] {}, root.get()); }};
  for (const auto& make : pages) {
    QWidget* page = make();
    column->addWidget(page);
    page->show();
    settleViews();  // the pages fade in
    for (const QString& line : failuresIn(root.get()))
      report << themeName() + ", " + page->metaObject()->className() + ": " + line;
    delete page;
  }
  auto* dialog = new HelpCenterDialog(*container, ViewType::clipboard, root.get());
  dialog->show();
  settleViews();
  for (const QString& line : failuresIn(dialog)) report << themeName() + ", help center: " + line;
  delete dialog;
  writeReport("onboarding-and-help-" + fileNameOf(theme()) + ".txt", report);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " parts read below their contrast:\n  "
                                << report.join("\n  ").toStdString();
}

// How the keyboard's ring round `target` reads in `window`: measured where it
// is drawn, against the window round the control (the same place drawn
// without the ring). Empty when it reaches 3:1.
QString ringFailure(QWidget* window, FocusRing* ring, QWidget* target) {
  const QRect area = ring->ringRect();
  const QImage with = window->grab(area).toImage();
  ring->hide();
  const QImage without = window->grab(area).toImage();
  ring->show();
  // What lies behind the ring: the most common colour round the control
  // (its own face left out); the ring: the pixels the ring changed.
  const QRect control = test::shownRectIn(target, window).translated(-area.topLeft());
  QHash<QRgb, int> counts;
  for (int y = 0; y < without.height(); ++y)
    for (int x = 0; x < without.width(); ++x)
      if (!control.contains(x, y)) ++counts[without.pixel(x, y)];
  QRgb background = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (!counts.contains(background) || it.value() > counts.value(background)) background = it.key();
  double best = 1.0;
  QColor ringInk;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (!control.contains(x, y) && with.pixel(x, y) != without.pixel(x, y)) {
        const double ratio = colorContrast(with.pixelColor(x, y), QColor::fromRgb(background));
        if (ratio > best) best = ratio, ringInk = with.pixelColor(x, y);
      }
  if (best + 1e-6 >= kIconContrast) return {};
  return QStringLiteral("the ring round %1: %2 on %3 reads at %4:1")
      .arg(QString::fromLatin1(target->metaObject()->className()), ringInk.name(), QColor::fromRgb(background).name())
      .arg(best, 0, 'f', 2);
}

// The keyboard's ring round the first-run page's controls stands out from
// the window round them.
TEST_P(FirstRunAndHelpContrastTest, TheFocusRingStandsOut) {
  root->resize(900, 700);
  auto* page = new PermissionsPage(*container, [] {});
  column->addWidget(page);
  auto* ring = new FocusRing(root.get());
  root->show();
  root->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
  applyTheme();
  for (QWidget* target : QList<QWidget*>{page->button(), page->folderButton(), page->clipboardSwitch()}) {
    // The keyboard is in use (an arrow key pressed): the ring shows.
    QTest::keyClick(root.get(), Qt::Key_Down);
    target->setFocus(Qt::TabFocusReason);
    // The ring follows the focus on the next turn: it is measured once it stands round the control.
    ASSERT_TRUE(test::waitUntil([&] {
      return ring->target() == target && ring->ringRect().contains(test::shownRectIn(target, root.get()));
    })) << themeName().toStdString();
    savePicture(root->grab().toImage(), QStringLiteral("ring-%1").arg(target->metaObject()->className()).replace(':', '-'));
    const QString failure = ringFailure(root.get(), ring, target);
    EXPECT_TRUE(failure.isEmpty()) << themeName().toStdString() << ", " << failure.toStdString();
  }
}

// A dialog's own ring (round its field and its buttons) stands out from the
// dialog's face as the window's does from the window.
TEST_P(FirstRunAndHelpContrastTest, ADialogsFocusRingStandsOut) {
  installFocusRingsInDialogs();
  root->resize(900, 700);
  root->show();
  applyTheme();
  auto* dialog = new CreateFolderDialog({}, root.get());
  dialog->show();
  dialog->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
  settleViews();
  auto* ring = dialog->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(ring);
  for (QWidget* target : QList<QWidget*>{dialog->nameField(), dialog->createButton()}) {
    QTest::keyClick(dialog, Qt::Key_Down);
    target->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::waitUntil([&] {
      return ring->target() == target && ring->ringRect().contains(test::shownRectIn(target, dialog));
    })) << themeName().toStdString();
    savePicture(dialog->grab().toImage(), QStringLiteral("dialog-ring-%1").arg(target->metaObject()->className()));
    const QString failure = ringFailure(dialog, ring, target);
    EXPECT_TRUE(failure.isEmpty()) << themeName().toStdString() << ", New Folder, " << failure.toStdString();
  }
  delete dialog;
}

// One fixture per colour theme, light and dark its cases.
#define KORVEL_CONTRAST_THEMES(Fixture)                                                                           \
  INSTANTIATE_TEST_SUITE_P(Astra, Fixture,                                                                        \
                           ::testing::Values(ThemeCase{ThemeVariant::astra, false}, ThemeCase{ThemeVariant::astra, true}), \
                           caseName);                                                                             \
  INSTANTIATE_TEST_SUITE_P(Desert, Fixture,                                                                       \
                           ::testing::Values(ThemeCase{ThemeVariant::desert, false},                              \
                                             ThemeCase{ThemeVariant::desert, true}),                              \
                           caseName);                                                                             \
  INSTANTIATE_TEST_SUITE_P(Cyber, Fixture,                                                                        \
                           ::testing::Values(ThemeCase{ThemeVariant::cyber, false}, ThemeCase{ThemeVariant::cyber, true}), \
                           caseName);                                                                             \
  INSTANTIATE_TEST_SUITE_P(Bioglow, Fixture,                                                                      \
                           ::testing::Values(ThemeCase{ThemeVariant::bioglow, false},                             \
                                             ThemeCase{ThemeVariant::bioglow, true}),                             \
                           caseName);                                                                             \
  INSTANTIATE_TEST_SUITE_P(Candy, Fixture,                                                                        \
                           ::testing::Values(ThemeCase{ThemeVariant::candy, false}, ThemeCase{ThemeVariant::candy, true}), \
                           caseName)

KORVEL_CONTRAST_THEMES(WindowContrastTest);
KORVEL_CONTRAST_THEMES(FirstRunAndHelpContrastTest);

}  // namespace
}  // namespace korvel
