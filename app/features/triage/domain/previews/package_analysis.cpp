#include "features/triage/domain/previews/package_analysis.h"

#include <QFileInfo>

#include <exception>
#include <memory>

#include "features/triage/domain/previews/preview_file_extension.h"
#include "features/triage/domain/previews/preview_file_reading.h"
#include "features/triage/domain/previews/zip_entry_reader.h"

namespace korvel::package_preview {

PackageKind packageKindOf(const QString& extension) {
  struct Row {
    const char* extension;
    const char* type;
    const char* platform;
    bool lists;
  };
  static const Row kRows[] = {
      {"deb", "Debian Package", "Linux (Debian/Ubuntu)", false},
      {"rpm", "RPM Package", "Linux (Red Hat/Fedora)", false},
      {"apk", "Android Package", "Android", false},
      {"ipa", "iOS Package", "iOS", false},
      {"exe", "Windows Executable", "Windows", false},
      {"dll", "Windows Library", "Windows", false},
      {"msi", "Windows Installer", "Windows", false},
      {"dmg", "macOS Disk Image", "macOS", false},
      {"pkg", "macOS Installer", "macOS", false},
      {"app", "macOS Application Bundle", "macOS", false},
      {"jar", "Java Archive", "JVM", true},
      {"war", "Web Application Archive", "JVM", true},
      // A wheel is a ZIP of the package's files: listed like a Java archive.
      {"whl", "Python Wheel", "Python", true},
      {"cab", "Microsoft Cabinet", "Windows", false},
  };
  for (const Row& row : kRows)
    if (extension == QLatin1String(row.extension))
      return {QString::fromLatin1(row.type), QString::fromLatin1(row.platform), row.lists};
  return {QStringLiteral("Package"), QStringLiteral("Unknown"), false};
}

PackageEntries listZipEntries(const QString& path) {
  PackageEntries entries;
  try {
    const std::unique_ptr<ZipEntryReader> reader = ZipEntryReader::openFile(path);
    entries.total = reader->entries().size();
    for (const ZipEntryInfo& entry : reader->entries()) {
      if (entries.listed.size() >= kMaxListedEntries) break;
      entries.listed << PackageEntry{entry.name, entry.size, entry.isDirectory};
    }
  } catch (const std::exception&) {
    return {};  // a damaged archive only goes without its contents
  }
  return entries;
}

PackageInfo analyzePackage(const QString& path, const QString& extension, std::optional<qint64> length) {
  const PackageKind kind = packageKindOf(extension);
  PackageInfo info{kind.packageType, kind.platform, length, {}, false, 0};
  if (kind.listsEntries && length) {
    PackageEntries entries = listZipEntries(path);
    info.contents = std::move(entries.listed);
    info.contentsTotal = entries.total;
    info.contentsTruncated = entries.total > info.contents.size();
  }
  return info;
}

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
    QString folder = path;
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    return {analyzePackage(path, previewFileExtension(folder), std::nullopt), std::nullopt};
  }
  const QString extension = previewFileExtension(path);
  try {
    return {analyzePackage(path, extension, previewFileSize(path)), std::nullopt};
  } catch (const std::exception& error) {
    return {std::nullopt, QStringLiteral("Failed to load package info: ") + QString::fromUtf8(error.what())};
  }
}

}  // namespace korvel::package_preview
