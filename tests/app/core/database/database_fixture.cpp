/*
 * Helpers that store clips and read results back as plain strings or numbers; those that use the
 * database block until its answer arrives.
 */
#include "database_fixture.h"

namespace korvel::test {

QString DatabaseTest::addClip(const QString& id, const QString& payload, std::optional<QString> tag,
                              std::optional<qint64> timestamp) {
  // The hash comes from the id, not the payload: "c1" gives "hash-c1", so clips with equal text
  // still get different hashes.
  auto clip = ClipEventsCompanion::insert(id, "created", "text", payload, "hash-" + id);
  if (tag) clip.tag = *tag;
  if (timestamp) clip.timestamp = timeFromSeconds(*timestamp);
  awaitFuture(db->insert(clip));
  return id;
}

QStringList DatabaseTest::ids(const std::vector<ClipEvent>& clips) const {
  QStringList out;
  for (const auto& c : clips) out << c.id;
  return out;
}

QStringList DatabaseTest::ids(const std::vector<ClipSearchResult>& results) const {
  QStringList out;
  for (const auto& r : results) out << r.clip.id;
  return out;
}

QStringList DatabaseTest::column(const QString& sql, const SqlArgs& args) {
  return awaitFuture(db->run([sql, args](DatabaseConnection& c) {
    QStringList out;
    // Reads the first column only; an SQL NULL and a stored text "NULL" look the same here.
    for (const SqlRow& row : c.select(sql, args)) out << (isNull(row.at(0)) ? QStringLiteral("NULL") : readText(row.at(0)));
    return out;
  }));
}

qint64 DatabaseTest::scalar(const QString& sql, const SqlArgs& args) {
  return awaitFuture(db->run([sql, args](DatabaseConnection& c) { return readInteger(c.selectValue(sql, args)); }));
}

}  // namespace korvel::test
