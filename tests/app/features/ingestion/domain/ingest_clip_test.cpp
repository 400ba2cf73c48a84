#include "features/ingestion/domain/usecases/ingest_clip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>
#include <memory>

#include "core/database/korvel_database.h"
#include "core/platform/desktop_notifications.h"
#include "core/services/user_notices.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/preference_store.h"
#include "core/services/isolate_pool.h"
#include "core/services/pipeline_activity.h"
#include "core/utils/logger.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_fingerprint_service.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

using test::awaitFuture;

struct RecordingEnrichment : ClipEnrichmentHandoff {
  QFuture<void> runBackgroundEnrichment(const QString& clipId, const QString&) override {
    runs << clipId;
    QPromise<void> done;
    done.start();
    done.finish();
    return done.future();
  }
  QStringList runs;
};

const char* kPrivateKey = "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----";

class IngestClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir_.path() + "/clips.sqlite";
    db_ = std::make_unique<KorvelDatabase>(options);
    repository_ = std::make_unique<ClipRepository>(*db_);
    pool_ = std::make_unique<IsolatePool>(2, 10s);
    gate_ = std::make_unique<TriageGate>(*pool_, TriageConfig{});
    store_ = std::make_unique<PreferenceStore>(dir_.path() + "/preferences.json");
    registry_ = std::make_unique<ContentHashRegistry>(*store_);
    activity_ = std::make_unique<PipelineActivityNotifier>();
    enrichment_ = std::make_shared<RecordingEnrichment>();
    useCase_ = std::make_unique<IngestClipUseCase>(IngestDependencies{
        repository_.get(), db_.get(), gate_.get(), registry_.get(), activity_.get(), &queue_, enrichment_});
  }
  void TearDown() override {
    useCase_.reset();
    db_->close();
  }

  std::optional<QString> ingest(const QString& content) { return awaitFuture(useCase_->execute(content)); }
  std::vector<ClipEvent> clips() { return awaitFuture(db_->select<ClipEventsTable>()); }
  ClipEvent clip(const QString& id) { return *awaitFuture(db_->getClipById(id)); }
  void ageClip(const QString& id) {
    ClipEventsCompanion update;
    update.timestamp = timeFromSeconds(1'600'000'000);
    awaitFuture(db_->update(update, "\"id\" = ?", {id}));
  }
  // Lets the queued enrichment tasks run.
  void settle() { ASSERT_TRUE(test::waitUntil([&] { return queue_.pendingCount() == 0; })); }

  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<ClipRepository> repository_;
  std::unique_ptr<IsolatePool> pool_;
  std::unique_ptr<TriageGate> gate_;
  std::unique_ptr<PreferenceStore> store_;
  std::unique_ptr<ContentHashRegistry> registry_;
  std::unique_ptr<PipelineActivityNotifier> activity_;
  std::shared_ptr<RecordingEnrichment> enrichment_;
  WorkloadQueue queue_;
  std::unique_ptr<IngestClipUseCase> useCase_;
};

TEST_F(IngestClipTest, StoresTrimmedTextOnceAndTouchesItWhenItComesAgain) {
  const std::optional<QString> first = ingest("  hi there  ");
  ASSERT_TRUE(first);
  ageClip(*first);
  EXPECT_EQ(ingest("hi there\n"), first);

  const auto rows = clips();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].payload, "hi there");
  EXPECT_EQ(rows[0].contentType, "text");
  EXPECT_EQ(rows[0].eventType, "created");
  EXPECT_EQ(rows[0].tag, QString("#Processing"));
  EXPECT_GT(rows[0].timestamp, timeFromSeconds(1'600'000'000));
  settle();
  // Enriched when stored, and again because it was still processing when it came back.
  EXPECT_EQ(enrichment_->runs, (QStringList{*first, *first}));
  EXPECT_FALSE(activity_->state());
  EXPECT_EQ(activity_->activeCount(), 0);
}

TEST_F(IngestClipTest, EmptyContentGivesNothing) {
  EXPECT_EQ(ingest("   \n\t "), std::nullopt);
  EXPECT_TRUE(clips().empty());
}

TEST_F(IngestClipTest, AFileAddressIsStoredAsItsPathUnderTheHashOfItsBytes) {
  const QString path = dir_.path() + "/a.pdf";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("%PDF-1.4\n" + QByteArray(200000, 'x'));
  file.close();

  const std::optional<QString> id = ingest(QUrl::fromLocalFile(path).toString());
  ASSERT_TRUE(id);
  const ClipEvent stored = clip(*id);
  EXPECT_EQ(stored.contentType, "filePath");
  EXPECT_EQ(stored.payload, path);
  QProcess sha256sum;
  sha256sum.start("sha256sum", {path});
  ASSERT_TRUE(sha256sum.waitForFinished());
  EXPECT_EQ(stored.contentHash, QString::fromLatin1(sha256sum.readAllStandardOutput()).section(' ', 0, 0));

  // The same bytes under another name are the same clip.
  const QString copy = dir_.path() + "/copy.pdf";
  ASSERT_TRUE(QFile::copy(path, copy));
  EXPECT_EQ(ingest(copy), id);
  EXPECT_EQ(clips().size(), 1u);
}

// Soft waves: brightness rises and falls across the picture.
QImage wavesPicture() {
  QImage picture(64, 48, QImage::Format_RGB32);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const int v = int(128 + 90 * std::sin(x * 0.3) * std::cos(y * 0.15));
      picture.setPixel(x, y, qRgb(v, v, 255 - v));
    }
  return picture;
}

// A picture copied to the clipboard again in other bytes is the stored
// clipboard picture; two files are never merged by their pixels, their
// likeness is kept as a relation.
TEST_F(IngestClipTest, TheSamePictureIsOneClipOnlyWhenTheClipboardGaveItAgain) {
  const QString clipboardFolder = clipboardImageFolder();
  ASSERT_TRUE(QDir().mkpath(clipboardFolder));
  const struct {
    const char* what;
    QString first;
    const char* firstFormat;
    QString second;
    const char* secondFormat;
    bool oneClip;
  } cases[] = {
      {"two files", dir_.path() + "/logo.png", "PNG", dir_.path() + "/logo.jpg", "JPG", false},
      {"a clipboard picture and a file", clipboardFolder + "/clipboard-image-7-aaaaaaaaaaaa.png", "PNG",
       dir_.path() + "/logo.bmp", "BMP", false},
      {"the clipboard twice", clipboardFolder + "/clipboard-image-8-bbbbbbbbbbbb.png", "PNG",
       clipboardFolder + "/clipboard-image-9-cccccccccccc.png", "PNG", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    awaitFuture(db_->deleteWhere(db_->clipEvents(), QString()));
    const QImage picture = wavesPicture();
    ASSERT_TRUE(picture.save(c.first, c.firstFormat, 100));
    // The second one re-encoded: other bytes, same pixels (or nearly).
    ASSERT_TRUE(picture.convertToFormat(QImage::Format_ARGB32).save(c.second, c.secondFormat, 95));
    const std::optional<QString> first = ingest(c.first);
    ASSERT_TRUE(first);
    EXPECT_EQ(clip(*first).contentType, "imagePath");
    const std::optional<QString> second = ingest(c.second);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second == *first, c.oneClip);
    EXPECT_EQ(clips().size(), c.oneClip ? 1u : 2u);
    if (!c.oneClip) EXPECT_EQ(clip(*second).similarClipIds, "[\"" + *first + "\"]");
  }
}

TEST_F(IngestClipTest, DistinctPicturesWithoutStructureAreEachKept) {
  // Flat colours and smooth gradients all have (nearly) uniform difference
  // hashes: none of them may be taken for another.
  const struct {
    const char* name;
    std::function<QRgb(int, int)> pixel;
  } pictures[] = {
      {"red", [](int, int) { return qRgb(220, 20, 20); }},
      {"blue", [](int, int) { return qRgb(20, 20, 220); }},
      {"rising", [](int x, int) { return qRgb(3 * x, 3 * x, 3 * x); }},
      {"falling", [](int x, int) { return qRgb(250 - 3 * x, 250 - 3 * x, 250 - 3 * x); }},
      {"top-down", [](int, int y) { return qRgb(4 * y, 100, 50); }},
      {"almost-flat", [](int x, int y) { return x == 40 && y == 20 ? qRgb(0, 0, 0) : qRgb(90, 90, 90); }},
  };
  QSet<QString> ids;
  std::optional<QString> red;
  for (const auto& picture : pictures) {
    QImage image(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) image.setPixel(x, y, picture.pixel(x, y));
    const QString path = dir_.path() + "/" + picture.name + ".png";
    ASSERT_TRUE(image.save(path, "PNG"));
    const std::optional<QString> id = ingest(path);
    ASSERT_TRUE(id) << picture.name;
    ids << *id;
    if (!red) red = id;
  }
  EXPECT_EQ(ids.size(), int(std::size(pictures)));
  // The exact-bytes check still applies to them.
  const QString again = dir_.path() + "/red-again.png";
  ASSERT_TRUE(QFile::copy(dir_.path() + "/red.png", again));
  EXPECT_EQ(ingest(again), red);
  EXPECT_EQ(clips().size(), std::size(pictures));
}

TEST_F(IngestClipTest, AHugePictureIsComparedLikeAnyOther) {
  // 12000 x 12000 pixels: too large to decode whole, yet the same picture as
  // its small copy.
  const QString huge = dir_.path() + "/huge.png";
  ASSERT_TRUE(QFile::copy(QStringLiteral(KORVEL_FIXTURES_DIR) + "/images/huge_bands.png", huge));
  const int bands[] = {200, 50, 180, 30, 220, 90, 140, 60, 250};
  QImage small(900, 900, QImage::Format_RGB32);
  for (int y = 0; y < 900; ++y)
    for (int x = 0; x < 900; ++x) small.setPixel(x, y, qRgb(bands[x / 100], bands[x / 100], bands[x / 100]));
  const QString copy = dir_.path() + "/small.png";
  ASSERT_TRUE(small.save(copy, "PNG"));

  const std::optional<QString> id = ingest(huge);
  ASSERT_TRUE(id);
  const std::optional<QString> smallId = ingest(copy);
  ASSERT_TRUE(smallId);
  EXPECT_NE(smallId, id) << "two files stay two clips";
  EXPECT_EQ(clip(*smallId).similarClipIds, "[\"" + *id + "\"]");
}

TEST_F(IngestClipTest, ABareHostNameBecomesALink) {
  const std::optional<QString> id = ingest("example.com");
  ASSERT_TRUE(id);
  const ClipEvent stored = clip(*id);
  EXPECT_EQ(stored.contentType, "url");
  EXPECT_EQ(stored.payload, "https://example.com");
}

TEST_F(IngestClipTest, ASecretIsStoredAsSensitiveAndNeverEnriched) {
  QStringList console;
  ConsoleWriter previous = logger().setConsoleWriter([&](const QString& line) { console << line; });
  const std::optional<QString> id = ingest(kPrivateKey);
  logger().setConsoleWriter(previous);
  ASSERT_TRUE(id);
  EXPECT_EQ(clip(*id).tag, QString("#Sensitive"));
  settle();
  EXPECT_TRUE(enrichment_->runs.isEmpty());
  EXPECT_FALSE(console.join('\n').contains("MIIEv"));
}

// Only an exact repeat touches a clip. Copies that merely resemble a stored
// one (the same words but for numbers or short words, other punctuation or
// case, one word edited) are each kept, with the likeness as a relation; the
// rest of the routing applies to them as to any new copy.
TEST_F(IngestClipTest, EveryDistinctCopyIsKeptWithItsLikenessAsARelation) {
  QStringList paragraph;
  for (int i = 0; i < 35; ++i) paragraph << QStringLiteral("word%1").arg(i, 2, 10, QChar('0'));
  const QString before = paragraph.join(' ');
  paragraph[17] = "edited";
  const QString after = paragraph.join(' ');
  const struct {
    const char* what;
    QString stored;
    QString incoming;
    const char* incomingTag;
  } cases[] = {
      {"issue links", "https://github.com/example/project/issues/41", "https://github.com/example/project/issues/42",
       "#Processing"},
      {"numbered copies", "quick copy number 5 of the run", "quick copy number 6 of the run", "#Processing"},
      {"other brackets", "result = compute(items)", "result = compute[items]", "#Processing"},
      {"case and punctuation", "Hello, World", "hello world", "#Processing"},
      {"one word edited", before, after, "#Processing"},
      {"a secret stays a secret", "api_key = ABCDEFGHIJKLMNOPQRSTUV1234", "api_key: ABCDEFGHIJKLMNOPQRSTUV1234",
       "#Sensitive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    awaitFuture(db_->deleteWhere(db_->clipEvents(), QString()));
    enrichment_->runs.clear();
    const std::optional<QString> stored = ingest(c.stored);
    ASSERT_TRUE(stored);
    ageClip(*stored);
    const std::optional<QString> incoming = ingest(c.incoming);
    ASSERT_TRUE(incoming);
    ASSERT_NE(*incoming, *stored);
    const ClipEvent kept = clip(*incoming);
    EXPECT_EQ(kept.payload, c.incoming.trimmed());
    EXPECT_EQ(kept.tag, QString(c.incomingTag));
    EXPECT_EQ(kept.similarClipIds, "[\"" + *stored + "\"]");
    EXPECT_EQ(clip(*stored).timestamp, timeFromSeconds(1'600'000'000)) << "the earlier clip is not touched";
    settle();
    EXPECT_EQ(enrichment_->runs.contains(*incoming), QString(c.incomingTag) != "#Sensitive");
    // The exact repeat still only moves its clip to the top.
    ageClip(*incoming);
    EXPECT_EQ(ingest(c.incoming), incoming);
    EXPECT_GT(clip(*incoming).timestamp, timeFromSeconds(1'600'000'000));
    EXPECT_EQ(clips().size(), 2u);
  }
}

// The near-duplicate test is made on the database thread when it is small and
// the window's profiles are known, on the triage pool when it is large, and
// after a worker worked the profiles out when they are not known yet; each
// must give the gate's verdict (kept as a relation).
TEST_F(IngestClipTest, NearDuplicatesAreFoundWhereverTheComparisonRuns) {
  gate_->setConfig(TriageConfig{}.copyWith(0));  // no size limit: texts large enough for the pool
  QStringList many;
  for (int i = 0; i < 40000; ++i) many << QStringLiteral("w%1").arg(i);
  const QString longText = many.join(' ');
  const QString words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november";
  struct Case {
    const char* what;
    QString stored;
    QString incoming;
    bool alike;
    bool storedBeforeStart = false;  // in the library before this use case saw it: no kept profile
  };
  const std::vector<Case> cases = {
      {"small, similar", words + " oscar papa", words + " oscar papa quebec", true},
      {"small, different", words, "the quick brown fox jumps over the lazy dog again and again", false},
      {"large (on the pool), similar", longText, "Again: " + longText, true},
      {"small, similar, stored before", words + " sierra tango", words + " sierra tango uniform", true, true},
      {"small, different, stored before", words, "a different sentence about nothing in particular", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    awaitFuture(db_->deleteWhere(db_->clipEvents(), QString()));
    std::optional<QString> stored;
    if (c.storedBeforeStart) {
      auto row = ClipEventsCompanion::insert("before-start", "created", "text", c.stored, "hash-before-start");
      row.tag = QString("#Untagged");
      awaitFuture(db_->insert(row));
      stored = "before-start";
    } else {
      stored = ingest(c.stored);
    }
    ASSERT_TRUE(stored);
    ageClip(*stored);
    const std::optional<QString> incoming = ingest(c.incoming);
    ASSERT_TRUE(incoming);
    EXPECT_NE(*incoming, *stored);
    EXPECT_EQ(clips().size(), 2u);
    EXPECT_EQ(clip(*incoming).similarClipIds,
              c.alike ? std::optional<QString>("[\"" + *stored + "\"]") : std::optional<QString>());
  }
}

TEST_F(IngestClipTest, ContentOverTheSizeLimitIsRefused) {
  gate_->setConfig(TriageConfig{}.copyWith(4096));
  EXPECT_EQ(ingest(QString("lorem ipsum dolor sit amet ").repeated(200)), std::nullopt);
  EXPECT_TRUE(clips().empty());
}

TEST_F(IngestClipTest, ContentOfAnArchivedClipReturnsItAndLeavesItArchived) {
  const std::optional<QString> id = ingest("archived notes about the launch");
  ASSERT_TRUE(id);
  awaitFuture(repository_->deleteClip(*id));
  EXPECT_EQ(ingest("archived notes about the launch"), id);
  EXPECT_TRUE(clip(*id).isArchived);
}

TEST_F(IngestClipTest, AStaleFingerprintOfAnArchivedClipDoesNotStopTheIngest) {
  const std::optional<QString> first = ingest("Quarterly numbers, final version");
  ASSERT_TRUE(first);
  awaitFuture(repository_->deleteClip(*first));
  // Same words, other punctuation: same fingerprint, other exact hash.
  const std::optional<QString> second = ingest("quarterly numbers final version!");
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_EQ(registry_->findClipId(ContentDeduplicator::generateSemanticFingerprint("quarterly numbers final version")),
            second);
  // While the clip shows, the fingerprint finds it: a likeness, kept on the new copy.
  const std::optional<QString> third = ingest("QUARTERLY -- numbers, final... version");
  ASSERT_TRUE(third);
  EXPECT_NE(third, second);
  EXPECT_EQ(clip(*third).similarClipIds, "[\"" + *second + "\"]");
  EXPECT_EQ(clips().size(), 3u);
}

TEST_F(IngestClipTest, RetriageRetypesUnknownContentAndKeepsANearDuplicateWithItsLikeness) {
  ClipEventsCompanion unknown =
      ClipEventsCompanion::insert("unknown-1", "created", "mystery", "plain words from somewhere", "hash-u1");
  unknown.tag = QString("#UnknownContent");
  awaitFuture(db_->insert(unknown));
  awaitFuture(useCase_->retriageUnknownContent(clip("unknown-1")));
  EXPECT_EQ(clip("unknown-1").contentType, "text");
  EXPECT_EQ(clip("unknown-1").tag, QString("#Untagged"));

  const std::optional<QString> original = ingest("release checklist for the mobile application update");
  ASSERT_TRUE(original);
  ClipEventsCompanion copy = ClipEventsCompanion::insert("unknown-2", "created", "mystery", "ignored", "hash-u2");
  copy.tag = QString("#UnknownContent");
  copy.articleText = QString("Release checklist for the mobile application update");
  awaitFuture(db_->insert(copy));
  awaitFuture(useCase_->retriageUnknownContent(clip("unknown-2")));
  EXPECT_FALSE(clip("unknown-2").isArchived);
  EXPECT_EQ(clip("unknown-2").contentType, "text");
  EXPECT_EQ(clip("unknown-2").tag, QString("#Untagged"));
  EXPECT_EQ(clip("unknown-2").similarClipIds, "[\"" + *original + "\"]");
  EXPECT_FALSE(clip(*original).isArchived);
}

// ---- copies the library cannot take ----

struct RecordedDesktop : DesktopNotifier {
  void notify(const QString&, const QString&, const QString& body) override { bodies << body; }
  QStringList bodies;
};

// A library that takes no more pages, as on a full disk (SQLite's own limit
// on the file's size gives the same failure as the disk would).
class WaitingCopiesTest : public IngestClipTest {
 protected:
  void SetUp() override {
    IngestClipTest::SetUp();
    container_.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(desktop_));
    QObject::connect(&userNoticesProvider(container_), &UserNotices::posted, &context_,
                     [this](const UserNotice& notice) { posted_ << notice; });
    remake();
  }
  // A new use case over the same library, as after a restart.
  void remake(std::chrono::milliseconds firstRetry = std::chrono::hours(1)) {
    useCase_.reset();
    IngestDependencies deps{repository_.get(), db_.get(), gate_.get(), registry_.get(), activity_.get(), &queue_,
                            enrichment_};
    deps.notices = &userNoticesProvider(container_);
    deps.waiting.firstRetry = firstRetry;
    deps.waiting.keptPath = keptPath();
    deps.waiting.libraryFolder = dir_.path();
    useCase_ = std::make_unique<IngestClipUseCase>(std::move(deps));
  }
  QString keptPath() const { return dir_.path() + "/runtime/waiting-copies.json"; }
  void setDiskFull(bool full) {
    awaitFuture(db_->run([full](DatabaseConnection& c) {
      const qint64 pages = readInteger(c.selectValue("PRAGMA page_count"));
      c.selectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(full ? pages : 1073741823));
      return 0;
    }));
  }
  // A copy as the clipboard hands it on: it finishes at once, stored or waiting.
  void copy(const QString& text) {
    EXPECT_EQ(awaitFuture(useCase_->execute(text, std::nullopt, WhenHeld::finishAtOnce)), std::nullopt);
  }
  static QString text(int i) {
    // Long enough to need pages of its own.
    return QStringLiteral("copy %1 of the quarterly harbour report ").arg(i) + QString(5000, QChar('a' + i));
  }
  std::optional<UserNotice> waitingNotice() {
    return userNoticesProvider(container_).ongoingNotice(WaitingClipWrites::noticeKey);
  }
  QStringList storedInOrder() {
    QStringList payloads;
    for (const ClipEvent& c : awaitFuture(db_->select<ClipEventsTable>({}, {}, "ORDER BY rowid"))) payloads << c.payload;
    return payloads;
  }
  int keptCount() {
    QFile file(keptPath());
    return file.open(QIODevice::ReadOnly) ? int(QJsonDocument::fromJson(file.readAll()).array().size()) : 0;
  }

  ProviderContainer container_;
  std::shared_ptr<RecordedDesktop> desktop_ = std::make_shared<RecordedDesktop>();
  QObject context_;
  QList<UserNotice> posted_;
};

TEST_F(WaitingCopiesTest, CopiesThatCannotBeWrittenWaitInOrderAndAreWrittenWhenSpaceReturns) {
  ingest("a first clip, written before the disk filled up");
  setDiskFull(true);
  QStringList copied;
  for (int i = 0; i < 8; ++i) {
    copied << text(i);
    copy(copied.back());
  }
  EXPECT_EQ(storedInOrder().size(), 1) << "nothing got in";
  EXPECT_EQ(useCase_->waitingWrites().count(), 8);
  ASSERT_TRUE(test::waitUntil([&] { return waitingNotice() && waitingNotice()->text.contains("8 copies"); }));
  const UserNotice notice = *waitingNotice();
  EXPECT_EQ(notice.level, NoticeLevel::error);
  EXPECT_TRUE(notice.text.contains("disk that holds your library is full")) << notice.text.toStdString();
  EXPECT_TRUE(notice.text.contains(dir_.path())) << "names the folder to make room in";
  EXPECT_FALSE(notice.text.contains("lost")) << "they are kept across a quit";
  ASSERT_TRUE(test::waitUntil([&] { return keptCount() == 8; }));

  // Still full: trying again keeps them, in order.
  notice.action();
  ASSERT_TRUE(test::waitUntil([&] { return activity_->activeCount() == 0; }));
  EXPECT_EQ(useCase_->waitingWrites().count(), 8);

  setDiskFull(false);
  ASSERT_EQ(notice.actionLabel, "Try Again");
  notice.action();
  ASSERT_TRUE(test::waitUntil([&] { return !useCase_->waitingWrites().holding(); }, 20000));
  EXPECT_EQ(storedInOrder().mid(1), copied) << "every copy, in the order it was made";
  EXPECT_FALSE(waitingNotice()) << "the banner is gone";
  EXPECT_EQ(posted_.last().text, "Korvel saved the 8 copies that were waiting.");
  ASSERT_TRUE(test::waitUntil([&] { return !QFile::exists(keptPath()); }));
}

// An import waits for its clip's id (to file it in a folder); the timer
// tries again by itself.
TEST_F(WaitingCopiesTest, AWaitingImportFinishesWithItsClipOnceTheTimerGetsItIn) {
  remake(std::chrono::milliseconds(50));
  setDiskFull(true);
  QFuture<std::optional<QString>> importing = useCase_->execute(text(1));
  ASSERT_TRUE(test::waitUntil([&] { return useCase_->waitingWrites().holding(); }));
  EXPECT_FALSE(importing.isFinished());
  setDiskFull(false);
  const std::optional<QString> id = awaitFuture(importing);
  ASSERT_TRUE(id);
  EXPECT_EQ(clip(*id).payload, text(1));
}

// The timed tries wait twice as long each time, up to the longest pause; a
// copy that arrives meanwhile is an extra try that leaves that pace alone.
TEST_F(WaitingCopiesTest, TimedTriesBackOffToTheLongestPauseAndNewCopiesDoNotStretchThem) {
  useCase_.reset();
  IngestDependencies deps{repository_.get(), db_.get(), gate_.get(), registry_.get(), activity_.get(), &queue_,
                          enrichment_};
  deps.waiting.firstRetry = std::chrono::milliseconds(40);
  deps.waiting.longestRetry = std::chrono::milliseconds(160);
  useCase_ = std::make_unique<IngestClipUseCase>(std::move(deps));
  WaitingClipWrites& waiting = useCase_->waitingWrites();
  setDiskFull(true);
  copy(text(1));
  EXPECT_EQ(waiting.scheduledRetryMs(), 40);
  copy(text(2));
  copy(text(3));
  ASSERT_TRUE(test::waitUntil([&] { return activity_->activeCount() == 0; }));
  EXPECT_EQ(waiting.scheduledRetryMs(), 40) << "the copies' own tries left the pause as it was";
  for (int expected : {80, 160, 160})
    ASSERT_TRUE(test::waitUntil([&] { return waiting.scheduledRetryMs() == expected; }, 5000)) << expected;
  EXPECT_EQ(waiting.count(), 3);
}

// Copies still waiting at a quit are taken up by the next start, first, with
// the time they were made.
TEST_F(WaitingCopiesTest, WaitingCopiesOutliveAQuitAndKeepTheirTime) {
  setDiskFull(true);
  copy(text(1));
  copy(text(2));
  ASSERT_TRUE(test::waitUntil([&] { return keptCount() == 2; }));
  useCase_.reset();
  setDiskFull(false);

  // A copy kept by an older run, made long ago.
  QFile kept(keptPath());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  QJsonArray list = QJsonDocument::fromJson(kept.readAll()).array();
  kept.close();
  QJsonObject first = list[0].toObject();
  first.insert("capturedAt", double(timeFromSeconds(1'600'000'000).toMSecsSinceEpoch()));
  list[0] = first;
  ASSERT_TRUE(kept.open(QIODevice::WriteOnly | QIODevice::Truncate));
  kept.write(QJsonDocument(list).toJson());
  kept.close();

  remake();
  useCase_->waitingWrites().resumeKept();
  ASSERT_TRUE(test::waitUntil([&] { return !useCase_->waitingWrites().holding(); }, 20000));
  const auto rows = awaitFuture(db_->select<ClipEventsTable>({}, {}, "ORDER BY rowid"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].payload, text(1));
  EXPECT_EQ(rows[0].timestamp, timeFromSeconds(1'600'000'000));
  EXPECT_EQ(rows[1].payload, text(2));
}

}  // namespace
}  // namespace korvel
