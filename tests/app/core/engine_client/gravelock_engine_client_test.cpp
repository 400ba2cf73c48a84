// The engine client against the real engine program.
#include "core/engine_client/gravelock_engine_client.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>

#include "core/database/korvel_database.h"
#include "core/engine_client/engine_file_ids.h"
#include "core/engine_client/engine_locations.h"
#include "core/engine_client/engine_socket_probe.h"
#include "core/engine_client/supervisor_store.h"
#include "core/platform/clipboard_images.h"
#include "core/utils/state_error.h"
#include "engine_client_helpers.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using test::awaitFuture;
using test::EngineClientFixture;
using test::engineChildren;
using test::leaveStaleSocket;
using test::processExists;
using test::waitUntil;

class GravelockEngineClientTest : public ::testing::Test, public EngineClientFixture {
 protected:
  SupervisorStore& store() { return client().supervisorStore(); }
  std::vector<PendingParseRow> pending() { return awaitFuture(store().pendingRows()); }
  std::vector<QuarantinedFileRow> quarantined() { return awaitFuture(store().quarantineRows()); }
};

TEST_F(GravelockEngineClientTest, StartsOneEngineWhoseTokenIsOnlyInItsEnvironment) {
  // A socket file left by a killed engine does not stand in the way.
  QDir().mkpath(supportDir());
  leaveStaleSocket(supportFile("korvel.sock"));

  QSignalSpy states(&client(), &GravelockEngineClient::stateChanged);
  QFuture<void> first = client().ensureRunning();
  QFuture<void> second = client().ensureRunning();
  awaitFuture(first);
  awaitFuture(second);
  EXPECT_EQ(client().state(), EngineState::ready);
  ASSERT_EQ(states.count(), 2);
  EXPECT_EQ(states[0][0].value<EngineState>(), EngineState::starting);
  EXPECT_EQ(states[1][0].value<EngineState>(), EngineState::ready);

  const qint64 pid = client().enginePid();
  EXPECT_EQ(engineChildren(), QList<qint64>{pid});
  EXPECT_EQ(client().socketPath(), supportFile("korvel.sock"));
  // No arguments at all; the secrets travel in the environment.
  EXPECT_EQ(test::procFile(pid, "cmdline"), QFile::encodeName(test::engineProgramPath()) + '\0');
  const QList<QByteArray> environment = test::procFile(pid, "environ").split('\0');
  QByteArray token;
  for (const QByteArray& entry : environment)
    if (entry.startsWith("BRAIN_TOKEN=")) token = entry.mid(12);
  EXPECT_EQ(token.size(), 64);
  EXPECT_TRUE(environment.contains("SOCKET_PATH=" + QFile::encodeName(supportFile("korvel.sock"))));
  EXPECT_TRUE(environment.contains("KORVEL_ENGINE_DB=" + QFile::encodeName(supportFile("korvel_hub_engine.sqlite"))));
  EXPECT_TRUE(environment.contains("KORVEL_TELEMETRY_DB=" + QFile::encodeName(supportFile("telemetry.sqlite"))));
  EXPECT_FALSE(test::procFile(pid, "cmdline").contains(token));
  EXPECT_TRUE(waitUntil([&] { return client().isEventStreamOpen(); }));

  // A later call finds the engine ready.
  awaitFuture(client().ensureRunning());
  EXPECT_EQ(client().enginePid(), pid);

  awaitFuture(client().dispose());
  EXPECT_FALSE(processExists(pid));
  EXPECT_TRUE(engineChildren().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(supportFile("korvel.sock")));
  EXPECT_THROW(awaitFuture(client().ensureRunning()), StateError);
}

// A file that is not a socket at the socket path is not the client's to
// remove: the start fails naming it, and no engine is started.
TEST_F(GravelockEngineClientTest, AFileAtTheSocketPathIsLeftAndTheStartSaysSo) {
  using namespace std::chrono_literals;
  QDir().mkpath(supportDir());
  writeFile("support/korvel.sock", "notes kept here");
  EngineClientOptions options;
  options.restartRetryFirst = 100ms;
  restartClient(options);
  try {
    awaitFuture(client().ensureRunning());
    ADD_FAILURE() << "the start succeeded over a regular file";
  } catch (const EngineSocketTakenError& taken) {
    EXPECT_EQ(taken.socketPath(), supportFile("korvel.sock"));
    EXPECT_EQ(taken.occupant(), "a regular file");
  }
  EXPECT_TRUE(engineChildren().isEmpty());
  QFile kept(supportFile("korvel.sock"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "notes kept here");
}

// Another engine already serves at the socket path (started by another copy
// of Korvel on the same folder): its socket stays and it keeps serving; the
// start says so, and the client's own engine starts once that one is gone.
TEST_F(GravelockEngineClientTest, StartingBesideALiveEngineLeavesItsSocketAlone) {
  using namespace std::chrono_literals;
  QDir().mkpath(supportDir());
  QDir().mkpath(supportFile("other"));
  QProcess other;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("BRAIN_TOKEN", QString(40, 'o'));
  environment.insert("SOCKET_PATH", supportFile("korvel.sock"));
  environment.insert("KORVEL_ENGINE_DB", supportFile("other/engine.sqlite"));
  environment.insert("KORVEL_TELEMETRY_DB", supportFile("other/telemetry.sqlite"));
  other.setProcessEnvironment(environment);
  other.start(test::engineProgramPath(), {});
  ASSERT_TRUE(other.waitForStarted());
  const auto otherAnswers = [&] {
    QLocalSocket probe;
    probe.connectToServer(supportFile("korvel.sock"));
    return probe.waitForConnected(1000);
  };
  ASSERT_TRUE(waitUntil(otherAnswers, 10000));

  EngineClientOptions options;
  options.restartRetryFirst = 100ms;
  options.restartRetryMax = 200ms;
  restartClient(options);
  QFuture<void> start = client().ensureRunning();
  try {
    awaitFuture(start);
    ADD_FAILURE() << "the start succeeded beside a live engine";
  } catch (const EngineSocketInUseError& inUse) {
    EXPECT_EQ(inUse.socketPath(), supportFile("korvel.sock"));
    EXPECT_TRUE(QString::fromUtf8(inUse.what()).contains("Another korvel-hub-engine is serving at"));
  }
  EXPECT_EQ(client().enginePid(), 0);
  EXPECT_EQ(engineChildren(), QList<qint64>{other.processId()}) << "no second engine was started";
  EXPECT_TRUE(otherAnswers()) << "the other engine keeps its socket";
  EXPECT_EQ(other.state(), QProcess::Running);

  // Once the other engine is gone, the retry starts the client's own.
  other.kill();
  ASSERT_TRUE(other.waitForFinished());
  ASSERT_TRUE(waitUntil([&] { return client().state() == EngineState::ready; }, 20000));
  EXPECT_NE(client().enginePid(), 0);
  EXPECT_NE(client().enginePid(), other.processId());
}

TEST_F(GravelockEngineClientTest, EngineAnswersAreResultsEvenWhenTheyAreErrors) {
  const QString text = writeFile("note.txt", "Quarterly report for the northern region\n");
  const GravelockExtractResult extracted = awaitFuture(client().extract("txt", text));
  ASSERT_TRUE(extracted.hasText()) << extracted.error.value_or("no error").toStdString();
  EXPECT_TRUE(extracted.text->contains("northern region"));
  EXPECT_EQ(extracted.error, std::nullopt);
  const qint64 pid = client().enginePid();

  // The engine refuses a missing file with an error answer: the caller gets
  // its text, nothing is quarantined, the engine keeps running.
  const QString missing = QDir(supportDir()).filePath("nowhere.pdf");
  const GravelockExtractResult refused = awaitFuture(client().extract("pdf", missing));
  ASSERT_TRUE(refused.error.has_value());
  EXPECT_TRUE(refused.error->contains("No such file or directory")) << refused.error->toStdString();
  EXPECT_FALSE(refused.text.has_value());

  // A halted engine answers 503 to extraction: also a result.
  awaitFuture(client().haltEngine());
  EXPECT_EQ(client().state(), EngineState::halted);
  const GravelockExtractResult halted = awaitFuture(client().extract("txt", text));
  EXPECT_EQ(halted.error, QString("engine is halted"));
  EXPECT_EQ(awaitFuture(client().analyzeNotebook("C:\\Users\\me\\notes.txt", "nb-1")), std::nullopt);
  awaitFuture(client().rebootEngine());
  EXPECT_EQ(client().state(), EngineState::ready);
  EXPECT_TRUE(awaitFuture(client().extract("txt", text)).hasText());

  EXPECT_EQ(client().enginePid(), pid);
  EXPECT_TRUE(pending().empty());
  EXPECT_TRUE(quarantined().empty());
  const auto errors = awaitFuture(store().errorLogRows(10));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].message, "engine is halted");
  EXPECT_EQ(errors[1].fileId, fileIdFor(missing));
}

TEST_F(GravelockEngineClientTest, CallsFromWorkerThreadsGoThroughTheOneClient) {
  const QString text = writeFile("worker.txt", "Written for a worker thread\n");
  QFuture<GravelockExtractResult> onWorker =
      QtConcurrent::run([&] { return client().extract("txt", text).result(); });
  EXPECT_TRUE(awaitFuture(onWorker).hasText());
  const auto nudge = awaitFuture(client().analyzeNotebook("Saved under C:\\Users\\me\\notes.txt", "nb-2"));
  ASSERT_TRUE(nudge.has_value());
  EXPECT_TRUE(nudge->suggestion.has_value());
  awaitFuture(client().recordNudgeTelemetry("routine", "windows_path"));
  EXPECT_EQ(engineChildren().size(), 1);
}

// Under any load: every wait below is on an event (the pending mark, the
// call's answer, the next start), bounded only by a far guard.
TEST_F(GravelockEngineClientTest, AFileInFlightWhenTheEngineDiesIsReadAgainAloneAndQuarantinedOnlyWhenItKillsItAgain) {
  constexpr int kGuardMs = 120000;
  // The heartbeat would replace the frozen engine on its own before the kill
  // on a busy machine; this case is about the kill alone.
  EngineClientOptions options;
  options.heartbeatInterval = std::chrono::hours(1);
  options.restartRetryFirst = std::chrono::milliseconds(50);
  restartClient(options);
  const QString innocent = writeFile("innocent.txt", "The engine dies while it reads this\n");
  const QString culprit = writeFile("culprit.txt", "The engine dies every time it reads this\n");
  awaitFuture(client().ensureRunning(), kGuardMs);

  // Frozen, the engine takes the request and never answers; then it is killed.
  const auto killWhileReading = [&](const QString& path) {
    const qint64 pid = client().enginePid();
    EXPECT_GT(pid, 0);
    test::signalProcess(pid, SIGSTOP);
    QFuture<GravelockExtractResult> inFlight = client().extract("txt", path);
    EXPECT_TRUE(waitUntil([&] { return pending().size() == 1; }, kGuardMs));
    test::signalProcess(pid, SIGKILL);
    return inFlight;
  };
  const auto waitForNewEngine = [&] {
    EXPECT_TRUE(waitUntil([&] { return client().state() == EngineState::ready; }, kGuardMs));
  };

  // The first time, the file is not blamed: the caller learns the engine is
  // down, and the file is read again later, alone.
  EXPECT_THROW(awaitFuture(killWhileReading(innocent), kGuardMs), EngineUnavailableError);
  auto suspects = awaitFuture(store().suspectRows());
  ASSERT_EQ(suspects.size(), 1u);
  EXPECT_EQ(suspects[0].path, innocent);
  EXPECT_TRUE(suspects[0].reason.endsWith("Exit code: -9")) << suspects[0].reason.toStdString();
  EXPECT_TRUE(quarantined().empty());
  EXPECT_TRUE(pending().empty());
  waitForNewEngine();
  const GravelockExtractResult again = awaitFuture(client().extract("txt", innocent), kGuardMs);
  EXPECT_TRUE(again.hasText()) << again.error.value_or("no error").toStdString();
  EXPECT_TRUE(awaitFuture(store().suspectRows()).empty());

  // A file that brings the engine down again, alone, is quarantined: its
  // caller gets the quarantine's answer, and so does every later call, at once.
  EXPECT_THROW(awaitFuture(killWhileReading(culprit), kGuardMs), EngineUnavailableError);
  waitForNewEngine();
  const GravelockExtractResult blamed = awaitFuture(killWhileReading(culprit), kGuardMs);
  EXPECT_TRUE(blamed.quarantined);
  EXPECT_EQ(blamed.error, QString("Unreadable / Corrupted"));
  const auto rows = quarantined();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, culprit);
  EXPECT_TRUE(rows[0].reason.endsWith("Exit code: -9")) << rows[0].reason.toStdString();
  waitForNewEngine();
  const qint64 pid = client().enginePid();
  const GravelockExtractResult refused = awaitFuture(client().extract("txt", culprit), kGuardMs);
  EXPECT_TRUE(refused.quarantined);
  EXPECT_EQ(refused.context.warningNudge,
            QString("This file previously terminated the parser and has been quarantined to prevent a repeat crash."));
  EXPECT_EQ(client().enginePid(), pid);
  EXPECT_EQ(engineChildren().size(), 1);
}

TEST_F(GravelockEngineClientTest, AHungEngineIsReplacedAfterTwoMissedHeartbeats) {
  awaitFuture(client().ensureRunning());
  const qint64 pid = client().enginePid();
  QSignalSpy states(&client(), &GravelockEngineClient::stateChanged);
  test::signalProcess(pid, SIGSTOP);
  // Two beats 2 s apart, each failing within 1.4 s, then the restart.
  ASSERT_TRUE(waitUntil([&] { return client().enginePid() != pid && client().state() == EngineState::ready; }, 60000));
  EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }, 4000));
  EXPECT_EQ(engineChildren().size(), 1);
  ASSERT_GE(states.count(), 2);
  EXPECT_EQ(states[0][0].value<EngineState>(), EngineState::restarting);
  EXPECT_TRUE(waitUntil([&] { return client().isEventStreamOpen(); }));
}

TEST_F(GravelockEngineClientTest, OneSlowHeartbeatIsNotACrash) {
  awaitFuture(client().ensureRunning());
  const qint64 pid = client().enginePid();
  // Beats start 2 s apart and allow 0.8 s for the answer: a pause of 1 s can
  // spoil one beat, never two in a row.
  test::signalProcess(pid, SIGSTOP);
  QThread::msleep(1000);
  test::signalProcess(pid, SIGCONT);
  EXPECT_FALSE(waitUntil([&] { return client().enginePid() != pid; }, 4500));
  EXPECT_EQ(client().state(), EngineState::ready);
}

// The application ended with the file in flight: nothing says the file was
// at fault, so it is simply read when it is next asked for.
TEST_F(GravelockEngineClientTest, AFileLeftPendingByAnEndedAppIsReadAgain) {
  const QString file = writeFile("left.txt", "Left in flight when the app was killed\n");
  {
    SupervisorStore earlier(supportFile(kSupervisorStoreFileName));
    awaitFuture(earlier.open());
    awaitFuture(earlier.markPending(fileIdFor(file), file, "txt"));
  }
  const GravelockExtractResult result = awaitFuture(client().extract("txt", "file://" + file));
  EXPECT_TRUE(result.hasText()) << result.error.value_or("no error").toStdString();
  EXPECT_FALSE(result.quarantined);
  EXPECT_TRUE(quarantined().empty());
  EXPECT_TRUE(awaitFuture(store().suspectRows()).empty());
  EXPECT_TRUE(pending().empty());
}

TEST_F(GravelockEngineClientTest, WithoutAnEngineProgramTheStartFailsAndIsTriedAgain) {
  int searches = 0;
  EngineClientOptions options;
  options.resolveExecutable = [&searches] {
    ++searches;
    return resolveEngineExecutable({QString("/nonexistent/engine"), QString("/nonexistent"), QString("/")});
  };
  options.restartRetryFirst = std::chrono::hours(1);  // only the calls search here
  restartClient(options);
  try {
    awaitFuture(client().ensureRunning());
    FAIL() << "started without a program";
  } catch (const StateError& e) {
    EXPECT_STREQ(e.what(), kEngineNotFoundMessage);
  }
  EXPECT_EQ(client().state(), EngineState::unavailable);
  const auto errors = awaitFuture(store().errorLogRows(10));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].message, kEngineNotFoundMessage);
  EXPECT_EQ(errors[0].fileId, std::nullopt);
  // Until the next start is due, calls fail at once without searching: a
  // file's text waits for the engine.
  const QString text = writeFile("any.txt", "text");
  EXPECT_THROW(awaitFuture(client().extract("txt", text)), EngineUnavailableError);
  EXPECT_THROW(awaitFuture(client().ensureRunning()), EngineUnavailableError);
  EXPECT_EQ(searches, 1);
}

// A failed start is tried again by itself, each pause twice the last, until
// the engine runs; nobody has to call for it.
TEST_F(GravelockEngineClientTest, AFailedStartIsRetriedWithGrowingPausesUntilTheEngineRuns) {
  QList<qint64> searchedAt;
  QElapsedTimer clock;
  clock.start();
  EngineClientOptions options;
  options.restartRetryFirst = std::chrono::milliseconds(100);
  options.restartRetryMax = std::chrono::milliseconds(400);
  options.resolveExecutable = [&] {
    searchedAt << clock.elapsed();
    // The program "appears" at the fifth search.
    return searchedAt.size() < 5 ? resolveEngineExecutable({QString("/nonexistent/engine"), QString("/nonexistent"),
                                                            QString("/")})
                                 : test::engineProgramPath();
  };
  restartClient(options);
  QSignalSpy states(&client(), &GravelockEngineClient::stateChanged);
  EXPECT_THROW(awaitFuture(client().ensureRunning()), StateError);
  ASSERT_TRUE(client().restartRetryIn().has_value()) << "a retry is due";

  ASSERT_TRUE(waitUntil([&] { return client().state() == EngineState::ready; }, 60000));
  ASSERT_EQ(searchedAt.size(), 5);
  // Pauses of 100, 200, 400 and 400 ms (the last one capped); a busy machine
  // can only make them longer (the margin is the clock's rounding).
  const qint64 least[] = {100, 200, 400, 400};
  for (int i = 1; i < searchedAt.size(); ++i)
    EXPECT_GE(searchedAt[i] - searchedAt[i - 1], least[i - 1] * 19 / 20) << "pause " << i;
  EXPECT_FALSE(client().restartRetryIn().has_value());
  EXPECT_EQ(engineChildren().size(), 1);
  EXPECT_EQ(awaitFuture(store().errorLogRows(10)).size(), 4u) << "one row per failed start";
  QList<EngineState> seen;
  for (const auto& change : states) seen << change[0].value<EngineState>();
  EXPECT_EQ(seen.count(EngineState::unavailable), 4);
  EXPECT_EQ(seen.last(), EngineState::ready);
}

TEST_F(GravelockEngineClientTest, DiagnosticsHoldTheStoreWithTheNewest500Errors) {
  awaitFuture(store().open());
  for (int i = 0; i < 700; ++i) store().logLocalError(std::nullopt, std::nullopt, QString("failure %1").arg(i));
  awaitFuture(store().markPending("abc", "/docs/a.pdf", "pdf"));
  const QString path = awaitFuture(client().exportDiagnostics());
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("korvel_gravelock_diagnostics_"));
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(supportDir()).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  // Keys in this order, indented by two spaces.
  const qsizetype generated = bytes.indexOf("\n  \"generatedAt\"");
  const qsizetype pendingKey = bytes.indexOf("\n  \"pendingParse\"");
  const qsizetype quarantinedKey = bytes.indexOf("\n  \"quarantinedFiles\"");
  const qsizetype errorsKey = bytes.indexOf("\n  \"errorLogs\"");
  EXPECT_TRUE(generated >= 0 && generated < pendingKey && pendingKey < quarantinedKey && quarantinedKey < errorsKey);

  const QJsonObject report = QJsonDocument::fromJson(bytes).object();
  EXPECT_FALSE(report["generatedAt"].toString().endsWith('Z'));
  const QJsonArray errors = report["errorLogs"].toArray();
  ASSERT_EQ(errors.size(), 500);
  EXPECT_EQ(errors.first()["message"].toString(), "failure 699");
  EXPECT_EQ(errors.last()["message"].toString(), "failure 200");
  EXPECT_TRUE(errors.first()["fileId"].isNull());
  EXPECT_EQ(errors.first()["source"].toString(), "gravelock_supervisor");
  const QJsonObject row = report["pendingParse"].toArray().at(0).toObject();
  EXPECT_EQ(row["fileId"].toString(), "abc");
  EXPECT_EQ(row["format"].toString(), "pdf");
  EXPECT_GT(row["startedAt"].toDouble(), 1.6e12);
  EXPECT_TRUE(report["quarantinedFiles"].toArray().isEmpty());
}

TEST_F(GravelockEngineClientTest, WipingTelemetryDeletesOnlyItsDatabaseAndRebootsTheEngine) {
  awaitFuture(client().recordNudgeTelemetry("routine", "nudge-1"));
  const qint64 pid = client().enginePid();
  QDir(supportDir()).mkpath("blobs");
  writeFile("support/blobs/kept.bin", "blob");
  writeFile("support/telemetry.sqlite-wal", "");
  const QByteArray telemetryBefore = [&] {
    QFile f(supportFile("telemetry.sqlite"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  ASSERT_FALSE(telemetryBefore.isEmpty());

  WipeChoices choices;
  choices.telemetry = true;
  awaitFuture(client().wipeContextAndMemory(choices, nullptr));
  EXPECT_EQ(client().state(), EngineState::ready);
  EXPECT_EQ(client().enginePid(), pid);
  EXPECT_FALSE(QFile::exists(supportFile("telemetry.sqlite-wal")));
  // The reboot made an empty telemetry database again.
  EXPECT_TRUE(QFile::exists(supportFile("telemetry.sqlite")));
  EXPECT_TRUE(QFile::exists(supportFile("korvel_hub_engine.sqlite")));
  EXPECT_TRUE(QFile::exists(supportFile("blobs/kept.bin")));
  EXPECT_TRUE(QFile::exists(supportFile(kSupervisorStoreFileName)));

  choices = {};
  choices.quarantine = true;
  awaitFuture(store().logLocalError(std::nullopt, std::nullopt, "old failure"));
  awaitFuture(client().wipeContextAndMemory(choices, nullptr));
  EXPECT_FALSE(QFileInfo::exists(supportFile("blobs")));
  EXPECT_TRUE(awaitFuture(store().errorLogRows(10)).empty());
}

// Every box ticked: what each names is gone from the library's tables, the
// data folder and the supervisor store once the erase says it is done; a part
// that cannot be removed is told, and the rest still goes.
TEST_F(GravelockEngineClientTest, ErasingEverythingLeavesNothingOfWhatTheBoxesName) {
  awaitFuture(client().ensureRunning());
  DatabaseOptions databaseOptions;
  databaseOptions.path = supportFile("korvel_event_log.sqlite");
  KorvelDatabase database(databaseOptions);
  awaitFuture(database.insert(
      ClipEventsCompanion::insert("c1", "created", "imagePath", "/pictures/clipboard-image-1-aa.png", "hash-c1")));
  awaitFuture(database.insert(ClipEventsCompanion::insert("c2", "created", "text", "quarterly harbour report", "h2")));
  const qint64 folder = awaitFuture(database.createCollection("Kept folder", 1));
  awaitFuture(database.addClipToCollection("c2", folder));
  awaitFuture(database.saveUrlMetadata(UrlMetadataCompanion::insert("c2")));
  awaitFuture(database.saveSearch("harbour", QString("[\"c2\"]"), std::nullopt));
  awaitFuture(database.insert(HalvexKeywordsCompanion::insert("harbour")));
  awaitFuture(database.saveTermSimilarity("harbour", "report", 0.7));
  awaitFuture(database.insert(TriageCacheCompanion{.atomsJson = "[{\"label\":\"harbour\"}]"}));
  const auto rows = [&](const QString& table) {
    return awaitFuture(database.run([table](DatabaseConnection& c) {
      return readInteger(c.selectValue("SELECT COUNT(*) FROM " + table, {}));
    }));
  };
  const QStringList erasedTables{"clip_events",    "clip_search",      "clip_search_trigram", "collection_items",
                                 "url_metadata",   "user_overrides",   "saved_searches",      "triage_cache",
                                 "halvex_keywords", "halvex_connections"};
  ASSERT_GT(rows("clip_events") + rows("saved_searches") + rows("halvex_keywords") + rows("halvex_connections") +
                rows("triage_cache"),
            4);

  const QDir pictures(clipboardImageFolder());
  ASSERT_TRUE(QDir().mkpath(pictures.path()));
  const auto put = [](const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG");
  };
  put(pictures.filePath("clipboard-image-1-aa.png"));
  put(pictures.filePath("clipboard-image-2-bb.png"));
  put(pictures.filePath("notes.txt"));  // not a picture of a clip
  QDir(supportDir()).mkpath("blobs");
  put(supportFile("blobs/failed.bin"));
  put(supportFile("vector_index.sqlite"));
  put(supportFile("clipboard.sqlite"));
  awaitFuture(store().logLocalError(std::nullopt, std::nullopt, "old failure"));
  awaitFuture(store().markPending("file-1", "/data/a.pdf", "pdf"));

  WipeChoices everything;
  everything.clips = everything.vectorIndex = everything.telemetry = everything.quarantine = true;
  awaitFuture(client().wipeContextAndMemory(everything, &database));

  for (const QString& table : erasedTables) EXPECT_EQ(rows(table), 0) << table.toStdString();
  EXPECT_EQ(rows("collections"), 1) << "folders are the user's own and stay";
  EXPECT_EQ(pictures.entryList(QDir::Files | QDir::Hidden), QStringList{"notes.txt"});
  for (const char* gone : {"blobs", "vector_index.sqlite", "clipboard.sqlite"})
    EXPECT_FALSE(QFileInfo::exists(supportFile(gone))) << gone;
  EXPECT_TRUE(awaitFuture(store().errorLogRows(10)).empty());
  EXPECT_TRUE(pending().empty());
  EXPECT_EQ(client().state(), EngineState::ready);

  // A part that cannot go (a folder where a companion file would be): the
  // erase says so, the other parts still go and the engine runs again.
  ASSERT_TRUE(QDir().mkpath(supportFile("clipboard.sqlite-shm")));
  put(pictures.filePath("clipboard-image-3-cc.png"));
  awaitFuture(database.insert(HalvexKeywordsCompanion::insert("again")));
  try {
    awaitFuture(client().wipeContextAndMemory(everything, &database));
    ADD_FAILURE() << "the erase reported success";
  } catch (const std::exception& error) {
    EXPECT_TRUE(QString::fromUtf8(error.what()).contains("clipboard.sqlite-shm")) << error.what();
  }
  EXPECT_EQ(rows("halvex_keywords"), 0);
  EXPECT_FALSE(QFileInfo::exists(pictures.filePath("clipboard-image-3-cc.png")));
  EXPECT_EQ(client().state(), EngineState::ready);
}

}  // namespace
}  // namespace korvel
