#pragma once

// Deleting the engine's and the client's files inside the application's own
// data folder, for the erasure of stored context and memory.

#include <QString>
#include <QStringList>

#include <functional>

namespace korvel {

// Deletes `<folder>/<fileName>` and the files with the suffixes "-wal" and
// "-shm", each only when it exists. Throws when one cannot be deleted.
void deleteSqliteFamily(const QString& folder, const QString& fileName);

// Deletes the folder `<folder>/<name>` with all its content when it exists.
// A link there is removed, never followed; `name` must be one plain name.
// Throws when something cannot be deleted.
void deleteFolderInside(const QString& folder, const QString& name);

// Deletes each file (or link) directly inside `folder` whose name
// `nameMatches`; folders and other names stay, and a missing folder holds
// nothing. Throws, after trying every match, when one cannot be deleted.
void deleteFilesInside(const QString& folder, const std::function<bool(const QString&)>& nameMatches);

// Steps of an erasure that are each tried whatever became of the others; the
// messages of those that threw, in order.
class EachStepTried {
 public:
  void attempt(const std::function<void()>& step);
  const QStringList& failures() const { return failures_; }

 private:
  QStringList failures_;
};

}  // namespace korvel
