/*
 * Tells the form of clip_search by whether its stored CREATE statement names the current
 * tokenizer. The answer is kept with the connection and reused until SQLite's schema version
 * differs.
 */
#include "core/database/search_index_form.h"

#include "core/database/database_connection.h"
#include "core/database/search_tokenizers.h"

namespace korvel {
namespace {

// The form last read, with the schema version it was read under.
struct KnownForm {
  explicit KnownForm(DatabaseConnection&) {}
  // Marks that nothing has been read yet.
  qint64 schemaVersion = -1;
  SearchIndexForm form = SearchIndexForm::folded;
};

}  // namespace

SearchIndexForm searchIndexForm(DatabaseConnection& c) {
  KnownForm& known = c.attached<KnownForm>();
  // SQLite changes this number with every schema change, so replacing the index is noticed without
  // any call to reset the kept form.
  const qint64 version = readInteger(c.selectValue(QStringLiteral("PRAGMA main.schema_version")));
  if (version == known.schemaVersion) return known.form;
  const SqlValue sql =
      c.selectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'clip_search'"));
  // A missing clip_search table also counts as the earlier form.
  known.form = !isNull(sql) && readText(sql).contains(QLatin1String(kWordTokenizer)) ? SearchIndexForm::folded
                                                                                      : SearchIndexForm::earlier;
  known.schemaVersion = version;
  return known.form;
}

}  // namespace korvel
