#pragma once

// A small rounded chip with a word or a count in a colour, on a faint tint of
// that colour: the badges and the "TRUNCATED" marks of the data panes. The
// colour is read from the theme each time the chip paints, so a theme switch
// reaches it.

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <functional>

namespace korvel {

struct PreviewLook;

class PreviewTextChip : public QWidget {
  Q_OBJECT
 public:
  using ColorOf = std::function<QColor(const PreviewLook& look)>;

  PreviewTextChip(QString text, QFont font, ColorOf color, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  // The tint behind the text, as a share of the colour (0.12 unless set).
  void setTint(double opacity) { tint_ = opacity; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QFont font_;
  ColorOf color_;
  double tint_ = 0.12;
};

// The badge font: size 10, semi-bold.
QFont previewBadgeFont();

// The amber of the "TRUNCATED" marks of the status bars.
QColor previewTruncatedColor(const PreviewLook& look);

}  // namespace korvel
