/*
 * Reads a widget's theme into a plain set of colours, builds labels for outside text, and does the
 * colour arithmetic that keeps text readable. The contrast functions build on one another: channel
 * feeds luminance, luminance feeds contrastRatio, and textColorOn and legibleOn choose their
 * colours by that ratio.
 */
#include "features/triage/presentation/widgets/detail_look.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "core/theme/korvel_theme_host.h"
#include "core/widgets/shell_look.h"

namespace korvel {

// The result is a snapshot, so after a theme change the caller has to ask again. The outline and
// error colours are read from the Dark and BrightText roles and change with them.
DetailLook DetailLook::of(const QWidget* widget) {
  DetailLook look;
  look.colors = korvelColors(widget);
  look.dark = shellIsDark(widget);
  const QPalette palette = widget ? widget->palette() : QPalette();
  look.primary = palette.color(QPalette::Highlight);
  look.text = palette.color(QPalette::WindowText);
  look.muted = look.colors.textSecondary.isValid() ? look.colors.textSecondary : palette.color(QPalette::PlaceholderText);
  look.surface = palette.color(QPalette::Base);
  look.raised = palette.color(QPalette::AlternateBase);
  look.outline = palette.color(QPalette::Dark);
  look.error = palette.color(QPalette::BrightText);
  return look;
}

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

void wrapFreely(QLabel* label) {
  label->setWordWrap(true);
  label->setMinimumWidth(1);  // in place of the longest word's width
}

namespace {

double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor& c) {
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

}  // namespace

// The order of the arguments does not matter: white and black give 1.05 / 0.05 = 21 either way,
// and two equal colours give 1.
double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// For a fill of luminance 0.2, white reaches 1.05 / 0.25 = 4.2 and the soft dark about 4.4, which
// is under 4.7, so black is taken with 0.25 / 0.05 = 5.
QColor textColorOn(const QColor& fill) {
  const QColor dark(0x11, 0x12, 0x1a);
  if (contrastRatio(fill, Qt::white) >= contrastRatio(fill, dark)) return QColor(Qt::white);
  // A mid-tone fill (a bright orange) where the soft dark falls short: black reads further.
  return contrastRatio(fill, dark) >= 4.7 ? dark : QColor(Qt::black);
}

QColor legibleOn(const QColor& color, const QColor& background, double ratio) {
  const QColor base = composite(color, background);
  const bool darken = luminance(background) > 0.4;
  QColor out = base;
  // The cap of 20 steps ends the loop when the ratio is out of reach. A colour that already passes
  // is returned as composited.
  for (int step = 0; step < 20 && contrastRatio(out, background) < ratio; ++step)
    out = lerpColor(out, darken ? QColor(Qt::black) : QColor(Qt::white), 0.12);
  return out;
}

QColor composite(const QColor& color, const QColor& background) {
  const double a = color.alphaF();
  return QColor::fromRgbF(float(color.redF() * a + background.redF() * (1 - a)),
                          float(color.greenF() * a + background.greenF() * (1 - a)),
                          float(color.blueF() * a + background.blueF() * (1 - a)));
}

}  // namespace korvel
