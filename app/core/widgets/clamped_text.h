#pragma once

// Plain text wrapped to its width and cut after a number of lines with an
// ellipsis, in a colour and font of its own. Line breaks in the text are
// kept. Its height follows its width. Without a colour of its own it draws
// in its foreground role's colour.

#include <QColor>
#include <QString>
#include <QTextLayout>
#include <QWidget>

namespace korvel {

class ClampedText : public QWidget {
  Q_OBJECT
 public:
  ClampedText(const QString& text, int maxLines, QWidget* parent = nullptr);

  void setText(const QString& text);
  // A search snippet: its "[[…]]" spans shown in heavy type in `accent` on
  // a tint of it, the markers hidden (`text()` is then without them).
  void setMarkedText(const QString& text, const QColor& accent);
  const QString& text() const { return text_; }
  // The marked spans of the text, as positions in `text()`.
  const QList<QTextLayout::FormatRange>& marks() const { return marks_; }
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
  struct ShownLine {
    QString text;
    int start = 0;  // in text_
  };
  QList<ShownLine> layoutLines(int width) const;

  QString text_;
  QList<QTextLayout::FormatRange> marks_;
  int maxLines_;
  QColor color_;
};

}  // namespace korvel
