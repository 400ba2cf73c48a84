#pragma once

// What a widget paints the same way many times, kept as one picture: a
// translucent capsule over an animated view repaints with every frame of the
// view under it, and laying down a picture costs far less than filling its
// anti-aliased shapes again (a filled capsule of a few dozen rows is shared
// out to the paint engine's worker threads). The picture is drawn at the
// widget's pixel ratio whenever its key or size changes.

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QPainter;

namespace korvel {

class KeptPicture {
 public:
  // The picture of `size` logical pixels at pixel ratio `dpr` for `key`,
  // drawn by `draw` onto a clear picture when it is not the one kept.
  const QImage& picture(const QString& key, const QSize& size, qreal dpr, const std::function<void(QPainter&)>& draw);
  // How many times a picture was drawn.
  int drawn() const { return drawn_; }

 private:
  QImage image_;
  QString key_;
  int drawn_ = 0;
};

}  // namespace korvel
