/*
 * Maps a path to a subtype string, supplies the extension sets behind that, and extracts plain
 * paths, file names and extensions from paths or file URLs. The sets are function-local statics,
 * filled from the preview registry on first call and then shared by reference. Subtype lookup asks
 * the registry first and only then tries compound suffixes, known names and the sets in a fixed
 * order. Extension lookup builds on file name lookup, which builds on path normalising, so a
 * change to the normalising reaches both.
 */
#include "core/utils/file_type_utils.h"

#include <QUrl>

#include "core/utils/byte_exact_text.h"
#include "core/utils/native_paths.h"
#include "core/utils/preview_registry.h"

namespace korvel {
namespace {

QSet<QString> setOf(const QStringList& keys) { return QSet<QString>(keys.begin(), keys.end()); }

QSet<QString> kinds(std::initializer_list<PreviewKind> list) { return setOf(previewExtensionsForKinds(QList(list))); }

QString percentDecoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

QString withoutFileScheme(const QString& text) {
  QString rest = text;
  if (rest.startsWith(QLatin1String("file://"))) rest.remove(0, 7);
  return percentDecoded(rest);
}

// Holds the function that returns a set, not the set itself, so a set is built only when a lookup
// reaches its row.
struct SubtypeTable {
  const QSet<QString>& (*extensions)();
  const char* subtype;
};

}  // namespace

// clang-format off
const QSet<QString>& kImageExtensions() { static const auto s = kinds({PreviewKind::image, PreviewKind::vectorDesign}); return s; }
const QSet<QString>& kVideoExtensions() {
  // The two added extensions count as video in this set whatever kind the registry gives them.
  // resolveFileSubtype still follows the registry when it knows the path.
  static const auto s = [] { auto v = kinds({PreviewKind::video}); v << QStringLiteral("ts") << QStringLiteral("mts"); return v; }();
  return s;
}
const QSet<QString>& kAudioExtensions() { static const auto s = kinds({PreviewKind::audio}); return s; }
const QSet<QString>& kMediaExtensions() {
  // QSet's + makes a union, so an extension found in several of the sets is held once.
  static const auto s = kImageExtensions() + kVideoExtensions() + kAudioExtensions();
  return s;
}
const QSet<QString>& kContactExtensions() { static const auto s = kinds({PreviewKind::contact, PreviewKind::calendar, PreviewKind::geo}); return s; }
const QSet<QString>& kCertificateExtensions() { static const auto s = kinds({PreviewKind::certificate}); return s; }
const QSet<QString>& kFontExtensions() { static const auto s = kinds({PreviewKind::font}); return s; }
const QSet<QString>& kEbookExtensions() { static const auto s = kinds({PreviewKind::ebook}); return s; }
const QSet<QString>& kEmailExtensions() { static const auto s = kinds({PreviewKind::email}); return s; }
const QSet<QString>& kArchiveExtensions() { static const auto s = kinds({PreviewKind::archive}); return s; }
const QSet<QString>& kDataExtensions() {
  // Overlaps the SQL set through the database kind and contains the same kinds as the installer
  // set. Code that walks several sets must therefore choose its order with care.
  static const auto s = kinds({PreviewKind::table, PreviewKind::database, PreviewKind::log, PreviewKind::technical,
                               PreviewKind::binary, PreviewKind::diskImage, PreviewKind::executable, PreviewKind::package});
  return s;
}
const QSet<QString>& kDocExtensions() {
  // Spreadsheets are included here and also have a set of their own.
  static const auto s = kinds({PreviewKind::pdf, PreviewKind::officeDocument, PreviewKind::spreadsheet, PreviewKind::presentation});
  return s;
}
const QSet<QString>& kCodeExtensions() {
  // Notebooks are included, so each notebook extension is in this set and in kNotebookExtensions.
  static const auto s = kinds({PreviewKind::code, PreviewKind::config, PreviewKind::markup, PreviewKind::notebook});
  return s;
}
const QSet<QString>& kNotebookExtensions() { static const auto s = kinds({PreviewKind::notebook}); return s; }
const QSet<QString>& kTextExtensions() { static const auto s = kinds({PreviewKind::text}); return s; }
const QSet<QString>& kSpreadsheetExtensions() { static const auto s = kinds({PreviewKind::spreadsheet}); return s; }
const QSet<QString>& kSqlExtensions() {
  static const auto s = [] { auto v = kinds({PreviewKind::database}); v << QStringLiteral("sql"); return v; }();
  return s;
}
const QSet<QString>& kSubtitleExtensions() { static const auto s = kinds({PreviewKind::subtitle}); return s; }
const QSet<QString>& kJsonExtensions() { static const auto s = kinds({PreviewKind::json}); return s; }
const QSet<QString>& kMarkdownExtensions() { static const auto s = kinds({PreviewKind::markdown}); return s; }
const QSet<QString>& kInstallerExtensions() {
  static const auto s = kinds({PreviewKind::package, PreviewKind::diskImage, PreviewKind::executable});
  return s;
}
const QStringList& kCompoundArchiveExtensions() {
  static const QStringList s = previewCompoundSuffixesForKind(PreviewKind::archive);
  return s;
}
// clang-format on

QString resolveFileSubtype(const QString& path) {
  // A path the registry knows is settled by its kind alone, and the tables further down are not
  // consulted.
  if (const FilePreviewSpec* spec = previewSpecForPath(path)) {
    // There is no default case: a new kind without a case here would leave the switch and go on to
    // the fallback.
    switch (spec->kind) {
      case PreviewKind::pdf:
      case PreviewKind::presentation:
      case PreviewKind::officeDocument: return QStringLiteral("file_doc");
      case PreviewKind::image:
      case PreviewKind::vectorDesign:
      case PreviewKind::video:
      case PreviewKind::audio:
      // 3D models are routed as media although kMediaExtensions does not ask for that kind.
      case PreviewKind::model3d: return QStringLiteral("file_media");
      case PreviewKind::notebook: return QStringLiteral("file_notebook");
      case PreviewKind::table:
      case PreviewKind::diskImage:
      case PreviewKind::log:
      case PreviewKind::package:
      case PreviewKind::executable:
      case PreviewKind::technical:
      case PreviewKind::binary: return QStringLiteral("file_data");
      case PreviewKind::font: return QStringLiteral("file_font");
      case PreviewKind::certificate: return QStringLiteral("file_certificate");
      case PreviewKind::contact:
      case PreviewKind::calendar:
      case PreviewKind::geo: return QStringLiteral("file_contact");
      case PreviewKind::email: return QStringLiteral("file_email");
      case PreviewKind::json: return QStringLiteral("file_json");
      case PreviewKind::markdown: return QStringLiteral("file_markdown");
      case PreviewKind::subtitle: return QStringLiteral("file_subtitle");
      case PreviewKind::archive: return QStringLiteral("file_archive");
      case PreviewKind::database: return QStringLiteral("file_sql");
      case PreviewKind::spreadsheet: return QStringLiteral("file_spreadsheet");
      case PreviewKind::ebook: return QStringLiteral("file_ebook");
      case PreviewKind::code:
      case PreviewKind::config:
      case PreviewKind::markup: return QStringLiteral("file_code");
      case PreviewKind::text: return QStringLiteral("file_text");
      // A spec of this kind ends the lookup at once, without trying the fallback.
      case PreviewKind::unknown: return QStringLiteral("file_unknown");
    }
  }

  // The registry does not know it: fall back on the derived tables.
  const QString lowered = normalizedPreviewPath(path).toLower();
  // Tested before the split at the last dot, which would see only "gz" in "a.tar.gz".
  for (const QString& suffix : kCompoundArchiveExtensions()) {
    if (lowered.endsWith(suffix)) return QStringLiteral("file_archive");
  }
  // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole text is the name.
  const QString base = lowered.mid(lowered.lastIndexOf(QLatin1Char('/')) + 1);
  // Entries must be lower case, because they are compared with the lowered name.
  static const QSet<QString> dotFiles = {
      ".gitignore", ".gitattributes", ".gitmodules", ".dockerignore", ".editorconfig",
      ".eslintrc",  ".prettierrc",    ".babelrc",    ".env",          ".env.local",
      ".env.development", ".env.production", ".htaccess", ".npmrc", ".yarnrc"};
  // Must come before the extension lookup, which would take ".gitignore" for a file with the
  // extension "gitignore".
  if (dotFiles.contains(base)) return QStringLiteral("file_code");
  // Names without a usable extension are decided here, so the code below can rely on a dot with
  // text after it.
  if (!base.contains(QLatin1Char('.')) || base.endsWith(QLatin1Char('.'))) {
    static const QSet<QString> specialNames = {"makefile", "dockerfile", "vagrantfile", "rakefile",
                                               "gemfile",  "procfile",   "justfile",    "cmakelists.txt"};
    return specialNames.contains(base) ? QStringLiteral("file_code") : QStringLiteral("file_unknown");
  }
  const QString extension = base.mid(base.lastIndexOf(QLatin1Char('.')) + 1);
  // The first matching row wins and the sets overlap, so the order carries meaning: SQL comes
  // before data, spreadsheets before documents, and notebooks before code. With code first, a
  // notebook extension that reaches this table would come out as "file_code".
  static const SubtypeTable order[] = {
      {kMarkdownExtensions, "file_markdown"},     {kJsonExtensions, "file_json"},
      {kSubtitleExtensions, "file_subtitle"},     {kSqlExtensions, "file_sql"},
      {kSpreadsheetExtensions, "file_spreadsheet"}, {kTextExtensions, "file_text"},
      {kNotebookExtensions, "file_notebook"},     {kCodeExtensions, "file_code"},
      {kDocExtensions, "file_doc"},               {kDataExtensions, "file_data"},
      {kArchiveExtensions, "file_archive"},       {kInstallerExtensions, "file_data"},
      {kEmailExtensions, "file_email"},           {kEbookExtensions, "file_ebook"},
      {kFontExtensions, "file_font"},             {kCertificateExtensions, "file_certificate"},
      {kContactExtensions, "file_contact"},       {kMediaExtensions, "file_media"},
  };
  for (const auto& table : order) {
    if (table.extensions().contains(extension)) return QString::fromLatin1(table.subtype);
  }
  return QStringLiteral("file_unknown");
}

QString normalizeLocalArtifactPath(const QString& path) {
  // A file whose name begins or ends with white space (a line break
  // included) is named by the path as it stands.
  const bool spaceAtEnds = !path.isEmpty() && (path.front().isSpace() || path.back().isSpace());
  // The disk is asked only about absolute paths with white space at an end. If no such file
  // exists, the white space is taken as stray and trimmed below.
  if (spaceAtEnds && path.startsWith(QLatin1Char('/')) && nativePathExists(path)) return path;
  const QString trimmed = path.trimmed();
  if (!trimmed.startsWith(QLatin1String("file://"))) return trimmed;
  if (const std::optional<QString> local = localPathOfFileUri(bytesOfText(trimmed))) return *local;
  const QUrl uri(trimmed, QUrl::TolerantMode);
  if (uri.isValid()) {
    const QString local = uri.toLocalFile();
    if (!local.isEmpty()) return local;
  }
  return withoutFileScheme(trimmed);
}

QString fileNameFromArtifactPath(const QString& path) {
  QString normalized = normalizeLocalArtifactPath(path);
  // Backslashes are replaced in a copy, so "C:\docs\a.txt" gives "a.txt" while `normalized` stays
  // as it was for the return below.
  const QStringList parts = QString(normalized).replace(QLatin1Char('\\'), QLatin1Char('/'))
                                .split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // Reached for an empty path or one made only of separators: "/" gives back "/".
  if (parts.isEmpty()) return normalized;
  return percentDecoded(parts.constLast());
}

QString fileExtensionFromPath(const QString& path) {
  const QString name = fileNameFromArtifactPath(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // Only the last dot counts, and a leading one counts as well: "a.tar.gz" gives "gz" and ".env"
  // gives "env".
  if (dot < 0 || dot == name.size() - 1) return QString();
  return name.mid(dot + 1).toLower();
}

// The comparison is exact, including case; another spelling is treated as not backed by a file.
bool isFileBackedContentType(const QString& contentType) {
  return contentType == QLatin1String("filePath") || contentType == QLatin1String("imagePath") ||
         contentType == QLatin1String("videoPath");
}

}  // namespace korvel
