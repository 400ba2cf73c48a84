#pragma once

// Text wrapped to a width and cut after a number of lines, the last one
// ending in an ellipsis when text was left out. Line feeds break lines.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace korvel {

// The shown lines of `text` at `width` pixels, at most `maxLines`.
QStringList clampTextLines(const QString& text, const QFont& font, int width, int maxLines);

class ClampedTextView : public QWidget {
  Q_OBJECT
 public:
  ClampedTextView(QString text, QFont font, int maxLines, QWidget* parent = nullptr);

  void setColor(const QColor& color);
  // Draws in the theme's muted text colour, whatever the theme is when it paints.
  void setMuted(bool muted);
  // Lines `factor` times the font's size apart (the font's own line spacing by default).
  void setLineHeight(double factor);
  // The lines shown at the current width.
  QStringList shownLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lineHeight() const;

  QString text_;
  QFont font_;
  int maxLines_;
  QColor color_;
  bool muted_ = false;
  double lineHeightFactor_ = 0;
};

}  // namespace korvel
