/*
 * Follows help anchors from a widget to the registry that tells a help tour where to point.
 * HelpAnchor::attach ties a widget to an id, a label and possibly a view, and registration reaches
 * the registry only on a later turn of the event loop, so the tests call settle() between a change
 * and its check. A lookup then gives the place, or the reason why there is none. Removal is tested
 * in the awkward orders: an id taken over by another widget, an id changed on the way, and a
 * registry disposed first.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "core/help_engine/help_anchor_registry.h"
#include "core/providers/provider_container.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

class HelpAnchorRegistryTest : public ::testing::Test {
 protected:
  HelpAnchorRegistry& registry() { return helpAnchorRegistryProvider(container); }
  // A shown window with one child at (30, 40), 200 × 100.
  QWidget* area() {
    window = std::make_unique<QWidget>();
    window->resize(600, 400);
    auto* child = new QWidget(window.get());
    // This position and size come back in the lookups below, as the child sits directly in the
    // window.
    child->setGeometry(30, 40, 200, 100);
    window->show();
    QCoreApplication::processEvents();
    return child;
  }
  void settle() {
    // Runs several turns, so that work which one queued call posts for the next turn is done as
    // well.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  }
  ProviderContainer container;
  // Declared after the container and therefore destroyed before it: the anchors go with their
  // widgets while the registry they report to still exists.
  std::unique_ptr<QWidget> window;
};

TEST_F(HelpAnchorRegistryTest, LookupsTellWhereAnAnchorIsOrWhyNot) {
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard), HelpAnchorLookup{});

  QWidget* list = area();
  HelpAnchor::attach(list, container, "history-list", "History item list", ViewType::clipboard);
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard).status, HelpAnchorStatus::notRegistered)
      << "registration waits for the next turn";
  settle();
  EXPECT_EQ(list->accessibleName(), "History item list");
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard),
            (HelpAnchorLookup{HelpAnchorStatus::visible, QRect(30, 40, 200, 100), "History item list",
                              ViewType::clipboard}));
  // Asking for the wrong view gives no rectangle but does give the label and the view where the
  // anchor lives, which is enough to tell the user where to go.
  EXPECT_EQ(registry().lookup("history-list", ViewType::folders),
            (HelpAnchorLookup{HelpAnchorStatus::registeredForOtherView, std::nullopt, "History item list",
                              ViewType::clipboard}));
  // Hiding the widget does not unregister the anchor. The entry keeps its label, and only the
  // place is missing until the widget shows again.
  list->hide();
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard).status, HelpAnchorStatus::notMounted);
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard).label, "History item list");
  EXPECT_EQ(registry().rectFor("history-list", ViewType::clipboard), std::nullopt);

  // An anchor without a view is found whatever view is asked for.
  QWidget* bar = new QWidget(window.get());
  bar->setGeometry(0, 0, 600, 52);
  bar->show();
  HelpAnchor::attach(bar, container, "global-toolbar", "Global toolbar");
  settle();
  for (ViewType v : {ViewType::clipboard, ViewType::settings})
    EXPECT_EQ(registry().rectFor("global-toolbar", v), QRect(0, 0, 600, 52));
  // With a third argument the rectangle is given in that widget's coordinates. The list starts at
  // (30, 40) in the window and the bar at (0, 0), so the bar lies at (-30, -40) as seen from the
  // list.
  EXPECT_EQ(registry().rectIn("global-toolbar", std::nullopt, list), QRect(-30, -40, 600, 52));
}

TEST_F(HelpAnchorRegistryTest, ALaterRegistrationSurvivesTheEarliersDisposal) {
  QWidget* first = area();
  auto* second = new QWidget(window.get());
  second->setGeometry(300, 10, 50, 50);
  second->show();
  HelpAnchor* a = HelpAnchor::attach(first, container, "history-list", "A", ViewType::clipboard);
  settle();
  HelpAnchor::attach(second, container, "history-list", "B", ViewType::clipboard);
  settle();
  int notified = 0;
  // Connected only after both registrations have settled, so the counter sees removals alone.
  QObject::connect(&registry(), &HelpAnchorRegistry::changed, [&] { ++notified; });
  // Both anchors used the same id and "B" replaced "A". The leaving anchor must recognise that the
  // entry is no longer its own, or it would take the live one away.
  delete a;
  settle();
  EXPECT_EQ(notified, 0) << "the earlier anchor's leaving removes nothing";
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard).label, "B");
  EXPECT_EQ(registry().rectFor("history-list", ViewType::clipboard), QRect(300, 10, 50, 50));
  // Here the widget is deleted, not the anchor, and its anchor leaves with it.
  delete second;
  settle();
  EXPECT_EQ(notified, 1);
  EXPECT_EQ(registry().lookup("history-list", ViewType::clipboard).status, HelpAnchorStatus::notRegistered);
}

TEST_F(HelpAnchorRegistryTest, ReconfiguringAndDisposal) {
  QWidget* w = area();
  HelpAnchor* anchor = HelpAnchor::attach(w, container, "discovery-view", "Discovery", ViewType::discovery);
  settle();
  // A new label under the same id waits for the next turn, like a registration. Until then the old
  // label is still given, so the id never goes missing between the two.
  anchor->reconfigure("discovery-view", "Discovery and search", ViewType::discovery);
  EXPECT_EQ(registry().lookup("discovery-view", ViewType::discovery).label, "Discovery") << "until the next turn";
  settle();
  EXPECT_EQ(registry().lookup("discovery-view", ViewType::discovery).label, "Discovery and search");
  // With a new id the old entry goes immediately, while the new one appears after settle(). In
  // between, neither id leads to the widget.
  anchor->reconfigure("discovery-workbench", "Discovery query workbench", ViewType::discovery);
  EXPECT_EQ(registry().lookup("discovery-view", ViewType::discovery).status, HelpAnchorStatus::notRegistered)
      << "another id leaves the old entry at once";
  settle();
  EXPECT_EQ(registry().lookup("discovery-workbench", ViewType::discovery).status, HelpAnchorStatus::visible);

  // A removal heard only after disposal reaches nobody.
  int notified = 0;
  QObject::connect(&registry(), &HelpAnchorRegistry::changed, [&] { ++notified; });
  delete anchor;
  // Disposal comes after the anchor is deleted but before the event loop runs, so the notice of
  // the removal is still outstanding when the registry shuts down. It must then be dropped without
  // a signal.
  registry().dispose();
  settle();
  EXPECT_EQ(notified, 0);
  EXPECT_TRUE(registry().isDisposed());
}

}  // namespace
}  // namespace korvel
