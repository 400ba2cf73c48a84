/*
 * Chooses which pane shows a clip or file, with the frame, notices and code language that go with
 * it. choosePreviewPane takes the target made by previewTargetForPayload and, when the input
 * carries a content format, lets chooseByContent decide from the bytes; otherwise choosePane
 * decides from the link, the registry spec and the extracted text. Both routes run choosePane's
 * ordered tests, where the first match wins, and add the registry notices afterwards. The rule
 * number stored in each result tells which test decided, and different outcomes may share one
 * number.
 */
#include "features/triage/domain/previews/preview_dispatch.h"

#include <QUrl>

#include "core/models/clip_utils.h"
#include "core/utils/app_regex.h"
#include "features/triage/domain/previews/code_language.h"

namespace korvel {
namespace {

using K = PreviewKind;
using P = PreviewPaneId;

PreviewFrame frame(const char* title, std::optional<QString> subtitle = std::nullopt) {
  return PreviewFrame{QString::fromLatin1(title), std::move(subtitle)};
}

// Starting point for the results here: fields not set by the caller keep their defaults, so a pane
// picked without `framed` gets no frame from this code.
PreviewDispatch pick(int rule, P pane) {
  PreviewDispatch d;
  d.rule = rule;
  d.pane = pane;
  return d;
}

PreviewDispatch framed(int rule, P pane, PreviewFrame f) {
  PreviewDispatch d = pick(rule, pane);
  d.frame = std::move(f);
  return d;
}

// Text panes set givesPreviewText here, so callers need not remember it; results built with `pick`
// must set it themselves.
PreviewDispatch plainText(int rule, const char* title, const char* subtitle) {
  PreviewDispatch d = framed(rule, P::text, frame(title, QString::fromLatin1(subtitle)));
  d.givesPreviewText = true;
  return d;
}

PreviewDispatch handoff(int rule) { return pick(rule, P::externalHandoff); }

PreviewDispatch webPage(int rule) { return framed(rule, P::web, frame("WEB PREVIEW")); }

// Compares the scheme only, so a local path or another scheme fails even if it ends in .html.
bool isWebSource(const QString& source) {
  const QUrl url(source);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Stricter than the plain `in.previewText` tests elsewhere: a string of spaces counts as no text
// here, while those tests accept even an empty string once it is set.
bool hasText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// Whether SQL text has a CREATE TABLE statement, in any case and spacing.
bool createsSqlTable(const QString& text) {
  // Built once and reused. "create temp table t" matches because modifiers may repeat before
  // TABLE; "CREATE INDEX" does not, nor does "CREATE TABLESPACE", as the closing word boundary
  // fails inside the longer word.
  static const QRegularExpression pattern =
      appRegex(QStringLiteral("\\bCREATE\\s+(?:(?:GLOBAL|LOCAL|TEMP|TEMPORARY|UNLOGGED)\\s+)*TABLE\\b"),
               QRegularExpression::CaseInsensitiveOption);
  return pattern.match(text).hasMatch();
}

// Kinds whose pane draws its own frame, in rule order (rules 8 to 26, e-mail aside).
std::optional<PreviewDispatch> ownFramePane(K kind) {
  struct Row {
    int rule;
    K kind;
    P pane;
  };
  // A kind appears in one row at most, so the row order does not affect the result; kinds may
  // share a rule and a pane, as contact and calendar do.
  static const Row kRows[] = {
      {8, K::notebook, P::notebook},       {9, K::table, P::dataTable},
      {10, K::font, P::font},              {11, K::certificate, P::certificate},
      {12, K::contact, P::contact},        {12, K::calendar, P::contact},
      {14, K::geo, P::geo},                {15, K::json, P::json},
      {16, K::markdown, P::markdown},      {17, K::subtitle, P::subtitle},
      {18, K::archive, P::archive},        {19, K::database, P::database},
      {20, K::spreadsheet, P::spreadsheet}, {21, K::presentation, P::presentation},
      {22, K::officeDocument, P::officeDocument}, {23, K::log, P::log},
      {24, K::ebook, P::ebook},            {25, K::model3d, P::model3d},
      {25, K::technical, P::model3d},      {26, K::package, P::package},
      {26, K::executable, P::package},     {26, K::diskImage, P::package},
      {26, K::binary, P::package},
  };
  for (const Row& row : kRows)
    if (row.kind == kind) return pick(row.rule, row.pane);
  return std::nullopt;
}

// The order of the tests matters: links first, then files better opened elsewhere, then clips
// without a spec, then the kind. Notices are left empty for the caller to fill in.
PreviewDispatch choosePane(const PreviewDispatchInput& in) {
  const PreviewTarget& t = in.target;
  const bool isLink = in.contentType == QLatin1String("url");

  // Comes before the web page rule, which an http link without a spec would pass too. The id alone
  // is not enough: the clip must be a link, and the id must not be empty.
  if (const auto id = clip_utils::extractYouTubeVideoId(t.source); id && !id->isEmpty() && isLink) {
    PreviewDispatch d = framed(1, P::youTubeVideo, frame("YOUTUBE PREVIEW", QStringLiteral("Native playback via iFrame Player API.")));
    d.videoId = *id;
    return d;
  }
  if (isLink && passesWebPageTest(t)) return webPage(2);
  // Decided before the kind is looked at, so no kind's own pane can claim such a file. This
  // hand-off sets givesPreviewText, unlike the hand-offs of rules 13, 27 and 28.
  if (t.spec && t.spec->externalPreferred) {
    PreviewDispatch d = handoff(3);
    d.givesPreviewText = true;
    return d;
  }
  if (!t.spec) {
    // A script whose name does not say (~/bin/backup) is told by its "#!" line.
    if (in.previewText && in.contentType == QLatin1String("filePath")) {
      // Held to file paths, so a copied snippet that starts with "#!" stays plain text.
      if (const std::optional<QString> language = scriptLanguageOf(*in.previewText)) {
        PreviewDispatch d = pick(27, P::executedCode);
        d.givesPreviewText = true;
        d.language = *language;
        return d;
      }
    }
    if (in.previewText) return plainText(28, "CONTENT PREVIEW", "Extracted text from the captured artifact.");
    // Without a spec, a link gets this far only if its source is not a valid http or https
    // address, since rule 2 takes the others.
    if (isLink) return webPage(28);
    return handoff(28);
  }

  // The spec is not null from here on, because the branch above returns on every path.
  const K kind = t.spec->kind;
  switch (kind) {
    case K::pdf: {
      PreviewDispatch d = framed(4, P::pdf,
                                 frame("DOCUMENT PREVIEW", t.extensionKey == QLatin1String("pdf")
                                                               ? QStringLiteral("Inline PDF preview with native page rendering.")
                                                               : QStringLiteral("Document preview.")));
      // The note depends on text being absent, not blank: an extracted but empty string suppresses
      // it.
      if (!in.previewText)
        d.noteBelow = PreviewNotice{QStringLiteral("text"),
                                    QStringLiteral("OCR text is not available for this document yet. The page "
                                                   "preview remains available.")};
      return d;
    }
    case K::image:
    case K::vectorDesign: {
      PreviewDispatch d = framed(
          5, P::image,
          frame("VISUAL PREVIEW", t.extensionKey == QLatin1String("svg")
                                      ? QStringLiteral("SVG rendered as vector artwork.")
                                      : QStringLiteral("Image rendered inline when the local decoder supports it.")));
      if (!in.previewText)
        d.noteBelow = PreviewNotice{QStringLiteral("magnifying_glass"),
                                    QStringLiteral("OCR text is not available for this image yet. Visual inspection "
                                                   "still works when the image can be decoded.")};
      return d;
    }
    case K::video:
      return framed(6, P::video, frame("VIDEO PREVIEW", QStringLiteral("Inline playback for captured video assets.")));
    case K::audio:
      return framed(7, P::audio,
                    frame("AUDIO PREVIEW", QStringLiteral("Inline playback for captured audio artifacts.")));
    // "SELECT 1" in a .sql file goes to the code pane, while "CREATE TEMP TABLE t (id int)" breaks
    // out to the database pane in ownFramePane. A .sql file without extracted text goes there as
    // well. Both outcomes are rule 19.
    case K::database:
      // SQL that creates no table (queries, a migration's changes) is shown as its source.
      if (t.extensionKey.toLower() == QLatin1String("sql") && in.previewText && !createsSqlTable(*in.previewText)) {
        PreviewDispatch d = pick(19, P::executedCode);
        d.givesPreviewText = true;
        d.language = QStringLiteral("sql");
        return d;
      }
      break;
    case K::email:
      // A saved message is read by its own pane: headers, text and attachments.
      if (t.extensionKey.toLower() == QLatin1String("eml")) return pick(13, P::email);
      if (hasText(in.previewText))
        return plainText(13, "EMAIL PREVIEW", "Structured text extracted from this artifact.");
      return handoff(13);
    // Markup that failed the web page test, such as a local .html file, lands here and is shown as
    // source.
    case K::code:
    case K::config:
    case K::markup:
    case K::text: {
      if (!in.previewText) return handoff(27);
      // Only the text kind can get the plain pane, and only with both flags off; code, config and
      // markup use the code pane whatever the flags say.
      if (!in.isCode && !in.isRenderable && kind == K::text)
        return plainText(27, "TEXT PREVIEW", "Plain text extracted from this artifact.");
      PreviewDispatch d = pick(27, P::executedCode);
      d.givesPreviewText = true;
      // A name several languages share (.h, .m, .pl, .v) is read by its code.
      d.language = codeLanguageOf(t.spec->language().value_or(t.extensionKey), t.extensionKey,
                                  in.previewText.value_or(QString()));
      return d;
    }
    // Leads to the ownFramePane lookup below. A kind handled neither here nor in that table ends
    // at rule 28.
    default:
      break;
  }
  if (auto own = ownFramePane(kind)) return *own;
  // A kind no rule names (`unknown`) is treated like a clip without a spec.
  if (in.previewText) return plainText(28, "CONTENT PREVIEW", "Extracted text from the captured artifact.");
  if (isLink) return webPage(28);
  return handoff(28);
}

// The notice above the pane of a file whose bytes are not what its name says.
PreviewNotice misnamedNotice(const SniffedFormat& format, const PreviewTarget& named) {
  // Three wordings. A JPEG named report.pdf gives "This file holds a JPEG image, not the PDF
  // document its name (.pdf) says."; a name that claims text, or has no extension, takes one of
  // the two below. Passing all values to one `arg` call keeps a "%1" inside an extension from
  // being replaced in turn.
  const QString& namedExtension = named.extensionKey;
  if (!previewNameClaimsText(named.source) && !namedExtension.isEmpty()) {
    return {QStringLiteral("warning"), QStringLiteral("This file holds %1, not the %2 its name (.%3) says.")
                                           .arg(format.name, previewNamedFormatWords(named.source), namedExtension)};
  }
  // Empty when there is no extension, so the sentence closes without the clause.
  const QString name = namedExtension.isEmpty() ? QString() : QStringLiteral(", though its name ends in .") + namedExtension;
  if (format == kUnknownBinaryContent)
    return {QStringLiteral("warning"),
            QStringLiteral("The encoding of this file is unknown: its bytes are binary data, not text in UTF-8, UTF-16, "
                           "UTF-32 or any older encoding Korvel reads (such as Windows-1252, Shift_JIS or KOI8-R)%1. "
                           "It is not shown as text.")
                .arg(name)};
  // A PNG named notes.txt gives "This file holds a PNG image, not text, though its name ends in
  // .txt."
  return {QStringLiteral("warning"), QStringLiteral("This file holds %1, not text%2.").arg(format.name, name)};
}

// A file whose bytes contradict its name (or a name two kinds share, or a
// name of no kind): the pane of the bytes' own kind when that pane reads any
// file by its content (pictures, PDF, sound, video, SQLite databases, keys
// and certificates) or by the format it is given (documents, spreadsheets
// and presentations), otherwise the hand-off card; the notice says what the
// bytes are and what the name claimed.
PreviewDispatch chooseByContent(const PreviewDispatchInput& in) {
  // Requires contentFormat to be set; choosePreviewPane checks that before calling.
  const SniffedFormat& format = *in.contentFormat;
  const PreviewTarget actual = previewTargetForContent(in.target, format);
  PreviewDispatch d;
  const std::optional<K> kind = actual.kind();
  // Archives, fonts and e-books are not in this list, so they go to the hand-off card even though
  // their kinds have panes of their own.
  if (kind && (*kind == K::image || *kind == K::pdf || *kind == K::audio || *kind == K::video ||
               *kind == K::officeDocument || *kind == K::spreadsheet || *kind == K::presentation ||
               *kind == K::certificate || (*kind == K::database && format.extension == QLatin1String("sqlite")))) {
    // A fresh input drops the extracted text and the code flags, which came with the misleading
    // name. As a result, a PDF or picture shown this way carries the note that OCR text is not
    // available.
    PreviewDispatchInput shown;
    shown.contentType = in.contentType;
    shown.target = actual;
    d = choosePane(shown);
    // Taken from the spec of the bytes, not of the name. This assignment must come before the
    // prepend below, or it would erase the misnamed-file notice.
    d.notices = previewRegistryNotices(actual.spec);
  } else {
    d = handoff(28);
  }
  // A name that claims no kind (none, or one no table knows) is not contradicted.
  if (in.target.spec && !previewNameSharedWithContent(in.target.source, format))
    d.notices.prepend(misnamedNotice(format, in.target));
  d.contentFormat = format;
  return d;
}

}  // namespace

// The switch has no default, so a new pane needs its own case here or it gets an empty name. The
// names cannot be derived from the enumerators: YouTubeVideoPreview and ExecutedCodePreview lack
// the "Artifact" part.
QString previewPaneName(PreviewPaneId pane) {
  switch (pane) {
    case P::youTubeVideo: return QStringLiteral("YouTubeVideoPreview");
    case P::web: return QStringLiteral("WebArtifactPreview");
    case P::externalHandoff: return QStringLiteral("ExternalHandoffArtifactPreview");
    case P::pdf: return QStringLiteral("PdfArtifactPreview");
    case P::image: return QStringLiteral("ImageArtifactPreview");
    case P::video: return QStringLiteral("VideoArtifactPreview");
    case P::audio: return QStringLiteral("AudioArtifactPreview");
    case P::notebook: return QStringLiteral("NotebookArtifactPreview");
    case P::dataTable: return QStringLiteral("DataTableArtifactPreview");
    case P::font: return QStringLiteral("FontArtifactPreview");
    case P::certificate: return QStringLiteral("CertificateArtifactPreview");
    case P::contact: return QStringLiteral("ContactArtifactPreview");
    case P::geo: return QStringLiteral("GeoArtifactPreview");
    case P::json: return QStringLiteral("JsonArtifactPreview");
    case P::markdown: return QStringLiteral("MarkdownArtifactPreview");
    case P::subtitle: return QStringLiteral("SubtitleArtifactPreview");
    case P::archive: return QStringLiteral("ArchiveArtifactPreview");
    case P::database: return QStringLiteral("DatabaseArtifactPreview");
    case P::spreadsheet: return QStringLiteral("SpreadsheetArtifactPreview");
    case P::presentation: return QStringLiteral("PresentationArtifactPreview");
    case P::officeDocument: return QStringLiteral("OfficeDocumentArtifactPreview");
    case P::log: return QStringLiteral("LogArtifactPreview");
    case P::ebook: return QStringLiteral("EbookArtifactPreview");
    case P::model3d: return QStringLiteral("Model3dArtifactPreview");
    case P::package: return QStringLiteral("PackageArtifactPreview");
    case P::executedCode: return QStringLiteral("ExecutedCodePreview");
    case P::text: return QStringLiteral("TextArtifactPreview");
    case P::email: return QStringLiteral("EmailArtifactPreview");
  }
  return QString();
}

// The two fallbacks differ: the spec is looked up from the raw payload whenever the source names
// no known kind, but the extension comes from the payload only when the source is empty.
PreviewTarget previewTargetForPayload(const QString& payload) {
  PreviewTarget t;
  t.source = clip_utils::previewSourceForPayload(payload);
  t.spec = previewSpecForPath(t.source);
  if (!t.spec) t.spec = previewSpecForPath(payload);
  t.extensionKey = t.source.isEmpty() ? extensionForPreviewPath(payload) : extensionForPreviewPath(t.source);
  return t;
}

// An http link without a spec passes, and so does one ending in .html, .htm or .xhtml if its kind
// is markup; a link to photo.png has a picture's spec and fails.
bool passesWebPageTest(const PreviewTarget& target) {
  if (!isWebSource(target.source)) return false;
  if (!target.spec) return true;
  if (target.spec->kind != K::markup) return false;
  const QString key = target.extensionKey.toLower();
  return key == QLatin1String("html") || key == QLatin1String("htm") || key == QLatin1String("xhtml");
}

// A spec with both flags gives both notices, security first; a null spec gives an empty list.
QList<PreviewNotice> previewRegistryNotices(const FilePreviewSpec* spec) {
  QList<PreviewNotice> notices;
  if (!spec) return notices;
  if (spec->securitySensitive)
    notices << PreviewNotice{QStringLiteral("security"),
                             QStringLiteral("Security-sensitive file type: Korvel will preview metadata and extracted "
                                            "text only. It will not execute this artifact.")};
  if (spec->externalPreferred)
    notices << PreviewNotice{QStringLiteral("open_in_new"),
                             QStringLiteral("External-preferred file type: this artifact is recognized, but a native "
                                            "app is the safest and most complete renderer.")};
  return notices;
}

// Keeps the real source but replaces the spec and extension with those of the bytes. The lookup
// uses a made-up name such as "file.png"; an empty extension, as programs and unknown binary data
// have, skips it and leaves the spec null.
PreviewTarget previewTargetForContent(const PreviewTarget& named, const SniffedFormat& format) {
  PreviewTarget t;
  t.source = named.source;
  t.extensionKey = format.extension;
  t.spec = format.extension.isEmpty() ? nullptr : previewSpecForPath(QStringLiteral("file.") + format.extension);
  return t;
}

// A content format overrides even the link rules' first say, because chooseByContent replaces the
// target before choosePane runs.
PreviewDispatch choosePreviewPane(const PreviewDispatchInput& input) {
  if (input.contentFormat) return chooseByContent(input);
  PreviewDispatch d = choosePane(input);
  d.notices = previewRegistryNotices(input.target.spec);
  return d;
}

// Other content types get no loading frame, so the caller must handle an empty result.
std::optional<PreviewFrame> previewLoadingFrame(const QString& contentType) {
  if (contentType != QLatin1String("filePath")) return std::nullopt;
  return frame("CONTENT PREVIEW", QStringLiteral("Loading extracted preview from local artifact..."));
}

PreviewFrame previewErrorFrame() {
  return frame("PREVIEW ERROR", QStringLiteral("An error occurred while loading the preview."));
}

}  // namespace korvel
