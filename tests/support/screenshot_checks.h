#pragma once

// Checks of the screenshots that suites save for review: a picture that is
// one flat colour, or a part of it that should show a pane's content and
// shows only background, fails the test that took it.

#include <gtest/gtest.h>

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdlib>

namespace korvel::test {

// Share of the pixels of `area` (the whole image when empty) that differ
// clearly from the area's most common colour, its background: text, lines,
// pictures. 0 for a flat area.
inline double inkShare(const QImage& image, QRect area = {}) {
  area = area.isEmpty() ? image.rect() : area.intersected(image.rect());
  if (area.isEmpty()) return 0;
  const QImage pixels = image.copy(area).convertToFormat(QImage::Format_RGB32);
  QHash<QRgb, int> counts;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) ++counts[line[x] & 0xf8f8f8];
  }
  QRgb background = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  int ink = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const QRgb c = line[x];
      if (std::abs(qRed(c) - qRed(background)) > 32 || std::abs(qGreen(c) - qGreen(background)) > 32 ||
          std::abs(qBlue(c) - qBlue(background)) > 32)
        ++ink;
    }
  }
  return double(ink) / (double(pixels.width()) * pixels.height());
}

// Succeeds when `area` of `image` shows more than its background: at least
// `minShare` of its pixels. A line of text in a pane-sized area is well above
// the default; an empty frame or a blank page is below it.
inline ::testing::AssertionResult showsContent(const QImage& image, const QRect& area = {},
                                               double minShare = 0.002) {
  if (image.isNull()) return ::testing::AssertionFailure() << "the picture is empty";
  const QRect shown = area.isEmpty() ? image.rect() : area.intersected(image.rect());
  if (shown.width() < 8 || shown.height() < 8)
    return ::testing::AssertionFailure() << "the area " << shown.width() << "x" << shown.height()
                                         << " at " << shown.x() << "," << shown.y() << " is too small to show anything";
  const double share = inkShare(image, shown);
  if (share < minShare)
    return ::testing::AssertionFailure() << "the area " << shown.width() << "x" << shown.height() << " at "
                                         << shown.x() << "," << shown.y() << " is blank (" << share * 100
                                         << " % of its pixels differ from the background)";
  return ::testing::AssertionSuccess();
}

}  // namespace korvel::test
