#pragma once

// Where an inline video is drawn: the player's frames arrive at this view's
// sink and are painted fitted and centred on black, inside rounded corners.
// Being an ordinary widget it shows the paused first frame as soon as it is
// on screen, clips to its shape and appears in widget grabs. Only the newest
// frame is converted, once; the YUV layouts decoders give are converted on
// the processor, without a GPU context. The size of the frames is taken from
// the frames as they arrive, never asked of the sink: the media framework
// calls out while it holds the sink's lock.

#include <QImage>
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
  // The size of the frames on show, turned upright as they are drawn (empty before the first one).
  QSize frameSize() const { return frameSize_; }
  void setCornerRadius(double radius);

 Q_SIGNALS:
  // A frame of another size than the one before arrived.
  void frameSizeChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVideoSink* sink_;
  QVideoFrame frame_;
  QImage picture_;  // frame_ converted, once it is painted
  bool converted_ = false;
  int received_ = 0;
  QSize frameSize_;
  double radius_ = 12;
};

}  // namespace korvel
