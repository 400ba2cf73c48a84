#pragma once

// What the package pane reads of a Debian package (.deb, an "ar" archive of
// "debian-binary", "control.tar.*" and "data.tar.*"): the fields of its
// control file and the listing of the files it installs. The reader lives
// with the other libarchive readers (archive_readers.h); nothing is unpacked
// or written. Blocking: call from a worker.

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

#include "features/triage/domain/previews/archive_listing.h"

namespace korvel::package_preview {

// The control archive is read into memory up to this size; its control file up to the second.
inline constexpr qint64 kMaxDebianControlArchive = 16LL * 1024 * 1024;
inline constexpr qint64 kMaxDebianControlFile = 1024 * 1024;

struct DebianPackageRead {
  // The control file's fields in order ("Package", "Version" …); a field of
  // several lines keeps its first (the description's synopsis).
  QList<QPair<QString, QString>> control;
  // The files the package installs (the first entries, counted whole), or the reason they could not be listed.
  std::optional<archive_preview::ArchiveResult> contents;
  // Why the control fields could not be read; the listing may still be there.
  std::optional<QString> errorMessage;
};

// The fields of a control file's text (its first paragraph).
QList<QPair<QString, QString>> parseDebianControl(const QString& text);

// The package at `path`, through the archive readers; an error result when they cannot be loaded.
DebianPackageRead readDebianPackage(const QString& path, const PreviewParseCancel* cancel = nullptr);

}  // namespace korvel::package_preview
