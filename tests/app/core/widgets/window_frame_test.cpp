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
  EXPECT_EQ(window.minimumSize(), QSize(900, 600));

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
