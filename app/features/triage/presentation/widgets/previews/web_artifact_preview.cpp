/*
 * Shows a web page inside a drawn browser frame, with a bar for going back, reloading and reading
 * the address. load() checks the address and hands it to the web view; from then on the view's
 * signals drive setLoading(), which switches the spinner and lock and runs two timers. One timer
 * puts up waiting words after a second, the other gives up on a page that has not begun to arrive.
 * loading_ and answered_ tie these handlers together. The frame itself is painted by the pane from
 * the geometry of its child widgets, so layout and painting have to agree.
 */
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

#include "core/icons/korvel_icons.h"
#include "core/widgets/busy_spinner.h"
#include "core/widgets/elided_label.h"
#include "features/triage/domain/previews/artifact_preview_controller.h"
#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/shared/browser_dot.h"
#include "features/triage/presentation/widgets/previews/shared/preview_look.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/shared/preview_web_view.h"

namespace korvel {
namespace {

// Initialising this constant registers the pane as a side effect, before anything asks for it. Its
// value is not read, hence the attribute.
[[maybe_unused]] const bool registeredWebArtifactPreview =
    registerPreviewPane(PreviewPaneId::web, [](const PreviewPaneRequest& r, QWidget* parent) -> QWidget* {
      return new WebArtifactPreview(r.target.source, parent);
    });

QToolButton* makeBarButton(const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setAutoRaise(true);
  button->setToolTip(tip);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(24, 24);
  return button;
}

// The colour and pixel ratio are baked into the picture, so a change of look needs a new icon;
// applyLook() makes one each time.
QIcon tinted(const QString& key, double size, const QColor& color, qreal dpr) {
  QImage image = KorvelIcons::render(key, size, color, dpr);
  return QIcon(QPixmap::fromImage(std::move(image)));
}

}  // namespace

const QStringList& WebPreviewHosts::videoSites() {
  static const QStringList hosts = {QStringLiteral("youtube.com"), QStringLiteral("youtu.be"),
                                    QStringLiteral("vimeo.com"), QStringLiteral("dailymotion.com")};
  return hosts;
}

const QString& WebPreviewHosts::videoEmbedHost() {
  static const QString host = QStringLiteral("www.youtube-nocookie.com");
  return host;
}

bool WebArtifactPreview::isVideoSiteAddress(const QString& address) {
  const QString lower = address.toLower();
  for (const QString& host : WebPreviewHosts::videoSites())
    if (lower.contains(host)) return true;
  return false;
}

WebArtifactPreview::WebArtifactPreview(QString address, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this)), bar_(new QWidget(column_)), pageBox_(new QWidget(column_)) {
  setObjectName(QStringLiteral("webArtifactPreview"));
  auto* centre = new QHBoxLayout(this);
  centre->setContentsMargins(0, 0, 0, 0);
  // The column takes all the width up to kMaxWidth; beyond that the two stretches share what is
  // left, which keeps it centred.
  centre->addStretch(0);
  centre->addWidget(column_, 1);
  centre->addStretch(0);
  column_->setMaximumWidth(kMaxWidth);
  auto* column = new QVBoxLayout(column_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(bar_);
  column->addWidget(pageBox_);

  // The browser bar.
  bar_->setObjectName(QStringLiteral("browserBar"));
  auto* row = new QHBoxLayout(bar_);
  row->setContentsMargins(14, 8, 12, 8);
  row->setSpacing(0);
  const QList<QColor> dotColors = {QColor(0xFF, 0x5F, 0x57), QColor(0xFE, 0xBC, 0x2E), QColor(0x28, 0xC8, 0x40)};
  for (int i = 0; i < dotColors.size(); ++i) {
    auto* dot = new BrowserDot(withOpacity(dotColors[i], 0.7), bar_);
    dots_ << dot;
    row->addWidget(dot);
    if (i < dotColors.size() - 1) row->addSpacing(4);
  }
  row->addSpacing(16);
  // The media icon and its gap come and go together.
  mediaBox_ = new QWidget(bar_);
  auto* mediaRow = new QHBoxLayout(mediaBox_);
  mediaRow->setContentsMargins(0, 0, 12, 0);
  mediaIcon_ = KorvelIcons::icon(QStringLiteral("media"), 14, std::nullopt, mediaBox_);
  mediaIcon_->setObjectName(QStringLiteral("browserMediaIcon"));
  mediaRow->addWidget(mediaIcon_);
  row->addWidget(mediaBox_);
  back_ = makeBarButton(QStringLiteral("Back"), bar_);
  back_->setObjectName(QStringLiteral("browserBack"));
  row->addWidget(back_);
  reload_ = makeBarButton(QStringLiteral("Reload"), bar_);
  reload_->setObjectName(QStringLiteral("browserReload"));
  row->addWidget(reload_);
  row->addSpacing(8);
  pill_ = new QWidget(bar_);
  pill_->setObjectName(QStringLiteral("browserAddress"));
  auto* pillRow = new QHBoxLayout(pill_);
  pillRow->setContentsMargins(12, 5, 12, 5);
  addressText_ = new ElidedLabel(pill_);
  addressText_->setFont(previewFont(QStringLiteral("Inter"), 10));
  pillRow->addWidget(addressText_);
  row->addWidget(pill_, 1);
  row->addSpacing(8);
  spinner_ = new BusySpinner(bar_, 12);
  lock_ = KorvelIcons::icon(QStringLiteral("lock"), 12, std::nullopt, bar_);
  row->addWidget(spinner_);
  row->addWidget(lock_);
  bar_->installEventFilter(this);

  // The page, inset by the outline drawn around it.
  pageBox_->setObjectName(QStringLiteral("browserPage"));
  pageBox_->setFixedHeight(kPageHeight);
  auto* pageLayout = new QVBoxLayout(pageBox_);
  pageLayout->setContentsMargins(1, 0, 1, 1);
  waitWords_ = new QLabel(pageBox_);
  waitWords_->setObjectName(QStringLiteral("browserWaiting"));
  waitWords_->setAlignment(Qt::AlignCenter);
  waitWords_->setWordWrap(true);
  waitWords_->setTextFormat(Qt::PlainText);
  waitWords_->setContentsMargins(12, 8, 12, 8);
  waitWords_->hide();
  pageLayout->addWidget(waitWords_);
  view_ = makePreviewWebView(pageBox_);
  view_->setObjectName(QStringLiteral("browserView"));
  pageLayout->addWidget(view_);
  view_->installEventFilter(this);

  // The buttons act on the view alone. The loadStarted signal of the navigation they cause brings
  // in the spinner and the timers.
  connect(back_, &QToolButton::clicked, view_, &QWebEngineView::back);
  connect(reload_, &QToolButton::clicked, view_, &QWebEngineView::reload);
  // The view dies with the pane, so late navigation events never reach a gone pane.
  connect(view_, &QWebEngineView::loadStarted, this, [this] { setLoading(true); });
  // The signal's success flag is not looked at: a failed load ends the waiting just as a finished
  // one does.
  connect(view_, &QWebEngineView::loadFinished, this, [this] { setLoading(false); });
  connect(view_, &QWebEngineView::loadProgress, this, [this](int percent) {
    // Past the engine's own first step: the page is coming in.
    if (percent <= 20 || answered_ || !loading_) return;
    // The deadline timer keeps running, but its handler returns once this is set, so a page that
    // has begun to arrive may take longer than the limit.
    answered_ = true;
    waitShown_.stop();
    waitWords_->hide();
  });
  waitShown_.setSingleShot(true);
  waitShown_.setInterval(1000);
  connect(&waitShown_, &QTimer::timeout, this, [this] {
    // Before the first navigation the view may have no valid address, so the words fall back on
    // the one requested.
    waitWords_->setText(previewWaitWords(view_->url().isValid() ? view_->url() : ArtifactPreviewController::safeParseUri(address_),
                                         QStringLiteral("the page")));
    waitWords_->show();
  });
  answerDeadline_.setSingleShot(true);
  answerDeadline_.setInterval(kPreviewFetchTimeoutMs);
  connect(&answerDeadline_, &QTimer::timeout, this, [this] {
    if (!loading_ || answered_) return;
    const QUrl url = view_->url().isValid() ? view_->url() : ArtifactPreviewController::safeParseUri(address_);
    // Given up first, so what the stop reports is no answer.
    setLoading(false);
    view_->stop();
    // Has to follow setLoading(false), which hides this label while a load is under way.
    waitWords_->setText(previewNoAnswerWords(url, answerDeadline_.interval()));
    waitWords_->show();
  });

  // Comes last because load() uses the bar, the view and both timers, and the view's signals must
  // be connected before it starts anything.
  address_ = std::move(address);
  load();
  applyLook();
}

WebArtifactPreview::~WebArtifactPreview() = default;

// Asks for the hidden flag rather than visibility on screen, so the answer also holds before the
// pane is shown.
bool WebArtifactPreview::showsMediaIcon() const { return !mediaBox_->isHidden(); }

void WebArtifactPreview::setAddress(const QString& address) {
  // The same address again does not reload the page.
  if (address == address_) return;
  address_ = address;
  load();
}

void WebArtifactPreview::load() {
  addressText_->setFullText(address_);
  mediaBox_->setVisible(isVideoSiteAddress(address_));
  const QUrl url = ArtifactPreviewController::safeParseUri(address_);
  loadable_ = isPreviewWebAddress(url);
  if (!loadable_) {
    // Nothing to load: the bar keeps the text over an empty page.
    view_->setHtml(QString());
    setLoading(false);
    return;
  }
  ++loadCount_;
  // Starts the spinner and the timers at once, without waiting for the view to report. Its
  // loadStarted then finds loading_ already set and does not restart the count.
  setLoading(true);
  // The user opened this address: its origin stays reachable, wherever it lies.
  if (auto* page = qobject_cast<PreviewWebPage*>(view_->page())) {
    page->openAddress(url);
  } else {
    view_->load(url);
  }
}

// Only the step from idle to loading clears answered_ and arms the timers; a repeated true leaves
// them running. False stops both, whatever the state was.
void WebArtifactPreview::setLoading(bool loading) {
  if (loading && !loading_) {
    answered_ = false;
    waitWords_->hide();
    waitShown_.start();
    answerDeadline_.start();
  } else if (!loading) {
    waitShown_.stop();
    answerDeadline_.stop();
    // After the deadline has given up, loading_ and answered_ are both false, so a loadFinished
    // caused by the stop leaves the no-answer words standing. A load that ends normally still has
    // loading_ set here and takes the waiting words away.
    if (answered_ || loading_) waitWords_->hide();
  }
  loading_ = loading;
  spinner_->setRunning(loading);
  lock_->setVisible(!loading);
}

QString WebArtifactPreview::waitText() const { return waitWords_->isHidden() ? QString() : waitWords_->text(); }

void WebArtifactPreview::showEvent(QShowEvent* event) {
  // The constructor may have run before the pane had its final window, so the palette and pixel
  // ratio are read again on showing.
  applyLook();
  QWidget::showEvent(event);
}

void WebArtifactPreview::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) applyLook();
  QWidget::changeEvent(event);
}

void WebArtifactPreview::applyLook() {
  const PreviewLook look = previewLook(this);
  const qreal dpr = devicePixelRatioF();
  back_->setIcon(tinted(QStringLiteral("back"), 12, look.ink, dpr));
  back_->setIconSize(QSize(12, 12));
  reload_->setIcon(tinted(QStringLiteral("refresh"), 14, look.scheme.onSurface, dpr));
  reload_->setIconSize(QSize(14, 14));
  mediaIcon_->setColor(look.ink);
  lock_->setColor(withOpacity(look.mutedText(), 0.5));
  setTextColor(addressText_, withOpacity(look.mutedText(), 0.7));
  setTextColor(waitWords_, look.mutedText());
  // The bar, pill and outline take their colours in paintEvent(), so they need a repaint besides
  // the new icons and text colours.
  update();
}

bool WebArtifactPreview::eventFilter(QObject* watched, QEvent* event) {
  // Rounded bottom corners of the page: the view is shaped to them.
  if (watched == view_ && event->type() == QEvent::Resize)
    view_->setMask(roundedBottomRegion(view_->size(), previewLook(this).colors.radius - 1));
  return QWidget::eventFilter(watched, event);
}

void WebArtifactPreview::paintEvent(QPaintEvent*) {
  const PreviewLook look = previewLook(this);
  const double r = look.colors.radius;
  const QColor hairline = look.colors.hairline.color;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);

  // The bar: rounded top corners, straight bottom edge.
  const QRectF bar = QRectF(bar_->geometry().translated(column_->pos())).adjusted(0.5, 0.5, -0.5, 0);
  QPainterPath barPath;
  barPath.setFillRule(Qt::WindingFill);
  barPath.addRoundedRect(bar, r, r);
  // The rectangle over the lower half squares off the bottom corners. Simplifying then merges both
  // shapes into one contour; otherwise the pen would also draw their edges inside the bar.
  barPath.addRect(bar.adjusted(0, bar.height() / 2, 0, 0));
  barPath = barPath.simplified();
  p.fillPath(barPath, look.raisedSurface());
  p.setPen(QPen(withOpacity(hairline, hairline.alphaF() * 0.5), 1));  // the hairline at half strength
  p.drawPath(barPath);

  // The address pill.
  const QRectF pill = QRectF(pill_->geometry().translated(bar_->pos() + column_->pos())).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setBrush(look.scheme.surfaceContainerLowest);
  p.setPen(QPen(withOpacity(look.scheme.outline, 0.3), 1));
  // Half the height gives fully round ends, up to 20: a pill rectangle 23 high gets 11.5.
  p.drawRoundedRect(pill, std::min(20.0, pill.height() / 2), std::min(20.0, pill.height() / 2));

  // The page's outline: left, right and bottom, with rounded bottom corners.
  const QRectF page = QRectF(pageBox_->geometry().translated(column_->pos())).adjusted(0.5, -0.5, -0.5, -0.5);
  QPainterPath outline;
  outline.moveTo(page.topLeft());
  outline.lineTo(page.left(), page.bottom() - r);
  // Angles run counter-clockwise from three o'clock, so this arc goes from the left side (180) to
  // the bottom (270), and the next from the bottom to the right side. The path stays open at the
  // top, where the bar's lower edge already draws the line.
  outline.arcTo(QRectF(page.left(), page.bottom() - 2 * r, 2 * r, 2 * r), 180, 90);
  outline.lineTo(page.right() - r, page.bottom());
  outline.arcTo(QRectF(page.right() - 2 * r, page.bottom() - 2 * r, 2 * r, 2 * r), 270, 90);
  outline.lineTo(page.topRight());
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(hairline, 1));
  p.drawPath(outline);
}

}  // namespace korvel
