#include "core/widgets/shell_look.h"

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"

#include <QPixmap>
#include <QWidget>

namespace korvel {

QColor shellAccent(const QWidget* widget) { return korvelColors(widget).accent; }

bool shellIsDark(const QWidget* widget) {
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme())
    return host->theme()->brightness == Brightness::dark;
  const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
  return window.lightness() < 128;
}

QIcon shellIcon(const QString& key, const QColor& color) {
  return QIcon(QPixmap::fromImage(KorvelIcons::render(key, 64, color)));
}

}  // namespace korvel
