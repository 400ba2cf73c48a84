/*
 * Stores clips and the rows that hang on them, and folds duplicates into one. ClipRepository's
 * methods hand closures to the database and return futures; the work is done by free functions
 * that take a connection, and clip_rows offers several of these to code that already has one.
 * Saving goes by content hash: known content is merged into its existing row, new content is
 * inserted. Consolidation moves a duplicate's data to another clip within one transaction. Clips
 * are never deleted here, only flagged as archived.
 */
#include "features/ingestion/data/repositories/clip_repository.h"

#include <exception>
#include <vector>

namespace korvel {

const Provider<ClipRepository> clipRepositoryProvider{
    "clipRepositoryProvider",
    [](ProviderContainer& container) { return std::make_unique<ClipRepository>(dbProvider(container)); }};

namespace {

// kById fits clip_events, kByClipId the tables that refer to a clip. Ids are bound to the
// placeholder, not written into the SQL.
const QString kById = QStringLiteral("\"id\" = ?");
const QString kByClipId = QStringLiteral("\"clip_id\" = ?");

// Null, empty and whitespace-only texts all count as blank.
bool isBlankText(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// The first text that is set and not blank, trimmed.
std::optional<QString> firstNonBlank(std::initializer_list<std::optional<QString>> texts) {
  // The order of the list is the priority: a blank first text and " News " second give "News".
  for (const auto& text : texts)
    if (!isBlankText(text)) return text->trimmed();
  return std::nullopt;
}

// Present with the first non-blank text, or absent when there is none.
Value<QString> preferNonBlank(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (auto chosen = firstNonBlank({a, b})) return Value<QString>(*chosen);
  // In an update an absent value leaves the column alone, so two blank texts don't erase anything.
  return Value<QString>::absent();
}

// Always present: the first non-blank text, or null.
Value<QString> preferText(const std::optional<QString>& a, const std::optional<QString>& b) {
  // Made for a replacing insert, where the row is written anew and each column needs a definite
  // value.
  return Value<QString>(firstNonBlank({a, b}));
}

// Absent for an absent or null value; present otherwise (blank texts included).
Value<QString> mergeable(const Value<QString>& value) {
  // Unlike preferNonBlank this lets an empty text through: when saving, an empty tag replaces the
  // stored one, a null tag keeps it.
  if (!value.present() || !value.value()) return Value<QString>::absent();
  return value;
}

std::optional<ClipEvent> clipById(DatabaseConnection& c, const QString& id) {
  auto rows = c.selectRows<ClipEventsTable>(QStringLiteral("SELECT * FROM \"clip_events\" WHERE \"id\" = ?"), {id});
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

// Archived clips are found too, as the query doesn't look at that flag.
std::optional<QString> idByHash(DatabaseConnection& c, const QString& contentHash) {
  const SqlValue id =
      c.selectValue(QStringLiteral("SELECT \"id\" FROM \"clip_events\" WHERE \"content_hash\" = ? LIMIT 1"), {contentHash});
  if (isNull(id)) return std::nullopt;
  return readText(id);
}

// Absent arguments leave their columns as they were, but the timestamp is set in any case, so a
// merged clip counts as just used.
void mergeData(DatabaseConnection& c, const QString& id, const Value<QString>& articleText,
               const Value<QString>& generatedSummary, const Value<QString>& tag) {
  ClipEventsCompanion update;
  update.timestamp = currentTime();
  update.articleText = articleText;
  update.generatedSummary = generatedSummary;
  update.tag = tag;
  c.update(update, kById, {id});
}

// Fills the gaps in the target's metadata from the source, field by field, with the target's own
// text winning. When the source has no row the target's stays untouched.
void mergeUrlMetadata(DatabaseConnection& c, const QString& sourceId, const QString& targetId) {
  const auto sourceRows =
      c.selectRows<UrlMetadataTable>(QStringLiteral("SELECT * FROM \"url_metadata\" WHERE \"clip_id\" = ?"), {sourceId});
  if (sourceRows.empty()) return;
  const UrlMetadataData& source = sourceRows.front();
  const auto targetRows =
      c.selectRows<UrlMetadataTable>(QStringLiteral("SELECT * FROM \"url_metadata\" WHERE \"clip_id\" = ?"), {targetId});
  // A target without a row starts with blank fields, so everything comes from the source.
  const UrlMetadataData target = targetRows.empty() ? UrlMetadataData{targetId} : targetRows.front();

  // The insert below replaces the whole row, so each column worth keeping has to be set on this
  // companion; one left out would be lost.
  UrlMetadataCompanion merged = UrlMetadataCompanion::insert(targetId);
  merged.title = preferText(target.title, source.title);
  merged.description = preferText(target.description, source.description);
  merged.siteName = preferText(target.siteName, source.siteName);
  merged.imageUrl = preferText(target.imageUrl, source.imageUrl);
  // The replacing insert would otherwise drop the favicon and resolved address:
  // keep the target's, or take the source's when the target has none.
  merged.faviconUrl = preferText(target.faviconUrl, source.faviconUrl);
  merged.resolvedUrl = preferText(target.resolvedUrl, source.resolvedUrl);
  c.insert(merged, InsertMode::orReplace);
  // Runs after the insert, once the source's texts have been carried over.
  c.deleteWhere(UrlMetadataTable::instance(), kByClipId, {sourceId});
}

// Leaves the target with one override holding the best tag: its own manual tag, then the source's,
// then the plain tags in the same order. A clip with only a plain tag therefore gets an override
// row too.
void mergeUserOverride(DatabaseConnection& c, const ClipEvent& source, const ClipEvent& target) {
  const auto overrideOf = [&c](const QString& clipId) -> std::optional<UserOverride> {
    auto rows = c.selectRows<UserOverridesTable>(
        QStringLiteral("SELECT * FROM \"user_overrides\" WHERE \"clip_id\" = ?"), {clipId});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  };
  const std::optional<UserOverride> sourceOverride = overrideOf(source.id);
  const std::optional<UserOverride> targetOverride = overrideOf(target.id);
  const std::optional<QString> manualTag =
      firstNonBlank({targetOverride ? targetOverride->manualTag : std::nullopt,
                     sourceOverride ? sourceOverride->manualTag : std::nullopt, target.tag, source.tag});
  if (manualTag) {
    QDateTime updatedAt;
    // Takes the later of the two times: 10:00 on the target and 11:30 on the source give 11:30.
    // The current time is used only when neither has a valid one.
    if (targetOverride) updatedAt = targetOverride->updatedAt;
    if (sourceOverride && (!updatedAt.isValid() || sourceOverride->updatedAt > updatedAt))
      updatedAt = sourceOverride->updatedAt;
    if (!updatedAt.isValid()) updatedAt = currentTime();
    UserOverridesCompanion row = UserOverridesCompanion::insert(target.id);
    row.manualTag = *manualTag;
    row.updatedAt = updatedAt;
    c.insert(row, InsertMode::orReplace);
  }
  // Happens even if no tag was found, so the source keeps no override in either case.
  if (sourceOverride) c.deleteWhere(UserOverridesTable::instance(), kByClipId, {source.id});
}

void relinkCollectionItems(DatabaseConnection& c, const QString& sourceId, const QString& targetId) {
  const auto items = c.selectRows<CollectionItemsTable>(
      QStringLiteral("SELECT * FROM \"collection_items\" WHERE \"clip_id\" = ?"), {sourceId});
  if (items.empty()) return;
  // Replacing, because the target may already be in the same collection.
  for (const CollectionItem& item : items)
    c.insert(CollectionItemsCompanion::insert(item.collectionId, targetId), InsertMode::orReplace);
  c.deleteWhere(CollectionItemsTable::instance(), kByClipId, {sourceId});
}

// Changes the flag only; timestamp and content stay as they were.
void setArchived(DatabaseConnection& c, const QString& id, bool archived) {
  ClipEventsCompanion update;
  update.isArchived = archived;
  c.update(update, kById, {id});
}

}  // namespace

QFuture<QString> ClipRepository::saveClipEvent(ClipEventsCompanion companion) {
  // The closure owns its copy of the companion, as it may run after this method has returned.
  return db_.run([companion = std::move(companion)](DatabaseConnection& c) -> QString {
    return clip_rows::saveClipEvent(c, companion);
  });
}

QFuture<void> ClipRepository::touchClip(const QString& id) {
  return db_.run([id](DatabaseConnection& c) { clip_rows::touchClip(c, id); });
}

QFuture<std::optional<QString>> ClipRepository::findClipIdByHash(const QString& contentHash) {
  return db_.run([contentHash](DatabaseConnection& c) { return idByHash(c, contentHash); });
}

QFuture<void> ClipRepository::consolidateDuplicateClip(const QString& sourceId, const QString& targetId) {
  // Merging a clip with itself would delete its own metadata, override and collection links and
  // then archive it, so an already finished future is returned instead.
  if (sourceId == targetId) {
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
  }
  // One transaction, so a failure halfway can't leave the data split between the two clips.
  return db_.transaction([sourceId, targetId](DatabaseConnection& c) {
    const std::optional<ClipEvent> source = clipById(c, sourceId);
    const std::optional<ClipEvent> target = clipById(c, targetId);
    // If either clip is missing nothing is changed, and the future still finishes normally.
    if (!source || !target) return;
    mergeData(c, targetId, preferNonBlank(target->articleText, source->articleText),
              preferNonBlank(target->generatedSummary, source->generatedSummary),
              preferNonBlank(target->tag, source->tag));
    mergeUrlMetadata(c, sourceId, targetId);
    mergeUserOverride(c, *source, *target);
    relinkCollectionItems(c, sourceId, targetId);
    // The source keeps its row and is only hidden; its metadata, override and collection links
    // have moved to the target.
    setArchived(c, sourceId, true);
  });
}

QFuture<void> ClipRepository::saveUrlMetadata(UrlMetadataCompanion metadata) {
  // Replaces the clip's whole metadata row; fields missing from the companion aren't taken over
  // from the old one.
  return db_.run([metadata = std::move(metadata)](DatabaseConnection& c) { c.insert(metadata, InsertMode::orReplace); });
}

// Only sets the archived flag, so restoreClip can bring the clip back with its tags and links.
QFuture<void> ClipRepository::deleteClip(const QString& id) {
  return db_.run([id](DatabaseConnection& c) { setArchived(c, id, true); });
}

QFuture<void> ClipRepository::restoreClip(const QString& id) {
  return db_.run([id](DatabaseConnection& c) { setArchived(c, id, false); });
}

namespace clip_rows {

std::optional<QString> findClipIdByHash(DatabaseConnection& c, const QString& contentHash) {
  return idByHash(c, contentHash);
}

std::optional<ClipEvent> getClipById(DatabaseConnection& c, const QString& id) { return clipById(c, id); }

void touchClip(DatabaseConnection& c, const QString& id) {
  ClipEventsCompanion update;
  update.timestamp = currentTime();
  c.update(update, kById, {id});
}

namespace {

// Returns the id of the existing row, which can differ from the one in the companion; callers must
// go on with the returned id.
QString mergeInto(DatabaseConnection& c, const QString& id, const ClipEventsCompanion& companion) {
  mergeData(c, id, mergeable(companion.articleText), mergeable(companion.generatedSummary), mergeable(companion.tag));
  return id;
}

}  // namespace

// Looks for the content first, so the usual repeat save never reaches the insert;
// insertNewClipEvent handles a row that appears in between.
QString saveClipEvent(DatabaseConnection& c, const ClipEventsCompanion& companion) {
  if (auto existing = idByHash(c, companion.contentHash.value().value_or(QString())))
    return mergeInto(c, *existing, companion);
  return insertNewClipEvent(c, companion);
}

QString insertNewClipEvent(DatabaseConnection& c, const ClipEventsCompanion& companion) {
  try {
    c.insert(companion);
  } catch (...) {
    // Typically a concurrent save of the same content that won the unique hash.
    const std::exception_ptr insertError = std::current_exception();
    // Finding the hash now means another save got in first, so this one is merged into that row as
    // if it had been found at the start.
    if (auto existing = idByHash(c, companion.contentHash.value().value_or(QString())))
      return mergeInto(c, *existing, companion);
    // No row has this hash, so the insert failed for some other reason, and the caller gets the
    // original exception.
    std::rethrow_exception(insertError);
  }
  return companion.id.value().value_or(QString());
}

}  // namespace clip_rows
}  // namespace korvel
