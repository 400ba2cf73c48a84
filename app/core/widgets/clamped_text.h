#pragma once

// Plain text wrapped to its width and cut after a number of lines with an
// ellipsis, in a colour and font of its own. Line breaks in the text are
// kept. Its height follows its width. Without a colour of its own it draws
// in its foreground role's colour.

#include <QColor>
#include <QString>
#include <QWidget>

namespace korvel {

class ClampedText : public QWidget {
  Q_OBJECT
 public:
  ClampedText(const QString& text, int maxLines, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setColor(const QColor& color);
  int maxLines() const { return maxLines_; }
  void setMaxLines(int maxLines);
  // The lines as shown at the current width (the ellipsis included).
  QStringList shownLines() const;
  // The lines as shown at `width`.
  QStringList shownLines(int width) const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QString text_;
  int maxLines_;
  QColor color_;
};

}  // namespace korvel
