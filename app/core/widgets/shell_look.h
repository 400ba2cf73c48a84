#pragma once

// The few looks the shell's own views share: the palette's accent and the
// named icons, resolved in one place.

#include <QColor>
#include <QIcon>
#include <QString>

class QDialog;
class QVBoxLayout;
class QWidget;

namespace korvel {

// The palette's accent colour for `widget`.
QColor shellAccent(const QWidget* widget);
// True when `widget` is drawn in dark mode: its theme's brightness, or its
// palette's window colour where no theme host reaches it. The one test for
// "is the theme dark" that every view uses.
bool shellIsDark(const QWidget* widget);
// True when the application palette is dark: read before Korvel's theme
// replaces it, this is the desktop's own choice of light or dark.
bool systemPaletteIsDark();
// The named icon `key` tinted with `color`.
QIcon shellIcon(const QString& key, const QColor& color);

// The column of a small dialog of the shell: even margins and its bold title
// at the top (the dialog's window title as well).
QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title);

// Material amber 500.
inline const QColor kAmber{0xFF, 0xC1, 0x07};

}  // namespace korvel
