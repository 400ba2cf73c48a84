#pragma once

// A label of one line of plain text that lays its words out once: over an
// animated view it repaints with every frame of the view under it, and the
// label's own paint lays out and shapes its text each time. It draws as the
// label draws (same place, pen and clip) from a line kept until the text,
// font, direction or pixel density changes. Anything else a label can show
// (a frame, rich text, wrapping, a picture, selectable text, a disabled look)
// is drawn by the label itself.

#include <QLabel>

#include "core/widgets/kept_text_line.h"

namespace korvel {

class KeptTextLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;
  // How many times its text was laid out.
  int layouts() const { return line_.layouts(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool plainLine() const;
  KeptTextLine line_;
};

}  // namespace korvel
