#pragma once

// The progress bar under an inline video: the played part in the primary
// colour, what is buffered in the primary colour at a quarter strength, the
// rest in a quiet surface colour. Pressing or dragging on it (or the arrow,
// Home and End keys) asks for a seek.

#include <QList>
#include <QPair>
#include <QWidget>

namespace korvel {

class VideoScrubBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTrackHeight = 4;

  explicit VideoScrubBar(QWidget* parent = nullptr);

  void setDuration(qint64 ms);
  void setPosition(qint64 ms);
  // Buffered intervals in milliseconds, [start, end).
  void setBuffered(QList<QPair<qint64, qint64>> intervals);

  qint64 duration() const { return duration_; }
  qint64 position() const { return position_; }
  const QList<QPair<qint64, qint64>>& buffered() const { return buffered_; }
  // The time under x (clamped to the bar).
  qint64 timeAt(int x) const;

  QSize sizeHint() const override { return {160, 16}; }
  QSize minimumSizeHint() const override { return {40, 16}; }

 Q_SIGNALS:
  void seekRequested(qint64 ms);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  qint64 duration_ = 0;
  qint64 position_ = 0;
  QList<QPair<qint64, qint64>> buffered_;
};

}  // namespace korvel
