#pragma once

// What the package pane tells of an installer, package, executable or
// library file: its kind and platform by the extension alone, its size, and
// for Java archives (JAR, WAR) the first entries of their ZIP directory,
// read from the file. Nothing is run, opened or unpacked. Blocking: call
// from a worker thread.

#include <QList>
#include <QString>

#include <optional>

namespace korvel::package_preview {

// Entries of a Java archive listed at most.
inline constexpr int kMaxListedEntries = 100;

struct PackageEntry {
  QString name;  // the path as the archive stores it
  qint64 size = 0;
  bool isDirectory = false;
};

struct PackageInfo {
  QString packageType;
  QString platform;
  std::optional<qint64> fileSize;  // none for a folder (an application bundle)
  QList<PackageEntry> contents;    // JAR and WAR only, at most kMaxListedEntries
  bool contentsTruncated = false;  // the archive holds more entries than are listed
  qsizetype contentsTotal = 0;     // every entry of the archive, listed or not
};

struct PackageLoad {
  std::optional<PackageInfo> info;
  std::optional<QString> errorMessage;
};

// The kind and platform of a lower-cased extension (and whether its entries are listed).
struct PackageKind {
  QString packageType;
  QString platform;
  bool listsEntries = false;
};
PackageKind packageKindOf(const QString& extension);

struct PackageEntries {
  QList<PackageEntry> listed;  // the first kMaxListedEntries
  qsizetype total = 0;
};

// The first kMaxListedEntries entries of the ZIP archive at `path` and the
// count of all; none when it cannot be read or is no ZIP archive.
PackageEntries listZipEntries(const QString& path);

// The info of the file at `path` with its extension and length.
PackageInfo analyzePackage(const QString& path, const QString& extension, std::optional<qint64> length);

// "512 B", "1.5 KB", "1024.0 MB", "1.0 GB": GB is the largest unit.
QString formatPackageSize(qint64 bytes);

// The whole load of the pane for the file (or bundle folder) at `path`.
PackageLoad loadPackage(const QString& path);

}  // namespace korvel::package_preview
