// The brief list: filtering, sorting and grouping, relative times, and the
// pane with its empty states, tiles, gestures and dialogs.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>

#include "brief_fixture.h"
#include "core/widgets/korvel_empty_state.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "features/brief_studio/presentation/widgets/brief_studio_sidebar_section.h"
#include "support/fake_clock.h"

namespace korvel::test {
namespace {

// Checks the brief list at two levels: the plain functions that turn document models into ordered
// rows, relative times and health tones, and the pane that shows them. The row tests use models
// built by hand, while the pane tests create briefs in the fixture's repository and send mouse
// events to the tiles. Changes reach the tiles with a delay, so the pane tests poll for a state.
// They look tiles up again by title after a change, since the list may have replaced the widgets.
BriefDocumentModel brief(QString id, std::optional<QString> category, qint64 openedAgoMin, bool pinned = false,
                         QString title = {}) {
  BriefDocumentModel b;
  b.id = id;
  b.title = title.isEmpty() ? id : title;
  b.inferredCategory = std::move(category);
  b.isPinned = pinned;
  b.updatedAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
  // Counts back from noon, so a larger number means an older opening: 10 gives 11:50. The update
  // time above is the same midnight for every model, so it cannot decide an order unless a test
  // overrides it.
  b.lastOpenedAt = QDateTime(QDate(2024, 3, 1), QTime(12, 0)).addSecs(-60 * openedAgoMin);
  return b;
}

// The "# " mark puts headers and briefs into one flat list, so a single comparison checks the
// grouping, the order and which groups have a header.
QStringList describe(const std::vector<BriefSidebarRow>& rows) {
  QStringList out;
  for (const auto& row : rows) out << (row.isHeader ? "# " + row.label : row.document.id);
  return out;
}

// The input order differs from the expected one on purpose. "w2" is the oldest opening but pinned,
// which lifts the whole Work group to the front. r2 (5 minutes) then comes before r1 (10 minutes),
// and u1 stays in the tail although it was opened last.
TEST(BriefSidebarRowsTest, GroupsFollowTheFirstAppearanceWithUncategorizedLastAndPinnedFirst) {
  const std::vector<BriefDocumentModel> briefs{
      brief("r1", "Research", 10), brief("r2", "research", 5), brief("u1", "Uncategorized", 1),
      brief("u2", std::nullopt, 2), brief("u3", "  ", 3),      brief("w1", "Work", 30),
      brief("w2", "Work", 40, true),
  };
  // "Research" and "research" stay two groups, as labels are compared with their case. The name
  // "Uncategorized", a missing category and a blank one share one tail without a header.
  EXPECT_EQ(describe(buildBriefSidebarRows(briefs, "", BriefSidebarSort::recency)),
            (QStringList{"# Work", "w2", "w1", "# research", "r2", "# Research", "r1", "u1", "u2", "u3"}));
  // The search text is trimmed and matched without regard to case, and a group without a match
  // loses its header too.
  EXPECT_EQ(describe(buildBriefSidebarRows(briefs, "  R1 ", BriefSidebarSort::recency)), (QStringList{"# Research", "r1"}));
  // A blank query filters nothing: seven briefs and three headers make ten rows.
  EXPECT_EQ(buildBriefSidebarRows(briefs, "   ", BriefSidebarSort::recency).size(), 10u);
  EXPECT_TRUE(buildBriefSidebarRows(briefs, "zzz", BriefSidebarSort::recency).empty());

  // A missing sort time falls back to the update time.
  std::vector<BriefDocumentModel> timed{brief("old", {}, 0), brief("new", {}, 0)};
  // Only "old" gets a content time, January 1. "new" has none and is sorted by its update time,
  // February 1, so it comes first. If the content time were ignored, the March 1 update time of
  // "old" would win and turn the order round.
  timed[0].contentUpdatedAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
  timed[1].updatedAt = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
  EXPECT_EQ(describe(buildBriefSidebarRows(timed, "", BriefSidebarSort::content)), (QStringList{"new", "old"}));
}

TEST(BriefSidebarRowsTest, RelativeTimesAndHealthTones) {
  const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
  // Each pair is an age in seconds and its text. A time in the future (-30) counts as "just now",
  // units are rounded down (90 minutes is 1h, 6 days and 23 hours is 6d), and from exactly seven
  // days on the date is shown.
  for (const auto& [ago, text] : std::vector<std::pair<qint64, QString>>{{-30, "just now"},
                                                                          {59, "just now"},
                                                                          {60, "1m ago"},
                                                                          {90 * 60, "1h ago"},
                                                                          {(6 * 24 + 23) * 3600, "6d ago"},
                                                                          {7 * 24 * 3600, "2024-03-03"}})
    EXPECT_EQ(formatBriefRelative(now.addSecs(-ago), now), text) << ago;
  // Both limits belong to the better tone: 80 is still good and 50 still fair.
  EXPECT_EQ(briefHealthTone(80), BriefHealthTone::good);
  EXPECT_EQ(briefHealthTone(79), BriefHealthTone::fair);
  EXPECT_EQ(briefHealthTone(50), BriefHealthTone::fair);
  EXPECT_EQ(briefHealthTone(49), BriefHealthTone::poor);
}

class BriefSidebarTest : public BriefFixture {
 protected:
  // The pane is built on the base fixture's container, so it has to go before the base class tears
  // down.
  void TearDown() override {
    pane_.reset();
    BriefFixture::TearDown();
  }
  // Built on the first call, so a test can fill the repository, set the selection or move the
  // clock before the pane exists.
  BriefStudioSidebarSection& pane() {
    if (!pane_) {
      pane_ = std::make_unique<BriefStudioSidebarSection>(*container);
      pane_->resize(320, 640);
      pane_->show();
    }
    return *pane_;
  }
  QStackedWidget* pages() { return pane().findChild<QStackedWidget*>(); }
  QList<BriefDocTile*> tiles() { return pane().findChildren<BriefDocTile*>(); }
  // Returns null while no tile has the title, so callers that poll test for it first. The pointer
  // holds only until the list lays out its tiles anew.
  BriefDocTile* tile(const QString& title) {
    for (BriefDocTile* t : tiles())
      if (t->brief().title == title) return t;
    return nullptr;
  }
  // Page 2 holds the tiles; the tests below meet page 3 for an empty library and page 4 for a
  // search without matches. A timeout ends only this helper, and the calling test runs on.
  void waitForTiles(int count) {
    ASSERT_TRUE(waitUntil([&] { return tiles().size() == count && pages()->currentIndex() == 2; }))
        << tiles().size();
  }
  // Delivers the event directly and synchronously, so its effect can be checked on the next line.
  // `buttons` are those still held after the event: a release passes none, though the left button
  // caused it.
  static void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, w->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
  }
  // Moves in four equal steps at a constant height: a dx of 100 visits 25, 50, 75 and 100. A
  // negative dx swipes left.
  static void drag(BriefDocTile* t, qreal dx) {
    const QPointF start(t->width() / 2.0, t->height() / 2.0);
    send(t, QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step) send(t, QEvent::MouseMove, start + QPointF(dx * step / 4, 0), Qt::LeftButton);
    send(t, QEvent::MouseButtonRelease, start + QPointF(dx, 0), Qt::NoButton);
  }
  // Returns right after the click, because the click may close the dialog whose buttons the loop
  // is walking.
  static void clickButton(QDialog* dialog, const QString& text) {
    for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
      if (button->text() == text) return button->click();
    ADD_FAILURE() << "no button " << text.toStdString();
  }
  // Reads the stored title, not the one on a tile. The result is dereferenced, so the brief must
  // exist.
  QString title(const QString& id) { return await(repo().getDocumentById(id))->title; }

  FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(12, 0))};
  std::unique_ptr<BriefStudioSidebarSection> pane_;
};

TEST_F(BriefSidebarTest, AnEmptyLibraryOffersTheFirstBriefAndASearchWithoutMatchesSaysSo) {
  ASSERT_TRUE(waitUntil([&] { return pages()->currentIndex() == 3; }));
  auto* empty = pane().findChild<KorvelEmptyState*>();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  EXPECT_TRUE(empty->findChild<QLabel*>() != nullptr);
  EXPECT_EQ(empty->actionButton()->text(), "Create First Brief");
  // The click has to create a real brief: the wait that follows needs its tile.
  empty->actionButton()->click();
  waitForTiles(1);

  pane().searchField()->setText("no such brief");
  // Checked without polling, so the filter has to act within the text change itself.
  ASSERT_EQ(pages()->currentIndex(), 4);
  EXPECT_EQ(qobject_cast<QLabel*>(pages()->currentWidget())->text(), "Nothing matched");
  EXPECT_FALSE(empty->isVisible());
}

TEST_F(BriefSidebarTest, TapOpensLongPressRenamesAndSwipesPinOrAskToDelete) {
  const QString a = await(repo().createDocument());
  await(repo().updateDocumentFields(a, QStringLiteral("Alpha")));
  // Keeps the two briefs from being created at the same fake time.
  clock.advance(std::chrono::minutes(1));
  const QString b = await(repo().createDocument());
  await(repo().updateDocumentFields(b, QStringLiteral("Beta")));
  waitForTiles(2);

  // Tap.
  BriefDocTile* alpha = tile("Alpha");
  send(alpha, QEvent::MouseButtonPress, {40, 20}, Qt::LeftButton);
  send(alpha, QEvent::MouseButtonRelease, {40, 20}, Qt::NoButton);
  ASSERT_TRUE(waitUntil([&] { return selectedBriefDocumentIdProvider(*container).state() == a; }));
  ASSERT_TRUE(waitUntil([&] { return tile("Alpha") && tile("Alpha")->isOpen(); }));

  // Long press: the rename dialog, saved with the text as typed. The list may
  // still be laying out its tiles anew after the tap (the opened brief moves
  // up); a press on a tile it replaced is pressed again on the new one, as a
  // user would.
  QPointer<BriefDocTile> pressed;
  // The QPointer turns null when its tile is deleted. So an empty `pressed` means either that
  // nothing was pressed yet or that the list dropped the pressed tile, and both call for a new
  // press. While the tile lives, the press is left alone to ripen into a long press.
  ASSERT_TRUE(waitUntil([&] {
    if (pane().openDialog()) return true;
    if (!pressed && (pressed = tile("Alpha"))) send(pressed, QEvent::MouseButtonPress, {40, 20}, Qt::LeftButton);
    return false;
  }));
  if (pressed) send(pressed, QEvent::MouseButtonRelease, {40, 20}, Qt::NoButton);
  EXPECT_EQ(pane().openDialog()->windowTitle(), "Rename brief");
  auto* field = pane().openDialog()->findChild<QLineEdit*>("renameBriefField");
  EXPECT_EQ(field->text(), "Alpha");
  // The blanks around the text do not reach the repository: "Alpha two" is awaited below.
  field->setText("  Alpha two ");
  clickButton(pane().openDialog(), "Save");
  ASSERT_TRUE(waitUntil([&] { return title(a) == "Alpha two"; }));

  // Swipe right past the threshold pins; a short swipe does nothing; the tile springs back.
  waitForTiles(2);
  BriefDocTile* beta = tile("Beta");
  // The threshold lies between these two swipes: 0.2 of the tile's width does nothing, 0.6 pins.
  drag(beta, beta->width() * 0.2);
  drag(beta, beta->width() * 0.6);
  // The stored flag is awaited first and the tile second, because the list learns of the change
  // later.
  ASSERT_TRUE(waitUntil([&] { return await(repo().getDocumentById(b))->isPinned; }));
  ASSERT_TRUE(waitUntil([&] { return tile("Beta") && tile("Beta")->brief().isPinned; }));

  // Swipe left asks first; Cancel keeps the brief, Delete removes it.
  beta = tile("Beta");
  // The release itself opens the dialog, so no wait is needed before the check.
  drag(beta, -beta->width() * 0.6);
  ASSERT_TRUE(pane().openDialog());
  EXPECT_EQ(pane().openDialog()->findChild<QLabel*>("deleteBriefText")->text(),
            "Delete \"Beta\" and all of its sections, exports, and history?");
  // The tile slides back while the dialog is still open, so the question does not hold up the
  // animation.
  EXPECT_TRUE(waitUntil([&] { return beta->swipeOffset() == 0; }, 2000));
  clickButton(pane().openDialog(), "Cancel");
  EXPECT_TRUE(await(repo().getDocumentById(b)));
  drag(tile("Beta"), -tile("Beta")->width() * 0.6);
  pane().openDialog()->findChild<QPushButton*>("deleteBriefButton")->click();
  ASSERT_TRUE(waitUntil([&] { return !await(repo().getDocumentById(b)); }));
  waitForTiles(1);
}

TEST_F(BriefSidebarTest, AScreenshotOfGroupsWithAPinnedAndAnOpenBrief) {
  struct Spec {
    const char* title;
    const char* category;
    bool pinned;
    int health;
  };
  QString open;
  // The scores cover all three tones: 100 is good, 70 and 60 are fair, 40 and 30 are poor. The
  // long title shows how a tile copes with too much text.
  for (const Spec& s : {Spec{"Solar storage market scan", "Research", false, 100},
                        Spec{"Battery supplier shortlist", "Research", true, 70},
                        Spec{"Q3 launch plan and review notes for the whole team", "Work", false, 40},
                        Spec{"Hiring loop", "Work", false, 60}, Spec{"Loose ideas", "Uncategorized", false, 30}}) {
    // Gives the five briefs distinct times, from 12:37 to 15:05. With the three hours added later,
    // the picture is taken at 18:05.
    clock.advance(std::chrono::minutes(37));
    const QString id = await(repo().createDocument());
    await(repo().updateDocumentFields(id, QString::fromUtf8(s.title), s.pinned));
    await(repo().updateDocumentRouting(id, s.health, QString::fromUtf8(s.category), 80.0));
    if (QString::fromUtf8(s.title) == "Hiring loop") open = id;
  }
  // Set before the pane is first built, so the pane starts with this brief already open.
  selectedBriefDocumentIdProvider(*container).set(open);
  clock.advance(std::chrono::hours(3));
  waitForTiles(5);
  QStringList order;
  for (BriefDocTile* t : tiles()) order << t->brief().title;
  // The pinned brief leads although it is the second oldest. The order read here is that of the
  // child widgets, not of their positions on screen.
  EXPECT_EQ(order.first(), "Battery supplier shortlist");
  QCoreApplication::processEvents();
  const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs";
  QDir().mkpath(folder);
  // The picture is only saved for people to look at; the test compares no pixels.
  EXPECT_TRUE(pane().grab().save(folder + "/brief_sidebar.png"));
}

}  // namespace
}  // namespace korvel::test
