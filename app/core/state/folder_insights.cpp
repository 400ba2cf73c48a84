/*
 * Summarises the clips of one folder: how many there are, and how often each content type, keyword
 * and source app occurs. A watched query reads the facts of the folder's clips, tallyFolderClips()
 * counts them inside the query's callback, and a notifier per folder id publishes the result.
 * Small text helpers turn app identifiers, keywords and counts into labels.
 */
#include "core/state/folder_insights.h"

#include <QHash>

#include <algorithm>

#include "core/database/folder_membership.h"
#include "core/database/korvel_database.h"
#include "core/state/folder_state.h"
#include "core/utils/json.h"

namespace korvel {

namespace {

// Counts keys in order of first appearance, then sorts by count (stable).
class Counter {
 public:
  void add(const QString& key) {
    const auto it = index_.constFind(key);
    if (it != index_.constEnd()) {
      ++entries_[*it].second;
      return;
    }
    index_.insert(key, static_cast<qsizetype>(entries_.size()));
    entries_.emplace_back(key, 1);
  }
  // Moves the entries out, so it can be called only on an expiring counter, and that counter must
  // not be used afterwards. Keys with equal counts stay in order of first appearance.
  FolderTally sorted() && {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    return std::move(entries_);
  }

 private:
  // Positions into entries_. They hold because entries are only appended until sorted() takes
  // them.
  QHash<QString, qsizetype> index_;
  FolderTally entries_;
};

QString upperFirst(const QString& text) {
  if (text.isEmpty()) return text;
  // One whole character: a surrogate pair is upper-cased together.
  const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
  // Only the first character changes: "myApp" becomes "MyApp".
  return text.left(first).toUpper() + text.mid(first);
}

}  // namespace

FolderClipTallies tallyFolderClips(const std::vector<FolderClipFacts>& clips) {
  Counter types, keywords, apps;
  for (const FolderClipFacts& clip : clips) {
    types.add(clip.contentType);
    if (clip.extractedKeywords) {
      const OrderedJson decoded = parseJson(*clip.extractedKeywords);
      // Text that is not valid JSON, or is not an array, adds no keywords, but the clip still
      // counts everywhere else.
      if (!decoded.is_discarded() && decoded.is_array()) {
        for (const OrderedJson& item : decoded) {
          if (!item.is_string()) continue;
          const QString keyword = fromStd(item.get<std::string>()).trimmed();
          // Lowercasing merges "Sleep" and " sleep" into one entry. A keyword listed twice in one
          // clip counts twice.
          if (!keyword.isEmpty()) keywords.add(keyword.toLower());
        }
      }
    }
    // Counted by display name, so "com.example.notes" and "org.sample.Notes" both add to "Notes".
    if (clip.sourceApp && !clip.sourceApp->isEmpty()) apps.add(sourceAppDisplayName(*clip.sourceApp));
  }
  FolderClipTallies out;
  out.clipCount = static_cast<qint64>(clips.size());
  out.contentTypes = std::move(types).sorted();
  out.keywords = std::move(keywords).sorted();
  out.sourceApps = std::move(apps).sorted();
  return out;
}

// Takes the part after the last dot: "com.example.notes" gives "Notes", while "notes." gives
// "Notes.".
QString sourceAppDisplayName(const QString& sourceApp) {
  const qsizetype dot = sourceApp.lastIndexOf(QLatin1Char('.'));
  // A value ending in a dot has no last component: it is shown whole.
  const QString name = dot >= 0 && dot + 1 < sourceApp.size() ? sourceApp.mid(dot + 1) : sourceApp;
  return upperFirst(name);
}

QString keywordChipLabel(const QString& keyword) {
  // Empty parts are kept, so a double blank between words survives the join.
  QStringList words = keyword.split(QLatin1Char(' '));
  for (QString& word : words) word = upperFirst(word);
  return words.join(QLatin1Char(' '));
}

QString countWithShare(qint64 count, qint64 total) {
  // Integer arithmetic, so 1 of 8 (12.5 %) reads 13 %, never 12 %.
  const qint64 percent = total > 0 ? (200 * count + total) / (2 * total) : 0;
  return QStringLiteral("%1 (%2%)").arg(count).arg(percent);
}

// ---- the notifier ----

namespace {

// The facts of every unarchived clip of the folder, newest first, tallied on the database thread.
std::unique_ptr<QueryWatch<FolderClipTallies>> watchFolderTallies(KorvelDatabase& db, qint64 folderId,
                                                                  const std::optional<QString>& prefix) {
  // The join yields a row per folder a clip is in, and DISTINCT folds these together. Selecting
  // c.id keeps different clips with equal facts apart. The newest-first order decides which of two
  // equally frequent keys is listed first.
  const QString sql = QStringLiteral(
                          "SELECT DISTINCT c.id, c.timestamp, c.content_type, c.extracted_keywords, c.source_app "
                          "FROM clip_events c LEFT OUTER JOIN collection_items ci ON ci.clip_id = c.id "
                          "WHERE c.is_archived = 0 AND ") +
                      folderMembershipCondition(prefix) + QStringLiteral(" ORDER BY c.timestamp DESC, c.id");
  // Must be built from the same prefix as the condition above, so that the arguments fit its
  // placeholders.
  const SqlArgs args = folderMembershipArgs(folderId, prefix);
  return db.watch<FolderClipTallies>(
      {db.clipEvents().aliasedName(), db.collectionItems().aliasedName()},
      [sql, args](DatabaseConnection& c) {
        std::vector<FolderClipFacts> facts;
        // Keeps a NULL column apart from empty text.
        const auto optionalText = [](const SqlValue& v) { return isNull(v) ? std::nullopt : std::optional(readText(v)); };
        for (const SqlRow& row : c.select(sql, args)) {
          facts.push_back(FolderClipFacts{readText(row.value(QStringLiteral("content_type"))),
                                          optionalText(row.value(QStringLiteral("extracted_keywords"))),
                                          optionalText(row.value(QStringLiteral("source_app")))});
        }
        return tallyFolderClips(facts);
      });
}

}  // namespace

// Supplies the base class with a function that builds the watch for a given name prefix.
FolderClipTalliesNotifier::FolderClipTalliesNotifier(ProviderContainer& container, qint64 folderId)
    : FolderQueryNotifier(container, folderId, [&container, folderId](const std::optional<QString>& prefix) {
        return watchFolderTallies(dbProvider(container), folderId, prefix);
      }) {}

const AutoDisposeFamily<FolderClipTalliesNotifier, qint64> folderClipTalliesProvider{
    "folderClipTalliesProvider", [](ProviderContainer& c, const qint64& folderId) {
      return std::make_unique<FolderClipTalliesNotifier>(c, folderId);
    }};

}  // namespace korvel
