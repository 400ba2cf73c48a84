/*
 * Chooses what lies behind the history view's right pane: a keyword map when the triage result has
 * atoms, otherwise a small status card. Provider changes and setInputs() both end in rebuild(),
 * which swaps or updates the child, then applies the opacity and places it. After rebuild()
 * exactly one of map_ and fallback_ is set, and effect_ belongs to whichever that is. The painted
 * background is cached by picture(), which serves both paintEvent() and the map's underlay
 * callbacks.
 */
#include "features/history/presentation/widgets/history_map_backdrop.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

#include "core/icons/korvel_icons.h"
#include "core/widgets/discard_widget.h"
#include "core/state/clips_state.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/shell_look.h"
#include "core/state/halvex_dna_settings.h"
#include "features/triage/presentation/providers/analysis_status.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/context_map/context_visualization.h"

namespace korvel {

// The new text is worked out from the current query state and written to searchQueryProvider, not
// to the backdrop. The backdrop's own selected_ changes only when setInputs() passes the new
// keywords in.
void toggleHistoryKeyword(ProviderContainer& container, const QString& keyword) {
  const HistoryHalvexQueryState query = historyHalvexQueryStateProvider(container).state();
  searchQueryProvider(container).set(toggleHistoryKeywordInQuery(keyword, query));
}

// ---- HalvexFallbackState ----

HalvexFallbackState::HalvexFallbackState(QWidget* parent) : QWidget(parent) {
  // The spinner and the icon share the top of the card, and setState() shows one and hides the
  // other. The constructor sets neither the text nor the height, so setState() must follow;
  // rebuild() calls it in the same pass that creates the card.
  setObjectName(QStringLiteral("halvexFallbackState"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(28, 22, 28, 22);
  column->setSpacing(12);
  spinner_ = new BusySpinner(this, 20);
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  icon_ = KorvelIcons::icon(QStringLiteral("sparkles"), 26, accentInk(this), this);
  column->addWidget(icon_, 0, Qt::AlignHCenter);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("halvexFallbackText"));
  // Provider error messages end up in this label, and plain text keeps markup characters in them
  // from being interpreted.
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  text_->setAlignment(Qt::AlignCenter);
  text_->setFont(pixelFont(font(), 13, QFont::Medium));
  column->addWidget(text_);
  auto* analyze = new QPushButton(QStringLiteral("Analyze Now"), this);
  analyze->setObjectName(QStringLiteral("halvexAnalyzeNow"));
  analyze->setProperty("korvelButton", QStringLiteral("filled"));
  analyze->setCursor(Qt::PointingHandCursor);
  analyze->setToolTip(QStringLiteral("Look for themes in your library now"));
  analyze_ = analyze;
  column->addWidget(analyze_, 0, Qt::AlignHCenter);
  // Less the two side margins of 28, the wrapped text gets 320 - 56 = 264 pixels. fitHeight()
  // relies on this width being settled.
  setFixedWidth(320);
}

// Loading wins over an error, and an error wins over the status: with loading true and an error
// given, only the loading words show. The arguments are kept so that changeEvent() can apply them
// again with new colours. The height is fitted last because it depends on the text just set.
void HalvexFallbackState::setState(bool loading, const QString& errorText, const QString& status) {
  loading_ = loading;
  error_ = errorText;
  status_ = status;
  const KorvelColors colors = korvelColors(this);
  spinner_->setVisible(loading);
  spinner_->setRunning(loading);
  icon_->setVisible(!loading);
  analyze_->setVisible(!loading);
  icon_->setColor(accentInk(this));
  QPalette palette = text_->palette();
  if (loading) {
    text_->setText(status.isEmpty() ? QStringLiteral("Generating Workspace Map…") : status);
    palette.setColor(QPalette::WindowText, colors.textSecondary);
  } else if (errorText.isEmpty()) {
    text_->setText(status.isEmpty() ? QStringLiteral("Workspace Map will appear as historical insights finish loading.")
                                    : status);
    palette.setColor(QPalette::WindowText, colors.textSecondary);
  } else {
    text_->setText(QStringLiteral("Triage failed: ") + errorText);
    palette.setColor(QPalette::WindowText, QColor(0xE5, 0x39, 0x35));
  }
  text_->setPalette(palette);
  fitHeight();
}

// Fixes the height from the layout's height-for-width at the current width, since sizeHint() alone
// need not match text wrapped at that width. Call it after each change of text or font.
void HalvexFallbackState::fitHeight() {
  // 320 wide: the wrapped text decides the height at that width, whatever it says.
  if (QLayout* column = layout(); column && column->hasHeightForWidth())
    setFixedHeight(column->totalHeightForWidth(width()));
  else
    setFixedHeight(sizeHint().height());
}

void HalvexFallbackState::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The text and icon colours were copied in by setState(), so a new palette needs a full pass
  // with the stored values. setState() sets the palette of the label, not of this widget, so it
  // does not lead back here.
  if (event->type() == QEvent::PaletteChange) setState(loading_, error_, status_);
  if (event->type() == QEvent::FontChange) fitHeight();
}

QString HalvexFallbackState::text() const { return text_->text(); }

void HalvexFallbackState::paintEvent(QPaintEvent*) {
  const KorvelColors colors = korvelColors(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the straight edges
  // sharp and inside the widget.
  p.setPen(QPen(colors.hairline.color, 1));
  p.setBrush(withOpacity(colors.panel, 0.92));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

// ---- HistoryHalvexBackdrop ----

HistoryHalvexBackdrop::HistoryHalvexBackdrop(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container) {
  setObjectName(QStringLiteral("historyHalvexBackdrop"));
  dim_ = new QVariantAnimation(this);
  dim_->setDuration(kDimMs);
  // Each animation step stores the value before applying it, so opacity_ is where a reversed fade
  // picks up.
  connect(dim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    opacity_ = v.toDouble();
    applyOpacity();
  });
  connect(&triageResultProvider(container_), &NotifierBase::changed, this, &HistoryHalvexBackdrop::rebuild);
  connect(&triageClusteringProvider(container_), &NotifierBase::changed, this, &HistoryHalvexBackdrop::rebuild);
  // Only the card without a map says how many clips the last look read.
  connect(&triageChangesSinceMapProvider(container_), &NotifierBase::changed, this, [this] {
    if (!map_) rebuild();
  });
  rebuild();
}

// The rebuild comes before the fade because it can swap the map for the card, and the dimmed
// target depends on which one is there.
void HistoryHalvexBackdrop::setInputs(const QSet<QString>& selectedKeywords, bool clipOpen, bool exploring) {
  const bool dimChanged = clipOpen != clipOpen_;
  selected_ = selectedKeywords;
  clipOpen_ = clipOpen;
  exploring_ = exploring;
  rebuild();
  if (dimChanged) {
    // Opening a clip over the map fades from 1.0 to 0.17, over the card to 0.12. If the clip
    // closes when the fade has reached 0.5, the next one runs from 0.5 back to 1.0 over the full
    // duration, without a jump.
    const double target = clipOpen_ ? (map_ ? kMapDimmed : kCardDimmed) : 1.0;
    dim_->stop();
    dim_->setStartValue(opacity_);
    dim_->setEndValue(target);
    dim_->start();
  }
}

void HistoryHalvexBackdrop::rebuild() {
  const AsyncValue<TriageResult> state = triageResultProvider(container_).state();
  const std::optional<TriageResult> result = state.value();
  // A result without atoms is treated like no map at all, so the card can explain it.
  if (result && !result->atoms.empty()) {
    ContextVisualizationConfig config;
    config.atoms = result->atoms;
    config.isDarkMode = shellIsDark(this);
    config.selectedKeywords = selected_;
    // The tap handler holds the container rather than this widget, so the container has to outlive
    // the map.
    ProviderContainer* c = &container_;
    config.onKeywordTap = [c](const QString& keyword) { toggleHistoryKeyword(*c, keyword); };
    config.isMotionPaused = clipOpen_ || exploring_;
    config.isInteractive = !clipOpen_;
    config.isExploring = exploring_;
    // The effect sits on the widget being discarded, so the pointer is dropped with it;
    // applyOpacity() then makes a new one for the map if it is still dimmed.
    if (fallback_) {
      discardWidget(fallback_);
      fallback_ = nullptr;
      effect_ = nullptr;
    }
    if (!map_) {
      // The map draws this backdrop under its own background once per look
      // and paints opaque, so its frames do not repaint the backdrop.
      ContextVisualizationOptions options;
      options.underlay = [this] {
        const QImage& shown = picture();
        // The offset tells the map which part of the picture lies under it, in the picture's own
        // pixels: a map at (10, 20) with a ratio of 1.5 gives (15, 30). map_ is still null while
        // the map is being constructed, hence the fallback to the origin.
        return MapUnderlay{shown, map_ ? (QPointF(map_->pos()) * shown.devicePixelRatio()).toPoint() : QPoint()};
      };
      options.releaseUnderlay = [this] {
        // Frees the image; the null check in picture() redraws it at the next request, even if the
        // look has not changed.
        picture_ = QImage();
        pictureKey_.clear();
      };
      options.underlayKey = [this] {
        // Called for its side effect: it brings pictureKey_ up to date, also after a release has
        // cleared it.
        picture();
        return pictureKey_;
      };
      map_ = new ContextVisualization(container_, std::move(config), this, std::move(options));
      map_->setObjectName(QStringLiteral("historyContextMap"));
      placeChildren();
      effect_ = nullptr;
      // A child created under a parent that is already visible stays hidden until it is shown
      // explicitly.
      map_->show();
    } else {
      map_->setConfig(std::move(config));
    }
  } else {
    if (map_) {
      discardWidget(map_);
      map_ = nullptr;
      effect_ = nullptr;
    }
    if (!fallback_) {
      fallback_ = new HalvexFallbackState(this);
      connect(fallback_->analyzeButton(), &QAbstractButton::clicked, this,
              [this] { triageResultProvider(container_).refreshNow(); });
      effect_ = nullptr;
      fallback_->show();
    }
    // No result yet (or a restart): loading. A failed provider: its text.
    // A result without atoms: its own error text, if any.
    const AsyncValue<TriageResult>::Error* failure = state.error();
    // A clustering under way (the user's "Analyze Now" or a refresh) shows as loading too.
    const bool clustering = triageClusteringProvider(container_).state();
    // An empty result with clustering under way counts as loading, so the card shows the spinner
    // and the running text and hides the button. A failure without clustering is not loading and
    // shows its message.
    const bool loading = (!result && !failure) || clustering;
    QString error;
    if (failure) error = failure->message;
    else if (result && result->error) error = *result->error;
    // With a map worked out before: what this look is doing, or what it found.
    QString status;
    // The status stays empty when there is no result, or when the result carries an error and no
    // clustering runs; setState() then uses its own words or the error.
    if (result && clustering) status = analysisRunningText();
    else if (result && !result->error)
      status = analysisOutcomeText(summarizeAnalysis(*result, triageChangesSinceMapProvider(container_).state()),
                                   halvexDnaSettingsProvider(container_).state().minClusterSize);
    fallback_->setState(loading, error, status);
  }
  // The opacity goes to the child chosen above. Placing comes last because setState() may have
  // changed the card's height, and the card is centred by its size.
  applyOpacity();
  placeChildren();
}

void HistoryHalvexBackdrop::applyOpacity() {
  QWidget* shown = map_ ? static_cast<QWidget*>(map_) : fallback_;
  if (!shown) return;
  // An effect only while dimmed or fading: the map paints straight otherwise.
  const double floor = map_ ? kMapDimmed : kCardDimmed;
  // At rest with a clip open, the dimmed value of the present child counts rather than opacity_. A
  // map replaced by the card then goes from 0.17 to 0.12 without a new fade.
  const double value = clipOpen_ && dim_->state() != QAbstractAnimation::Running ? floor : opacity_;
  if (value >= 1.0) {
    // Passing null makes Qt delete the installed effect, so effect_ must be cleared with it.
    if (effect_) shown->setGraphicsEffect(nullptr);
    effect_ = nullptr;
    return;
  }
  if (!effect_) {
    effect_ = new QGraphicsOpacityEffect(shown);
    shown->setGraphicsEffect(effect_);
  }
  effect_->setOpacity(value);
}

void HistoryHalvexBackdrop::setKeepClear(const QList<QRect>& areas) {
  keepClear_ = areas;
  placeChildren();
}

void HistoryHalvexBackdrop::placeChildren() {
  if (map_) {
    map_->setGeometry(rect());
    std::vector<QRectF> clear;
    // The areas arrive in this backdrop's coordinates and the map expects its own, so its position
    // is subtracted.
    for (const QRect& area : keepClear_) clear.push_back(QRectF(area.translated(-map_->pos())));
    map_->setKeepClear(std::move(clear));
  }
  if (fallback_) {
    // The card keeps the size it gave itself and is only centred: 320 by 200 in a pane of 1000 by
    // 600 lands at (340, 200).
    const QSize size = fallback_->size();
    fallback_->setGeometry(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }
}

void HistoryHalvexBackdrop::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeChildren();
}

// Returns the cached image and redraws it only when size, pixel ratio, colours or map position
// differ, or after a release. Image and key are renewed together, so an unchanged key means an
// unchanged picture.
const QImage& HistoryHalvexBackdrop::picture() {
  const KorvelColors colors = korvelColors(this);
  const qreal dpr = devicePixelRatioF();
  const PictureLook look{size(), dpr, colors.background.rgba(), colors.accent.rgba(), map_ ? map_->pos() : QPoint()};
  if (look != pictureLook_ || picture_.isNull()) {
    // Rounded up so that a fractional ratio leaves no uncovered edge: 301 wide at 1.25 is 376.25,
    // which becomes 377 pixels.
    picture_ = QImage(QSize(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr))), QImage::Format_RGB32);
    picture_.setDevicePixelRatio(dpr);
    QPainter p(&picture_);
    p.fillRect(rect(), colors.background);
    // In a pane of 1000 by 600 the glow is centred at (500, 270), a little above the middle, with
    // a radius of 600.
    QRadialGradient glow(QPointF(width() * 0.5, height() * 0.45), std::max(width(), height()) * 0.6);
    glow.setColorAt(0, withOpacity(colors.accent, 0.14));
    glow.setColorAt(1, withOpacity(colors.accent, 0.0));
    p.fillRect(rect(), glow);
    pictureLook_ = look;
    pictureKey_ = QStringLiteral("%1x%2@%3|%4|%5|%6,%7")
                      .arg(width())
                      .arg(height())
                      .arg(dpr)
                      .arg(look.background)
                      .arg(look.accent)
                      .arg(look.map.x())
                      .arg(look.map.y());
  }
  return picture_;
}

void HistoryHalvexBackdrop::paintEvent(QPaintEvent* event) {
  const QImage& shown = picture();
  const qreal dpr = shown.devicePixelRatio();
  QPainter p(this);
  // Only the part asked for (the map over it paints opaque and asks for none).
  const QRect area = event->rect();
  // The source rectangle is in image pixels and the target in widget units: at a ratio of 2, the
  // area (10, 20) sized 100 by 50 reads from (20, 40) sized 200 by 100.
  p.drawImage(area, shown, QRectF(QPointF(area.topLeft()) * dpr, QSizeF(area.size()) * dpr).toRect());
}

}  // namespace korvel
