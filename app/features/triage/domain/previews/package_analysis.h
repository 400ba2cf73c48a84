#pragma once

// What the package pane tells of an installer, package, executable or
// library file: its kind and platform by the extension alone, its size; for
// Java archives (JAR, WAR, EAR) and Python wheels the first entries of their
// ZIP directory and the main fields of their manifest (META-INF/MANIFEST.MF;
// a wheel's METADATA and WHEEL); for Debian packages the fields of their
// control file (name, version …) and the files they install. Nothing is
// run or unpacked. Blocking: call from a worker thread.

#include <QList>
#include <QPair>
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
  // What the package says of itself: a Debian package's control fields, a
  // Java archive's or wheel's manifest fields, in their order.
  QList<QPair<QString, QString>> details;
  QString detailsHeading;               // "CONTROL" or "MANIFEST"; empty without details
  std::optional<QString> detailsError;  // why they could not be read
  std::optional<QString> contentsError;  // why the installed files could not be listed
};

// Manifest fields shown at most, and the characters of one value.
inline constexpr int kMaxDetails = 16;
inline constexpr int kMaxDetailLength = 300;

// The fields of a manifest's text ("Name: value" lines, values continued on
// lines that start with a blank, up to the first empty line), in order.
QList<QPair<QString, QString>> parseManifestFields(const QString& text);

struct PackageLoad {
  std::optional<PackageInfo> info;
  std::optional<QString> errorMessage;
};

// The kind and platform of a lower-cased extension (and whether its entries are listed).
struct PackageKind {
  QString packageType;
  QString platform;
  bool listsEntries = false;
  bool readsManifest = false;  // a JAR-style or wheel manifest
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
