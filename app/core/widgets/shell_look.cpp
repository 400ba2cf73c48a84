#include "core/widgets/shell_look.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace korvel {
namespace {

QString freedesktopName(const QString& key) {
  static const QHash<QString, QString> names{
      {"warning", "dialog-warning"}, {"back", "go-previous"},  {"clipboard", "edit-paste"},
      {"security", "security-high"}, {"close", "window-close"}, {"add", "list-add"},
      {"add_circled", "list-add"},
  };
  return names.value(key, key);
}

}  // namespace

QColor shellAccent(const QWidget* widget) {
  return widget ? widget->palette().color(QPalette::Highlight) : QColor(0x4F, 0x98, 0xA3);
}

bool shellIsDark(const QWidget* widget) {
  const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
  return window.lightness() < 128;
}

QIcon shellIcon(const QString& key, const QColor& color) {
  const QIcon themed = QIcon::fromTheme(freedesktopName(key));
  if (themed.isNull()) return themed;
  QPixmap pm = themed.pixmap(64, 64);
  QPainter p(&pm);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(pm.rect(), color);
  p.end();
  return QIcon(pm);
}

}  // namespace korvel
