#include "features/ingestion/domain/usecases/recent_clip_candidates.h"

#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>

#include "core/database/korvel_database.h"
#include "core/utils/future_watch.h"

namespace korvel {
namespace {

// The recent-clip window, newest first. ("+" keeps SQLite from choosing the
// content-type index, which would sort every text of the library; walking
// the time index from the newest end stops after the window.)
const QString kWindowSql = QStringLiteral(
    "SELECT \"id\", \"content_hash\" FROM \"clip_events\" WHERE \"is_archived\" = 0 AND +\"content_type\" IN "
    "('text', 'url') ORDER BY \"timestamp\" DESC LIMIT ?");
const QString kPayloadsSql =
    QStringLiteral("SELECT \"id\", \"content_hash\", \"payload\" FROM \"clip_events\" WHERE \"id\" IN (%1)");

// A text column as read by the statement standing on its row (NULL: empty).
QString columnText(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return text ? QString::fromUtf8(text, sqlite3_column_bytes(row, column)) : QString();
}

QString textOf(const SqlValue& value) {
  const QString* text = std::get_if<QString>(&value);
  return text ? *text : QString();
}

// One clip of the window, in window order: its known profile, or its
// payload when the profile is still to be worked out.
struct WindowClip {
  QString id;
  QString contentHash;
  std::optional<SimilarityProfile> profile;
  std::optional<QString> payload;
};

// Reads the window on the database thread and looks its profiles up.
std::vector<WindowClip> readWindow(DatabaseConnection& c, RecentClipProfiles& profiles, qint64 limit,
                                   const std::optional<QString>& excludeId) {
  std::vector<WindowClip> clips;
  std::vector<std::pair<QString, QString>> keys;
  keys.reserve(size_t(std::max<qint64>(limit, 0)));
  c.forEachRow(kWindowSql, {limit}, [&](sqlite3_stmt* row) {
    QString id = columnText(row, 0);
    if (excludeId && id == *excludeId) return;
    keys.emplace_back(std::move(id), columnText(row, 1));
  });
  // The known profiles; clips that left the window (newer ones came, or they
  // were archived or deleted) are forgotten.
  std::vector<std::optional<SimilarityProfile>> known = profiles.takeWindow(keys);
  SqlArgs missing;
  clips.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!known[i]) missing.push_back(keys[i].first);
    clips.push_back(WindowClip{keys[i].first, keys[i].second, std::move(known[i]), std::nullopt});
  }
  if (missing.empty()) return clips;

  QString marks = QStringLiteral("?");
  for (size_t i = 1; i < missing.size(); ++i) marks += QStringLiteral(", ?");
  QHash<QString, std::pair<QString, QString>> texts;  // id -> (content hash, payload)
  for (const SqlRow& row : c.select(kPayloadsSql.arg(marks), missing))
    texts.insert(textOf(row.at(0)), {textOf(row.at(1)), textOf(row.at(2))});
  for (WindowClip& clip : clips) {
    if (clip.profile) continue;
    const auto it = texts.constFind(clip.id);
    if (it != texts.constEnd() && it->first == clip.contentHash) clip.payload = it->second;
  }
  return clips;
}

// Works out the missing profiles (kept for the next time) and selects.
std::vector<RecentClipSnapshot> selectFrom(const std::vector<WindowClip>& clips, RecentClipProfiles& profiles,
                                           const SimilarityProfile& payload, const TriageConfig& config) {
  std::vector<ProfiledClip> records;
  records.reserve(clips.size());
  for (const WindowClip& clip : clips) {
    SimilarityProfile profile;
    if (clip.profile) {
      profile = *clip.profile;
    } else if (clip.payload) {
      profile = similarityProfile(*clip.payload);
      profiles.insert(clip.id, clip.contentHash, profile);
    } else {
      continue;  // gone or changed since the window was read
    }
    // Texts over the clipboard size limit are no candidates (0: no limit).
    if (config.clipboardSizeLimit > 0 && profile.length > config.clipboardSizeLimit) continue;
    records.push_back({clip.id, std::move(profile)});
  }
  return selectDedupCandidates(payload, records, config);
}

bool anyToWorkOut(const std::vector<WindowClip>& clips) {
  return std::any_of(clips.begin(), clips.end(), [](const WindowClip& c) { return !c.profile && c.payload; });
}

// What the database task hands back: the candidates when every profile was
// known (a few hundred signature comparisons, done right there), else the
// window with the texts still to tokenise.
struct WindowRead {
  std::optional<std::vector<RecentClipSnapshot>> selected;
  std::vector<WindowClip> clips;
};

}  // namespace

RecentClipCandidates::RecentClipCandidates(KorvelDatabase& db)
    : db_(db), profiles_(std::make_shared<RecentClipProfiles>()) {}

QFuture<std::vector<RecentClipSnapshot>> RecentClipCandidates::select(SimilarityProfile payload, TriageConfig config,
                                                                      std::optional<QString> excludeId) {
  const qint64 limit = config.recentClipWindow + (excludeId ? 1 : 0);
  QFuture<WindowRead> reading =
      db_.run([profiles = profiles_, limit, excludeId, payload, config](DatabaseConnection& c) {
        WindowRead read;
        read.clips = readWindow(c, *profiles, limit, excludeId);
        if (!anyToWorkOut(read.clips)) read.selected = selectFrom(read.clips, *profiles, payload, config);
        return read;
      });
  auto promise = std::make_shared<QPromise<std::vector<RecentClipSnapshot>>>();
  promise->start();
  QFuture<std::vector<RecentClipSnapshot>> result = promise->future();
  whenFinished(reading, this, [profiles = profiles_, payload, config, promise](QFuture<WindowRead> done) {
    if (std::exception_ptr error = futureError(done)) {
      promise->setException(error);
      promise->finish();
      return;
    }
    WindowRead read = done.takeResult();
    if (read.selected) {
      promise->addResult(std::move(*read.selected));
      promise->finish();
      return;
    }
    // Texts to tokenise: on a worker.
    QFuture<void> working = QtConcurrent::run([clips = std::move(read.clips), profiles, payload, config, promise] {
      try {
        promise->addResult(selectFrom(clips, *profiles, payload, config));
      } catch (...) {
        promise->setException(std::current_exception());
      }
      promise->finish();
    });
    Q_UNUSED(working);  // the promise reports the outcome
  });
  return result;
}

void RecentClipCandidates::remember(const QString& clipId, const QString& contentHash, SimilarityProfile profile) {
  profiles_->insert(clipId, contentHash, std::move(profile));
}

}  // namespace korvel
