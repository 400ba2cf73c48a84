/*
 * Provides the widgets that settings sections are assembled from: a titled card, rows, captions,
 * dividers, a badge and three kinds of button. Except for the labels, they paint themselves,
 * looking up theme colours on each paint, so a repaint is enough to pick up a new theme. Input
 * handlers only change small state fields and request a repaint or start an animation, and
 * paintEvent turns those fields into opacities and offsets. A row additionally rearranges its
 * layout on resize. Sizes measured in the sizeHint methods have to agree with the offsets used
 * when painting.
 */
#include "features/settings/presentation/widgets/settings_building_blocks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/accent_tile.h"
#include "core/widgets/shell_look.h"

namespace korvel {

namespace {

constexpr int kSettingsRowSpacing = 20;
constexpr int kSettingsRowStackedSpacing = 10;
// What a title keeps beside its control at least: its own width up to this.
constexpr int kSettingsRowTitleRoom = 200;

// The rounded card that holds a section's rows.
class CardFrame : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    const bool dark = shellIsDark(this);
    // Half a pixel of inset centres the 1 px outline on whole pixels and keeps it inside the
    // widget instead of being clipped at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(colors.hairline.color, 1));
    p.setBrush(withOpacity(colors.panel, dark ? 0.82 : 0.9));
    p.drawRoundedRect(box, 18, 18);
  }
};

}  // namespace

QLabel* settingsLabel(const QString& text, double pixelSize, QFont::Weight weight, QPalette::ColorRole role,
                      QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(qRound(pixelSize));
  f.setWeight(weight);
  label->setFont(f);
  label->setForegroundRole(role);
  // Plain text keeps markup characters in a title or description literal, where QLabel would
  // otherwise detect rich text by itself.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// ---- SettingsSectionCard ----

SettingsSectionCard::SettingsSectionCard(const QString& header, const QString& iconKey, QWidget* parent)
    : QWidget(parent), header_(header) {
  setObjectName(QStringLiteral("settingsSection"));
  setAccessibleName(header);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  auto* caption = new QHBoxLayout;
  caption->setSpacing(12);
  caption->addWidget(new AccentTile(iconKey, {.size = 34, .iconSize = 18, .outlined = true}, this));
  QLabel* title = settingsLabel(header, 13, QFont::Bold, QPalette::WindowText, this);
  // Starts from the label's own font so that the size and weight set by settingsLabel() survive
  // the added letter spacing.
  QFont f = title->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
  title->setFont(f);
  title->setObjectName(QStringLiteral("sectionHeader"));
  caption->addWidget(title);
  caption->addStretch(1);
  column->addLayout(caption);
  auto* card = new CardFrame(this);
  card->setObjectName(QStringLiteral("settingsCard"));
  // The body layout belongs to the inner card, not to the section, so widgets added through body()
  // become children of the card and sit on its painted panel.
  body_ = new QVBoxLayout(card);
  body_->setContentsMargins(24, 22, 24, 22);
  body_->setSpacing(16);
  column->addWidget(card);
}

// ---- SettingsRow ----

SettingsRow::SettingsRow(const QString& title, std::optional<QString> description, QWidget* trailing,
                         std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), trailing_(trailing), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("settingsRow"));
  setAccessibleName(title);
  auto* row = new QHBoxLayout(this);
  // Padding makes room for the rounded hover fill, which only a tappable row paints; plain rows
  // stay flush with the card's content.
  const int pad = onTap_ ? 12 : 0;
  row->setContentsMargins(pad, pad, pad, pad);
  row->setSpacing(kSettingsRowSpacing);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  title_ = settingsLabel(title, 15, QFont::Bold, QPalette::WindowText, this);
  title_->setWordWrap(true);
  description_ = settingsLabel(QString(), 12, QFont::Normal, QPalette::PlaceholderText, this);
  description_->setWordWrap(true);
  description_->setObjectName(QStringLiteral("rowDescription"));
  texts->addWidget(title_);
  texts->addWidget(description_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  if (trailing_) {
    // The row takes over the control, which callers create without a parent, and deletes it along
    // with itself.
    trailing_->setParent(this);
    row->addWidget(trailing_, 0, Qt::AlignTop | Qt::AlignRight);
  }
  setDescription(std::move(description));
  if (onTap_) {
    setCursor(Qt::PointingHandCursor);
    // Keyboard users reach the row by Tab, while a mouse click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
  }
}

// Width from which title and control fit next to each other; trailing_ must not be null. A 260 px
// title counts as 200, so with a 120 px control and no padding the result is 200 + 20 + 120 = 340.
// It uses the side-by-side spacing even while stacked, so the threshold is the same in both
// directions and the row does not flip back and forth.
int SettingsRow::sideBySideWidth() const {
  const QMargins m = layout()->contentsMargins();
  const int title = std::min(kSettingsRowTitleRoom, title_->fontMetrics().horizontalAdvance(title_->text()));
  return m.left() + m.right() + title + kSettingsRowSpacing + trailing_->sizeHint().width();
}

// Replaces the layout's minimum width, which while side by side could stop the row from ever
// getting narrow enough to stack. With a 260 px title and a control whose minimum is 120, the
// result is max(200, 120) = 200 without padding. The height still comes from the layout.
QSize SettingsRow::minimumSizeHint() const {
  const QSize laidOut = QWidget::minimumSizeHint();
  if (!trailing_) return laidOut;
  const QMargins m = layout()->contentsMargins();
  const int title = std::min(kSettingsRowTitleRoom, title_->fontMetrics().horizontalAdvance(title_->text()));
  return {m.left() + m.right() + std::max(title, trailing_->minimumSizeHint().expandedTo(trailing_->minimumSize()).width()),
          laidOut.height()};
}

void SettingsRow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeTrailing();
}

void SettingsRow::placeTrailing() {
  if (!trailing_) return;
  const bool stack = width() < sideBySideWidth();
  // Most resizes do not cross the threshold. Returning here avoids a new layout pass for them, and
  // keeps updateGeometry() below from feeding further resizes.
  if (stack == stacked_) return;
  stacked_ = stack;
  // The cast relies on the constructor having installed a QHBoxLayout, which is a QBoxLayout and
  // can change direction in place without moving the widgets to a new layout.
  auto* box = static_cast<QBoxLayout*>(layout());
  box->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  box->setSpacing(stack ? kSettingsRowStackedSpacing : kSettingsRowSpacing);
  box->setAlignment(trailing_, stack ? Qt::AlignTop | Qt::AlignLeft : Qt::AlignTop | Qt::AlignRight);
  updateGeometry();
}

// No value hides the label so it takes no space, whereas an empty string leaves it in the layout
// as a blank line.
void SettingsRow::setDescription(std::optional<QString> description) {
  description_->setText(description.value_or(QString()));
  description_->setVisible(description.has_value());
}

QString SettingsRow::description() const { return description_->isVisible() ? description_->text() : QString(); }

// Shared by mouse, keyboard and outside callers; a row without an action ignores it.
void SettingsRow::tap() {
  if (onTap_) onTap_();
}

void SettingsRow::paintEvent(QPaintEvent*) {
  if (!onTap_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  p.setPen(Qt::NoPen);
  // Keyboard focus gets the same fill as hover, so a row reached by Tab is recognisable.
  p.setBrush(hovered_ || hasFocus() ? colors.hoverFill : withOpacity(colors.accent, 0.04));
  p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void SettingsRow::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QWidget::enterEvent(event);
}

void SettingsRow::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QWidget::leaveEvent(event);
}

void SettingsRow::mouseReleaseEvent(QMouseEvent* event) {
  // Acting on release and checking the position lets the user cancel by dragging off the row
  // before letting go.
  if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->pos())) tap();
  QWidget::mouseReleaseEvent(event);
}

void SettingsRow::keyPressEvent(QKeyEvent* event) {
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    tap();
    return;
  }
  // Other keys go to the base class, which ignores them so that they can travel on to the parent
  // widget.
  QWidget::keyPressEvent(event);
}

// ---- SettingsGroupLabel, SettingsDivider ----

SettingsGroupLabel::SettingsGroupLabel(const QString& label, QWidget* parent) : QLabel(label.toUpper(), parent) {
  setObjectName(QStringLiteral("settingsGroupLabel"));
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  setFont(f);
  setForegroundRole(QPalette::PlaceholderText);
}

SettingsDivider::SettingsDivider(QWidget* parent) : QWidget(parent) {
  setFixedHeight(1);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), korvelColors(this).hairline.color);
}

// ---- RouteBadge ----

RouteBadge::RouteBadge(const QString& label, QWidget* parent) : QWidget(parent), label_(label) {
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Used for both measuring and drawing; a different font in either place would make the text miss
// its box.
QFont RouteBadge::labelFont() const {
  QFont f = font();
  f.setPixelSize(10);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return f;
}

QSize RouteBadge::sizeHint() const {
  // Text plus 20 of padding, a gap of 6 and a 14 px chevron: a 60 px label gives 100. paintEvent
  // places the border and chevron with the same numbers, so change them together.
  return {QFontMetrics(labelFont()).horizontalAdvance(label_) + 20 + 6 + 14, 24};
}

void RouteBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = korvelColors(this).accent;
  const int textWidth = QFontMetrics(labelFont()).horizontalAdvance(label_) + 20;
  const QRectF badge(0.5, 0.5, textWidth, height() - 1.0);
  p.setPen(QPen(withOpacity(accent, 0.5), 1));
  p.setBrush(withOpacity(accent, 0.08));
  p.drawRoundedRect(badge, 6, 6);
  p.setFont(labelFont());
  const QColor ink = accentInk(this);
  p.setPen(ink);
  p.drawText(badge, Qt::AlignCenter, label_);
  p.drawImage(QRectF(textWidth + 6, (height() - 14) / 2.0, 14, 14),
              KorvelIcons::render(QStringLiteral("chevron_right"), 14, ink, devicePixelRatioF()));
}

// ---- SettingsActionButton ----

SettingsActionButton::SettingsActionButton(const QString& label, const QString& iconKey, bool expand, QWidget* parent)
    : QAbstractButton(parent), iconKey_(iconKey) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
  hoverAnim_.setDuration(140);
  connect(&hoverAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    // hover_ runs from 0 to 1 and scales the opacities in paintEvent; hovered_ is the target it is
    // moving towards.
    hover_ = v.toDouble();
    update();
  });
}

void SettingsActionButton::setLabel(const QString& label, const QString& iconKey) {
  setText(label);
  setAccessibleName(label);
  iconKey_ = iconKey;
  // The size hint depends on the text, so the surrounding layout has to ask for it again.
  updateGeometry();
  update();
}

QFont SettingsActionButton::labelFont() const {
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
  return f;
}

QSize SettingsActionButton::sizeHint() const {
  return {QFontMetrics(labelFont()).horizontalAdvance(text()) + 14 + 8 + 36, 38};
}

void SettingsActionButton::setHovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  hoverAnim_.stop();
  // Starting from the current value rather than from 0 or 1 lets the fade reverse smoothly when
  // the pointer leaves halfway through.
  hoverAnim_.setStartValue(hover_);
  hoverAnim_.setEndValue(hovered ? 1.0 : 0.0);
  hoverAnim_.start();
}

void SettingsActionButton::setPressed(bool pressed) {
  if (pressed_ == pressed) return;
  pressed_ = pressed;
  update();
}

void SettingsActionButton::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QAbstractButton::enterEvent(event);
}

void SettingsActionButton::leaveEvent(QEvent* event) {
  setHovered(false);
  // Dragging off the button lifts the pressed look at once, without waiting for the release.
  setPressed(false);
  QAbstractButton::leaveEvent(event);
}

void SettingsActionButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) setPressed(true);
  QAbstractButton::mousePressEvent(event);
}

void SettingsActionButton::mouseReleaseEvent(QMouseEvent* event) {
  setPressed(false);
  QAbstractButton::mouseReleaseEvent(event);
}

void SettingsActionButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor accent = korvelColors(this).accent;
  const double shift = pressed_ ? 1 : 0;
  // Pressing moves the face down by 1 px without resizing it: in a 38 px high button it spans 1.5
  // to 35.5 at rest and 2.5 to 36.5 when pressed. The spare room below also holds the hover halo.
  const QRectF box = QRectF(rect()).adjusted(1.5, 1.5 + shift, -1.5, -2.5 + shift);
  if (hover_ > 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.12 * hover_));
    p.drawRoundedRect(box.adjusted(-1, 0, 1, 2), 11, 11);
  }
  p.setPen(QPen(withOpacity(accent, 0.45 + 0.35 * hover_), 1));
  p.setBrush(withOpacity(accent, 0.08 + 0.08 * hover_));
  p.drawRoundedRect(box, 10, 10);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(accent, 0.7), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, 10, 10);
  }
  const QFont f = labelFont();
  const int textWidth = QFontMetrics(f).horizontalAdvance(text());
  // Icon, gap and text are centred as one block: an 80 px label makes it 102 wide, so it starts 51
  // left of the centre and the text follows 22 further on. The text rectangle gets 2 px extra to
  // avoid clipping the last glyph.
  const double contentWidth = 14 + 8 + textWidth;
  const double left = box.center().x() - contentWidth / 2;
  p.drawImage(QRectF(left, box.center().y() - 7, 14, 14),
              KorvelIcons::render(iconKey_, 14, accentInk(this), devicePixelRatioF()));
  p.setFont(f);
  p.setPen(accentInk(this));  // the shade that reads on the button's pale tint
  p.drawText(QRectF(left + 22, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- LimitModeButton ----

LimitModeButton::LimitModeButton(const QString& label, bool selected, std::optional<QColor> color, QWidget* parent)
    : QAbstractButton(parent), selected_(selected), color_(color), strength_(selected ? 1.0 : 0.2) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  anim_.setDuration(140);
  connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    strength_ = v.toDouble();
    update();
  });
}

// Selection wins over hover, so pointing at a selected pill changes nothing. The constructor
// repeats the 1.0 and 0.2 for its starting value and must stay in step.
double LimitModeButton::targetStrength() const { return selected_ ? 1.0 : hovered_ ? 0.55 : 0.2; }

void LimitModeButton::animateTo(double strength) {
  anim_.stop();
  // A hidden pill jumps straight to its target, so it does not play an outdated fade when it is
  // next shown.
  if (!isVisible()) {
    strength_ = strength;
    update();
    return;
  }
  anim_.setStartValue(strength_);
  anim_.setEndValue(strength);
  anim_.start();
}

// Clicking does not select the pill by itself; the owner reacts to the click and calls this. The
// flag has to change before targetStrength() is read.
void LimitModeButton::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  animateTo(targetStrength());
}

void LimitModeButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  animateTo(targetStrength());
  QAbstractButton::enterEvent(event);
}

void LimitModeButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  animateTo(targetStrength());
  QAbstractButton::leaveEvent(event);
}

// The font here must match the one in paintEvent, or the 24 px of side padding no longer comes out
// even.
QSize LimitModeButton::sizeHint() const {
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  return {QFontMetrics(f).horizontalAdvance(text()) + 24, 28};
}

void LimitModeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = color_.value_or(korvelColors(this).accent);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Strength drives border and fill together: an idle pill at 0.2 gets opacities of 0.38 and 0.08,
  // a selected one at 1.0 gets 0.9 and 0.24.
  p.setPen(QPen(withOpacity(color, 0.25 + 0.65 * strength_), 1));
  p.setBrush(withOpacity(color, 0.04 + 0.2 * strength_));
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(color, 0.7), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  }
  QFont f = font();
  f.setPixelSize(11);
  f.setWeight(QFont::Bold);
  p.setFont(f);
  // A selected label reads on its tint over the card.
  const KorvelColors colors = korvelColors(this);
  // Repeats the fill's opacity so the ink is chosen against the tint really painted. Both the
  // background and the panel colour are tested, so the label holds up on either.
  const double tint = 0.04 + 0.2 * strength_;
  const QColor selectedInk =
      readableOnAll(color, {lerpColor(colors.background, color, tint), lerpColor(colors.panel, color, tint)});
  p.setPen(selected_ ? selectedInk : withOpacity(palette().color(QPalette::WindowText), 0.75));
  p.drawText(box, Qt::AlignCenter, text());
}

// ---- SettingsDangerButton ----

QColor settingsDangerFill() { return readableOnAll(kSettingsDangerRed, {QColor(Qt::white)}); }

SettingsDangerButton::SettingsDangerButton(const QString& label, const QString& iconKey, bool filled, QWidget* parent)
    : QAbstractButton(parent), iconKey_(iconKey), filled_(filled) {
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize SettingsDangerButton::sizeHint() const { return {240, 44}; }

void SettingsDangerButton::setBusy(bool busy, const QString& busyLabel) {
  busy_ = busy;
  busyLabel_ = busyLabel;
  // Disabling is what blocks clicks during the work. Ending the busy state enables the button
  // whatever its state was before, so a caller that wants it disabled must do so afterwards.
  setEnabled(!busy);
  // The timer id doubles as a running flag: a second busy call changes the label without starting
  // another timer, and 0 means stopped.
  if (busy && !timer_) timer_ = startTimer(16);
  if (!busy && timer_) {
    killTimer(timer_);
    timer_ = 0;
  }
  update();
}

void SettingsDangerButton::timerEvent(QTimerEvent*) {
  // Steps of 8 degrees take 45 ticks for a full turn, about 720 ms at 16 ms each; the modulo keeps
  // the angle within 0 to 359.
  angle_ = (angle_ + 8) % 360;
  update();
}

void SettingsDangerButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // Busy also disables the button, so it is excluded here to keep the ring and its text at full
  // strength.
  const bool dim = !isEnabled() && !busy_;
  // The filled face is the red shade under which white reads; the outlined
  // label is the red shade that reads on its tint over the card.
  const KorvelColors colors = korvelColors(this);
  const QColor solid = settingsDangerFill();
  // Also feeds the outlined label's ink further down, so the text colour follows the stronger
  // hover tint.
  const double tint = underMouse() ? 0.16 : 0.1;
  QColor fill = filled_ ? solid : withOpacity(kSettingsDangerRed, tint);
  if (filled_ && (underMouse() || isDown()) && isEnabled()) fill = solid.darker(110);
  // Comes after the hover shade so that a busy filled button looks the same with or without the
  // pointer over it.
  if (busy_ && filled_) fill = withOpacity(solid, 0.7);
  p.setOpacity(dim ? 0.5 : 1.0);
  p.setPen(filled_ ? Qt::NoPen : QPen(withOpacity(kSettingsDangerRed, 0.35), 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, 10, 10);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(filled_ ? QColor(Qt::white) : kSettingsDangerRed, 0.8), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 8, 8);
  }
  const QColor ink = filled_ ? QColor(Qt::white)
                            : readableOnAll(kSettingsDangerRed, {lerpColor(colors.background, kSettingsDangerRed, tint),
                                                                 lerpColor(colors.panel, kSettingsDangerRed, tint)});
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(QFont::Black);
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
  const QString label = shownText();
  const int textWidth = QFontMetrics(f).horizontalAdvance(label);
  const bool withIcon = busy_ || !iconKey_.isEmpty();
  // Ring and icon share a slot of 26, 18 for the picture and 8 for the gap, so swapping one for
  // the other does not shift the label. A 100 px label gives 126, starting 63 left of the centre.
  const double contentWidth = textWidth + (withIcon ? 26 : 0);
  double x = box.center().x() - contentWidth / 2;
  const double cy = box.center().y();
  if (busy_) {
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arcs in sixteenths of a degree, counter-clockwise; the negated angle makes the
    // ring turn clockwise, and the 270 degree span leaves a quarter open so that the motion is
    // visible.
    p.drawArc(QRectF(x + 1, cy - 8, 16, 16), -angle_ * 16, 270 * 16);
    x += 26;
  } else if (!iconKey_.isEmpty()) {
    p.drawImage(QRectF(x, cy - 9, 18, 18), KorvelIcons::render(iconKey_, 18, ink, devicePixelRatioF()));
    x += 26;
  }
  p.setFont(f);
  p.setPen(ink);
  p.drawText(QRectF(x, box.top(), textWidth + 2, box.height()), Qt::AlignVCenter | Qt::AlignLeft, label);
}

}  // namespace korvel
