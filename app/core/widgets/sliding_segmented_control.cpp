/*
 * Draws equal segments on a rounded track and reports which one the user picked, without changing
 * its own selection. Clicks and arrow keys meet in choose(), which only emits segmentChosen; the
 * thumb moves once the owner calls setSelectedIndex(). From there slide_ feeds fractional
 * positions into thumb_, and paintEvent places the thumb by them. Painting and hit testing both
 * take their geometry from segmentRect().
 */
#include "core/widgets/sliding_segmented_control.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"

namespace korvel {

namespace {
constexpr int kHeight = 34;
constexpr int kInset = 3;
constexpr int kIconSize = 16;
}  // namespace

SlidingSegmentedControl::SlidingSegmentedControl(QList<SegmentSpec> segments, int selected, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selected_(selected), thumb_(selected) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events come only while a button is held, and the hover colour would not
  // follow the pointer.
  setMouseTracking(true);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  QStringList names;
  for (const SegmentSpec& s : segments_) names << s.text;
  setAccessibleName(names.join(QStringLiteral(", ")));
  slide_.setDuration(200);
  slide_.setEasingCurve(QEasingCurve::OutCubic);
  connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    thumb_ = v.toDouble();
    update();
  });
}

// The widest text sets the width of every segment, with the icon size as the least, plus 14 pixels
// on each side: a widest text of 40 gives 68.
int SlidingSegmentedControl::segmentWidth() const {
  const QFontMetrics m(font());
  int widest = kIconSize;
  for (const SegmentSpec& s : segments_)
    if (s.iconKey.isEmpty()) widest = std::max(widest, m.horizontalAdvance(s.text));
  return widest + 28;
}

// Three segments of 68 give 3 * 68 + 2 * 3 = 210 by 34.
QSize SlidingSegmentedControl::sizeHint() const {
  return {segmentWidth() * int(segments_.size()) + 2 * kInset, kHeight};
}

QRect SlidingSegmentedControl::segmentRect(int index) const {
  // An empty control divides by 1, not 0, since paintEvent asks for segment 0 whatever the count.
  const int n = std::max(1, count());
  const double w = (width() - 2.0 * kInset) / n;
  return QRectF(kInset + w * index, kInset, w, height() - 2.0 * kInset).toRect();
}

int SlidingSegmentedControl::indexAt(const QPoint& pos) const {
  for (int i = 0; i < count(); ++i)
    if (segmentRect(i).contains(pos)) return i;
  // The inset belongs to no segment; choose() drops the -1, and as hovered_ it matches none.
  return -1;
}

void SlidingSegmentedControl::setSelectedIndex(int index) {
  // -1 is a valid request to clear the selection; other indexes out of range leave the control as
  // it is.
  if (index < -1 || index >= count() || index == selected_) return;
  const bool fromNone = selected_ < 0;
  selected_ = index;
  // With nothing selected thumb_ is -1, so a slide from there would enter from beyond the left end
  // of the track.
  if (index < 0 || fromNone) {  // no thumb, or one that appears where it belongs
    slide_.stop();
    thumb_ = index;
    update();
    return;
  }
  slide_.stop();
  if (!isVisible()) {
    thumb_ = index;
    update();
    return;
  }
  // Starting at thumb_ instead of the old index lets a change in mid-slide carry on from where the
  // thumb is drawn. Both ends are doubles, so the steps between them are fractions.
  slide_.setStartValue(thumb_);
  slide_.setEndValue(double(index));
  slide_.start();
}

void SlidingSegmentedControl::choose(int index) {
  if (index < 0 || index >= count()) return;
  // selected_ stays as it was, so a click on the segment already selected emits too.
  Q_EMIT segmentChosen(index);
}

void SlidingSegmentedControl::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) choose(indexAt(event->pos()));
}

void SlidingSegmentedControl::mouseMoveEvent(QMouseEvent* event) {
  const int at = indexAt(event->pos());
  if (at != hovered_) {
    hovered_ = at;
    update();
  }
}

void SlidingSegmentedControl::leaveEvent(QEvent*) {
  hovered_ = -1;
  update();
}

void SlidingSegmentedControl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left && selected_ > 0) return choose(selected_ - 1);
  // With no selection Right chooses segment 0, as -1 + 1 = 0, while Left falls through to QWidget,
  // as either key does at its end of the row.
  if (event->key() == Qt::Key_Right && selected_ + 1 < count()) return choose(selected_ + 1);
  QWidget::keyPressEvent(event);
}

void SlidingSegmentedControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor onThumb = palette().color(QPalette::HighlightedText);
  // A segment not chosen is quiet text on the track over the window or a card.
  const QColor muted = quietText(colors.textSecondary,
                                 {compositeOver(withOpacity(ink, 0.05), colors.background),
                                  compositeOver(withOpacity(ink, 0.05), colors.panel)},
                                 colors);
  // Half a pixel in on each side centres the 1 pixel outline on whole pixels, so it stays sharp
  // and inside the widget.
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(colors.hairline.color, 1));
  p.setBrush(withOpacity(ink, 0.05));
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);

  const QRectF first = segmentRect(0);
  const double w = first.width();
  if (selected_ >= 0) {
    // thumb_ counts in segments: at 0.5 and a width of 68 the left edge is 3 + 34 = 37, halfway
    // between segments 0 and 1.
    const QRectF thumb(kInset + w * thumb_, first.top(), w, first.height());
    p.setPen(Qt::NoPen);
    p.setBrush(colors.accent);
    p.drawRoundedRect(thumb, thumb.height() / 2, thumb.height() / 2);
  }
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(colors.accent, 0.5), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), track.height() / 2, track.height() / 2);
  }

  for (int i = 0; i < count(); ++i) {
    const QRect box = segmentRect(i);
    const SegmentSpec& s = segments_[i];
    const bool selected = i == selected_;
    // This follows selected_, not thumb_, so the label takes its new colour at once while the
    // thumb is still sliding.
    QColor color = selected ? onThumb : (i == hovered_ ? ink : muted);
    if (!s.iconKey.isEmpty()) {
      const QRectF icon(box.center().x() - kIconSize / 2.0 + 0.5, box.center().y() - kIconSize / 2.0 + 0.5, kIconSize,
                        kIconSize);
      p.drawImage(icon, KorvelIcons::render(s.iconKey, kIconSize, color, devicePixelRatioF()));
      continue;
    }
    QFont f = font();
    f.setWeight(selected ? QFont::DemiBold : QFont::Medium);
    p.setFont(f);
    p.setPen(color);
    p.drawText(box, Qt::AlignCenter, s.text);
  }
}

}  // namespace korvel
