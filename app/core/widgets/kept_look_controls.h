#pragma once

// A tool button and a slider that lay down a kept picture of their whole
// look: over an animated view they repaint with every frame of the view under
// them, and the style draws them (style sheet rules, icon, groove, handle)
// far more slowly than a picture is laid. The picture is drawn again, by the
// style as the control itself would draw it, whenever anything the style
// draws it from changes: its state (hover, press, focus, enabled, the
// window's activity), value, icon, text, size, palette, font, style or pixel
// ratio.

#include <QSlider>
#include <QToolButton>

#include <vector>

#include "core/widgets/kept_picture.h"

namespace korvel {

// What a control's look is drawn from, as numbers compared whole on each
// paint, and a short name for them that changes whenever they do: the key of
// its kept picture.
struct KeptLookKey {
  std::vector<qint64> values;
  const QString& name();

 private:
  std::vector<qint64> named_;
  QString name_;
  int generation_ = 0;
};

class KeptLookToolButton : public QToolButton {
  Q_OBJECT
 public:
  using QToolButton::QToolButton;
  // How many times its look was drawn.
  int lookDrawings() const { return look_.drawn(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  KeptPicture look_;
  KeptLookKey key_;
  int changes_ = 0;  // style, palette, font … changes seen: each draws the look again
};

class KeptLookSlider : public QSlider {
  Q_OBJECT
 public:
  using QSlider::QSlider;
  int lookDrawings() const { return look_.drawn(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  KeptPicture look_;
  KeptLookKey key_;
  int changes_ = 0;
};

}  // namespace korvel
