#pragma once

// Contrast as the user sees it: measured on the pixels a widget rendered, not
// on the palette values it was given. A part of a picture (a label, an icon,
// a control) is its background (the colour most of its pixels have) and its
// ink (the pixel that stands out most from that background: the core of a
// glyph's stroke or an icon's line). Antialiased edges and faded strokes
// count as drawn, so a colour that is readable on paper but lost in thin
// strokes or on a tinted tile fails here.

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <cmath>
#include <optional>

#include "core/icons/korvel_icons.h"
#include "core/theme/readable_colors.h"

namespace korvel::test {

struct InkMeasure {
  QColor ink;
  QColor background;
  double ratio = 1.0;
};

// The background and the ink of `area` of `image` (its whole rectangle when
// empty); none when the area is flat (nothing drawn in it).
inline std::optional<InkMeasure> measureInk(const QImage& image, QRect area = {}) {
  area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
  if (area.isEmpty()) return std::nullopt;
  const QImage pixels = image.copy(area).convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) ++counts[line[x] | 0xff000000u];
  }
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  InkMeasure out;
  out.background = QColor::fromRgb(background);
  bool found = false;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.key() == background) continue;
    const double ratio = colorContrast(QColor::fromRgb(it.key()), out.background);
    if (ratio > out.ratio || !found) {
      out.ratio = ratio;
      out.ink = QColor::fromRgb(it.key());
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return out;
}

// One measured part of a view: what it is, where (in the picture's
// coordinates) and what it must reach.
struct ContrastProbe {
  QString what;
  QRect area;
  double needed = kTextContrast;
};

// The rectangle of `widget` in the coordinates of `root`, clipped to what of
// it shows.
inline QRect shownRectIn(const QWidget* widget, const QWidget* root) {
  const QRect shown = widget->visibleRegion().boundingRect();
  if (shown.isEmpty()) return {};
  return QRect(widget->mapTo(root, shown.topLeft()), shown.size()).intersected(root->rect());
}

// Every text and icon that `root` shows and a user must read: labels with
// text, buttons with a label or only an icon, and icon views. Disabled
// controls (which need not reach any contrast), widgets of `skip` and their
// children, and parts too small to measure are left out.
inline QList<ContrastProbe> readableParts(const QWidget* root, const QList<const QWidget*>& skip = {}) {
  QList<ContrastProbe> probes;
  const auto skipped = [&](const QWidget* w) {
    for (const QWidget* s : skip)
      if (s == w || s->isAncestorOf(w)) return true;
    return false;
  };
  for (const QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || w->isWindow() || skipped(w)) continue;
    const QRect area = shownRectIn(w, root);
    if (area.width() < 4 || area.height() < 4) continue;
    QString name = QString::fromLatin1(w->metaObject()->className()) +
                   (w->objectName().isEmpty() ? QString() : "#" + w->objectName());
    if (const auto* icon = qobject_cast<const KorvelIconView*>(w)) name += " [" + icon->key() + "]";
    // The nearest named widget round it says where it is.
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
      if (!p->objectName().isEmpty()) {
        name += " in " + p->objectName();
        break;
      }
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (!label->text().trimmed().isEmpty())
        probes << ContrastProbe{name + " \"" + label->text().left(40) + "\"", area, kTextContrast};
      else if (!label->pixmap().isNull())
        probes << ContrastProbe{name + " (picture)", area, kIconContrast};
      continue;
    }
    if (qobject_cast<const KorvelIconView*>(w)) {
      probes << ContrastProbe{name + " (icon)", area, kIconContrast};
      continue;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      // A button with its own children (a tile, a card) is measured through them.
      if (!button->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) continue;
      if (!button->text().trimmed().isEmpty())
        probes << ContrastProbe{name + " \"" + button->text().left(40) + "\"", area, kTextContrast};
      else if (!button->icon().isNull())
        probes << ContrastProbe{name + " (icon)", area, kIconContrast};
    }
  }
  return probes;
}

// The probes of `picture` that do not reach their contrast, one line each.
inline QStringList contrastFailures(const QImage& picture, const QList<ContrastProbe>& probes) {
  QStringList failures;
  for (const ContrastProbe& probe : probes) {
    const std::optional<InkMeasure> measured = measureInk(picture, probe.area);
    if (!measured) continue;  // nothing drawn: nothing to read
    if (measured->ratio + 1e-6 >= probe.needed) continue;
    failures << QStringLiteral("%1: %2 on %3 reads at %4:1 (needs %5:1)")
                    .arg(probe.what, measured->ink.name(), measured->background.name())
                    .arg(measured->ratio, 0, 'f', 2)
                    .arg(probe.needed, 0, 'f', 1);
  }
  return failures;
}

}  // namespace korvel::test
