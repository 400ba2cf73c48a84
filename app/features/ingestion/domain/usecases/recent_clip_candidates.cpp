#include "features/ingestion/domain/usecases/recent_clip_candidates.h"

#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>

#include "core/database/korvel_database.h"
#include "core/utils/future_watch.h"

namespace korvel {
namespace {

// The recent-clip window, newest first; clips of the same second newest row
// first, which is the order of the time index walked from its newest end.
// ("+" keeps SQLite from choosing the content-type index, which would sort
// every text of the library; walking the time index stops after the window.)
const QString kWindowSql = QStringLiteral(
    "SELECT \"id\", \"content_hash\", \"timestamp\", rowid FROM \"clip_events\" WHERE \"is_archived\" = 0 AND "
    "+\"content_type\" IN ('text', 'url') ORDER BY \"timestamp\" DESC, rowid DESC LIMIT ?");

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
  qint64 timestamp = 0;
  qint64 rowid = 0;
  std::optional<SimilarityProfile> profile;
  std::optional<QString> payload;
};

// Reads the window on the database thread and looks its profiles up.
std::vector<WindowClip> readWindow(DatabaseConnection& c, RecentClipProfiles& profiles, qint64 limit,
                                   const std::optional<QString>& excludeId) {
  std::vector<WindowClip> clips;
  std::vector<std::pair<QString, QString>> keys;
  std::vector<std::pair<qint64, qint64>> places;  // time, row
  keys.reserve(size_t(std::max<qint64>(limit, 0)));
  places.reserve(keys.capacity());
  c.forEachRow(kWindowSql, {limit}, [&](sqlite3_stmt* row) {
    QString id = columnText(row, 0);
    if (excludeId && id == *excludeId) return;
    keys.emplace_back(std::move(id), columnText(row, 1));
    places.emplace_back(sqlite3_column_int64(row, 2), sqlite3_column_int64(row, 3));
  });
  // The known profiles; clips that left the window (newer ones came, or they
  // were archived or deleted) are forgotten.
  std::vector<std::optional<SimilarityProfile>> known = profiles.takeWindow(keys);
  SqlArgs missing;
  clips.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!known[i]) missing.push_back(keys[i].first);
    clips.push_back(WindowClip{keys[i].first, keys[i].second, places[i].first, places[i].second,
                               std::move(known[i]), std::nullopt});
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

// Texts over the clipboard size limit are no candidates (0: no limit).
bool overSizeLimit(const SimilarityProfile& profile, const TriageConfig& config) {
  return config.clipboardSizeLimit > 0 && profile.length > config.clipboardSizeLimit;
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
    if (overSizeLimit(profile, config)) continue;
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

std::optional<std::vector<RecentClipSnapshot>> KeptRecentWindow::select(DatabaseConnection& c,
                                                                        const SimilarityProfile& payload,
                                                                        const TriageConfig& config) {
  const qint64 limit = config.recentClipWindow;
  const ClipStamp stamp = c.attached<ClipChangeStamp>().read();
  if (!valid_ || stamp != stamp_ || limit != limit_) {
    valid_ = false;
    std::vector<WindowClip> read = readWindow(c, *profiles_, limit, std::nullopt);
    if (std::any_of(read.begin(), read.end(), [](const WindowClip& clip) { return !clip.profile; }))
      return std::nullopt;  // profiles to work out first
    clips_.clear();
    positions_.clear();
    clips_.reserve(read.size());
    positions_.reserve(read.size());
    for (WindowClip& clip : read) {
      clips_.push_back({clip.id, std::move(*clip.profile)});
      positions_.push_back({std::move(clip.contentHash), clip.timestamp, clip.rowid});
    }
    stamp_ = stamp;
    limit_ = limit;
    valid_ = true;
  }
  const bool anyOverLimit = std::any_of(clips_.begin(), clips_.end(), [&config](const ProfiledClip& clip) {
    return overSizeLimit(clip.profile, config);
  });
  if (!anyOverLimit) return selectDedupCandidates(payload, clips_, config);
  std::vector<ProfiledClip> records;
  for (const ProfiledClip& clip : clips_)
    if (!overSizeLimit(clip.profile, config)) records.push_back(clip);
  return selectDedupCandidates(payload, records, config);
}

void KeptRecentWindow::insertedText(DatabaseConnection& c, qint64 rowid, qint64 timestamp, const QString& clipId,
                                    const QString& contentHash, const SimilarityProfile& profile) {
  // Kept whatever comes of the window, so that reading it again finds the profile.
  profiles_->insert(clipId, contentHash, profile);
  if (!valid_) return;
  const ClipStamp now = c.attached<ClipChangeStamp>().read();
  if (!now.followsBy(stamp_, 1)) {
    valid_ = false;
    return;
  }
  // The new row leads the window only when it comes first in the time order
  // (a clock set back would place it further down: read the window again).
  if (!positions_.empty()) {
    const Position& newest = positions_.front();
    if (timestamp < newest.timestamp || (timestamp == newest.timestamp && rowid < newest.rowid)) {
      valid_ = false;
      return;
    }
  }
  clips_.insert(clips_.begin(), ProfiledClip{clipId, profile});
  positions_.insert(positions_.begin(), Position{contentHash, timestamp, rowid});
  if (qint64(clips_.size()) > limit_) {
    profiles_->remove(clips_.back().id);
    clips_.pop_back();
    positions_.pop_back();
  }
  stamp_ = now;
}

RecentClipCandidates::RecentClipCandidates(KorvelDatabase& db)
    : db_(db),
      profiles_(std::make_shared<RecentClipProfiles>()),
      kept_(std::make_shared<KeptRecentWindow>(profiles_)) {}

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
