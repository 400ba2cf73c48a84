/*
 * Provides the buttons, badge and label-value row of the detail sections. The base button holds
 * the icon key, label, click callback and size, while the two derived buttons paint their own
 * frame and share one routine for the icon and text. Buttons read the theme's look at each paint;
 * the badge and the row carry style sheets instead and so must build them again when the palette
 * changes. The filled button also keeps an animated hover value, from which its shadow's strength
 * and reach follow.
 */
#include "features/triage/presentation/widgets/triage_widgets.h"

#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/theme/readable_colors.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

namespace {

QFont widgetFont(const QFont& base, double pixels, int weight, double spacing = 0) {
  QFont f = base;
  f.setPixelSize(static_cast<int>(std::lround(pixels)));
  f.setWeight(QFont::Weight(weight));
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// A soft shadow under `rect`: rings of `color` fading outwards.
void paintSoftShadow(QPainter& painter, const QRectF& rect, double radius, const QColor& color, double spread) {
  const int rings = 6;
  // Goes from the widest, faintest ring to the narrowest; they overlap, so the shadow deepens
  // towards the box. With a spread of 6, ring 6 reaches 6 below and 3 to each side at (1 - 6/7) /
  // 2.5, about 0.06 of the colour's alpha, and ring 1 reaches 1 below at about 0.34. The top edge
  // stays put, so the shadow falls downwards.
  for (int i = rings; i >= 1; --i) {
    const double grow = spread * i / rings;
    QColor ring = color;
    ring.setAlphaF(color.alphaF() * (1.0 - double(i) / (rings + 1)) / 2.5);
    QPainterPath path;
    path.addRoundedRect(rect.adjusted(-grow / 2, 0, grow / 2, grow), radius + grow / 2, radius + grow / 2);
    painter.fillPath(path, ring);
  }
}

}  // namespace

// ---- action buttons ----

DetailActionButton::DetailActionButton(QString iconKey, QString label, std::function<void()> onPressed, QWidget* parent)
    : QAbstractButton(parent), iconKey_(std::move(iconKey)) {
  setText(label);
  setToolTip(QString());
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  // Calling an empty std::function throws, so a missing callback is left unconnected and a click
  // then runs nothing here.
  if (onPressed) connect(this, &QAbstractButton::clicked, this, [onPressed] { onPressed(); });
}

void DetailActionButton::setIconKey(const QString& key) {
  iconKey_ = key;
  update();
}

void DetailActionButton::setLabel(const QString& label) {
  setText(label);
  setAccessibleName(label);
  // sizeHint() is measured from the label, so a new label means the layout has to ask for the size
  // again.
  updateGeometry();
  update();
}

QFont DetailActionButton::labelFont() const { return widgetFont(font(), 12, QFont::Bold, 0.8); }

QSize DetailActionButton::sizeHint() const {
  const QFontMetrics metrics(labelFont());
  // Left padding, icon, gap, label and right padding: a label 80 wide gives 14 + 16 + 8 + 80 + 16
  // = 134. The height is at least 36, so a font 15 high (15 + 18 = 33) still gets 36.
  return QSize(14 + 16 + 8 + metrics.horizontalAdvance(text()) + 16, std::max(36, metrics.height() + 18));
}

namespace {

// Centres the icon and label as one block. In a box 134 wide with a label of 80, the block is 16 +
// 8 + 80 = 104, so the icon starts at 15 and the text at 39. The icon is rendered at the device's
// pixel ratio to stay sharp on dense screens.
void paintButtonContent(QPainter& painter, const QRect& rect, const QString& iconKey, const QString& label,
                        const QFont& font, const QColor& color, qreal ratio) {
  const QFontMetrics metrics(font);
  const int width = 16 + 8 + metrics.horizontalAdvance(label);
  const int left = rect.left() + (rect.width() - width) / 2;
  painter.drawImage(QRectF(left, rect.center().y() - 7.5, 16, 16), KorvelIcons::render(iconKey, 16, color, ratio));
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(QRect(left + 24, rect.top(), width - 24 + 2, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   label);
}

}  // namespace

PrimaryActionButton::PrimaryActionButton(QString iconKey, QString label, std::function<void()> onPressed,
                                         QWidget* parent)
    : DetailActionButton(std::move(iconKey), std::move(label), std::move(onPressed), parent) {
  setObjectName(QStringLiteral("primaryActionButton"));
  hoverAnimation_.setDuration(kHoverMs);
  connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    update();
  });
}

// Each run starts from the value now on screen, so a pointer that leaves halfway makes the shadow
// shrink from there without a jump. The run lasts the full duration even over a shorter distance.
void PrimaryActionButton::animateTo(double value) {
  hoverAnimation_.stop();
  hoverAnimation_.setStartValue(hover_);
  hoverAnimation_.setEndValue(value);
  hoverAnimation_.start();
}

void PrimaryActionButton::enterEvent(QEnterEvent* event) {
  animateTo(1.0);
  DetailActionButton::enterEvent(event);
}

void PrimaryActionButton::leaveEvent(QEvent* event) {
  animateTo(0.0);
  DetailActionButton::leaveEvent(event);
}

void PrimaryActionButton::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The box is smaller than the widget because painting stops at the widget's edge and the shadow
  // needs room, most of it below.
  const QRectF box = QRectF(rect()).adjusted(3, 2, -3, -6);
  // Hovering takes the shadow's opacity from 0.45 to 0.8 and its spread from 4 to 10; halfway
  // through they are 0.625 and 7.
  paintSoftShadow(painter, box.adjusted(2, 2, -2, 0), 10, withOpacity(look.primary, 0.45 + 0.35 * hover_),
                  4 + 6 * hover_);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  painter.fillPath(path, isDown() ? look.primary.darker(110) : look.primary);
  paintButtonContent(painter, box.toRect(), iconKey_, text(), labelFont(), textColorOn(look.primary),
                     devicePixelRatioF());
}

SecondaryActionButton::SecondaryActionButton(QString iconKey, QString label, std::function<void()> onPressed,
                                             QWidget* parent)
    : DetailActionButton(std::move(iconKey), std::move(label), std::move(onPressed), parent) {
  setObjectName(QStringLiteral("secondaryActionButton"));
}

void SecondaryActionButton::paintEvent(QPaintEvent*) {
  const DetailLook look = DetailLook::of(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The filled button's inset plus half a pixel: the two boxes line up when placed side by side,
  // and the one pixel outline lies on pixel centres.
  const QRectF box = QRectF(rect()).adjusted(3.5, 2.5, -3.5, -6.5);
  QPainterPath path;
  path.addRoundedRect(box, 10, 10);
  // No hover flag is kept, since WA_Hover, set by the base class, repaints the button when the
  // pointer enters or leaves.
  if (underMouse() || isDown()) painter.fillPath(path, look.colors.hoverFill);
  painter.setPen(QPen(look.colors.hairline.color, 1));
  painter.drawPath(path);
  paintButtonContent(painter, box.toRect(), iconKey_, text(), labelFont(), look.text, devicePixelRatioF());
}

// ---- badge and info row ----

HeaderBadge::HeaderBadge(const QString& text, bool highlighted, QWidget* parent)
    : QLabel(parent), highlighted_(highlighted) {
  setObjectName(QStringLiteral("headerBadge"));
  setTextFormat(Qt::PlainText);  // tags come from clips
  setText(text.toUpper());
  setFont(widgetFont(font(), 10.5, QFont::Bold, 1.0));
  // The effect has to be in place before applyLook() runs, because that is where it is found again
  // and given its colour.
  if (highlighted_) {
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    setGraphicsEffect(shadow);
  }
  applyLook();
}

// The badge's own style sheet changes its palette, so the look is read from
// its parent, and an unchanged sheet is not set again.
void HeaderBadge::applyLook() {
  const DetailLook look = DetailLook::of(parentWidget() ? parentWidget() : this);
  QString sheet;
  if (highlighted_) {
    const QColor text = look.dark ? look.colors.accent : look.primary;
    // The text lies on the badge's own tint, over the pane or its panels.
    const QColor fill = withOpacity(look.primary, 0.12);
    // Contrast is compared between opaque colours, so the translucent ones are flattened first.
    // The badge does not know whether a panel or the plain background lies beneath it, so the ink
    // has to read on both.
    const QColor ink = readableOnAll(composite(text, look.colors.panel),
                                     {composite(fill, look.colors.panel), composite(fill, look.colors.background)},
                                     kTextContrast + 0.2);
    sheet = (QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 3px 8px; }")
                      .arg(cssColor(ink), cssColor(fill), cssColor(withOpacity(look.primary, 0.5))));
    if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(graphicsEffect()))
      shadow->setColor(withOpacity(look.primary, 0.25));
  } else {
    sheet = (QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                 " padding: 3px 8px; }")
                      .arg(cssColor(look.muted), cssColor(withOpacity(look.text, 0.04)),
                           cssColor(look.colors.hairline.color)));
  }
  // Setting a sheet can raise another palette change, which leads back here through changeEvent().
  // The second pass works out the same sheet, and this comparison ends the round.
  if (sheet != styleSheet()) setStyleSheet(sheet);
}

void HeaderBadge::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QLabel::changeEvent(event);
}

DetailInfoRow::DetailInfoRow(const QString& label, const QString& value, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("detailInfoRow"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  label_ = new QLabel(this);
  // Plain format is set before the text, here and for the value, so markup in either is shown as
  // written. setValue() relies on this too.
  label_->setTextFormat(Qt::PlainText);
  label_->setText(label);
  label_->setObjectName(QStringLiteral("detailInfoLabel"));
  label_->setFont(widgetFont(font(), 10.5, QFont::DemiBold, 1.0));
  value_ = new QLabel(this);
  value_->setTextFormat(Qt::PlainText);
  value_->setText(value);
  value_->setObjectName(QStringLiteral("detailInfoValue"));
  value_->setFont(widgetFont(font(), 13, QFont::Normal));
  wrapFreely(value_);
  value_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  column->addWidget(label_);
  column->addWidget(value_);
  applyLook();
}

QString DetailInfoRow::label() const { return label_->text(); }
QString DetailInfoRow::value() const { return value_->text(); }
void DetailInfoRow::setValue(const QString& value) { value_->setText(value); }

// The sheets go on the two child labels and leave the row's own palette, from which the look is
// read, unchanged. That is why no comparison like the badge's is needed here.
void DetailInfoRow::applyLook() {
  const DetailLook look = DetailLook::of(this);
  label_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(look.muted, 0.85))));
  value_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
}

void DetailInfoRow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

}  // namespace korvel
