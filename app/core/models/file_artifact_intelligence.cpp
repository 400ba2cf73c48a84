#include "core/models/file_artifact_intelligence.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <sys/stat.h>

#include "core/database/korvel_tables.g.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/iso_time.h"
#include "core/utils/key_file_content.h"
#include "core/utils/pem_contents.h"
#include "core/utils/preview_registry.h"
#include "core/utils/script_interpreter.h"
#include "core/utils/visible_file_name.h"

namespace korvel {
namespace {


bool isInstaller(const QString& path) { return kInstallerExtensions().contains(fileExtensionFromPath(path)); }

// The installer table also holds disk images and shared libraries, which are
// handled like installers (a report, no subject) but are none: their tag is
// their subtype's.
bool isTaggedInstaller(const QString& path) {
  if (!isInstaller(path)) return false;
  const FilePreviewSpec* spec = previewSpecForPath(path);
  if (spec && spec->kind == PreviewKind::diskImage) return false;
  static const QSet<QString> libraries = {"dll", "so", "dylib"};
  return !libraries.contains(fileExtensionFromPath(path));
}

// The first 64 KiB of a regular file; empty when it is none or cannot be read.
QByteArray headOfRegularFile(const QString& localPath, const struct stat& info) {
  if (!S_ISREG(info.st_mode)) return {};
  QFile file(localPath);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  return file.read(64 * 1024);
}

// A key or certificate file by what it holds (`head`, its first bytes): a
// file of keys alone is no certificate. Certificates, chains, signing
// requests, revocation lists and bundles (PKCS #7, PKCS #12) are
// certificates; a file the tag cannot read stays one too.
QString certificateTag(const QByteArray& head, const QString& extension) {
  const QString certificate = QStringLiteral("#SecurityCertificate");
  if (extension == QLatin1String("p12") || extension == QLatin1String("pfx")) return certificate;
  if (keyFileContent(head) == KeyFileContent::sshPublicKey) return QStringLiteral("#PublicKey");
  bool privateKey = false;
  bool publicKey = false;
  for (const QString& label : pemBlockLabels(head)) {
    if (label.endsWith(QLatin1String("PRIVATE KEY")) || label.endsWith(QLatin1String("PRIVATE KEY BLOCK")))
      privateKey = true;
    else if (label.endsWith(QLatin1String("PUBLIC KEY")) || label.endsWith(QLatin1String("PUBLIC KEY BLOCK")))
      publicKey = true;
    else if (!label.endsWith(QLatin1String("PARAMETERS")))
      return certificate;
  }
  if (privateKey) return QStringLiteral("#PrivateKey");
  if (publicKey) return QStringLiteral("#PublicKey");
  return certificate;
}

// What a file's first bytes add to its name. Where the name does not say
// (keyFileNameLeavesKindToContent), they may make it a key or certificate
// file, or a script by its "#!" line. A key or certificate file keeps them:
// its tag and kind are read from them, once.
struct ContentLook {
  QString subtype;  // the name's subtype, or the one the bytes give
  QByteArray head;  // a key or certificate file's first bytes
};

ContentLook lookAtContent(const QString& localPath, const QString& named, const struct stat* info) {
  ContentLook look{named, {}};
  const bool certificate = named == QLatin1String("file_certificate");
  if (!info || (!certificate && !keyFileNameLeavesKindToContent(localPath))) return look;
  QByteArray head = headOfRegularFile(localPath, *info);
  if (certificate || keyFileContent(head) != KeyFileContent::none) {
    look.subtype = QStringLiteral("file_certificate");
    look.head = std::move(head);
  } else if (named == QLatin1String("file_unknown") && scriptInterpreter(head)) {
    look.subtype = QStringLiteral("file_code");
  }
  return look;
}

// A 3-D model routes with the media files but is no picture, sound or film.
bool isThreeDimensionalModel(const QString& path) {
  const FilePreviewSpec* spec = previewSpecForPath(path);
  return spec && spec->kind == PreviewKind::model3d;
}

QString tagForSubtype(const QString& subtype) {
  static const QHash<QString, QString> tags = {
      {"file_archive", "#Archive"},
      {"file_doc", "#Document"},
      {"file_code", "#SourceCode"},
      {"file_data", "#DataFile"},
      {"file_text", "#TextFile"},
      {"file_email", "#EmailArtifact"},
      {"file_ebook", "#Ebook"},
      {"file_media", "#MediaAsset"},
      {"file_font", "#FontAsset"},
      {"file_certificate", "#SecurityCertificate"},
      {"file_contact", "#StructuredData"},
      {"file_notebook", "#NotebookFile"},
      {"file_markdown", "#MarkdownDocument"},
      {"file_json", "#DataFile"},
      {"file_subtitle", "#SubtitleFile"},
      {"file_spreadsheet", "#Spreadsheet"},
      {"file_sql", "#DatabaseQuery"},
  };
  return tags.value(subtype, QStringLiteral("#FileArtifact"));
}

// The database kind holds query scripts and the databases themselves.
QString databaseKindLabel(const QString& extension) {
  static const QHash<QString, QString> labels = {
      {"sql", "SQL query file"},          {"sqlite", "SQLite database"}, {"sqlite3", "SQLite database"},
      {"db", "database file"},            {"parquet", "Parquet data file"}, {"orc", "ORC data file"},
      {"avro", "Avro data file"},
  };
  return labels.value(extension.toLower(), QStringLiteral("database file"));
}

// Packages, disk images and programs share the installer tag; their names
// say what each is.
QString installerKindLabel(const QString& extension) {
  const FilePreviewSpec* spec = previewSpecForPath(QStringLiteral("file.") + extension);
  const PreviewKind kind = spec ? spec->kind : PreviewKind::package;
  if (kind == PreviewKind::diskImage) return QStringLiteral("disk image");
  static const QSet<QString> installers = {"deb", "rpm", "pkg", "apk", "ipa", "msi"};
  if (installers.contains(extension)) return QStringLiteral("installer package");
  if (kind == PreviewKind::package) return QStringLiteral("software package");
  static const QSet<QString> libraries = {"dll", "so", "dylib"};
  return libraries.contains(extension) ? QStringLiteral("shared library") : QStringLiteral("program");
}

// A key or certificate file by what it holds (`head`, its first bytes): a
// PEM file by its blocks' labels (a private key is no certificate), a PKCS
// #12 file as the bundle it is.
QString certificateKindLabel(const QByteArray& head, const QString& extension) {
  if (extension == QLatin1String("p12") || extension == QLatin1String("pfx"))
    return QStringLiteral("certificate and key bundle (PKCS #12)");
  if (keyFileContent(head) == KeyFileContent::sshPublicKey) return QStringLiteral("SSH public key");
  const int certificates = int(head.count("-----BEGIN CERTIFICATE-----"));
  if (const std::optional<QString> words = pemContentWords(pemBlockLabels(head), certificates))
    return *words == QLatin1String("certificate") ? QStringLiteral("security certificate") : *words;
  return QStringLiteral("security certificate");
}

QString artifactKindLabel(const QString& contentType, const QString& extension, const QString& subtype) {
  if (contentType == kImagePath) return QStringLiteral("image asset");
  if (contentType == kVideoPath) return QStringLiteral("video asset");
  if (kInstallerExtensions().contains(extension)) return installerKindLabel(extension);
  if (subtype == QLatin1String("file_sql")) return databaseKindLabel(extension);
  static const QHash<QString, QString> labels = {
      {"file_archive", "archive"},
      {"file_doc", "document"},
      {"file_code", "source code file"},
      {"file_data", "data file"},
      {"file_text", "text file"},
      {"file_email", "email artifact"},
      {"file_ebook", "ebook"},
      {"file_media", "media file"},
      {"file_font", "font file"},
      {"file_certificate", "security certificate"},
      {"file_contact", "structured data file"},
      {"file_notebook", "interactive notebook"},
      {"file_markdown", "markdown document"},
      {"file_json", "JSON data file"},
      {"file_subtitle", "subtitle track"},
      {"file_spreadsheet", "spreadsheet document"},
  };
  return labels.value(subtype, QStringLiteral("file artifact"));
}

// At least four distinct words that are not the vocabulary of a report.
bool hasSubjectTextEvidence(const QString& text) {
  static const QRegularExpression word(QStringLiteral("[\\p{L}][\\p{L}\\p{N}_'-]{2,}"),
                                       QRegularExpression::UseUnicodePropertiesOption);
  static const QSet<QString> reportWords = {
      "kind", "local",    "remote",   "file",     "asset",      "image",   "video", "media",   "archive",
      "document", "name", "format",   "size",     "modified",   "location", "duration", "dimensions", "content",
      "type", "length",   "source",   "path",     "url",        "routing", "tag",   "subtype"};
  QSet<QString> words;
  auto it = word.globalMatch(text.toLower());
  while (it.hasNext()) {
    const QString w = it.next().captured(0);
    if (reportWords.contains(w)) continue;
    words.insert(w);
    if (words.size() >= 4) return true;
  }
  return false;
}

}  // namespace

std::optional<QString> deterministicArtifactTag(const QString& contentType, const QString& path) {
  if (contentType == kImagePath) return QStringLiteral("#ImageAsset");
  if (contentType == kVideoPath) return QStringLiteral("#VideoAsset");
  if (contentType != kFilePath) return std::nullopt;
  if (isTaggedInstaller(path)) return QStringLiteral("#Installer");
  const QString localPath = normalizeLocalArtifactPath(path);
  struct stat info {};
  const bool found = ::stat(QFile::encodeName(localPath).constData(), &info) == 0;
  const ContentLook look = lookAtContent(localPath, resolveFileSubtype(path), found ? &info : nullptr);
  if (look.subtype == QLatin1String("file_certificate"))
    return certificateTag(look.head, fileExtensionFromPath(fileNameFromArtifactPath(localPath)));
  return tagForSubtype(look.subtype);
}

std::optional<QString> deterministicArtifactTagForClip(const ClipEvent& clip) {
  return deterministicArtifactTag(clip.contentType, clip.payload);
}

bool shouldRunSubjectTaxonomyForClip(const ClipEvent& clip, const QString& text) {
  return shouldRunSubjectTaxonomyForClip(clip.contentType, clip.payload, text);
}

bool shouldUseMetadataOnlyForArtifact(const QString& contentType, const QString& path, const QString& subtype) {
  if (contentType == kImagePath) return false;
  if (contentType == kVideoPath) return true;
  if (contentType != kFilePath) return false;
  if (isInstaller(path)) return true;
  if (subtype == QLatin1String("file_media")) return true;
  if (subtype == QLatin1String("file_archive")) {
    // An archive whose size cannot be read counts as small.
    const QFileInfo info(normalizeLocalArtifactPath(path));
    return info.isFile() && info.size() >= kMetadataOnlyArchiveBytes;
  }
  return false;
}

bool shouldRunSubjectTaxonomyForClip(const QString& contentType, const QString& payload, const QString& text) {
  if (!isFileBackedContentType(contentType)) return true;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return false;
  if (contentType == kFilePath) {
    if (isInstaller(payload)) return false;
    static const QSet<QString> opaque = {"file_archive", "file_media", "file_font", "file_certificate", "file_unknown"};
    const QString subtype = resolveFileSubtype(payload);
    // A script whose name does not say is read like named code: its text
    // starts with the "#!" line that makes it one.
    const bool script = subtype == QLatin1String("file_unknown") && scriptInterpreter(trimmed.left(300).toUtf8());
    if (opaque.contains(subtype) && !script) return false;
  }
  if (looksLikeKorvelArtifactMetadata(trimmed)) return false;
  return hasSubjectTextEvidence(trimmed);
}

bool looksLikeKorvelArtifactMetadata(const QString& text) {
  const QString lower = text.toLower();
  const bool kindMarker = lower.contains(QLatin1String("kind: local ")) ||
                          lower.contains(QLatin1String("kind: remote ")) ||
                          lower.contains(QLatin1String("kind: file "));
  if (!kindMarker || !lower.contains(QLatin1String("name:"))) return false;
  return lower.contains(QLatin1String("format:")) || lower.contains(QLatin1String("size:")) ||
         lower.contains(QLatin1String("location:")) || lower.contains(QLatin1String("url:"));
}

std::optional<FileArtifactSnapshot> buildLocalArtifactSnapshot(const QString& contentType, const QString& path) {
  const QString localPath = normalizeLocalArtifactPath(path);
  struct stat st {};
  if (localPath.isEmpty() || ::stat(QFile::encodeName(localPath).constData(), &st) != 0) return std::nullopt;

  const QString name = fileNameFromArtifactPath(localPath);
  const QString extension = fileExtensionFromPath(name);
  const bool file = contentType == kFilePath;
  const ContentLook look = lookAtContent(localPath, resolveFileSubtype(path), file ? &st : nullptr);
  const QString& subtype = look.subtype;
  const QByteArray& head = look.head;
  const bool certificate = file && subtype == QLatin1String("file_certificate");
  std::optional<QString> tag;
  if (!file) tag = deterministicArtifactTag(contentType, path);
  else if (isTaggedInstaller(path)) tag = QStringLiteral("#Installer");
  else tag = certificate ? certificateTag(head, extension) : tagForSubtype(subtype);
  QString label = contentType == kFilePath && isThreeDimensionalModel(path)
                      ? QStringLiteral("3-D model")
                      : artifactKindLabel(contentType, extension, subtype);
  if (certificate) label = certificateKindLabel(head, extension);
  const QString size = formatArtifactBytes(std::int64_t(st.st_size));

  QStringList lines;
  lines << QStringLiteral("Kind: File ") + label;
  // The report is read by people: the name shows its hidden characters.
  const QString shownName = visibleFileName(name);
  lines << QStringLiteral("Name: ") + shownName;
  if (!extension.isEmpty()) lines << QStringLiteral("Format: ") + extension.toUpper();
  lines << QStringLiteral("Subtype: ") + subtype;
  if (tag) lines << QStringLiteral("Routing Tag: ") + *tag;
  lines << QStringLiteral("Size: ") + size;
  const SystemTime modified(std::chrono::microseconds(qint64(st.st_mtim.tv_sec) * 1'000'000 + st.st_mtim.tv_nsec / 1000));
  lines << QStringLiteral("Modified: ") + formatIsoLocal(modified);
  lines << QStringLiteral("Location: ") + visibleFileName(QFileInfo(localPath).absoluteFilePath());

  QString summary = QStringLiteral("Local ") + label + ' ' + shownName + QStringLiteral(", ") + size;
  if (!extension.isEmpty()) summary += QStringLiteral(" (") + extension.toUpper() + ')';
  summary += '.';
  return FileArtifactSnapshot{lines.join('\n'), summary};
}

QString formatArtifactBytes(std::int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  double value = double(bytes);
  int unit = -1;
  while (value >= 1024 && unit < 3) {
    value /= 1024;
    ++unit;
  }
  const QString number = value < 100 ? QString::number(value, 'f', 1) : QString::number(value, 'f', 0);
  return number + ' ' + QLatin1String(units[unit]);
}

}  // namespace korvel
