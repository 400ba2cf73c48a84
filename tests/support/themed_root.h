#pragma once

// Gives a test's root widget the look of the main window (the Astra theme,
// light or dark) for screenshots of one view.

#include <QWidget>

#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"

namespace korvel::test {

inline KorvelThemeHost* themeRoot(QWidget& root, bool dark) {
  root.setAutoFillBackground(true);
  auto* host = new KorvelThemeHost(&root);
  host->setTheme(dark ? KorvelTheme::darkThemeForVariant(ThemeVariant::astra)
                      : KorvelTheme::lightThemeForVariant(ThemeVariant::astra),
                 false);
  return host;
}

}  // namespace korvel::test
