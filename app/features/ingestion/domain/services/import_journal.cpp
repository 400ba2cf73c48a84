/*
 * Keeps one line-based JSON record on disk per running import batch and reads leftover records
 * back as lists of unfinished jobs. `begin` writes a header and one line per job, `markDone`
 * appends the index of each ended job, and `finish` deletes the file. `file_` is set only while a
 * complete record exists, so without one the later calls do nothing. `interrupted` rebuilds a
 * batch by matching the appended indexes against the order of the job lines.
 */
#include "features/ingestion/domain/services/import_journal.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUuid>

#include <algorithm>

#include "core/platform/app_paths.h"
#include "core/utils/logger.h"

namespace korvel {
namespace {

constexpr const char* kJournalSuffix = ".import";

// Compact JSON escapes line breaks inside strings, so an object never spans two lines and
// `readLine` gets back exactly one record.
QByteArray line(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n'; }

}  // namespace

ImportJournal::ImportJournal(QString folder) : folder_(std::move(folder)) {}

// Destroying the journal closes the file but leaves it on disk; only `finish` removes the record
// of a batch that is over.
ImportJournal::~ImportJournal() = default;

QString ImportJournal::defaultFolder() { return QDir(AppPaths::appDataDir()).filePath(QStringLiteral("imports")); }

void ImportJournal::begin(const QList<ImportJob>& jobs) {
  finish();
  if (!AppPaths::ensurePrivateDir(folder_)) {
    logger().warning("Cannot keep a record of this import in " + folder_);
    return;
  }
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const QString name = now.toString(QStringLiteral("yyyyMMdd-HHmmsszzz-")) +
                       QUuid::createUuid().toString(QUuid::Id128).left(8) + QLatin1String(kJournalSuffix);
  // The file stays in a local until the whole job list is written; every early return therefore
  // leaves `file_` null.
  auto file = std::make_unique<QFile>(QDir(folder_).filePath(name));
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
    logger().warning("Cannot keep a record of this import: " + file->errorString());
    return;
  }
  // Access is restricted before the first path is written.
  AppPaths::makePrivateFile(file->fileName());
  QByteArray bytes = line({{"startedAt", now.toString(Qt::ISODateWithMs)}, {"total", int(jobs.size())}});
  for (const ImportJob& job : jobs) {
    QJsonObject entry{{"path", job.path}};
    entry.insert(QStringLiteral("folder"), job.collectionId ? QJsonValue(double(*job.collectionId)) : QJsonValue());
    bytes += line(entry);
  }
  if (file->write(bytes) != bytes.size() || !file->flush()) {
    logger().warning("Cannot keep a record of this import: " + file->errorString());
    file->remove();
    return;
  }
  file_ = std::move(file);
}

void ImportJournal::markDone(int index) {
  if (!file_) return;
  // Each line reaches the system at once: a killed application loses nothing written.
  file_->write(line({{"done", index}}));
  file_->flush();
}

void ImportJournal::finish() {
  if (!file_) return;
  file_->close();
  file_->remove();
  file_.reset();
}

// Lists every record in the folder, including that of a batch still running, so call it before a
// new `begin` there. Sorting by name gives start order because names begin with a zero-padded UTC
// time.
std::vector<InterruptedImport> ImportJournal::interrupted(const QString& folder) {
  std::vector<InterruptedImport> out;
  const QDir dir(folder);
  const QStringList names =
      dir.entryList({QStringLiteral("*") + QLatin1String(kJournalSuffix)}, QDir::Files, QDir::Name);
  for (const QString& name : names) {
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    InterruptedImport import;
    import.journalPath = file.fileName();
    QList<ImportJob> jobs;
    QSet<int> done;
    bool header = true;
    while (!file.atEnd()) {
      const QJsonObject object = QJsonDocument::fromJson(file.readLine()).object();
      // A line that does not parse yields an empty object and is skipped here.
      if (object.isEmpty()) continue;
      if (header) {
        header = false;
        import.startedAt = QDateTime::fromString(object.value(QStringLiteral("startedAt")).toString(), Qt::ISODateWithMs);
        import.total = object.value(QStringLiteral("total")).toInt();
        continue;
      }
      if (object.contains(QStringLiteral("done"))) {
        done.insert(object.value(QStringLiteral("done")).toInt());
      } else if (object.contains(QStringLiteral("path"))) {
        const QJsonValue folderId = object.value(QStringLiteral("folder"));
        jobs << ImportJob{object.value(QStringLiteral("path")).toString(),
                          folderId.isDouble() ? std::optional<qint64>(qint64(folderId.toDouble())) : std::nullopt};
      }
    }
    file.close();
    for (int i = 0; i < jobs.size(); ++i)
      if (!done.contains(i)) import.remaining << jobs[i];
    import.total = std::max(import.total, int(jobs.size()));
    if (import.remaining.isEmpty()) {
      QFile::remove(import.journalPath);
      continue;
    }
    out.push_back(std::move(import));
  }
  return out;
}

void ImportJournal::forget(const InterruptedImport& import) { QFile::remove(import.journalPath); }

}  // namespace korvel
