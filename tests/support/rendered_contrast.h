#pragma once

// Contrast as the user sees it: measured on the pixels a widget rendered, not
// on the palette values it was given. A part of a picture (a label, an icon,
// a control) is its background (the colour most of its pixels have) and its
// ink (the pixel that stands out most from that background: the core of a
// glyph's stroke or an icon's line). Antialiased edges and faded strokes
// count as drawn, so a colour that is readable on paper but lost in thin
// strokes or on a tinted tile fails here. A text's frame (its border, the
// page round its rounded corners) is left out of its ink, and a part with
// nothing that stands out fails: text drawn in its own background's colour
// is the least readable of all.

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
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

namespace detail {

// The pixels of `pixels` (in RGB32) that belong to a frame round the area: a
// border, or what of the page shows outside a rounded shape's corners. Such
// a part touches the outer band of the area (its outer `band` pixels) and
// lies mostly in it; a glyph is a part of its own that lies mostly inside.
// Pixels of the background colour belong to no part.
inline QList<bool> framePixels(const QImage& pixels, QRgb background, int band) {
  const int w = pixels.width();
  const int h = pixels.height();
  QList<bool> frame(qsizetype(w) * h, false);
  QList<bool> seen(qsizetype(w) * h, false);
  const auto at = [&](int x, int y) {
    return reinterpret_cast<const QRgb*>(pixels.constScanLine(y))[x] | 0xff000000u;
  };
  const auto inBand = [&](int x, int y) { return x < band || y < band || x >= w - band || y >= h - band; };
  QList<QPoint> part;
  QList<QPoint> stack;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!inBand(x, y) || seen[y * w + x] || at(x, y) == background) continue;
      // The part this pixel of the band belongs to: its drawn neighbours, corners included.
      part.clear();
      stack = {QPoint(x, y)};
      seen[y * w + x] = true;
      int banded = 0;
      while (!stack.isEmpty()) {
        const QPoint p = stack.takeLast();
        part << p;
        if (inBand(p.x(), p.y())) ++banded;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = p.x() + dx;
            const int ny = p.y() + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || at(nx, ny) == background) continue;
            seen[ny * w + nx] = true;
            stack << QPoint(nx, ny);
          }
      }
      if (banded * 10 >= part.size() * 7)
        for (const QPoint& p : part) frame[p.y() * w + p.x()] = true;
    }
  return frame;
}

// The ink of a text: its letters are the drawn parts of the area (pixels
// that touch, corners included, frames and `without` left out), each read
// by its strongest pixel, and the text reads as its middle letter does. A
// single dark pixel of a heavy letter cannot carry a line whose thin strokes
// render faint; parts that barely stand out (a gradient, a faint tint under
// the text) are no letters.
inline InkMeasure lettersInk(const QImage& pixels, const QColor& background, const QList<bool>& frame, QPoint origin,
                          const QRegion& without) {
  const int w = pixels.width();
  const int h = pixels.height();
  QList<double> ratio(qsizetype(w) * h, 1.0);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < w; ++x) {
      const qsizetype i = qsizetype(y) * w + x;
      if (!frame.isEmpty() && frame[i]) continue;
      if (!without.isEmpty() && without.contains(origin + QPoint(x, y))) continue;
      ratio[i] = colorContrast(QColor::fromRgb(line[x] | 0xff000000u), background);
    }
  }
  struct Letter {
    double ratio;
    QColor ink;
  };
  QList<Letter> letters;
  QList<bool> seen(qsizetype(w) * h, false);
  QList<QPoint> stack;
  constexpr double kDrawn = 1.05;   // a pixel that differs from the background at all
  constexpr double kLetter = 1.5;   // a part whose core stands out at least this much
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (seen[y * w + x] || ratio[y * w + x] < kDrawn) continue;
      seen[y * w + x] = true;
      stack = {QPoint(x, y)};
      Letter letter{1.0, background};
      while (!stack.isEmpty()) {
        const QPoint p = stack.takeLast();
        const double r = ratio[p.y() * w + p.x()];
        if (r > letter.ratio) letter = {r, QColor::fromRgb(pixels.pixel(p))};
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = p.x() + dx;
            const int ny = p.y() + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[ny * w + nx] || ratio[ny * w + nx] < kDrawn) continue;
            seen[ny * w + nx] = true;
            stack << QPoint(nx, ny);
          }
      }
      if (letter.ratio >= kLetter) letters << letter;
    }
  InkMeasure out;
  out.background = background;
  out.ink = background;
  if (letters.isEmpty()) return out;
  std::sort(letters.begin(), letters.end(), [](const Letter& a, const Letter& b) { return a.ratio < b.ratio; });
  const Letter& middle = letters[letters.size() / 2];
  out.ratio = middle.ratio;
  out.ink = middle.ink;
  return out;
}

}  // namespace detail

// What a part of a picture is: text (its frame left out when its ink is
// measured), text read by its letters (as text, but by its middle letter
// rather than its darkest pixel: quiet text in a thin face) or a picture (an
// icon, a control's drawing: measured whole).
enum class InkKind { text, letters, picture };

// The background and the ink of `area` of `image` (its whole rectangle when
// empty). The background is the colour most of its pixels have; the ink the
// pixel that stands out most from it (for text, frames left out: a bright
// border must not stand in for faint text; nor do the pixels of `without`,
// other parts inside the area that are measured on their own). None when the area lies outside
// the image; when nothing stands out (the area is flat, or text is drawn in
// the background's own colour) the ink is the background and the ratio 1.
inline std::optional<InkMeasure> measureInk(const QImage& image, QRect area = {}, InkKind kind = InkKind::picture,
                                            const QRegion& without = {}) {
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
  out.ink = out.background;
  const int band = std::clamp(std::min(pixels.width(), pixels.height()) / 4, 1, 4);
  const QList<bool> frame =
      kind != InkKind::picture ? detail::framePixels(pixels, background, band) : QList<bool>();
  if (kind == InkKind::letters) return detail::lettersInk(pixels, out.background, frame, area.topLeft(), without);
  QHash<QRgb, bool> measured;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb pixel = line[x] | 0xff000000u;
      if (pixel == background || measured.contains(pixel)) continue;
      if (!frame.isEmpty() && frame[y * pixels.width() + x]) continue;
      if (!without.isEmpty() && without.contains(area.topLeft() + QPoint(x, y))) continue;
      measured.insert(pixel, true);
      const double ratio = colorContrast(QColor::fromRgb(pixel), out.background);
      if (ratio > out.ratio) {
        out.ratio = ratio;
        out.ink = QColor::fromRgb(pixel);
      }
    }
  }
  return out;
}

// One measured part of a view: what it is, where (in the picture's
// coordinates) and what it must reach.
struct ContrastProbe {
  QString what;
  QRect area;
  double needed = kTextContrast;
  InkKind kind = InkKind::picture;
  QRegion without = {};  // parts inside the area measured on their own
  // Whether the area is the whole part: a part half scrolled away may show
  // only its margin, where nothing is drawn to read.
  bool whole = true;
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
    const bool whole = area.size() == w->size();
    // A text cut across its height at the edge of a scrolled view shows only
    // the tops or bottoms of its letters, fainter than any whole letter: it
    // is measured where it shows whole.
    const bool cutAcross = area.height() < w->height();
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
      if (!label->text().trimmed().isEmpty()) {
        if (!cutAcross)
          probes << ContrastProbe{name + " \"" + label->text().left(40) + "\"", area, kTextContrast, InkKind::text, {}, whole};
      } else if (!label->pixmap().isNull())
        probes << ContrastProbe{name + " (picture)", area, kIconContrast, InkKind::picture, {}, whole};
      continue;
    }
    if (qobject_cast<const KorvelIconView*>(w)) {
      probes << ContrastProbe{name + " (icon)", area, kIconContrast, InkKind::picture, {}, whole};
      continue;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      // A button with its own children (a tile, a card) is measured through them.
      if (!button->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) continue;
      if (!button->text().trimmed().isEmpty())
        probes << ContrastProbe{name + " \"" + button->text().left(40) + "\"", area, kTextContrast, InkKind::text, {}, whole};
      else if (!button->icon().isNull())
        probes << ContrastProbe{name + " (icon)", area, kIconContrast, InkKind::picture, {}, whole};
    }
  }
  return probes;
}

// The probes of `picture` that do not reach their contrast, one line each.
inline QStringList contrastFailures(const QImage& picture, const QList<ContrastProbe>& probes) {
  QStringList failures;
  for (const ContrastProbe& probe : probes) {
    const std::optional<InkMeasure> measured = measureInk(picture, probe.area, probe.kind, probe.without);
    if (!measured) {
      failures << QStringLiteral("%1: not on the picture").arg(probe.what);
      continue;
    }
    if (measured->ratio + 1e-6 >= probe.needed) continue;
    if (measured->ratio <= 1.0 && !probe.whole) continue;  // only the blank margin of a part shows
    if (measured->ratio <= 1.0)
      failures << QStringLiteral("%1: nothing stands out from %2 (drawn in its background's colour, or not drawn)")
                      .arg(probe.what, measured->background.name());
    else
      failures << QStringLiteral("%1: %2 on %3 reads at %4:1 (needs %5:1)")
                      .arg(probe.what, measured->ink.name(), measured->background.name())
                      .arg(measured->ratio, 0, 'f', 2)
                      .arg(probe.needed, 0, 'f', 1);
  }
  return failures;
}

}  // namespace korvel::test
