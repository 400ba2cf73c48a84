#pragma once

// A themed main window over a fresh library, attached as the application's
// main window, for the history pane, the palette and the finder. No workspace
// triage runs: tests put the results they need into the provider.

#include <QApplication>
#include <QDir>
#include <QPromise>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

#include "app/core/state/history_fixture.h"
#include "core/state/navigator_key.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "support/application_look_guard.h"

namespace korvel::test {

class HistoryViewFixture : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    ReviewStateServices services = ReviewStateServices::application();
    services.openTriageStream = nullptr;
    // The map is refreshed only when a test asks for it (`regenerations`).
    services.regenerateTriage = [this](ProviderContainer&) {
      regenerations.push_back(std::make_shared<QPromise<TriageResult>>());
      regenerations.back()->start();
      return regenerations.back()->future();
    };
    container->overrideValue(reviewStateServicesProvider, services);
    window = std::make_unique<QWidget>();
    window->resize(1000, 720);
    window->setAutoFillBackground(true);
    host = new KorvelThemeHost(window.get(), true);
    setDark(true);
    navigatorKey().attach(window.get(), container.get());
  }
  void TearDown() override {
    navigatorKey().detach();
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top != window.get() && top->parentWidget() == window.get()) delete top;
    window.reset();
    HistoryFixture::TearDown();
  }
  void setDark(bool dark) {
    host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                        : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                   false);
  }
  // Saves `widget`'s picture as <build>/screenshots/history/<name>.png.
  static void saveShot(QWidget* widget, const QString& name) {
    const QString folder = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/history";
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(widget->grab().toImage().save(folder + "/" + name + ".png")) << name.toStdString();
  }

  ApplicationLookGuard look;
  std::unique_ptr<QWidget> window;
  std::vector<std::shared_ptr<QPromise<TriageResult>>> regenerations;
  KorvelThemeHost* host = nullptr;
};

}  // namespace korvel::test
