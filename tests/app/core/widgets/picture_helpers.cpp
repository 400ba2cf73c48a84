/*
 * Makes a repeatable patterned backdrop to paint on, and reduces two pictures to their worst
 * channel error, which tests hold under a small limit.
 */
#include "picture_helpers.h"

#include <algorithm>
#include <cstdlib>

namespace korvel::test {

QImage stripes(const QSize& size, qreal dpr) {
  QImage image(size * dpr, QImage::Format_RGB32);
  image.setDevicePixelRatio(dpr);
  // Runs over device pixels: 100 by 42 at 1.5 fills 150 by 63.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, ((x + y) * 5) % 256));
  return image;
}

int largestChannelDifference(const QImage& a, const QImage& b) {
  int largest = 0;
  // The bounds come from a alone, so b must be at least as large; an empty a gives 0.
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))});
    }
  return largest;
}

}  // namespace korvel::test
