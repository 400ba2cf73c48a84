#include "features/triage/presentation/widgets/previews/video_frame_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

namespace korvel {
namespace {

// The weights of a YUV frame's colour matrix, in 1/65536, and its range.
struct YuvMatrix {
  int yScale, yOffset;
  int rFromV, gFromU, gFromV, bFromU;
};

YuvMatrix yuvMatrixFor(const QVideoFrameFormat& format, int height) {
  const QVideoFrameFormat::ColorSpace space = format.colorSpace();
  // Without a stated space, high-definition frames are BT.709 and smaller ones BT.601.
  const bool bt709 = space == QVideoFrameFormat::ColorSpace_BT709 ||
                     (space == QVideoFrameFormat::ColorSpace_Undefined && height > 576);
  const double kr = bt709 ? 0.2126 : 0.299;
  const double kb = bt709 ? 0.0722 : 0.114;
  const double kg = 1.0 - kr - kb;
  const bool full = format.colorRange() == QVideoFrameFormat::ColorRange_Full;
  const double ys = full ? 1.0 : 255.0 / 219.0;
  const double cs = full ? 1.0 : 255.0 / 224.0;
  const auto fixed = [](double v) { return int(v * 65536.0 + (v < 0 ? -0.5 : 0.5)); };
  return {fixed(ys), full ? 0 : 16, fixed(cs * 2 * (1 - kr)), fixed(cs * 2 * (1 - kb) * kb / kg),
          fixed(cs * 2 * (1 - kr) * kr / kg), fixed(cs * 2 * (1 - kb))};
}

// The frame as a picture, for the planar and semi-planar 8-bit YUV layouts
// decoders hand over; a null image for any other. Converted here on the
// processor: QVideoFrame's own conversion of these layouts sets up a GPU
// context for the thread (the whole OpenGL stack, with software rendering a
// shader compiler of some 60 MB) and keeps it for the life of the process.
QImage yuvFrameImage(QVideoFrame frame) {
  const QVideoFrameFormat::PixelFormat format = frame.pixelFormat();
  const bool planar = format == QVideoFrameFormat::Format_YUV420P || format == QVideoFrameFormat::Format_YV12;
  const bool semiPlanar = format == QVideoFrameFormat::Format_NV12 || format == QVideoFrameFormat::Format_NV21;
  if ((!planar && !semiPlanar) || frame.width() < 2 || frame.height() < 2) return {};
  if (frame.rotationAngle() != QVideoFrame::Rotation0 || frame.mirrored()) return {};
  if (!frame.map(QVideoFrame::ReadOnly)) return {};
  const int width = frame.width();
  const int height = frame.height();
  const YuvMatrix m = yuvMatrixFor(frame.surfaceFormat(), height);
  QImage image(width, height, QImage::Format_RGB32);
  const uchar* yPlane = frame.bits(0);
  const int yStride = frame.bytesPerLine(0);
  const uchar* uPlane = frame.bits(1);
  const uchar* vPlane = planar ? frame.bits(2) : frame.bits(1);
  const int cStride = frame.bytesPerLine(1);
  if (format == QVideoFrameFormat::Format_YV12) std::swap(uPlane, vPlane);
  // Semi-planar: U and V interleaved in one plane, two bytes per chroma sample.
  const int cStep = semiPlanar ? 2 : 1;
  int uOffset = 0;
  int vOffset = 0;
  if (semiPlanar) (format == QVideoFrameFormat::Format_NV12 ? vOffset : uOffset) = 1;
  if (!yPlane || !uPlane || !vPlane) {
    frame.unmap();
    return {};
  }
  const auto clamp = [](int v) { return std::clamp(v >> 16, 0, 255); };
  for (int y = 0; y < height; ++y) {
    const uchar* yRow = yPlane + qsizetype(y) * yStride;
    const uchar* uRow = uPlane + qsizetype(y / 2) * cStride;
    const uchar* vRow = vPlane + qsizetype(y / 2) * cStride;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const int c = (x / 2) * cStep;
      const int luma = (int(yRow[x]) - m.yOffset) * m.yScale;
      const int u = int(uRow[c + uOffset]) - 128;
      const int v = int(vRow[c + vOffset]) - 128;
      out[x] = qRgb(clamp(luma + m.rFromV * v), clamp(luma - m.gFromU * u - m.gFromV * v), clamp(luma + m.bFromU * u));
    }
  }
  frame.unmap();
  return image;
}

}  // namespace

VideoFrameView::VideoFrameView(QWidget* parent) : QWidget(parent), sink_(new QVideoSink(this)) {
  setObjectName(QStringLiteral("videoView"));
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    frame_ = frame;
    picture_ = QImage();
    converted_ = false;
    ++received_;
    update();  // repaints coalesce: a burst of frames converts only the last
    QSize size = frame.size();
    if (frame.rotationAngle() == QVideoFrame::Rotation90 || frame.rotationAngle() == QVideoFrame::Rotation270)
      size.transpose();
    if (size == frameSize_) return;
    frameSize_ = size;
    Q_EMIT frameSizeChanged();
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
  if (!converted_) {
    converted_ = true;
    picture_ = yuvFrameImage(frame_);
  }
  if (!picture_.isNull()) {
    const QSizeF fitted = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
    p.drawImage(target, picture_);
    return;
  }
  QVideoFrame::PaintOptions options;
  options.aspectRatioMode = Qt::KeepAspectRatio;
  options.backgroundColor = Qt::black;
  frame_.paint(&p, QRectF(rect()), options);
}

}  // namespace korvel
