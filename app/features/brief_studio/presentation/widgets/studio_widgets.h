#pragma once

// Small pieces the studio's panes share: an icon button drawn in the theme's
// colours, a read-only pill with an icon and a text, and the soft card face.

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;
class QScrollArea;

namespace korvel {

// A square or round button showing one named icon, tinted with the text
// colour (or its own colour); a hover fill while the pointer is over it. A
// disabled button is drawn at 45 % opacity.
class StudioIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  StudioIconButton(QString iconKey, int size, int iconSize, const QString& tooltip, QWidget* parent = nullptr);

  const QString& iconKey() const { return iconKey_; }
  void setIconKey(const QString& key);
  void setRound(bool round);

  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Return and Enter press it, like Space.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString iconKey_;
  int size_;
  int iconSize_;
  bool round_ = false;
};

// A read-only chip: an icon and one line of text on a faint rounded face.
class MetaPill : public QWidget {
  Q_OBJECT
 public:
  MetaPill(QString iconKey, QString text, QWidget* parent = nullptr, int iconSize = 18);

  const QString& text() const { return text_; }
  void setText(const QString& text);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString iconKey_;
  QString text_;
  int iconSize_;
};

// A rounded card face with a light shadow below it, drawn inside `rect`.
void paintSoftCard(QPainter& painter, const QRectF& rect, double radius, const QColor& fill, const QColor& border);

// Sets `sheet` on `widget` unless it already has it. A style sheet change
// can change the palette, so views that restyle on a palette change use this
// to come to rest.
void applyStyleSheet(QWidget* widget, const QString& sheet);

// A scroll area that shows what lies behind it (the screen's wash). Call it
// again after the scroll area gets a new widget.
void makeSeeThrough(QScrollArea* scroll);

}  // namespace korvel
