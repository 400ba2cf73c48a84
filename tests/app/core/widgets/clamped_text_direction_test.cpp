// Clamped text lines start at the edge their script reads from: Hebrew and
// Arabic at the right, Latin at the left, marked search snippets alike.
#include "core/widgets/clamped_text.h"

#include <gtest/gtest.h>

#include <QImage>

namespace korvel {
namespace {

// The leftmost and rightmost columns with ink.
std::pair<int, int> inkSpan(ClampedText& text) {
  QImage image(text.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  text.render(&image);
  int left = image.width();
  int right = -1;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 160) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  return {left, right};
}

TEST(ClampedTextDirection, LinesStartAtTheEdgeTheirScriptReadsFrom) {
  const struct {
    const char16_t* text;
    bool marked;
    bool fromRight;
  } cases[] = {
      {u"שלום עולם", false, true},
      {u"مرحبا بالعالم", false, true},
      {u"שלום [[עולם]]", true, true},
      {u"Hello world", false, false},
      {u"Hello [[world]]", true, false},
      {u"Crème brûlée", false, false},
  };
  for (const auto& c : cases) {
    const QString written = QString::fromUtf16(c.text);
    SCOPED_TRACE(written.toStdString());
    ClampedText text(QString(), 2);
    text.setColor(Qt::black);
    text.resize(600, 60);
    if (c.marked) text.setMarkedText(written, QColor(Qt::black));
    else text.setText(written);
    const auto [left, right] = inkSpan(text);
    ASSERT_GE(right, left) << "nothing drawn";
    if (c.fromRight) {
      EXPECT_GT(left, 300);
      EXPECT_GT(right, 580);
    } else {
      EXPECT_LT(left, 20);
      EXPECT_LT(right, 300);
    }
  }
}

}  // namespace
}  // namespace korvel
