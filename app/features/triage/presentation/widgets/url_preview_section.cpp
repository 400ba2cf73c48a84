/*
 * Shows what is known of a clip's web page: a heading with a link button, and a card with the
 * image, site, title and description. The section listens to the clip's metadata and rebuilds its
 * widgets when the row changes, hiding itself if there is too little to show. The image widget
 * then works on its own: it fetches the bytes, has them decoded on a worker thread and paints the
 * result, or gives up its space on failure. The link button checks its address when clicked and
 * opens it only if it is a web page.
 */
#include "features/triage/presentation/widgets/url_preview_section.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

#include "core/icons/korvel_icons.h"
#include "core/services/http_fetch.h"
#include "core/services/platform_util.h"
#include "core/theme/font_scale.h"
#include "core/theme/korvel_fonts.h"
#include "core/utils/future_watch.h"
#include "features/triage/presentation/providers/clip_providers.h"
#include "features/triage/presentation/widgets/detail_look.h"

namespace korvel {

namespace {

// A missing value and an empty string both count as nothing to show.
bool present(const std::optional<QString>& value) { return value && !value->isEmpty(); }

// The rounded card the text and image sit in.
class PreviewCard : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    const DetailLook look = DetailLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), look.colors.radius, look.colors.radius);
    painter.fillPath(path, look.colors.panel.isValid() ? look.colors.panel : look.surface);
    painter.setPen(QPen(look.colors.hairline.color, look.colors.borderWidth));
    painter.drawPath(path);
  }
};

// Runs on a worker thread, so it touches no widget and returns a QImage, since pixmaps belong to
// the GUI thread. The limit is on the memory of the decoded picture, which can be far larger than
// the downloaded bytes. Beyond it, or with unreadable data, the result is a null image.
QImage decodeBounded(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAllocationLimit(HeroImage::kDecodeLimitMb);
  return reader.read();
}

}  // namespace

// ---- the section ----

UrlPreviewSection::UrlPreviewSection(ProviderContainer& container, QString clipId, QWidget* parent)
    : QWidget(parent), container_(container), clipId_(std::move(clipId)) {
  setObjectName(QStringLiteral("urlPreviewSection"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  UrlMetadataNotifier& metadata = urlMetadataProvider(container, clipId_);
  // The listener ignores the value it is handed and reads row(), so the first build and later
  // updates take the same path.
  metadata.listen(this, [this, &metadata](const auto&) { show(metadata.row()); });
  show(metadata.row());
}

void UrlPreviewSection::show(const std::optional<UrlMetadataData>& row) {
  // An unchanged row keeps its widgets, which also avoids fetching the image again. A null card_
  // means that the section is empty or must be rebuilt, and then even an equal row goes on.
  if (card_ && row == shown_) return;
  shown_ = row;
  // Taking an item from the layout does not delete its widget, which remains a child of the
  // section, so both are freed. The widgets go through deleteLater() and stay valid until control
  // is back in the event loop.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  card_ = nullptr;
  // A site name, icon or resolved address does not fill a card by itself, so a row with just those
  // is hidden like a missing one. card_ stays null, so the next row is looked at afresh.
  if (!row || (!present(row->title) && !present(row->description) && !present(row->imageUrl))) {
    setVisible(false);
    return;
  }
  const DetailLook look = DetailLook::of(this);

  auto* header = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header);
  headerRow->setContentsMargins(0, 0, 0, 0);
  QLabel* heading = plainLabel(QStringLiteral("SOURCE ENTITIES"), QStringLiteral("sourceEntitiesHeading"), header);
  heading->setFont(pixelFont(font(), 11, QFont::Black, 1.4));
  heading->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
  headerRow->addWidget(heading);
  headerRow->addStretch(1);
  if (present(row->resolvedUrl)) {
    auto* visit = new VisitWebsiteButton(*row->resolvedUrl, header);
    // The button sits beside the heading and not on the card, so its ink is matched to the
    // background colour instead of the panel's.
    visit->setInk(legibleOn(look.primary, look.colors.background, 4.5));
    headerRow->addWidget(visit);
  }
  column_->addWidget(header);

  card_ = new PreviewCard(this);
  card_->setObjectName(QStringLiteral("sourceEntitiesCard"));
  auto* cardColumn = new QVBoxLayout(card_);
  // One unit on each side keeps the image and text off the outline that the card paints along its
  // edge.
  cardColumn->setContentsMargins(1, 1, 1, 1);
  cardColumn->setSpacing(0);
  if (present(row->imageUrl)) cardColumn->addWidget(new HeroImage(*row->imageUrl, card_));
  auto* text = new QWidget(card_);
  auto* textColumn = new QVBoxLayout(text);
  textColumn->setContentsMargins(18, 16, 18, 18);
  textColumn->setSpacing(8);
  if (present(row->faviconUrl) || present(row->siteName)) {
    auto* site = new QHBoxLayout;
    site->setSpacing(8);
    if (present(row->faviconUrl)) {
      auto* icon = new QLabel(text);
      icon->setObjectName(QStringLiteral("siteFavicon"));
      icon->setFixedSize(16, 16);
      // QImageReader takes a string as a file name, so nothing is fetched here. The read happens
      // on the GUI thread under a small allocation limit, and a null result selects the built-in
      // icon.
      QImageReader reader(*row->faviconUrl);
      reader.setAllocationLimit(16);
      const QImage favicon = reader.read();
      // The icon is made in physical pixels and then marked with the ratio: at ratio 2 it is 32
      // pixels wide but still takes 16 units.
      const qreal ratio = devicePixelRatioF();
      QPixmap picture = favicon.isNull()
                            ? QPixmap::fromImage(KorvelIcons::render(QStringLiteral("url"), 16, legibleOn(look.primary, look.colors.background, 4.5), ratio))
                            : QPixmap::fromImage(favicon.scaled(QSize(16, 16) * ratio, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation));
      picture.setDevicePixelRatio(ratio);
      icon->setPixmap(picture);
      icon->setProperty("fallback", favicon.isNull());
      site->addWidget(icon);
    }
    if (present(row->siteName)) {
      QLabel* name = plainLabel(row->siteName->toUpper(), QStringLiteral("siteName"), text);
      name->setFont(pixelFont(font(), 11, QFont::Bold, 1.2));
      name->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
      site->addWidget(name);
    }
    site->addStretch(1);
    textColumn->addLayout(site);
  }
  if (present(row->title)) {
    QLabel* title = plainLabel(*row->title, QStringLiteral("pageTitle"), text);
    // The bundled family is asked for before the font names it. The other families and the serif
    // hint serve where it cannot be had.
    ensureBundledFamily(QStringLiteral("Lora"));
    QFont serif = pixelFont(font(), 22, QFont::Normal);
    serif.setFamilies(
        literalFamilies({QStringLiteral("Lora"), QStringLiteral("Playfair Display"), QStringLiteral("DejaVu Serif")}));
    serif.setStyleHint(QFont::Serif);
    serif.setItalic(true);
    title->setFont(serif);
    wrapFreely(title);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.text)));
    textColumn->addWidget(title);
  }
  if (present(row->description)) {
    QLabel* description = plainLabel(*row->description, QStringLiteral("pageDescription"), text);
    wrapFreely(description);
    description->setFont(pixelFont(font(), 13, QFont::Normal));
    description->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(look.muted)));
    textColumn->addWidget(description);
  }
  cardColumn->addWidget(text);
  column_->addWidget(card_);
  setVisible(true);
}

void UrlPreviewSection::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange && card_) {
    // Clearing card_ gets past the early return in show(); the old widgets are still in the layout
    // and are freed there. The argument refers to shown_ itself, so show() must not empty shown_
    // before it has read the row.
    card_ = nullptr;  // built again in the new colours
    show(shown_);
  }
  QWidget::changeEvent(event);
}

// ---- the preview image ----

HeroImage::HeroImage(QString address, QWidget* parent) : QWidget(parent), address_(std::move(address)) {
  setObjectName(QStringLiteral("heroImage"));
  // The height is reserved before the image arrives, so the text below does not jump when it does.
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  const QUrl url(address_, QUrl::StrictMode);
  if (!isWebUrl(url)) {
    refuse();
    return;
  }
  HttpFetchRequest request;
  request.url = url;
  request.timeoutMs = kTimeoutMs;
  request.maxBodyBytes = kMaxBytes;
  request.allowAddress = addressCheck();
  whenFinished(httpFetch(request), this, [this](QFuture<HttpFetchResult> done) {
    // A failed future rethrows from result(), so the error is asked for first. The default result
    // put in its place has an empty body and leads to refuse().
    const HttpFetchResult result = futureError(done) ? HttpFetchResult{} : done.result();
    if (!result.ok() || result.body.isEmpty()) return refuse();
    // Decoding can take long for a large picture, so it runs on the thread pool and not in this
    // callback. Until it ends image_ is null and paintEvent() draws nothing.
    whenFinished(QtConcurrent::run(decodeBounded, result.body), this, [this](QFuture<QImage> decoded) {
      if (futureError(decoded) || decoded.result().isNull()) return refuse();
      image_ = decoded.result();
      loading_ = false;
      update();
    });
  });
}

// Returns a reference to one filter shared by all the images, made on the first call. The
// constructor reads it for its request, so a filter assigned here applies to images built later.
AddressFilter& HeroImage::addressCheck() {
  static AddressFilter check = publicAddressesOnly();
  return check;
}

// The common end of each failure, reached from the constructor or from a callback. The explicit
// hide() holds even before the parent is shown, as showing a parent does not reveal a child hidden
// this way.
void HeroImage::refuse() {
  loading_ = false;
  image_ = QImage();
  setFixedHeight(0);
  hide();
}

void HeroImage::paintEvent(QPaintEvent*) {
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const double radius = DetailLook::of(this).colors.radius;
  QPainterPath clip;
  // The path runs one radius past the bottom edge, so its lower rounded corners fall outside the
  // widget.
  clip.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);  // round only the top
  painter.setClipPath(clip);
  // Fills the widget and lets the surplus run over evenly on both sides. A square image of 400 in
  // a widget of 600 by 200 grows to 600 by 600 and is drawn from y = (200 - 600) / 2 = -200, so
  // its middle third shows.
  const QSizeF cover = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
  painter.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), image_);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0.0, QColor(0, 0, 0, 0));
  shade.setColorAt(1.0, QColor(0, 0, 0, 150));
  painter.fillRect(rect(), shade);
}

// ---- "VISIT SITE" ----

VisitWebsiteButton::VisitWebsiteButton(QString address, QWidget* parent)
    : QPushButton(parent), address_(std::move(address)) {
  setObjectName(QStringLiteral("visitSiteButton"));
  setText(QStringLiteral("VISIT SITE"));
  setProperty("korvelButton", QStringLiteral("text"));
  setInk(palette().color(QPalette::Highlight));
  setCursor(Qt::PointingHandCursor);
  connect(this, &QPushButton::clicked, this, [this] {
    // An address that target() turns down makes the click do nothing.
    if (const std::optional<QUrl> url = target(address_))
      (void)PlatformUtil::openNative(url->toString(QUrl::FullyEncoded));
  });
}

// The icon is a finished picture in the given colour and does not follow the style sheet, so icon
// and text are coloured together here.
void VisitWebsiteButton::setInk(const QColor& ink) {
  setIcon(QIcon(QPixmap::fromImage(KorvelIcons::render(QStringLiteral("url"), 16, ink, 2.0))));
  setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(cssColor(ink)));
}

std::optional<QUrl> VisitWebsiteButton::target(const QString& address) {
  // The address is first tried as it stands, so one that is already valid is not encoded again. If
  // strict parsing refuses it, it is encoded and parsed once more: a path /a b becomes /a%20b.
  QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) {
    // Every character that may not stand in a URI encoded, the reserved ones kept.
    const QByteArray encoded = QUrl::toPercentEncoding(address, QByteArrayLiteral(";,/?:@&=+$!*'()#"));
    url = QUrl(QString::fromLatin1(encoded), QUrl::StrictMode);
  }
  if (!url.isValid() || !isWebUrl(url)) return std::nullopt;  // pages only: http and https
  return url;
}

}  // namespace korvel
