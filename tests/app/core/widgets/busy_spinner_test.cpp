#include "core/widgets/busy_spinner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>

#include <functional>
#include <QVBoxLayout>

#include "core/widgets/ticker_switch.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Counts the windows that show while it watches.
struct WindowShows : QObject {
  int shown = 0;
  WindowShows() { qApp->installEventFilter(this); }
  ~WindowShows() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
      ++shown;
    return false;
  }
};

// A spinner started before it is placed (as panes build their loading state)
// never becomes a window of its own, which would take the focus from the
// main window; placed in a shown page it turns there.
TEST(BusySpinnerTest, StartedBeforeItHasAParentItShowsOnlyInItsPage) {
  QWidget window;
  window.show();
  WindowShows shows;
  auto* spinner = new BusySpinner(nullptr, 20);
  spinner->setRunning(true);
  EXPECT_EQ(shows.shown, 0);
  EXPECT_FALSE(spinner->isVisible());

  auto* column = new QVBoxLayout(&window);
  column->addWidget(spinner);
  EXPECT_TRUE(test::waitUntil([&] { return spinner->isVisible(); }));
  EXPECT_EQ(shows.shown, 0);

  EXPECT_TRUE(spinner->isRunning());
  spinner->setRunning(false);
  EXPECT_FALSE(spinner->isRunning());
  EXPECT_FALSE(spinner->isVisible());
}

// A loading state left running in a page the stack no longer shows, or in a
// window the user is not looking at, must not wake the application 20 times
// a second; it turns again as soon as it can be seen.
TEST(BusySpinnerTest, TurnsOnlyWhileItCanBeSeen) {
  QStackedWidget stack;
  auto* loading = new QWidget;
  auto* loaded = new QWidget;
  stack.addWidget(loading);
  stack.addWidget(loaded);
  auto* spinner = new BusySpinner(loading, 20);
  spinner->setRunning(true);
  stack.show();
  ASSERT_TRUE(test::waitUntil([&] { return spinner->isVisible(); }));
  EXPECT_TRUE(spinner->isTurning());

  struct Step {
    const char* what;
    std::function<void()> act;
    bool turning;
    bool running = true;  // still asked to run
  };
  const Step steps[] = {
      {"its page goes away", [&] { stack.setCurrentWidget(loaded); }, false},
      {"its page comes back", [&] { stack.setCurrentWidget(loading); }, true},
      {"the application goes to the background", [] { TickerSwitch::instance().setEnabled(false); }, false},
      {"the application comes back", [] { TickerSwitch::instance().setEnabled(true); }, true},
      {"the window is hidden", [&] { stack.hide(); }, false},
      {"the window shows again", [&] { stack.show(); }, true},
      {"it stops", [&] { spinner->setRunning(false); }, false, false},
      {"it starts while its page is away", [&] {
         stack.setCurrentWidget(loaded);
         spinner->setRunning(true);
       }, false},
      {"then its page shows", [&] { stack.setCurrentWidget(loading); }, true},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(spinner->isTurning(), step.turning) << step.what;
    EXPECT_EQ(spinner->isRunning(), step.running) << step.what;
  }
  TickerSwitch::instance().setEnabled(true);
}

}  // namespace
}  // namespace korvel
