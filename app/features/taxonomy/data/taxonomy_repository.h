#pragma once

// The data access of the taxonomy screen: research notebooks, each
// notebook's research profile with its term lists, its keyword frequencies,
// and the term connections that touch its vocabulary; creating notebooks
// under a readable unique id, rewriting a profile's term list, and deleting
// and restoring single connections (for undo).

#include <QFuture>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/database/korvel_database.h"

namespace korvel {

struct TaxonomyProfile {
  Notebook notebook;
  QStringList watchwords;
  QStringList noiseTerms;
  bool operator==(const TaxonomyProfile&) const = default;
};

class TaxonomyRepository {
 public:
  explicit TaxonomyRepository(KorvelDatabase& db) : db_(db) {}

  // Every notebook, oldest update first.
  WatchPtr<std::vector<Notebook>> watchNotebooks();
  // The notebook with its profile's term lists; none without the notebook or its profile.
  WatchPtr<std::optional<TaxonomyProfile>> watchProfile(const QString& notebookId);
  // The notebook's keywords, most frequent first, then by term.
  WatchPtr<std::vector<HalvexKeyword>> watchKeywords(const QString& notebookId);
  // The connections touching the notebook's keywords, most similar first; one query.
  WatchPtr<std::vector<HalvexConnection>> watchConnections(const QString& notebookId);

  // A notebook under the slug of the trimmed name (base, base_2, base_3, …) with an
  // empty profile whose domain is the name, in one transaction; gives its id.
  QFuture<QString> createNotebook(const QString& name);
  // Writes the given lists normalised; the other columns stay. Gives the rows changed.
  QFuture<int> updateProfileTerms(const QString& notebookId, std::optional<QStringList> watchwords,
                                  std::optional<QStringList> noiseTerms);
  QFuture<int> deleteConnection(const HalvexConnection& connection);
  // Writes the connection back (its creation time becomes now).
  QFuture<void> restoreConnection(const HalvexConnection& connection);

  // A profile's stored term list: each element of a JSON list as text
  // (numbers in their decimal form), trimmed, empty ones dropped, in order.
  // Anything but a JSON list, and text that is not JSON, gives none. Never fails.
  static QStringList decodeStringList(const QString& json);
  // Lower case, a–z and 0–9 runs joined by "_"; "notebook_<ms>" when nothing is left.
  static QString slugifyNotebookId(const QString& name, qint64 nowMs);
  // Trimmed, lower case, no empties or duplicates, sorted by code unit.
  static QStringList normalizedTerms(const QStringList& terms);
  // Compact JSON of a term list: ["a","b"].
  static QString encodeTerms(const QStringList& terms);

 private:
  KorvelDatabase& db_;
};

}  // namespace korvel
