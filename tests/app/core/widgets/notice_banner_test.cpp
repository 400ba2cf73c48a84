#include "core/widgets/notice_banner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

#include <thread>

#include "core/platform/desktop_notifications.h"
#include "core/platform/user_notices.h"
#include "core/providers/provider_container.h"
#include "core/widgets/snack_bar.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

struct RecordedNotifier : DesktopNotifier {
  QStringList keys;
  QStringList bodies;
  void notify(const QString& key, const QString&, const QString& body) override {
    keys << key;
    bodies << body;
  }
};

UserNotice notice(const QString& key, const QString& text, NoticeLevel level, bool ongoing) {
  UserNotice n;
  n.key = key;
  n.text = text;
  n.level = level;
  n.ongoing = ongoing;
  return n;
}

struct NoticeFixture : ::testing::Test {
  ProviderContainer container;
  std::shared_ptr<RecordedNotifier> desktop = std::make_shared<RecordedNotifier>();
  QWidget window;
  NoticeBanner* banner = nullptr;
  SnackBarHost* snacks = nullptr;

  void SetUp() override {
    container.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(desktop));
    window.resize(800, 400);
    auto* column = new QVBoxLayout(&window);
    banner = new NoticeBanner(container, &window);
    column->addWidget(banner);
    column->addStretch(1);
    snacks = new SnackBarHost(&window);
    window.show();
  }
  UserNotices& notices() { return userNoticesProvider(container); }
};

// An ongoing notice stays as a strip with its action until it is resolved;
// a later notice of the same key takes its place instead of adding a second.
TEST_F(NoticeFixture, OngoingNoticesStayUntilResolvedAndReplaceByKey) {
  int retried = 0;
  UserNotice full = notice("disk", "Korvel cannot save new copies: the disk is full.", NoticeLevel::error, true);
  full.actionLabel = "Retry";
  full.action = [&] { ++retried; };
  notices().post(full);
  EXPECT_EQ(banner->shownTexts(), QStringList{"Korvel cannot save new copies: the disk is full."});
  EXPECT_TRUE(banner->isVisible());
  auto* action = banner->findChild<QPushButton*>("noticeAction");
  ASSERT_NE(action, nullptr);
  action->click();
  EXPECT_EQ(retried, 1);

  notices().post(notice("disk", "Still full: 3 copies wait in memory.", NoticeLevel::error, true));
  EXPECT_EQ(banner->shownTexts(), QStringList{"Still full: 3 copies wait in memory."});
  EXPECT_EQ(notices().ongoing().size(), 1);

  notices().resolve("disk");
  EXPECT_TRUE(banner->shownTexts().isEmpty());
  EXPECT_FALSE(banner->isVisible());
  EXPECT_TRUE(notices().ongoing().isEmpty());
}

// A one-off notice goes to the snack bar, not to a strip.
TEST_F(NoticeFixture, OneOffNoticesGoToTheSnackBar) {
  notices().post(notice("refused", "This copy is larger than the limit.", NoticeLevel::warning, false));
  EXPECT_TRUE(banner->shownTexts().isEmpty());
  EXPECT_EQ(snacks->currentText(), "This copy is larger than the limit.");
}

// While no window of the application is in front of the user, each notice
// also reaches the desktop, under its key; while the window is, it does not.
TEST_F(NoticeFixture, NoticesReachTheDesktopOnlyWhileTheWindowIsOutOfSight) {
  // Shown but never activated: another program has the focus.
  ASSERT_TRUE(UserNotices::outOfSight());
  notices().post(notice("refused", "A copy was refused.", NoticeLevel::warning, false));
  EXPECT_EQ(desktop->keys, QStringList{"refused"});
  EXPECT_EQ(desktop->bodies, QStringList{"A copy was refused."});

  window.activateWindow();
  ASSERT_TRUE(test::waitUntil([] { return !UserNotices::outOfSight(); }));
  notices().post(notice("refused", "A second copy was refused.", NoticeLevel::warning, false));
  EXPECT_EQ(desktop->keys.size(), 1);
}

// Services post from worker threads too; the notice arrives on the UI thread.
TEST_F(NoticeFixture, NoticesPostedFromAWorkerArrive) {
  UserNotices* target = &notices();
  std::thread worker([target] { target->post(notice("engine", "Files wait for the engine.", NoticeLevel::info, true)); });
  worker.join();
  EXPECT_TRUE(test::waitUntil([&] { return banner->shownTexts() == QStringList{"Files wait for the engine."}; }));
}

}  // namespace
}  // namespace korvel
