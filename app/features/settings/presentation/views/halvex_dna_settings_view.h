#pragma once

// "MAP SETTINGS": the map settings controls on a frosted pane, with a close
// mark that returns to where the view was opened from.

#include <QWidget>

class QAbstractButton;

namespace korvel {

class ProviderContainer;
class HalvexDnaSettingsControls;

class HalvexDnaSettingsView : public QWidget {
 public:
  explicit HalvexDnaSettingsView(ProviderContainer& container, QWidget* parent = nullptr);

  // The recorded return view when there is one (and forget it), else back in the history or to settings.
  void close();
  QAbstractButton* closeButton() const { return close_; }
  HalvexDnaSettingsControls* controls() const { return controls_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  ProviderContainer& container_;
  QAbstractButton* close_ = nullptr;
  HalvexDnaSettingsControls* controls_ = nullptr;
};

// The frosted backdrop of a full-pane view: a translucent veil over the
// window (darkening in dark mode, lightening in light mode).
void paintFrostedVeil(QPainter& painter, const QRectF& area, bool dark);

}  // namespace korvel
