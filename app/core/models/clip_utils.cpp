/*
 * Turns a stored clip into the words shown for it and finds the address or file name behind its
 * payload. Host, file name, PDF and network questions first go through previewSourceForPayload,
 * which picks one address out of the text, and then parse what it returned. Titles and summaries
 * ask for a masked label before they read content, then fall back step by step from page or
 * generated text to the payload. Nothing is kept between calls but constant patterns and tables.
 */
#include "core/models/clip_utils.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include "core/utils/app_regex.h"
#include "core/utils/file_type_utils.h"
#include "core/models/sensitive_clip_label.h"
#include "core/utils/user_characters.h"
#include "core/utils/visible_file_name.h"
#include "core/utils/whitespace.h"

namespace korvel::clip_utils {
namespace {

// The public video service's short-link and main domains.
constexpr auto kVideoShortDomain = QLatin1StringView("youtu.be");
constexpr auto kVideoMainDomain = QLatin1StringView("youtube.com");

constexpr QChar kEllipsis(0x2026);

// Defined by exclusion, so a content type that neither test knows counts as text.
bool isText(const ClipEvent& clip) {
  return clip.contentType != QLatin1String("url") && !isFileBackedContentType(clip.contentType);
}

// Treats missing and blank text alike, so callers can chain fallbacks with a plain `if`.
std::optional<QString> trimmedNonEmpty(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  QString trimmed = text->trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

QString rightTrimmed(const QString& text) {
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1).isSpace()) --end;
  return text.left(end);
}

// Gives -1 for a character that is no hex digit; a caller must test for it before doing
// arithmetic.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes `text`; none for a "%" without two hex digits after it or
// for bytes that are not UTF-8. A plus sign stays a plus sign.
std::optional<QString> strictPercentDecode(const QString& text) {
  if (!text.contains(QLatin1Char('%'))) return text;
  // Works on bytes because one character may take several escapes: "%C3%A9" has to become two
  // bytes before they decode together to "é".
  const QByteArray bytes = text.toUtf8();
  QByteArray out;
  out.reserve(bytes.size());
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '%') {
      out += bytes[i];
      continue;
    }
    // Both digits must lie inside the text: in "abc%4" the sign is at 3 and the size is 5, so 3 +
    // 2 fails.
    if (i + 2 >= bytes.size()) return std::nullopt;
    const int high = hexValue(bytes[i + 1]);
    const int low = hexValue(bytes[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += char(high * 16 + low);
    // Skips the two digits; the loop's own step passes the percent sign. "%41" adds 4 * 16 + 1 =
    // 65, an "A".
    i += 2;
  }
  QStringDecoder decoder(QStringDecoder::Utf8);
  QString decoded = decoder(out);
  if (decoder.hasError()) return std::nullopt;
  return decoded;
}

// Undoes up to three layers of percent-encoding, keeping the last good text.
QString safeDecodeUrlText(const QString& text) {
  QString current = text;
  // "%2520" becomes "%20", then a blank, and the third round stops because nothing changes. "100%"
  // fails in the first round and comes back as it was.
  for (int round = 0; round < 3; ++round) {
    const std::optional<QString> decoded = strictPercentDecode(current);
    if (!decoded || *decoded == current) break;
    current = *decoded;
  }
  return current;
}

std::optional<QUrl> parseUrl(const QString& text) {
  // Plain words can parse as a relative address, so a result here does not prove a web address;
  // callers that need one also check the scheme or the host.
  QUrl url(text, QUrl::TolerantMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

bool isHttpUri(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

// The query's values by key, decoded as a form does ("+" is a blank).
QList<std::pair<QString, QString>> queryParameters(const QUrl& url) {
  QList<std::pair<QString, QString>> parameters;
  // Split while still encoded, so an escaped "&" or "=" inside a value does not cut it: "u=a%26b"
  // stays one pair with the value "a&b".
  const QString query = url.query(QUrl::FullyEncoded);
  for (const QString& piece : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
    const qsizetype eq = piece.indexOf(QLatin1Char('='));
    auto decode = [](QString part) {
      // Must come before the percent-decoding, or a plus sign written as "%2B" would turn into a
      // blank too: "a+b%2Bc" gives "a b+c".
      part.replace(QLatin1Char('+'), QLatin1Char(' '));
      return QUrl::fromPercentEncoding(part.toUtf8());
    };
    // Only the first "=" separates, so "a=b=c" has the value "b=c"; a piece without one is a key
    // with an empty value.
    parameters.append({decode(eq < 0 ? piece : piece.left(eq)), eq < 0 ? QString() : decode(piece.mid(eq + 1))});
  }
  return parameters;
}

std::optional<QString> queryValue(const QList<std::pair<QString, QString>>& parameters, QLatin1StringView key) {
  std::optional<QString> value;
  for (const auto& [k, v] : parameters) {
    if (k == key) value = v;  // a later value of the same key wins
  }
  return value;
}

// The web address that a redirect or search-result link carries in its query.
std::optional<QString> targetUrlFromQuery(const QUrl& url) {
  const QList<std::pair<QString, QString>> parameters = queryParameters(url);
  // The order is the priority. A value that is no web address does not end the search: with the
  // search word "cats" in "q" and an address in "imgurl", the word has no scheme or host and
  // "imgurl" is used.
  for (const char* key : {"url", "u", "q", "imgurl", "mediaurl"}) {
    const std::optional<QString> value = queryValue(parameters, QLatin1StringView(key));
    if (!value) continue;
    const QString trimmed = value->trimmed();
    if (trimmed.isEmpty()) continue;
    // The query reading already removed one layer of escapes; this removes further ones from an
    // address that was encoded more than once.
    const QString decoded = safeDecodeUrlText(trimmed);
    if (const auto target = parseUrl(decoded); target && isHttpUri(*target)) return decoded;
  }
  return std::nullopt;
}

QString trimUrlPunctuation(const QString& url) {
  // Punctuation that ends a sentence would otherwise become part of the address: "a.pdf]," is cut
  // back to "a.pdf".
  static const QRegularExpression trailing(QStringLiteral("[\\],.;:!?]+\\z"));
  QString trimmed = url;
  trimmed.remove(trailing);
  return trimmed;
}

bool looksLikeDirectFileUrl(const QString& url) {
  static const QRegularExpression directFile(QStringLiteral(
      "\\.(gif|png|jpe?g|webp|bmp|svg|tiff?|heic|heif|avif|ico|pdf|mp4|mov|webm|m4v|mp3|wav|aac|m4a|flac|ogg|opus)"
      "(?:\\z|[?#])"));
  // In a parsed address the path carries no query, so the extension must end the path: "a.png"
  // counts, "a.png.html" does not. The "?" or "#" in the pattern serves text that does not parse
  // and is searched whole.
  const std::optional<QUrl> parsed = parseUrl(url);
  const QString path = parsed ? parsed->path(QUrl::FullyEncoded) : url;
  return directFile.match(path.toLower()).hasMatch();
}

// The path's segments as a URL library splits them: none for an empty path
// or "/", an empty segment after a trailing "/".
QStringList pathSegments(const QUrl& url) {
  QString path = url.path(QUrl::FullyDecoded);
  // Without this the leading slash would put an empty segment first, and callers that take the
  // first segment would find nothing.
  if (path.startsWith(QLatin1Char('/'))) path.remove(0, 1);
  if (path.isEmpty()) return {};
  return path.split(QLatin1Char('/'));
}

bool holdsWhitespace(const QString& text) {
  for (const QChar c : text) {
    if (c.isSpace()) return true;
  }
  return false;
}

std::optional<QUrl> tryParseSourceUri(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  if (auto url = parseUrl(trimmed); url && !url->host().isEmpty()) return url;
  // Prose and backslash paths have to leave here, before the prefix below could make a host out of
  // them.
  if (holdsWhitespace(trimmed) || trimmed.contains(QLatin1Char('\\'))) return std::nullopt;
  // Lets an address without a scheme through: "example.org/page" gets the host "example.org". A
  // path such as "/home/ada" still has no host and gives none.
  if (auto url = parseUrl(QStringLiteral("https://") + trimmed); url && !url->host().isEmpty()) return url;
  return std::nullopt;
}

std::optional<QString> firstLineFromPayload(const QString& payload) {
  static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
  // Trimming the whole payload first skips leading blank lines, so the result is none only for a
  // payload that is all white space.
  const QString trimmed = payload.trimmed();
  const QString first = trimmed.section(lineBreak, 0, 0).trimmed();
  if (first.isEmpty()) return std::nullopt;
  return first;
}

}  // namespace

QString normalizedLocalPath(const QString& text) { return normalizeLocalArtifactPath(text); }

QString previewSourceForPayload(const QString& payload) {
  const QString trimmed = payload.trimmed();
  if (trimmed.isEmpty()) return trimmed;
  const std::optional<QUrl> url = parseUrl(trimmed);
  // Text that merely starts with an address can parse as one, blanks included, hence the separate
  // white-space test. It looks at the text as written, before any decoding.
  const bool loneWebAddress = url && isHttpUri(*url) && !holdsWhitespace(trimmed);
  // A redirect's target goes before the search below, which would otherwise return the redirecting
  // address itself.
  if (url && isHttpUri(*url)) {
    if (auto target = targetUrlFromQuery(*url)) return *target;
  }

  // An address ends at white space, a quote, an angle bracket or ")", so one written in markup or
  // in parentheses does not take the closing sign along.
  static const QRegularExpression finder =
      appRegex(QStringLiteral("https?://[^\\s<>\"')]+"), QRegularExpression::CaseInsensitiveOption);
  QStringList matches;
  // Searches the decoded text, so an address whose "://" is escaped is found too. If the text
  // holds a "%" that is no valid escape, decoding fails as a whole and the text is searched as
  // written.
  QRegularExpressionMatchIterator it = finder.globalMatch(safeDecodeUrlText(trimmed));
  while (it.hasNext()) matches << trimUrlPunctuation(it.next().captured());
  if (matches.isEmpty()) return trimmed;
  // A lone address stays as it was written: decoding an escaped blank ("%20")
  // would otherwise end the address there.
  if (matches.size() == 1) return loneWebAddress ? trimmed : matches.constFirst();
  // Goes backwards so that the last file wins: a page, a.png, b.png and another page give b.png.
  for (auto m = matches.crbegin(); m != matches.crend(); ++m) {
    if (looksLikeDirectFileUrl(*m)) return *m;
  }
  return matches.constLast();
}

bool isNetworkSource(const QString& payload) {
  const QString source = previewSourceForPayload(payload).trimmed();
  if (source.isEmpty()) return false;
  const std::optional<QUrl> url = parseUrl(source);
  if (!url) return false;
  // A local path may parse as well, but it has no web scheme and so gives false.
  const QString scheme = url->scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isDirectPdfTarget(const QString& payload) {
  // Lower-cased first, so "A.PDF" counts. Only the path is judged: "a.pdf?page=2" is a PDF,
  // "view?file=a.pdf" is not.
  const QString source = previewSourceForPayload(payload).toLower().trimmed();
  const std::optional<QUrl> url = parseUrl(source);
  const QString path = url ? url->path(QUrl::FullyEncoded).toLower() : source.section(QLatin1Char('?'), 0, 0);
  return path.endsWith(QLatin1String(".pdf"));
}

std::optional<QString> extractYouTubeVideoId(const QString& text) {
  const std::optional<QUrl> url = parseUrl(text);
  if (!url) return std::nullopt;
  const QString host = url->host().toLower();
  const QStringList segments = pathSegments(*url);
  if (host.contains(kVideoShortDomain)) {
    if (segments.isEmpty() || segments.constFirst().isEmpty()) return std::nullopt;
    return segments.constFirst();
  }
  if (!host.contains(kVideoMainDomain)) return std::nullopt;
  // The "v" value goes before the path forms tried below.
  if (const auto v = queryValue(queryParameters(*url), QLatin1StringView("v")); v && !v->isEmpty()) return v;
  for (const char* marker : {"embed", "shorts"}) {
    const qsizetype at = segments.indexOf(QLatin1String(marker));
    // The marker may be the last segment, or be followed by the empty one that a trailing slash
    // leaves; neither holds an id.
    if (at >= 0 && at + 1 < segments.size() && !segments[at + 1].isEmpty()) return segments[at + 1];
  }
  return std::nullopt;
}

bool looksLikeCode(const QString& text) {
  if (text.isEmpty()) return false;
  // The cap bounds the work on a very long text; lower-casing makes the word search ignore case.
  const QString head = leftUserCharacters(text, 10000).toLower();
  // The blank after each word keeps "classic" or "variable" from matching "class " or "var ".
  for (const char* word : {"class ", "def ", "fn ", "import ", "package ", "var ", "let ", "const "}) {
    if (head.contains(QLatin1String(word))) return true;
  }
  return head.contains(QLatin1Char('{')) && head.contains(QLatin1Char('}'));
}

QString fileSubtypeTitle(const QString& subtypeKey) {
  static const std::pair<const char*, const char*> titles[] = {
      {"file_text", "text document"}, {"file_code", "source code"},   {"file_doc", "document"},
      {"file_data", "data file"},     {"file_archive", "archive"},    {"file_email", "email artifact"},
      {"file_ebook", "ebook"},        {"file_media", "media file"},
  };
  for (const auto& [key, title] : titles) {
    if (subtypeKey == QLatin1String(key)) return QString::fromLatin1(title);
  }
  // Reached by a key that the table does not list, such as "file_json".
  return QStringLiteral("file");
}

QString contentTypeLabel(const ClipEvent& clip) { return contentTypeLabel(clip.contentType); }

QString contentTypeLabel(const QString& type) {
  if (type == QLatin1String("url")) return QStringLiteral("Web link");
  if (type == QLatin1String("imagePath")) return QStringLiteral("Image");
  if (type == QLatin1String("videoPath")) return QStringLiteral("Video");
  if (type == QLatin1String("filePath")) return QStringLiteral("File");
  return QStringLiteral("Text");
}

QString subtypeLabel(const ClipEvent& clip) {
  const QString& type = clip.contentType;
  if (type == QLatin1String("url")) {
    return isDirectPdfTarget(clip.payload) ? QStringLiteral("pdf target") : QStringLiteral("web article");
  }
  if (type == QLatin1String("imagePath")) return QStringLiteral("image asset");
  if (type == QLatin1String("videoPath")) return QStringLiteral("video asset");
  if (type == QLatin1String("filePath"))
    return isKeyFileClip(clip) ? QStringLiteral("file") : fileSubtypeTitle(resolveFileSubtype(clip.payload));
  return looksLikeCode(clip.payload) ? QStringLiteral("code snippet") : QStringLiteral("text snippet");
}

bool isKeyFileClip(const ClipEvent& clip) {
  if (clip.contentType != QLatin1String("filePath")) return false;
  static const QStringList keyTags{QStringLiteral("#PrivateKey"), QStringLiteral("#PublicKey"),
                                   QStringLiteral("#SecurityCertificate")};
  // The tag is compared whole, sign and case included, and spares the look at the name when it
  // matches.
  if (clip.tag && keyTags.contains(*clip.tag)) return true;
  return resolveFileSubtype(clip.payload) == QLatin1String("file_certificate");
}

bool clipCanOpenNatively(const ClipEvent& clip) { return !isText(clip); }

QString hostFromPayload(const QString& payload) {
  const QString source = previewSourceForPayload(payload).trimmed();
  if (source.isEmpty()) return QStringLiteral("unknown source");
  if (const auto url = tryParseSourceUri(source)) return url->host();
  // A path with blanks ends here. One without them, such as "/home/ada", goes on, has nothing
  // before its first slash and becomes "unknown source".
  if (holdsWhitespace(source)) return QStringLiteral("unresolved source");
  static const QRegularExpression schemePrefix(QStringLiteral("^[a-zA-Z][a-zA-Z0-9+.-]*://"));
  QString rest = source;
  // Last resort for an address that did not parse: drop the scheme and keep what stands before the
  // first slash, at most 48 characters.
  rest.remove(schemePrefix);
  const QString host = condense(rest.section(QLatin1Char('/'), 0, 0).trimmed(), 48);
  return host.isEmpty() ? QStringLiteral("unknown source") : host;
}

QString condense(const QString& text, qsizetype maxLength) {
  const QString collapsed = collapseWhitespace(text);
  // Fits when the first maxLength characters are the whole text.
  if (maxLength >= 0 && leftUserCharacters(collapsed, maxLength).size() == collapsed.size()) return collapsed;
  if (maxLength < 1) return QString();
  if (maxLength == 1) return QString(kEllipsis);
  // One place is kept for the ellipsis, and a blank before it is dropped: "one two three" cut to 5
  // takes "one " and gives "one…", which may be shorter than the limit.
  return rightTrimmed(leftUserCharacters(collapsed, maxLength - 1)) + QString(kEllipsis);
}

QString clipSourceLine(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata) {
  if (clip.contentType == QLatin1String("url")) {
    const QString host = hostFromPayload(clip.payload);
    // A missing or blank site name leaves the host to stand alone.
    const QString site = metadata && metadata->siteName ? metadata->siteName->trimmed() : QString();
    return site.isEmpty() ? host : site + QStringLiteral(" \u2022 ") + host;
  }
  if (isFileBackedContentType(clip.contentType)) return visibleFileName(normalizedLocalPath(clip.payload));
  // Characters as the user sees them: an emoji with its modifiers, a letter with its accents, count once.
  return QString::number(userCharacterCount(clip.payload.trimmed())) + QStringLiteral(" characters captured from clipboard");
}

bool isGeneratedClipboardTitle(const ClipEvent& clip) {
  // A sensitive clip is left out because clipDisplayTitle asks for a masked label before it comes
  // to "Clipboard Note".
  return isText(clip) && !isSensitiveClip(clip) && !firstLineFromPayload(clip.payload).has_value();
}

QString clipDisplayTitle(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata) {
  // Has to stay first: the steps after it copy from the page's metadata or the payload.
  if (auto masked = maskedClipLabel(clip)) return *masked;
  if (clip.contentType == QLatin1String("url")) {
    if (metadata) {
      if (auto title = trimmedNonEmpty(metadata->title)) return *title;
    }
    if (isDirectPdfTarget(clip.payload)) return visibleFileName(fileNameFromPayload(clip.payload));
    return clipSourceLine(clip, metadata);
  }
  if (isFileBackedContentType(clip.contentType)) return visibleFileName(fileNameFromPayload(clip.payload));
  const std::optional<QString> line = firstLineFromPayload(clip.payload);
  if (!line) return QStringLiteral("Clipboard Note");
  // Here the ellipsis comes on top of the 72 characters, unlike in condense, and blanks inside the
  // line stay as they are.
  const QString head = leftUserCharacters(*line, 72);
  return head.size() == line->size() ? *line : head + QString(kEllipsis);
}

QString fileNameFromPayload(const QString& payload) {
  const QString source = previewSourceForPayload(payload).trimmed();
  if (source.isEmpty()) return QString();
  if (const auto url = tryParseSourceUri(source)) {
    const QStringList segments = pathSegments(*url);
    // Empty segments are passed over, so "/docs/a.pdf/" still gives "a.pdf"; an address without a
    // path gives its host.
    for (auto it = segments.crbegin(); it != segments.crend(); ++it) {
      if (!it->isEmpty()) return *it;
    }
    return url->host();
  }
  return fileNameFromArtifactPath(source);
}

QString formatTimestamp(const QDateTime& time) {
  // An invalid time gives an empty string.
  return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<QString> sourceMaterialText(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata) {
  // A secret shows only through the preview's explicit reveal.
  if (isSensitiveClip(clip)) return std::nullopt;
  // An article or description of nothing but white space counts as missing, and the next source is
  // tried.
  if (auto article = trimmedNonEmpty(clip.articleText)) return article;
  if (metadata) {
    if (auto description = trimmedNonEmpty(metadata->description)) return description;
  }
  return trimmedNonEmpty(clip.payload);
}

std::optional<QString> simpleSummaryForClip(const ClipEvent& clip, const std::optional<UrlMetadataData>& metadata) {
  // Asked before the generated summary, the description and the article, since each of them could
  // repeat what the mask hides.
  if (auto masked = maskedClipLabel(clip)) return masked;
  if (auto summary = trimmedNonEmpty(clip.generatedSummary)) return summary;
  if (metadata) {
    if (auto description = trimmedNonEmpty(metadata->description)) return description;
  }
  // The article and the payload are cut to 300 and 240 characters; the summary and the description
  // above are returned whole.
  if (auto article = trimmedNonEmpty(clip.articleText)) return condense(*article, 300);
  // The payload of a link or file is only an address or path and says nothing as a summary, so
  // such a clip may end with none.
  if (!clipCanOpenNatively(clip)) {
    if (auto text = trimmedNonEmpty(clip.payload)) return condense(*text, 240);
  }
  return std::nullopt;
}

}  // namespace korvel::clip_utils
