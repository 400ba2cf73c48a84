#pragma once

// The colours the review and clip-detail views draw with, taken from the
// theme around a widget: the palette and the colour scheme's primary,
// text, muted, raised surface, outline and error colours.

#include <QColor>

#include "core/theme/korvel_colors.h"

class QLabel;
class QWidget;

namespace korvel {

struct DetailLook {
  KorvelColors colors;
  bool dark = false;
  QColor primary;
  QColor text;
  QColor muted;
  QColor surface;
  QColor raised;
  QColor outline;
  QColor error;

  static DetailLook of(const QWidget* widget);
};

// A label that shows `text` as written, never as markup (clip and page texts
// come from outside), named `name` for style sheets and tests.
QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent);

// Wraps a label's text and keeps its longest word from widening the view: a
// token longer than the line (a path, an address) is cut at the edge instead.
void wrapFreely(QLabel* label);

// Contrast ratio of two opaque colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);
// Dark or white text, whichever reads better on `fill`.
QColor textColorOn(const QColor& fill);
// `color` made darker (on a light background) or lighter (on a dark one)
// until it reads on `background` at a ratio of at least `ratio`.
QColor legibleOn(const QColor& color, const QColor& background, double ratio = 3.5);
// `color` laid over `background`: an opaque colour.
QColor composite(const QColor& color, const QColor& background);

}  // namespace korvel
