/*
 * Checks how a theme host colours the widget tree it is attached to, and how snack bars behave
 * inside such a tree. A widget gets its colours from the nearest host above it, or the fallback
 * palette when there is none, so the tests move widgets and delete hosts between reads. Theme
 * switches are stepped by hand or applied at once, which keeps the results independent of real
 * time.
 */
#include "core/theme/korvel_theme_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QToolTip>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_snack_bar.h"

namespace korvel {
namespace {

// Several passes are made because handling one event can post another. The deferred deletes are
// sent explicitly, since processEvents() alone does not carry out deleteLater() requests made
// outside a running event loop.
void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(KorvelThemeHostTest, ViewsOutsideAThemedTreeGetTheFallbackPalette) {
  QWidget loose;
  EXPECT_EQ(korvelColors(&loose), KorvelColors::fallback());
  EXPECT_EQ(korvelColors(nullptr), KorvelColors::fallback());

  QWidget root;
  auto* child = new QLabel(&root);
  // The host is a child of the widget it themes, so the widget owns it and deletes it.
  auto* host = new KorvelThemeHost(&root);
  EXPECT_EQ(KorvelThemeHost::of(child), host);
  EXPECT_EQ(korvelColors(child), KorvelColors::fallback());  // no theme yet
  host->setTheme(KorvelTheme::bioglowDark());
  EXPECT_EQ(korvelColors(child), KorvelTheme::bioglowDark().colors);
  EXPECT_EQ(root.palette().color(QPalette::Window).rgba(), 0xFF001007u);
  // Icons inside take the theme's icon colour.
  KorvelIconView* icon = KorvelIcons::icon("check", 18, std::nullopt, child);
  EXPECT_EQ(icon->resolvedColor(), KorvelTheme::bioglowDark().iconColor);
}

TEST(KorvelThemeHostTest, AWidgetFollowsItsTreeAcrossMovesSwitchesAndHostsComingAndGoing) {
  QWidget dark;
  // A host built with false leaves the application's font as it is, which the dialog test below
  // checks with its second window.
  auto* darkHost = new KorvelThemeHost(&dark, false);
  darkHost->setTheme(KorvelTheme::bioglowDark(), false);
  QWidget light;
  auto* lightHost = new KorvelThemeHost(&light, false);
  lightHost->setTheme(KorvelTheme::desertLight(), false);
  auto* panel = new QWidget(&dark);
  auto* view = new QLabel(panel);
  ASSERT_EQ(korvelColors(view), KorvelTheme::bioglowDark().colors);

  // Moved into the other tree, then out of any.
  panel->setParent(&light);
  // Only the panel was moved, not the label itself, so a lookup remembered for the label must
  // notice that an ancestor changed.
  EXPECT_EQ(KorvelThemeHost::of(view), lightHost);
  EXPECT_EQ(korvelColors(view), KorvelTheme::desertLight().colors);
  // Without a parent the panel is owned by nobody until it is put back under the dark window.
  panel->setParent(nullptr);
  EXPECT_EQ(KorvelThemeHost::of(view), nullptr);
  EXPECT_EQ(korvelColors(view), KorvelColors::fallback());

  // The tree's theme switched: the next read has the new colours.
  panel->setParent(&dark);
  darkHost->setTheme(KorvelTheme::candyLight(), false);
  EXPECT_EQ(korvelColors(view), KorvelTheme::candyLight().colors);

  // A host of its own nearer the widget wins over the tree's; gone, the tree's is back.
  auto* nearHost = new KorvelThemeHost(panel, false);
  nearHost->setTheme(KorvelTheme::bioglowDark(), false);
  EXPECT_EQ(KorvelThemeHost::of(view), nearHost);
  // Deleting a child removes it from its parent, so the panel does not delete this host a second
  // time.
  delete nearHost;
  EXPECT_EQ(KorvelThemeHost::of(view), darkHost);

  // A tree whose host is deleted has none.
  delete darkHost;
  EXPECT_EQ(KorvelThemeHost::of(view), nullptr);
  EXPECT_EQ(KorvelThemeHost::of(&light), lightHost);
  delete panel;
}

TEST(KorvelThemeHostTest, DialogsMenusAndTooltipsTakeTheThemeFont) {
  QWidget window;
  auto* host = new KorvelThemeHost(&window);
  const KorvelThemeData theme = KorvelTheme::desertLight();
  host->setTheme(theme, false);
  const QString family = theme.defaultFont().family();
  // An empty family would let the comparisons below pass without a theme font being applied.
  ASSERT_FALSE(family.isEmpty());
  // Dialogs, menus and tooltips are windows of their own: they start from
  // the application's font, not the main window's.
  QDialog dialog(&window);
  QMenu menu(&window);
  auto* label = new QLabel("in a dialog", &dialog);
  EXPECT_EQ(dialog.font().family(), family);
  EXPECT_EQ(label->font().family(), family);
  EXPECT_EQ(menu.font().family(), family);
  EXPECT_EQ(QToolTip::font().family(), family);
  EXPECT_EQ(QApplication::palette().color(QPalette::Window), theme.palette().color(QPalette::Window));

  // A second window's own theme leaves the application's alone.
  QWidget console;
  // Declared after its parent widget, this host is destroyed first and detaches itself, so the
  // parent never tries to delete a stack object.
  KorvelThemeHost consoleHost(&console, false);
  consoleHost.setTheme(KorvelTheme::bioglowDark(), false);
  EXPECT_EQ(QApplication::font().family(), family);
}

TEST(KorvelThemeHostTest, WidgetsAddedLaterTakeTheThemePalette) {
  QWidget root;
  auto* before = new QLabel("before", &root);
  auto* host = new KorvelThemeHost(&root);
  host->setTheme(KorvelTheme::cyberDark(), false);
  auto* after = new QLabel("after", &root);
  // The label sits under a plain widget in between, to show that the palette passes through
  // widgets that set none of their own.
  auto* nested = new QLabel("nested", new QWidget(&root));
  root.show();
  QCoreApplication::processEvents();
  for (QLabel* label : {before, after, nested}) {
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFFFFFFFFu) << label->text().toStdString();
    EXPECT_EQ(label->palette().color(QPalette::Window).rgba(), 0xFF000000u) << label->text().toStdString();
  }
}

TEST(KorvelThemeHostTest, SwitchingBlendsOverTwoHundredMilliseconds) {
  QWidget root;
  KorvelThemeHost host(&root);
  const KorvelThemeData from = KorvelTheme::astraLight();
  const KorvelThemeData to = KorvelTheme::candyDark();
  host.setTheme(from);
  EXPECT_EQ(host.switchAnimation(), nullptr);  // the first theme applies at once

  int changes = 0;
  QObject::connect(&host, &KorvelThemeHost::colorsChanged, [&] { ++changes; });
  // This second theme starts an animation because one is already in place and no false is passed.
  host.setTheme(to);
  QVariantAnimation* animation = host.switchAnimation();
  ASSERT_NE(animation, nullptr);
  EXPECT_EQ(animation->duration(), 200);

  // Moving the animation to 100 of its 200 ms puts it halfway without waiting, so colours and
  // window palette must equal a blend at 0.5.
  animation->setCurrentTime(100);
  EXPECT_EQ(host.colors(), from.colors.lerp(to.colors, 0.5));
  EXPECT_EQ(root.palette().color(QPalette::Window),
            lerpColor(from.palette().color(QPalette::Window), to.palette().color(QPalette::Window), 0.5));

  animation->setCurrentTime(200);
  settle();
  EXPECT_EQ(host.colors(), to.colors);
  EXPECT_EQ(root.palette().color(QPalette::Window).rgba(), 0xFF0F1115u);
  EXPECT_EQ(root.styleSheet(), to.styleSheet());
  // A lower bound, because the number of steps the animation reports on the way is not fixed.
  EXPECT_GE(changes, 2);

  // Without animation the switch is immediate.
  host.setTheme(KorvelTheme::desertLight(), false);
  EXPECT_EQ(host.colors(), KorvelTheme::desertLight().colors);
}

// Gives each test a shown 800 by 600 window with a themed host and a content widget. Both are
// children of the window, which deletes them, so the raw pointers need no clean-up. Messages are
// requested for the content widget, but the tests look for the bars in the whole window.
class SnackBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(800, 600);
    host = new KorvelThemeHost(&window);
    host->setTheme(KorvelTheme::candyLight(), false);
    content = new QWidget(&window);
    window.show();
  }
  QWidget window;
  KorvelThemeHost* host = nullptr;
  QWidget* content = nullptr;
};

TEST_F(SnackBarTest, ASecondMessageReplacesTheFirst) {
  showJoyfulSnackBar(content, "Saved");
  showJoyfulSnackBar(content, "Copied to clipboard");
  // The replaced bar has to be really deleted before the bars are counted, otherwise two could be
  // found.
  settle();
  const auto bars = window.findChildren<KorvelSnackBar*>();
  ASSERT_EQ(bars.size(), 1);
  EXPECT_EQ(bars[0]->message(), "Copied to clipboard");
  EXPECT_TRUE(bars[0]->isVisible());
  EXPECT_EQ(currentSnackBar(content), bars[0]);
  // Floating at the bottom, at most 380 wide.
  EXPECT_EQ(bars[0]->width(), 380);
  EXPECT_EQ(bars[0]->geometry().left(), (800 - 380) / 2);
  // In a window 600 high, a top edge below 500 places the bar near the bottom without fixing its
  // exact height or margin.
  EXPECT_GT(bars[0]->geometry().top(), 500);
}

TEST_F(SnackBarTest, IconIsTheAccentCheckOrTheRedError) {
  showJoyfulSnackBar(content, "Done");
  KorvelSnackBar* ok = currentSnackBar(content);
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->iconView()->key(), "check_circle");
  // This is the accent of the light candy theme that SetUp() applies.
  EXPECT_EQ(ok->iconView()->resolvedColor().rgba(), 0xFF1E293Bu);
  EXPECT_EQ(ok->iconView()->iconSize(), 16);

  // One dark and one light theme must give the same red, so the error colour does not follow the
  // accent.
  for (const KorvelThemeData& theme : {KorvelTheme::cyberDark(), KorvelTheme::astraLight()}) {
    host->setTheme(theme, false);
    showJoyfulSnackBar(content, "Could not save", true);
    KorvelSnackBar* error = currentSnackBar(content);
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isError());
    EXPECT_EQ(error->iconView()->key(), "error");
    EXPECT_EQ(error->iconView()->resolvedColor().rgba(), 0xFFEF4444u);
  }
}

TEST_F(SnackBarTest, TheMessageGoesAwayOnItsOwnOrWhenDismissed) {
  showJoyfulSnackBar(content, "Saved");
  KorvelSnackBar* bar = currentSnackBar(content);
  ASSERT_NE(bar, nullptr);
  bar->dismiss();
  // After this the bar is destroyed, so the pointer must not be used again. The checks below ask
  // the window instead.
  settle();
  EXPECT_EQ(currentSnackBar(content), nullptr);
  EXPECT_TRUE(window.findChildren<KorvelSnackBar*>().isEmpty());
}

}  // namespace
}  // namespace korvel
