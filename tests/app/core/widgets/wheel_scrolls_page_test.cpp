#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/widgets/wheel_scrolls_page.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// A page taller than its scroll area with a slider in its middle; the wheel
// turned over the slider either moves the slider or scrolls the page.
TEST(WheelScrollsPageTest, TheWheelOverASliderScrollsThePageUnlessTheSliderHasTheFocus) {
  for (const bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "slider focused" : "slider not focused");
    QWidget window;
    auto* outer = new QVBoxLayout(&window);
    auto* area = new QScrollArea(&window);
    area->setWidgetResizable(true);
    outer->addWidget(area);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addSpacing(500);
    auto* slider = new QSlider(Qt::Horizontal, page);
    slider->setRange(0, 100);
    slider->setValue(50);
    wheelScrollsPageUnlessFocused(slider);
    column->addWidget(slider);
    column->addSpacing(1500);
    area->setWidget(page);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    area->ensureWidgetVisible(slider);
    if (focused) {
      slider->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(test::waitUntil([&] { return slider->hasFocus(); }));
    }
    const int scrolled = area->verticalScrollBar()->value();

    // Turned down over the slider's middle.
    const QPointF at = QPointF(slider->rect().center());
    QWheelEvent wheel(at, slider->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);

    if (focused) {
      EXPECT_NE(slider->value(), 50) << "the focused slider takes the wheel";
      EXPECT_EQ(area->verticalScrollBar()->value(), scrolled);
    } else {
      EXPECT_EQ(slider->value(), 50) << "a value changed while scrolling past it";
      EXPECT_GT(area->verticalScrollBar()->value(), scrolled) << "the page scrolls on";
      EXPECT_FALSE(slider->hasFocus()) << "the wheel gives the slider no focus";
    }
  }
}

}  // namespace
}  // namespace korvel
