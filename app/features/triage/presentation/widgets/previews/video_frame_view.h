#pragma once

// Where an inline video is drawn: the player's frames arrive at this view's
// sink and are painted fitted and centred on black, inside rounded corners.
// Being an ordinary widget it shows the paused first frame as soon as it is
// on screen, clips to its shape and appears in widget grabs. Only the newest
// frame is converted, once per repaint.

#include <QVideoFrame>
#include <QWidget>

class QVideoSink;

namespace korvel {

class VideoFrameView : public QWidget {
  Q_OBJECT
 public:
  explicit VideoFrameView(QWidget* parent = nullptr);

  QVideoSink* videoSink() const { return sink_; }
  // The frame on show (invalid before the first one).
  const QVideoFrame& frame() const { return frame_; }
  // Frames received since the view was made.
  int framesReceived() const { return received_; }
  void setCornerRadius(double radius);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVideoSink* sink_;
  QVideoFrame frame_;
  int received_ = 0;
  double radius_ = 12;
};

}  // namespace korvel
