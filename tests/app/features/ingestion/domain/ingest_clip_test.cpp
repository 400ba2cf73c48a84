#include "features/ingestion/domain/usecases/ingest_clip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <functional>
#include <memory>

#include "core/database/korvel_database.h"
#include "core/platform/desktop_notifications.h"
#include "core/platform/user_notices.h"
#include "core/platform/clip_copy_back.h"
#include "core/platform/clipboard_images.h"
#include "core/platform/preference_store.h"
#include "core/services/isolate_pool.h"
#include "core/platform/desktop_notifications.h"
#include "core/services/pipeline_activity.h"
#include "core/platform/user_notices.h"
#include "core/utils/logger.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/data/repositories/clip_repository.h"
#include "features/ingestion/domain/services/content_fingerprint_service.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "core/utils/hash_util.h"
#include "features/ingestion/domain/usecases/clip_enrichment_handoff.h"
#include "features/ingestion/domain/usecases/clip_identity.h"
#include "support/app_test_environment.h"
#include "support/without_access_override.h"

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

TEST_F(IngestClipTest, StoresTextAsCopiedOnceAndTouchesItWhenTheSameBytesComeAgain) {
  const std::optional<QString> first = ingest("  hi there  ");
  ASSERT_TRUE(first);
  ageClip(*first);
  EXPECT_EQ(ingest("  hi there  "), first);

  const auto rows = clips();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].payload, "  hi there  ");
  EXPECT_EQ(rows[0].contentHash, generateSha256("  hi there  "));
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

// What was copied is what is stored: blanks and line ends, a link's
// fragment, the order of its query, its tracking words and the case of its
// host all stay, and two copies that differ in them are two clips (their
// likeness kept as a relation where the fingerprint sees it).
TEST_F(IngestClipTest, CopiesThatDifferOnlyInBlanksOrInTheirLinksFormAreEachKeptAsCopied) {
  const struct {
    const char* what;
    QString first;
    QString second;
  } cases[] = {
      {"indented code", "    if ready:\n        launch()\n", "if ready:\n        launch()"},
      {"fragments", "https://docs.example.org/guide/page#section-3", "https://docs.example.org/guide/page#section-4"},
      {"query order", "https://example.com/search?q=korvel&page=2", "https://example.com/search?page=2&q=korvel"},
      {"tracking words", "https://example.com/post/7", "https://example.com/post/7?utm_source=feed"},
      {"host case", "https://Example.COM/Docs", "https://example.com/Docs"},
      {"a line end after a link", "https://example.com/post/8", "https://example.com/post/8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    awaitFuture(db_->deleteWhere(db_->clipEvents(), QString()));
    const std::optional<QString> first = ingest(c.first);
    const std::optional<QString> second = ingest(c.second);
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(clip(*first).payload, c.first);
    EXPECT_EQ(clip(*second).payload, c.second);
    EXPECT_EQ(clip(*second).contentHash, generateSha256(c.second));
    EXPECT_EQ(ingest(c.first), first);
    EXPECT_EQ(ingest(c.second), second);
    EXPECT_EQ(clips().size(), 2u);
  }
}

TEST_F(IngestClipTest, EmptyContentGivesNothing) {
  EXPECT_EQ(ingest("   \n\t "), std::nullopt);
  EXPECT_TRUE(clips().empty());
}

// A file is its path and its bytes: the same bytes under two names are two
// clips, the same name with other bytes another one, and a deleted clip
// comes back when its file is copied again.
TEST_F(IngestClipTest, AFileIsItsPathAndItsBytes) {
  const QString path = dir_.path() + "/a.pdf";
  const auto write = [](const QString& name, const QByteArray& bytes) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  };
  write(path, "%PDF-1.4\n" + QByteArray(200000, 'x'));

  const std::optional<QString> id = ingest(path);
  ASSERT_TRUE(id);
  const ClipEvent stored = clip(*id);
  EXPECT_EQ(stored.contentType, "filePath");
  EXPECT_EQ(stored.payload, path);
  QProcess sha256sum;
  sha256sum.start("sha256sum", {path});
  ASSERT_TRUE(sha256sum.waitForFinished());
  const QString bytesHash = QString::fromLatin1(sha256sum.readAllStandardOutput()).section(' ', 0, 0);
  EXPECT_EQ(stored.contentHash, fileContentHash(path, bytesHash));
  ageClip(*id);
  EXPECT_EQ(ingest(path), id);
  EXPECT_GT(clip(*id).timestamp, timeFromSeconds(1'600'000'000));

  const QString copy = dir_.path() + "/copy.pdf";
  ASSERT_TRUE(QFile::copy(path, copy));
  const std::optional<QString> copyId = ingest(copy);
  ASSERT_TRUE(copyId);
  EXPECT_NE(copyId, id) << "two paths are two clips";
  EXPECT_EQ(clip(*copyId).payload, copy);

  awaitFuture(repository_->deleteClip(*copyId));
  EXPECT_EQ(ingest(copy), copyId);
  EXPECT_FALSE(clip(*copyId).isArchived) << "a deleted clip is no reason to refuse a later copy";

  write(path, "%PDF-1.4\nedited");
  const std::optional<QString> edited = ingest(path);
  ASSERT_TRUE(edited);
  EXPECT_NE(edited, id);
  EXPECT_EQ(clips().size(), 3u);
}

// A text that names a file is stored and pasted back as it was copied: a
// "file://" address with its escapes, a path with blanks around it or a line
// end after it. The file it names still gives the clip its kind and bytes;
// the same file copied in a file manager (its bare path) is a clip of its own.
TEST_F(IngestClipTest, ATextThatNamesAFileIsStoredAndPastedBackAsCopied) {
  const QString spaced = dir_.path() + "/q3 summary.txt";
  const QString notes = dir_.path() + "/notes.txt";
  for (const QString& name : {spaced, notes}) {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("the quarter in numbers\n");
  }
  const struct {
    QString copied;
    const char* type;
  } cases[] = {
      {QUrl::fromLocalFile(spaced).toString(QUrl::FullyEncoded), "filePath"},
      {"  " + notes + "\n", "filePath"},
      {"file://" + notes + "\r\n", "filePath"},
      {"/srv/reports/no such plan.txt", "text"},
      {"/srv/reports/plan.txt\n", "filePath"},
  };
  QSet<QString> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copied.toStdString());
    const std::optional<QString> id = ingest(c.copied);
    ASSERT_TRUE(id);
    const ClipEvent stored = clip(*id);
    EXPECT_EQ(stored.payload, c.copied);
    EXPECT_EQ(stored.contentType, c.type);
    const std::unique_ptr<QMimeData> back(copyBackMimeData(stored.id, stored.contentType, stored.payload));
    EXPECT_EQ(back->text(), c.copied) << "pasted back as copied";
    EXPECT_EQ(ingest(c.copied), id) << "the same copy again is a repeat";
    ids.insert(*id);
  }
  EXPECT_EQ(ids.size(), std::size(cases));
  const std::optional<QString> fromFiles = ingest(notes);
  ASSERT_TRUE(fromFiles);
  EXPECT_FALSE(ids.contains(*fromFiles));
  EXPECT_EQ(clip(*fromFiles).payload, notes);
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

// The waves with a small change, like a screenshot of the same window with
// one entry of a list moved: it looks alike, yet it is another picture.
QImage wavesPictureChanged() {
  QImage picture = wavesPicture();
  for (int y = 30; y < 33; ++y)
    for (int x = 40; x < 46; ++x) picture.setPixel(x, y, qRgb(20, 20, 20));
  return picture;
}

// A clipboard picture repeats a stored one only when its pixels are the
// same (then the redundant file it came in goes); a picture that merely
// looks alike, and any other file, is kept as its own clip with the
// likeness as a relation.
TEST_F(IngestClipTest, APictureRepeatsAnotherOnlyWhenTheClipboardGaveTheSamePixelsAgain) {
  const QString clipboardFolder = clipboardImageFolder();
  ASSERT_TRUE(QDir().mkpath(clipboardFolder));
  const struct {
    const char* what;
    QString first;
    QString second;
    const char* secondFormat;
    bool changed;
    bool oneClip;
  } cases[] = {
      {"the clipboard twice, re-encoded", clipboardFolder + "/clipboard-image-8-bbbbbbbbbbbb.png",
       clipboardFolder + "/clipboard-image-9-cccccccccccc.png", "PNG", false, true},
      {"the clipboard twice, a small change", clipboardFolder + "/clipboard-image-10-dddddddddddd.png",
       clipboardFolder + "/clipboard-image-11-eeeeeeeeeeee.png", "PNG", true, false},
      {"two files, same pixels", dir_.path() + "/logo.png", dir_.path() + "/logo-again.png", "PNG", false, false},
      {"two files, other encoding", dir_.path() + "/photo.png", dir_.path() + "/photo.jpg", "JPG", false, false},
      {"a clipboard picture and a file", clipboardFolder + "/clipboard-image-7-aaaaaaaaaaaa.png",
       dir_.path() + "/logo.bmp", "BMP", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    awaitFuture(db_->deleteWhere(db_->clipEvents(), QString()));
    ASSERT_TRUE(wavesPicture().save(c.first, "PNG", 100));
    // The second one in other bytes: another compression and an alpha channel.
    const QImage second = c.changed ? wavesPictureChanged() : wavesPicture();
    ASSERT_TRUE(second.convertToFormat(QImage::Format_ARGB32).save(c.second, c.secondFormat, 95));
    const std::optional<QString> firstId = ingest(c.first);
    ASSERT_TRUE(firstId);
    EXPECT_EQ(clip(*firstId).contentType, "imagePath");
    ageClip(*firstId);
    const std::optional<QString> secondId = ingest(c.second);
    ASSERT_TRUE(secondId);
    EXPECT_EQ(*secondId == *firstId, c.oneClip);
    EXPECT_EQ(clips().size(), c.oneClip ? 1u : 2u);
    if (c.oneClip) {
      EXPECT_GT(clip(*firstId).timestamp, timeFromSeconds(1'600'000'000));
      EXPECT_FALSE(QFile::exists(c.second)) << "the repeat's own file is not left behind";
      EXPECT_TRUE(QFile::exists(c.first));
    } else {
      EXPECT_EQ(clip(*secondId).payload, c.second);
      EXPECT_EQ(clip(*secondId).similarClipIds, "[\"" + *firstId + "\"]");
      EXPECT_EQ(clip(*firstId).timestamp, timeFromSeconds(1'600'000'000)) << "a likeness touches nothing";
    }
  }
}

// Libraries of earlier versions keep their clips: a file stored under the
// hash of its bytes is repeated by a copy of the same path (not of another
// path with the same bytes), a clipboard picture by another clipboard picture
// of the same bytes, and a text stored trimmed by a copy of exactly that text.
TEST_F(IngestClipTest, ClipsStoredByEarlierVersionsAreStillRecognised) {
  const QString clipboardFolder = clipboardImageFolder();
  ASSERT_TRUE(QDir().mkpath(clipboardFolder));
  const QString report = dir_.path() + "/report.txt";
  {
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("quarterly report\n");
  }
  const QString oldPicture = clipboardFolder + "/clipboard-image-3-0123456789ab.png";
  ASSERT_TRUE(wavesPicture().save(oldPicture, "PNG"));
  const auto bytesHashOf = [](const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? generateSha256Bytes(file.readAll()) : QString();
  };
  const auto storeOld = [&](const QString& id, const QString& type, const QString& payload, const QString& hash) {
    auto row = ClipEventsCompanion::insert(id, "created", type, payload, hash);
    row.tag = QString("#Untagged");
    row.timestamp = timeFromSeconds(1'600'000'000);
    awaitFuture(db_->insert(row));
  };
  storeOld("old-file", "filePath", report, bytesHashOf(report));
  storeOld("old-picture", "imagePath", oldPicture, bytesHashOf(oldPicture));
  storeOld("old-text", "text", "hello world", generateSha256("hello world"));

  EXPECT_EQ(ingest(report), "old-file");
  const QString newPicture = clipboardFolder + "/clipboard-image-4-0123456789ab.png";
  ASSERT_TRUE(QFile::copy(oldPicture, newPicture));
  EXPECT_EQ(ingest(newPicture), "old-picture");
  EXPECT_FALSE(QFile::exists(newPicture));
  EXPECT_EQ(ingest("hello world"), "old-text");
  for (const char* id : {"old-file", "old-picture", "old-text"})
    EXPECT_GT(clip(id).timestamp, timeFromSeconds(1'600'000'000)) << id;
  EXPECT_EQ(clips().size(), 3u);

  const QString sameBytes = dir_.path() + "/report-copy.txt";
  ASSERT_TRUE(QFile::copy(report, sameBytes));
  const std::optional<QString> other = ingest(sameBytes);
  ASSERT_TRUE(other);
  EXPECT_NE(*other, "old-file");
  const std::optional<QString> untrimmed = ingest("hello world\n");
  ASSERT_TRUE(untrimmed);
  EXPECT_NE(*untrimmed, "old-text");
  EXPECT_EQ(clips().size(), 5u);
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
  // The exact check still applies to them.
  EXPECT_EQ(ingest(dir_.path() + "/red.png"), red);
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
  EXPECT_EQ(stored.payload, "example.com") << "as copied";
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
      {"a secret stays a secret", "api_key = QK7ZV2XM9TRB4WNP8LDFHG31", "api_key: QK7ZV2XM9TRB4WNP8LDFHG31",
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
    EXPECT_EQ(kept.payload, c.incoming);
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

// Content brought in by import or drop meets the limit here, not in the
// clipboard service: the refusal is told, never only logged.
TEST_F(IngestClipTest, ContentOverTheSizeLimitIsRefusedAndTheUserIsTold) {
  struct SilentDesktop : DesktopNotifier {
    void notify(const QString&, const QString&, const QString&) override {}
  };
  ProviderContainer container;
  container.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(std::make_shared<SilentDesktop>()));
  UserNotices& notices = userNoticesProvider(container);
  QStringList told;
  QObject::connect(&notices, &UserNotices::posted, [&](const UserNotice& notice) { told << notice.text; });
  useCase_ = std::make_unique<IngestClipUseCase>(IngestDependencies{repository_.get(), db_.get(), gate_.get(),
                                                                    registry_.get(), activity_.get(), &queue_,
                                                                    enrichment_, &notices});
  gate_->setConfig(TriageConfig{}.copyWith(4096));
  EXPECT_EQ(ingest(QString("lorem ipsum dolor sit amet ").repeated(200)), std::nullopt);
  EXPECT_TRUE(clips().empty());
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.front().contains(QStringLiteral("Clipboard Size Limit of 4 KB"))) << told.front().toStdString();
  // A text at the limit copied with its line end is within it, and kept as copied.
  const QString atTheLimit = QString("lorem ipsum dolor sit amet, ").repeated(200).left(4096) + "\n";
  const std::optional<QString> kept = ingest(atTheLimit);
  ASSERT_TRUE(kept);
  EXPECT_EQ(clip(*kept).payload, atTheLimit);
  EXPECT_EQ(told.size(), 1);
  useCase_.reset();
}

TEST_F(IngestClipTest, CopyingTheContentOfADeletedClipAgainBringsItBack) {
  const std::optional<QString> id = ingest("archived notes about the launch");
  ASSERT_TRUE(id);
  awaitFuture(repository_->deleteClip(*id));
  ageClip(*id);
  EXPECT_EQ(ingest("archived notes about the launch"), id);
  EXPECT_FALSE(clip(*id).isArchived);
  EXPECT_GT(clip(*id).timestamp, timeFromSeconds(1'600'000'000));
  EXPECT_EQ(clips().size(), 1u);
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
    deps.waiting.whyUnwritable = [this] { return db_->writeState().obstacle(); };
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

// A library file that is read-only: copies wait, and once the file can be
// written again the library says so and the copies that waited go in, in
// order, with no try of the user's and no timer.
TEST_F(WaitingCopiesTest, CopiesMadeWhileTheLibraryIsReadOnlyGoInOnceItCanBeWritten) {
  ingest("a first clip, written before the file was made read-only");
  useCase_.reset();
  repository_.reset();
  db_->close();
  const QString file = dir_.path() + "/clips.sqlite";
  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner));
  {
    test::WithoutAccessOverride asAUser;
    if (!asAUser.active()) GTEST_SKIP() << "cannot give up the right to write any file";
    DatabaseOptions options;
    options.path = file;
    db_ = std::make_unique<KorvelDatabase>(options);  // its thread keeps going without the right
  }
  repository_ = std::make_unique<ClipRepository>(*db_);
  remake();
  copy(text(1));
  copy(text(2));
  ASSERT_TRUE(test::waitUntil([&] { return useCase_->waitingWrites().count() == 2; }));
  ASSERT_TRUE(test::waitUntil([&] { return !db_->writeState().writable(); }));
  EXPECT_EQ(storedInOrder().size(), 1) << "the library is read, not written";
  // The notice says why, as the library knows it.
  ASSERT_TRUE(test::waitUntil([&] {
    return waitingNotice() && waitingNotice()->text.contains("2 copies") && waitingNotice()->text.contains("read-only");
  }));
  EXPECT_EQ(waitingNotice()->text, "Korvel could not save 2 copies: The library file " + file +
                                       " is read-only. They are kept in memory and will be saved, in the order you "
                                       "made them, as soon as the library can be written again.");

  ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  ASSERT_TRUE(test::waitUntil([&] { return !useCase_->waitingWrites().holding(); }, 20000));
  EXPECT_TRUE(db_->writeState().writable());
  EXPECT_EQ(storedInOrder().mid(1), (QStringList{text(1), text(2)}));
}

// Erasing the clipboard history drops the copies that wait: each finishes
// without a clip and the kept file forgets them. A copy already on its way
// into the library gets there before the erase goes on (so the erase removes
// it), and what came of it answers none of the copies made afterwards.
TEST(WaitingCopiesErase, DropsTheWaitingCopiesAfterTheWriteUnderWay) {
  QTemporaryDir dir;
  std::vector<std::shared_ptr<QPromise<std::optional<QString>>>> writes;
  QStringList tried;
  WaitingClipWritesOptions options;
  options.firstRetry = 1h;
  options.keptPath = dir.path() + "/runtime/waiting-copies.json";
  WaitingClipWrites waiting(
      [&](const WaitingCopy& copy) {
        tried << copy.content;
        writes.push_back(std::make_shared<QPromise<std::optional<QString>>>());
        writes.back()->start();
        return writes.back()->future();
      },
      nullptr, options);
  const auto kept = [&] {
    QFile file(options.keptPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  const QDateTime now = QDateTime::currentDateTime();
  QFuture<std::optional<QString>> first = waiting.hold({"the first copy", std::nullopt, now}, StorageFailure::full);
  QFuture<std::optional<QString>> second = waiting.hold({"the second copy", std::nullopt, now});
  ASSERT_TRUE(test::waitUntil([&] { return kept().contains("the second copy"); }));
  waiting.retryNow();
  ASSERT_EQ(tried, QStringList{"the first copy"});

  QFuture<void> erased = waiting.forgetAll();
  EXPECT_FALSE(waiting.holding());
  for (QFuture<std::optional<QString>>* dropped : {&first, &second}) {
    ASSERT_TRUE(dropped->isFinished());
    EXPECT_EQ(dropped->result(), std::nullopt);
  }
  QFuture<std::optional<QString>> third = waiting.hold({"a copy made during the erase", std::nullopt, now});
  test::drainEvents();
  EXPECT_FALSE(erased.isFinished()) << "the write under way comes first";

  writes[0]->addResult(QStringLiteral("clip-1"));
  writes[0]->finish();
  awaitFuture(erased);
  EXPECT_FALSE(kept().contains("the first copy"));
  EXPECT_FALSE(kept().contains("the second copy"));
  ASSERT_TRUE(test::waitUntil([&] { return writes.size() == 2u; }));
  EXPECT_EQ(tried.last(), "a copy made during the erase");
  EXPECT_FALSE(third.isFinished()) << "the first copy's clip is not this copy's";
  writes[1]->addResult(QStringLiteral("clip-3"));
  writes[1]->finish();
  EXPECT_EQ(awaitFuture(third), QStringLiteral("clip-3"));
}

}  // namespace
}  // namespace korvel
