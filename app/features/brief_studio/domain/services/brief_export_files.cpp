/*
 * Gives an exported brief its file name, its folder and its bytes on disk. The public functions do
 * not call one another; a caller joins the stem, stamp and extension itself. Failed writes throw
 * `std::runtime_error`, while the folder lookup falls back to the application's data folder.
 */
#include "features/brief_studio/domain/services/brief_export_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

#include <stdexcept>

#include "core/platform/app_paths.h"
#include "core/utils/app_regex.h"

namespace korvel {

namespace {

constexpr qsizetype kMaxFileNameBytes = 255;

QString canonical(const QString& path) {
  // Links are resolved, but the result is empty for a path that does not exist, hence the cleaned
  // absolute path.
  const QString resolved = QFileInfo(path).canonicalFilePath();
  return resolved.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : resolved;
}

}  // namespace

QString sanitizeBriefFileName(const QString& title) {
  static const QRegularExpression reserved(QStringLiteral("[\\\\/:*?\"<>|]+"));
  static const QRegularExpression spaces = appRegex(QStringLiteral("\\s+"));
  static const QRegularExpression hyphens(QStringLiteral("-{2,}"));
  QString stem = title.trimmed();
  stem.replace(reserved, QStringLiteral("-"));
  stem.replace(spaces, QStringLiteral("-"));
  // Runs last because the two steps before it can leave hyphens side by side: "Q1: plan" becomes
  // "Q1- plan", "Q1--plan", then "Q1-plan".
  stem.replace(hyphens, QStringLiteral("-"));
  return stem;
}

QString fitBriefFileStem(const QString& stem, const QString& stamp, const QString& extension) {
  // Counted in UTF-8 bytes, not characters: a 15-byte stamp and a 5-byte extension leave 234 for
  // the stem.
  const qsizetype budget = kMaxFileNameBytes - 1 - stamp.toUtf8().size() - extension.toUtf8().size();
  if (stem.toUtf8().size() <= budget) return stem;
  // Cutting only between graphemes keeps a surrogate pair or a letter with its combining accent
  // whole.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, stem);
  qsizetype cut = 0;
  qsizetype bytes = 0;
  qsizetype start = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype end = finder.position();
    bytes += QStringView(stem).mid(start, end - start).toUtf8().size();
    if (bytes > budget) break;
    cut = end;
    start = end;
  }
  return stem.left(cut);
}

QString briefExportTimestamp(const QDateTime& localTime) {
  return localTime.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

QString resolveDesktopOrDocumentsDirectory() {
  const QString home = qEnvironmentVariable("HOME").trimmed();
  if (home.isEmpty()) return AppPaths::appDataDir();
  const QString homeCanonical = canonical(home);
  for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation}) {
    const QString folder = QStandardPaths::writableLocation(location);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
    // A folder that resolves to the home folder itself is passed over, so exports do not land
    // loose there.
    if (canonical(folder) == homeCanonical) continue;
    return folder;
  }
  return AppPaths::appDataDir();
}

void writeBriefExportFile(const QString& path, const QByteArray& bytes) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath()))
    throw std::runtime_error(("Could not create the folder of " + path).toStdString());
  // Bytes go to a temporary file that replaces `path` only on commit, so a failed write leaves an
  // earlier export as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly))
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
  }
  if (!file.commit()) throw std::runtime_error(("Could not write " + path + ": " + file.errorString()).toStdString());
}

}  // namespace korvel
