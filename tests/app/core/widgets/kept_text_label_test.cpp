// A label that keeps its line of text laid out looks as the plain label in
// each arrangement, and lays its text out again only when what it shows
// changes.
#include "core/widgets/kept_text_label.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <QPixmap>

#include <functional>

#include "picture_helpers.h"

namespace korvel {
namespace {

using test::largestChannelDifference;

// Paints the widget alone onto a plain ground. The image has size times dpr pixels, so a 60 by 20
// label at 2 gets 120 by 40, and the ratio is set before rendering so that the widget still draws
// in its own units. Empty render flags leave out the window background and the children.
QImage shot(QWidget& widget, qreal dpr) {
  QImage image(widget.size() * dpr, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(QColor(240, 236, 228));
  widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

TEST(KeptTextLabel, LooksAsThePlainLabel) {
  QFont bold;
  bold.setPixelSize(11);
  bold.setWeight(QFont::Bold);
  struct Case {
    const char* name;
    QString text;
    std::function<void(QLabel&)> set;
  };
  const QList<Case> cases{
      {"upper case keyword", QStringLiteral("MADOMA"), [](QLabel&) {}},
      {"accents, centred", QStringLiteral("ÇA DÉJÀ VU"), [](QLabel& l) { l.setAlignment(Qt::AlignCenter); }},
      {"Hebrew, read from the right", QStringLiteral("שלום עולם"), [](QLabel&) {}},
      {"Arabic at the right", QStringLiteral("مرحبا بالعالم"), [](QLabel& l) { l.setAlignment(Qt::AlignRight | Qt::AlignBottom); }},
      {"Japanese with a margin", QStringLiteral("履歴を探索中"), [](QLabel& l) { l.setMargin(5); }},
      {"wider than its room", QStringLiteral("EXPLORING THE WHOLE HISTORY"), [](QLabel& l) { l.setFixedWidth(60); }},
      {"in another colour role", QStringLiteral("Chip"), [](QLabel& l) {
         QPalette palette = l.palette();
         // The two roles get different colours, so a label that painted with WindowText regardless
         // of its foreground role would come out blue instead of red.
         palette.setColor(QPalette::WindowText, QColor(37, 99, 235));
         palette.setColor(QPalette::ButtonText, QColor(200, 30, 30));
         l.setPalette(palette);
         l.setForegroundRole(QPalette::ButtonText);
       }},
      {"disabled (the label's own paint)", QStringLiteral("Chip"), [](QLabel& l) { l.setEnabled(false); }},
      {"framed (the label's own paint)", QStringLiteral("Chip"), [](QLabel& l) { l.setFrameStyle(QFrame::Box); }},
      {"two lines (the label's own paint)", QStringLiteral("one\ntwo"), [](QLabel&) {}},
      {"a picture (the label's own paint)", QString(), [](QLabel& l) {
         QPixmap picture(24, 12);
         picture.fill(QColor(37, 99, 235));
         l.setPixmap(picture);
       }},
  };
  for (const qreal dpr : {1.0, 2.0}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpr));
      QLabel plain(c.text);
      KeptTextLabel kept(c.text);
      // The cast gives both pointers one type, so the plain and the kept label go through exactly
      // the same calls.
      for (QLabel* label : {&plain, static_cast<QLabel*>(&kept)}) {
        label->setTextFormat(Qt::PlainText);
        label->setFont(bold);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(37, 99, 235));
        label->setPalette(palette);
        // Runs after the shared font and palette, so a case can override them, and before the size
        // hint is read, so margins, frames and pictures count in it. The 6 extra pixels of height
        // give vertical alignment something to act on.
        c.set(*label);
        label->resize(label->sizeHint() + QSize(0, 6));
      }
      const QImage straight = shot(plain, dpr);
      QImage blank = straight;
      blank.fill(QColor(240, 236, 228));
      // Two empty pictures would also be equal, so the plain label must first differ clearly from
      // the bare ground.
      ASSERT_GT(largestChannelDifference(straight, blank), 100) << "the text shows";
      // No rounding is allowed for: the kept layout has to give the same pixels as the plain label
      // at both densities.
      EXPECT_EQ(largestChannelDifference(shot(kept, dpr), straight), 0);
    }
  }
}

TEST(KeptTextLabel, LaysOutAgainOnlyForANewTextFontOrDensity) {
  KeptTextLabel label(QStringLiteral("MADOMA"));
  label.setTextFormat(Qt::PlainText);
  label.resize(120, 24);
  const QImage first = shot(label, 1);
  for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(shot(label, 1), first);
  // Six paints have happened by now, and only the first laid the text out.
  EXPECT_EQ(label.layouts(), 1);
  QPalette palette = label.palette();
  palette.setColor(QPalette::WindowText, QColor(240, 80, 40));
  label.setPalette(palette);
  const QImage recoloured = shot(label, 1);
  EXPECT_EQ(label.layouts(), 1) << "a new colour needs no new layout";
  // The layout count alone would also hold for a label that went on painting the old colour, so
  // the pixels are compared too.
  EXPECT_GT(largestChannelDifference(recoloured, first), 100) << "a theme's new colour shows at once";
  label.setText(QStringLiteral("HELIX"));
  shot(label, 1);
  EXPECT_EQ(label.layouts(), 2);
  QFont bigger = label.font();
  bigger.setPixelSize(18);
  label.setFont(bigger);
  shot(label, 1);
  EXPECT_EQ(label.layouts(), 3) << "a font or scale change lays the text out anew";
}

}  // namespace
}  // namespace korvel
