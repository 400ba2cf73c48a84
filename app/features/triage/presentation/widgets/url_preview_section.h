#pragma once

// The "SOURCE ENTITIES" card of a link clip: the page's preview image, the
// site's cached favicon and name, the page title and description, and a
// "VISIT SITE" button for the page's resolved address. Nothing shows until
// the link metadata holds a title, a description or an image address.

#include <QImage>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <optional>

#include "core/database/korvel_tables.g.h"
#include "core/services/public_address.h"

class QLabel;
class QVBoxLayout;

namespace korvel {

class ProviderContainer;

class UrlPreviewSection : public QWidget {
  Q_OBJECT
 public:
  UrlPreviewSection(ProviderContainer& container, QString clipId, QWidget* parent = nullptr);
  // The card's content (null while nothing shows).
  QWidget* card() const { return card_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void show(const std::optional<UrlMetadataData>& row);

  ProviderContainer& container_;
  QString clipId_;
  QVBoxLayout* column_ = nullptr;
  QWidget* card_ = nullptr;
  std::optional<UrlMetadataData> shown_;
};

// The page's preview image: fetched from an http or https address only
// (redirects too), within 8 MiB and 15 s, decoded off the UI thread with an
// allocation limit; 180 high, scaled to cover, darkened towards its bottom.
// While it loads the area stays empty; an image that cannot be had takes no room.
class HeroImage : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 180;
  static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
  static constexpr int kTimeoutMs = 15'000;
  static constexpr int kDecodeLimitMb = 128;

  explicit HeroImage(QString address, QWidget* parent = nullptr);
  const QImage& image() const { return image_; }

  // Where a page's picture may be fetched from: the page names the address,
  // not the user, so public addresses only. Tests that serve on loopback
  // widen it.
  static AddressFilter& addressCheck();
  bool isLoading() const { return loading_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refuse();

  QString address_;
  QImage image_;
  bool loading_ = true;
};

// "VISIT SITE": opens the page in the default browser.
class VisitWebsiteButton : public QPushButton {
  Q_OBJECT
 public:
  explicit VisitWebsiteButton(QString address, QWidget* parent = nullptr);
  // The colour of its label and icon.
  void setInk(const QColor& ink);
  // The address as a URI, or, when it does not parse, its full-URI
  // percent-encoding; none when neither parses or it is not http or https.
  static std::optional<QUrl> target(const QString& address);

 private:
  QString address_;
};

}  // namespace korvel
