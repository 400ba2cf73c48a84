/*
 * Checks how the enricher turns a clip's text into keywords, categories and related clips, and
 * what it leaves in the database when that succeeds or fails. The fixture gives each test a fresh
 * database file in a temporary folder, records the enricher's log, and counts the requests that
 * leave it. A test adds rows, builds an enricher with a chosen transport, awaits the result, then
 * compares the returned value with the stored row, the log and the counter. The closing test needs
 * no database: it covers decoding of the JSON columns and the text form.
 */
#include "core/insights/clipboard_enricher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <stdexcept>

#include "core/database/korvel_database.h"
#include "core/insights/local_analysis_bus.h"
#include "core/utils/log_channel.h"
#include "core/utils/stopword_lists.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;

class AnalyticalEnricherTest : public ::testing::Test {
 protected:
  // The listener goes in before the database opens and before any enricher exists, so no log
  // record of a test is missed.
  void SetUp() override {
    listener_ = analyticalEnricherLog().addListener([this](const ChannelRecord& record) { records_ << record; });
    openDatabase({});
  }
  void TearDown() override {
    // The listener's lambda writes to records_ through `this`, so it must be gone before the
    // fixture is.
    analyticalEnricherLog().removeListener(listener_);
    // The enricher is built on *db_ and therefore goes first.
    enricher_.reset();
    db_.reset();
  }

  // Can be called again within a test to swap in other options. Without a path it returns to the
  // same file in dir_, so rows written earlier in the test stay. Any reference obtained from
  // enricher() is dead afterwards.
  void openDatabase(DatabaseOptions options) {
    enricher_.reset();
    db_.reset();
    if (options.path.isEmpty()) options.path = dir_.filePath("korvel_event_log.sqlite");
    db_ = std::make_unique<KorvelDatabase>(std::move(options));
  }

  // An enricher whose requests go through `send` (counted), with a short time-out.
  AnalyticalEnricher& enricher(std::function<void(const ProcessClipRequest&)> send = {},
                               std::chrono::milliseconds timeout = AnalyticalEnricher::kTimeout) {
    // The fixture keeps ownership: the returned reference holds until the next call of enricher()
    // or openDatabase(). `send` is captured by value because the transport outlives this call.
    enricher_ = std::make_unique<AnalyticalEnricher>(
        *db_, AnalyticalEnricher::Transport{timeout, [this, send](const ProcessClipRequest& request) {
                                              // Counted before sending, so a `send` that answers
                                              // late or not at all still counts as one request.
                                              ++sent_;
                                              if (send) {
                                                send(request);
                                              } else {
                                                request.sendLocalSignal();
                                              }
                                            }});
    return *enricher_;
  }

  // Without keywords the column stays null, which marks a clip as not yet enriched. With them,
  // even "[]", the clip counts as enriched and also gets the category "Work".
  void addClip(const QString& id, std::optional<QString> keywords = std::nullopt) {
    auto clip = ClipEventsCompanion::insert(id, "created", "text", "payload", "hash-" + id);
    if (keywords) {
      clip.extractedKeywords = *keywords;
      clip.implicitCategories = QStringLiteral(R"(["Work"])");
    }
    test::awaitFuture(db_->insert(clip));
  }

  // Throws when there is no such row, so a test that expects none asks the database directly.
  ClipEvent row(const QString& id) { return test::awaitFuture(db_->getClipById(id)).value(); }

  QStringList messages(ChannelLevel level) const {
    QStringList out;
    for (const ChannelRecord& record : records_)
      if (record.level == level) out << record.message;
    return out;
  }

  QTemporaryDir dir_;
  std::unique_ptr<KorvelDatabase> db_;
  std::unique_ptr<AnalyticalEnricher> enricher_;
  QList<ChannelRecord> records_;
  int listener_ = 0;
  int sent_ = 0;
};

TEST_F(AnalyticalEnricherTest, StoresTheAnswerAndReturnsItDecoded) {
  addClip("c1");
  const AnalyticalMeta meta =
      test::awaitFuture(enricher().enrichClip("c1", "Quarterly invoice for the project deadline, payment due"));
  // "Deadline" and "due" say nothing of a subject; a rare word leads.
  EXPECT_EQ(meta.keywords, (QStringList{"invoice", "quarterly", "project", "payment"}));
  EXPECT_EQ(meta.categories, (QStringList{"Finance", "Work"}));
  // Decoding the stored row must give the value the call returned, so a later read-back matches
  // the first answer.
  EXPECT_EQ(AnalyticalMeta::fromClip(row("c1")), meta);
  EXPECT_EQ(row("c1").implicitCategories, R"(["Finance","Work"])");

  ASSERT_EQ(messages(ChannelLevel::info).size(), 2);
  EXPECT_TRUE(messages(ChannelLevel::info)[0].startsWith("[c1] Sending ProcessClipRequest ("));
  // The log line stops at three keywords: "payment", the fourth in the result, is not in it.
  EXPECT_EQ(messages(ChannelLevel::info)[1],
            QString::fromUtf8("[c1] Enriched \u2014 keywords: [invoice, quarterly, project], categories: [Finance, Work]"));
}

TEST_F(AnalyticalEnricherTest, TheVocabularyTakesNoEverydayWordOfTheClip) {
  // A short note's keywords are filled out with everyday words; the library's
  // vocabulary (the discovery graph's terms) keeps only what it is about.
  addClip("nas");
  const AnalyticalMeta meta = test::awaitFuture(enricher().enrichClip(
      "nas", "Copy the command below to check the device: rsync mirrors the photo library onto the NAS nightly"));
  const auto everyday = [](const QString& word) { return StopwordLists::isEverydayIn(word, {QStringLiteral("en")}); };
  // Makes sure the clip really has an everyday keyword; otherwise the last check would pass
  // without testing any filtering.
  ASSERT_TRUE(std::any_of(meta.keywords.begin(), meta.keywords.end(), everyday)) << meta.toString().toStdString();
  QStringList terms;
  for (const HalvexKeyword& term : test::awaitFuture(db_->select<HalvexKeywordsTable>())) terms << term.term;
  // An empty vocabulary would satisfy the check below, so one real term has to be there.
  EXPECT_TRUE(terms.contains("rsync")) << terms.join(',').toStdString();
  EXPECT_TRUE(std::none_of(terms.begin(), terms.end(), everyday)) << terms.join(',').toStdString();
}

TEST_F(AnalyticalEnricherTest, AnEnrichedClipIsOnlyReadBack) {
  // An empty list is a finished result, not a missing one: it is read back as no keywords and the
  // fresh text is not sent.
  addClip("empty", QStringLiteral("[]"));
  addClip("done", QStringLiteral(R"(["kept"])"));
  AnalyticalEnricher& subject = enricher();
  const AnalyticalMeta empty = test::awaitFuture(subject.enrichClip("empty", "fresh text to analyse"));
  EXPECT_TRUE(empty.keywords.isEmpty());
  EXPECT_EQ(empty.categories, QStringList{"Work"});
  const AnalyticalMeta done = test::awaitFuture(subject.enrichClip("done", "fresh text to analyse"));
  EXPECT_EQ(done.keywords, QStringList{"kept"});
  EXPECT_EQ(done.categories, QStringList{"Work"});
  EXPECT_EQ(row("done").extractedKeywords, R"(["kept"])");
  EXPECT_EQ(sent_, 0);
  EXPECT_TRUE(records_.isEmpty());  // "fine" records are not produced

  // Blank text gives the empty value even for a clip with stored keywords; "kept" is not returned
  // here.
  EXPECT_TRUE(test::awaitFuture(subject.enrichClip("done", "  \n")).isEmpty());
  EXPECT_EQ(sent_, 0);
}

TEST_F(AnalyticalEnricherTest, AClipWithoutRowIsStillAnalysed) {
  const AnalyticalMeta meta = test::awaitFuture(enricher().enrichClip("ghost", "walrus kettle walrus"));
  EXPECT_EQ(meta.keywords, (QStringList{"walrus", "kettle"}));
  EXPECT_EQ(sent_, 1);
  // The result is handed back, but no row is created for the unknown id.
  EXPECT_FALSE(test::awaitFuture(db_->getClipById("ghost")).has_value());
}

TEST_F(AnalyticalEnricherTest, RelatedClipsKeptAtCaptureStayFirstBesideTheAnalysisOwn) {
  auto clip = ClipEventsCompanion::insert("copy-2", "created", "text", "payload", "hash-copy-2");
  // Only the related ids are set. The keywords column stays null, so the clip is still sent for
  // analysis.
  clip.similarClipIds = QStringLiteral(R"(["copy-1"])");
  test::awaitFuture(db_->insert(clip));
  AnalyticalEnricher& subject = enricher([](const ProcessClipRequest& request) {
    AnalyticalEnrichedResponse answer;
    // An answer carries the id of the request it belongs to.
    answer.requestId = request.requestId;
    answer.keywordsJson = QStringLiteral(R"(["payload"])");
    answer.similarJson = QStringLiteral(R"(["other","copy-1"])");
    analysisBus().analyticalResponses().add(answer);
  });
  const AnalyticalMeta meta = test::awaitFuture(subject.enrichClip("copy-2", "payload"));
  // Stored ids come first, then the new ones, without repeats: ["copy-1"] joined with
  // ["other","copy-1"] gives copy-1, other.
  EXPECT_EQ(meta.similar, (QStringList{"copy-1", "other"}));
  EXPECT_EQ(row("copy-2").similarClipIds, R"(["copy-1","other"])");
}

TEST_F(AnalyticalEnricherTest, AnErrorAnswerStoresNothing) {
  addClip("c2");
  AnalyticalEnricher& subject = enricher([](const ProcessClipRequest& request) {
    AnalyticalEnrichedResponse failure;
    failure.requestId = request.requestId;
    failure.error = QStringLiteral("analysis failed");
    analysisBus().analyticalResponses().add(failure);
  });
  EXPECT_TRUE(test::awaitFuture(subject.enrichClip("c2", "some text")).isEmpty());
  EXPECT_FALSE(row("c2").extractedKeywords.has_value());
  // An error reported by the analysis is logged as a warning; a time-out or a failed write is
  // logged as severe.
  EXPECT_EQ(messages(ChannelLevel::warning), QStringList{"[c2] Enrichment error: analysis failed"});
}

TEST_F(AnalyticalEnricherTest, NoAnswerInTimeLeavesTheColumnsAndALateAnswerWritesNothing) {
  addClip("c3");
  // The request reaches the bus only after the time-out.
  AnalyticalEnricher& subject = enricher(
      [](const ProcessClipRequest& request) { QTimer::singleShot(150, [request] { request.sendLocalSignal(); }); },
      50ms);
  EXPECT_TRUE(test::awaitFuture(subject.enrichClip("c3", "some text")).isEmpty());
  EXPECT_EQ(messages(ChannelLevel::severe), QStringList{"[c3] Enrichment timed out after 0:00:00.050000"});
  // The condition is never true, so this waits the full 300 ms. The request goes out 150 ms after
  // the call, well inside that time, which leaves room for a late answer to arrive before the row
  // is checked.
  test::waitUntil([] { return false; }, 300);
  EXPECT_FALSE(row("c3").extractedKeywords.has_value());
}

TEST_F(AnalyticalEnricherTest, AFailedWriteGivesTheEmptyValue) {
  openDatabase({.onStatement = [](const QString& sql) {
    // Only updates fail, so adding the clip and reading its row still work and the error comes
    // from storing the answer.
    if (sql.startsWith("UPDATE")) throw std::runtime_error("disk full");
  }});
  addClip("c4");
  EXPECT_TRUE(test::awaitFuture(enricher().enrichClip("c4", "walrus kettle")).isEmpty());
  ASSERT_EQ(messages(ChannelLevel::severe).size(), 1);
  EXPECT_TRUE(messages(ChannelLevel::severe)[0].startsWith("[c4] Enrichment failed: "));
}

TEST_F(AnalyticalEnricherTest, AFailedReadFailsTheCall) {
  openDatabase({.path = dir_.path()});  // a folder: the file cannot open
  // Unlike a failed write, which is logged and gives the empty value, a failed read reaches the
  // caller as an exception, before any request is sent.
  EXPECT_ANY_THROW(test::awaitFuture(enricher().enrichClip("c5", "walrus kettle")));
  EXPECT_EQ(sent_, 0);
}

TEST(AnalyticalMetaTest, DecodesColumnsAndWritesItsTextForm) {
  struct Case {
    std::optional<QString> column;
    QStringList expected;
  };
  // Entries that are not strings are dropped and the rest keep their order: [1, "a", null, "b"]
  // gives a, b. An object, a bare string, broken JSON, empty text and a null column all give an
  // empty list rather than an error.
  const Case cases[] = {{R"([1, "a", null, "b"])", {"a", "b"}}, {R"({"a": "b"})", {}}, {"", {}},
                        {"not json", {}},                      {std::nullopt, {}},   {R"("text")", {}}};
  for (const Case& c : cases) EXPECT_EQ(AnalyticalEnricher::decodeJsonList(c.column), c.expected) << c.column.value_or("none").toStdString();

  const AnalyticalMeta meta{{"rust", "tokio"}, {"Development"}, {}};
  EXPECT_EQ(meta.toString(), "AnalyticalMeta(keywords: [rust, tokio], categories: [Development], similar: [])");
  EXPECT_FALSE(meta.isEmpty());
  EXPECT_TRUE(AnalyticalMeta::empty().isEmpty());
}

}  // namespace
}  // namespace korvel
