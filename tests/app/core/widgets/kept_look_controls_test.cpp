// A tool button and a slider that lay a kept picture of their look look as
// the plain controls in every state, and draw the picture again only when
// something they show changes.
#include "core/widgets/kept_look_controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <functional>

#include "picture_helpers.h"

namespace korvel {
namespace {

using test::largestChannelDifference;

QIcon dot() {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 80, 200));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(2, 2, 10, 10));
  return QIcon(pixmap);
}

// An icon-only button that rises under the pointer; with `sheet`, styled as
// the map's zoom buttons are.
void styleButton(QToolButton& button, bool sheet) {
  button.setAutoRaise(true);
  button.setFixedSize(24, 24);
  button.setIcon(dot());
  if (sheet) button.setStyleSheet(QStringLiteral("QToolButton { border-radius: 12px; }"));
}

TEST(KeptLookControls, AToolButtonLooksAsThePlainOneInEachState) {
  struct Case {
    const char* name;
    std::function<void(QToolButton&)> set;
  };
  const QList<Case> cases{
      {"at rest", [](QToolButton&) {}},
      {"under the pointer", [](QToolButton& b) { b.setAttribute(Qt::WA_UnderMouse); }},
      {"pressed", [](QToolButton& b) {
         b.setAttribute(Qt::WA_UnderMouse);
         b.setDown(true);
       }},
      {"checked", [](QToolButton& b) {
         b.setCheckable(true);
         b.setChecked(true);
       }},
      {"disabled", [](QToolButton& b) { b.setEnabled(false); }},
  };
  for (const bool sheet : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sheet ? " with a style sheet" : ""));
      QToolButton plain;
      KeptLookToolButton kept;
      styleButton(plain, sheet);
      styleButton(kept, sheet);
      c.set(plain);
      c.set(kept);
      EXPECT_LE(largestChannelDifference(kept.grab().toImage(), plain.grab().toImage()), 1);
    }
  }
}

TEST(KeptLookControls, ASliderLooksAsThePlainOneAtEachValue) {
  for (const int value : {0, 1, 450, 899, 900}) {
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(std::to_string(value) + (enabled ? " enabled" : " disabled"));
      QSlider plain(Qt::Horizontal);
      KeptLookSlider kept(Qt::Horizontal);
      for (QSlider* slider : {&plain, static_cast<QSlider*>(&kept)}) {
        slider->setRange(0, 900);
        slider->setFixedWidth(110);
        slider->setValue(value);
        slider->setEnabled(enabled);
      }
      EXPECT_LE(largestChannelDifference(kept.grab().toImage(), plain.grab().toImage()), 1);
    }
  }
}

// Over an animated view a control repaints with every frame: it lays the
// picture it keeps, and draws a new one for a new state, value or look.
TEST(KeptLookControls, DrawTheirLookAgainOnlyWhenItChanges) {
  KeptLookToolButton button;
  styleButton(button, false);
  const QImage rest = button.grab().toImage();
  const int drawn = button.lookDrawings();
  for (int frame = 0; frame < 5; ++frame) button.grab();
  EXPECT_EQ(button.lookDrawings(), drawn);
  button.setAttribute(Qt::WA_UnderMouse);
  const QImage hovered = button.grab().toImage();
  EXPECT_EQ(button.lookDrawings(), drawn + 1);
  EXPECT_NE(hovered, rest) << "the hover shows at once";
  button.setAttribute(Qt::WA_UnderMouse, false);
  EXPECT_EQ(button.grab().toImage(), rest);
  button.setIcon(QIcon());
  button.grab();
  EXPECT_EQ(button.lookDrawings(), drawn + 3);
  button.setStyleSheet(QStringLiteral("QToolButton { border-radius: 12px; background: #2563EB; }"));
  EXPECT_NE(button.grab().toImage(), rest) << "a new style sheet draws it anew";

  KeptLookSlider slider(Qt::Horizontal);
  slider.setRange(0, 900);
  slider.setFixedWidth(110);
  slider.setValue(300);
  const QImage at300 = slider.grab().toImage();
  const int sliderDrawn = slider.lookDrawings();
  slider.grab();
  EXPECT_EQ(slider.lookDrawings(), sliderDrawn);
  slider.setValue(600);
  EXPECT_NE(slider.grab().toImage(), at300);
  EXPECT_EQ(slider.lookDrawings(), sliderDrawn + 1);
  QPalette palette = slider.palette();
  palette.setColor(QPalette::Highlight, QColor(200, 30, 30));
  palette.setColor(QPalette::Button, QColor(200, 30, 30));
  slider.setPalette(palette);
  slider.grab();
  EXPECT_EQ(slider.lookDrawings(), sliderDrawn + 2) << "a new palette draws it anew";
}

}  // namespace
}  // namespace korvel
