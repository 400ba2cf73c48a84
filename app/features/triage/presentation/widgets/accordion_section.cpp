/*
 * Implements a card that makes its content when it opens and deletes it when it closes. A click or
 * key on the header calls toggle() and so setExpanded(), the one place where expanded_ changes; it
 * handles the child, the hint and the arrows and emits expandedChanged last. AccordionSubtitleHint
 * measures its own text and reports a height of one or two lines to the layout. Painting reads the
 * theme each time, while the title and arrows keep the colours applyLook() gives them.
 */
#include "features/triage/presentation/widgets/accordion_section.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/clamped_text.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"

namespace korvel {
namespace {

constexpr int kHintFadeMs = 180;
constexpr int kShadowRoom = 6;  // below the card, where its shadow falls while open
constexpr int kAccordionPadding = 14;

// The header row: hover fill, hand cursor, click, Space or Enter toggles.
class AccordionHeader : public QWidget {
 public:
  AccordionHeader(std::function<void()> onToggle, QWidget* parent) : QWidget(parent), onToggle_(std::move(onToggle)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Makes Qt send the hover events that event() below turns into repaints; without them the
    // hover fill would not follow the mouse.
    setAttribute(Qt::WA_Hover);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // The release must still be inside the row, so pressing and then dragging away cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onToggle_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return is the main key and Enter the one on the number pad. Other keys go to the base class,
    // so Tab and shortcuts keep working.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      onToggle_();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) update();
    return QWidget::event(event);
  }
  // The focus ring shows for keyboard focus only, not after a click.
  void focusInEvent(QFocusEvent* event) override {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
    update();
  }
  void focusOutEvent(QFocusEvent* event) override {
    keyboardFocus_ = false;
    QWidget::focusOutEvent(event);
    update();
  }
  void paintEvent(QPaintEvent*) override {
    const bool ring = keyboardFocus_ && hasFocus();
    // Neither hovered nor focused by keyboard: nothing is drawn and the card's own fill shows
    // through.
    if (!underMouse() && !ring) return;
    const PreviewLook look = previewLook(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = look.colors.radius;
    QPainterPath path;
    // Inset by 1 to stay clear of the card's border, with the radius reduced by the same 1 so that
    // the corners run parallel.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r - 1, r - 1);
    if (underMouse())
      p.fillPath(path, look.colors.hoverFill.isValid() ? look.colors.hoverFill : withOpacity(look.primary(), 0.06));
    if (ring) {
      p.setPen(QPen(withOpacity(look.primary(), 0.6), 1));
      p.drawPath(path);
    }
  }

 private:
  std::function<void()> onToggle_;
  bool keyboardFocus_ = false;
};

// Measuring and painting both take their font from here; if they differed, the reserved height
// would no longer fit the drawn lines.
QFont hintFont(const QWidget* widget) {
  QFont font = widget->font();
  font.setPixelSize(12);
  return font;
}

}  // namespace

AccordionSubtitleHint::AccordionSubtitleHint(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
  // Fixed height means the layout follows sizeHint(), so a change of lines_ takes effect only
  // through updateGeometry().
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AccordionSubtitleHint::setText(QString text) {
  text_ = std::move(text);
  // Without a width nothing can be wrapped, so one line is assumed until resizeEvent() counts
  // again.
  lines_ = width() > 0 ? lineCount(width()) : 1;
  updateGeometry();
  update();
}

int AccordionSubtitleHint::lineCount(int width) const {
  const QFont font = hintFont(this);
  // Room for the mark is taken off every line, since any of them may turn out to be the last. At a
  // width of 300 and a mark of 14, the text wraps at 286. The result is at least 1, so even an
  // empty hint keeps a line's height.
  const int mark = QFontMetrics(font).horizontalAdvance(QStringLiteral(" …"));
  return qMax(1, int(clampTextLines(text_, font, width - mark, 2).size()));
}

// The height follows the width it was last given: one line, or two when the text wraps.
void AccordionSubtitleHint::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int lines = lineCount(width());
  // Asking for a new layout only when the count changes ends the cycle: the new height brings
  // another resize, but the count depends on the width alone and stays the same.
  if (lines != lines_) {
    lines_ = lines;
    updateGeometry();
  }
}

QSize AccordionSubtitleHint::sizeHint() const {
  const QFontMetrics metrics(hintFont(this));
  // The wish for width stops at 480, so a long hint does not widen the card. With two lines and a
  // line spacing of 15, the height is 30.
  return {qMin(metrics.horizontalAdvance(text_ + QStringLiteral(" …")), 480), lines_ * metrics.lineSpacing()};
}

QSize AccordionSubtitleHint::minimumSizeHint() const {
  return {40, lines_ * QFontMetrics(hintFont(this)).lineSpacing()};
}

void AccordionSubtitleHint::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  const QFont font = hintFont(this);
  const QFontMetrics metrics(font);
  const QString mark = QStringLiteral("…");
  const int markWidth = metrics.horizontalAdvance(QStringLiteral(" ") + mark);
  // Same text, font, width and limit as in lineCount(), so the lines drawn match the height asked
  // for.
  const QStringList lines = clampTextLines(text_, font, width() - markWidth, 2);
  QPainter p(this);
  p.setFont(font);
  // drawText() places text by its baseline, so the first line starts one ascent below the top.
  int y = metrics.ascent();
  for (qsizetype i = 0; i < lines.size(); ++i) {
    p.setPen(look.mutedText());
    p.drawText(0, y, lines[i]);
    if (i == lines.size() - 1) {
      p.setPen(look.ink);
      p.drawText(metrics.horizontalAdvance(lines[i] + QStringLiteral(" ")), y, mark);
    }
    y += metrics.lineSpacing();
  }
}

AccordionSection::AccordionSection(QString title, std::optional<QString> subtitle, QList<QWidget*> trailing,
                                   ChildFactory child, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), makeChild_(std::move(child)) {
  setAttribute(Qt::WA_Hover);
  auto* column = new QVBoxLayout(this);
  // One pixel on each side for the border, and at the bottom the extra room into which
  // paintEvent() draws the shadow.
  column->setContentsMargins(1, 1, 1, 1 + kShadowRoom);
  column->setSpacing(0);

  header_ = new AccordionHeader([this] { toggle(); }, this);
  header_->setObjectName(QStringLiteral("accordionHeader"));
  header_->setAccessibleName(title_);
  header_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(kAccordionPadding, 12, kAccordionPadding - 2, 12);
  row->setSpacing(8);
  titleLabel_ = new QLabel(title_, header_);
  titleLabel_->setObjectName(QStringLiteral("accordionTitle"));
  titleLabel_->setFont(previewCapsFont(11));
  row->addWidget(titleLabel_);
  row->addStretch(1);
  for (QWidget* view : trailing) {
    // Callers may pass null for a view they do not have. The others become children of the header,
    // which then owns them.
    if (!view) continue;
    view->setParent(header_);
    row->addWidget(view, 0, Qt::AlignVCenter);
  }
  // Both arrows exist from the start and setExpanded() shows one of them. They get no colour here
  // because applyLook() sets it.
  arrowDown_ = KorvelIcons::icon(QStringLiteral("chevron_down"), 16, std::nullopt, header_);
  arrowUp_ = KorvelIcons::icon(QStringLiteral("chevron_up"), 16, std::nullopt, header_);
  arrowUp_->hide();
  row->addWidget(arrowDown_, 0, Qt::AlignVCenter);
  row->addWidget(arrowUp_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  hintRow_ = new QWidget(this);
  auto* hintLayout = new QVBoxLayout(hintRow_);
  hintLayout->setContentsMargins(kAccordionPadding, 0, kAccordionPadding, 12);
  hint_ = new AccordionSubtitleHint(subtitle.value_or(QString()), hintRow_);
  hint_->setObjectName(QStringLiteral("accordionSubtitleHint"));
  hintLayout->addWidget(hint_);
  hintOpacity_ = new QGraphicsOpacityEffect(hintRow_);
  hintOpacity_->setOpacity(1);
  hintRow_->setGraphicsEffect(hintOpacity_);
  hintRow_->setVisible(subtitle.has_value());
  // Moved only now, since the lines above still read the subtitle.
  subtitle_ = std::move(subtitle);
  column->addWidget(hintRow_);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("accordionBody"));
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(kAccordionPadding, 0, kAccordionPadding, kAccordionPadding);
  bodyLayout_->setSpacing(0);
  body_->hide();
  column->addWidget(body_);
  applyLook();
}

// Closing deletes the child at once, not through the event loop, so code running inside the child
// must not close the card directly. Asking for the state it already has does nothing: no second
// child and no signal.
void AccordionSection::setExpanded(bool expanded) {
  if (expanded == expanded_) return;
  expanded_ = expanded;
  if (expanded_) {
    // A missing factory or a null child is allowed; the card then opens with an empty body.
    QWidget* made = makeChild_ ? makeChild_(body_) : nullptr;
    if (made) bodyLayout_->addWidget(made);
    child_ = made;
    body_->show();
  } else {
    // The child and whatever it holds go now; nothing of it outlives the closed card.
    delete child_.data();
    body_->hide();
  }
  if (subtitle_) fadeHint(!expanded_);
  arrowDown_->setVisible(!expanded_);
  arrowUp_->setVisible(expanded_);
  update();
  // Emitted last, so a listener already finds child() and isExpanded() in the new state.
  Q_EMIT expandedChanged(expanded_);
}

void AccordionSection::setTitle(QString title) {
  title_ = std::move(title);
  titleLabel_->setText(title_);
  header_->setAccessibleName(title_);
}

void AccordionSection::setSubtitle(std::optional<QString> subtitle) {
  // An equal subtitle returns early and so leaves a running fade undisturbed.
  if (subtitle == subtitle_) return;
  subtitle_ = std::move(subtitle);
  hint_->setText(subtitle_.value_or(QString()));
  // A fade still running would overwrite the opacity set below. The new hint takes its final state
  // at once, without fading.
  if (hintFade_) hintFade_->stop();
  hintOpacity_->setOpacity(expanded_ ? 0 : 1);
  hintRow_->setVisible(subtitle_ && !expanded_);
}

void AccordionSection::rebuildChild() {
  // A closed card needs no work, as the next opening makes a fresh child anyway.
  if (!expanded_) return;
  delete child_.data();
  child_ = makeChild_ ? makeChild_(body_) : nullptr;
  if (child_) bodyLayout_->addWidget(child_);
}

void AccordionSection::fadeHint(bool show) {
  QWidget* hintRow = hintRow_;
  if (hintFade_) hintFade_->stop();
  auto* fade = new QVariantAnimation(this);
  hintFade_ = fade;
  fade->setDuration(kHintFadeMs);
  // Starts from the present opacity, so a card closed again halfway, at 0.4 say, fades from 0.4 to
  // 1 without a jump.
  fade->setStartValue(hintOpacity_->opacity());
  fade->setEndValue(show ? 1.0 : 0.0);
  connect(fade, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { hintOpacity_->setOpacity(value.toDouble()); });
  if (show) {
    hintRow->show();
  } else {
    // The row keeps its place until the fade has ended. Stopping an animation early does not emit
    // finished, and the check of expanded_ also keeps the row if the card has closed again.
    connect(fade, &QVariantAnimation::finished, hintRow, [this, hintRow] {
      if (expanded_) hintRow->hide();
    });
  }
  // The animation deletes itself when it stops; hintFade_ is a QPointer and turns null then, so
  // the tests before stop() stay valid.
  fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void AccordionSection::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void AccordionSection::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) applyLook();
  QWidget::changeEvent(event);
}

// Needed on showing and on palette or style changes, because the label and arrows hold on to the
// colours given here.
void AccordionSection::applyLook() {
  const PreviewLook look = previewLook(this);
  setTextColor(titleLabel_, look.ink);
  arrowDown_->setColor(look.ink);
  arrowUp_->setColor(look.ink);
}

void AccordionSection::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half pixel puts a border 1 wide exactly on whole pixels. The bottom edge also stays 6
  // higher, leaving the shadow its room.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kShadowRoom);
  const double r = look.colors.radius;
  if (expanded_) {
    // A soft shadow below the open card.
    for (int i = 1; i <= kShadowRoom; ++i) {
      QColor shadow = look.primary();
      // Each step is fainter than the one before: the first has an alpha of 0.05 * 6 / 6 = 0.05,
      // the last 0.05 * 1 / 6, about 0.008.
      shadow.setAlphaF(0.05f * float(kShadowRoom + 1 - i) / float(kShadowRoom));
      p.setPen(Qt::NoPen);
      p.setBrush(shadow);
      // Step i lies i lower and is i / 2 narrower on each side, so the sixth sits 6 down and 3 in.
      // The card's fill is painted afterwards and covers all but the lower rim.
      p.drawRoundedRect(card.translated(0, i).adjusted(i / 2.0, 0, -i / 2.0, 0), r, r);
    }
  }
  QPainterPath path;
  path.addRoundedRect(card, r, r);
  // Between the window and the raised surface, so the boxes of a pane stand out inside the card.
  p.fillPath(path, lerpColor(look.colors.background, look.raisedSurface(), 0.45));
  const QColor border = expanded_ ? look.primary() : look.colors.hairline.color;
  // Never thinner than 1, even if the theme gives a smaller border width.
  p.setPen(QPen(border, qMax(1.0, look.colors.borderWidth)));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

}  // namespace korvel
