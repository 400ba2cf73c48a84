#include "core/widgets/wheel_scrolls_page.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWheelEvent>

namespace korvel {
namespace {

class WheelPassesOn : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel) return false;
    auto* slider = static_cast<QAbstractSlider*>(watched);
    if (slider->hasFocus()) return false;
    // The scrolling page round the slider takes the wheel as if the
    // pointer were over the page itself.
    const auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* w = slider->parentWidget(); w; w = w->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(w);
      if (!area) continue;
      QWidget* viewport = area->viewport();
      const QPointF at = viewport->mapFromGlobal(wheel->globalPosition());
      QWheelEvent passed(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
      QCoreApplication::sendEvent(viewport, &passed);
      event->setAccepted(passed.isAccepted());
      return true;
    }
    // No page scrolls: the wheel goes on to the widgets round the slider.
    event->ignore();
    return true;
  }
};

}  // namespace

void wheelScrollsPageUnlessFocused(QAbstractSlider* slider) {
  slider->setFocusPolicy(Qt::StrongFocus);
  slider->installEventFilter(new WheelPassesOn(slider));
}

}  // namespace korvel
