#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>

#include "core/services/platform_util.h"
#include "core/widgets/enhanced_window_manager.h"
#include "core/widgets/window_runner.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

TEST(EnhancedWindowManagerTest, SeveralBandsShareOneSetUpThatSetsTheMinimumSize) {
  EnhancedWindowManager::resetForTesting();
  QMainWindow window;
  window.setMinimumSize(100, 100);
  auto* column = new QWidget;
  window.setCentralWidget(column);
  // Three bands appear together.
  WindowRunner a(new QLabel("rail"), column), b(new QLabel("toolbar"), column), c(new QLabel("list"), column);
  window.show();
  ASSERT_TRUE(test::waitUntil([] { return EnhancedWindowManager::isInitialized(); }));
  // 900 by 600, or the screen's free area where it is smaller (the test screen is 800 by 600).
  const QSize screen = window.screen()->availableGeometry().size();
  EXPECT_EQ(window.minimumSize(), QSize(900, 600).boundedTo(screen));

  // A later change is not undone by another band: the set-up ran once.
  window.setMinimumSize(300, 300);
  WindowRunner late(new QLabel("late"), column);
  late.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(window.minimumSize(), QSize(300, 300));
}

TEST(EnhancedWindowManagerTest, SetUpWithoutAWindowFailsAndCanBeTriedAgain) {
  EnhancedWindowManager::resetForTesting();
  QFuture<void> failed = EnhancedWindowManager::initialize(nullptr);
  EXPECT_THROW(failed.waitForFinished(), std::runtime_error);
  EXPECT_FALSE(EnhancedWindowManager::isInitialized());
  QWidget window;
  EnhancedWindowManager::initialize(&window).waitForFinished();
  EXPECT_TRUE(EnhancedWindowManager::isInitialized());
}

TEST(EnhancedWindowManagerTest, PlacementMovesOnlyWithSeveralScreens) {
  QScreen* primary = QGuiApplication::primaryScreen();
  ASSERT_NE(primary, nullptr);
  EXPECT_EQ(EnhancedWindowManager::placementFor({primary}, primary), std::nullopt);
  EXPECT_EQ(EnhancedWindowManager::placementFor({}, nullptr), std::nullopt);
  EXPECT_EQ(EnhancedWindowManager::placementFor({primary, primary}, primary), primary->availableGeometry().topLeft());
  EXPECT_EQ(EnhancedWindowManager::placementFor({primary, primary}, nullptr), QPoint(0, 0));
}

// The window opens whole on its screen: 1200 by 800 where there is room,
// else as large as the free area (a 1400 by 900 screen at a scale of 1.5 has
// 933 by 600 of it), centred; the least size never passes the screen either.
TEST(EnhancedWindowManagerTest, TheWindowOpensInsideTheScreensFreeArea) {
  struct Case {
    const char* what;
    QRect available;
    QSize size;
    QSize minimum;
  };
  const Case cases[] = {
      {"room enough", QRect(0, 0, 1920, 1080), QSize(1200, 800), QSize(900, 600)},
      {"a panel at the top", QRect(0, 32, 1920, 1048), QSize(1200, 800), QSize(900, 600)},
      {"1400 by 900 at 1.5", QRect(0, 0, 933, 600), QSize(933, 600), QSize(900, 600)},
      {"smaller than the least size", QRect(0, 0, 800, 560), QSize(800, 560), QSize(800, 560)},
      {"a second screen to the right", QRect(1920, 0, 1280, 720), QSize(1200, 720), QSize(900, 600)},
  };
  for (const Case& c : cases) {
    const QRect frame = EnhancedWindowManager::fitToScreen(QSize(1200, 800), c.available);
    EXPECT_TRUE(c.available.contains(frame)) << c.what;
    EXPECT_EQ(frame.size(), c.size) << c.what;
    EXPECT_EQ(frame.center(), c.available.center()) << c.what;
    EXPECT_EQ(EnhancedWindowManager::minimumSizeOn(c.available), c.minimum) << c.what;
  }
}

TEST(EnhancedWindowManagerTest, ToggleMaximizeRestoresAMaximisedWindowAndMaximisesAgain) {
  QWidget window;
  window.resize(1000, 700);
  window.show();
  EnhancedWindowManager::toggleMaximize(&window).waitForFinished();
  EXPECT_TRUE(window.isMaximized());
  EnhancedWindowManager::toggleMaximize(&window).waitForFinished();
  EXPECT_FALSE(window.isMaximized());
  EXPECT_NO_THROW(EnhancedWindowManager::toggleMaximize(nullptr).waitForFinished());
}

TEST(WindowRunnerTest, DoubleClickOnTheBandMaximisesAndRestores) {
  QWidget window;
  window.resize(1000, 700);
  auto* band = new WindowRunner(new QLabel("band"), &window);
  band->setGeometry(0, 0, 1000, 52);
  window.show();
  auto doubleClick = [&] {
    QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(500, 20), band->mapToGlobal(QPointF(500, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(band, &press);
  };
  doubleClick();
  EXPECT_TRUE(window.isMaximized());
  doubleClick();
  EXPECT_FALSE(window.isMaximized());
}

TEST(PlatformUtilTest, TextsBecomeTheRightUrlAndNothingElseIsOpened) {
  test::IsolatedEnvironment env;
  const QString file = env.root() + "/notes 1.txt";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();

  const struct {
    QString text;
    QString url;  // empty: nothing is opened
  } cases[] = {
      {"https://example.org/a?b=1", "https://example.org/a?b=1"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"example.org", "https://example.org"},
      {"example.org/path", "https://example.org/path"},
      {file, QUrl::fromLocalFile(file).toString()},
      {"", ""},
      {"   ", ""},
  };
  QList<QUrl> opened;
  auto previous = PlatformUtil::setUrlOpener([&](const QUrl& url) {
    opened << url;
    return true;
  });
  for (const auto& c : cases) {
    opened.clear();
    PlatformUtil::openNative(c.text).waitForFinished();
    if (c.url.isEmpty()) {
      EXPECT_TRUE(opened.isEmpty()) << c.text.toStdString();
    } else {
      ASSERT_EQ(opened.size(), 1) << c.text.toStdString();
      EXPECT_EQ(opened[0].toString(), c.url) << c.text.toStdString();
    }
  }
  PlatformUtil::setUrlOpener(previous);
}

}  // namespace
}  // namespace korvel
