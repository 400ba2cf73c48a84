/*
 * Draws the building blocks of a hub page: section headings, theme cards, metric pills, pattern
 * cards, a learning section and a pulsing status card. Theme cards and metric pills paint all
 * their content themselves, while the others place child labels and paint at most a plate behind
 * them. Painted colours are worked out on each paint; label colours are stored by applyLook() and
 * must be renewed on a palette change. The learning section listens to a snapshot provider and
 * replaces its figures and details for each new snapshot, around a controls panel that it keeps.
 */
#include "features/triage/presentation/widgets/hub_sections.h"

#include <QEnterEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/icons/korvel_icons.h"
#include "core/theme/font_scale.h"
#include "core/theme/readable_colors.h"
#include "core/widgets/breathing_animation.h"
#include "core/widgets/in_sight_watch.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/ring_glow.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/previews/preview_text_chip.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/telemetry_controls_panel.h"

namespace korvel {

namespace {

// Painting, shownLabel() and maxTagOffset() all use this padding and the tag gap; if one of them
// used another number, eliding and scrolling would no longer match what is drawn.
constexpr double kCardPadding = 20;
constexpr double kTagGap = 6;

// Pixel sizes are whole numbers, so 10.5 becomes 11. A letter spacing of 0 means the base font's
// spacing is kept, not reset.
QFont pixelFont(const QFont& base, double pixels, int weight, double letterSpacing = 0) {
  QFont f = base;
  f.setPixelSize(int(std::lround(pixels)));
  f.setWeight(QFont::Weight(weight));
  if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  return f;
}

// The accent as text on the window around `widget` and on the panels.
QColor accentInk(const QWidget* widget, const DetailLook& look) {
  // The same widget may stand on the bare window or on a panel, so the ink is chosen against both.
  return readableOnAll(look.colors.accent, {widget->palette().color(QPalette::Window), look.colors.panel});
}

QColor mutedInk(const QWidget* widget, const DetailLook& look) {
  return readableOnAll(look.muted, {widget->palette().color(QPalette::Window), look.colors.panel});
}

// Replaces the label's whole style sheet, so anything else set there earlier is lost.
void setColor(QLabel* label, const QColor& color) {
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssColor(color)));
}

// The hover glow of a section's cards: eight rings, softer at the card.
constexpr int kSectionGlowRings = 8;
constexpr double kSectionGlowFade = 2.5;

}  // namespace

// ---- section header ----

HubSectionHeader::HubSectionHeader(const QString& title, const QString& subtitle, const QString& iconKey, int count,
                                   QWidget* parent)
    : QWidget(parent), count_(count) {
  setObjectName(QStringLiteral("hubSectionHeader"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  icon_ = KorvelIcons::icon(iconKey, 14, std::nullopt, this);
  line->addWidget(icon_);
  title_ = plainLabel(title, QStringLiteral("sectionTitle"), this);
  title_->setFont(pixelFont(font(), 12, QFont::Black, 1.4));
  line->addWidget(title_);
  badge_ = plainLabel(QString::number(count), QStringLiteral("sectionCount"), this);
  badge_->setFont(pixelFont(font(), 11, QFont::Bold));
  badge_->setAlignment(Qt::AlignCenter);
  line->addWidget(badge_);
  line->addStretch(1);
  column->addLayout(line);
  // Without a subtitle no label is made, so no empty line takes up spacing. subtitle() and
  // applyLook() test the pointer for this reason.
  if (!subtitle.isEmpty()) {
    subtitle_ = plainLabel(subtitle, QStringLiteral("sectionSubtitle"), this);
    wrapFreely(subtitle_);
    subtitle_->setFont(smallerFont(font(), 1));
    column->addWidget(subtitle_);
  }
  applyLook();
}

QString HubSectionHeader::title() const { return title_->text(); }
QString HubSectionHeader::subtitle() const { return subtitle_ ? subtitle_->text() : QString(); }

void HubSectionHeader::applyLook() {
  const DetailLook look = DetailLook::of(this);
  const QColor ink = accentInk(this, look);
  icon_->setColor(ink);
  setColor(title_, look.text);
  // The count, a small figure, stands on the accent's tint over the window or a panel.
  const QColor tint = withOpacity(look.colors.accent, 0.14);
  // The tint is translucent, so what lies behind the figure is the tint blended with the window or
  // with the panel. The ink is checked against both blends, not against the tint's own colour.
  const QColor count =
      readableOnAll(ink, {composite(tint, palette().color(QPalette::Window)), composite(tint, look.colors.panel)},
                    kSmallTextContrast);
  badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px; padding: 1px 7px;")
                            .arg(cssColor(count), cssColor(tint)));
  if (subtitle_) setColor(subtitle_, mutedInk(this, look));
}

void HubSectionHeader::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A palette change can arrive while the constructor is still running, before there is an icon or
  // a label to colour.
  if (event->type() == QEvent::PaletteChange && icon_) applyLook();
}

// ---- theme card ----

ThemeCard::ThemeCard(ThematicAtom atom, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), atom_(std::move(atom)), onTap_(std::move(onTap)) {
  setObjectName(QStringLiteral("themeCard"));
  setAttribute(Qt::WA_Hover);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(atom_.label);
  setToolTip(atom_.label);
  // The widget is taller than the card by the bleed above and below, which gives the hover glow
  // room inside the widget's own bounds.
  setMinimumHeight(int(kHeight + 2 * ThemeCard::kBleed));
  hoverAnimation_.setDuration(kHoverMs);
  hoverAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  // hover_ runs between 0 and 1 and is the one value that paintEvent() reads for the glow, the
  // border and the chevron.
  connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    update();
  });
}

// Gives at most kMaxTags tags, fewer when there are fewer keywords: "rust" becomes "#RUST".
// Painting and maxTagOffset() both measure these texts, so they agree on the row's length.
QStringList ThemeCard::tagTexts() const {
  QStringList tags;
  for (const QString& keyword : atom_.commonKeywords.mid(0, kMaxTags)) tags << QStringLiteral("#") + keyword.toUpper();
  return tags;
}

QString ThemeCard::clipCountText() const {
  return QString::number(atom_.clips.size()) + QStringLiteral(" connected clips");
}

QFont ThemeCard::labelFont() const { return pixelFont(font(), 19, QFont::ExtraBold); }
QFont ThemeCard::tagFont() const { return pixelFont(font(), 10.5, QFont::Bold, 0.6); }

// The card proper, without the margin kept for the glow. Layout, painting and the click test all
// start from it.
QRectF ThemeCard::contentRect() const {
  return QRectF(rect()).adjusted(ThemeCard::kBleed, ThemeCard::kBleed, -ThemeCard::kBleed, -ThemeCard::kBleed);
}

// The 24 px are the 16-px chevron and a gap of 8. A content width of 300 leaves 300 - 40 - 24 =
// 236 px for the label; on a very narrow card the width stops at 0.
QString ThemeCard::shownLabel() const {
  const double width = contentRect().width() - 2 * kCardPadding - 24;
  return QFontMetrics(labelFont()).elidedText(atom_.label, Qt::ElideRight, int(std::max(0.0, width)));
}

// How far the tag row can scroll: the length of all tags less the visible width, and 0 when they
// fit. Three tags with 60-px texts take 3 * (60 + 16 + 6) - 6 = 240 px; in a row of 200 px the
// limit is 40.
double ThemeCard::maxTagOffset() const {
  const QFontMetrics m(tagFont());
  double total = 0;
  for (const QString& tag : tagTexts()) total += m.horizontalAdvance(tag) + 16 + kTagGap;
  if (total > 0) total -= kTagGap;
  return std::max(0.0, total - (contentRect().width() - 2 * kCardPadding));
}

void ThemeCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const DetailLook look = DetailLook::of(this);
  const QRectF card = contentRect();
  const double s = scale();
  // Moving the centre to the origin and back makes the card grow around its middle instead of its
  // top left corner.
  p.translate(card.center());
  p.scale(s, s);
  p.translate(-card.center());

  const double radius = 16;
  if (hover_ > 0) {
    p.setPen(Qt::NoPen);
    // The glow goes down first, so the card's fill and border lie over its inner part.
    paintRingGlow(p, card, radius, withOpacity(look.colors.accent, 0.35 * hover_), 10, kSectionGlowRings,
                  kSectionGlowFade);
  }
  // The inset is half of the thickest border, 1.5 px, so the hovered outline still ends at the
  // card's edge.
  QPainterPath shape;
  shape.addRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
  const QColor fill = look.dark ? withOpacity(look.colors.panel, 0.85) : withOpacity(look.colors.panel, 0.95);
  p.fillPath(shape, fill);
  const QColor faint = look.dark ? QColor(255, 255, 255, 26) : QColor(0, 0, 0, 22);
  const QColor border = lerpColor(faint, withOpacity(look.colors.accent, 0.3), hover_);
  p.setPen(QPen(border, 1.0 + 0.5 * hover_));
  p.setBrush(Qt::NoBrush);
  p.drawPath(shape);
  if (hasFocus()) {
    p.setPen(QPen(withOpacity(accentInk(this, look), 0.8), 1.5));
    p.drawRoundedRect(card.adjusted(3, 3, -3, -3), radius - 3, radius - 3);
  }

  const QRectF inner = card.adjusted(kCardPadding, kCardPadding - 2, -kCardPadding, -kCardPadding);
  // The card's scale is included, so the icons are rendered at the size they take on screen and
  // are not stretched.
  const qreal ratio = devicePixelRatioF() * s;
  // The fill lets some of the window through, so text contrast is measured against the blend of
  // the two.
  const QColor background = composite(fill, palette().color(QPalette::Window));
  // First line: the label and the chevron.
  const QFontMetrics labelMetrics(labelFont());
  p.setFont(labelFont());
  p.setPen(look.text);
  const QRectF labelBox(inner.left(), inner.top(), inner.width() - 24, labelMetrics.height());
  p.drawText(labelBox, Qt::AlignLeft | Qt::AlignVCenter, shownLabel());
  p.setOpacity(0.3 + 0.7 * hover_);
  p.drawImage(QRectF(inner.right() - 16, labelBox.center().y() - 8, 16, 16),
              KorvelIcons::render(QStringLiteral("chevron_down"), 16, look.text, ratio));
  // Without this reset the chevron's opacity would also fade the count and the tags.
  p.setOpacity(1);

  // Second line: the clip count.
  const QColor muted = legibleOn(look.muted, background, 4.5);
  const QFont countFont = smallerFont(font(), 0.5);
  const QFontMetrics countMetrics(countFont);
  const double countTop = labelBox.bottom() + 8;
  p.drawImage(QRectF(inner.left(), countTop + (countMetrics.height() - 14) / 2.0, 14, 14),
              KorvelIcons::render(QStringLiteral("file"), 14, muted, ratio));
  p.setFont(countFont);
  p.setPen(muted);
  p.drawText(QRectF(inner.left() + 20, countTop, inner.width() - 20, countMetrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter, countMetrics.elidedText(clipCountText(), Qt::ElideRight, int(inner.width() - 20)));

  // At the bottom: the tags, in a row that scrolls sideways.
  const QStringList tags = tagTexts();
  if (tags.isEmpty()) return;
  const QFontMetrics tagMetrics(tagFont());
  const double tagHeight = tagMetrics.height() + 8;
  const QRectF row(inner.left(), inner.bottom() - tagHeight, inner.width(), tagHeight);
  p.save();
  p.setClipRect(row.adjusted(0, -1, 0, 1));
  const QColor tagInk = legibleOn(look.colors.accent, background, 4.5);
  p.setFont(tagFont());
  const auto drawPill = [&](const QRectF& pill, const QString& text) {
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(look.colors.accent, look.dark ? 0.16 : 0.1));
    p.drawRoundedRect(pill, 8, 8);
    p.setPen(tagInk);
    p.drawText(pill, Qt::AlignCenter, text);
  };
  // Only whole tags: one the row (or its scroll) would cut is left out, and
  // "+N" says how many are out of view to the right.
  double x = row.left() - tagOffset_;
  std::vector<std::pair<QRectF, QString>> pills;
  int hiddenRight = 0;
  for (const QString& tag : tags) {
    const double w = tagMetrics.horizontalAdvance(tag) + 16;
    const QRectF pill(x, row.top(), w, tagHeight);
    // Half a pixel of tolerance keeps a tag that just fits from being dropped over a fraction. A
    // tag cut on the left, after scrolling, is left out without being counted, because the number
    // speaks for the right side only.
    if (pill.right() > row.right() + 0.5) {
      ++hiddenRight;
    } else if (pill.left() >= row.left() - 0.5) {
      pills.emplace_back(pill, tag);
    }
    x += w + kTagGap;
  }
  const auto moreText = [&] { return QStringLiteral("+%1").arg(hiddenRight); };
  const auto moreWidth = [&] { return tagMetrics.horizontalAdvance(moreText()) + 16; };
  // Takes tags off the end until the "+N" pill fits behind them. In a 200-px row with tags of 76
  // px, two end at 158 and the third is hidden; a 40-px "+1" would reach 158 + 6 + 40 = 204, so
  // the second tag goes too and "+2" starts at 82. The width is measured anew each round, since a
  // larger number can need more room.
  while (hiddenRight > 0 && !pills.empty() && pills.back().first.right() + kTagGap + moreWidth() > row.right() + 0.5) {
    pills.pop_back();
    ++hiddenRight;
  }
  for (const auto& [pill, tag] : pills) drawPill(pill, tag);
  if (hiddenRight > 0) {
    const double left = pills.empty() ? row.left() : pills.back().first.right() + kTagGap;
    // A row too narrow even for this pill shows nothing rather than a cut one.
    if (left + moreWidth() <= row.right() + 0.5) drawPill(QRectF(left, row.top(), moreWidth(), tagHeight), moreText());
  }
  p.restore();
}

// Starts from the present hover_ rather than from 0 or 1, so a pointer that leaves midway turns
// the animation round without a jump.
void ThemeCard::setHovered(bool hovered) {
  hoverAnimation_.stop();
  hoverAnimation_.setStartValue(hover_);
  hoverAnimation_.setEndValue(hovered ? 1.0 : 0.0);
  hoverAnimation_.start();
}

void ThemeCard::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void ThemeCard::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

// Only a left release inside the card counts; the glow margin around it does not react. The
// callback is the last step, so nothing here touches the card after it.
void ThemeCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && contentRect().contains(event->position()) && onTap_) {
    onTap_();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void ThemeCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    return;
  }
  QWidget::keyPressEvent(event);
}

void ThemeCard::wheelEvent(QWheelEvent* event) {
  const double limit = maxTagOffset();
  // Sideways wheels (or Shift with the wheel) move the tag row when it overflows.
  const QPoint delta = event->angleDelta();
  const int sideways = delta.x() != 0 ? delta.x() : ((event->modifiers() & Qt::ShiftModifier) ? delta.y() : 0);
  // When the tags fit, or the wheel moves only up and down, the event is ignored so that the page
  // around the card can scroll.
  if (limit <= 0 || sideways == 0) {
    event->ignore();
    return;
  }
  // One notch of a common wheel is 120 units and moves the row 30 px. With a limit of 40, a notch
  // of -120 takes the offset from 0 to 30, and the next one stops at 40.
  tagOffset_ = std::clamp(tagOffset_ - sideways / 4.0, 0.0, limit);
  update();
  event->accept();
}

// ---- metric pill ----

MetricPill::MetricPill(QString label, QString value, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)) {
  setObjectName(QStringLiteral("metricPill"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The pill's words are painted, not held in labels, so assistive tools need them as a name.
  setAccessibleName(label_ + QStringLiteral(": ") + value_);
}

// Must use the same fonts and side margins as paintEvent(). A head of 80 px and a value of 30 px
// ask for 14 + 80 + 30 + 14 = 138 px; with other numbers there the value would be cut or sit off
// balance.
QSize MetricPill::sizeHint() const {
  QFont labelFont = font();
  labelFont.setWeight(QFont::DemiBold);
  QFont valueFont = font();
  valueFont.setBold(true);
  const QFontMetrics lm(labelFont);
  const QFontMetrics vm(valueFont);
  return {14 + lm.horizontalAdvance(label_ + QStringLiteral(": ")) + vm.horizontalAdvance(value_) + 14,
          std::max(lm.height(), vm.height()) + 12};
}

void MetricPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QColor tint = withOpacity(look.colors.accent, look.dark ? 0.16 : 0.1);
  p.setPen(QPen(withOpacity(look.colors.accent, 0.25), 1));
  p.setBrush(tint);
  // A radius of half the height makes the ends full half circles at any font size.
  p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
  const QColor background = composite(tint, palette().color(QPalette::Window));
  QFont labelFont = font();
  labelFont.setWeight(QFont::DemiBold);
  QFont valueFont = font();
  valueFont.setBold(true);
  const QString head = label_ + QStringLiteral(": ");
  const double headWidth = QFontMetrics(labelFont).horizontalAdvance(head);
  p.setFont(labelFont);
  p.setPen(legibleOn(look.muted, background, 4.5));
  p.drawText(QRectF(14, 0, headWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, head);
  p.setFont(valueFont);
  p.setPen(legibleOn(look.colors.accent, background, 4.5));
  // The value starts where the head ends and gets the rest of the width, right margin included.
  p.drawText(QRectF(14 + headWidth, 0, width() - 14 - headWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, value_);
}

// ---- pattern card ----

PatternCard::PatternCard(const InsightPatternSummary& pattern, QWidget* parent) : QWidget(parent), pattern_(pattern) {
  setObjectName(QStringLiteral("patternCard"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(12);
  title_ = plainLabel(pattern_.title, QStringLiteral("patternTitle"), this);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  wrapFreely(title_);
  // The stretch gives the title the spare width, so a long title wraps while the confidence keeps
  // its own size at the top right.
  line->addWidget(title_, 1);
  strength_ = plainLabel(strengthText(), QStringLiteral("patternStrength"), this);
  QFont strong = strength_->font();
  strong.setWeight(QFont::DemiBold);
  strength_->setFont(smallerFont(strong, 1));
  line->addWidget(strength_, 0, Qt::AlignTop);
  column->addLayout(line);
  description_ = plainLabel(pattern_.description, QStringLiteral("patternDescription"), this);
  wrapFreely(description_);
  description_->setFont(smallerFont(font(), 1));
  column->addWidget(description_);
  applyLook();
}

QString PatternCard::strengthText() const {
  return QString::number(roundedPercentOfFraction(pattern_.strength)) + QStringLiteral("% confidence");
}

void PatternCard::applyLook() {
  const DetailLook look = DetailLook::of(this);
  setColor(title_, look.text);
  setColor(strength_, accentInk(this, look));
  setColor(description_, mutedInk(this, look));
}

void PatternCard::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // title_ is the first label the constructor makes; while it is null there is nothing to colour.
  if (event->type() == QEvent::PaletteChange && title_) applyLook();
}

void PatternCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  p.setPen(QPen(look.dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 18), 1));
  p.setBrush(look.dark ? QColor(255, 255, 255, 8) : QColor(255, 255, 255, 150));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- learning section ----

LearningInsightsSection::LearningInsightsSection(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("learningInsightsSection"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(20, 18, 20, 20);
  column_->setSpacing(14);
  insightLearningSnapshotProvider(container_).listen(this,
                                                     [this](const AsyncValue<InsightLearningSnapshot>&) { rebuild(); });
  // Builds from the state as it stands now; later states come in through the listener.
  rebuild();
}

// Searches the current container only. Pills of an earlier snapshot may still await deletion in
// their old container, and they are not found here.
QList<MetricPill*> LearningInsightsSection::pills() const {
  return figures_ ? figures_->findChildren<MetricPill*>() : QList<MetricPill*>();
}
QList<PatternCard*> LearningInsightsSection::patternCards() const {
  return details_ ? details_->findChildren<PatternCard*>() : QList<PatternCard*>();
}
// The chips themselves are the source, so the list holds what is on show; without a details block
// it is empty.
QStringList LearningInsightsSection::interests() const {
  QStringList out;
  if (!details_) return out;
  for (const PreviewTextChip* chip : details_->findChildren<PreviewTextChip*>()) out << chip->text();
  return out;
}

void LearningInsightsSection::rebuild() {
  const std::optional<InsightLearningSnapshot> snapshot = insightLearningSnapshotProvider(container_).state().value();
  // Nothing, and no room taken, until there is a snapshot.
  setVisible(snapshot.has_value());
  // An equal snapshot keeps the widgets already built. shown_ also outlives a spell without a
  // snapshot, so if the same one returns, the section only has to become visible again.
  if (!snapshot || snapshot == shown_) return;
  shown_ = snapshot;
  for (QWidget* old : {figures_, details_}) {
    if (!old) continue;
    // Deletion waits for the event loop, so the old blocks are hidden at once; hidden widgets take
    // no room in the layout beside the new ones.
    old->hide();
    old->deleteLater();
  }

  figures_ = new QWidget(this);
  auto* figures = new QVBoxLayout(figures_);
  figures->setContentsMargins(0, 0, 0, 0);
  figures->setSpacing(12);
  header_ = new HubSectionHeader(QStringLiteral("PATTERNS & LEARNING"),
                                 QStringLiteral("Transparent telemetry from local routines and your interactions."),
                                 QStringLiteral("insights"), int(snapshot->patterns.size()), figures_);
  figures->addWidget(header_);
  auto* pillRow = new QWidget(figures_);
  auto* pills = new FlowLayout(8, pillRow);
  // The two rates go through different helpers, roundedPercentOfFraction() here and
  // roundedPercent() below, so each figure must stay with its own.
  pills->addWidget(new MetricPill(QStringLiteral("Action rate"),
                                  QString::number(roundedPercentOfFraction(snapshot->actionRate)) + QStringLiteral("%"),
                                  pillRow));
  pills->addWidget(new MetricPill(QStringLiteral("Feedback approval"),
                                  QString::number(roundedPercent(snapshot->feedbackApprovalRate)) + QStringLiteral("%"),
                                  pillRow));
  pills->addWidget(new MetricPill(QStringLiteral("Dominant intent"), snapshot->dominantIntent, pillRow));
  pills->addWidget(new MetricPill(QStringLiteral("Total nudges shown"), QString::number(snapshot->totalNudgesShown),
                                  pillRow));
  figures->addWidget(pillRow);
  // Always goes in at the top. On a later snapshot the old figures, the controls and the old
  // details follow it until the deletions run, and the new details are appended last, so the order
  // ends as figures, controls, details.
  column_->insertWidget(0, figures_);

  // The controls stay across snapshots, so an open question or a running action keeps its panel.
  if (!controls_) {
    controls_ = new TelemetryControlsPanel(container_, QStringLiteral("Telemetry Controls"), true, this);
    // The panel gets a function, not a colour, so each call works the surface out from the current
    // palette.
    controls_->setSurface([this] { return fill(); });
    column_->insertWidget(1, controls_);
  }

  // Cleared before the early return, because the old block is already due for deletion. With
  // neither patterns nor interests it stays null, and patternCards() and interests() return empty
  // lists.
  details_ = nullptr;
  if (snapshot->patterns.empty() && snapshot->topInterests.isEmpty()) return;
  details_ = new QWidget(this);
  auto* details = new QVBoxLayout(details_);
  details->setContentsMargins(0, 0, 0, 0);
  details->setSpacing(10);
  for (const InsightPatternSummary& pattern : snapshot->patterns) details->addWidget(new PatternCard(pattern, details_));
  if (!snapshot->topInterests.isEmpty()) {
    details->addSpacing(4);
    auto* heading = plainLabel(QStringLiteral("Learned interests"), QStringLiteral("interestsHeading"), details_);
    QFont f = heading->font();
    f.setWeight(QFont::DemiBold);
    heading->setFont(smallerFont(f, 1));
    details->addWidget(heading);
    auto* chipRow = new QWidget(details_);
    auto* chips = new FlowLayout(6, chipRow);
    for (const QString& interest : snapshot->topInterests)
      chips->addWidget(new PreviewTextChip(interest, smallerFont(font(), 2),
                                           [](const PreviewLook& look) { return look.ink; }, chipRow));
    details->addWidget(chipRow);
  }
  column_->addWidget(details_);
}

QColor LearningInsightsSection::fill() const {
  const DetailLook look = DetailLook::of(this);
  return compositeOver(withOpacity(look.colors.panel, look.dark ? 0.7 : 0.85), palette().color(QPalette::Window));
}

void LearningInsightsSection::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  p.setPen(QPen(look.dark ? QColor(255, 255, 255, 22) : QColor(0, 0, 0, 18), 1));
  p.setBrush(look.dark ? withOpacity(look.colors.panel, 0.7) : withOpacity(look.colors.panel, 0.85));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
}

// ---- analytical pulse ----

AnalyticalPulse::AnalyticalPulse(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analyticalPulse"));
  auto* column = new QVBoxLayout(this);
  // The wide left margin keeps the words clear of the dot, which is centred at x = 26.
  column->setContentsMargins(48, 16, 20, 16);
  column->setSpacing(4);
  heading_ = plainLabel(QStringLiteral("GHOST PIPELINE ACTIVE"), QStringLiteral("pulseHeading"), this);
  heading_->setFont(pixelFont(font(), 12, QFont::Black, 1.2));
  column->addWidget(heading_);
  text_ = plainLabel(
      QStringLiteral("On-board analytical engine is monitoring your clips for emerging themes and contradictions."),
      QStringLiteral("pulseText"), this);
  wrapFreely(text_);
  text_->setFont(smallerFont(font(), 1));
  column->addWidget(text_);
  // Half a pixel of the glow's radius a step, and only the dot's square repaints.
  pulse_ = new BreathingAnimation(kPulseMs, kPulseSteps, [this](double) { update(dotBounds()); }, this);
  // The card closes the hub, under its nudges: below them it pulses for nobody.
  pulse_->hold();
  new InSightWatch(this, [this](bool inSight) {
    if (inSight) pulse_->release();
    else pulse_->hold();
  });
  applyLook();
}

// At value 0 the dot has its plain size, and at value 1 it is kPulseScale times as large.
double AnalyticalPulse::dotScale() const { return 1.0 + (kPulseScale - 1.0) * pulse_->value(); }
bool AnalyticalPulse::isPulsing() const { return pulse_->isRunning(); }

// Follows the heading's laid-out position, so the dot stays level with it. QRect::center() works
// in whole pixels: a heading 15 px high at y = 16 gives 23, and the added half makes it the true
// middle, 23.5.
QPointF AnalyticalPulse::dotCentre() const { return QPointF(26, heading_->geometry().center().y() + 0.5); }

// The square that holds the glow at its largest, with one pixel for soft edges, clipped to the
// widget. It does not depend on the current pulse value, so repainting it also clears the larger
// glow of the step before. The factor 3 must match the glow radius in paintEvent().
QRect AnalyticalPulse::dotBounds() const {
  const double reach = 3 * kDotRadius * kPulseScale + 1;
  const QPointF centre = dotCentre();
  return QRectF(centre.x() - reach, centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect() & rect();
}

// Used for both the painted plate and the contrast check in applyLook(), so the words are judged
// on the tint that is really drawn.
QColor AnalyticalPulse::tint(const DetailLook& look) {
  return withOpacity(look.colors.accent, look.dark ? 0.07 : 0.05);
}

void AnalyticalPulse::applyLook() {
  const DetailLook look = DetailLook::of(this);
  // The card's own tint lies under its words, over the window or a panel.
  const QColor fill = tint(look);
  const QList<QColor> behind = {composite(fill, palette().color(QPalette::Window)), composite(fill, look.colors.panel)};
  setColor(heading_, readableOnAll(look.colors.accent, behind));
  setColor(text_, readableOnAll(look.muted, behind));
}

void AnalyticalPulse::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange && heading_) applyLook();
}

void AnalyticalPulse::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const DetailLook look = DetailLook::of(this);
  p.setPen(QPen(withOpacity(look.colors.accent, 0.2), 1));
  p.setBrush(tint(look));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
  // The dot, level with the heading, and its glow.
  const QPointF centre = dotCentre();
  const double r = kDotRadius * dotScale();
  const QRect glowArea = dotBounds();
  // The picture covers the whole fixed square while its radius follows the pulse. It is drawn
  // before the dot, which therefore stays solid on top.
  p.drawImage(glowArea.topLeft(), glow_.picture(glowArea, centre, r * 3, withOpacity(look.colors.accent, 0.45),
                                                devicePixelRatioF()));
  p.setPen(Qt::NoPen);
  p.setBrush(look.colors.accent);
  p.drawEllipse(centre, r, r);
}

}  // namespace korvel
