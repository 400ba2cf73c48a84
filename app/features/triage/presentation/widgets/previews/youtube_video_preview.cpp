/*
 * Shows one embedded video page in a dark card that fades and slides in the first time the pane is
 * shown. The constructor builds the header and player, hides the web view and starts its load. The
 * first showEvent starts one animation that feeds setAppearance, which moves margins, opacity and
 * shadow together and reveals the view at the end. The card is a plain QWidget, so its frame is
 * painted from eventFilter, while the pane paints the shadow behind it. Painting reads the theme
 * afresh; the badge's colours sit in a style sheet that applyLook rewrites.
 */
#include "features/triage/presentation/widgets/previews/youtube_video_preview.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "core/icons/korvel_icons.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"

namespace korvel {
namespace {

// Sets both the header widget's height and the band painted behind it in eventFilter, so the two
// cannot drift apart.
constexpr int kHeaderHeight = 44;
// Room around the card for its shadow (black at 40 %, 16 pixels down, soft).
constexpr int kShadowSide = 12;
// Has to stay at least kSlide (24): the bottom margin is this minus the slide offset and starts at
// 30 - 24 = 6.
constexpr int kShadowBelow = 30;
const QColor kHeaderFill(0x1C, 0x1C, 0x1E);
const QColor kMediaRed(0xFF, 0x30, 0x30);

// The constant exists only so that its initialiser runs the registration at static initialisation.
[[maybe_unused]] const bool registeredYoutubeVideoPreview =
    registerPreviewPane(PreviewPaneId::youTubeVideo, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new YouTubeVideoPreview(r.dispatch.videoId, parent);
    });

}  // namespace

// A slash in the id is percent-encoded, so "a/b" gives the path /embed/a%2Fb. StrictMode takes the
// path as already encoded; the default mode would encode the percent sign again, to %252F.
QUrl YouTubeVideoPreview::embedUrlFor(const QString& videoId) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  url.setHost(WebPreviewHosts::videoEmbedHost());
  // Encoded as one segment: an id can never reach another path of the host.
  url.setPath(QStringLiteral("/embed/") + QString::fromLatin1(QUrl::toPercentEncoding(videoId)), QUrl::StrictMode);
  return url;
}

YouTubeVideoPreview::YouTubeVideoPreview(QString videoId, QWidget* parent)
    : QWidget(parent), videoId_(std::move(videoId)), card_(new QWidget(this)), outer_(new QVBoxLayout(this)) {
  setObjectName(QStringLiteral("youTubeVideoPreview"));
  // The same margins as setAppearance(0), 24 above and 6 below, so the first animation step does
  // not make the card jump.
  outer_->setContentsMargins(kShadowSide, kSlide, kShadowSide, kShadowBelow - kSlide);
  // The card takes the width up to its maximum and the spacers share the rest: a pane 1000 wide
  // has 976 inside its margins, so the card gets 860 and each side 58.
  auto* centre = new QHBoxLayout;
  centre->addStretch(0);
  centre->addWidget(card_, 1);
  centre->addStretch(0);
  outer_->addLayout(centre);
  card_->setObjectName(QStringLiteral("youTubeCard"));
  card_->setMaximumWidth(kMaxWidth);
  card_->installEventFilter(this);

  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  header_ = new QWidget(card_);
  header_->setObjectName(QStringLiteral("youTubeHeader"));
  header_->setFixedHeight(kHeaderHeight);
  auto* row = new QHBoxLayout(header_);
  // The bottom pixel is left free for the divider that eventFilter paints on the header's last
  // row.
  row->setContentsMargins(16, 0, 16, 1);
  row->setSpacing(0);
  mediaIcon_ = KorvelIcons::icon(QStringLiteral("media"), 18, kMediaRed, header_);
  row->addWidget(mediaIcon_);
  row->addSpacing(12);
  title_ = new QLabel(QStringLiteral("YOUTUBE MEDIA INTERFACE"), header_);
  title_->setFont(previewFont(QStringLiteral("Inter"), 10, 900, 1.5));
  setTextColor(title_, withOpacity(Qt::white, 0.9));
  row->addWidget(title_);
  row->addStretch(1);
  badge_ = new QLabel(QStringLiteral("LIVE_IO"), header_);
  badge_->setObjectName(QStringLiteral("youTubeBadge"));
  badge_->setFont(previewMonoFont(9, 700));
  badge_->setContentsMargins(6, 2, 6, 2);
  row->addWidget(badge_, 0, Qt::AlignVCenter);
  column->addWidget(header_);

  playerBox_ = new QWidget(card_);
  playerBox_->setObjectName(QStringLiteral("youTubePlayer"));
  playerBox_->setFixedHeight(kPlayerHeight);
  auto* playerLayout = new QVBoxLayout(playerBox_);
  playerLayout->setContentsMargins(1, 0, 1, 1);  // inside the card's border
  view_ = makePreviewWebView(playerBox_);
  view_->setObjectName(QStringLiteral("youTubeView"));
  view_->page()->setBackgroundColor(Qt::black);
  playerLayout->addWidget(view_);
  column->addWidget(playerBox_);
  view_->installEventFilter(this);

  // The page loads meanwhile; it shows once the card is in place.
  view_->hide();
  view_->load(embedUrlFor(videoId_));
  applyLook();
}

YouTubeVideoPreview::~YouTubeVideoPreview() = default;

void YouTubeVideoPreview::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyLook();
  // A pane can be shown again after being hidden; the entrance runs only once.
  if (started_) return;
  started_ = true;
  fade_ = new QGraphicsOpacityEffect(card_);
  fade_->setOpacity(0);
  card_->setGraphicsEffect(fade_);
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(kFadeMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  animation->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setAppearance(v.toDouble()); });
  // Ends on exactly 1.0 whatever the last step gave. If that step was already 1.0, this call finds
  // fade_ null and leaves the effect alone.
  connect(animation, &QVariantAnimation::finished, this, [this] { setAppearance(1.0); });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void YouTubeVideoPreview::setAppearance(double value) {
  appearance_ = value;
  // The card slides within its own room: the pane's height never changes.
  const int offset = int(std::lround((1 - value) * kSlide));
  // At 0.5 the offset is 12, which gives 12 above and 18 below; the sum stays 30.
  outer_->setContentsMargins(kShadowSide, offset, kShadowSide, kShadowBelow - offset);
  if (value >= 1.0) {
    if (fade_) {
      card_->setGraphicsEffect(nullptr);  // deletes the effect
      // The pointer would dangle once the effect is deleted, and a later call would use it.
      fade_ = nullptr;
    }
    view_->show();
  } else if (fade_) {
    fade_->setOpacity(value);
  }
  update();
}

void YouTubeVideoPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void YouTubeVideoPreview::applyLook() {
  const PreviewLook look = previewLook(this);
  // HexArgb keeps the alpha in the style sheet; plain name() would drop it and make the faint
  // white background solid.
  badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; }")
                            .arg(look.primary().name(QColor::HexArgb), withOpacity(Qt::white, 0.1).name(QColor::HexArgb)));
  update();
}

bool YouTubeVideoPreview::eventFilter(QObject* watched, QEvent* event) {
  // A mask fits one size only, so it is rebuilt on each resize. Its radius is one less than the
  // card's because the view sits one pixel inside the border.
  if (watched == view_ && event->type() == QEvent::Resize) {
    // The view is shaped to the card's rounded bottom corners.
    view_->setMask(roundedBottomRegion(view_->size(), previewLook(this).colors.radius - 1));
  }
  if (watched == card_ && event->type() == QEvent::Paint) {
    const PreviewLook look = previewLook(this);
    const double r = look.colors.radius;
    QPainter p(card_);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(card_->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    p.fillPath(shape, Qt::black);
    p.save();
    // Without the clip the header's square corners would stick out past the card's rounded ones.
    p.setClipPath(shape);
    const QRectF header(0, 0, card_->width(), kHeaderHeight);
    p.fillRect(header, kHeaderFill);
    p.fillRect(QRectF(0, kHeaderHeight - 1, card_->width(), 1), withOpacity(Qt::white, 0.08));
    p.restore();
    p.setPen(QPen(withOpacity(look.colors.hairline.color, 0.5), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    // Ends the card's own paint handling here; its child widgets still paint through their own
    // events.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void YouTubeVideoPreview::paintEvent(QPaintEvent*) {
  // A soft shadow under the card, fading in with it.
  const double r = previewLook(this).colors.radius;
  const QRectF card = QRectF(card_->geometry()).translated(0, 16);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  constexpr int kLayers = 12;
  // Painted from the widest, faintest layer inwards, so the overlaps add up to the darkest tone
  // next to the card. At full appearance layer 1 has weight 12/13 and alpha 22, layer 11 has alpha
  // 1 and layer 12 rounds to 0. Layer 11 reaches 16 + 13.2 = 29.2 pixels below the card, just
  // inside kShadowBelow.
  for (int i = kLayers; i >= 1; --i) {
    const double grow = i * 1.2;
    const double weight = (1.0 - double(i) / (kLayers + 1));
    p.setBrush(QColor(0, 0, 0, int(std::lround(0.4 * 255 * appearance_ * weight * weight / 4))));
    p.drawRoundedRect(card.adjusted(-grow, -grow + 8, grow, grow), r + grow, r + grow);
  }
}

}  // namespace korvel
