#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/focus_ring.h"
#include "core/widgets/pane_focus_order.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Three panes side by side, their controls placed by hand. The list pane's
// chip is made last (as a search area makes its pills when a search changes)
// but sits above the list; the middle pane is squeezed shut.
class PaneFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(900, 400);
    listPane = pane(0, 300);
    closedPane = pane(300, 0);
    toolbar = pane(300, 600);
    field = place(new QLineEdit(listPane), 10, 10, 200, 28, "field");
    sort = place(new QPushButton("Sort", listPane), 220, 12, 70, 24, "sort");
    list = place(new QListWidget(listPane), 10, 90, 280, 300, "list");
    hidden = place(new QPushButton("Hidden", listPane), 10, 60, 60, 20, "hidden");
    hidden->hide();
    chip = place(new QPushButton("Chip", listPane), 10, 50, 60, 24, "chip");
    place(new QPushButton("Shut", closedPane), 0, 0, 60, 24, "shut");
    right = place(new QPushButton("Right", toolbar), 400, 10, 60, 24, "right");
    left = place(new QPushButton("Left", toolbar), 10, 10, 60, 24, "left");
    // A tall scrolling card that starts on the buttons' line and holds a
    // button further down and further left: it is a line of its own.
    card = place(new QWidget(toolbar), 100, 12, 400, 300, "card");
    inCard = place(new QPushButton("In card", card), 20, 200, 60, 24, "inCard");
    belowLeft = place(new QPushButton("Below", toolbar), 5, 100, 60, 24, "belowLeft");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  QWidget* pane(int x, int width) {
    auto* p = new QWidget(&window);
    p->setGeometry(x, 0, width, 400);
    return p;
  }
  template <class W>
  W* place(W* w, int x, int y, int width, int height, const char* name) {
    w->setGeometry(x, y, width, height);
    w->setObjectName(name);
    w->setFocusPolicy(Qt::StrongFocus);
    return w;
  }
  QList<QWidget*> panes() const { return {listPane, closedPane, toolbar}; }

  QWidget window;
  QWidget *listPane, *closedPane, *toolbar;
  QWidget *field, *sort, *list, *hidden, *chip, *right, *left, *card, *inCard, *belowLeft;
};

TEST_F(PaneFocusTest, TabReadsEachPaneLineByLineAndWraps) {
  EXPECT_EQ(paneFocusOrder(listPane), (QList<QWidget*>{field, sort, chip, list}));
  EXPECT_TRUE(paneFocusOrder(closedPane).isEmpty()) << "a pane with no room offers nothing";

  QList<QWidget*> forward;
  QWidget* at = nullptr;
  for (int i = 0; i < 10; ++i) forward << (at = nextPaneFocus(panes(), at, true));
  EXPECT_EQ(forward, (QList<QWidget*>{field, sort, chip, list, left, card, right, belowLeft, inCard, field}));
  EXPECT_EQ(nextPaneFocus(panes(), field, false), inCard) << "Shift+Tab from the first wraps to the last";
  EXPECT_EQ(nextPaneFocus(panes(), left, false), list);
}

TEST_F(PaneFocusTest, FocusInsideAControlOrOnAStopGoesOnFromThere) {
  auto* viewport = static_cast<QListWidget*>(list)->viewport();
  EXPECT_EQ(nextPaneFocus(panes(), viewport, true), left) << "inside the list counts as the list";
  // A control Tab does not stop at, in the toolbar: on from the toolbar's start.
  auto* label = new QWidget(toolbar);
  label->setGeometry(200, 10, 20, 20);
  label->show();
  EXPECT_EQ(nextPaneFocus(panes(), label, true), left);
  EXPECT_EQ(nextPaneFocus(panes(), label, false), list);
  EXPECT_EQ(nextPaneFocus({}, field, true), nullptr);
}

TEST_F(PaneFocusTest, TheRingFollowsKeyboardFocusAndGivesWayToThePointer) {
  auto* host = new KorvelThemeHost(&window, false);
  host->setTheme(KorvelTheme::lightThemeForVariant(ThemeVariant::astra), false);
  auto* ring = new FocusRing(&window);
  field->setFocus(Qt::MouseFocusReason);
  QCoreApplication::processEvents();
  EXPECT_EQ(ring->target(), nullptr) << "no ring before the keyboard is used";

  QTest::keyClick(field, Qt::Key_Tab);
  ASSERT_TRUE(test::waitUntil([&] { return ring->target() == QApplication::focusWidget(); }));
  const QWidget* target = ring->target();
  const QRect around(target->mapTo(&window, QPoint(0, 0)), target->size());
  EXPECT_TRUE(ring->ringRect().contains(around)) << "the ring goes round the control";
  EXPECT_NE(ring->ringRect(), around) << "with a gap outside it";

  // The pane that holds the control moves: the ring moves with it.
  const QRect before = ring->ringRect();
  QWidget* holder = target->parentWidget();
  holder->move(holder->pos() + QPoint(5, 0));
  EXPECT_TRUE(test::waitUntil([&] { return ring->ringRect() == before.translated(5, 0); }));

  QTest::mouseClick(list, Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return ring->target() == nullptr; })) << "a pointer press hides it";
}

}  // namespace
}  // namespace korvel
