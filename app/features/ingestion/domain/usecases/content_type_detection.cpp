#include "features/ingestion/domain/usecases/content_type_detection.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "core/services/url_enricher_service.h"
#include "core/utils/byte_exact_text.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/mpeg_transport_stream.h"
#include "core/utils/native_paths.h"

namespace korvel {
namespace {

const QString kFileScheme = QStringLiteral("file://");

// The extension after the last dot of a lower-cased path, or empty.
QString lastExtension(const QString& lower) {
  const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : lower.mid(dot + 1);
}

// Every known file extension with its dot, the compound ones included.
const QStringList& allFileExtensions() {
  static const QStringList extensions = [] {
    QStringList all;
    for (const QSet<QString>* table :
         {&kTextExtensions(), &kCodeExtensions(), &kDocExtensions(), &kDataExtensions(), &kArchiveExtensions(),
          &kInstallerExtensions(), &kEmailExtensions(), &kEbookExtensions(), &kMediaExtensions()}) {
      for (const QString& extension : *table) all << QLatin1Char('.') + extension;
    }
    all << kCompoundArchiveExtensions();
    return all;
  }();
  return extensions;
}

bool endsWithKnownExtension(const QString& lower) {
  for (const QString& extension : allFileExtensions())
    if (lower.endsWith(extension)) return true;
  return false;
}

bool containsWhiteSpace(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) { return c.isSpace(); });
}

bool spansLines(const QString& s) {
  return std::any_of(s.begin(), s.end(), [](QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
  });
}

bool existsLocally(const QString& path) {
  if (!looksLikeLocalPath(path)) return false;
  return nativePathExists(path);
}

}  // namespace

bool isFileContentType(const QString& type) {
  return type == QLatin1String(ContentTypes::filePath) || type == QLatin1String(ContentTypes::imagePath) ||
         type == QLatin1String(ContentTypes::videoPath);
}

QString toLocalPath(const QString& s) {
  if (!s.startsWith(kFileScheme)) return s;
  if (const std::optional<QString> local = localPathOfFileUri(bytesOfText(s))) return *local;
  const QUrl url(s, QUrl::StrictMode);
  if (url.isValid() && url.isLocalFile()) return url.toLocalFile();
  return s.mid(kFileScheme.size());
}

bool looksLikeLocalPath(const QString& p) { return p.startsWith(QLatin1Char('/')); }

QString resolvePathType(const QString& p) {
  const QString extension = lastExtension(p.toLower());
  if (!extension.isEmpty() && kImageExtensions().contains(extension)) return ContentTypes::imagePath;
  if (!extension.isEmpty() && kVideoExtensions().contains(extension)) return ContentTypes::videoPath;
  if (UrlEnricherService::normalizeUrl(p)) return ContentTypes::url;
  return ContentTypes::filePath;
}

// A file on disk whose extension two kinds share is what its bytes are: a
// ".ts" is a video only when it holds a transport stream, and TypeScript
// otherwise.
QString resolveLocalFileType(const QString& path) {
  const QString extension = lastExtension(path.toLower());
  if (isTransportStreamOrSourceExtension(extension))
    return fileIsMpegTransportStream(path) ? QString::fromLatin1(ContentTypes::videoPath)
                                           : QString::fromLatin1(ContentTypes::filePath);
  return resolvePathType(path);
}

bool looksLikeBareHostname(const QString& s) {
  if (containsWhiteSpace(s) || !s.contains(QLatin1Char('.'))) return false;
  if (endsWithKnownExtension(s.toLower())) return false;
  const std::optional<QString> normalized = UrlEnricherService::normalizeUrl(s);
  if (!normalized) return false;
  return UrlEnricherService::looksLikePublicWebHost(QUrl(*normalized).host());
}

QString determineCopiedContentType(const QString& content) {
  // A file's name may hold a line break or end in white space: the path as
  // it stands names the file.
  const QString trimmed = content.trimmed();
  const bool spaceMatters = trimmed.size() != content.size() || spansLines(trimmed);
  if (spaceMatters && looksLikeLocalPath(content) && existsLocally(content)) return resolvePathType(content);
  return determineContentType(trimmed);
}

// A file reference is one line naming one path: an absolute path or a
// "file://" address. A bare word that happens to name something in the
// working directory is text, and so is a paragraph that mentions paths; a
// path that does not exist names one file only when it holds no blank.
QString determineContentType(const QString& s) {
  if (spansLines(s)) return ContentTypes::text;
  const QString local = toLocalPath(s);
  if (existsLocally(local)) return resolveLocalFileType(local);
  if ((looksLikeLocalPath(local) || s.startsWith(kFileScheme)) && !containsWhiteSpace(s)) return resolvePathType(s);

  // A link is the whole text: a link followed by words is text.
  if (containsWhiteSpace(s)) return ContentTypes::text;
  const QUrl url(s);
  const QString scheme = url.scheme().toLower();
  if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) {
    const QString extension = lastExtension(url.path().toLower());
    if (!extension.isEmpty() && kImageExtensions().contains(extension)) return ContentTypes::imagePath;
    if (!extension.isEmpty() && kVideoExtensions().contains(extension)) return ContentTypes::videoPath;
    return ContentTypes::url;
  }
  if (looksLikeBareHostname(s)) return resolvePathType(s);
  return ContentTypes::text;
}

}  // namespace korvel
