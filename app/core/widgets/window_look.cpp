/*
 * Copies the font, palette and style sheet of a window's theme onto a dialog, which stays as it is
 * when there is no window, host or theme.
 */
#include "core/widgets/window_look.h"

#include <QWidget>

#include "core/theme/korvel_theme_host.h"

namespace korvel {

void applyWindowLook(QWidget* dialog, QWidget* window) {
  const KorvelThemeHost* host = window ? KorvelThemeHost::of(window) : nullptr;
  if (!host || !host->theme()) return;
  dialog->setFont(host->theme()->defaultFont());
  dialog->setPalette(host->theme()->palette());
  dialog->setStyleSheet(host->theme()->styleSheet());
}

}  // namespace korvel
