/*
 * Runs an ImportService whose collaborators are replaced by fakes, so no clip is really made. Each
 * test hands jobs, a URL, clipboard text or picked files to the service, or reads the stored URL
 * mode, then compares what was recorded with an exact expected list. The fakes write their calls
 * to one log and the progress callback writes events to another, so the order of steps is checked
 * as well as their outcome. Marker words in a path or URL choose success, failure or a result
 * without a clip.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <stdexcept>

#include "core/platform/preference_store.h"
#include "features/ingestion/domain/services/import_service.h"
#include "support/app_test_environment.h"
#include "support/log_capture.h"

namespace korvel {
namespace {

using test::awaitFuture;

// The stage's integer value is the index, so the names must stay in the order of the enumerators;
// a stage beyond the sixth would read past the array.
QString stageName(ImportProgressStage stage) {
  static const char* names[] = {"queued", "preparing", "ingesting", "assigning", "completed", "failed"};
  return names[int(stage)];
}

// Records every call of the service into one log; files whose name contains
// "broken" fail to ingest, "dup" ingests to no clip.
class ImportServiceTest : public ::testing::Test {
 protected:
  // The preference store is shared by the whole process, so a mode written by one test must not
  // carry over into the next.
  void TearDown() override { PreferenceStore::resetShared(); }

  // The lambdas hold the fixture's address, so a service built from them must not outlive the
  // test. The file picker and the batch runner are left unset; the test that needs them fills them
  // in.
  ImportService::Dependencies deps() {
    ImportService::Dependencies d;
    d.ingest = [this](const QString& content, std::optional<QString> bookmark) -> QFuture<std::optional<QString>> {
      // Logged before the outcome is chosen, so failed attempts show up too. Only the presence of
      // a bookmark is recorded, not its value.
      calls_ << "ingest " + content + (bookmark ? " +bookmark" : "");
      if (content.contains("broken"))
        return QtFuture::makeExceptionalFuture<std::optional<QString>>(
            std::make_exception_ptr(std::runtime_error("cannot read")));
      // A finished future holding no value: the ingest succeeded but there is no clip to file.
      if (content.contains("dup")) return QtFuture::makeReadyFuture(std::optional<QString>());
      // The clip is named after whatever follows the last slash: "/tmp/x/good.txt" gives
      // "clip:good.txt", while "copied words" has no slash and is kept whole.
      return QtFuture::makeReadyFuture(std::optional<QString>("clip:" + content.section('/', -1)));
    };
    d.addToFolder = [this](const QString& clipId, qint64 folder) {
      calls_ << "folder " + clipId + " " + QString::number(folder);
      return QtFuture::makeReadyFuture();
    };
    // Throws for a path that is not on disk, which is how gone.txt comes to be ingested without a
    // bookmark.
    d.createBookmark = [](const QString& path) -> QString {
      if (!QFile::exists(path)) throw std::runtime_error("no such file");
      return "mark";
    };
    d.ingestDiscoveredSite = [this](const DiscoveredSite& site, std::optional<qint64> folder) -> QFuture<QString> {
      const QString url = site.url;
      calls_ << "site " + url + (folder ? " " + QString::number(*folder) : QString());
      if (url.contains("bad"))
        return QtFuture::makeExceptionalFuture<QString>(std::make_exception_ptr(std::runtime_error("no")));
      return QtFuture::makeReadyFuture(QString("clip:" + url));
    };
    // Read at the moment of the call, so a test can change the clipboard after the service is
    // built.
    d.clipboardText = [this] { return clipboard_; };
    return d;
  }

  // The file is closed when the function returns, so its bytes are written out before the service
  // opens the path. An existing file of that name is replaced.
  QString file(const QString& name, const QByteArray& contents = "x") {
    const QString path = dir_.path() + "/" + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
    return path;
  }

  // The service lives only inside this call, so the batch is awaited before it is destroyed.
  ImportBatchResult run(const QList<ImportJob>& jobs) {
    ImportService service(deps());
    return awaitFuture(service.importJobsWithProgress(jobs, [this](const ImportProgressEvent& e) {
      // An event becomes index:stage:message, then "@" and the clip if there is one, then "!" and
      // the error if there is one, as in "1:failed:Failed!cannot read".
      events_ << QString::number(e.index) + ":" + stageName(e.stage) + ":" + e.message +
                     (e.clipId ? "@" + *e.clipId : QString()) + (e.error ? "!" + *e.error : QString());
    }));
  }

  QTemporaryDir dir_;
  // Both logs grow across runs within a test; a test that compares them after several runs has to
  // clear them in between.
  QStringList calls_;
  QStringList events_;
  std::optional<QString> clipboard_;
};

TEST_F(ImportServiceTest, ABatchReportsEveryStageCountsFailuresAndGoesOn) {
  const QString broken = file("broken.txt");
  const QString good = file("good.txt");
  const QString dup = file("dup.txt");
  const ImportBatchResult result =
      run({{broken, 4}, {"   ", 4}, {good, 4}, {dup, 4}, {dir_.path() + "/gone.txt", std::nullopt}});
  // Five jobs go in, but the blank path is dropped before numbering, so good.txt is job 2 and the
  // total is 4.
  EXPECT_EQ(result.total, 4);
  EXPECT_EQ(result.imported, 3);
  EXPECT_EQ(result.failed, 1);
  // Every job is announced as queued before the first one is prepared.
  EXPECT_EQ(events_, (QStringList{
                         "1:queued:Queued", "2:queued:Queued", "3:queued:Queued", "4:queued:Queued",
                         "1:preparing:Preparing", "1:ingesting:Ingesting", "1:failed:Failed!cannot read",
                         "2:preparing:Preparing", "2:ingesting:Ingesting",
                         "2:assigning:Assigning to folder@clip:good.txt", "2:completed:Completed@clip:good.txt",
                         // No clip (a repeat): imported, but nothing is filed.
                         "3:preparing:Preparing", "3:ingesting:Ingesting", "3:completed:Completed",
                         // A file that cannot be bookmarked is still ingested.
                         "4:preparing:Preparing", "4:ingesting:Ingesting", "4:completed:Completed@clip:gone.txt",
                     }));
  // The broken file has no folder call after it, and neither has dup, though both were given
  // folder 4.
  EXPECT_EQ(calls_, (QStringList{"ingest " + broken + " +bookmark", "ingest " + good + " +bookmark",
                                 "folder clip:good.txt 4", "ingest " + dup + " +bookmark",
                                 "ingest " + dir_.path() + "/gone.txt"}));
}

TEST_F(ImportServiceTest, NoJobsOrOnlyBlankPathsReturnZerosWithoutEvents) {
  for (const QList<ImportJob>& jobs : {QList<ImportJob>{}, QList<ImportJob>{{"", 1}, {" \t", std::nullopt}}}) {
    const ImportBatchResult result = run(jobs);
    EXPECT_EQ(result.total, 0);
    EXPECT_EQ(result.imported + result.failed, 0);
    EXPECT_EQ(result.durationMs, 0);
  }
  EXPECT_TRUE(events_.isEmpty());
  EXPECT_TRUE(calls_.isEmpty());
}

// A site that fails is logged by its place and named beside the export's
// success; an export whose every site fails is a failed import, not a file.
TEST_F(ImportServiceTest, DiscoveryExportsBecomeSitesAndOtherJsonIsAnOrdinaryFile) {
  enum class Outcome { sites, file, failed };
  struct Case {
    const char* name;
    QByteArray json;
    Outcome outcome;
    QString lastEvent;  // for sites and failures
    QStringList warnings;
  };
  // The wording when no site at all got in; a partial failure gives a count instead, such as "1 of
  // 3".
  const QString none = QStringLiteral("The discovered sites could not be imported: no");
  // In the first case the bare 3 and {"x":1} do not count as sites, so five entries make three
  // sites and the third one fails.
  const Case cases[] = {
      {"array", R"([{"url":"https://a.example"},{"title":"only a title"},{"url":"https://bad.example"},3,{"x":1}])",
       Outcome::sites,
       "1:completed:Imported discovery results!1 of 3 discovered sites could not be imported: no",
       {"Could not import discovered site 3 of %1: no"}},
      {"discoveredSites", R"({"discoveredSites":[{"url":"https://b.example"}]})", Outcome::sites,
       "1:completed:Imported discovery results", {}},
      {"results", R"({"results":[{"url":"https://c.example"}]})", Outcome::sites, "1:completed:Imported discovery results",
       {}},
      {"other object", R"({"name":"settings"})", Outcome::file, {}, {}},
      {"empty list", R"([])", Outcome::file, {}, {}},
      {"results not a list", R"({"results":{"url":"https://d.example"}})", Outcome::file, {},
       {"JSON file %1 is not a discovery result: \"results\" is not a list"}},
      {"invalid", R"({"results":[)", Outcome::file, {},
       {"JSON file %1 is not a discovery result: unterminated array"}},
      {"only failing sites", R"([{"url":"https://bad.example"},{"url":"https://bad2.example"}])", Outcome::failed,
       "1:failed:Failed!" + none,
       {"Could not import discovered site 1 of %1: no", "Could not import discovered site 2 of %1: no"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_.clear();
    events_.clear();
    // The upper-case extension checks that JSON is recognised whatever its case.
    const QString path = file(QString("export-%1.JSON").arg(c.name), c.json);
    test::LogCapture log;
    const ImportBatchResult result = run({{path, 9}});
    EXPECT_EQ(result.imported, c.outcome == Outcome::failed ? 0 : 1);
    EXPECT_EQ(result.failed, c.outcome == Outcome::failed ? 1 : 0);
    // Index 0 is the queued event. Even files that turn out to be ordinary report the parsing
    // stage, since the choice is made from their contents.
    EXPECT_EQ(events_.mid(1, 2), (QStringList{"1:preparing:Preparing", "1:ingesting:Parsing discovery JSON"}));
    if (c.outcome == Outcome::file) {
      EXPECT_EQ(events_.last(), "1:completed:Completed@clip:" + QFileInfo(path).fileName());
      EXPECT_TRUE(calls_.contains("ingest " + path + " +bookmark"));
    } else {
      EXPECT_EQ(events_.last(), c.lastEvent);
      EXPECT_FALSE(calls_.join("|").contains("ingest "));
    }
    QStringList warnings;
    for (const QString& warning : c.warnings) warnings << warning.arg(path);
    // Also compared when the list is empty: an object without a known key and an empty array
    // become ordinary files without a warning.
    EXPECT_EQ(log.messages(LogLevel::warning), warnings);
    if (c.outcome == Outcome::failed) {
      EXPECT_EQ(log.messages(LogLevel::error), QStringList{"Import failed for " + path + ": " + none});
    }
  }
  calls_.clear();
  // A site with a value of the wrong type is left out.
  run({{file("sites.json", R"([{"url":"https://a.example"},{"title":"t"},{"url":5,"title":"n"}])"), std::nullopt}});
  // The entry with only a title is kept with an empty address; the one whose url is a number is
  // dropped although its title is valid.
  EXPECT_EQ(calls_, (QStringList{"site https://a.example", "site "}));
}

TEST_F(ImportServiceTest, ClipboardTextAndUrlsGoIntoTheFolderAndIngestFailuresReachTheCaller) {
  ImportService service(deps());
  // Empty clipboard text must leave no entry in the log.
  clipboard_ = "";
  awaitFuture(service.importText(3));
  clipboard_ = "copied words";
  awaitFuture(service.importText(3));
  awaitFuture(service.ingestUrl("https://example.com/dup", 3));
  EXPECT_EQ(calls_, (QStringList{"ingest copied words", "folder clip:copied words 3", "ingest https://example.com/dup"}));
  QFuture<void> failing = service.ingestUrl("https://broken.example", std::nullopt);
  // Waiting for the future here starts no rethrow; waitForFinished then throws the stored
  // exception inside EXPECT_THROW.
  EXPECT_TRUE(test::waitUntil([&] { return failing.isFinished(); }));
  EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
}

// Picked files go where the user can follow them, as one batch with the
// folder; a cancelled picker starts nothing.
TEST_F(ImportServiceTest, PickedFilesRunAsOneBatchTheUserCanFollow) {
  ImportService::Dependencies d = deps();
  QStringList picked;
  // The list is captured by reference, so the first call sees an empty selection, the cancelled
  // picker, and the second sees two files.
  d.pickFiles = [&picked] { return QtFuture::makeReadyFuture(picked); };
  QList<QList<ImportJob>> batches;
  d.importWithProgress = [&batches](const QList<ImportJob>& jobs) {
    batches << jobs;
    return QtFuture::makeReadyFuture();
  };
  ImportService service(d);
  awaitFuture(service.pickAndImport(5));
  EXPECT_TRUE(batches.isEmpty());
  picked = {"/docs/a.pdf", "/docs/b.epub"};
  awaitFuture(service.pickAndImport(5));
  ASSERT_EQ(batches.size(), 1);
  EXPECT_EQ(batches[0], (QList<ImportJob>{{"/docs/a.pdf", 5}, {"/docs/b.epub", 5}}));
  EXPECT_TRUE(calls_.isEmpty()) << "the batch is the monitor's to run";
}

TEST_F(ImportServiceTest, StoredUrlImportModeFallsBackToAsk) {
  const struct {
    std::optional<qint64> stored;
    UrlImportMode mode;
  } cases[] = {{std::nullopt, UrlImportMode::ask}, {0, UrlImportMode::ask},   {1, UrlImportMode::preview},
               {2, UrlImportMode::direct},         {7, UrlImportMode::ask},   {-1, UrlImportMode::ask}};
  for (const auto& c : cases) {
    // An absent value removes the key, so a mode stored by an earlier case cannot answer for it.
    // Each write is awaited before the mode is read.
    if (c.stored)
      awaitFuture(PreferenceStore::shared().setInt(kUrlImportModeKey, *c.stored));
    else
      awaitFuture(PreferenceStore::shared().remove(kUrlImportModeKey));
    EXPECT_EQ(storedUrlImportMode(), c.mode) << (c.stored ? *c.stored : -99);
  }
}

}  // namespace
}  // namespace korvel
