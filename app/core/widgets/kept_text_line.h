#pragma once

// One line of text laid out once and drawn many times: a label over an
// animated view repaints with every frame of the view under it, and the
// painter's drawText(rect, flags, text) lays its text out (shaping it) on
// every call. This draws it as that call would, at the same place and within
// the same clip, from a layout kept until the text, font or pixel density
// changes. The glyphs are still drawn straight onto the painter's device, so
// they keep whatever antialiasing that device gets.

#include <QFont>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QTextLayout;

namespace korvel {

class KeptTextLine {
 public:
  KeptTextLine();
  ~KeptTextLine();
  KeptTextLine(const KeptTextLine&) = delete;
  KeptTextLine& operator=(const KeptTextLine&) = delete;

  // `text` in `font` and the painter's pen, aligned in `rect` by `flags`
  // (Qt::AlignLeft, AlignRight or AlignHCenter with AlignTop, AlignBottom or
  // AlignVCenter).
  void draw(QPainter& painter, const QString& text, const QFont& font, const QRectF& rect, int flags);
  // How many times a text was laid out.
  int layouts() const { return layouts_; }

 private:
  std::unique_ptr<QTextLayout> layout_;
  QString text_;
  QFont font_;
  int dpi_ = 0;
  Qt::LayoutDirection direction_ = Qt::LeftToRight;
  qreal width_ = 0, height_ = 0;
  int layouts_ = 0;
};

}  // namespace korvel
