#include "core/widgets/busy_spinner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QVBoxLayout>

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

}  // namespace
}  // namespace korvel
