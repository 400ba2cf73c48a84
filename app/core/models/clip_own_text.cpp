#include "core/models/clip_own_text.h"
#include "core/models/stored_text_notice.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/models/file_artifact_intelligence.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/secret_shapes.h"
#include "core/models/sensitive_clip_label.h"

namespace korvel {

namespace {

bool isReportOrBlank(const QString& text) {
  const QString trimmed = text.trimmed();
  return trimmed.isEmpty() || looksLikeKorvelArtifactMetadata(trimmed);
}

// A payload that is one path or link: one line that starts as one (a path
// may hold spaces).
bool isOnlyPathOrLink(const QString& payload) {
  const QString trimmed = payload.trimmed();
  if (trimmed.isEmpty() || trimmed.contains(QLatin1Char('\n'))) return false;
  qsizetype end = 0;
  while (end < trimmed.size() && !trimmed.at(end).isSpace()) ++end;
  if (end == trimmed.size()) return isPathOrLink(trimmed);
  // With spaces only an absolute path counts ("12/05 meeting" is text).
  const QStringView first = QStringView(trimmed).left(end);
  return first.startsWith(u'/') || first.startsWith(u"~/") || first.startsWith(u"file://", Qt::CaseInsensitive) ||
         (first.size() >= 3 && first[0].unicode() < 128 && first[0].isLetter() && first[1] == u':' &&
          (first[2] == u'\\' || first[2] == u'/'));
}

}  // namespace

bool isPathOrLink(QStringView piece) {
  if (piece.isEmpty()) return false;
  if (piece.contains(u"://") || piece.startsWith(u"www.", Qt::CaseInsensitive) ||
      piece.startsWith(u"mailto:", Qt::CaseInsensitive))
    return true;
  if (piece.startsWith(u'/') || piece.startsWith(u"~/") || piece.startsWith(u"./") || piece.startsWith(u"../"))
    return true;
  if (piece.size() >= 3 && piece[0].unicode() < 128 && piece[0].isLetter() && piece[1] == u':' &&
      (piece[2] == u'\\' || piece[2] == u'/'))
    return true;
  // "docs/guide/intro.md": a relative path of several parts.
  if (piece.count(u'/') >= 2 || piece.count(u'\\') >= 2) return true;
  // "debian/*", "src/", "lib/main.c": a folder pattern or a file in a folder
  // ("and/or", "TCP/IP" and "km/h" stay words).
  if (const qsizetype slash = piece.indexOf(u'/'); slash > 0) {
    const QStringView rest = piece.mid(slash + 1);
    static const QRegularExpression fileName(QStringLiteral("^[\\w-]+\\.[A-Za-z][A-Za-z0-9]{0,5}[,;:)]*$"));
    if (rest.isEmpty() || rest.contains(u'*') || rest.contains(u'?') || fileName.match(rest).hasMatch()) return true;
  }
  // "ada@example.org": a mail address names a mailbox and its host.
  const qsizetype at = piece.indexOf(u'@');
  return at > 0 && piece.indexOf(u'.', at + 2) > at + 1;
}

QString withoutPathsAndLinks(const QString& text) {
  QString out = text;
  const qsizetype n = out.size();
  qsizetype i = 0;
  while (i < n) {
    if (out.at(i).isSpace()) {
      ++i;
      continue;
    }
    qsizetype end = i;
    while (end < n && !out.at(end).isSpace()) ++end;
    QStringView piece = QStringView(out).mid(i, end - i);
    while (!piece.isEmpty() && QStringLiteral("([<\"'").contains(piece.front())) piece = piece.mid(1);
    if (isPathOrLink(piece)) std::fill(out.begin() + i, out.begin() + end, QLatin1Char(' '));
    i = end;
  }
  return out;
}

QString clipOwnText(const ClipEvent& clip) {
  // A clip screened as sensitive says nothing to the analysis at all.
  if (isSensitiveClip(clip)) return {};
  if (clip.articleText && !isReportOrBlank(*clip.articleText))
    return withoutSecrets(withoutStoredTextNotice(*clip.articleText));
  if (isFileBackedContentType(clip.contentType) || clip.contentType == QLatin1String("url")) return {};
  if (isReportOrBlank(clip.payload) || isOnlyPathOrLink(clip.payload)) return {};
  return withoutSecrets(clip.payload);
}

QString ownTextOf(const std::optional<QString>& extracted, const QString& payload) {
  if (extracted && !isReportOrBlank(*extracted)) return withoutSecrets(withoutStoredTextNotice(*extracted));
  if (isReportOrBlank(payload) || isOnlyPathOrLink(payload)) return {};
  return withoutSecrets(payload);
}

std::optional<ClipEvent> clipForAnalysis(const ClipEvent& clip) {
  if (isSensitiveClip(clip)) return std::nullopt;
  ClipEvent seen = clip;
  seen.payload = withoutSecrets(clip.payload);
  if (clip.articleText) seen.articleText = withoutSecrets(*clip.articleText);
  if (clip.generatedSummary) seen.generatedSummary = withoutSecrets(*clip.generatedSummary);
  return seen;
}

const QSet<QString>& metadataWords() {
  static const QSet<QString> words{
      // Keys and kinds of the reports.
      "kind", "subtype", "routing", "modified", "location", "probe", "content-type", "content-length", "file",
      "files", "filepath", "imagepath", "videopath", "asset", "assets", "artifact", "metadata",
      // Routing subtypes.
      "file_doc", "file_media", "file_notebook", "file_data", "file_font", "file_certificate", "file_contact",
      "file_email", "file_json", "file_markdown", "file_subtitle", "file_archive", "file_sql", "file_spreadsheet",
      "file_ebook", "file_code", "file_text", "file_unknown",
      // Tags the system gives, without their sign (the ones that are plain
      // words, like "Archive" or "Document", stay words).
      "untagged", "processing", "fileartifact", "imageasset", "videoasset", "markdowndocument", "sourcecode",
      "datafile", "textfile", "emailartifact", "mediaasset", "fontasset", "securitycertificate", "structureddata",
      "notebookfile", "subtitlefile", "databasequery"};
  return words;
}

}  // namespace korvel
