// The term connections list: paging, the similarity text, the delete action, and how it looks.
#include "features/taxonomy/presentation/widgets/connections_list.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "core/theme/korvel_theme_host.h"
#include "support/application_look_guard.h"
#include "features/taxonomy/presentation/widgets/empty_band.h"

namespace korvel {
namespace {

// Builds numbered sample connections and feeds them to a ConnectionsList, then checks the list
// through its caption, its model, its buttons and its delete callback. The data goes in through
// setConnections, and the list keeps its own count of rows shown across later calls. Lists are
// shown before visibility is checked, because Qt reports a child of a hidden window as not
// visible. The last test asserts nothing about the look; it saves pictures to be viewed.
std::vector<HalvexConnection> connections(int count) {
  std::vector<HalvexConnection> list;
  for (int i = 0; i < count; ++i) {
    HalvexConnection c;
    c.termA = QStringLiteral("term%1").arg(i);
    c.termB = QStringLiteral("other%1").arg(i);
    // Falls by 0.001 a row, from 0.99 in row 0 to 0.896 in row 94, so the sample is already in
    // descending order.
    c.similarity = 0.99 - i * 0.001;
    list.push_back(c);
  }
  return list;
}

TEST(ConnectionsList, PagesFortyAtATimeUntilAllAreShown) {
  ConnectionsList list;
  list.setConnections(connections(95));
  list.show();
  struct Step {
    std::function<void()> action;
    const char* caption;
    int rows;
    bool buttons;
  };
  // The steps run in order on one list, each starting from the rows the previous one left. The
  // last click adds only 15 rows, as 80 + 40 would pass the 95 there are, and both buttons then go
  // away.
  const std::vector<Step> steps{
      {[] {}, "Top 40 of 95", 40, true},
      {[&] { list.showMoreButton()->click(); }, "Top 80 of 95", 80, true},
      {[&] { list.showMoreButton()->click(); }, "Top 95 of 95", 95, false},
  };
  for (const Step& step : steps) {
    step.action();
    EXPECT_EQ(list.caption(), step.caption);
    EXPECT_EQ(list.rows()->model()->rowCount(), step.rows) << step.caption;
    EXPECT_EQ(list.showMoreButton()->isVisible(), step.buttons) << step.caption;
    EXPECT_EQ(list.showAllButton()->isVisible(), step.buttons) << step.caption;
  }

  ConnectionsList all;
  all.setConnections(connections(95));
  all.show();
  all.showAllButton()->click();
  EXPECT_EQ(all.caption(), "Top 95 of 95");
  EXPECT_FALSE(all.showMoreButton()->isVisible());
  // New data keeps the rows shown.
  all.setConnections(connections(120));
  // The count stays at 95 and does not fall back to the first page of 40; the 25 new rows are
  // counted only in the total.
  EXPECT_EQ(all.caption(), "Top 95 of 120");

  ConnectionsList exact;
  exact.setConnections(connections(40));
  exact.show();
  // Exactly one full page leaves nothing to fetch, so the buttons stay hidden at the boundary.
  EXPECT_EQ(exact.caption(), "Top 40 of 40");
  EXPECT_FALSE(exact.showMoreButton()->isVisible());
}

TEST(ConnectionsList, AnEmptyListShowsItsBandAndRowsCarryTermsAndTwoDecimals) {
  ConnectionsList list;
  list.show();
  EXPECT_TRUE(list.emptyBand()->isVisible());
  EXPECT_EQ(list.emptyBand()->text(), "No term relationships recorded yet.");

  // The text has two decimals even for whole values, so 1 reads "1.00".
  for (const auto& [value, text] : std::vector<std::pair<double, QString>>{{0.5, "0.50"}, {0.333, "0.33"}, {1, "1.00"}})
    EXPECT_EQ(similarityText(value), text);
  auto rows = connections(2);
  rows[0].similarity = 0.333;
  list.setConnections(rows);
  EXPECT_FALSE(list.emptyBand()->isVisible());
  // The row's display text holds both terms and the rounded similarity; fromUtf8 decodes the
  // middle dot between them.
  EXPECT_EQ(list.rows()->model()->index(0, 0).data().toString(), QString::fromUtf8("term0  \u00B7  other0   0.33"));
}

TEST(ConnectionsList, TheDeleteButtonAndTheDeleteKeyHandTheRowsConnectionOver) {
  ConnectionsList list;
  list.resize(480, 400);
  std::vector<QString> deleted;
  list.setOnDelete([&](const HalvexConnection& c) { deleted.push_back(c.termA); });
  list.setConnections(connections(3));
  list.show();
  QListView* rows = list.rows();
  // visualRect answers in viewport coordinates, which is why the clicks go to the viewport and not
  // to the list view.
  const QRect second = rows->visualRect(rows->model()->index(1, 0));
  // The button sits at the row's right end; a click elsewhere does nothing.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(second.right() - 16, second.center().y()));
  // Lands on the row's text, so the callback must not run a second time.
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, QPoint(second.left() + 40, second.center().y()));
  EXPECT_EQ(deleted, std::vector<QString>{"term1"});
  rows->setFocus();
  // The key acts on the current row. Index 2 still being term2 shows that the list only reports a
  // deletion and leaves its rows to whoever set them.
  rows->setCurrentIndex(rows->model()->index(2, 0));
  QTest::keyClick(rows, Qt::Key_Delete);
  EXPECT_EQ(deleted, (std::vector<QString>{"term1", "term2"}));
}

TEST(ConnectionsList, Screenshots) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/taxonomy";
  ASSERT_TRUE(QDir().mkpath(dir));
  std::vector<HalvexConnection> rows;
  const std::vector<std::tuple<const char*, const char*, double>> sample{
      {"solar", "storage", 0.82}, {"battery", "lithium", 0.69}, {"grid", "storage", 0.66},
      {"inverter", "solar", 0.61}, {"wind", "turbine", 0.58},   {"microgrid", "battery", 0.333}};
  for (const auto& [a, b, s] : sample) {
    HalvexConnection c;
    c.termA = a;
    c.termB = b;
    c.similarity = s;
    rows.push_back(c);
  }
  auto many = connections(45);
  // 6 named and 45 numbered rows make 51, more than a page of 40, so the paging buttons are in the
  // picture.
  rows.insert(rows.end(), many.begin(), many.end());
  for (bool dark : {false, true}) {
    // Declared before root, so it is destroyed after the widgets, once in each pass of the loop.
    test::ApplicationLookGuard look;
    QWidget root;
    root.setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(&root);
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::desert)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::desert),
                   false);
    auto* column = new QVBoxLayout(&root);
    column->setContentsMargins(24, 24, 24, 24);
    auto* list = new ConnectionsList(&root);
    list->setConnections(rows);
    column->addWidget(list);
    // A second list without data puts the empty band in the same picture.
    auto* empty = new ConnectionsList(&root);
    column->addWidget(empty);
    column->addStretch();
    root.resize(560, 1600);
    root.show();
    // Lets pending show and layout events run before the window is grabbed.
    QCoreApplication::processEvents();
    const QImage shot = root.grab().toImage();
    ASSERT_TRUE(shot.save(dir + (dark ? "/connections-dark.png" : "/connections-light.png")));
  }
}

}  // namespace
}  // namespace korvel
