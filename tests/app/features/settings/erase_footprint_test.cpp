// "Erase All" with every box ticked, after a day's use: afterwards nothing of
// an erased clip can be read in any file of the data, config and private
// temporary folders (the library with its log and indexes, the engine's
// databases and the supervisor store, the preference file and a damaged one
// set aside, the icon caches, the records beside them, the copies waiting for
// a full library), also after a quit and a new start. What the panel says
// stays does.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/engine_client/file_text_source.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/engine_client/supervisor_store.h"
#include "core/insights/session_memory.h"
#include "core/platform/app_paths.h"
#include "core/platform/clipboard_images.h"
#include "core/services/favicon_service.h"
#include "core/services/stitch_logo_service.h"
#include "core/state/insight_state.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/services/content_fingerprint_service.h"
#include "features/ingestion/domain/services/content_hash_registry.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/services/import_journal.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/settings/presentation/widgets/sections/cache_settings_section.h"
#include "features/settings/presentation/widgets/sections/nuclear_wipe_panel.h"
#include "features/settings/presentation/widgets/sections/settings_sections.h"
#include "settings_fixture.h"
#include "support/nudge_builders.h"

namespace korvel {
namespace {

using test::awaitFuture;

// What the user copied: words no program writes by itself.
const QStringList kCopied{
    QStringLiteral("Quokkaledger reconciliation for Marlowe Bexington is overdue; the quokkaledger totals differ."),
    QStringLiteral("Marlowe Bexington asked to move the quokkaledger review to Thursday, with the brindlemoss "
                   "inventory attached."),
    QStringLiteral("Brindlemoss inventory: forty crates at the Zephyrine depot, counted twice."),
};
// Each erased word as written and as the search index folds it.
const QList<QByteArray> kErasedWords{"Quokkaledger", "quokkaledger", "Marlowe", "marlowe", "Bexington",
                                     "bexington",    "Brindlemoss",  "brindlemoss", "Zephyrine", "zephyrine"};

// Every regular file below `folder` (sockets and links are not read), by path.
QHash<QString, QByteArray> filesBelow(const QString& folder) {
  QHash<QString, QByteArray> files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (!QFileInfo(path).isFile()) continue;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) files.insert(path, file.readAll());
  }
  return files;
}

// The files of the data and config folders that hold `word`, with the
// word's place: none when it is nowhere.
QStringList filesHolding(const QByteArray& word) {
  QStringList holding;
  for (const QString& folder : {AppPaths::appDataDir(), AppPaths::configDir(), AppPaths::tempDir()}) {
    const QHash<QString, QByteArray> files = filesBelow(folder);
    for (auto it = files.cbegin(); it != files.cend(); ++it)
      if (it.value().contains(word)) holding << QFileInfo(it.key()).fileName();
  }
  return holding;
}

void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

class EraseFootprintTest : public test::SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    EngineClientOptions options;
    options.supportDir = AppPaths::appDataDir();
    options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
    client_ = std::make_unique<GravelockEngineClient>(options);
    memoryWipe() = [this](WipeChoices choices, KorvelDatabase* database) {
      return client_->wipeContextAndMemory(choices, database);
    };
    FileExtractorOptions extractor;
    extractor.engineExtract = [this](const QString& format, const QString& path) {
      return client_->extract(format, path);
    };
    dispatcher_ = std::make_unique<FileExtractorDispatcher>(extractor);
    savedFiles_ = fileTextSourceFactory();
    fileTextSourceFactory() = [this] { return std::make_shared<DispatcherFileTextSource>(*dispatcher_); };
  }
  void TearDown() override {
    delete section_;
    container->dispose();
    fileTextSourceFactory() = savedFiles_;
    awaitFuture(dispatcher_->dispose(), 10000);
    awaitFuture(client_->dispose(), 10000);
    SettingsFixture::TearDown();
  }

  // A day's use: copies taken in and enriched, a file read by the engine,
  // nudges shown and dismissed, icons fetched for links, an import cut short,
  // a damaged library set aside, a file the engine failed on, a brief.
  void useKorvel() {
    IngestClipUseCase& ingest = ingestClipUseCaseProvider(*container);
    for (const QString& text : kCopied) awaitFuture(ingest.execute(text), 60000);
    ASSERT_TRUE(test::waitUntil([] { return enrichmentQueue().pendingCount() == 0; }, 120000));
    ContentHashRegistry::instance().flush();

    const QString notes = env.root() + "/Documents/Zephyrine depot notes.md";
    writeFile(notes, QByteArray("# Zephyrine depot\n\n") + kCopied[2].toUtf8() + "\n");
    awaitFuture(ingest.execute(notes), 60000);
    ASSERT_TRUE(test::waitUntil([] { return enrichmentQueue().pendingCount() == 0; }, 120000));
    const GravelockExtractResult read = awaitFuture(client_->extract("markdown", notes), 60000);
    EXPECT_TRUE(read.hasText()) << read.error.value_or(QString()).toStdString();

    awaitFuture(db().insert(HalvexKeywordsCompanion::insert("quokkaledger"), InsertMode::orIgnore));
    awaitFuture(db().insert(TriageCacheCompanion::insert("[{\"label\":\"Quokkaledger Reconciliation\"}]")));
    awaitFuture(db().saveSearch("quokkaledger", QStringLiteral("[]")));
    auto brief = SynthesisDocumentsCompanion::insert("b1");
    brief.title = QStringLiteral("Saffronvale planning brief");
    awaitFuture(db().insert(brief));

    NudgeNotifier& nudges = nudgeProvider(*container);
    awaitFuture(nudges.addNudges({test::makeNudge("n1", "Quokkaledger Reconciliation", "tag_pulse"),
                                  test::makeNudge("n2", "Brindlemoss Inventory", "cluster_wake")}));
    awaitFuture(nudges.dismissNudge("n1"));
    awaitFuture(nudges.actOnNudge("n2"));
    sessionMemoryProvider(*container).markExplored("Marlowe Bexington");

    writeFile(faviconCacheDir() + "/quokkaledger_example_com.png", QByteArray(200, 'i'));
    writeFile(brandLogoDir() + "/www_quokkaledger_com.png", QByteArray(200, 'l'));
    ImportJournal journal(ImportJournal::defaultFolder());
    journal.begin({ImportJob{env.root() + "/Documents/Quokkaledger 2025.pdf", std::nullopt}});
    writeFile(AppPaths::appDataDir() + "/korvel_event_log.damaged-20250301-140509.sqlite",
              QByteArray("SQLite format 3") + QByteArray(1, '\0') + "Quokkaledger reconciliation");
    SupervisorStore& store = client_->supervisorStore();
    awaitFuture(store.markPending("q1", env.root() + "/Documents/Quokkaledger scan.pdf", "pdf"));
    awaitFuture(store.quarantinePending("the engine stopped reading the Quokkaledger scan"));
    awaitFuture(client_->exportDiagnostics());
    awaitFuture(PreferenceStore::shared().flush());
    // A preference file found damaged at an earlier start, set aside with
    // the memories of its day.
    writeFile(PreferenceStore::shared().filePath() + ".corrupt",
              R"({"session_memory":{"explored":["Marlowe Bexington")");

    // Last, the library's disk fills up: a copy and a copied picture wait
    // for it, in memory and in the private temporary folder.
    awaitFuture(db().run([](DatabaseConnection& c) {
      c.selectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(readInteger(c.selectValue("PRAGMA page_count"))));
      return 0;
    }));
    WaitingClipWrites& waiting = ingest.waitingWrites();
    const QString waitingText = kCopied[1] + ' ' + QString(6000, 'q');
    EXPECT_EQ(awaitFuture(ingest.execute(waitingText, std::nullopt, WhenHeld::finishAtOnce)), std::nullopt);
    const QString picture = waitingPictureFolder() + "/Quokkaledger receipt.png";
    writeFile(picture, QByteArray("\x89PNG\r\n\x1a\n") + "Quokkaledger receipt");
    waiting.hold(WaitingCopy{picture, std::nullopt, QDateTime::currentDateTime()}, StorageFailure::full);
    ASSERT_TRUE(test::waitUntil([&] { return waiting.count() == 2; }));
    ASSERT_TRUE(test::waitUntil([] {
      QFile kept(AppPaths::tempDir() + "/waiting-copies.json");
      return kept.open(QIODevice::ReadOnly) && kept.readAll().contains("Quokkaledger receipt");
    }));
  }

  NuclearWipePanel* panel() {
    if (!section_)
      section_ = showInWindow(new CacheSettingsSection(*container, settingsSections()[SettingsSectionIndex::data]));
    return section_->wipePanel();
  }

  void eraseEverything() {
    NuclearWipePanel* erase = panel();
    for (WipeCheckbox* box : erase->checkboxes()) ASSERT_TRUE(box->isChecked());
    erase->eraseButton()->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (dialog = erase->confirmDialog()) != nullptr && dialog->isVisible(); }));
    dialog->findChild<QPushButton*>("confirmErase")->click();
    ASSERT_TRUE(test::waitUntil([&] { return !erase->isWiping() && !shownMessage().isEmpty(); }, 60000));
    EXPECT_EQ(shownMessage(), "Selected memory erased.");
  }

  std::unique_ptr<GravelockEngineClient> client_;
  std::unique_ptr<FileExtractorDispatcher> dispatcher_;
  FileTextSourceFactory savedFiles_;
  CacheSettingsSection* section_ = nullptr;
};

TEST_F(EraseFootprintTest, NothingOfAnErasedClipIsLeftInAnyFileAndWhatStaysIsSaid) {
  useKorvel();
  const QByteArray fingerprint = ContentDeduplicator::generateSemanticFingerprint(kCopied[0]).toLatin1();
  for (const QByteArray& word : kErasedWords + QList<QByteArray>{fingerprint})
    ASSERT_FALSE(filesHolding(word).isEmpty()) << word.toStdString() << " is not there to be erased";

  EXPECT_EQ(panel()->keptText(),
            "Always kept: your briefs, with the text of every clip placed in them, your folders and notebooks, and "
            "your settings.");
  eraseEverything();

  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "right after the erase" : "after a quit and a new start");
    for (const QByteArray& word : kErasedWords + QList<QByteArray>{fingerprint})
      EXPECT_TRUE(filesHolding(word).isEmpty()) << word.toStdString() << " is still in "
                                                << filesHolding(word).join(", ").toStdString();
    EXPECT_FALSE(filesHolding("Saffronvale").isEmpty()) << "the brief stays, as the panel says";
    EXPECT_TRUE(awaitFuture(db().select<ClipEventsTable>()).empty());
    EXPECT_FALSE(ingestClipUseCaseProvider(*container).waitingWrites().holding()) << "no copy waits to come back";
    // A quit, then a new start on the same folders.
    delete section_;
    section_ = nullptr;
    container->dispose();
    awaitFuture(client_->dispose(), 10000);
    PreferenceStore::resetShared();
    container = std::make_unique<ProviderContainer>();
    EngineClientOptions options;
    options.supportDir = AppPaths::appDataDir();
    options.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
    client_ = std::make_unique<GravelockEngineClient>(options);
    awaitFuture(client_->ensureRunning(), 20000);
    awaitFuture(db().run([](DatabaseConnection&) { return 0; }));
  }
  EXPECT_TRUE(sessionMemoryProvider(*container).state().exploredAtomKeys.isEmpty());
}

}  // namespace
}  // namespace korvel
