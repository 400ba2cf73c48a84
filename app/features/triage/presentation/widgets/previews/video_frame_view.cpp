#include "features/triage/presentation/widgets/previews/video_frame_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoSink>

namespace korvel {

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
  setObjectName(QStringLiteral("videoView"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    frame_ = frame;
    ++received_;
    update();  // repaints coalesce: a burst of frames converts only the last
  });
}

void VideoFrameView::setCornerRadius(double radius) {
  radius_ = radius;
  update();
}

void VideoFrameView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(rect()), radius_, radius_);
  p.fillPath(shape, Qt::black);
  if (!frame_.isValid()) return;
  p.setClipPath(shape);
  QVideoFrame::PaintOptions options;
  options.aspectRatioMode = Qt::KeepAspectRatio;
  options.backgroundColor = Qt::black;
  frame_.paint(&p, QRectF(rect()), options);
}

}  // namespace korvel
