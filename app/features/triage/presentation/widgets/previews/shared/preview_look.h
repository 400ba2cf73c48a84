#pragma once

// The colours and type the preview panes draw with, read from the theme
// around a widget (or the fallback theme of the widget's brightness when it
// is outside any themed tree). Views re-read it on a palette change.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include "core/theme/korvel_colors.h"
#include "core/theme/korvel_fonts.h"
#include "core/theme/korvel_theme.h"

class QLabel;
class QWidget;

namespace korvel {

struct PreviewLook {
  KorvelColors colors;
  KorvelColorScheme scheme;
  bool dark = false;

  QColor primary() const { return scheme.primary; }
  // The primary colour for text and icons: the primary itself, or, where it
  // stands too faintly (a bright accent on a light theme), a darker or lighter
  // shade of it that reads at 4.5:1 on the raised surface, the window and the panels.
  QColor ink;
  QColor mutedText() const { return colors.textSecondary; }
  // The surface of boxes that stand out from the pane (notices, grids).
  QColor raisedSurface() const { return scheme.surfaceContainerHigh; }
};

PreviewLook previewLook(const QWidget* widget);

// A font of `family` (with the theme's families and the system's sans-serif
// face behind it) at `pixelSize` logical pixels, without ligatures.
QFont previewFont(const QString& family, double pixelSize, int weight = 400, double letterSpacing = 0);
// The bundled monospaced face, without ligatures.
QFont previewMonoFont(double pixelSize, int weight = 400);
// The heavy, widely spaced capitals of frame and notice titles.
QFont previewCapsFont(double pixelSize = 11);

// Sets the colour a label draws its text in.
void setTextColor(QLabel* label, const QColor& color);

}  // namespace korvel
