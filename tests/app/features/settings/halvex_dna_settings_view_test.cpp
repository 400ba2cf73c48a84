// "MAP SETTINGS": where closing returns to, and how the view looks.
#include "features/settings/presentation/views/halvex_dna_settings_view.h"

#include <QAbstractButton>
#include <QDir>

#include "app/core/state/history_fixture.h"
#include "core/state/app_state.h"
#include "core/state/halvex_dna_settings.h"
#include "core/theme/korvel_theme_host.h"
#include "support/application_look_guard.h"

namespace korvel::test {
namespace {

class MapSettingsViewTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
    awaitFuture(halvexDnaSettingsProvider(*container).loading());
  }
  SelectedViewNotifier& views() { return selectedViewProvider(*container); }
};

TEST_F(MapSettingsViewTest, ClosingReturnsWhereTheViewWasOpenedFrom) {
  // Opened from the settings screen: the return view is recorded, the history left alone.
  views().select(ViewType::clipboard);
  views().select(ViewType::settings);
  dnaSettingsReturnViewProvider(*container).setState(ViewType::settings);
  views().setState(ViewType::dnaSettings);
  HalvexDnaSettingsView view(*container);
  EXPECT_EQ(view.closeButton()->toolTip(), "Close Map Settings");
  view.closeButton()->click();
  EXPECT_EQ(views().state(), ViewType::settings);
  EXPECT_FALSE(dnaSettingsReturnViewProvider(*container).state());

  // Opened from the clip detail: back through the view history.
  views().select(ViewType::clipboard);
  views().select(ViewType::dnaSettings);
  view.close();
  EXPECT_EQ(views().state(), ViewType::clipboard);
}

TEST_F(MapSettingsViewTest, Screenshots) {
  const QString dir = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/map_settings";
  ASSERT_TRUE(QDir().mkpath(dir));
  for (bool dark : {false, true}) {
    ApplicationLookGuard look;
    QWidget root;
    root.setAutoFillBackground(true);
    auto* host = new KorvelThemeHost(&root);
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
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
