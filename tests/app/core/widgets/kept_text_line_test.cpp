// A kept line of text draws as the painter's drawText draws it, and is laid
// out again only for a new text, font or device.
#include "core/widgets/kept_text_line.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "picture_helpers.h"

namespace korvel {
namespace {

using test::stripes;

TEST(KeptTextLine, DrawsAsDrawTextInPlaceAndClip) {
  QFont bold;
  bold.setPixelSize(12);
  bold.setWeight(QFont::DemiBold);
  QFont tiny = bold;
  tiny.setPixelSize(9);
  struct Case {
    const char* name;
    QString text;
    QFont font;
    QRectF rect;
    int flags;
  };
  // Some rectangles start at fractions of a pixel, such as 37.5 or 20.25, so rounding the position
  // differently from drawText would show. In the 60 wide case the text must stop at the
  // rectangle's edge, as drawText clips it there by default.
  const QList<Case> cases{
      {"a label, left and centred down", QStringLiteral("1,734 clips"), bold, QRectF(37.5, 8.5, 120, 33),
       Qt::AlignVCenter | Qt::AlignLeft},
      {"a badge, centred", QStringLiteral("99+"), tiny, QRectF(130, 0, 26, 16), Qt::AlignCenter},
      {"wider than its room: cut at its edge", QStringLiteral("Exploring full history"), bold,
       QRectF(20.25, 4, 60, 20), Qt::AlignVCenter | Qt::AlignLeft},
      {"at the bottom right", QStringLiteral("Ça déjà vu"), bold, QRectF(3, 3, 150, 40), Qt::AlignBottom | Qt::AlignRight},
      {"Hebrew", QStringLiteral("שלום עולם"), bold, QRectF(10, 10, 140, 24), Qt::AlignVCenter | Qt::AlignLeft},
      {"Japanese", QStringLiteral("履歴を探索中"), bold, QRectF(10, 10, 140, 24), Qt::AlignCenter},
  };
  for (const qreal dpr : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpr));
      QImage straight = stripes(QSize(170, 50), dpr);
      // Copied before any text is drawn, so both pictures start from the same stripes.
      QImage kept = straight;
      {
        // The inner blocks end each painter before the images are compared.
        QPainter p(&straight);
        p.setPen(QColor(20, 20, 20));
        p.setFont(c.font);
        p.drawText(c.rect, c.flags, c.text);
      }
      // A new line for each case, so nothing laid out for an earlier text or density can be
      // reused.
      KeptTextLine line;
      {
        QPainter p(&kept);
        p.setPen(QColor(20, 20, 20));
        // The font is passed in and not set on the painter, while the colour comes from the
        // painter's pen.
        line.draw(p, c.text, c.font, c.rect, c.flags);
      }
      EXPECT_EQ(test::largestChannelDifference(kept, straight), 0);
    }
  }
}

TEST(KeptTextLine, LaysOutAgainOnlyForANewTextFontOrDevice) {
  QFont font;
  font.setPixelSize(12);
  QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
  KeptTextLine line;
  const QRectF rect(0, 0, 200, 40);
  // Each call opens a new painter on the image, so what is reused between frames can only come
  // from the line itself.
  const auto draw = [&](QImage& on, const QString& text, const QFont& f) {
    QPainter p(&on);
    line.draw(p, text, f, rect, Qt::AlignCenter);
  };
  for (int frame = 0; frame < 5; ++frame) draw(image, QStringLiteral("Map settings"), font);
  EXPECT_EQ(line.layouts(), 1);
  // From here each step changes one thing and keeps the rest, so each rise of the count by one has
  // a single cause: the text, then the font, then the device.
  draw(image, QStringLiteral("Map settings…"), font);
  EXPECT_EQ(line.layouts(), 2);
  QFont bigger = font;
  bigger.setPixelSize(14);
  draw(image, QStringLiteral("Map settings…"), bigger);
  EXPECT_EQ(line.layouts(), 3);
  QImage denser(200, 40, QImage::Format_ARGB32_Premultiplied);
  // Only the resolution differs: the image has the same 200 by 40 pixels, and text and font are
  // those of the last draw.
  denser.setDotsPerMeterY(image.dotsPerMeterY() * 2);
  denser.setDotsPerMeterX(image.dotsPerMeterX() * 2);
  draw(denser, QStringLiteral("Map settings…"), bigger);
  EXPECT_EQ(line.layouts(), 4) << "a device of another resolution sizes the font anew";
}

}  // namespace
}  // namespace korvel
