// A library of real texts and files (tests/fixtures/insights/real_library:
// licences, copyright files, manual pages, package descriptions, READMEs,
// Markdown, JSON, PDF and plain text) goes the application's own road: each
// copy through the ingest, the background enrichment with the engine program
// of this build, then the workspace map and the routines of the review. What
// the insights say must come from what the clips say: no keyword, theme, map
// word or nudge headline is drawn from a file's report, its path or a link.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

#include "core/database/korvel_database.h"
#include "core/engine_client/file_text_source.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/insights/codex_registry.h"
#include "core/insights/nudge_engine.h"
#include "core/insights/session_memory.h"
#include "core/providers/provider_container.h"
#include "core/state/halvex_dna_settings.h"
#include "core/utils/workload_queue.h"
#include "features/ingestion/domain/services/dispatcher_file_text_source.h"
#include "features/ingestion/domain/services/file_extractor.h"
#include "features/ingestion/domain/usecases/ingest_clip.h"
#include "features/triage/domain/services/triage_service.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "features/triage/presentation/widgets/context_map/context_map_model.h"
#include "support/app_test_environment.h"
#include "support/real_library.h"

namespace korvel {
namespace {

using test::awaitFuture;

const QString kLibrary = QStringLiteral(KORVEL_FIXTURES_DIR "/insights/real_library");
// The folder the user keeps the files in: its name is a place, never a subject.
const QString kFolderName = QStringLiteral("Quillmoor Vantablue");

// Lower-case words of two or more letters or digits.
QSet<QString> wordsOf(const QString& text) {
  static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]{2,}"));
  QSet<QString> words;
  for (auto it = word.globalMatch(text.toLower()); it.hasNext();) words.insert(it.next().captured());
  return words;
}

// The words of the file reports and of routing that the issue saw as
// keywords and themes, and the pieces of links.
const QSet<QString>& reportWords() {
  static const QSet<QString> words{
      "file",          "files",        "modified",      "location",   "subtype",      "routing",
      "kind",          "probe",        "metadata",      "artifact",   "untagged",     "processing",
      "markdowndocument", "fileartifact", "structureddata", "textfile", "datafile",   "file_markdown",
      "file_json",     "file_text",    "file_doc",      "file_unknown", "http",       "https",
      "www"};
  return words;
}

class LibraryInsightsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EngineClientOptions engineOptions;
    engineOptions.supportDir = dir_.filePath("support");
    engineOptions.resolveExecutable = [] { return QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine"); };
    engine_ = std::make_unique<GravelockEngineClient>(engineOptions);
    FileExtractorOptions extractorOptions;
    extractorOptions.engineExtract = [this](const QString& format, const QString& path) {
      return engine_->extract(format, path);
    };
    dispatcher_ = std::make_unique<FileExtractorDispatcher>(extractorOptions);
    savedFiles_ = fileTextSourceFactory();
    fileTextSourceFactory() = [this] { return std::make_shared<DispatcherFileTextSource>(*dispatcher_); };

    KorvelDatabase& db = dbProvider(container_);
    awaitFuture(db.deleteWhere(db.clipEvents(), "1"));
    awaitFuture(db.deleteWhere(db.halvexKeywords(), "1"));
    awaitFuture(db.deleteWhere(db.halvexConnections(), "1"));
    for (const char* asset : {"assets/subject_codex.json", "assets/analytical_codex.json"})
      awaitFuture(codexRegistryProvider(container_).load(QString::fromLatin1(asset)));
    sessionMemoryProvider(container_).clear();
  }
  void TearDown() override {
    container_.dispose();
    fileTextSourceFactory() = savedFiles_;
    awaitFuture(dispatcher_->dispose(), 10000);
    awaitFuture(engine_->dispose(), 10000);
  }

  // Copies the fixture's files into the user's folder; their paths.
  QStringList placeFiles() {
    const QString folder = dir_.filePath(kFolderName);
    EXPECT_TRUE(QDir().mkpath(folder));
    QStringList paths;
    for (const QFileInfo& file : QDir(kLibrary + "/files").entryInfoList(QDir::Files, QDir::Name)) {
      const QString path = folder + "/" + file.fileName();
      EXPECT_TRUE(QFile::copy(file.filePath(), path));
      paths << path;
    }
    return paths;
  }

  void ingestAll(const QStringList& contents) {
    IngestClipUseCase& ingest = ingestClipUseCaseProvider(container_);
    for (const QString& content : contents) awaitFuture(ingest.execute(content), 60000);
    ASSERT_TRUE(test::waitUntil([] { return enrichmentQueue().pendingCount() == 0; }, 600000));
  }

  QTemporaryDir dir_;
  std::unique_ptr<GravelockEngineClient> engine_;
  std::unique_ptr<FileExtractorDispatcher> dispatcher_;
  FileTextSourceFactory savedFiles_;
  ProviderContainer container_;
};

TEST_F(LibraryInsightsTest, InsightsOfARealLibraryComeFromWhatItsClipsSay) {
  const QStringList texts = test::realLibraryTexts();
  ASSERT_EQ(texts.size(), 300);
  const QStringList files = placeFiles();
  ASSERT_EQ(files.size(), 20);
  ingestAll(texts + files);

  KorvelDatabase& db = dbProvider(container_);
  const std::vector<ClipEvent> clips = awaitFuture(db.select<ClipEventsTable>("is_archived = 0", {}));
  ASSERT_GE(clips.size(), 300u);

  // Words that only a path gives: the folder's and the file names' words
  // that no text of the library holds.
  QSet<QString> said;
  for (const QString& text : texts) said.unite(wordsOf(text));
  QSet<QString> pathOnly;
  for (const QString& path : files) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    if (!path.endsWith(".pdf")) said.unite(wordsOf(QString::fromUtf8(file.readAll())));
    pathOnly.unite(wordsOf(path));
  }
  // A PDF's words are those its text holds, once that text is known to be
  // the document's and not a report naming the file.
  int filesWithText = 0;
  for (const ClipEvent& clip : clips) {
    if (!files.contains(clip.payload)) continue;
    SCOPED_TRACE(clip.payload.toStdString());
    ASSERT_TRUE(clip.articleText.has_value());
    EXPECT_FALSE(clip.articleText->contains(kFolderName));
    EXPECT_FALSE(clip.articleText->contains("Subtype:")) << clip.articleText->left(300).toStdString();
    said.unite(wordsOf(*clip.articleText));
    ++filesWithText;
  }
  EXPECT_EQ(filesWithText, 20);
  pathOnly.subtract(said);
  EXPECT_TRUE(pathOnly.contains("quillmoor"));
  EXPECT_TRUE(pathOnly.contains("vantablue"));

  QStringList found;  // "where: word" for every word that should not be there
  const auto check = [&](const QString& where, const QString& raw) {
    const QString word = raw.trimmed().toLower();
    const QString bare = word.startsWith('#') ? word.mid(1) : word;
    if (reportWords().contains(bare) || pathOnly.contains(bare) || bare.contains("://") || bare.contains('/'))
      found << where + ": " + raw;
  };

  // Each clip's keywords and categories, and the library's vocabulary.
  int clipsWithKeywords = 0;
  for (const ClipEvent& clip : clips) {
    const QJsonArray keywords = QJsonDocument::fromJson(clip.extractedKeywords.value_or("[]").toUtf8()).array();
    if (!keywords.isEmpty()) ++clipsWithKeywords;
    for (const QJsonValue k : keywords) check("keyword of " + clip.id, k.toString());
    for (const QJsonValue c : QJsonDocument::fromJson(clip.implicitCategories.value_or("[]").toUtf8()).array())
      check("category of " + clip.id, c.toString());
  }
  EXPECT_GE(clipsWithKeywords, 280);
  const std::vector<HalvexKeyword> vocabulary = awaitFuture(db.select<HalvexKeywordsTable>("1", {}));
  EXPECT_GE(vocabulary.size(), 100u);
  for (const HalvexKeyword& k : vocabulary) check("taxonomy term", k.term);
  const std::vector<HalvexConnection> links = awaitFuture(db.select<HalvexConnectionsTable>("1", {}));
  EXPECT_GE(links.size(), 100u);
  for (const HalvexConnection& link : links) {
    check("connection", link.termA);
    check("connection", link.termB);
  }

  // Themes and the words of the context map.
  const TriageResult map = awaitFuture(triageServiceProvider(container_).runTriage(TriageRunMode::regenerate), 120000);
  ASSERT_FALSE(map.error.has_value()) << map.error->toStdString();
  ASSERT_GE(map.atoms.size(), 3u);
  for (const ThematicAtom& atom : map.atoms) {
    for (const QString& piece : atom.label.split(QRegularExpression("[\\s&,]+"), Qt::SkipEmptyParts))
      check("theme", piece);
    for (const QString& keyword : atom.commonKeywords) check("theme keyword of " + atom.label, keyword);
  }
  const ContextMapModel model =
      ContextMapModel::build(QSizeF(900, 600), map.atoms, halvexDnaSettingsProvider(container_).state());
  EXPECT_FALSE(model.words.empty());
  for (const CanvasWord& word : model.words) check("map word", word.keyword);
  for (const QString& word : DiscoveryNotifier::extractKeywordsFromClips(clips)) check("discovery word", word);

  // The nudges of the review, as the review screen asks for them.
  const std::vector<Nudge> nudges =
      awaitFuture(routineEngineProvider(container_).processTriageResult(map), 120000);
  EXPECT_FALSE(nudges.empty());
  static const QRegularExpression throughWord(QStringLiteral("through ([^ .]+)\\.$"));
  for (const Nudge& nudge : nudges) {
    SCOPED_TRACE(nudge.id.toStdString());
    QStringList headlines{nudge.message};
    if (nudge.summaryBody) headlines << nudge.summaryBody->headline << nudge.summaryBody->keyPoints;
    for (const QString& headline : headlines) {
      // No link or path stands as a headline or a piece of one.
      EXPECT_FALSE(headline.contains(kFolderName)) << headline.toStdString();
      EXPECT_FALSE(QRegularExpression("(^|\\s)(https?://\\S*|www\\.\\S*)[.:]?$").match(headline).hasMatch())
          << headline.toStdString();
      EXPECT_FALSE(QRegularExpression("^\\S*/\\S*$").match(headline.trimmed()).hasMatch()) << headline.toStdString();
    }
    if (nudge.summaryBody) {
      EXPECT_GE(wordsOf(nudge.summaryBody->headline).size(), 3u) << nudge.summaryBody->headline.toStdString();
      for (const QString& keyword : nudge.summaryBody->keywords) check("summary keyword", keyword);
    }
    if (const QRegularExpressionMatch m = throughWord.match(nudge.message); m.hasMatch())
      check("bridge word", m.captured(1));
  }
  EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

}  // namespace
}  // namespace korvel
