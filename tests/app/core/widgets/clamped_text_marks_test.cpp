// Search snippets in clamped text: the marks are hidden and their spans
// drawn emphasised, wherever the lines wrap.
#include "core/widgets/clamped_text.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace korvel {
namespace {

TEST(ClampedTextMarks, MarkersAreHiddenAndSpansEmphasised) {
  ClampedText text(QString(), 3);
  text.resize(160, 200);
  text.setMarkedText("the [[orbit]] of a [[comet]] is long and narrow, a loop [[x", QColor(Qt::red));
  EXPECT_EQ(text.text(), "the orbit of a comet is long and narrow, a loop [[x");  // an unclosed marker stays text
  ASSERT_EQ(text.marks().size(), 2);
  EXPECT_EQ(text.text().mid(text.marks()[0].start, text.marks()[0].length), "orbit");
  EXPECT_EQ(text.text().mid(text.marks()[1].start, text.marks()[1].length), "comet");
  EXPECT_EQ(text.marks()[0].format.fontWeight(), QFont::Black);
  const QString shown = text.shownLines().join(' ');
  EXPECT_FALSE(shown.contains("[[orbit")) << shown.toStdString();

  // Painted: the accent colour appears; plain text after setText drops the marks.
  const auto hasRed = [&] {
    QImage image(text.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    text.render(&image);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) return true;
      }
    return false;
  };
  EXPECT_TRUE(hasRed());
  text.setText("the orbit");
  EXPECT_TRUE(text.marks().isEmpty());
  EXPECT_FALSE(hasRed());
}

}  // namespace
}  // namespace korvel
