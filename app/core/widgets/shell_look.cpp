#include "core/widgets/shell_look.h"

#include "core/icons/korvel_icons.h"

#include <QPixmap>
#include <QWidget>

namespace korvel {

QColor shellAccent(const QWidget* widget) {
  return widget ? widget->palette().color(QPalette::Highlight) : QColor(0x4F, 0x98, 0xA3);
}

bool shellIsDark(const QWidget* widget) {
  const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
  return window.lightness() < 128;
}

QIcon shellIcon(const QString& key, const QColor& color) {
  return QIcon(QPixmap::fromImage(KorvelIcons::render(key, 64, color)));
}

}  // namespace korvel
