#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <limits>

#include "core/state/app_state.h"
#include "core/widgets/pane_focus_order.h"
#include "features/settings/presentation/views/settings_screen.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"
#include "features/settings/presentation/widgets/settings_navigation.h"
#include "settings_fixture.h"

namespace korvel {
namespace {

using Tops = std::vector<std::optional<double>>;

TEST(SettingsScrollSpyTest, PicksTheCandidateNearest200) {
  struct Case {
    const char* what;
    Tops tops;
    int current;
    int expected;
  };
  const std::vector<Case> cases{
      {"a top at 200 is the exact target", {-900, -300, 200, 700}, 0, 2},
      {"nearest candidate wins over an earlier one", {-40, 180, 240, 900}, 0, 1},
      {"257 is never a candidate", {-1200, -500, 257, 800}, 2, 1},
      {"256 still is", {-1200, -500, 256, 800}, 0, 2},
      {"equal distances: the earlier section", {150, 250, 900}, 2, 0},
      {"no candidate: the section before the first one below 200", {std::nullopt, 300, 700}, 2, 0},
      {"no candidate and the first section below 200", {300, 700}, 1, 0},
      {"sections without a box are skipped", {std::nullopt, -600, std::nullopt, 400}, 0, 1},
      {"nothing laid out keeps the current one", {std::nullopt, std::nullopt}, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(pickActiveSection(c.tops, c.current), c.expected) << c.what;
}

TEST(SettingsSectionsTest, ElevenSectionsInPageOrder) {
  QStringList titles, headers, icons;
  for (const SettingsSectionData& s : settingsSections()) titles << s.title, headers << s.header, icons << s.icon;
  EXPECT_EQ(titles, QStringList({"Appearance", "System", "Imports", "Analytics", "Concept Maps", "Synthesis",
                                 "Shortcuts", "Developers", "Maintenance", "Data", "Governance"}));
  EXPECT_EQ(headers.at(1), "CAPTURE & STARTUP");
  EXPECT_EQ(headers.at(9), "DATA & CLEANUP");
  EXPECT_EQ(icons.at(9), "delete");
}

class SettingsScreenTest : public test::SettingsFixture {
 protected:
  SettingsScreen& screen() {
    if (!screen_) screen_ = showInWindow(new SettingsScreen(*container), {1100, 800});
    return *screen_;
  }
  QScrollBar* bar() { return screen().scrollArea()->verticalScrollBar(); }
  SettingsScreen* screen_ = nullptr;
};

TEST_F(SettingsScreenTest, OpensOnAppearanceAndEverySectionHasItsCard) {
  SettingsScreen& s = screen();
  EXPECT_EQ(s.activeSectionIndex(), 0);
  // The spy's pass after the first frame keeps the first section.
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(s.activeSectionIndex(), 0);
  EXPECT_TRUE(s.navigation()->items().at(0)->isActive());
  ASSERT_EQ(s.sections().size(), 11);
  for (int i = 0; i < 11; ++i) {
    auto* card = qobject_cast<SettingsSectionCard*>(s.sections()[i]);
    ASSERT_NE(card, nullptr) << i;
    EXPECT_EQ(card->header(), settingsSections()[i].header);
  }
  EXPECT_EQ(s.closeButton()->toolTip(), "Close Settings");
}

TEST_F(SettingsScreenTest, ScrollingLightsTheSectionNearTheTop) {
  SettingsScreen& s = screen();
  QWidget* imports = s.sections()[SettingsSectionIndex::imports];
  const int top = imports->mapTo(s.scrollArea()->widget(), QPoint()).y();
  const int windowOffset = s.scrollArea()->viewport()->mapTo(s.window(), QPoint()).y();
  // Its top lands at y = 200 of the window.
  bar()->setValue(top + windowOffset - 200);
  ASSERT_EQ(imports->mapTo(s.window(), QPoint()).y(), 200);
  EXPECT_EQ(s.activeSectionIndex(), SettingsSectionIndex::imports);
  bar()->setValue(0);
  EXPECT_EQ(s.activeSectionIndex(), 0);
}

TEST_F(SettingsScreenTest, AClickedEntryStaysLitUntil180MsAfterItsScroll) {
  SettingsScreen& s = screen();
  ASSERT_TRUE(test::drainEvents());
  s.navigation()->items().at(SettingsSectionIndex::data)->click();
  EXPECT_EQ(s.activeSectionIndex(), SettingsSectionIndex::data) << "the rail jumps at once";
  EXPECT_TRUE(s.isProgrammaticScroll());
  QVariantAnimation* scroll = s.scrollAnimation();
  ASSERT_NE(scroll, nullptr);
  EXPECT_EQ(scroll->duration(), 500);
  // On its way the page moves past other sections; the highlight stays.
  ASSERT_TRUE(test::waitUntil([&] { return bar()->value() > 0; }));
  EXPECT_EQ(s.activeSectionIndex(), SettingsSectionIndex::data);
  QElapsedTimer sinceEnd;
  bool ended = false;
  QObject::connect(scroll, &QVariantAnimation::finished, [&] {
    ended = true;
    sinceEnd.start();
  });
  ASSERT_TRUE(test::waitUntil([&] { return ended; }, 2000));
  EXPECT_TRUE(s.isProgrammaticScroll());
  ASSERT_TRUE(test::waitUntil([&] { return !s.isProgrammaticScroll(); }, 2000));
  EXPECT_GE(sinceEnd.elapsed(), 170);
  // The page cannot bring "Data" all the way up, so the final pass may light
  // an earlier section; it lies near the top either way.
  const int active = s.activeSectionIndex();
  EXPECT_GE(active, SettingsSectionIndex::maintenance);
  EXPECT_LE(s.sections()[active]->mapTo(s.window(), QPoint()).y(), kSpyCandidateLimit);
}

// The settings view in the smallest window the application allows (900 x 600,
// rail open, so the content pane is 660 x 548), light and dark: every text
// and control of every section lies whole inside the page's visible width,
// and every section can be scrolled to. Nothing is cut on the right.
TEST_F(SettingsScreenTest, EverySectionFitsTheSmallestWindow) {
  for (const bool dark : {false, true}) {
    SettingsScreen* s = showInWindow(new SettingsScreen(*container), {660, 548}, dark);
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->navigation()->isCompact()) << "the navigator keeps its icons only";
    QScrollArea* scroll = s->scrollArea();
    QWidget* viewport = scroll->viewport();
    EXPECT_LE(scroll->widget()->width(), viewport->width()) << "the page is as wide as what shows of it";
    for (int i = 0; i < s->sections().size(); ++i) {
      QWidget* section = s->sections()[i];
      scroll->ensureWidgetVisible(section, 0, 0);
      QCoreApplication::processEvents();
      for (QWidget* w : section->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(section) || w->width() <= 0) continue;
        const bool reads = qobject_cast<QLabel*>(w) || (w->focusPolicy() & Qt::TabFocus);
        if (!reads) continue;
        const int left = w->mapTo(viewport, QPoint(0, 0)).x();
        EXPECT_GE(left, 0) << settingsSections()[i].title.toStdString() << " " << w->metaObject()->className() << " "
                           << w->objectName().toStdString();
        EXPECT_LE(left + w->width(), viewport->width())
            << (dark ? "dark " : "light ") << settingsSections()[i].title.toStdString() << " "
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " " << w->accessibleName().toStdString();
      }
    }
    // The rows that would be cut put their control under their title instead.
    bool anyStacked = false;
    for (auto* row : s->findChildren<SettingsRow*>()) anyStacked = anyStacked || row->isStacked();
    EXPECT_TRUE(anyStacked);
    // A wider window gives the navigator its titles back and the rows their one line.
    window->resize(1160, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(s->navigation()->isCompact());
    for (auto* row : s->findChildren<SettingsRow*>()) EXPECT_FALSE(row->isStacked()) << row->title().toStdString();
  }
}

// Tab goes down the whole navigator first and then through the page in
// reading order: it never jumps back and forth between the two.
TEST_F(SettingsScreenTest, TabGoesThroughTheNavigatorThenThePage) {
  SettingsScreen& s = screen();
  const QList<QWidget*> order = paneFocusOrder(&s);
  QList<QWidget*> items;
  for (auto* item : s.navigation()->items()) items << item;
  const qsizetype first = order.indexOf(items.first());
  ASSERT_GE(first, 0);
  EXPECT_EQ(order.mid(first, items.size()), items) << "the entries one after another, in their order";
  QWidget* page = s.scrollArea()->widget();
  qsizetype firstOnPage = -1, lastOnPage = -1;
  for (qsizetype i = 0; i < order.size(); ++i) {
    if (!page->isAncestorOf(order[i])) continue;
    if (firstOnPage < 0) firstOnPage = i;
    lastOnPage = i;
  }
  ASSERT_GE(firstOnPage, 0);
  EXPECT_GT(firstOnPage, first + items.size() - 1) << "the page comes after the navigator";
  for (qsizetype i = firstOnPage; i <= lastOnPage; ++i)
    EXPECT_TRUE(page->isAncestorOf(order[i])) << "nothing outside the page between its controls: "
                                              << order[i]->metaObject()->className();
  // The page's controls in reading order, down the page.
  int lastTop = std::numeric_limits<int>::min();
  for (qsizetype i = firstOnPage; i <= lastOnPage; ++i) {
    const int top = order[i]->mapTo(page, QPoint(0, 0)).y();
    EXPECT_GE(top + order[i]->height(), lastTop) << order[i]->objectName().toStdString();
    lastTop = std::max(lastTop, top);
  }
}

TEST_F(SettingsScreenTest, CloseGoesBackOrToTheClipboardView) {
  auto& views = selectedViewProvider(*container);
  views.setState(ViewType::settings);
  screen().closeButton()->click();
  EXPECT_EQ(views.state(), ViewType::clipboard) << "an empty history falls back to the clipboard view";

  views.select(ViewType::folders);
  views.select(ViewType::settings);
  screen().closeButton()->click();
  EXPECT_EQ(views.state(), ViewType::folders);
}

}  // namespace
}  // namespace korvel
