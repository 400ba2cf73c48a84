/*
 * Shows the current step of a help flow as a card over the interface, with the surroundings dimmed
 * by a sibling widget. State changes, view changes, resizes and a new parent all lead to rebuild,
 * which drops the old card and makes a paused card or a step card from the orchestrator's state.
 * The card's buttons act on the orchestrator instead of editing the card. For a step, the anchor's
 * rectangle goes through spotlightCutout to the painter, and then through stepCardRect to
 * placeCard. Focus and fade come last, once the card has its place.
 */
#include "core/help_ui/spotlight_overlay.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/async/future_utils.h"
#include "core/help_content/help_catalog.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/help_engine/help_orchestrator.h"
#include "core/help_ui/help_article_view.h"
#include "core/help_ui/help_look.h"
#include "core/platform/reduced_motion.h"
#include "core/state/app_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/pane_focus_order.h"
#include "core/widgets/shell_look.h"

namespace korvel {

namespace {

// The alpha is 158, from 0.62 * 255 = 158.1.
const QColor kDim(0, 0, 0, qRound(0.62 * 255));

QPushButton* cardButton(const QString& text, const char* kind, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(text);
  if (kind) button->setProperty("korvelButton", QString::fromLatin1(kind));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QToolButton* cardIconButton(const QString& key, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(tip);
  button->setToolTip(tip);
  button->setAccessibleName(tip);
  button->setIcon(shellIcon(key, parent->palette().color(QPalette::WindowText)));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// A raised card with rounded corners on the theme's surface. It keeps the
// keyboard while it shows: Tab and Shift+Tab go round its own controls in
// reading order, Escape leaves the tour.
class CardFrame : public QWidget {
 public:
  CardFrame(double radius, std::function<void()> onEscape, QWidget* parent)
      : QWidget(parent), radius_(radius), onEscape_(std::move(onEscape)) {}

 protected:
  bool focusNextPrevChild(bool next) override {
    const QList<QWidget*> order = paneFocusOrder(this);
    // False tells Qt that the focus did not move.
    if (order.isEmpty()) return false;
    QWidget* focus = QApplication::focusWidget();
    const qsizetype at = order.indexOf(focus);
    const qsizetype n = order.size();
    // When the focus is on none of these controls, Tab enters at the first and Shift+Tab at the
    // last. Adding n before the second remainder keeps the index from going negative: with 4
    // controls, stepping back from 0 gives (-1 % 4 + 4) % 4 = 3.
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : ((next ? at + 1 : at - 1) % n + n) % n;
    focusAsTab(order[to], next);
    return true;
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Escape with a modifier, and other keys, go on to the base class, which leaves them for the
    // parent widget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape_) {
      event->accept();
      onEscape_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KorvelColors colors = korvelColors(this);
    // Half a pixel inwards puts the one-pixel outline on whole pixels, so it stays sharp and is
    // not cut at the edges.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withOpacity(colors.accent, 0.35), 1));
    p.setBrush(palette().color(QPalette::Window));
    p.drawRoundedRect(box, radius_, radius_);
    p.setPen(Qt::NoPen);
    // The tint is nearly transparent, so it needs the window colour of the first pass beneath it;
    // alone it would let the interface show through.
    p.setBrush(withOpacity(colors.accent, 0.05));
    p.drawRoundedRect(box, radius_, radius_);
  }

 private:
  double radius_;
  std::function<void()> onEscape_;
};

// The thin progress line of the step card.
class ProgressLine : public QWidget {
 public:
  ProgressLine(double progress, QWidget* parent) : QWidget(parent), progress_(progress) { setFixedHeight(3); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = korvelColors(this).accent;
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent, 0.18));
    p.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
    p.setBrush(accent);
    p.drawRoundedRect(QRectF(0, 0, width() * std::clamp(progress_, 0.0, 1.0), height()), 1.5, 1.5);
  }

 private:
  double progress_;
};

// An icon in the accent beside "Label: text".
QWidget* templateRow(const QString& iconKey, const QString& label, const QString& text, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(label);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(8);
  h->addWidget(new ThemedIcon(iconKey, 16, row), 0, Qt::AlignTop);
  auto* body = new QLabel(row);
  body->setTextFormat(Qt::RichText);
  body->setWordWrap(true);
  // The label is rich text, so both parts are escaped or a "<" in a topic would be taken as
  // markup. Passing both to one arg call also keeps a "%2" inside the label from being replaced.
  body->setText(QStringLiteral("<b>%1:</b> %2").arg(label.toHtmlEscaped(), displayKeyText(text).toHtmlEscaped()));
  body->setFont(smallerFont(body->font(), 1));
  h->addWidget(body, 1);
  return row;
}

QHBoxLayout* rightAligned(std::initializer_list<QWidget*> widgets) {
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  // Null entries are skipped, so a caller can list a button that does not apply, as the step card
  // does with hideHere.
  for (QWidget* w : widgets)
    if (w) row->addWidget(w);
  return row;
}

}  // namespace

QString helpFlowLabel(const HelpState& state, const HelpCatalog& catalog) {
  if (state.surface != ActiveHelpSurface::academy) return QStringLiteral("Section Help");
  const std::optional<QString> topic = state.currentTopicId();
  // Without a current topic the loop does not run and the general label is returned. A topic
  // listed in several chapters counts for the first of them.
  for (int i = 0; topic && i < catalog.chapters.size(); ++i)
    if (catalog.chapters[i].topicIds.contains(*topic))
      return QStringLiteral("Chapter %1 of %2").arg(i + 1).arg(catalog.chapters.size());
  return QStringLiteral("Guided Academy");
}

std::optional<QRectF> spotlightCutout(std::optional<QRectF> anchor, QSizeF window) {
  if (!anchor) return std::nullopt;
  // An anchor of 100 by 40 at the corner of an 800 by 600 window grows to (-10, -10)-(110, 50).
  // The inner area starts at (8, 8), so the cut-out becomes (8, 8)-(110, 50).
  const QRectF grown = anchor->adjusted(-kSpotlightPadding, -kSpotlightPadding, kSpotlightPadding, kSpotlightPadding);
  const QRectF inner = QRectF(QPointF(0, 0), window).adjusted(kSpotlightInset, kSpotlightInset, -kSpotlightInset,
                                                              -kSpotlightInset);
  const QRectF cut = grown.intersected(inner);
  // An anchor wholly outside the inner area gives the same result as no anchor, so the card is
  // then centred.
  if (cut.isEmpty()) return std::nullopt;
  return cut;
}

// The height in the result is an assumption used for choosing the position; placeCard takes the
// left, top and width from it and measures the real height itself.
QRectF stepCardRect(std::optional<QRectF> cutout, QSizeF window) {
  const double w = window.width();
  const double h = window.height();
  if (!cutout) {
    const double width = std::min(kStepCardWidth, w);
    return QRectF((w - width) / 2, std::max(0.0, (h - kStepCardAssumedHeight) / 2), width, kStepCardAssumedHeight);
  }
  const double left =
      std::clamp(cutout->center().x() - kStepCardWidth / 2, kStepCardMargin, w - kStepCardWidth - kStepCardMargin);
  double top;
  // In a window 800 high the limit is 464. A cut-out from 580 to 620 has its centre at 600, so the
  // card goes above it, at 580 - 360 - 14 = 206. One from 100 to 140 gets the card below, at 140 +
  // 14 = 154.
  if (cutout->center().y() >= kStepCardAboveFrom * h)
    top = std::max(kStepCardMargin, cutout->top() - kStepCardAssumedHeight - kStepCardGap);
  else
    top = std::min(cutout->bottom() + kStepCardGap, h - kStepCardAssumedHeight - kStepCardMargin);
  return QRectF(left, top, kStepCardWidth, kStepCardAssumedHeight);
}

// ---- SpotlightPainter ----

SpotlightPainter::SpotlightPainter(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("spotlightDim"));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

void SpotlightPainter::setCutout(std::optional<QRectF> cutout) {
  // Only a different cut-out repaints.
  if (cutout == cutout_) return;
  cutout_ = cutout;
  update();
}

void SpotlightPainter::setFade(double opacity) {
  fade_ = opacity;
  update();
}

void SpotlightPainter::paintEvent(QPaintEvent*) {
  ++paints_;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setOpacity(fade_);
  // The hole is taken out of the path instead of being painted over, so the interface inside it
  // keeps its full brightness.
  QPainterPath dim;
  dim.addRect(QRectF(rect()));
  if (cutout_) {
    QPainterPath hole;
    hole.addRoundedRect(*cutout_, kSpotlightRadius, kSpotlightRadius);
    dim = dim.subtracted(hole);
  }
  p.fillPath(dim, kDim);
  if (!cutout_) return;
  const KorvelColors colors = korvelColors(this);
  for (const BoxShadow& glow : colors.glowShadows) {
    // Each glow is a wide translucent-style stroke in place of a real blur: a spread of 1 and a
    // blur of 20 give a pen 2 + 1 + 5 = 8 wide. The sharp outline is drawn afterwards so that it
    // stays on top.
    p.setPen(QPen(glow.color, 2 + glow.spreadRadius + glow.blurRadius / 4));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(cutout_->translated(glow.offset), kSpotlightRadius, kSpotlightRadius);
  }
  p.setPen(QPen(colors.accent, 2));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(*cutout_, kSpotlightRadius, kSpotlightRadius);
}

// ---- HelpSpotlightOverlay ----

HelpSpotlightOverlay::HelpSpotlightOverlay(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), help_(helpOrchestratorProvider(container)) {
  setObjectName(QStringLiteral("helpSpotlightOverlay"));
  setAttribute(Qt::WA_NoSystemBackground);
  hide();
  fade_.setDuration(kSpotlightFadeMs);
  fade_.setStartValue(0.0);
  fade_.setEndValue(1.0);
  connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    const double t = v.toDouble();
    if (painter_) painter_->setFade(t);
    // A card rebuilt during the fade has no effect installed, so the cast can give null and that
    // card simply shows at full opacity.
    if (card_)
      if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card_->graphicsEffect())) effect->setOpacity(t);
  });
  connect(&fade_, &QVariantAnimation::finished, this, [this] {
    // Setting null also deletes the effect, and the card is painted directly again.
    if (card_) card_->setGraphicsEffect(nullptr);
  });
  attachPainter();
  help_.listen(this, [this](const HelpState&) { rebuild(); });
  // A topic without a target view looks for its anchor in the selected view, so a view change can
  // move the cut-out.
  selectedViewProvider(container).listen(this, [this](ViewType) { rebuild(); });
}

HelpSpotlightOverlay::~HelpSpotlightOverlay() {
  // The painter is a child of the overlay's parent, so it would outlive the overlay. The pointer
  // is already null if the parent deleted it first.
  if (painter_) painter_->deleteLater();
}

// Creates the dim layer, or moves it along when the overlay gets a new parent. It must be a
// sibling: the overlay is masked to its card, and the mask would clip a child layer as well.
void HelpSpotlightOverlay::attachPainter() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  if (!painter_) painter_ = new SpotlightPainter(parent);
  else if (painter_->parentWidget() != parent) painter_->setParent(parent);
  painter_->setGeometry(geometry());
  // Stacking works between siblings, so the parent has to be set before this.
  painter_->stackUnder(this);
  painter_->hide();
  rebuild();
}

bool HelpSpotlightOverlay::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::ParentChange: attachPainter(); break;
    case QEvent::ZOrderChange:
      // The raise in placeCard can lead here too; the dim layer then moves back to just below the
      // overlay.
      if (painter_) painter_->stackUnder(this);
      break;
    default: break;
  }
  return QWidget::event(event);
}

void HelpSpotlightOverlay::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void HelpSpotlightOverlay::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The cut-out is used in the overlay's coordinates, so the painter has to cover exactly the same
  // rectangle.
  if (painter_) painter_->setGeometry(geometry());
}

// The object name set in rebuild is what tells the two cards apart, so it must change in both
// places together.
bool HelpSpotlightOverlay::isPausedCardShown() const { return card_ && card_->objectName() == "pausedCard"; }

QString HelpSpotlightOverlay::cardHeader() const {
  // The paused card has no label of this name, so its header reads as empty.
  const QLabel* header = card_ ? card_->findChild<QLabel*>(QStringLiteral("cardHeader")) : nullptr;
  return header ? header->text() : QString();
}

void HelpSpotlightOverlay::clearCard() {
  if (!card_) return;
  card_->hide();
  // A rebuild may start while a click or key of this very card is still being handled, so the card
  // has to live until control is back in the event loop.
  card_->deleteLater();
  card_ = nullptr;
}

void HelpSpotlightOverlay::placeCard(QWidget* card, const QRectF& rect) {
  const int width = qRound(rect.width());
  // Wrapped labels make the height depend on the width; the size hint serves when the layout gives
  // no such height. The cap leaves a margin at both ends: 600 - 36 = 564 in a window 600 high, but
  // it does not go below 120.
  const int height = std::min(card->heightForWidth(width) > 0 ? card->heightForWidth(width) : card->sizeHint().height(),
                              std::max(120, this->height() - 2 * int(kStepCardMargin)));
  // The card's real height may pass the one assumed for placing it: keep it in the window.
  const int top = std::clamp(qRound(rect.top()), 0, std::max(0, this->height() - height - int(kStepCardMargin)));
  // For example, a card 500 high wanted at 422 in a window 800 high moves up to 800 - 500 - 18 =
  // 282.
  card->setGeometry(qRound(rect.left()), top, width, height);
  card->show();
  // Only the card takes the pointer; the rest of the window stays usable.
  setMask(QRegion(card->geometry()));
  show();
  raise();
}

void HelpSpotlightOverlay::takeFocus(QWidget* control) {
  QWidget* focus = QApplication::focusWidget();
  // Focus already inside the overlay is not recorded, so going from card to card keeps the place
  // the keyboard had before the tour.
  if (focus && !isAncestorOf(focus) && focus->window() == window()) focusBefore_ = focus;
  // Once the card is on screen: showing the overlay can lay the card out
  // again (a new card of the same step), which then takes the keyboard.
  focusTarget_ = control;
  // One timer serves several calls made before it fires, and the last target wins.
  if (focusPending_) return;
  focusPending_ = true;
  QTimer::singleShot(0, this, [this] {
    focusPending_ = false;
    // The target may have been deleted or hidden with its card in the meantime; the guarded
    // pointer and the visibility test cover both.
    if (focusTarget_ && focusTarget_->isVisible()) focusTarget_->setFocus(Qt::OtherFocusReason);
  });
}

void HelpSpotlightOverlay::fadeIn() {
  fade_.stop();
  if (prefersReducedMotion()) {
    // The card has no opacity effect at this point, so only the dim layer needs to be set to full.
    if (painter_) painter_->setFade(1);
    return;
  }
  if (card_) {
    auto* effect = new QGraphicsOpacityEffect(card_);
    effect->setOpacity(0);
    card_->setGraphicsEffect(effect);
  }
  // Both layers start at 0 before the animation runs, so neither flashes at full strength first.
  if (painter_) painter_->setFade(0);
  fade_.start();
}

void HelpSpotlightOverlay::showArticle(const HelpTopic& topic) {
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("helpArticleDialog"));
  dialog->setWindowTitle(topic.title);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->resize(620, 620);
  auto* box = new QVBoxLayout(dialog);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(new HelpArticleView(topic, help_.catalog().commands, dialog));
  // open returns at once and leaves the dialog modal to its window; closing it deletes it along
  // with the article view.
  dialog->open();
}

void HelpSpotlightOverlay::rebuild() {
  const HelpState& s = help_.state();
  const HelpTopic* topic = help_.currentTopic();
  QWidget* focus = QApplication::focusWidget();
  // This must be read before clearCard, because hiding the card takes the focus away from it. A
  // pending request counts as well, so a card replaced before its timer fires hands the keyboard
  // on to its successor.
  const bool cardHadFocus = (card_ && focus && card_->isAncestorOf(focus)) || focusPending_;
  if (!s.isRunning() || !topic) {
    clearCard();
    // The keyboard goes back where it was before the tour took it.
    if (cardHadFocus && focusBefore_ && focusBefore_->isVisible()) focusBefore_->setFocus(Qt::OtherFocusReason);
    focusBefore_ = nullptr;
    if (painter_) painter_->hide();
    hide();
    // An empty key makes the same topic count as new when a tour starts again, so it fades in and
    // takes the keyboard.
    shownKey_.clear();
    return;
  }
  // Pausing and resuming change the key and so count as a new card, while a resize keeps it and
  // rebuilds without a fade.
  const QString key = topic->id + (s.paused ? QStringLiteral("|paused") : QString());
  const bool fresh = key != shownKey_;
  shownKey_ = key;
  clearCard();
  const QSizeF window = size();

  if (s.paused) {
    if (painter_) painter_->hide();
    auto* card = new CardFrame(16, [this] { help_.skip(); }, this);
    card->setObjectName(QStringLiteral("pausedCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(8);
    column->addWidget(helpLabel(QStringLiteral("Tour paused"), 1.25, QFont::Bold, card));
    column->addWidget(helpLabel(QStringLiteral("Your guided help tour is paused. Resume to continue where you left off "
                                               "or end it if you want to stop."),
                                0.95, QFont::Normal, card));
    column->addWidget(helpLabel(topic->title, 1.05, QFont::DemiBold, card));
    column->addWidget(helpLabel(topic->quickBlocks.isEmpty()
                                    ? QStringLiteral("Continue the current tour step when you are ready.")
                                    : displayKeyText(topic->quickBlocks.front().body),
                                0.92, QFont::Normal, card));
    QPushButton* article = cardButton(QStringLiteral("Open article"), "text", card);
    QPushButton* resume = cardButton(QStringLiteral("Resume tour"), "filled", card);
    QPushButton* end = cardButton(QStringLiteral("End tour"), nullptr, card);
    column->addSpacing(4);
    column->addLayout(rightAligned({article, resume, end}));
    // The click reads the topic through this pointer later, so the topic must stay in place as
    // long as the card can be clicked. The step card relies on the same rule.
    const HelpTopic* shown = topic;
    connect(article, &QPushButton::clicked, this, [this, shown] { showArticle(*shown); });
    connect(resume, &QPushButton::clicked, this, [this] { help_.resume(); });
    connect(end, &QPushButton::clicked, this, [this] { help_.skip(); });
    card_ = card;
    const double width = std::min(420.0, window.width());
    // The top of 0 is provisional: placeCard measures the height, and only then can the card be
    // centred. A card 240 high in a window 600 high moves to 180.
    placeCard(card, QRectF((window.width() - width) / 2, 0, width, 0));
    const int h = card->height();
    card->move(card->x(), std::max(0, (this->height() - h) / 2));
    // The mask from placeCard still has the position before the move, so it is set again;
    // otherwise part of the card would be clipped.
    setMask(QRegion(card->geometry()));
    // An existing card that did not have the keyboard does not take it on a rebuild, so a resize
    // does not interrupt work elsewhere in the window.
    if (fresh || cardHadFocus) takeFocus(resume);
    if (fresh) fadeIn();
    return;
  }

  // A hidden anchor is never highlighted: the step stands centred and cannot be hidden again.
  const bool suppressed = topic->anchorId && s.suppressedAnchorIds.contains(*topic->anchorId);
  std::optional<QRectF> anchor;
  if (topic->anchorId && !suppressed) {
    // The topic's own view comes first; the selected one is the fallback.
    const ViewType view = topic->targetView.value_or(selectedViewProvider(container_).state());
    if (const std::optional<QRect> r = helpAnchorRegistryProvider(container_).rectIn(*topic->anchorId, view, this))
      anchor = QRectF(*r);
  }
  const std::optional<QRectF> cut = spotlightCutout(anchor, window);
  if (painter_) {
    painter_->setGeometry(geometry());
    painter_->setCutout(cut);
    painter_->show();
    painter_->stackUnder(this);
  }

  auto* card = new CardFrame(kSpotlightRadius, [this] { help_.skip(); }, this);
  card->setObjectName(QStringLiteral("stepCard"));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 12, 14);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(2);
  // The index counts from 0, so index 0 of 5 topics reads "Step 1 of 5".
  const QString stepLabel = QStringLiteral("Step %1 of %2").arg(s.currentIndex + 1).arg(s.topicIds.size());
  QLabel* header = helpLabel(helpFlowLabel(s, help_.catalog()) + QStringLiteral(" • ") + stepLabel, 0.85,
                             QFont::Bold, card);
  header->setObjectName(QStringLiteral("cardHeader"));
  header->setStyleSheet(QStringLiteral("color: %1;").arg(korvelColors(this).accent.name()));
  head->addWidget(header, 1);
  QToolButton* pause = cardIconButton(QStringLiteral("pause"), QStringLiteral("Pause tour"), card);
  QToolButton* end = cardIconButton(QStringLiteral("close"), QStringLiteral("End tour"), card);
  head->addWidget(pause);
  head->addWidget(end);
  column->addLayout(head);
  column->addWidget(new ProgressLine(s.progress(), card));
  column->addWidget(helpLabel(topic->title, 1.15, QFont::Bold, card));
  // The tip covers both an anchor the registry cannot find and one that lies outside the usable
  // area. A suppressed anchor gets no tip, since its highlight is left out on purpose.
  if (topic->anchorId && !suppressed && !cut)
    column->addWidget(new HelpBlockView({HelpBlockType::tip,
                                         QStringLiteral("This step can continue without a highlight. Open the related "
                                                        "screen or dialog to anchor it."),
                                         QStringLiteral("Target not visible")},
                                        true, card));
  // At most two quick blocks go on the card, to keep it short; an empty list adds none.
  for (int i = 0; i < std::min<qsizetype>(2, topic->quickBlocks.size()); ++i)
    column->addWidget(new HelpBlockView(topic->quickBlocks[i], true, card));
  if (topic->whyThisMatters)
    column->addWidget(templateRow(QStringLiteral("help"), QStringLiteral("Why this matters"), *topic->whyThisMatters, card));
  if (topic->tryItNow)
    column->addWidget(templateRow(QStringLiteral("hand_point_right"), QStringLiteral("Try it now"), *topic->tryItNow, card));
  if (topic->gotcha) column->addWidget(templateRow(QStringLiteral("warning"), QStringLiteral("Gotcha"), *topic->gotcha, card));
  QPushButton* article = cardButton(QStringLiteral("Open detailed article"), "text", card);
  // Null when there is no anchor to hide or it is hidden already; rightAligned and the connect
  // below both allow for that.
  QPushButton* hideHere = topic->anchorId && !suppressed ? cardButton(QStringLiteral("Don't show here"), "text", card)
                                                         : nullptr;
  QPushButton* back = cardButton(QStringLiteral("Back"), nullptr, card);
  QPushButton* next = cardButton(QStringLiteral("Next"), "filled", card);
  // Next stays enabled on the last step as well, which leaves the end of the flow to the
  // orchestrator.
  back->setEnabled(s.currentIndex > 0);
  column->addSpacing(2);
  column->addLayout(rightAligned({article, hideHere}));
  column->addLayout(rightAligned({back, next}));

  const HelpTopic* shown = topic;
  connect(pause, &QToolButton::clicked, this, [this] { help_.pause(); });
  connect(end, &QToolButton::clicked, this, [this] { help_.skip(); });
  connect(article, &QPushButton::clicked, this, [this, shown] { showArticle(*shown); });
  if (hideHere)
    connect(hideHere, &QPushButton::clicked, this, [this] { fireAndForget(help_.suppressCurrentAnchor(), "Don't show here"); });
  connect(back, &QPushButton::clicked, this, [this] { help_.back(); });
  connect(next, &QPushButton::clicked, this, [this] { help_.next(); });
  // Set before placeCard, because showing the overlay can start another rebuild, and its clearCard
  // has to find this card to remove it.
  card_ = card;
  placeCard(card, stepCardRect(cut, window));
  if (fresh || cardHadFocus) takeFocus(next);
  if (fresh) fadeIn();
}

}  // namespace korvel
