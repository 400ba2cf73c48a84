/*
 * Checks a collapsible card that builds its child through a callback when it opens and destroys it
 * when it closes. The callback counts its calls and keeps a guarded pointer to the latest child,
 * which shows both when a child is made and when it is gone. The tests also follow the subtitle
 * hint, shown only while collapsed, and the trailing widgets, which stay in the header either way.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QTest>

#include "features/triage/presentation/widgets/accordion_section.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// A QPointer turns null when its widget is destroyed. The card's callback refers to this record,
// so tests declare it before the card and it outlives it.
struct Made {
  int count = 0;
  QPointer<QWidget> last;
};

AccordionSection* makeSection(Made& made, std::optional<QString> subtitle, QList<QWidget*> trailing = {}) {
  auto* section = new AccordionSection("Analytical Context", std::move(subtitle), trailing, [&made](QWidget* parent) {
    ++made.count;
    made.last = new QLabel("child", parent);
    return made.last.data();
  });
  section->resize(420, 200);
  section->show();
  return section;
}

// Asks whether the hint would show if the card did, so the answer does not depend on the window. A
// card without a subtitle has no hint and counts as not showing one.
bool hintShows(AccordionSection& section) {
  return section.subtitleHint() && section.subtitleHint()->isVisibleTo(&section);
}

TEST(AccordionSectionTest, StartsCollapsedAndMakesItsChildOnlyWhileOpen) {
  Made made;
  std::unique_ptr<AccordionSection> section(makeSection(made, QString("What the clip is about")));
  EXPECT_FALSE(section->isExpanded());
  EXPECT_EQ(section->child(), nullptr);
  EXPECT_EQ(made.count, 0) << "nothing is built for a closed card";
  EXPECT_EQ(section->titleLabel()->text(), "Analytical Context") << "the caller's case is kept";
  EXPECT_TRUE(hintShows(*section));

  QTest::mouseClick(section->header(), Qt::LeftButton);
  EXPECT_TRUE(section->isExpanded());
  ASSERT_NE(section->child(), nullptr);
  EXPECT_EQ(made.count, 1);
  EXPECT_TRUE(test::waitUntil([&] { return !hintShows(*section); }, 2000)) << "the hint fades out when the card opens";

  QPointer<QWidget> first = made.last;
  QTest::keyClick(section->header(), Qt::Key_Space);
  EXPECT_FALSE(section->isExpanded());
  // No events are run in between, so the child must be destroyed at once and not by a later
  // deleteLater.
  EXPECT_TRUE(first.isNull()) << "closing discards the child";
  EXPECT_TRUE(hintShows(*section)) << "collapsed again, the hint is back";

  section->setExpanded(true);
  EXPECT_EQ(made.count, 2) << "every opening makes a new child";
}

TEST(AccordionSectionTest, WithoutSubtitleOnlyTheHeaderShowsAndTrailingViewsStayInBothStates) {
  Made made;
  auto* badge = new QLabel("BADGE");
  std::unique_ptr<AccordionSection> section(makeSection(made, std::nullopt, {badge}));
  EXPECT_EQ(section->subtitleHint(), nullptr);
  EXPECT_EQ(badge->parentWidget(), section->header());
  EXPECT_TRUE(badge->isVisibleTo(section.get()));
  EXPECT_LT(badge->geometry().left(), section->header()->width() - 16) << "the badge stands before the arrow";
  EXPECT_GT(badge->geometry().left(), section->titleLabel()->geometry().right());
  section->setExpanded(true);
  EXPECT_TRUE(badge->isVisibleTo(section.get()));
  EXPECT_EQ(section->subtitleHint(), nullptr);
}

TEST(AccordionSectionTest, AnOpenCardRebuildsItsChildAndTakesANewHint) {
  Made made;
  std::unique_ptr<AccordionSection> section(makeSection(made, QString("first")));
  section->rebuildChild();
  EXPECT_EQ(made.count, 0) << "a closed card makes nothing";
  section->setExpanded(true);
  QPointer<QWidget> before = made.last;
  section->rebuildChild();
  EXPECT_EQ(made.count, 2);
  EXPECT_TRUE(before.isNull());
  // The hint is changed while hidden; the new text must be there when the card closes.
  section->setSubtitle(QString("second"));
  section->setExpanded(false);
  ASSERT_NE(section->subtitleHint(), nullptr);
  EXPECT_EQ(section->subtitleHint()->text(), "second");
  section->setSubtitle(std::nullopt);
  EXPECT_EQ(section->subtitleHint(), nullptr);
}

}  // namespace
}  // namespace korvel
