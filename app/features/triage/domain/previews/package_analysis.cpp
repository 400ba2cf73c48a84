/*
 * Describes a package file by its extension and, for Java archives, wheels and Debian packages, by
 * what it holds: a capped list of entries and a set of named details. loadPackage checks the path
 * and calls analyzePackage, which takes the kind from packageKindOf and then lets listZipEntries,
 * readManifest and readDebian fill in one PackageInfo. A ZIP that can't be read still leaves the
 * kind and size in place, with a message in the info. An exception that gets past those readers
 * becomes the load's error.
 */
#include "features/triage/domain/previews/package_analysis.h"

#include <QFileInfo>

#include <exception>
#include <memory>

#include "features/triage/domain/previews/archive_readers.h"
#include "features/triage/domain/previews/debian_package.h"
#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::package_preview {

namespace {

// Manifests are small; a larger one is not read.
constexpr qint64 kMaxManifestBytes = 1024 * 1024;

// Line breaks and runs of blanks become one space each. The ellipsis takes the last place, so the
// result is never longer than kMaxDetailLength.
QString shortened(QString value) {
  value = value.simplified();
  if (value.size() > kMaxDetailLength) value = value.left(kMaxDetailLength - 1) + QChar(0x2026);
  return value;
}

// Fields named more than once (a wheel's "Requires-Dist") are joined with ", ".
void addDetail(QList<QPair<QString, QString>>& details, const QString& name, const QString& value) {
  // A repeated name is looked for first, so it is joined even when the list is full; only a new
  // name past kMaxDetails is dropped. "a" and then "b" give "a, b". A value already cut stays the
  // same when more is added, since the cut falls at the same place.
  for (auto& [existing, text] : details)
    if (existing == name) {
      text = shortened(text + QStringLiteral(", ") + value);
      return;
    }
  if (details.size() < kMaxDetails) details.append({name, shortened(value)});
}

// The fields of a JAR manifest, or of a wheel's METADATA and WHEEL files (the
// wheel's long description and classifiers left out), or an error.
void readManifest(const QString& path, const QString& extension, PackageInfo& info) {
  try {
    const std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::openFile(path);
    // Gathered apart from info, so a failure halfway leaves no partial details beside the error.
    QList<QPair<QString, QString>> fields;
    if (extension == QLatin1String("whl")) {
      // "<name>-<version>.dist-info/METADATA" at the top of the archive.
      for (const char* file : {"/METADATA", "/WHEEL"}) {
        for (const ZipEntryInfo& entry : reader->entries()) {
          // Only the first slash counts: "foo-1.0.dist-info/METADATA" splits at 17 and matches,
          // while "a/foo-1.0.dist-info/METADATA" gives the folder "a" and does not.
          const qsizetype slash = entry.name.indexOf(QLatin1Char('/'));
          if (slash < 0 || !entry.name.left(slash).endsWith(QLatin1String(".dist-info")) ||
              entry.name.mid(slash) != QLatin1String(file))
            continue;
          for (const auto& [name, value] : parseManifestFields(QString::fromUtf8(reader->read(entry, kMaxManifestBytes))))
            if (name != QLatin1String("Classifier") && name != QLatin1String("Description") &&
                name != QLatin1String("Metadata-Version") && name != QLatin1String("Wheel-Version"))
              addDetail(fields, name, value);
          break;
        }
      }
      if (fields.isEmpty()) info.detailsError = QStringLiteral("The wheel has no METADATA file.");
    } else {
      const std::optional<QByteArray> manifest = reader->readNamed(QStringLiteral("META-INF/MANIFEST.MF"), kMaxManifestBytes);
      if (!manifest) {
        info.detailsError = QStringLiteral("The archive has no manifest (META-INF/MANIFEST.MF).");
        return;
      }
      for (const auto& [name, value] : parseManifestFields(QString::fromUtf8(*manifest))) addDetail(fields, name, value);
    }
    info.details = std::move(fields);
    if (!info.details.isEmpty()) info.detailsHeading = QStringLiteral("MANIFEST");
  } catch (const std::exception& error) {
    info.detailsError = QStringLiteral("The manifest could not be read: ") + QString::fromUtf8(error.what());
  }
}

void readDebian(const QString& path, PackageInfo& info) {
  // The control fields, their error and the file list are taken independently, so a package read
  // in part still shows what was found.
  DebianPackageRead read = readDebianPackage(path);
  for (const auto& [name, value] : read.control) addDetail(info.details, name, value);
  if (!info.details.isEmpty()) info.detailsHeading = QStringLiteral("CONTROL");
  if (read.errorMessage) info.detailsError = QStringLiteral("The control file could not be read: ") + *read.errorMessage;
  if (read.contents && read.contents->errorMessage) {
    info.contentsError = QStringLiteral("The installed files could not be listed: ") + *read.contents->errorMessage;
  } else if (read.contents) {
    for (const archive_preview::ArchiveFileEntry& entry : read.contents->entries) {
      if (info.contents.size() >= kMaxListedEntries) break;
      info.contents << PackageEntry{entry.name, entry.size, entry.isDirectory};
    }
    info.contentsTotal = qsizetype(read.contents->totalEntries);
    // Compared with the reader's total, so the list counts as cut whether this cap or a shorter
    // list from the reader left entries out.
    info.contentsTruncated = info.contentsTotal > info.contents.size();
  }
}

}  // namespace

// Reads "Name: value" lines up to the first empty line, so a JAR's per-entry sections and the long
// text after a wheel's headers are left out. Names may repeat; addDetail joins them.
QList<QPair<QString, QString>> parseManifestFields(const QString& text) {
  QList<QPair<QString, QString>> fields;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    QString line = raw;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) break;  // the end of the main section
    if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !fields.isEmpty()) {
      // JAR manifests wrap long values at 72 bytes: the blank is not part of the value.
      fields.last().second += line.mid(1);
      continue;
    }
    // Split at the first colon, so "a:b:c" is name "a" and value "b:c". A line with no colon, or
    // with nothing before it, is passed over.
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0) continue;
    fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return fields;
}

// The archive readers may be absent; the result then carries only a message, which readDebian
// shows as the control file's error.
DebianPackageRead readDebianPackage(const QString& path, const PreviewParseCancel* cancel) {
  const StreamArchiveReaders* readers = streamArchiveReaders();
  if (!readers) {
    DebianPackageRead read;
    read.errorMessage = QString::fromLatin1(kArchiveReadersMissing);
    return read;
  }
  return readers->readDebian(path, cancel);
}

// Unlike in a JAR manifest, a wrapped value is joined with a space: "Depends: a," and then " b"
// give "a, b". Blank lines before the first field are passed over; the first one after it ends the
// reading.
QList<QPair<QString, QString>> parseDebianControl(const QString& text) {
  QList<QPair<QString, QString>> fields;
  bool continuing = false;
  for (const QString& raw : text.split(QLatin1Char('\n'))) {
    QString line = raw;
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.trimmed().isEmpty()) {
      if (!fields.isEmpty()) break;  // one paragraph: the binary package's
      continue;
    }
    if (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) {
      // A continuation: the description's long text is left out, other fields go on.
      if (!fields.isEmpty() && continuing && fields.last().first != QLatin1String("Description"))
        fields.last().second += QLatin1Char(' ') + line.trimmed();
      continue;
    }
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // Cleared by a line that is no field, so its continuation lines are dropped and not added to
    // the field before it.
    continuing = colon > 0;
    if (colon <= 0) continue;
    fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  }
  return fields;
}

PackageKind packageKindOf(const QString& extension) {
  struct Row {
    const char* extension;
    const char* type;
    const char* platform;
    bool lists;
    bool manifest;
  };
  // Extensions are matched exactly as written here, in lower case. The two flags are for reading
  // as a ZIP: entries listed, manifest read. A deb has neither because analyzePackage reads it on
  // a branch of its own.
  static const Row kRows[] = {
      {"deb", "Debian Package", "Linux (Debian/Ubuntu)", false, false},
      {"rpm", "RPM Package", "Linux (Red Hat/Fedora)", false, false},
      {"apk", "Android Package", "Android", false, false},
      {"ipa", "iOS Package", "iOS", false, false},
      {"exe", "Windows Executable", "Windows", false, false},
      {"dll", "Windows Library", "Windows", false, false},
      {"msi", "Windows Installer", "Windows", false, false},
      {"dmg", "macOS Disk Image", "macOS", false, false},
      {"pkg", "macOS Installer", "macOS", false, false},
      {"app", "macOS Application Bundle", "macOS", false, false},
      {"jar", "Java Archive", "JVM", true, true},
      {"war", "Web Application Archive", "JVM", true, true},
      // A wheel is a ZIP of the package's files: listed like a Java archive.
      {"whl", "Python Wheel", "Python", true, true},
      {"cab", "Microsoft Cabinet", "Windows", false, false},
  };
  for (const Row& row : kRows)
    if (extension == QLatin1String(row.extension))
      return {QString::fromLatin1(row.type), QString::fromLatin1(row.platform), row.lists, row.manifest};
  return {QStringLiteral("Package"), QStringLiteral("Unknown"), false, false};
}

PackageEntries listZipEntries(const QString& path) {
  PackageEntries entries;
  try {
    const std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::openFile(path);
    // Counts every entry, while the list stops at kMaxListedEntries; the caller tells from the
    // difference that it was cut.
    entries.total = reader->entries().size();
    for (const ZipEntryInfo& entry : reader->entries()) {
      if (entries.listed.size() >= kMaxListedEntries) break;
      entries.listed << PackageEntry{entry.name, entry.size, entry.isDirectory};
    }
  } catch (const std::exception&) {
    // Nothing is reported from here: for the kinds that are listed, readManifest opens the same
    // file and puts the reason in detailsError.
    return {};  // a damaged archive only goes without its contents
  }
  return entries;
}

PackageInfo analyzePackage(const QString& path, const QString& extension, std::optional<qint64> length) {
  const PackageKind kind = packageKindOf(extension);
  PackageInfo info{kind.packageType, kind.platform, length, {}, false, 0, {}, {}, {}, {}};
  // No length means a folder: nothing in it is opened, whatever its extension says.
  if (kind.listsEntries && length) {
    PackageEntries entries = listZipEntries(path);
    info.contents = std::move(entries.listed);
    info.contentsTotal = entries.total;
    info.contentsTruncated = entries.total > info.contents.size();
  }
  if (kind.readsManifest && length) readManifest(path, extension, info);
  if (extension == QLatin1String("deb") && length) readDebian(path, info);
  return info;
}

// Each unit is 1024 of the one below, with one decimal from KB up: 1023 gives "1023 B" and 1536
// gives "1.5 KB".
QString formatPackageSize(qint64 bytes) {
  constexpr qint64 kKiB = 1024, kMiB = kKiB * 1024, kGiB = kMiB * 1024;
  if (bytes < kKiB) return QString::number(bytes) + QStringLiteral(" B");
  if (bytes < kMiB) return QString::number(double(bytes) / double(kKiB), 'f', 1) + QStringLiteral(" KB");
  if (bytes < kGiB) return QString::number(double(bytes) / double(kMiB), 'f', 1) + QStringLiteral(" MB");
  return QString::number(double(bytes) / double(kGiB), 'f', 1) + QStringLiteral(" GB");
}

PackageLoad loadPackage(const QString& path) {
  const QFileInfo file(path);
  if (path.isEmpty() || !file.exists()) return {std::nullopt, QStringLiteral("File not found.")};
  // An application bundle is a folder: it has a kind and a platform but no file length.
  if (file.isDir()) {
    // Trailing slashes are taken off so that the extension is looked for in "Foo.app", not in
    // "Foo.app/"; a lone "/" is kept.
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return {analyzePackage(path, previewFileExtension(folder), std::nullopt), std::nullopt};
  }
  const QString extension = previewFileExtension(path);
  try {
    // Failures while reading a ZIP are already caught further down; what can still arrive here
    // comes from the size or from readDebian.
    return {analyzePackage(path, extension, previewFileSize(path)), std::nullopt};
  } catch (const std::exception& error) {
    return {std::nullopt, QStringLiteral("Failed to load package info: ") + QString::fromUtf8(error.what())};
  }
}

}  // namespace korvel::package_preview
