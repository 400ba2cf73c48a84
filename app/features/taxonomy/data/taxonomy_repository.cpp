/*
 * Reads and writes notebooks, their profiles, and the keyword and connection rows through one
 * database reference. The watch methods return streams over queries, while the writing methods
 * return futures. Term lists are stored as JSON text: updateProfileTerms() normalises and encodes
 * them, and watchProfile() decodes them again. createNotebook() takes the id from
 * slugifyNotebookId() and adds a number when that id is in use.
 */
#include "features/taxonomy/data/taxonomy_repository.h"

#include <QSet>

#include <algorithm>
#include <cstdint>

#include "core/utils/clock.h"
#include "core/utils/json.h"
#include "core/utils/number_text.h"
#include "core/utils/word_case.h"

namespace korvel {

namespace {

// Table names handed to watch() along with a hand-written query; they have to cover the tables its
// SQL reads.
const QString kNotebooks = QStringLiteral("notebooks");
const QString kProfiles = QStringLiteral("research_profiles");
const QString kKeywords = QStringLiteral("halvex_keywords");
const QString kConnections = QStringLiteral("halvex_connections");

// Inserts the notebook unless its id is taken; true when the row went in.
bool tryInsertNotebook(DatabaseConnection& c, const QString& id, const QString& name) {
  c.insert(NotebooksCompanion::insert(id, name), InsertMode::orIgnore);
  // A taken id is ignored without an error, so the row count tells the two cases apart: 1 for a
  // new row, 0 for a skipped one. changes() speaks of the latest write on this connection, so
  // nothing may be written in between.
  return readInteger(c.selectValue(QStringLiteral("SELECT changes() AS changes"))) > 0;
}

QString insertNotebookWithUniqueId(DatabaseConnection& c, const QString& name, qint64 nowMs) {
  const QString base = TaxonomyRepository::slugifyNotebookId(name, nowMs);
  QString candidate = base;
  // The insert itself is the test, so no gap lies between finding an id free and taking it. With
  // "atlas" and "atlas_2" in use, the third try stores "atlas_3".
  for (qint64 counter = 2; !tryInsertNotebook(c, candidate, name); ++counter)
    candidate = base + u'_' + QString::number(counter);
  return candidate;
}

}  // namespace

WatchPtr<std::vector<Notebook>> TaxonomyRepository::watchNotebooks() {
  return db_.watchRows<NotebooksTable>(QString(), {}, QStringLiteral("ORDER BY updated_at ASC"));
}

WatchPtr<std::optional<TaxonomyProfile>> TaxonomyRepository::watchProfile(const QString& notebookId) {
  return db_.watch<std::optional<TaxonomyProfile>>(
      {kNotebooks, kProfiles}, [notebookId](DatabaseConnection& c) -> std::optional<TaxonomyProfile> {
        // The inner join gives no row when either side is missing. The two aliases keep the
        // profile's columns apart from those of n.*, which the notebook is mapped from.
        const auto rows = c.select(QStringLiteral("SELECT n.*, rp.watchwords AS profile_watchwords, "
                                                  "rp.noise_terms AS profile_noise_terms FROM notebooks n "
                                                  "INNER JOIN research_profiles rp ON rp.notebook_id = n.id "
                                                  "WHERE n.id = ? LIMIT 1"),
                                   {notebookId});
        if (rows.empty()) return std::nullopt;
        const SqlRow& row = rows.front();
        TaxonomyProfile profile;
        profile.notebook = NotebooksTable::instance().map(row);
        profile.watchwords = decodeStringList(readText(row.value(QStringLiteral("profile_watchwords"))));
        profile.noiseTerms = decodeStringList(readText(row.value(QStringLiteral("profile_noise_terms"))));
        return profile;
      });
}

WatchPtr<std::vector<HalvexKeyword>> TaxonomyRepository::watchKeywords(const QString& notebookId) {
  return db_.watchRows<HalvexKeywordsTable>(QStringLiteral("notebook_id = ?"), {notebookId},
                                            QStringLiteral("ORDER BY frequency DESC, term ASC"));
}

WatchPtr<std::vector<HalvexConnection>> TaxonomyRepository::watchConnections(const QString& notebookId) {
  // The notebook id is the one parameter (?1), used by both lookups; each is
  // one probe of the keywords' (term, notebook_id) key.
  return db_.watch<std::vector<HalvexConnection>>(
      {kKeywords, kConnections}, [notebookId](DatabaseConnection& c) {
        // EXISTS, unlike a join, returns a connection once even when both of its terms are
        // keywords of the notebook.
        return c.selectRows<HalvexConnectionsTable>(
            QStringLiteral("SELECT hc.term_a, hc.term_b, hc.similarity, hc.created_at FROM halvex_connections hc "
                           "WHERE EXISTS (SELECT 1 FROM halvex_keywords hk WHERE hk.term = hc.term_a AND "
                           "hk.notebook_id = ?1) OR EXISTS (SELECT 1 FROM halvex_keywords hk WHERE hk.term = "
                           "hc.term_b AND hk.notebook_id = ?1) ORDER BY hc.similarity DESC"),
            {notebookId});
      });
}

QFuture<QString> TaxonomyRepository::createNotebook(const QString& name) {
  const QString trimmed = name.trimmed();
  const qint64 nowMs = clockNowDateTime().toMSecsSinceEpoch();
  return db_.transaction([trimmed, nowMs](DatabaseConnection& c) {
    const QString id = insertNotebookWithUniqueId(c, trimmed, nowMs);
    // The profile needs the id the insert settled on, which may carry a number the slug alone
    // lacks.
    ResearchProfilesCompanion profile = ResearchProfilesCompanion::insert(id);
    profile.domain = trimmed;
    c.insert(profile);
    return id;
  });
}

QFuture<int> TaxonomyRepository::updateProfileTerms(const QString& notebookId, std::optional<QStringList> watchwords,
                                                    std::optional<QStringList> noiseTerms) {
  ResearchProfilesCompanion change;
  // An empty list still counts as given and replaces the stored terms with an empty JSON list;
  // only nullopt leaves the field unset.
  if (watchwords) change.watchwords = encodeTerms(normalizedTerms(*watchwords));
  if (noiseTerms) change.noiseTerms = encodeTerms(normalizedTerms(*noiseTerms));
  return db_.update(change, QStringLiteral("notebook_id = ?"), {notebookId});
}

QFuture<int> TaxonomyRepository::deleteConnection(const HalvexConnection& connection) {
  // The terms are matched in their stored order, so the same pair given the other way round does
  // not match this row.
  return db_.deleteWhere(db_.halvexConnections(), QStringLiteral("term_a = ? AND term_b = ?"),
                         {connection.termA, connection.termB});
}

QFuture<void> TaxonomyRepository::restoreConnection(const HalvexConnection& connection) {
  // The continuation only drops the number, so the caller gets a plain completion.
  return db_.saveTermSimilarity(connection.termA, connection.termB, connection.similarity).then([](qint64) {});
}

QStringList TaxonomyRepository::decodeStringList(const QString& json) {
  const std::string text = toStd(json);
  // With exceptions off, broken text parses to a discarded value, which is not an array, so it
  // leaves by the same return as other JSON that is no list.
  const OrderedJson document = OrderedJson::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_array()) return {};
  QStringList terms;
  for (const OrderedJson& element : document) {
    QString term;
    if (element.is_string()) {
      term = fromStd(element.get<std::string>());
    } else if (element.is_number_integer()) {
      // Unsigned numbers pass the integer test too. One above 9223372036854775807 would come out
      // negative if read as signed.
      term = element.is_number_unsigned() ? QString::number(element.get<std::uint64_t>())
                                          : QString::number(element.get<std::int64_t>());
    } else if (element.is_number_float()) {
      term = shortestDoubleText(element.get<double>());
    } else {
      // Whatever is left, such as booleans, null and nested values, is kept as its JSON text: null
      // becomes the term "null".
      term = fromStd(element.dump());
    }
    term = term.trimmed();
    if (!term.isEmpty()) terms << term;
  }
  return terms;
}

QString TaxonomyRepository::slugifyNotebookId(const QString& name, qint64 nowMs) {
  // For " R&D Notes 2024! " the loop builds "r_d_notes_2024_" and the trimming below leaves
  // "r_d_notes_2024". Letters outside a to z count as gaps, so "Café" gives "caf".
  const QString lower = name.trimmed().toLower();
  QString slug;
  bool gap = false;
  for (const QChar ch : lower) {
    const bool keep = (ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9');
    if (keep) {
      slug += ch;
      gap = false;
    } else if (!gap) {
      slug += u'_';
      gap = true;
    }
  }
  // Runs of "_" are single already; one at each end goes.
  if (slug.startsWith(u'_')) slug.remove(0, 1);
  if (slug.endsWith(u'_')) slug.chop(1);
  // A name with no usable character leaves a lone "_", which the first removal already empties;
  // the time then stands in for the name.
  if (!slug.isEmpty()) return slug;
  return QStringLiteral("notebook_") + QString::number(nowMs);
}

QStringList TaxonomyRepository::normalizedTerms(const QStringList& terms) {
  QSet<QString> seen;
  QStringList out;
  for (const QString& raw : terms) {
    // Case is changed before the duplicate test, so "Beta" and " beta" count as one term.
    const QString term = text::keywordCase(raw.trimmed());
    if (term.isEmpty() || seen.contains(term)) continue;
    seen.insert(term);
    out << term;
  }
  // Sorting gives the same set of terms the same stored text, in whatever order they were entered.
  std::sort(out.begin(), out.end());
  return out;
}

QString TaxonomyRepository::encodeTerms(const QStringList& terms) {
  OrderedJson list = OrderedJson::array();
  for (const QString& term : terms) list.push_back(toStd(term));
  return dumpJson(list);
}

}  // namespace korvel
