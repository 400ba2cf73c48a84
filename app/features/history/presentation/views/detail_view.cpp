#include "features/history/presentation/views/detail_view.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/database/korvel_database.h"
#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/icons/korvel_icons.h"
#include "core/state/clips_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/future_watch.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/discard_widget.h"
#include "features/history/presentation/widgets/history_map_backdrop.h"
#include "features/history/presentation/widgets/workspace_overlay.h"
#include "features/triage/presentation/widgets/analytical_details_section.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/clip_header_section.h"
#include "features/triage/presentation/widgets/file_text_state_section.h"
#include "features/triage/presentation/widgets/quick_summary_section.h"
#include "features/triage/presentation/widgets/url_preview_section.h"

namespace korvel {

namespace {

// The highest opacity a fade reaches. An opacity effect at exactly 1 draws its
// widget straight onto the window's surface, and a descendant with an effect
// of its own (a badge's shadow, an accordion's hint) then opens a second
// painter on that surface: Qt refuses it ("A paint device can only be painted
// by one painter at a time") and drops that part of the frame. Below 1 the
// effect draws through a picture of its own, where nested effects work; the
// effect goes when the fade ends, so the pane ends fully opaque.
constexpr double kFadeTop = 0.999;

// Fades `widget` from `from` to `to` with `curve`; `done` runs at the end. The
// overlay fades its parts, since an effect on a masked widget draws its
// content at the mask's corner.
void fade(QWidget* widget, double from, double to, QEasingCurve::Type curve, std::function<void()> done) {
  from = std::min(from, kFadeTop);
  to = std::min(to, kFadeTop);
  auto* overlay = qobject_cast<WorkspaceOverlay*>(widget);
  const QList<QWidget*> parts = overlay ? overlay->fadeParts() : QList<QWidget*>{widget};
  auto* group = new QParallelAnimationGroup(widget);
  for (QWidget* part : parts) {
    auto* effect = new QGraphicsOpacityEffect(part);
    effect->setOpacity(from);
    part->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", group);
    animation->setDuration(DetailView::kSwitchMs);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setEasingCurve(curve);
    group->addAnimation(animation);
  }
  QObject::connect(group, &QAbstractAnimation::finished, widget, std::move(done));
  group->start(QAbstractAnimation::DeleteWhenStopped);
}

// Takes the fade's effects off once it has settled.
void clearFade(QWidget* widget) {
  auto* overlay = qobject_cast<WorkspaceOverlay*>(widget);
  for (QWidget* part : overlay ? overlay->fadeParts() : QList<QWidget*>{widget}) part->setGraphicsEffect(nullptr);
}

}  // namespace

// ---- ClipDetailPane ----

ClipDetailPane::ClipDetailPane(ProviderContainer& container, const QString& clipId, bool deferDetails, QWidget* parent)
    : QWidget(parent), container_(container), clipId_(clipId), deferDetails_(deferDetails) {
  setObjectName(QStringLiteral("clipDetailPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new BusySpinner(this, 22);
  spinner->setRunning(true);
  column->addWidget(spinner, 0, Qt::AlignCenter);
  shown_ = spinner;
  shownState_ = QStringLiteral("loading");
  whenFinished(dbProvider(container_).getClipById(clipId_), this, [this](QFuture<std::optional<ClipEvent>> loaded) {
    if (const std::exception_ptr error = futureError(loaded)) {
      showMessage(QStringLiteral("Error loading item: ") + describeError(error), QStringLiteral("error"));
      return;
    }
    const std::optional<ClipEvent> row = loaded.result();
    if (!row) {
      showMessage(QStringLiteral("Item not found in database"), QStringLiteral("missing"));
      return;
    }
    showRow(*row);
  });
}

void ClipDetailPane::showMessage(const QString& text, const QString& state) {
  discardWidget(shown_);
  auto* label = new QLabel(text, this);
  label->setObjectName(QStringLiteral("clipDetailMessage"));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setContentsMargins(24, 0, 24, 0);
  layout()->addWidget(label);
  shown_ = label;
  shownState_ = state;
}

void ClipDetailPane::showRow(const ClipEvent& clip) {
  discardWidget(shown_);
  const KorvelColors colors = korvelColors(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("clipDetailScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Opaque: the column covers the map.
  scroll->setAutoFillBackground(true);
  scroll->viewport()->setAutoFillBackground(true);

  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("clipDetailColumn"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(24, 18, 24, 24);
  column->setSpacing(16);

  auto* top = new QHBoxLayout;
  auto* paused = new QLabel(QStringLiteral("Map view paused"), content);
  paused->setObjectName(QStringLiteral("mapViewPausedTag"));
  paused->setTextFormat(Qt::PlainText);
  paused->setFont(pixelFont(font(), 11, QFont::Bold));
  top->addWidget(paused);
  top->addStretch(1);
  auto* back = new QToolButton(content);
  back->setObjectName(QStringLiteral("backToMapButton"));
  back->setText(QStringLiteral("Back to Map"));
  back->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  back->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(QStringLiteral("arrow_uturn_left")), accentInk(this), 16));
  back->setAutoRaise(true);
  back->setCursor(Qt::PointingHandCursor);
  ProviderContainer* c = &container_;
  connect(back, &QToolButton::clicked, this, [c] { selectedClipIdProvider(*c).setState(std::nullopt); });
  top->addWidget(back);
  column->addLayout(top);

  column->addWidget(new ClipHeaderSection(container_, clip, content));
  column->addStretch(1);
  column_ = content;
  row_ = clip;
  scroll->setWidget(content);
  layout()->addWidget(scroll);
  shown_ = scroll;
  shownState_ = QStringLiteral("header");
  if (!deferDetails_) addDetails();
  restyle();
}

void ClipDetailPane::settle() {
  deferDetails_ = false;
  if (shownState_ == QLatin1String("header")) addDetails();
}

void ClipDetailPane::addDetails() {
  if (!row_ || !column_) return;
  const ClipEvent& clip = *row_;
  QWidget* content = column_;
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  // Before the closing stretch.
  int at = column->count() - 1;
  const auto add = [&](QWidget* section) { column->insertWidget(at++, section); };
  if (isFileBackedContentType(clip.contentType))
    add(new FileTextStateSection(GravelockEngineClient::instance().clipFileTextStates(), clip, content));
  if (clip.contentType == QLatin1String("url")) add(new UrlPreviewSection(container_, clip.id, content));
  add(new QuickSummarySection(container_, clip, content));
  add(new ArtifactPreviewSection(container_, clip, content));
  add(new AnalyticalDetailsSection(container_, clip, content));
  add(new RelatedClipsSection(container_, clip, content));
  add(new SourceMaterialSection(container_, clip, content));
  shownState_ = QStringLiteral("detail");
}

void ClipDetailPane::restyle() {
  const KorvelColors colors = korvelColors(this);
  if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("clipDetailScroll"))) {
    QPalette background = scroll->palette();
    background.setColor(QPalette::Window, colors.background);
    scroll->setPalette(background);
    scroll->viewport()->setPalette(background);
  }
  if (auto* paused = findChild<QLabel*>(QStringLiteral("mapViewPausedTag")))
    paused->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 8px; }")
                              .arg(colors.textSecondary.name(QColor::HexArgb),
                                   withOpacity(colors.textSecondary, 0.12).name(QColor::HexArgb)));
  if (auto* back = findChild<QToolButton*>(QStringLiteral("backToMapButton")))
    back->setIcon(KorvelIcons::glyphIcon(KorvelIcons::data(QStringLiteral("arrow_uturn_left")), accentInk(this), 16));
}

void ClipDetailPane::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) restyle();
}

// ---- DetailView ----

DetailView::DetailView(ProviderContainer& container, QWidget* parent) : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("detailView"));
  backdrop_ = new HistoryHalvexBackdrop(container_, this);
  settle_ = new QTimer(this);
  settle_->setSingleShot(true);
  settle_->setInterval(kRunGapMs);
  connect(settle_, &QTimer::timeout, this, [this] {
    if (auto* pane = qobject_cast<ClipDetailPane*>(front_)) pane->settle();
  });
  connect(&selectedClipIdProvider(container_), &NotifierBase::changed, this, &DetailView::follow);
  connect(&historyHalvexQueryStateProvider(container_), &NotifierBase::changed, this, &DetailView::follow);
  HelpAnchor::attach(this, container_, QStringLiteral("history-detail-view"), QStringLiteral("History and detail view"),
                     ViewType::clipboard);
  follow();
}

void DetailView::follow() {
  const std::optional<QString> clipId = selectedClipIdProvider(container_).state();
  const HistoryHalvexQueryState query = historyHalvexQueryStateProvider(container_).state();
  const bool exploring = query.hasFreeText && !query.hasKeywords;
  backdrop_->setInputs(QSet<QString>(query.keywords.begin(), query.keywords.end()), clipId.has_value(), exploring);
  if (clipId) {
    if (shownClip_ == clipId && front_) return;
    // In a run of selections the pane follows each at once with the clip's
    // header; the rest waits for the run to stop, so no clip passed over
    // leaves work that the one the user stops on would queue behind.
    const bool run = qobject_cast<ClipDetailPane*>(front_) && sinceSwitch_.isValid() &&
                     sinceSwitch_.elapsed() < kRunGapMs;
    sinceSwitch_.restart();
    shownClip_ = clipId;
    shownOverlay_ = false;
    backdrop_->setKeepClear({});
    switchFront(new ClipDetailPane(container_, *clipId, run, this), !run);
    if (run) settle_->start();
  } else {
    if (shownOverlay_ && front_) return;
    shownClip_.reset();
    shownOverlay_ = true;
    auto* overlay = new WorkspaceOverlay(container_, this);
    // The overlay lies over the whole pane, as the backdrop does: their coordinates are the same.
    connect(overlay, &WorkspaceOverlay::controlsPlaced, this, [this, overlay] {
      if (front_ == overlay) backdrop_->setKeepClear(overlay->controlAreas());
    });
    switchFront(overlay);
    backdrop_->setKeepClear(overlay->controlAreas());
  }
}

void DetailView::switchFront(QWidget* next, bool fadeOver) {
  if (QWidget* old = front_; old && !fadeOver) {
    discardWidget(old);
    front_ = next;
    next->setGeometry(rect());
    next->show();
    next->raise();
    return;
  }
  if (QWidget* old = front_) {
    // The leaving layer takes no input while it fades out.
    old->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPointer<QWidget> leaving = old;
    fade(old, 1.0, 0.0, QEasingCurve::InCubic, [leaving] {
      if (leaving) leaving->deleteLater();
    });
  }
  front_ = next;
  next->setGeometry(rect());
  next->show();
  next->raise();
  QPointer<QWidget> entering = next;
  fade(next, 0.0, 1.0, QEasingCurve::OutCubic, [entering] {
    // Settled: the layer draws straight, with nothing in between.
    if (entering) clearFade(entering);
  });
}

void DetailView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  backdrop_->setGeometry(rect());
  for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child != backdrop_ && (qobject_cast<ClipDetailPane*>(child) || qobject_cast<WorkspaceOverlay*>(child)))
      child->setGeometry(rect());
}

}  // namespace korvel
