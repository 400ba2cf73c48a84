#include "core/services/library_rescreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>
#include <vector>

#include "core/database/korvel_database.h"
#include "core/database/term_queries.h"
#include "core/utils/file_type_utils.h"
#include "core/utils/logger.h"
#include "core/utils/random_text.h"
#include "core/utils/safety_gate.h"
#include "core/utils/secret_shapes.h"
#include "core/utils/workload_queue.h"

namespace korvel {

namespace {

const QString kSensitive = QStringLiteral("#Sensitive");
const QString kMaster = QString::fromLatin1(KorvelDatabase::masterNotebookId);

void ensureStateTable(DatabaseConnection& c) {
  c.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS library_screening (id INTEGER PRIMARY KEY CHECK (id = 1), "
                           "screened_version INTEGER NOT NULL, pass_version INTEGER NOT NULL, "
                           "next_rowid INTEGER NOT NULL)"));
}

LibraryScreening readStateOn(DatabaseConnection& c) {
  ensureStateTable(c);
  const std::vector<SqlRow> rows =
      c.select(QStringLiteral("SELECT screened_version, pass_version, next_rowid FROM library_screening WHERE id = 1"));
  if (rows.empty()) return {};
  return {int(readInteger(rows.front().at(0))), int(readInteger(rows.front().at(1))), readInteger(rows.front().at(2))};
}

void writeStateOn(DatabaseConnection& c, const LibraryScreening& state) {
  c.execute(QStringLiteral("INSERT OR REPLACE INTO library_screening (id, screened_version, pass_version, next_rowid) "
                           "VALUES (1, ?, ?, ?)"),
            {qint64{state.screenedVersion}, qint64{state.passVersion}, state.nextRowid});
}

}  // namespace

// The step's values, held across its awaits (a coroutine's frame may not
// hold types of an unnamed namespace).
namespace rescreen_step {

struct Candidate {
  QString id;
  QString contentType;
  QString payload;
  std::optional<QString> articleText;
  std::optional<QString> keywords;  // the stored JSON list
};

struct Batch {
  std::vector<Candidate> clips;
  int rows = 0;              // rows the step covers, screened or left as they are
  qint64 lastRowid = 0;      // the step goes up to this row
  bool reachedEnd = false;
};

// The rows after `after`, up to the step's bounds; "#Sensitive" and
// "#Binary" clips are covered but not read.
static Batch readBatch(DatabaseConnection& c, qint64 after, int maxClips, qint64 maxCharacters) {
  Batch batch;
  batch.lastRowid = after;
  const std::vector<SqlRow> sizes = c.select(
      QStringLiteral("SELECT rowid, length(payload) + coalesce(length(article_text), 0) FROM clip_events "
                     "WHERE rowid > ? ORDER BY rowid LIMIT ?"),
      {after, qint64{maxClips} + 1});
  qint64 characters = 0;
  for (const SqlRow& row : sizes) {
    const qint64 length = isNull(row.at(1)) ? 0 : readInteger(row.at(1));
    if (batch.rows == maxClips || (batch.rows > 0 && characters + length > maxCharacters)) break;
    characters += length;
    batch.lastRowid = readInteger(row.at(0));
    ++batch.rows;
  }
  batch.reachedEnd = batch.rows == int(sizes.size());
  if (batch.rows == 0) return batch;
  const auto optionalText = [](const SqlValue& value) {
    return isNull(value) ? std::nullopt : std::optional<QString>(readText(value));
  };
  for (const SqlRow& row : c.select(QStringLiteral("SELECT id, content_type, payload, article_text, extracted_keywords "
                                                   "FROM clip_events WHERE rowid > ? AND rowid <= ? AND (tag IS NULL "
                                                   "OR tag NOT IN ('#Sensitive', '#Binary')) ORDER BY rowid"),
                                    {after, batch.lastRowid})) {
    batch.clips.push_back({readText(row.at(0)), readText(row.at(1)), readText(row.at(2)), optionalText(row.at(3)),
                           optionalText(row.at(4))});
  }
  return batch;
}

struct Find {
  QString id;
  bool sensitive = false;     // masked as at capture; else only its random terms go
  bool keepsArticle = false;  // a file's own text, kept as a copied text's payload is
  QStringList secretTerms;    // terms that spell a secret, or part of one, or read as random
  QStringList countedTerms;   // the other terms the vocabulary counted for the clip
  QString keptKeywords;       // a clean clip's keywords without its random ones (a JSON list)
};

}  // namespace rescreen_step

namespace {

using rescreen_step::Batch;
using rescreen_step::Candidate;
using rescreen_step::Find;
using rescreen_step::readBatch;

QStringList keywordsOf(const std::optional<QString>& json) {
  QStringList out;
  if (!json) return out;
  for (const QJsonValue& item : QJsonDocument::fromJson(json->toUtf8()).array())
    if (item.isString()) out << item.toString();
  return out;
}

// The text of a clip the screening reads: its payload, and a file's or a
// picture's own text (what was extracted or recognised).
QStringList screenedTexts(const Candidate& clip) {
  QStringList texts{clip.payload};
  if (clip.articleText && isFileBackedContentType(clip.contentType)) texts << *clip.articleText;
  return texts;
}

// The clips the rules find sensitive, and which of their terms hold a
// secret; and the clean clips whose keywords hold a word that reads as
// random (a key or token screened by no rule of its time).
std::vector<Find> screen(const std::vector<Candidate>& clips) {
  std::vector<Find> finds;
  for (const Candidate& clip : clips) {
    const QStringList texts = screenedTexts(clip);
    const bool sensitive = std::any_of(texts.begin(), texts.end(), [](const QString& text) {
      return SafetyGate::evaluate(text).level != SensitivityLevel::none;
    });
    // The terms as the vocabulary counted them: the first few, lower-cased.
    QStringList terms;
    for (const QString& keyword : keywordsOf(clip.keywords)) {
      const QString term = keyword.trimmed().toLower();
      if (term.size() >= 2 && !terms.contains(term)) terms << term;
    }
    if (!sensitive) {
      Find find{clip.id, false, false, {}, {}, {}};
      QJsonArray kept;
      for (const QString& keyword : keywordsOf(clip.keywords)) {
        if (holdsRandomWord(keyword)) find.secretTerms << keyword.trimmed().toLower();
        else kept.append(keyword);
      }
      if (find.secretTerms.isEmpty()) continue;
      find.keptKeywords = QString::fromUtf8(QJsonDocument(kept).toJson(QJsonDocument::Compact));
      finds.push_back(std::move(find));
      continue;
    }
    QStringList secrets;
    for (const QString& text : texts)
      for (const SecretMatch& secret : findSecrets(text)) secrets << text.mid(secret.start, secret.length).trimmed().toLower();
    Find find{clip.id, true, isFileBackedContentType(clip.contentType), {}, {}, {}};
    for (qsizetype i = 0; i < terms.size(); ++i) {
      const QString& term = terms.at(i);
      bool secret = holdsRandomWord(term);
      for (const QString& value : secrets)
        secret = secret || value.contains(term) || (value.size() >= 3 && term.contains(value));
      if (secret) {
        find.secretTerms << term;
      } else if (i < kTermsPerClip) {
        find.countedTerms << term;
      }
    }
    finds.push_back(std::move(find));
  }
  return finds;
}

// Masks the finds as at capture and records the step, in one transaction.
void writeStep(DatabaseConnection& c, const std::vector<Find>& finds, const LibraryScreening& after) {
  for (const Find& find : finds) {
    if (find.sensitive) {
      ClipEventsCompanion masked;
      masked.tag = kSensitive;
      masked.extractedKeywords = Value<QString>(std::nullopt);
      masked.implicitCategories = Value<QString>(std::nullopt);
      masked.generatedSummary = Value<QString>(std::nullopt);
      if (!find.keepsArticle) masked.articleText = Value<QString>(std::nullopt);
      c.update(masked, QStringLiteral("id = ?"), {find.id});
      c.deleteWhere(UrlMetadataTable::instance(), QStringLiteral("clip_id = ?"), {find.id});
    } else {
      ClipEventsCompanion cleaned;
      cleaned.extractedKeywords = find.keptKeywords;
      c.update(cleaned, QStringLiteral("id = ?"), {find.id});
    }
    for (const QString& term : find.secretTerms) {
      c.deleteWhere(HalvexKeywordsTable::instance(), QStringLiteral("term = ?"), {term});
      c.deleteWhere(HalvexConnectionsTable::instance(), QStringLiteral("term_a = ? OR term_b = ?"), {term, term});
    }
    for (const QString& term : find.countedTerms)
      c.execute(QStringLiteral("UPDATE halvex_keywords SET frequency = frequency - 1 WHERE term = ? AND "
                               "notebook_id = ?"),
                {term, kMaster});
    if (!find.countedTerms.isEmpty()) {
      c.reportUpdate(HalvexKeywordsTable::instance().aliasedName(), false);
      c.deleteWhere(HalvexKeywordsTable::instance(), QStringLiteral("frequency <= 0"));
    }
  }
  // The saved themes may name what was found: the map is worked out again.
  if (!finds.empty()) c.deleteWhere(TriageCacheTable::instance());
  writeStateOn(c, after);
}

}  // namespace

const Provider<LibraryRescreen> libraryRescreenProvider{
    "libraryRescreenProvider",
    [](ProviderContainer& c) { return std::make_unique<LibraryRescreen>(dbProvider(c), enrichmentQueue()); }};

LibraryRescreen::LibraryRescreen(KorvelDatabase& database, WorkloadQueue& queue, Options options, QObject* parent)
    : QObject(parent), database_(database), queue_(queue), options_(options) {}

QFuture<LibraryScreening> LibraryRescreen::readState(KorvelDatabase& database) {
  return database.run([](DatabaseConnection& c) { return readStateOn(c); });
}

QFuture<LibraryRescreenReport> LibraryRescreen::run(int rulesVersion) {
  if (running_ && !running_->isFinished()) return *running_;
  running_ = pass(rulesVersion).future();
  return *running_;
}

// Every awaited future is first held in a named variable: temporaries inside
// a co_await expression are miscompiled by the project's compiler.
UiTask<LibraryRescreenReport> LibraryRescreen::pass(int rulesVersion) {
  LibraryRescreenReport report;
  QFuture<LibraryScreening> reading = readState(database_);
  const LibraryScreening state = co_await awaitFuture(reading, this);
  if (state.screenedVersion >= rulesVersion) co_return report;
  // A pass of these rules stopped half-way goes on after its last step.
  qint64 next = state.passVersion == rulesVersion ? state.nextRowid : 0;
  const int screenedBefore = state.screenedVersion;
  QPointer<LibraryRescreen> self(this);
  for (;;) {
    // Each step waits for its turn in the queue, so copies, imports and
    // enrichment runs go on between steps.
    QFuture<StepOutcome> stepping = queue_.add(
        [self, rulesVersion, screenedBefore, next]() -> QFuture<StepOutcome> {
          if (!self) return QtFuture::makeReadyFuture(StepOutcome{0, 0, next, true});
          return self->step(rulesVersion, screenedBefore, next).future();
        },
        QStringLiteral("Screening the library again"));
    const StepOutcome outcome = co_await awaitFuture(stepping, this);
    ++report.steps;
    report.screened += outcome.screened;
    report.masked += outcome.masked;
    next = outcome.lastRowid;
    if (outcome.reachedEnd) break;
  }
  if (report.masked > 0 || report.screened > 0)
    logger().info(QStringLiteral("The library was screened again with the current rules: %1 clips, %2 masked.")
                      .arg(report.screened)
                      .arg(report.masked));
  co_return report;
}

UiTask<LibraryRescreen::StepOutcome> LibraryRescreen::step(int rulesVersion, int screenedBefore, qint64 after) {
  const Options options = options_;
  QFuture<Batch> reading = database_.run([after, options](DatabaseConnection& c) {
    ensureStateTable(c);
    return readBatch(c, after, options.clipsPerStep, options.charactersPerStep);
  });
  const Batch batch = co_await awaitFuture(reading, this);
  QFuture<std::vector<Find>> screening = QtConcurrent::run([clips = batch.clips] { return screen(clips); });
  const std::vector<Find> finds = co_await awaitFuture(screening, this);
  LibraryScreening state;
  state.passVersion = rulesVersion;
  state.nextRowid = batch.lastRowid;
  state.screenedVersion = batch.reachedEnd ? rulesVersion : screenedBefore;
  QFuture<int> writing = database_.transaction([finds, state](DatabaseConnection& c) {
    writeStep(c, finds, state);
    return 0;
  });
  co_await awaitFuture(writing, this);
  const auto masked = std::count_if(finds.begin(), finds.end(), [](const Find& find) { return find.sensitive; });
  co_return StepOutcome{int(batch.clips.size()), int(masked), batch.lastRowid, batch.reachedEnd};
}

}  // namespace korvel
