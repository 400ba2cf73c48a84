/*
 * Shows one nudge as a card and runs what its buttons ask for. The constructor builds the content
 * once from the nudge, then applyLook() colours it and startAnimations() sets the entry, pulse and
 * hover going; a theme change goes through applyLook() again, which finds many children by object
 * name. Painting reads the animated scale, hover and entry values, and once the entry is over it
 * draws the pulsing edges from kept pictures. Longer actions run as coroutines on a Context copied
 * from the card, because acting on a nudge can take the card away before they end. They look at
 * the card again through a guarded pointer after waiting.
 */
#include "features/triage/presentation/widgets/nudge_card.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEnterEvent>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/async/future_utils.h"
#include "core/database/korvel_database.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/icons/korvel_icons.h"
#include "core/insights/nudges/nudge_outcome_memory.h"
#include "core/state/folder_state.h"
#include "core/telemetry/korvel_telemetry.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_snack_bar.h"
#include "core/theme/korvel_theme_host.h"
#include "core/theme/readable_colors.h"
#include "core/utils/literal_menu_text.h"
#include "core/utils/ui_task.h"
#include "core/widgets/clamped_text.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/flow_layout.h"
#include "core/widgets/history_pane_services.h"
#include "core/widgets/in_sight_watch.h"
#include "core/widgets/ring_glow.h"
#include "core/widgets/shell_look.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "features/triage/presentation/widgets/detail_look.h"
#include "features/triage/presentation/widgets/nudge_card_text.h"

namespace korvel {

// Starts out empty, in which case dismiss() sends through the engine client instead.
const ValueProvider<NudgeTelemetrySender> nudgeTelemetrySenderProvider{"nudgeTelemetrySenderProvider", {}};

// What an action needs after the card may be gone: the nudge is a copy and the card a QPointer
// that turns null on deletion. The container is a plain pointer, so it must outlive the running
// actions.
struct NudgeCard::Context {
  ProviderContainer* container = nullptr;
  Nudge nudge;
  NudgeLearning learning;
  QObject* worker = nullptr;
  QPointer<NudgeCard> card;
};

namespace {

constexpr int kNudgePadding = 20;
constexpr double kSlide = 14;

// Pixel sizes are whole numbers in QFont, so halves round up: 10.5 becomes 11 and 12.5 becomes 13.
QFont sized(const QFont& base, double pixels, int weight = QFont::Normal) {
  QFont f = base;
  f.setPixelSize(static_cast<int>(std::lround(pixels)));
  f.setWeight(QFont::Weight(weight));
  return f;
}

// The card's glow: ten rings, a third of the colour's alpha at most.
constexpr int kCardGlowRings = 10;
constexpr double kCardGlowFade = 3.0;

}  // namespace

NudgeCard::NudgeCard(ProviderContainer& container, Nudge nudge, QMargins margin, QWidget* parent)
    : QWidget(parent),
      container_(container),
      nudge_(std::move(nudge)),
      margin_(margin),
      learning_(nudgeLearningProvider(container).resolved()),
      worker_(&nudgeProvider(container)) {
  // The order below matters: applyLook() uses the badge, labels and thumbs that the build methods
  // create, and the entry animation changes the margins of the layout made here.
  setObjectName(QStringLiteral("nudgeCard"));
  setAttribute(Qt::WA_Hover);
  if (!nudge_.actions.empty()) collectionsProvider(container);  // the folder menu's list, loaded before a tap
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(margin_ + QMargins(kNudgePadding, kNudgePadding, kNudgePadding, kNudgePadding));
  column->setSpacing(12);
  column->addWidget(buildHeader());
  column->addWidget(buildBody());
  column->addWidget(buildExplanation());
  if (!nudge_.relatedAtoms.empty()) column->addWidget(buildBridges());
  column->addWidget(buildTraceLine());
  column->addWidget(buildFeedbackRow());
  column->addWidget(buildActionSurface());
  applyLook();
  startAnimations();
}

NudgeCard::~NudgeCard() = default;

QMenu* NudgeCard::folderMenu() const { return folderMenu_; }

QColor NudgeCard::accent() const { return nudge_card::kindAccent(nudge_.kind, korvelColors(this)); }

// ---- building ----

QLabel* NudgeCard::pill(const QString& text, bool highlighted, const QString& objectName) {
  auto* label = new QLabel(this);
  label->setTextFormat(Qt::PlainText);  // labels and keywords come from clips
  label->setText(text);
  label->setObjectName(objectName);
  label->setProperty("highlighted", highlighted);
  label->setFont(sized(font(), 10.5, QFont::Bold));
  return label;
}

QWidget* NudgeCard::buildHeader() {
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);

  iconBadge_ = new QLabel(header);
  iconBadge_->setObjectName(QStringLiteral("routineIcon"));
  // The key is kept on the label because applyLook() renders the icon again, in new colours, each
  // time it runs.
  iconBadge_->setProperty("iconKey", nudge_card::routineIcon(nudge_.routineType));
  iconBadge_->setFixedSize(36, 36);
  iconBadge_->setAlignment(Qt::AlignCenter);
  row->addWidget(iconBadge_, 0, Qt::AlignTop);

  auto* titles = new QVBoxLayout;
  titles->setSpacing(4);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  auto* atom = new ElidedLabel(header);
  atom->setObjectName(QStringLiteral("atomLabel"));
  atom->setFullText(nudge_.atom.label.toUpper());
  atom->setFont(sized(font(), 14, QFont::Black));
  atomLabel_ = atom;
  line->addWidget(atom, 1);
  badge_ = pill(nudge_card::badgeText(nudge_card::humanizeRoutine(nudge_.title), nudge_.confidence), true,
                QStringLiteral("routineBadge"));
  line->addWidget(badge_, 0, Qt::AlignVCenter);
  titles->addLayout(line);
  intent_ = new QLabel(nudge_card::intentDescription(nudge_.routineType), header);
  intent_->setObjectName(QStringLiteral("intentText"));
  intent_->setWordWrap(true);
  intent_->setFont(sized(font(), 12));
  titles->addWidget(intent_);
  row->addLayout(titles, 1);

  dismissButton_ = new QToolButton(header);
  dismissButton_->setObjectName(QStringLiteral("dismissButton"));
  dismissButton_->setToolTip(QStringLiteral("Dismiss"));
  dismissButton_->setAccessibleName(QStringLiteral("Dismiss"));
  dismissButton_->setCursor(Qt::PointingHandCursor);
  connect(dismissButton_, &QToolButton::clicked, this, [this] { dismiss(); });
  row->addWidget(dismissButton_, 0, Qt::AlignTop);
  return header;
}

QWidget* NudgeCard::buildBody() {
  // Without a summary the card shows the plain message, cut to two lines.
  if (!nudge_.summaryBody) {
    auto* message = new ClampedText(nudge_.message, 2, this);
    message->setObjectName(QStringLiteral("nudgeMessage"));
    message->setFont(sized(font(), 14));
    return message;
  }
  // The summary preview: its cluster, headline and first key point.
  const NudgeSummaryBody& body = *nudge_.summaryBody;
  auto* preview = new QWidget(this);
  preview->setObjectName(QStringLiteral("summaryPreview"));
  auto* column = new QVBoxLayout(preview);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* atom = new ElidedLabel(preview);
  atom->setObjectName(QStringLiteral("summaryAtom"));
  atom->setFullText(body.atomLabel);
  atom->setFont(sized(font(), 12, QFont::DemiBold));
  column->addWidget(atom);
  auto* headline = new ClampedText(body.headline, 2, preview);
  headline->setObjectName(QStringLiteral("summaryHeadline"));
  headline->setFont(sized(font(), 14, QFont::DemiBold));
  column->addWidget(headline);
  // A card never repeats its headline as its body.
  if (const QStringList points = body.pointsBesideHeadline(); !points.isEmpty()) {
    auto* point = new ElidedLabel(preview);
    point->setObjectName(QStringLiteral("summaryKeyPoint"));
    point->setFullText(points.first());
    point->setFont(sized(font(), 12.5));
    column->addWidget(point);
  }
  return preview;
}

QWidget* NudgeCard::buildExplanation() {
  explanation_ = new QWidget(this);
  explanation_->setObjectName(QStringLiteral("whyBox"));
  // Asks Qt to paint the style sheet's background and border on this plain widget; applyLook()
  // sets them under the name given above.
  explanation_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(explanation_);
  row->setContentsMargins(12, 8, 12, 8);
  auto* text = new QLabel(explanation_);
  text->setTextFormat(Qt::PlainText);
  text->setText(QStringLiteral("Why this insight: ") + nudge_card::whyThisSummary(nudge_));
  text->setObjectName(QStringLiteral("whyText"));
  text->setWordWrap(true);
  text->setFont(sized(font(), 12));
  row->addWidget(text);
  return explanation_;
}

QWidget* NudgeCard::buildBridges() {
  auto* box = new QWidget(this);
  box->setObjectName(QStringLiteral("bridges"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* label = new QLabel(QStringLiteral("THEMATIC BRIDGE DETECTED:"), box);
  label->setObjectName(QStringLiteral("bridgeLabel"));
  label->setFont(sized(font(), 10.5, QFont::Bold));
  column->addWidget(label);
  auto* pills = new FlowLayout(6);
  // The nudge's own atom comes first and highlighted, and the related ones follow in the muted
  // tone.
  pills->addWidget(pill(nudge_.atom.label.toUpper(), true, QStringLiteral("atomPill")));
  for (const ThematicAtom& related : nudge_.relatedAtoms)
    pills->addWidget(pill(related.label.toUpper(), false, QStringLiteral("atomPill")));
  column->addLayout(pills);
  return box;
}

QWidget* NudgeCard::buildTraceLine() {
  // The trace wraps inside the card and the trigger pill keeps its place at
  // the line's end: nothing runs past the card's edge.
  auto* line = new QWidget(this);
  line->setObjectName(QStringLiteral("traceLine"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  auto* trace = new QLabel(line);
  trace->setTextFormat(Qt::PlainText);
  trace->setText(nudge_card::humanizeTrace(nudge_.pipelineTrace));
  trace->setObjectName(QStringLiteral("traceText"));
  trace->setFont(sized(font(), 11.5));
  trace->setWordWrap(true);
  // A minimum set by hand replaces the label's own minimum size hint, which would otherwise hold
  // the line wide. Zero would count as not set, hence 1.
  trace->setMinimumWidth(1);
  row->addWidget(trace, 1, Qt::AlignVCenter);
  QLabel* trigger = pill(nudge_.triggerLabel.toUpper(), true, QStringLiteral("triggerPill"));
  // The fixed policy keeps the pill at its natural size, so a lack of room is taken from the
  // wrapping trace.
  trigger->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  row->addWidget(trigger, 0, Qt::AlignTop);
  return line;
}

QWidget* NudgeCard::buildFeedbackRow() {
  auto* rowWidget = new QWidget(this);
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  auto* question = new QLabel(QStringLiteral("Was this useful?"), rowWidget);
  question->setObjectName(QStringLiteral("feedbackQuestion"));
  question->setFont(sized(font(), 12, QFont::DemiBold));
  row->addWidget(question);
  row->addSpacing(4);
  thumbsUp_ = new QToolButton(rowWidget);
  thumbsUp_->setObjectName(QStringLiteral("thumbsUpButton"));
  thumbsUp_->setToolTip(QStringLiteral("Useful"));
  thumbsDown_ = new QToolButton(rowWidget);
  thumbsDown_->setObjectName(QStringLiteral("thumbsDownButton"));
  thumbsDown_->setToolTip(QStringLiteral("Not useful"));
  // The buttons get their icons in applyLook(), since the colour shows which answer was chosen.
  for (QToolButton* button : {thumbsUp_, thumbsDown_}) {
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(16, 16));
    row->addWidget(button);
  }
  connect(thumbsUp_, &QToolButton::clicked, this,
          [this] { report(recordFeedback(context(), NudgeFeedbackType::thumbsUp).future()); });
  connect(thumbsDown_, &QToolButton::clicked, this,
          [this] { report(recordFeedback(context(), NudgeFeedbackType::thumbsDown).future()); });
  row->addStretch(1);
  return rowWidget;
}

// With equalShare the button stretches, so neighbours in a row divide its width; otherwise it
// keeps the size of a chip. An empty onTap leaves the click unconnected for callers that need the
// button itself in their handler.
QPushButton* NudgeCard::actionButton(const QString& label, bool primary, std::function<void()> onTap,
                                     bool equalShare) {
  auto* button = new QPushButton(label, this);
  button->setObjectName(equalShare ? QStringLiteral("nudgeActionButton") : QStringLiteral("nudgeActionChip"));
  button->setToolTip(label);
  button->setCursor(Qt::PointingHandCursor);
  button->setProperty("primary", primary);
  button->setProperty("korvelButton", primary ? QStringLiteral("filled") : QStringLiteral("chip"));
  if (equalShare) button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  if (onTap) connect(button, &QPushButton::clicked, this, [onTap] { onTap(); });
  return button;
}

QWidget* NudgeCard::buildActionSurface() {
  auto* surface = new QWidget(this);
  surface->setObjectName(QStringLiteral("actionSurface"));
  // A nudge without actions gets a standard row: two buttons for the humanistic kind, one for the
  // others. Their handlers start the discovery and count the nudge as acted on without waiting for
  // the discovery, unlike exploreMore().
  if (nudge_.actions.empty()) {
    auto* row = new QHBoxLayout(surface);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    const bool humanistic = nudge_.kind == NudgeKind::humanistic;
    if (humanistic) {
      row->addWidget(actionButton(QStringLiteral("SYNTHESIZE"), true, [this] {
        startDiscovery(nudge_card::synthesizeSeeds(nudge_));
        (void)markActed(context());
      }, true));
    }
    row->addWidget(actionButton(humanistic ? QStringLiteral("DEEP SCAN") : QStringLiteral("FIND RELATED"), false,
                                [this] {
                                  startDiscovery(nudge_.atom.commonKeywords);
                                  (void)markActed(context());
                                },
                                true));
    return surface;
  }
  auto* chips = new FlowLayout(8, surface);
  chips->setContentsMargins(0, 0, 0, 0);
  for (const NudgeActionSpec& action : nudge_.actions) {
    QPushButton* chip = nullptr;
    // Each case has to set the chip, because it goes into the layout right after the switch. A new
    // action kind needs a case of its own here.
    switch (action.kind) {
      case NudgeActionKind::openSummary:
        chip = actionButton(action.label, false, [this] {
          // With no summary to open, the chip falls back to exploring the nudge's keywords.
          if (nudge_.summaryBody) {
            openSummaryDialog();
          } else {
            report(exploreMore(context()).future());
          }
        }, false);
        break;
      case NudgeActionKind::addToFolder:
        // Connected below rather than through onTap, as the menu opens under the chip and so needs
        // a pointer to it.
        chip = actionButton(action.label, false, {}, false);
        chip->setToolTip(action.tooltip.value_or(action.label));
        // Adding to a folder works on the summary's source clips, so without any the chip is shown
        // but cannot be pressed.
        chip->setEnabled(nudge_.summaryBody && !nudge_.summaryBody->sourceClipIds.isEmpty());
        connect(chip, &QPushButton::clicked, this, [this, chip, action] { openFolderMenu(chip, action); });
        break;
      case NudgeActionKind::exploreMore:
        chip = actionButton(action.label, true, [this] { report(exploreMore(context()).future()); }, false);
        break;
      case NudgeActionKind::dismiss:
        // Counts the nudge as acted on, while the button in the header goes through dismiss() and
        // also sends telemetry.
        chip = actionButton(action.label, false, [this] { (void)markActed(context()); }, false);
        break;
      case NudgeActionKind::deleteStub:
        chip = actionButton(action.label, true, [this] { report(deleteStubClip(context()).future()); }, false);
        break;
    }
    chips->addWidget(chip);
  }
  return surface;
}

// ---- look ----

void NudgeCard::applyLook() {
  const DetailLook look = DetailLook::of(this);
  // Text and icons take the kind's hue at full strength: a housekeeping card's
  // accent is the theme's glow, translucent, and text drawn in it would read
  // far fainter than its measured contrast.
  const QColor kind = withOpacity(accent(), 1.0);
  const QColor fill = cardFill(look, 0);
  // Text reads on the card at rest and hovered, and in the explanation's box.
  const QColor hovered = cardFill(look, 1);
  // The same tint that the explanation box gets as its background further down. The two pairs of
  // alpha values must stay equal, or the contrast is measured against a colour that is not shown.
  const QColor boxed = composite(withOpacity(look.text, look.dark ? 0.05 : 0.035), hovered);
  const QColor kindText = readableOnAll(kind, {fill, hovered, boxed});
  const QColor mutedText = readableOnAll(look.muted, {fill, hovered, boxed});
  const qreal ratio = devicePixelRatioF();
  iconBadge_->setStyleSheet(
      QStringLiteral("background: %1; border-radius: 18px;").arg(cssColor(withOpacity(kind, 0.16))));
  // The routine's icon stands out from its tinted disc at an icon's contrast.
  const QColor discBehind = composite(withOpacity(kind, 0.16), fill);
  QPixmap icon = QPixmap::fromImage(KorvelIcons::render(iconBadge_->property("iconKey").toString(), 18,
                                                        legibleOn(kind, discBehind, kIconContrast), ratio));
  icon.setDevicePixelRatio(ratio);
  iconBadge_->setPixmap(icon);
  atomLabel_->setStyleSheet(QStringLiteral("color: %1; letter-spacing: 0.6px;").arg(cssColor(look.text)));
  intent_->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(mutedText)));
  // The search goes through nested widgets too, so labels are found wherever the build methods put
  // them. The summary dialog is not reached, as it belongs to the window.
  for (QLabel* label : findChildren<QLabel*>()) {
    const QString name = label->objectName();
    if (name == QLatin1String("routineBadge") || name == QLatin1String("atomPill") ||
        name == QLatin1String("triggerPill")) {
      const bool lit = label->property("highlighted").toBool();
      const QColor tone = lit ? kind : look.muted;
      const QColor tint = withOpacity(tone, lit ? 0.14 : 0.08);
      // The pill's own tint lies between its text and the card.
      const QColor text =
          readableOnAll(tone, {composite(tint, fill), composite(tint, hovered), composite(tint, boxed)});
      label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3;"
                                          " border-radius: 9px; padding: 2px 8px; }")
                               .arg(cssColor(text), cssColor(tint), cssColor(withOpacity(tone, lit ? 0.45 : 0.25))));
    } else if (name == QLatin1String("bridgeLabel") || name == QLatin1String("traceText") ||
               name == QLatin1String("feedbackQuestion") || name == QLatin1String("summaryKeyPoint")) {
      label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(mutedText)));
    } else if (name == QLatin1String("whyText")) {
      // Full text colour: a thin body face draws its letters far fainter than the colour reads.
      label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(readableOnAll(look.text, {boxed}))));
    } else if (name == QLatin1String("summaryAtom")) {
      label->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(kindText)));
    }
  }
  for (ClampedText* text : findChildren<ClampedText*>()) text->setColor(look.text);
  explanation_->setStyleSheet(QStringLiteral("#whyBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                  .arg(cssColor(withOpacity(look.text, look.dark ? 0.05 : 0.035)),
                                       cssColor(look.colors.hairline.color)));
  for (QPushButton* button : findChildren<QPushButton*>()) {
    // Buttons that are not primary keep the look they get from outside the card.
    if (!button->property("primary").toBool()) continue;
    const QColor filled = composite(kind, fill);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px;"
                                         " padding: 6px 14px; font-weight: 700; }"
                                         "QPushButton:hover { background: %3; }")
                              .arg(cssColor(filled), cssColor(textColorOn(filled)), cssColor(filled.lighter(108))));
  }
  // Icons not chosen yet take the muted text colour, which still reads as an icon.
  dismissButton_->setIcon(shellIcon(QStringLiteral("delete"), mutedText));
  // The thumbs lie directly on the card and not in the explanation box, so two backgrounds are
  // enough, at the contrast asked of icons.
  const auto chosen = [&](const QColor& color) { return readableOnAll(color, {fill, hovered}, kIconContrast); };
  // Before an answer both thumbs are muted. recordFeedback() sets feedback_ and calls this method
  // again, which lights one and mutes the other.
  const QColor up = feedback_ == NudgeFeedbackType::thumbsUp ? chosen(look.colors.accentTertiary) : mutedText;
  const QColor down = feedback_ == NudgeFeedbackType::thumbsDown ? chosen(QColor(0xFFE53935u)) : mutedText;
  thumbsUp_->setIcon(shellIcon(QStringLiteral("check_circle"), up));
  thumbsUp_->setProperty("tone", up);
  thumbsDown_->setIcon(shellIcon(QStringLiteral("delete"), down));
  thumbsDown_->setProperty("tone", down);
}

// The colours follow the theme around the card: the one it is shown in (it may
// have been made outside any themed window) and every switch while it shows.
void NudgeCard::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    // The kept edge pictures hold the old colours; dropping them also frees those that would not
    // be asked for again.
    edgePictures_.clear();
    applyLook();
  }
  QWidget::changeEvent(event);
}

void NudgeCard::resizeEvent(QResizeEvent* event) {
  // The strips and the number of pulse steps both come from the widget's size, so the kept
  // pictures no longer fit.
  edgePictures_.clear();
  QWidget::resizeEvent(event);
}

void NudgeCard::showEvent(QShowEvent* event) {
  applyLook();
  QWidget::showEvent(event);
}

void NudgeCard::startAnimations() {
  entryAnimation_.setDuration(kEntryMs);
  entryAnimation_.setStartValue(0.0);
  entryAnimation_.setEndValue(1.0);
  entryAnimation_.setEasingCurve(QEasingCurve::OutCubic);
  auto* fade = new QGraphicsOpacityEffect(this);
  // Set before the animation starts, so the card does not flash at full opacity first.
  fade->setOpacity(0);
  setGraphicsEffect(fade);
  connect(&entryAnimation_, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& v) {
    entry_ = v.toDouble();
    fade->setOpacity(entry_);
    // The content starts 14 px low and rises. What the top margin gains the bottom one loses, so
    // the card's height stays the same: at half way the slide is 7, giving 27 above and 13 below
    // on top of the outer margin.
    const int slide = static_cast<int>(std::lround(kSlide * (1.0 - entry_)));
    layout()->setContentsMargins(margin_ +
                                 QMargins(kNudgePadding, kNudgePadding + slide, kNudgePadding, kNudgePadding - slide));
    update();
  });
  // Removing the effect deletes it and spares later repaints the detour through an off-screen
  // picture. The handler above still holds a pointer to it, so this animation must not be started
  // a second time.
  connect(&entryAnimation_, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
  entryAnimation_.start();

  // The card's edges move by a few pixels in all: it repaints when they
  // have moved by a pixel, and only along the edges, on a clock that ticks
  // 10 times a second rather than at the animation frame rate.
  const bool pulses = nudge_card::pulses(nudge_);
  scaleClock_ = new AmbientClock(
      kScaleTickMs,
      [this, pulses](qint64 ms) {
        // Back and forth for as long as the card shows, else once.
        const qint64 inPeriod = pulses ? ms % (2 * kScaleMs) : std::min<qint64>(ms, kScaleMs);
        const double linear = double(inPeriod <= kScaleMs ? inPeriod : 2 * kScaleMs - inPeriod) / kScaleMs;
        static const QEasingCurve ease(QEasingCurve::InOutCubic);
        const double scale = steppedScale(1.0 + (kScaleTo - 1.0) * ease.valueForProgress(linear));
        // Stops before the comparison below, which could otherwise return on the last step and
        // leave the clock ticking for a finished animation.
        if (!pulses && ms >= kScaleMs) scaleClock_->stop();
        // Exact comparison works because steppedScale() computes the same number for the same
        // step.
        if (scale == scale_) return;
        scale_ = scale;
        update(pulseBand());
      },
      this);
  scaleClock_->start();
  // A card out of sight (another view, a closed pane, scrolled out of the
  // list) costs no frames; its pulse goes on from where it stood.
  scaleClock_->hold();
  new InSightWatch(this, [this](bool inSight) {
    if (inSight) {
      scaleClock_->release();
    } else {
      scaleClock_->hold();
      // A hidden card gives back the memory of its pictures; they are drawn again as the pulse
      // needs them.
      edgePictures_.clear();
    }
  });

  hoverAnimation_.setDuration(kHoverMs);
  connect(&hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    hover_ = v.toDouble();
    update();
  });
}

// Rounds a scale to steps of about one pixel of edge movement. If the longer side's edge travels
// 3.2 px, there are 4 steps, and 0.3 of the way becomes round(1.2) = 1, so a quarter. At least one
// step is kept, so the division holds for an empty widget. paintShapeIn() repeats this step count
// and must agree with it.
double NudgeCard::steppedScale(double scale) const {
  const double reach = (kScaleTo - 1.0) * std::max(width(), height()) / 2;
  const int steps = std::max(1, int(std::ceil(reach)));
  const double t = std::clamp((scale - 1.0) / (kScaleTo - 1.0), 0.0, 1.0);
  return 1.0 + (kScaleTo - 1.0) * std::round(t * steps) / steps;
}

QRegion NudgeCard::pulseBand() const {
  // What a step of the pulse changes: the card's outline between its rest
  // and its largest size, its glow outside, and its rounded corners. The rest
  // of its fill, and the widgets on it, stay as they were.
  constexpr int kSoft = 3;  // the outline's width and its anti-aliasing
  const DetailLook look = DetailLook::of(this);
  double glow = 0;
  if (nudge_.kind == NudgeKind::humanistic) {
    // Uses the same 0.6 of the blur as paintShape(), plus the larger offset: a blur of 20 moved by
    // 4 reaches 12 + 4 = 16 px. A glow made wider there has to be widened here, or its outer part
    // would not be repainted.
    for (const BoxShadow& shadow : look.colors.glowShadows)
      glow = std::max(glow,
                      shadow.blurRadius * 0.6 + std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y())));
  }
  // The hover glow of a confident nudge is 18 px wide in paintShape(). It is counted even without
  // a hover, so the band keeps its shape when the pointer comes and goes.
  if (nudge_card::isHighConfidence(nudge_)) glow = std::max(glow, 18.0);
  const QRectF outer = QRectF(rect()).marginsRemoved(QMarginsF(margin_));
  const QSizeF rest = outer.size() / kScaleTo;
  // Rounded outwards to whole pixels, then drawn in by kSoft on each side below, so the part taken
  // as still lies inside the outline at rest.
  const QRect card = QRectF(outer.center() - QPointF(rest.width() / 2, rest.height() / 2), rest).toAlignedRect();
  const int reach = int(std::ceil(glow)) + kSoft;
  const QRect largest = outer.toAlignedRect().adjusted(-reach, -reach, reach, reach) & rect();
  const QRect inner = card.adjusted(kSoft, kSoft, -kSoft, -kSoft);
  const int corner = int(std::ceil((look.colors.radius + 4) * kScaleTo)) + 2 * kSoft;
  // On a small card the corner squares would meet and leave no still middle, so the whole widget
  // counts as changing.
  if (inner.width() <= 2 * corner || inner.height() <= 2 * corner) return QRegion(rect());
  QRegion still(inner);
  // The rounded corners cut into the inner rectangle, so a square at each one goes back to the
  // changing part. The + 1 is there because QRect's right() and bottom() name the last pixel
  // inside.
  for (const QPoint& at : {inner.topLeft(), QPoint(inner.right() - corner + 1, inner.top()),
                           QPoint(inner.left(), inner.bottom() - corner + 1),
                           QPoint(inner.right() - corner + 1, inner.bottom() - corner + 1)})
    still -= QRect(at, QSize(corner, corner));
  return QRegion(largest).subtracted(still);
}

void NudgeCard::setHovered(bool hovered) {
  if (hovered == hovered_) return;
  hovered_ = hovered;
  hoverAnimation_.stop();
  // Starts from the present value, so leaving halfway through does not jump: at 0.6 the fade runs
  // from 0.6 to 0.
  hoverAnimation_.setStartValue(hover_);
  hoverAnimation_.setEndValue(hovered ? 1.0 : 0.0);
  hoverAnimation_.start();
}

void NudgeCard::enterEvent(QEnterEvent* event) {
  setHovered(true);
  QWidget::enterEvent(event);
}

void NudgeCard::leaveEvent(QEvent* event) {
  setHovered(false);
  QWidget::leaveEvent(event);
}

void NudgeCard::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  paintShapeIn(painter, event->region());
}

void NudgeCard::paintShapeIn(QPainter& painter, const QRegion& region) {
  // While the card comes in or its hover look changes, each frame differs.
  if (entry_ < 1.0 || (hover_ != 0.0 && hover_ != 1.0)) {
    painter.setClipRegion(region);
    paintShape(painter, scale_, hover_, kSlide * (1.0 - entry_));
    return;
  }
  // Each step of the pulse changes only the card's edges; their tall
  // anti-aliased outline and glow are drawn once per step into pictures that
  // are then plain copies, one dirty rectangle at a time (a fill over many
  // rectangles would go to the raster engine's worker threads). The middle
  // is the card's fill at every step.
  const QRegion band = pulseBand();
  // The middle is drawn through the ordinary path, and skipped when the repaint was for a pulse
  // step alone, which is the common case.
  const QRegion middle = region.subtracted(band);
  if (!middle.isEmpty()) {
    painter.save();
    painter.setClipRegion(middle);
    paintShape(painter, scale_, hover_, 0);
    painter.restore();
  }
  const DetailLook look = DetailLook::of(this);
  // Names the values that decide how the edges look. If paintShape() comes to depend on another
  // one that can change, it must be added here, or old pictures will go on being shown. Seventeen
  // digits tell any two scales apart.
  QString lookKey = QStringLiteral("%1 %2 %3 %4 %5 %6")
                         .arg(cardFill(look, hover_).rgba())
                         .arg(look.colors.hairline.color.rgba())
                         .arg(accent().rgba())
                         .arg(look.colors.radius)
                         .arg(scale_, 0, 'g', 17)
                         .arg(hover_);
  for (const BoxShadow& shadow : look.colors.glowShadows)
    lookKey += QStringLiteral(" %1,%2,%3,%4")
                    .arg(shadow.color.rgba())
                    .arg(shadow.offset.x())
                    .arg(shadow.offset.y())
                    .arg(shadow.blurRadius);
  const double reach = (kScaleTo - 1.0) * std::max(width(), height()) / 2;
  const int steps = std::max(1, int(std::ceil(reach)));
  // Turns the rounded scale back into its step number, with the same reach and step count as
  // steppedScale().
  const int step = int(std::lround((scale_ - 1.0) / (kScaleTo - 1.0) * steps));
  int edge = 0;
  for (const QRect& strip : band) {
    const QRegion dirty = region.intersected(strip);
    // Each step has 32 slots: strip 5 of step 2 goes to slot 69. Strips past the 32nd share the
    // last slot, where the position in the key tells them apart. The count goes up before clean
    // strips are skipped, so a strip keeps its slot whichever part of the card is dirty.
    const int index = step * 32 + std::min(edge++, 31);
    if (dirty.isEmpty()) continue;
    const QString key = lookKey + QStringLiteral(" %1,%2").arg(strip.x()).arg(strip.y());
    const QImage& picture =
        edgePictures_[index].picture(key, strip.size(), devicePixelRatioF(), [this, strip](QPainter& q) {
          // The picture's origin is the strip's corner, while paintShape() draws in the widget's
          // coordinates.
          q.translate(-strip.topLeft());
          paintShape(q, scale_, hover_, 0);
        });
    for (const QRect& area : dirty) {
      painter.setClipRect(area);
      painter.drawImage(strip.topLeft(), picture);
    }
  }
  // Undoes the clip set in the loop, so the painter can draw everywhere again.
  painter.setClipping(false);
}

// Draws the card's shape without its child widgets, at the present scale and hover. With
// fromKeptEdges it takes the same route as a full repaint, which also fills the kept pictures;
// otherwise it draws the shape in one go.
QImage NudgeCard::shapePicture(bool fromKeptEdges) {
  const qreal ratio = devicePixelRatioF();
  QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  // A new QImage has undefined contents, and the shape does not cover the margin or the corners.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  if (fromKeptEdges) {
    paintShapeIn(painter, QRegion(rect()));
  } else {
    paintShape(painter, scale_, hover_, kSlide * (1.0 - entry_));
  }
  return image;
}

void NudgeCard::paintShape(QPainter& painter, double scale, double hover, double slide) const {
  const DetailLook look = DetailLook::of(this);
  const QColor kind = accent();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // At rest the card leaves room for its pulse: at its largest it fills the
  // widget and is never cut at the sides.
  const QRectF outer = QRectF(rect()).marginsRemoved(QMarginsF(margin_));
  const QSizeF rest = outer.size() / kScaleTo;
  // The slide moves the rectangle before its centre is taken, so the scaling below stays around
  // the card where it is drawn.
  QRectF card = QRectF(outer.center() - QPointF(rest.width() / 2, rest.height() / 2), rest).translated(0, slide);
  const QPointF centre = card.center();
  // Moving the centre to the origin, scaling and moving back makes the card grow evenly on its
  // sides and not away from the top left corner.
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
  const double radius = look.colors.radius + 4;

  // The glows are drawn first, so the card's fill goes on top and they show around it.
  if (nudge_.kind == NudgeKind::humanistic) {
    for (const BoxShadow& shadow : look.colors.glowShadows)
      paintRingGlow(painter, card.translated(shadow.offset), radius, shadow.color, shadow.blurRadius * 0.6,
                    kCardGlowRings, kCardGlowFade);
  }
  if (nudge_card::isHighConfidence(nudge_) && hover > 0)
    paintRingGlow(painter, card, radius, withOpacity(kind, 0.45 * hover), 18, kCardGlowRings, kCardGlowFade);

  QPainterPath path;
  path.addRoundedRect(card, radius, radius);
  QColor border = look.colors.hairline.color;
  // A tinted kind has its border at 35 percent of the accent, rising to 65 on hover. The others
  // start from the theme's hairline and move towards the accent at 45 percent.
  if (nudge_card::kindIsTinted(nudge_.kind)) {
    border = withOpacity(kind, 0.35 + 0.30 * hover);
  } else {
    border = lerpColor(border, withOpacity(kind, 0.45), hover);
  }
  painter.fillPath(path, cardFill(look, hover));
  painter.setPen(QPen(border, 1.2));
  painter.drawPath(path);
  painter.restore();
}

// Kinds without a tint keep the plain panel colour, hovered or not. For the others the accent's
// share goes from 0.10 to 0.15 in a dark theme and from 0.06 to 0.11 in a light one. The accent is
// first blended with the panel because it can be translucent.
QColor NudgeCard::cardFill(const DetailLook& look, double hover) const {
  const QColor panel = look.colors.panel.isValid() ? look.colors.panel : look.surface;
  if (!nudge_card::kindIsTinted(nudge_.kind)) return panel;
  const QColor kind = composite(accent(), panel);
  return lerpColor(panel, kind, (look.dark ? 0.10 : 0.06) + 0.05 * hover);
}

// ---- handlers ----

NudgeCard::Context NudgeCard::context() {
  return Context{&container_, nudge_, learning_, worker_, QPointer<NudgeCard>(this)};
}

void NudgeCard::report(QFuture<void> handler) { fireAndForget(std::move(handler), QStringLiteral("Nudge card action")); }

// Takes the Context rather than the card's members, so a coroutine can call it after the card is
// gone.
QFuture<void> NudgeCard::markActed(const Context& c) { return nudgeProvider(*c.container).actOnNudge(c.nudge.id); }

// The telemetry goes out before the nudge is dismissed, while the card and its nudge are surely in
// place, and the dismissal does not wait for an answer.
void NudgeCard::dismiss() {
  const NudgeTelemetrySender& sender = nudgeTelemetrySenderProvider(container_);
  const QString context = nudge_card::dismissalContext(nudge_);
  // The engine's answer changes nothing here: a refused or failed request is dropped.
  (void)(sender ? sender(context, nudge_.id) : GravelockEngineClient::instance().recordNudgeTelemetry(context, nudge_.id));
  (void)nudgeProvider(container_).dismissNudge(nudge_.id);
}

// The discovery ends in the workbench's state, never in a failure here.
void NudgeCard::startDiscovery(const QStringList& keywords) {
  fireAndForget(discoveryProvider(container_).confirmDiscovery(keywords), QStringLiteral("Discovery"));
}

// The Context comes by value so that the coroutine keeps its own copy while it waits. The rating
// is stored first and the outcome counted after it, both under the nudge as it was at the click.
UiTask<void> NudgeCard::recordFeedback(Context c, NudgeFeedbackType type) {
  QFuture<void> rated =
      c.learning.feedback->recordFeedback(c.nudge.atom.label, c.nudge.id, c.nudge.routineType, type);
  co_await awaitFuture(rated, c.worker);
  QFuture<NudgeOutcomeRecord> counted = c.learning.outcomes->record(
      type == NudgeFeedbackType::thumbsUp ? NudgeOutcomeKind::explicitUp : NudgeOutcomeKind::explicitDown, c.nudge);
  co_await awaitFuture(counted, c.worker);
  // Checked after the waits, since the card may have been deleted meanwhile. The thumb lights up
  // here, once both records have finished, and not at the click.
  if (c.card) {
    c.card->feedback_ = type;
    c.card->applyLook();
  }
}

UiTask<void> NudgeCard::exploreMore(Context c) {
  QFuture<void> discovery = discoveryProvider(*c.container).confirmDiscovery(nudge_card::exploreKeywords(c.nudge));
  // The nudge is counted as acted on after the discovery has finished, so the card can stay until
  // then.
  co_await awaitFuture(discovery, c.worker);
  QFuture<void> acted = markActed(c);
  co_await awaitFuture(acted, c.worker);
}

UiTask<void> NudgeCard::deleteStubClip(Context c) {
  // Metadata is free-form, so the shape is tested step by step: it must be an object with a
  // non-empty string under "clipId". Otherwise nothing is deleted and the nudge is not counted as
  // acted on.
  if (!c.nudge.metadata || !c.nudge.metadata->is_object()) co_return;
  const auto id = c.nudge.metadata->find("clipId");
  if (id == c.nudge.metadata->end() || !id->is_string() || id->get<std::string>().empty()) co_return;
  QFuture<void> archived = deleteClipFromHistory(*c.container, fromStd(id->get<std::string>()));
  co_await awaitFuture(archived, c.worker);
  // Shown before markActed(), because the message needs the card and acting on the nudge can
  // remove it.
  if (c.card) showJoyfulSnackBar(c.card, QStringLiteral("Stub deleted successfully"));
  QFuture<void> acted = markActed(c);
  co_await awaitFuture(acted, c.worker);
}

UiTask<void> NudgeCard::addSummaryToFolder(Context c, Collection folder) {
  KorvelDatabase& db = dbProvider(*c.container);
  const QStringList sources = c.nudge.summaryBody ? c.nudge.summaryBody->sourceClipIds : QStringList();
  // One clip after another, each looked up before it is added. If the folder already holds the
  // first of two clips, only the second is inserted, so choosing the same folder again adds
  // nothing twice.
  for (const QString& clipId : sources) {
    QFuture<std::vector<qint64>> held = db.getCollectionsForClip(clipId);
    const std::vector<qint64> folders = co_await awaitFuture(held, c.worker);
    if (std::find(folders.begin(), folders.end(), folder.id) != folders.end()) continue;
    QFuture<qint64> inserted = db.addClipToCollection(clipId, folder.id);
    co_await awaitFuture(inserted, c.worker);
  }
  if (c.card) showJoyfulSnackBar(c.card, QStringLiteral("Added summary clips to ") + folder.name);
  QFuture<void> acted = markActed(c);
  co_await awaitFuture(acted, c.worker);
}

void NudgeCard::openFolderMenu(QPushButton* anchor, const NudgeActionSpec&) {
  const AsyncValue<std::vector<Collection>>& folders = collectionsProvider(container_).state();
  if (!folders.hasData()) return;  // loading or failed: nothing to offer yet
  // A menu left from an earlier tap is replaced, as the folder list or its colours may have
  // changed.
  if (folderMenu_) folderMenu_->deleteLater();
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("folderMenu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  folderMenu_ = menu;
  const std::vector<Collection> list = *folders.value();
  // A disabled entry tells the user why there is nothing to choose, where an empty menu would show
  // nothing.
  if (list.empty()) menu->addAction(QStringLiteral("No folders created yet"))->setEnabled(false);
  for (const Collection& folder : list) {
    // fromRgba() keeps the alpha stored in the number, which QColor's constructor from a QRgb
    // would ignore.
    const QColor tone = QColor::fromRgba(static_cast<QRgb>(folder.colorValue));
    // QMenu takes an ampersand in an entry's text as a shortcut mark, so the folder's name goes
    // through literalMenuText() first.
    QAction* entry = menu->addAction(shellIcon(QStringLiteral("folders"), tone), literalMenuText(folder.name));
    connect(entry, &QAction::triggered, this, [this, folder] { report(addSummaryToFolder(context(), folder).future()); });
  }
  // Opens at the chip's lower left corner and returns at once, so the handlers run later from the
  // event loop.
  menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height())));
}

void NudgeCard::openSummaryDialog() {
  // The caller must have checked that there is a summary. It is copied so that the dialog's
  // content does not depend on the card's nudge.
  const NudgeSummaryBody body = *nudge_.summaryBody;
  OrderedJson attributes = OrderedJson::object();
  attributes["atom"] = nudge_.atom.label;
  attributes["routineType"] = nudge_.routineType;
  attributes["surface"] = "summary_dialog";
  (void)learning_.telemetry->record(TelemetryEvent::create(QStringLiteral("insight_expanded"), std::move(attributes),
                                                           nudge_.id, TelemetryLayer::interaction));
  // The card goes when the nudge is counted as followed; the dialog belongs to the window.
  auto* dialog = new QDialog(window());
  dialog->setObjectName(QStringLiteral("summaryDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(body.atomLabel);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(24, 20, 24, 16);
  column->setSpacing(12);
  auto* title = new QLabel(dialog);
  title->setTextFormat(Qt::PlainText);
  title->setText(body.atomLabel);
  title->setObjectName(QStringLiteral("dialogTitle"));
  title->setFont(sized(font(), 18, QFont::Bold));
  title->setWordWrap(true);
  column->addWidget(title);
  auto* scroll = new QScrollArea(dialog);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setMaximumWidth(520);
  auto* content = new QWidget(scroll);
  auto* lines = new QVBoxLayout(content);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(10);
  auto* headline = new QLabel(content);
  headline->setTextFormat(Qt::PlainText);
  headline->setText(body.headline);
  headline->setObjectName(QStringLiteral("summaryHeadline"));
  headline->setWordWrap(true);
  headline->setFont(sized(font(), 14, QFont::Bold));
  lines->addWidget(headline);
  const QColor primary = DetailLook::of(this).primary;
  for (const QString& point : body.pointsBesideHeadline()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* tick = KorvelIcons::icon(QStringLiteral("check_circle"), 14, primary, content);
    row->addWidget(tick, 0, Qt::AlignTop);
    auto* text = new QLabel(content);
    text->setTextFormat(Qt::PlainText);
    text->setText(point);
    text->setObjectName(QStringLiteral("summaryKeyPoint"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    lines->addLayout(row);
  }
  lines->addStretch(1);
  scroll->setWidget(content);
  // Measured after the lines are in place: a content hint of 300 gives 316, leaving 16 for a
  // scroll bar, and wider content stops at 520, the maximum set above.
  scroll->setMinimumWidth(std::min(520, content->sizeHint().width() + 16));
  column->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
  close->setProperty("korvelButton", QStringLiteral("text"));
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  column->addWidget(buttons);
  // open() returns without waiting for the dialog to close, so the nudge is counted as acted on
  // while the summary is still being read.
  dialog->open();
  (void)markActed(context());
}

}  // namespace korvel
