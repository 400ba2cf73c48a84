/*
 * Answers questions of colour from the theme host or the palette, and builds icons and dialog
 * columns from the same theme helpers.
 */
#include "core/widgets/shell_look.h"

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include "core/theme/font_scale.h"

namespace korvel {

QColor shellAccent(const QWidget* widget) { return korvelColors(widget).accent; }

bool shellIsDark(const QWidget* widget) {
  // A host that has no theme yet falls through to the palette test below.
  if (const KorvelThemeHost* host = KorvelThemeHost::of(widget); host && host->theme())
    return host->theme()->brightness == Brightness::dark;
  const QColor window = widget ? widget->palette().color(QPalette::Window) : QColor(Qt::white);
  // Lightness runs from 0 to 255, so 128 splits it in half; the white used for a null widget
  // counts as light.
  return window.lightness() < 128;
}

bool systemPaletteIsDark() { return QGuiApplication::palette().color(QPalette::Window).lightness() < 128; }

QIcon shellIcon(const QString& key, const QColor& color) {
  return QIcon(QPixmap::fromImage(KorvelIcons::render(key, 64, color)));
}

// The returned layout already belongs to the dialog; the caller adds its own rows below the title.
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title) {
  dialog->setWindowTitle(title);
  dialog->setMinimumWidth(360);
  auto* box = new QVBoxLayout(dialog);
  box->setContentsMargins(20, 20, 20, 16);
  box->setSpacing(8);
  auto* label = new QLabel(title, dialog);
  label->setObjectName(QStringLiteral("dialogTitle"));
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(scaledFont(bold, 1.2));
  box->addWidget(label);
  return box;
}

}  // namespace korvel
