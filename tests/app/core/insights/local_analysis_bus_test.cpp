/*
 * Drives the analysis bus from request to answer: a request is sent as a local signal, and its
 * answer arrives on the stream of its response type, where a recorder finds it by request id.
 * Answers on one stream keep the order of the requests, so many tests wait only for the last one,
 * a sentinel, before they check the earlier ones or show that something did not arrive. The bus,
 * its codex, exclusion words and vector store are shared by the whole process. Tests therefore
 * load the codex they need and put changed settings back.
 */
#include "core/insights/local_analysis_bus.h"

#include "core/engine_client/file_text_source.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include "core/insights/local_signal_request.h"
#include "core/utils/stopword_lists.h"
#include "core/utils/timeout_error.h"
#include "signal_recorder.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::SignalRecorder;

// Two levels of subject over a word list. A match is labelled with both levels, here "Technology ▹
// Software".
const QString kCodex = QStringLiteral(R"({"Technology": {"Software": ["runtime", "compiler"]}})");

// Flushes the taxonomy stream: once this answer has arrived, every earlier one
// has been delivered too.
void flushTaxonomy(SignalRecorder<TaxonomyClassifyResponse>& recorder, const QString& id) {
  TaxonomyClassifyRequest{id, "sentinel"}.sendLocalSignal();
  // A failed ASSERT returns from this helper only; the calling test goes on with its own checks.
  ASSERT_TRUE(recorder.waitFor(id));
}

TEST(AnalysisBusDeliveryTest, TaxonomyAnswersInsideTheSendSoOnlyEarlierListenersGetIt) {
  // Once the analysis data is read; before, see AnalysisBusWordListsTest.
  test::awaitFuture(readAnalysisData());
  // The codex has to be in place before the first classification, since a request is answered with
  // the codex the bus holds at that time.
  InitializeTaxonomyRequest{kCodex}.sendLocalSignal();
  SignalRecorder<TaxonomyClassifyResponse> early(TaxonomyClassifyResponse::localSignalStream());
  TaxonomyClassifyRequest{"t1", "a runtime and a compiler"}.sendLocalSignal();
  // Created after the send of "t1", whose answer is already on the stream by then. This recorder
  // can only see what is added from here on.
  SignalRecorder<TaxonomyClassifyResponse> late(TaxonomyClassifyResponse::localSignalStream());
  flushTaxonomy(late, "t2");

  ASSERT_EQ(early.forRequest("t1").size(), 1);
  EXPECT_EQ(early.forRequest("t1")[0].label, QString::fromUtf8("Technology \u25B9 Software"));
  // The sum comes to 85.8; the tolerance only allows for floating-point rounding.
  EXPECT_NEAR(early.forRequest("t1")[0].confidence, 12 * 3.4 + 45, 1e-9);
  EXPECT_TRUE(late.forRequest("t1").isEmpty());
}

// A process of its own, whose first analysis comes before the word lists and
// syntax words are read: the UI thread does not read them, and the requests
// are answered once workers have, in the order they came.
TEST(AnalysisBusWordListsTest, RequestsBeforeTheWordListsAreReadAreAnsweredOnceTheyAreInOrder) {
  // The read happens once per process, so the state this test needs is gone as soon as another
  // test has awaited it. Skipping keeps a shared run from failing for that reason.
  if (readAnalysisData().isFinished()) GTEST_SKIP() << "the analysis data was read before this test";
  InitializeTaxonomyRequest{kCodex}.sendLocalSignal();
  SignalRecorder<TaxonomyClassifyResponse> subjects(TaxonomyClassifyResponse::localSignalStream());
  SignalRecorder<AnalyticalEnrichedResponse> analyses(AnalyticalEnrichedResponse::localSignalStream());
  // Each recorder sees one stream only. This list is filled by listeners on both streams, which is
  // the only way here to see the order across them.
  std::vector<QString> order;
  QObject context;
  TaxonomyClassifyResponse::localSignalStream().listen(&context, [&](const auto& r) { order.push_back(r.requestId); });
  AnalyticalEnrichedResponse::localSignalStream().listen(&context, [&](const auto& r) { order.push_back(r.requestId); });
  TaxonomyClassifyRequest{"t1", "a runtime and a compiler"}.sendLocalSignal();
  ProcessClipRequest{"p1", "walrus text", "clip-w"}.sendLocalSignal();
  TaxonomyClassifyRequest{"t2", "a compiler and a runtime"}.sendLocalSignal();
  EXPECT_TRUE(subjects.forRequest("t1").isEmpty());  // not within the send: the lists are not there yet

  // Both waits are needed: the two kinds of answer travel on separate streams, so the arrival of
  // "t2" says nothing about "p1".
  ASSERT_TRUE(subjects.waitFor("t2"));
  ASSERT_TRUE(analyses.waitFor("p1"));
  EXPECT_TRUE(StopwordLists::isReady());
  EXPECT_TRUE(readAnalysisData().isFinished());
  EXPECT_EQ(subjects.forRequest("t1").value(0).label, QString::fromUtf8("Technology \u25B9 Software"));
  EXPECT_EQ(analyses.forRequest("p1").value(0).keywordsJson, R"(["walrus","text"])");
  // Each classification answers in its own step, each analysis in the step after its own.
  EXPECT_EQ(order, (std::vector<QString>{"t1", "t2", "p1"}));
}

// Unlike a classification, an analysis is not answered within the send. The test marks both ends
// of the time in which a new listener still gets the answer.
TEST(AnalysisBusDeliveryTest, ProcessClipAnswersInALaterStep) {
  // Listening in the send's own step is in time.
  ProcessClipRequest{"p1", "rust runtime", "clip-p1"}.sendLocalSignal();
  // The event loop has not run since the send, so the answer is still to come and this listener
  // does not miss it.
  SignalRecorder<AnalyticalEnrichedResponse> sameStep(AnalyticalEnrichedResponse::localSignalStream());
  ASSERT_TRUE(sameStep.waitFor("p1"));

  // Waiting for the send's future first is too late: the answer was added before it completed.
  QFuture<void> sent = ProcessClipRequest{"p2", "rust runtime", "clip-p2"}.sendLocalSignal();
  test::awaitFuture(sent);
  SignalRecorder<AnalyticalEnrichedResponse> afterSend(AnalyticalEnrichedResponse::localSignalStream());
  // A sentinel on the same stream: when "p3" has arrived, an answer to "p2" would have arrived
  // before it, so its absence is certain and not a matter of waiting longer.
  ProcessClipRequest{"p3", "sentinel", "clip-p3"}.sendLocalSignal();
  ASSERT_TRUE(afterSend.waitFor("p3"));
  EXPECT_TRUE(afterSend.forRequest("p2").isEmpty());
  // This recorder was listening before "p2" was sent. Its one answer shows that "p2" was answered
  // and only the later listener missed it.
  EXPECT_EQ(sameStep.forRequest("p2").size(), 1);
}

TEST(AnalysisBusDeliveryTest, EveryListenerGetsEachAnswerAndTheSameIdAnswersTwice) {
  SignalRecorder<AnalyticalEnrichedResponse> one(AnalyticalEnrichedResponse::localSignalStream());
  SignalRecorder<AnalyticalEnrichedResponse> two(AnalyticalEnrichedResponse::localSignalStream());
  ProcessClipRequest{"same", "walrus text", "c1"}.sendLocalSignal();
  ProcessClipRequest{"same", "otter text", "c2"}.sendLocalSignal();
  // Both requests carry the id "same", so the wait has to ask for two answers; a plain wait could
  // end after the first.
  ASSERT_TRUE(one.waitFor("same", 2));
  ASSERT_TRUE(two.waitFor("same", 2));
  // Index 0 belongs to the first request: "walrus" and not "otter" shows that answers sharing an
  // id still keep the order of sending.
  EXPECT_EQ(one.forRequest("same")[0].keywordsJson, R"(["walrus","text"])");
  EXPECT_EQ(two.forRequest("same")[0].keywordsJson, R"(["walrus","text"])");
}

TEST(AnalysisBusDeliveryTest, ACancelledListenerGetsNothingMore) {
  QObject context;
  int received = 0;
  // The returned subscription is what ends the listening later on, so it is kept instead of
  // dropped.
  SignalSubscription subscription =
      AnalyticalEnrichedResponse::localSignalStream().listen(&context, [&](const auto&) { ++received; });
  ProcessClipRequest{"c1", "text", "c1"}.sendLocalSignal();
  // A second listener on the same stream that is not cancelled. Its receipt of "c1" proves that
  // the answer was delivered, so a count of zero below comes from the cancelling and not from a
  // missing answer.
  SignalRecorder<AnalyticalEnrichedResponse> sentinel(AnalyticalEnrichedResponse::localSignalStream());
  // Cancelled after the answer was added but before it was delivered.
  QMetaObject::invokeMethod(&context, [&] { subscription.cancel(); }, Qt::QueuedConnection);
  ASSERT_TRUE(sentinel.waitFor("c1"));
  // An answer already on its way must not reach a listener that cancelled in the meantime.
  EXPECT_EQ(received, 0);
}

// Keywords come whole from text in every script, never cut at an accent.
TEST(ProcessClipTest, KeywordsOfTextInEveryScript) {
  // One text with words that must be found. Other keywords may come up as well, so a case does not
  // pin the full list or its order.
  struct Case {
    const char* id;
    const char16_t* text;
    QStringList expected;  // among the keywords
  };
  // Several texts put punctuation right after a word, as in "café:", which must not stay attached.
  // The Japanese and Chinese texts have no spaces at all, so their words come from segmentation:
  // 天気予報 has to give 天気 and 予報 separately.
  const Case cases[] = {
      {"fr", u"Crème brûlée au café: la crème, le sucre et le café.", {"crème", "café", "brûlée", "sucre"}},
      {"he", u"מתכון לחלה: קמח, שמרים ומים. החלה יוצאת רכה", {"מתכון", "לחלה", "קמח", "שמרים"}},
      {"ja", u"東京都の天気予報です。明日の天気は晴れです。", {"天気", "予報", "東京", "明日"}},
      {"ru", u"Привет из Москвы! Погода в Москве отличная.", {"привет", "москвы", "погода"}},
      {"ar", u"مرحبا بالعالم، هذه وصفة الخبز العربي", {"مرحبا", "بالعالم", "وصفة", "الخبز"}},
      {"zh", u"我们今天去北京大学参观图书馆", {"北京", "大学", "参观"}},
      {"el", u"Καλημέρα κόσμε, η θάλασσα είναι γαλάζια", {"καλημέρα", "θάλασσα", "γαλάζια"}},
  };
  SignalRecorder<AnalyticalEnrichedResponse> answers(AnalyticalEnrichedResponse::localSignalStream());
  for (const Case& c : cases) {
    ProcessClipRequest{QString("script-") + c.id, QString::fromUtf16(c.text), QString("clip-script-") + c.id}
        .sendLocalSignal();
  }
  // "script-el" is the last case sent, so its answer means the others are there too. A case added
  // at the end needs its id here.
  ASSERT_TRUE(answers.waitFor("script-el"));
  for (const Case& c : cases) {
    const QString json = answers.forRequest(QString("script-") + c.id).first().keywordsJson;
    // The answer carries its keywords as JSON text, so they are parsed and compared as words; a
    // search in the raw text would also accept a part of a longer word.
    const QJsonArray keywords = QJsonDocument::fromJson(json.toUtf8()).array();
    QStringList got;
    for (const QJsonValue& k : keywords) got << k.toString();
    for (const QString& word : c.expected) EXPECT_TRUE(got.contains(word)) << c.id << ": " << got.join(u'|').toStdString();
  }
}

// The requests build on each other through the vector store: each analysis looks for similar clips
// among those stored so far and then stores its own vector. Changing their order changes the
// expected neighbours.
TEST(ProcessClipTest, AnswersKeywordsCategoriesAndSimilarClipsAndStoresTheVector) {
  SignalRecorder<AnalyticalEnrichedResponse> answers(AnalyticalEnrichedResponse::localSignalStream());
  // Words no other test stores, so the store's other entries never come up as similar.
  ProcessClipRequest{"a", "Zephyr quokka lantern tutorial", "clip-a"}.sendLocalSignal();
  ProcessClipRequest{"b", "Quokka lantern internals in python, with a zephyr deadline", "clip-b"}.sendLocalSignal();
  // Made of stop words alone, so no token is left to analyse. Being the last one sent, it also
  // serves as the sentinel for "a" and "b".
  ProcessClipRequest{"c", "the and of", "clip-c"}.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("c"));

  const AnalyticalEnrichedResponse b = answers.forRequest("b").first();
  // "Deadline" says nothing of a subject, but still makes the text work.
  EXPECT_EQ(b.keywordsJson.toStdString(), R"(["internals","lantern","quokka","python","zephyr"])");
  // One programming name with no other word of programming says no Development.
  EXPECT_EQ(b.categoriesJson, R"(["Work"])");
  // "clip-a" was stored just before and shares zephyr, quokka and lantern with this text.
  EXPECT_EQ(b.similarJson.toStdString(), R"(["clip-a"])");
  EXPECT_FALSE(b.error.has_value());

  // No tokens: nothing found, but the empty vector is stored.
  const AnalyticalEnrichedResponse c = answers.forRequest("c").first();
  EXPECT_EQ(c.keywordsJson, "[]");
  EXPECT_EQ(c.similarJson, "[]");
  // Even a clip without keywords gets an entry, so being in the store means analysed, not that
  // something was found.
  EXPECT_TRUE(analysisBus().vectorStore().contains("clip-c"));

  // Analysed again, a clip is never its own neighbour and moves to the newest place.
  ProcessClipRequest{"a2", "Zephyr quokka lantern tutorial", "clip-a"}.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("a2"));
  // The request id is new but the clip id is that of the first request. "clip-b", stored since
  // then, is now found, while the old entry of "clip-a" itself is not reported.
  EXPECT_EQ(answers.forRequest("a2").first().similarJson, R"(["clip-b"])");
  EXPECT_EQ(analysisBus().vectorStore().ids().last(), "clip-a");
}

TEST(ClusterTest, AnswersFromAWorkerWithTheExclusionsOfTheSendingMoment) {
  const QString clips = QStringLiteral(
      R"([{"id":"0","payload":"Rust async runtime tokio tutorial"},{"id":"1","payload":"Async runtime internals in Rust"}])");
  // Given in capitals on purpose: the lexicon is lower-cased when it is set, so it still matches
  // the word "runtime" in the clips.
  setInsightExclusionLexicon({"RUNTIME"});
  QFuture<ClusterResponse> answer = requestLocalSignal<ClusterResponse>(ClusterRequest{"k1", clips, {}, 0.25, 2}, 15s);
  // Cleared while the answer is still outstanding. A worker that read the setting during its run
  // could find it empty, so the label below shows that the words were taken when the request was
  // sent.
  setInsightExclusionLexicon({});
  const ClusterResponse response = test::awaitFuture(answer);
  ASSERT_TRUE(response.atomsJson.has_value());
  // Without the exclusion the label would be "RUNTIME".
  EXPECT_EQ(parseJson(*response.atomsJson)[0]["label"], "ASYNC");
  EXPECT_TRUE(response.graphJson.has_value());
  EXPECT_FALSE(response.error.has_value());
}

TEST(ClusterTest, MalformedClipsGiveOneErrorSignalAndAFailureAnswer) {
  SignalRecorder<ErrorSignal> errors(ErrorSignal::localSignalStream());
  // The JSON breaks off inside a string, so it cannot be parsed. The answer then has an error and
  // neither atoms nor a graph, instead of a partial result.
  const ClusterResponse response = test::awaitFuture(
      requestLocalSignal<ClusterResponse>(ClusterRequest{"bad", R"([{"payload": "private words)", {}, 0.25, 2}, 15s));
  ASSERT_TRUE(response.error.has_value());
  EXPECT_FALSE(response.atomsJson.has_value());
  EXPECT_FALSE(response.graphJson.has_value());
  ASSERT_TRUE(errors.waitFor("bad"));
  const QList<ErrorSignal> signals_ = errors.forRequest("bad");
  // One failure may raise only one signal, and it carries the same message as the answer.
  ASSERT_EQ(signals_.size(), 1);
  EXPECT_EQ(signals_[0].operation, "cluster");
  EXPECT_EQ(signals_[0].message, *response.error);
  // The word comes from the clip's payload. Error messages must not quote what the user copied.
  EXPECT_FALSE(signals_[0].message.contains("private"));
}

TEST(BusSettingsTest, ExclusionWordsAreLowerCasedButNotTrimmed) {
  setInsightExclusionLexicon({"Foo", "foo", " foo"});
  // "Foo" and "foo" fall together after lower-casing, while " foo" keeps its blank and remains an
  // entry of its own. Three words given, two kept.
  EXPECT_EQ(analysisBus().exclusionWords(), (QSet<QString>{"foo", " foo"}));
  SignalRecorder<AnalyticalEnrichedResponse> answers(AnalyticalEnrichedResponse::localSignalStream());
  ProcessClipRequest{"x", "foo bar baz", "clip-x"}.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("x"));
  // "baz" is no everyday English word and leads.
  EXPECT_EQ(answers.forRequest("x").first().keywordsJson.toStdString(), R"(["baz","bar"])");
  // The lexicon belongs to the shared bus and would otherwise remove "foo" from the keywords of
  // later tests.
  setInsightExclusionLexicon({});

  setInsightNsfwFilterEnabled(false);
  EXPECT_FALSE(analysisBus().nsfwFilterEnabled());
  setInsightNsfwFilterEnabled(true);
}

TEST(TaxonomyTest, AMalformedCodexLeavesTheCodexEmptyWithAnErrorWithoutId) {
  InitializeTaxonomyRequest{kCodex}.sendLocalSignal();
  // A valid codex is loaded first. Without it, the empty codex below would prove nothing, as it
  // could have been empty from the start.
  ASSERT_FALSE(analysisBus().taxonomyCodex().isEmpty());
  SignalRecorder<ErrorSignal> errors(ErrorSignal::localSignalStream());
  InitializeTaxonomyRequest{"{\"Technology\": "}.sendLocalSignal();
  // Checked without waiting, because the codex is replaced within the send. The error signal
  // arrives later and is waited for.
  EXPECT_TRUE(analysisBus().taxonomyCodex().isEmpty());
  ASSERT_TRUE(test::waitUntil([&] { return !errors.events().isEmpty(); }));
  EXPECT_EQ(errors.events()[0].operation, "initialize_taxonomy");
  // The request has no id to pass on, so the error is recognised by its operation.
  EXPECT_FALSE(errors.events()[0].requestId.has_value());

  // Classifying with no codex, and with an enveloped one, gives nothing.
  SignalRecorder<TaxonomyClassifyResponse> answers(TaxonomyClassifyResponse::localSignalStream());
  TaxonomyClassifyRequest{"none", "runtime compiler"}.sendLocalSignal();
  // The wrapper moves the subjects one level down, so the words no longer sit where the classifier
  // looks for them. The bus takes the codex as it is and does not unwrap "data".
  InitializeTaxonomyRequest{R"({"version": "1", "data": {"Technology": {"Software": ["runtime"]}}})"}.sendLocalSignal();
  TaxonomyClassifyRequest{"enveloped", "runtime compiler"}.sendLocalSignal();
  ASSERT_TRUE(answers.waitFor("enveloped"));
  for (const char* id : {"none", "enveloped"}) {
    EXPECT_EQ(answers.forRequest(id)[0].label, "Uncategorized") << id;
    EXPECT_EQ(answers.forRequest(id)[0].confidence, 0.0) << id;
  }
}

// Uses the real codex from the Qt resources, so the resource has to be linked into the test
// program. It also stays loaded on the bus afterwards; tests that expect other labels load their
// own codex first.
TEST(TaxonomyTest, TheShippedSubjectCodexClassifiesOnTheBus) {
  QFile asset(":/assets/subject_codex.json");
  ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
  InitializeTaxonomyRequest{QString::fromUtf8(asset.readAll())}.sendLocalSignal();
  const TaxonomyClassifyResponse answer = test::awaitFuture(requestLocalSignal<TaxonomyClassifyResponse>(
      TaxonomyClassifyRequest{"bread", "Banana bread recipe with walnuts"}, 5s));
  EXPECT_EQ(answer.label, QString::fromUtf8("Lifestyle \u25B9 Cooking"));
  EXPECT_GT(answer.confidence, 50.0);
}

TEST(RecognizeTextTest, AlwaysAnswersWithAnErrorText) {
  QTemporaryDir dir;
  const QString image = dir.path() + "/shot.png";
  QFile file(image);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Three letters and no image data. The case only needs a file that exists, to tell the
  // unavailable recogniser apart from a missing image.
  file.write("png");
  file.close();
  struct Case {
    QString path;
    const char* error;
  };
  // A folder counts as not found too, so it is not enough that the path exists; it has to be a
  // file.
  const Case cases[] = {{image, "OCR is not available in this local build yet."},
                        {dir.path() + "/missing.png", "Image not found"},
                        {dir.path(), "Image not found"},
                        {QString(), "Image not found"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own id, since the request helper picks its answer by id and all cases
    // share one stream.
    const QString id = QString::number(n++);
    const RecognizeTextResponse answer =
        test::awaitFuture(requestLocalSignal<RecognizeTextResponse>(RecognizeTextRequest{id, c.path}, 5s));
    EXPECT_FALSE(answer.text.has_value());
    EXPECT_EQ(answer.error, QString::fromLatin1(c.error)) << c.path.toStdString();
  }
}

// With the capture services' recogniser in place, the bus answers with what
// it read; a file where nothing was read gets a plain message.
TEST(RecognizeTextTest, AnswersWithTheRecognisedText) {
  // Stands in for the recogniser and keeps the paths it was asked for, so the test can also tell
  // which requests never reached it.
  class FakeText : public FileTextSource {
   public:
    QFuture<std::optional<QString>> extract(const QString&, const std::optional<QString>&, const QString&) override {
      // Part of the interface but not used by these requests, so a finished future without text is
      // enough.
      return QtFuture::makeReadyFuture(std::optional<QString>());
    }
    QFuture<std::optional<QString>> recognize(const QString& path) override {
      // Noted before the work moves to the thread pool, so the list is written by the caller and
      // not by a worker. The lambda copies the path because the reference may no longer be valid
      // when it runs.
      seen << path;
      return QtConcurrent::run([path]() -> std::optional<QString> {
        if (path.endsWith("words.png")) return QString("Invoice 2041");
        return std::nullopt;
      });
    }
    QStringList seen;
  };
  auto fake = std::make_shared<FakeText>();
  // The factory is state of the whole process; the previous one is put back at the end.
  const FileTextSourceFactory before = fileTextSourceFactory();
  // The shared pointer is captured by value, so each call of the factory hands out the same fake
  // and the paths collect in one list.
  fileTextSourceFactory() = [fake] { return fake; };
  QTemporaryDir dir;
  for (const char* name : {"words.png", "blank.png"}) {
    // Declared inside the loop so that the file is closed, and its content written, before the
    // next round.
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("png");
  }
  const RecognizeTextResponse words = test::awaitFuture(
      requestLocalSignal<RecognizeTextResponse>(RecognizeTextRequest{"w", dir.filePath("words.png")}, 5s));
  EXPECT_EQ(words.text, QString("Invoice 2041"));
  EXPECT_EQ(words.error, std::nullopt);
  const RecognizeTextResponse blank = test::awaitFuture(
      requestLocalSignal<RecognizeTextResponse>(RecognizeTextRequest{"b", dir.filePath("blank.png")}, 5s));
  EXPECT_EQ(blank.text, std::nullopt);
  EXPECT_EQ(blank.error, QString("No text was recognised in this image."));
  const RecognizeTextResponse missing = test::awaitFuture(
      requestLocalSignal<RecognizeTextResponse>(RecognizeTextRequest{"m", dir.filePath("gone.png")}, 5s));
  EXPECT_EQ(missing.error, QString("Image not found"));
  // "gone.png" is not in the list: the bus looks for the file first and answers without asking the
  // recogniser.
  EXPECT_EQ(fake->seen, (QStringList{dir.filePath("words.png"), dir.filePath("blank.png")}));
  fileTextSourceFactory() = before;
}

TEST(LocalSignalRequestTest, ATimeOutFailsTheWaitAndEndsTheListening) {
  SignalStream<RecognizeTextResponse>& stream = RecognizeTextResponse::localSignalStream();
  // Taken before the request, because recorders of other kinds may be listening. The check at the
  // end compares with this count and not with zero.
  const int before = stream.listenerCount();
  // The bus does answer with "Image not found", but the predicate turns down an answer without
  // text. The wait therefore goes on until its 50 ms are over.
  QFuture<RecognizeTextResponse> answer = requestLocalSignal<RecognizeTextResponse>(
      RecognizeTextRequest{"slow", "/nope"}, 50ms,
      [](const RecognizeTextResponse& r) { return r.text.has_value(); });  // no answer ever has text
  EXPECT_THROW(test::awaitFuture(answer), TimeoutError);
  // Polled, so the test does not depend on the listener being removed at the very moment the
  // future fails.
  EXPECT_TRUE(test::waitUntil([&] { return stream.listenerCount() == before; }));
}

TEST(SendSignalTest, ASendFromAnotherThreadIsHandledOnTheBusThread) {
  InitializeTaxonomyRequest{kCodex}.sendLocalSignal();
  SignalRecorder<TaxonomyClassifyResponse> answers(TaxonomyClassifyResponse::localSignalStream());
  // The request is built and sent on a pool thread. The codex and the recorder were set up before,
  // so the worker only has to send.
  QFuture<void> sent = QtConcurrent::run([] { TaxonomyClassifyRequest{"worker", "runtime compiler"}.sendLocalSignal(); });
  ASSERT_TRUE(answers.waitFor("worker"));
  EXPECT_EQ(answers.forRequest("worker")[0].label, QString::fromUtf8("Technology \u25B9 Software"));
  // Waits for the worker as well, so that no sending thread outlives the test.
  test::awaitFuture(sent);
}

}  // namespace
}  // namespace korvel
