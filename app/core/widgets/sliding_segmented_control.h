#pragma once

// A row of equal segments with a thumb that slides to the chosen one. A
// segment shows a text or an icon. Choosing a segment (click, or the arrow
// keys) emits `segmentChosen`; the owner applies it and sets the selection
// back from its state.

#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

namespace korvel {

struct SegmentSpec {
  QString text;     // shown when there is no icon; always the accessible name
  QString iconKey;  // a KorvelIcons key, or empty
};

class SlidingSegmentedControl : public QWidget {
  Q_OBJECT
 public:
  SlidingSegmentedControl(QList<SegmentSpec> segments, int selected, QWidget* parent = nullptr);

  int selectedIndex() const { return selected_; }
  int count() const { return int(segments_.size()); }
  const QList<SegmentSpec>& segments() const { return segments_; }
  // Moves the thumb (animated once shown) without emitting anything; -1: no segment chosen.
  void setSelectedIndex(int index);
  // Where segment `index` lies, in this widget.
  QRect segmentRect(int index) const;
  // Chooses `index` as a click would.
  void choose(int index);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 Q_SIGNALS:
  void segmentChosen(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int segmentWidth() const;
  int indexAt(const QPoint& pos) const;

  QList<SegmentSpec> segments_;
  int selected_;
  int hovered_ = -1;
  double thumb_;  // the thumb's position in segments
  QVariantAnimation slide_;
};

}  // namespace korvel
