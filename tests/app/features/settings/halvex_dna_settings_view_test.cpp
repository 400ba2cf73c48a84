// "MAP SETTINGS": where closing returns to, and how the view looks.
#include "features/settings/presentation/views/halvex_dna_settings_view.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>

#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/widgets/halvex_dna_settings_controls.h"
#include "main_layout.h"
#include "support/application_look_guard.h"
#include "support/themed_root.h"

namespace korvel::test {
namespace {

class MapSettingsViewTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    // The stored settings are loaded before a test begins, so a late load cannot replace values
    // the test has set.
    awaitFuture(halvexDnaSettingsProvider(*container).loading());
  }
  SelectedViewNotifier& views() { return selectedViewProvider(*container); }
};

TEST_F(MapSettingsViewTest, ClosingReturnsWhereTheViewWasOpenedFrom) {
  // Opened from the settings screen: the return view is recorded, the history left alone.
  views().select(ViewType::clipboard);
  // The history now holds the clipboard behind the settings. A close that went by the history
  // would land on the clipboard, so the check for settings below tells the two ways apart.
  views().select(ViewType::settings);
  dnaSettingsReturnViewProvider(*container).setState(ViewType::settings);
  views().setState(ViewType::dnaSettings);
  HalvexDnaSettingsView view(*container);
  EXPECT_EQ(view.closeButton()->toolTip(), "Close Map Settings");
  view.closeButton()->click();
  EXPECT_EQ(views().state(), ViewType::settings);
  // The recorded return view is used once and cleared; left in place, it would also decide the
  // next close.
  EXPECT_FALSE(dnaSettingsReturnViewProvider(*container).state());

  // Opened from the clip detail: back through the view history.
  views().select(ViewType::clipboard);
  views().select(ViewType::dnaSettings);
  // The same view object is closed again, this time with no return view recorded, so the history
  // decides.
  view.close();
  EXPECT_EQ(views().state(), ViewType::clipboard);
}

// From the narrowest content pane to a wide one and back, the word pills end
// above the add row and no control reaches past the page's right edge.
TEST_F(MapSettingsViewTest, TheWordPillsStayAboveTheAddRowAtEveryWidth) {
  // Makes exclusion00 to exclusion43, enough words to fill several rows of pills at narrow widths.
  QStringList words;
  for (int i = 0; i < 44; ++i) words << QStringLiteral("exclusion%1").arg(i, 2, 10, QChar('0'));
  auto& settings = halvexDnaSettingsProvider(*container);
  settings.setState(settings.state().copyWith({.exclusionLexicon = words}));
  HalvexDnaSettingsView view(*container);
  // The lookup goes by object name and gives a plain QWidget. A null result stays null through the
  // cast, so the assertion still catches it.
  auto* controls = static_cast<HalvexDnaSettingsControls*>(view.findChild<QWidget*>("halvexDnaSettingsControls"));
  ASSERT_NE(controls, nullptr);
  view.resize(int(kContentMinWidth), 800);
  view.show();
  std::vector<int> widths;
  for (int width = int(kContentMinWidth); width <= 1200; width += 35) widths.push_back(width);
  for (int width = 1200; width >= int(kContentMinWidth); width -= 45) widths.push_back(width);
  for (const int width : widths) {
    view.resize(width, 800);
    // One resize can post further layout events, so several rounds run before anything is
    // measured.
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
    // Maps each widget into the coordinates of the controls, so that rectangles compare whatever
    // their direct parents are.
    const auto box = [&](QWidget* w) { return QRect(w->mapTo(controls, QPoint(0, 0)), w->size()); };
    // The highest of the four controls counts as the top of the add row, in case they do not share
    // one line.
    const int addRowTop = std::min({box(controls->addField()).top(), box(controls->addButton()).top(),
                                    box(controls->resetButton()).top(), box(controls->clearButton()).top()});
    int lowestPill = 0;
    std::vector<QAbstractButton*> pills = controls->lexiconPills();
    if (controls->morePill()) pills.push_back(controls->morePill());
    ASSERT_FALSE(pills.empty());
    for (QAbstractButton* pill : pills) {
      // QRect's bottom() and right() are the last pixel inside: a widget at x 0 and 100 wide has
      // right() 99. Hence the width() - 1 in the checks around here.
      lowestPill = std::max(lowestPill, box(pill).bottom());
      EXPECT_LE(box(pill).right(), controls->width() - 1) << width << " " << pill->text().toStdString();
    }
    EXPECT_LT(lowestPill, addRowTop) << "at a width of " << width;
    EXPECT_LE(box(controls->clearButton()).right(), controls->width() - 1) << width;
    const QWidget* page = controls->parentWidget();
    EXPECT_LE(controls->geometry().right(), page->width() - 1) << width;
  }
}

TEST_F(MapSettingsViewTest, Screenshots) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/map_settings";
  ASSERT_TRUE(QDir().mkpath(dir));
  for (bool dark : {false, true}) {
    // Made before the root widget and so destroyed after it, once per theme; neither round leaves
    // its look to the next.
    ApplicationLookGuard look;
    QWidget root;
    themeRoot(root, dark);
    // The root owns the view and deletes it at the end of each round.
    auto* view = new HalvexDnaSettingsView(*container, &root);
    view->setGeometry(0, 0, 900, 1000);
    root.resize(900, 1000);
    root.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(root.grab().toImage().save(dir + (dark ? "/map-settings-dark.png" : "/map-settings-light.png")));
  }
}

}  // namespace
}  // namespace korvel::test
