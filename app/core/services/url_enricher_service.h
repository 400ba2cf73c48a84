#pragma once

// Links: their one canonical form, the test whether a bare host name counts as
// a link, and the metadata and article text of a linked page. The service
// keeps no state; create one where it is needed.

#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

#include "core/services/public_address.h"

namespace korvel {

class HtmlDocument;

// What a page says about itself. The image URL is the page's own value; the
// resolved URL is the canonical form of the address that answered after
// redirects; the canonical URL is the page's declared canonical link (resolved
// and canonicalised), else the resolved URL.
struct ExtractedMetadata {
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> siteName;
  std::optional<QString> imageUrl;
  std::optional<QString> resolvedUrl;
  std::optional<QString> canonicalUrl;
  std::optional<QString> articleText;

  bool operator==(const ExtractedMetadata&) const = default;
};

class UrlEnricherService {
 public:
  struct Options {
    int headTimeoutMs = 6000;                 // wait for the status line and headers
    int bodyTimeoutMs = 30000;                // then for the rest of the body
    qint64 maxBodyBytes = 5 * 1024 * 1024;    // a longer page is read up to here
    QList<int> retryDelaysMs = {1000, 2000};  // waits after the first and second failed attempt
    // The page's host and the host of every redirect must pass it before
    // anything is sent there; a refused one ends the fetch with none. Empty:
    // public addresses only.
    AddressFilter allowAddress;
  };

  UrlEnricherService() = default;
  explicit UrlEnricherService(Options options) : options_(std::move(options)) {}

  // The canonical text of a web URL, or none when `text` is not an acceptable
  // one. A text without "http://" or "https://" is read as "https://" + text
  // and must then name a public web host.
  static std::optional<QString> normalizeUrl(const QString& text);

  // Whether a bare host name looks like a public web host ("example.com").
  static bool looksLikePublicWebHost(const QString& host);

  // Fetches the page (up to three attempts) and reads its metadata and article
  // text; none when the URL is not acceptable or the page cannot be had.
  // Never fails. Call it on a thread with an event loop (the UI thread); the
  // page is parsed on a worker thread.
  QFuture<std::optional<ExtractedMetadata>> fetchAndExtract(const QString& url) const;

  // The metadata of a page's text, as fetched from `finalUrl`. Pure; any thread.
  static ExtractedMetadata extractFromHtml(const QString& html, const QUrl& finalUrl);

  // The article text of a parsed page, or none.
  static std::optional<QString> extractArticleBody(const HtmlDocument& document);

 private:
  Options options_;
};

}  // namespace korvel
