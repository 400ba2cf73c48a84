/*
 * Draws the rail of settings sections and tells the owner which entry was clicked. A click only
 * passes the entry's index to the owner's callback; the highlight stays put until the owner
 * answers with setActiveIndex(). Each entry keeps two animated numbers, bar height and fill, which
 * animate() moves when the active or hovered flag changes and paintEvent() reads. Compact mode
 * goes from the rail to every entry, which then paints its icon alone.
 */
#include "features/settings/presentation/widgets/settings_navigation.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/icons/korvel_icons.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "features/settings/presentation/widgets/settings_building_blocks.h"

namespace korvel {

// ---- SettingsNavigationItem ----

SettingsNavigationItem::SettingsNavigationItem(const QString& title, const QString& iconKey, QWidget* parent)
    : QAbstractButton(parent), iconKey_(iconKey) {
  setText(title);
  setAccessibleName(title);
  setObjectName(title);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  anim_.setDuration(220);
  anim_.setEasingCurve(QEasingCurve::OutCubic);
  anim_.setStartValue(0.0);
  anim_.setEndValue(1.0);
}

double SettingsNavigationItem::targetBarHeight() const { return active_ ? 34 : hovered_ ? 20 : 12; }

// Both numbers start from where they stand, so a change in the middle of a run carries on without
// a jump. For a bar going from 12 to 34, an eased value of 0.5 gives 12 + 22 * 0.5 = 23.
void SettingsNavigationItem::animate() {
  const double fromBar = bar_;
  const double fromFill = fill_;
  const double toBar = targetBarHeight();
  const double toFill = active_ ? 1.0 : 0.0;
  anim_.stop();
  // The previous run's lambda holds its own start and end values; left connected, it would keep
  // writing bar_ and fill_ next to the new one.
  disconnect(&anim_, &QVariantAnimation::valueChanged, this, nullptr);
  // A hidden entry takes its end values at once. The rail's constructor activates an entry before
  // anything is on screen, so that entry first appears filled without playing the animation.
  if (!isVisible()) {
    bar_ = toBar;
    fill_ = toFill;
    update();
    return;
  }
  connect(&anim_, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& v) {
    const double t = v.toDouble();
    bar_ = fromBar + (toBar - fromBar) * t;
    fill_ = fromFill + (toFill - fromFill) * t;
    update();
  });
  anim_.start();
}

void SettingsNavigationItem::setActive(bool active) {
  // setActiveIndex() calls this on every entry; the check keeps the unchanged ones from restarting
  // their animation.
  if (active_ == active) return;
  active_ = active;
  animate();
}

void SettingsNavigationItem::setCompact(bool compact) {
  if (compact_ == compact) return;
  compact_ = compact;
  setToolTip(compact ? text() : QString());
  // sizeHint() depends on compact_, so the layout has to ask for it again.
  updateGeometry();
  update();
}

void SettingsNavigationItem::enterEvent(QEnterEvent* event) {
  // The flag has to change before animate(), which reads it through targetBarHeight().
  hovered_ = true;
  animate();
  QAbstractButton::enterEvent(event);
}

void SettingsNavigationItem::leaveEvent(QEvent* event) {
  hovered_ = false;
  animate();
  QAbstractButton::leaveEvent(event);
}

QRectF SettingsNavigationItem::labelRect() const {
  // The box and tile offsets are the same as in paintEvent() and have to change together with
  // them. For an entry 195 wide the box runs from 10 to 187, the tile ends at 48, and the label
  // starts at 58 with a width of 125, ending 4 before the box does.
  const QRectF box = QRectF(rect()).adjusted(10, 3, -8, -3);
  const double tileRight = box.left() + 6 + 32;
  return QRectF(tileRight + 10, box.top(), box.right() - tileRight - 14, box.height());
}

void SettingsNavigationItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const KorvelColors colors = korvelColors(this);
  const QColor ink = palette().color(QPalette::WindowText);
  const QColor onAccent = palette().color(QPalette::HighlightedText);
  const QRectF box = QRectF(rect()).adjusted(10, 3, -8, -3);
  // The accent fill wins over the hover tint, which appears only once the fill has faded to 0.01
  // or less.
  if (fill_ > 0.01) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(colors.accent, fill_));
    p.drawRoundedRect(box, 12, 12);
  } else if (hovered_ || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colors.hoverFill);
    p.drawRoundedRect(box, 12, 12);
  }
  // The state bar on the left edge.
  p.setPen(Qt::NoPen);
  p.setBrush(withOpacity(colors.accent, active_ ? 1.0 : 0.55));
  // Centred by height: in an entry 44 high, a bar of 34 starts at 5.
  p.drawRoundedRect(QRectF(2, (height() - bar_) / 2, 3, bar_), 1.5, 1.5);

  const QColor quiet = quietText(
      colors.textSecondary, {colors.background, colors.panel, compositeOver(colors.hoverFill, colors.background)}, colors);
  const QColor labelColor = lerpColor(quiet, onAccent, fill_);
  // In compact mode the tile is centred in the box: for a width of 52 the box runs from 10 to 44
  // and the tile from 11 to 43.
  const QRectF tile(compact_ ? box.center().x() - 16 : box.left() + 6, box.center().y() - 16, 32, 32);
  // An accent tint would not show on the accent fill, so the tile changes colour halfway through
  // the animation.
  p.setBrush(withOpacity(fill_ > 0.5 ? onAccent : colors.accent, 0.14));
  p.drawRoundedRect(tile, 9, 9);
  p.drawImage(QRectF(tile.center().x() - 8, tile.center().y() - 8, 16, 16),
              KorvelIcons::render(iconKey_, 16, lerpColor(withOpacity(ink, 0.7), onAccent, fill_), devicePixelRatioF()));
  if (compact_) return;
  QFont f = font();
  f.setPixelSize(13);
  f.setWeight(active_ ? QFont::Bold : QFont::Medium);
  p.setFont(f);
  p.setPen(labelColor);
  const QRectF label = labelRect();
  // Measured with the font just set, which is bold for the active entry, so the same title may be
  // cut earlier there.
  p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, QFontMetrics(f).elidedText(text(), Qt::ElideRight, int(label.width())));
}

// ---- SettingsSectionNavigation ----

SettingsSectionNavigation::SettingsSectionNavigation(const QList<SettingsSectionData>& sections, int activeIndex,
                                                     std::function<void(int)> onSelect, QWidget* parent)
    : QWidget(parent), active_(activeIndex) {
  setObjectName(QStringLiteral("settingsNavigator"));
  setFixedWidth(kWidth);
  auto* outer = new QVBoxLayout(this);
  // The right margin of 1 keeps the last pixel column free for the line paintEvent() draws; a
  // child lying there would cover it.
  outer->setContentsMargins(0, 0, 1, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setAutoFillBackground(false);
  auto* column = new QVBoxLayout(list);
  column->setContentsMargins(6, 64, 6, 24);
  column->setSpacing(2);
  QLabel* caption = settingsLabel(QStringLiteral("Navigator"), 11, QFont::Bold, QPalette::PlaceholderText, list);
  QFont f = caption->font();
  f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  caption->setFont(f);
  caption->setContentsMargins(14, 0, 0, 10);
  caption->setObjectName(QStringLiteral("navigatorCaption"));
  caption_ = caption;
  column->addWidget(caption);
  for (int i = 0; i < sections.size(); ++i) {
    auto* item = new SettingsNavigationItem(sections[i].title, sections[i].icon, list);
    item->setActive(i == active_);
    // Each connection keeps its own copy of onSelect and i, as both are gone from the constructor
    // by the time of a click. onSelect has to hold a function.
    connect(item, &QAbstractButton::clicked, this, [onSelect, i] { onSelect(i); });
    items_ << item;
    column->addWidget(item);
  }
  column->addStretch(1);
  // The list was made without a parent; the scroll area takes ownership of it here.
  scroll->setWidget(list);
  outer->addWidget(scroll);
}

void SettingsSectionNavigation::setActiveIndex(int index) {
  active_ = index;
  // An index outside the list, such as -1, leaves every entry idle.
  for (int i = 0; i < items_.size(); ++i) items_[i]->setActive(i == index);
}

void SettingsSectionNavigation::setCompact(bool compact) {
  if (compact_ == compact) return;
  compact_ = compact;
  setFixedWidth(compact ? kCompactWidth : kWidth);
  caption_->setVisible(!compact);
  for (SettingsNavigationItem* item : items_) item->setCompact(compact);
}

void SettingsSectionNavigation::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(QRect(width() - 1, 0, 1, height()), korvelColors(this).hairline.color);
}

}  // namespace korvel
