/*
 * Brings URLs into one canonical form, fetches a page and takes its metadata and readable text out
 * of the HTML. fetchAndExtract normalises the URL and starts a FetchJob on the calling thread,
 * which therefore needs a running event loop. The job checks the address of each hop, follows
 * redirects, retries failed attempts and has the body parsed on a worker thread. It settles the
 * shared promise once and then deletes itself. A page that cannot be had gives an empty optional,
 * not an exception.
 */
#include "core/services/url_enricher_service.h"

#include <QHash>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

#include "core/services/http_fetch.h"
#include "core/utils/app_regex.h"
#include "core/utils/html_document.h"
#include "core/utils/http_text_decoding.h"
#include "core/utils/whitespace.h"

namespace korvel {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/124.0.0.0 Safari/537.36";
// The first try counts too, so there are at most two waits between attempts.
constexpr int kMaxAttempts = 3;

// ---- URL canonical form ----

QString decodeQueryComponent(const QString& component) {
  QString plusDecoded = component;
  // Done before percent decoding, so that an encoded plus survives: "a%2Bb+c" becomes "a+b c". The
  // other way round both would turn into blanks.
  plusDecoded.replace(QLatin1Char('+'), QLatin1Char(' '));
  return QUrl::fromPercentEncoding(plusDecoded.toUtf8());
}

// Works on UTF-8 bytes, so one character may give several escapes: "é" becomes "%C3%A9".
// Upper-case hex digits keep the result the same for the same text.
QString encodeQueryComponent(const QString& text) {
  static const char hex[] = "0123456789ABCDEF";
  QString out;
  for (const char c : text.toUtf8()) {
    // Unsigned, because a plain char may be negative for bytes from 0x80 up, and the shift below
    // would then index outside the hex table.
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
        b == '_' || b == '~') {
      out += QLatin1Char(char(b));
    } else if (b == ' ') {
      out += QLatin1Char('+');
    } else {
      out += QLatin1Char('%');
      out += QLatin1Char(hex[b >> 4]);
      out += QLatin1Char(hex[b & 0xF]);
    }
  }
  return out;
}

// Expects the decoded key. Case does not matter, so "UTM_Source" is dropped as well.
bool isDroppedQueryKey(const QString& key) {
  static const QSet<QString> dropped = {"fbclid", "gclid", "igshid", "mc_cid", "mc_eid", "mkt_tok",
                                        "ref_src", "si",   "spm",    "yclid",  "_hsenc", "_hsmi"};
  const QString lower = key.toLower();
  return lower.startsWith(QLatin1String("utm_")) || dropped.contains(lower);
}

// The kept query parameters, keys ascending and each key's values ascending.
QString buildSortedQuery(const QString& encodedQuery) {
  // Repeated keys share one entry, so "b=2&a=3&a=1" comes out as "a=1&a=3&b=2" and the order in
  // the source no longer matters.
  QMap<QString, QStringList> parameters;  // QMap orders keys by UTF-16 code units
  for (const QString& piece : encodedQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    // The first "=" alone divides, so "x=a=b" has the value "a=b". A key without one gets an empty
    // value and is written back as "key=", which makes "?key" and "?key=" equal.
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    const QString key = decodeQueryComponent(eq < 0 ? piece : piece.left(eq));
    const QString value = eq < 0 ? QString() : decodeQueryComponent(piece.mid(eq + 1));
    parameters[key] << value;
  }
  QStringList pairs;
  for (auto it = parameters.begin(); it != parameters.end(); ++it) {
    if (isDroppedQueryKey(it.key())) continue;
    QStringList values = it.value();
    std::sort(values.begin(), values.end());
    for (const QString& value : values) pairs << encodeQueryComponent(it.key()) + '=' + encodeQueryComponent(value);
  }
  return pairs.join(QLatin1Char('&'));
}

// ---- Page text helpers ----

// Characters (code points), not UTF-16 units.
qsizetype characterCount(const QString& text) {
  qsizetype count = 0;
  // A surrogate pair counts once, through its high half.
  for (const QChar c : text) count += !c.isLowSurrogate();
  return count;
}

// Needs text whose white space is already collapsed, since it splits at plain blanks only.
qsizetype wordCount(const QString& collapsed) { return collapsed.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(); }

qsizetype longestSentence(const QString& text) {
  // Cuts at white space that follows a full stop, "!" or "?". The lookbehind leaves the mark with
  // its sentence, and "3.5" stays whole because no white space follows the point.
  static const QRegularExpression boundary = appRegex(QStringLiteral("(?<=[.!?])\\s+"));
  qsizetype longest = 0;
  for (const QString& piece : text.split(boundary)) longest = std::max(longest, characterCount(collapseWhitespace(piece)));
  return longest;
}

std::optional<QString> metaContent(const HtmlDocument& document, const QString& selector) {
  return html::attribute(document.querySelector(selector), "content");
}

// Looks for the words anywhere in the tag name, id and class taken together, so a "navbar" class
// and a "page-footer" id both match.
bool isNoiseContainer(HtmlNode element) {
  static const char* const noiseWords[] = {"comment", "cookie",  "footer",  "header", "nav",
                                           "newsletter", "promo", "related", "share",  "subscribe"};
  const QString descriptor = collapseWhitespace(html::tagName(element) + ' ' +
                                                html::attribute(element, "id").value_or(QString()) + ' ' +
                                                html::attribute(element, "class").value_or(QString()))
                                 .toLower();
  for (const char* word : noiseWords) {
    if (descriptor.contains(QLatin1String(word))) return true;
  }
  return false;
}

// The text must already be collapsed. The tests run one after another and the first that fails
// rejects the paragraph; the phrase and length tests come before the walk up the tree.
bool isLikelyBodyParagraph(HtmlNode paragraph, const QString& text, const QList<HtmlNode>& links) {
  static const char* const noisePhrases[] = {
      "advertisement", "all rights reserved", "comment",    "cookie",          "newsletter",         "privacy policy",
      "related article", "sign up",           "subscribe",  "terms of service", "you might also like"};
  const qsizetype length = characterCount(text);
  if (length < 60) return false;
  const QString lower = text.toLower();
  for (const char* phrase : noisePhrases) {
    if (lower.contains(QLatin1String(phrase))) return false;
  }
  // The walk starts at the paragraph itself and goes up to the root, so a match on an outer
  // element rules out everything inside it.
  for (HtmlNode node = paragraph; node; node = html::parentElement(node)) {
    if (isNoiseContainer(node)) return false;
  }
  if (wordCount(text) < 10) return false;
  // One sentence has to reach 60 characters; a row of short ones does not pass, however long the
  // paragraph is.
  if (longestSentence(text) < 60) return false;
  if (links.size() >= 5) return false;
  qsizetype linkLength = 0;
  for (HtmlNode link : links) linkLength += characterCount(collapseWhitespace(html::textContent(link)));
  // The share of text that sits inside links: 40 of 100 characters passes, 50 of 100 does not. The
  // length is at least 60 here, so the division is defined.
  return double(linkLength) / double(length) <= 0.45;
}

// Describes where a paragraph sits: its ancestors up to and including the nearest div, article or
// main. A paragraph in a plain section within a div of class "post" gives
// "section#-.->div#-.post". Separate blocks with equal tags, ids and classes get the same key.
QString clusterKey(HtmlNode paragraph) {
  QStringList pieces;
  for (HtmlNode node = html::parentElement(paragraph); node; node = html::parentElement(node)) {
    QString tag = html::tagName(node);
    if (tag.isEmpty()) tag = QStringLiteral("node");
    const QString id = html::attribute(node, "id").value_or(QString()).trimmed();
    const QString cls = html::attribute(node, "class").value_or(QString()).trimmed();
    pieces << tag + '#' + (id.isEmpty() ? QStringLiteral("-") : id) + '.' + (cls.isEmpty() ? QStringLiteral("-") : cls);
    if (tag == QLatin1String("div") || tag == QLatin1String("article") || tag == QLatin1String("main")) break;
  }
  return pieces.isEmpty() ? QStringLiteral("root") : pieces.join(QLatin1Char('>'));
}

struct ParagraphCandidate {
  QString text;
  qsizetype index = 0;
  qsizetype score = 0;
};

// Keeps the best-scoring paragraph for each cluster key, puts those back into page order and joins
// up to 20 of them with blank lines. Gives nothing when no paragraph qualifies or the joined text
// has 200 characters or fewer.
std::optional<QString> extractParagraphBody(const QList<HtmlNode>& paragraphs) {
  QHash<QString, ParagraphCandidate> best;
  for (qsizetype i = 0; i < paragraphs.size(); ++i) {
    const HtmlNode paragraph = paragraphs[i];
    const QString text = collapseWhitespace(html::textContent(paragraph));
    if (text.size() < 60) continue;  // too short to be body text, however it is counted
    const QList<HtmlNode> links = html::descendantsByTag(paragraph, QStringLiteral("a"));
    if (!isLikelyBodyParagraph(paragraph, text, links)) continue;
    // A longest sentence of 120 characters, 40 words and 2 links score 120 + 3 * 40 - 8 * 2 = 224.
    // On a tie the earlier paragraph stays, since only a higher score replaces it.
    const qsizetype score = longestSentence(text) + 3 * wordCount(text) - 8 * links.size();
    const QString key = clusterKey(paragraph);
    auto it = best.find(key);
    if (it == best.end()) best.insert(key, {text, i, score});
    else if (score > it->score) *it = {text, i, score};
  }
  if (best.isEmpty()) return std::nullopt;
  QList<ParagraphCandidate> kept = best.values();
  // The hash gives its values in no fixed order; the stored index restores the order of the
  // paragraphs.
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
  QStringList texts;
  for (qsizetype i = 0; i < kept.size() && i < 20; ++i) texts << kept[i].text;
  const QString body = texts.join(QStringLiteral("\n\n"));
  return characterCount(body) > 200 ? std::optional<QString>(body) : std::nullopt;
}

// The readable text of an element, leaving out scripts, navigation and the like.
void appendText(HtmlNode element, QString& out, int depth) {
  static const QSet<QString> skipped = {"script", "style", "nav", "header", "footer", "aside", "figure"};
  // Bounds the recursion, so that very deep markup cannot exhaust the stack; text below the limit
  // is left out.
  if (depth > 2 * kMaxHtmlNestingDepth) return;
  for (HtmlNode child : html::childNodes(element)) {
    if (html::isText(child)) {
      const QString text = html::nodeText(child).trimmed();
      // The blank keeps words of neighbouring elements apart. Surplus ones are removed when the
      // caller collapses the text.
      if (!text.isEmpty()) out += text + ' ';
    } else if (html::isElement(child) && !skipped.contains(html::tagName(child))) {
      appendText(child, out, depth + 1);
    }
  }
}

// Prefers the page's own canonical link and falls back to the address the page was finally loaded
// from. Both pass through normalizeUrl, so they come out in the same form as the other URLs.
std::optional<QString> resolveCanonicalUrl(const HtmlDocument& document, const QUrl& finalUrl) {
  const std::optional<QString> href = html::attribute(document.querySelector(QStringLiteral("link[rel=\"canonical\"]")), "href");
  if (href && !href->trimmed().isEmpty() && finalUrl.isValid()) {
    const QUrl link(href->trimmed(), QUrl::TolerantMode);
    if (link.isValid()) {
      // The link may be relative, so it is resolved against the final address: "/post" keeps that
      // page's scheme and host.
      if (auto canonical = UrlEnricherService::normalizeUrl(finalUrl.resolved(link).toString(QUrl::FullyEncoded))) {
        return canonical;
      }
    }
  }
  return UrlEnricherService::normalizeUrl(finalUrl.toString(QUrl::FullyEncoded));
}

// ---- Fetching ----

struct FetchedPage {
  QByteArray body;
  QByteArray contentType;
  QUrl finalUrl;
  int status = 0;
};

using MetadataPromise = QPromise<std::optional<ExtractedMetadata>>;

// One run of up to three attempts. Lives on the calling thread and deletes
// itself when the promise is settled.
class FetchJob : public QObject {
 public:
  FetchJob(UrlEnricherService::Options options, QUrl url, std::shared_ptr<MetadataPromise> promise)
      : options_(std::move(options)), url_(std::move(url)), promise_(std::move(promise)) {}

  void start() { attempt(); }

 private:
  void attempt() {
    ++attempts_;
    // The redirect limit applies to one attempt, and a retry begins again at the original URL, not
    // at the last hop.
    redirects_ = 0;
    // Every attempt has a client of its own, closed when the attempt ends.
    client_ = new QNetworkAccessManager(this);
    send(url_);
  }

  // Redirects are followed here, not by the client, so that every hop's host
  // passes the address check before anything is sent to it.
  void send(const QUrl& url) {
    // Kept as the base for a relative Location header and as the final URL of the page.
    currentUrl_ = url;
    // With the job as context, the continuation runs on the job's thread and is dropped if the job
    // is gone. A refused address ends the job without a retry.
    checkedRequest(url, options_.allowAddress).then(this, [this, url](const std::optional<QNetworkRequest>& request) {
      if (!request) return closeClientAndSettle();
      client_->setProxy(proxyForCheckedRequest(url, *request));
      issue(*request);
    });
  }

  void redirect(const QByteArray& location) {
    const QUrl target = redirectTarget(currentUrl_, location);
    // The counter goes up only for a web URL, and exactly kMaxHttpRedirects hops are allowed.
    // Another scheme or one hop more ends the job without a retry.
    if (!isWebUrl(target) || ++redirects_ > kMaxHttpRedirects) return closeClientAndSettle();
    send(target);
  }

  void closeClientAndSettle() {
    // Deletion is deferred because this can run inside the finished signal of a reply that belongs
    // to this client.
    client_->deleteLater();
    settle(std::nullopt);
  }

  // Sends one hop and waits for its outcome. The finished handler then picks one of four ways: the
  // next hop, a retry, giving up or parsing.
  void issue(QNetworkRequest request) {
    QNetworkAccessManager* client = client_;
    request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromLatin1(kUserAgent));
    // Without this Qt would follow redirects itself and the next host would not go through
    // checkedRequest.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = client->get(request);

    // The page and the two flags are shared by the signal handlers, which run after this function
    // has returned.
    auto page = std::make_shared<FetchedPage>();
    auto truncated = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes away with it and cannot fire for a later hop.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    // The flag is set before the abort, since aborting leads to the finished handler, which reads
    // it.
    connect(deadline, &QTimer::timeout, reply, [reply, timedOut] {
      *timedOut = true;
      reply->abort();
    });
    deadline->start(options_.headTimeoutMs);

    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, deadline, this] {
      const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      // Once the headers of a non-redirect answer arrive, the timer starts anew with the body's
      // time. Arriving data does not restart it, so a slow trickle is cut off as well.
      if (status < 300 || status > 399) deadline->start(options_.bodyTimeoutMs);
    });
    auto readSome = [reply, page, truncated, this] {
      // An aborted reply is closed and can no longer be read.
      if (!reply->isOpen()) return;
      if (isRedirectStatus(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) return;
      // With a limit of 100 bytes and 80 held, at most 20 more are read, so the body stays within
      // the limit.
      const qint64 room = options_.maxBodyBytes - page->body.size();
      if (room > 0) page->body += reply->read(room);
      // A body that ends exactly at the limit is complete. The download is cut short only when
      // more data waits or the reply is still running.
      if (page->body.size() >= options_.maxBodyBytes && (reply->bytesAvailable() > 0 || !reply->isFinished())) {
        *truncated = true;
        reply->abort();
      }
    };
    connect(reply, &QNetworkReply::readyRead, reply, readSome);
    connect(reply, &QNetworkReply::finished, this, [=, this] {
      deadline->stop();
      page->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      const QByteArray location = reply->rawHeader("Location");
      reply->deleteLater();
      // The client is kept for the next hop here, while the other outcomes below release it.
      if (!*timedOut && isRedirectStatus(page->status) && !location.isEmpty()) return redirect(location);
      // Fetches what arrived since the last readyRead; after a cut the body is already full.
      if (!*truncated) readSome();
      page->contentType = reply->header(QNetworkRequest::ContentTypeHeader).toString().toLatin1();
      page->finalUrl = currentUrl_;
      // Cutting a body short makes the reply report an error, yet the part held is still worth
      // parsing, so it counts as complete.
      const bool complete = reply->error() == QNetworkReply::NoError || *truncated;
      client->deleteLater();

      // Status 0 means that no HTTP answer came at all, for instance after a failed connection.
      // Like a time-out, it is worth another attempt.
      if (*timedOut || page->status == 0) return failed();
      // A 4xx answer is taken as final, so a 404 is not asked for again. Other answers than 200,
      // such as 503, go to a retry.
      if (page->status >= 400 && page->status <= 499) return settle(std::nullopt);
      if (page->status != 200 || !complete) return failed();
      parse(page);
    });
  }

  void parse(const std::shared_ptr<FetchedPage>& page) {
    // Decoding and parsing run in the thread pool. The worker holds the shared page and not the
    // job, and the result comes back on the job's thread. An exception during parsing counts as a
    // failed attempt.
    QtConcurrent::run([page] {
      const QString text = decodeHttpText(page->body, page->contentType);
      return UrlEnricherService::extractFromHtml(text, page->finalUrl);
    })
        .then(this, [this](const ExtractedMetadata& metadata) { settle(metadata); })
        .onFailed(this, [this] { failed(); });
  }

  void failed() {
    if (attempts_ >= kMaxAttempts) return settle(std::nullopt);
    // The first failure takes entry 0, the second entry 1. A shorter list repeats its last entry,
    // and an empty one means no wait.
    const int wait = options_.retryDelaysMs.value(attempts_ - 1, options_.retryDelaysMs.isEmpty()
                                                                      ? 0
                                                                      : options_.retryDelaysMs.constLast());
    QTimer::singleShot(wait, Qt::PreciseTimer, this, [this] { attempt(); });
  }

  // Ends the job and may run only once in its life, as the promise takes a single result. The
  // deferred deletion lets the handler that led here return first.
  void settle(const std::optional<ExtractedMetadata>& result) {
    promise_->addResult(result);
    promise_->finish();
    deleteLater();
  }

  UrlEnricherService::Options options_;
  QUrl url_;
  std::shared_ptr<MetadataPromise> promise_;
  QNetworkAccessManager* client_ = nullptr;
  QUrl currentUrl_;
  int attempts_ = 0;
  int redirects_ = 0;
};

}  // namespace

// Returns the form in which equal addresses compare equal: lower-case scheme and host, no default
// port, no fragment, sorted query without tracking keys. Text that gives no usable host yields
// nothing.
std::optional<QString> UrlEnricherService::normalizeUrl(const QString& text) {
  QString candidate = text.trimmed();
  if (candidate.isEmpty()) return std::nullopt;
  bool schemeAdded = false;
  if (!candidate.startsWith(QLatin1String("http://")) && !candidate.startsWith(QLatin1String("https://"))) {
    candidate.prepend(QLatin1String("https://"));
    schemeAdded = true;
  }
  const QUrl uri(candidate, QUrl::TolerantMode);
  if (!uri.isValid() || uri.host().isEmpty()) return std::nullopt;
  // Text typed without a scheme must look like a public host, so "notes.txt" is not taken for a
  // site. With an explicit scheme this test is skipped and "localhost" passes.
  if (schemeAdded && !looksLikePublicWebHost(uri.host())) return std::nullopt;

  const QString scheme = uri.scheme().toLower();
  QString result = scheme + QStringLiteral("://");
  const QString userInfo = uri.userInfo(QUrl::FullyEncoded);
  if (!userInfo.isEmpty()) result += userInfo + '@';
  const QString host = uri.host(QUrl::FullyEncoded).toLower();
  // Qt hands out an IPv6 host without its brackets; they are needed again so that its colons are
  // not read as a port.
  result += host.contains(QLatin1Char(':')) ? '[' + host + ']' : host;
  const int port = uri.port();
  const int defaultPort = scheme == QLatin1String("http") ? 80 : scheme == QLatin1String("https") ? 443 : -1;
  // An https address with port 443 loses the port, one with 8443 keeps it.
  if (port >= 0 && port != defaultPort) result += ':' + QString::number(port);
  // Resolves "." and ".." segments, so "/a/../b" becomes "/b". A lone "/" is then dropped, while
  // the closing slash of a longer path stays.
  const QString path = uri.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded);
  if (path != QLatin1String("/")) result += path;
  const QString query = buildSortedQuery(uri.query(QUrl::FullyEncoded));
  if (!query.isEmpty()) result += '?' + query;
  return result;
}

bool UrlEnricherService::looksLikePublicWebHost(const QString& host) {
  static const QSet<QString> topLevel = {"ai",   "app", "biz", "ca",  "co",  "com", "cloud", "design", "dev",
                                         "edu",  "fm",  "gg",  "gov", "info", "io", "ly",    "me",     "mil",
                                         "net",  "org", "rs",  "sh",  "studio", "tech", "tv", "us"};
  const QString lowered = host.trimmed().toLower();
  if (lowered.isEmpty()) return false;
  const QStringList labels = lowered.split(QLatin1Char('.'));
  // A single label such as "localhost" is no public name.
  if (labels.size() < 2) return false;
  for (const QString& label : labels) {
    if (label.isEmpty() || label.startsWith('-') || label.endsWith('-')) return false;
    for (const QChar c : label) {
      const char16_t u = c.unicode();
      // Lets through ASCII letters, digits and hyphens only; an IPv6 address or a name in another
      // script is refused.
      if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-')) return false;
    }
  }
  const QString& last = labels.constLast();
  const bool twoLetters = last.size() == 2 && last[0] >= 'a' && last[0] <= 'z' && last[1] >= 'a' && last[1] <= 'z';
  return twoLetters || topLevel.contains(last);
}

QFuture<std::optional<ExtractedMetadata>> UrlEnricherService::fetchAndExtract(const QString& url) const {
  auto promise = std::make_shared<MetadataPromise>();
  QFuture<std::optional<ExtractedMetadata>> future = promise->future();
  promise->start();
  const std::optional<QString> normalized = normalizeUrl(url);
  // Unusable input gives a future that is finished on return, without any network access.
  if (!normalized) {
    promise->addResult(std::nullopt);
    promise->finish();
    return future;
  }
  // The job has no parent and is not held here. It owns a copy of the options, so the service may
  // be destroyed while a fetch is running.
  auto* job = new FetchJob(options_, QUrl(*normalized, QUrl::StrictMode), promise);
  job->start();
  return future;
}

// Touches no shared state, as it runs on a worker thread. Open Graph tags come first; the title
// element and the plain description tag are used only when those are missing.
ExtractedMetadata UrlEnricherService::extractFromHtml(const QString& htmlText, const QUrl& finalUrl) {
  const HtmlDocument document(htmlText);
  ExtractedMetadata metadata;
  metadata.title = metaContent(document, QStringLiteral("meta[property=\"og:title\"]"));
  if (!metadata.title) {
    if (HtmlNode title = document.querySelector(QStringLiteral("title"))) metadata.title = html::textContent(title);
  }
  metadata.description = metaContent(document, QStringLiteral("meta[property=\"og:description\"]"));
  if (!metadata.description) metadata.description = metaContent(document, QStringLiteral("meta[name=\"description\"]"));
  metadata.siteName = metaContent(document, QStringLiteral("meta[property=\"og:site_name\"]"));
  metadata.imageUrl = metaContent(document, QStringLiteral("meta[property=\"og:image\"]"));
  metadata.articleText = extractArticleBody(document);
  // This is the address actually reached after redirects, while the next field prefers what the
  // page names as its own.
  metadata.resolvedUrl = normalizeUrl(finalUrl.toString(QUrl::FullyEncoded));
  metadata.canonicalUrl = resolveCanonicalUrl(document, finalUrl);
  return metadata;
}

// Tries the containers in this order and returns the first one with enough text. Within a
// container the selected paragraphs win over its whole text, which must also exceed 200
// characters.
std::optional<QString> UrlEnricherService::extractArticleBody(const HtmlDocument& document) {
  static const char* const containers[] = {"article", "main", "[role=\"main\"]", ".post-content", ".entry-content"};
  for (const char* selector : containers) {
    const HtmlNode container = document.querySelector(QString::fromLatin1(selector));
    if (!container) continue;
    if (auto body = extractParagraphBody(html::descendantsByTag(container, QStringLiteral("p")))) return body;
    QString whole;
    appendText(container, whole, 0);
    whole = collapseWhitespace(whole);
    if (characterCount(whole) > 200) return whole;
  }
  // No container gave enough, so the paragraphs of the whole page are weighed by the same rules;
  // this may also yield nothing.
  return extractParagraphBody(html::descendantsByTag(document.root(), QStringLiteral("p")));
}

}  // namespace korvel
