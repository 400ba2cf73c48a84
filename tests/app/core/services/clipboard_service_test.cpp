/*
 * Drives ClipboardService against a host faked by a ChannelMessenger handler and checks which
 * copies reach the ingest, reuse and import dialog hooks. A test stages a copy by replacing the
 * snapshot and raising the change count; the service notices the new count by polling or through a
 * clipboardChanged call, fetches the content and passes it to a hook that records it. The
 * fixture's host answers just the count and snapshot calls, so it is polled; three tests install a
 * host that captures copies itself. The work is asynchronous, so tests wait for a condition, often
 * settled(), before checking that nothing happened.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QPromise>
#include <QTest>
#include <QWidget>

#include <stdexcept>

#include "core/platform/channel_providers.h"
#include "core/services/clipboard_service.h"
#include "core/platform/user_notices.h"
#include "core/state/navigator_key.h"
#include "core/state/settings_state.h"
#include "core/utils/logger.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// Delays in milliseconds, short enough for several polls to fit into a fraction of a second. The
// third member, the coalescing time for reported changes, keeps its default here.
constexpr ClipboardPollIntervals kFast{30, 80};

// A host whose clipboard the test sets directly.
class ClipboardServiceTest : public ::testing::Test {
 protected:
  // Log lines are collected in printed_ so that tests can check what was logged and that clip
  // content was not. The previous writer is kept because TearDown has to put it back.
  void SetUp() override {
    previousWriter_ = logger().setConsoleWriter([this](const QString& line) { printed_ << line; });
    container_.overrideValue(channelMessengerProvider, &messenger_);
    // The capture calls, configureClipboardCapture and takeClipboardSnapshots, end in
    // notImplemented(), and the service then polls this host. A test that needs another kind of
    // host replaces the whole handler.
    messenger_.setHandler(kClipboardChannel, [this](const MethodCall& call, std::shared_ptr<MethodResult> result) {
      // Tested before the method name, so with failChannel_ set the count call fails as well as
      // the snapshot call.
      if (failChannel_) return result->error("ERROR", "pasteboard unavailable");
      if (call.method == "getClipboardChangeCount") return result->success(count_);
      if (call.method == "readClipboardSnapshot") {
        // Counting the reads lets a test show that content was not even fetched, which is more
        // than showing that it was not ingested.
        ++snapshotReads_;
        return result->success(snapshot_);
      }
      result->notImplemented();
    });
  }
  void TearDown() override {
    // The service goes first, while the container and the messenger are still in place. The
    // console writer captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    service_.reset();
    // The navigator key is shared between tests, and whether a window is attached decides where
    // copied files go.
    navigatorKey().detach();
    logger().setConsoleWriter(previousWriter_);
  }

  // Builds the service with hooks that record their input and finish at once. Hooks and delays are
  // fixed at construction, so tests that need slow hooks or other delays build the service
  // themselves.
  void makeService(bool withDialog = false) {
    ClipboardServiceHooks hooks;
    hooks.ingest = [this](const QString& content) -> QFuture<std::optional<QString>> {
      // Recorded before the failure is decided, so content that fails still counts in ingested_.
      ingested_ << content;
      if (failingContent_ == content)
        return QtFuture::makeExceptionalFuture<std::optional<QString>>(
            std::make_exception_ptr(std::runtime_error("ingest broke")));
      return QtFuture::makeReadyFuture(std::optional<QString>("clip"));
    };
    hooks.reuse = [this](const QString& clipId) {
      reused_ << clipId;
      return QtFuture::makeReadyFuture();
    };
    if (withDialog) {
      hooks.showImportDialog = [this](QWidget*, const QList<ImportJob>& jobs) {
        // One entry for each opening of the dialog, holding its whole batch of jobs.
        dialogJobs_ << jobs;
        return QtFuture::makeReadyFuture();
      };
    }
    service_ = std::make_unique<ClipboardService>(container_, hooks, kFast);
  }

  // Copies `map` as the clipboard's new content.
  void copy(QVariantMap map) {
    // Both steps matter: the service recognizes a change by the count, so a new snapshot under the
    // old count would go unread. Nothing is reported to the service here; that takes
    // hostReportsChange().
    snapshot_ = std::move(map);
    ++count_;
  }
  static QVariantMap text(const QString& content, const QString& type = "text") {
    return {{"contentType", type}, {"content", content}, {"filePaths", QVariant()}};
  }
  // Waits until the service has polled the current count.
  bool settled() {
    // The scheduled delay is required besides the matching count, so that the next poll is already
    // planned when this returns true. A service that is stopped or waits for its host has no delay
    // scheduled and would make this time out; such tests wait for lastChangeCount() or
    // waitsForHost() instead.
    return test::waitUntil([&] { return service_->lastChangeCount() == count_ && service_->scheduledDelayMs(); });
  }
  QString printed() const { return printed_.join("\n"); }
  // Sends the current count along, so copy() or another step that raises count_ has to come first.
  void hostReportsChange() { messenger_.notify(kClipboardChannel, MethodCall{"clipboardChanged", count_}); }

  ProviderContainer container_;
  ChannelMessenger messenger_;
  std::unique_ptr<ClipboardService> service_;
  // The start value is arbitrary but must differ from -1, which lastChangeCount() returns while no
  // count has been received.
  qint64 count_ = 40;
  QVariantMap snapshot_ = text("already there");
  bool failChannel_ = false;
  int snapshotReads_ = 0;
  QString failingContent_;
  QStringList ingested_;
  QStringList reused_;
  QList<QList<ImportJob>> dialogJobs_;
  QStringList printed_;
  ConsoleWriter previousWriter_;
  QWidget window_;
};

TEST_F(ClipboardServiceTest, StartContentIsABaselineAndEachLaterChangeIsIngestedOnce) {
  makeService();
  // The first count received, 40, becomes the baseline that later counts are compared with.
  service_->start();
  ASSERT_TRUE(settled());
  EXPECT_EQ(snapshotReads_, 0) << "whatever the clipboard held at start is not read";
  EXPECT_TRUE(ingested_.isEmpty());

  copy(text("hello"));
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 1; }));
  EXPECT_EQ(ingested_, QStringList{"hello"});
  ASSERT_TRUE(settled());
  EXPECT_EQ(*service_->scheduledDelayMs(), kFast.afterChangeMs);

  // Nothing new: the count is unchanged and the pace slows down.
  ASSERT_TRUE(test::waitUntil([&] { return service_->scheduledDelayMs() == kFast.idleMs; }));
  EXPECT_EQ(ingested_.size(), 1);

  // Two copies between polls: only the latest is seen.
  service_->stop();
  // Stopping first makes sure that no poll falls between the two copies. The service then sees the
  // count go from 41 to 43 in one step and can read just the snapshot that stands at that time.
  copy(text("first"));
  copy(text("  second  ", "text"));
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 2; }));
  EXPECT_EQ(ingested_.last(), "  second  ") << "the content is handed on untrimmed";
}

TEST_F(ClipboardServiceTest, AChangeTheHostReportsIsReadAtOnceAndABurstOnce) {
  ClipboardServiceHooks hooks;
  hooks.ingest = [this](const QString& content) {
    ingested_ << content;
    return QtFuture::makeReadyFuture(std::optional<QString>("clip"));
  };
  // Polls alone would come only every 30 s.
  service_ = std::make_unique<ClipboardService>(container_, hooks, ClipboardPollIntervals{30000, 30000, 40});
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() == count_; }));

  copy(text("told at once"));
  hostReportsChange();
  // The limit of 2 seconds is far below the 30 second poll delay, so a poll cannot be what makes
  // this pass.
  ASSERT_TRUE(test::waitUntil([&] { return ingested_ == QStringList{"told at once"}; }, 2000));

  const int reads = snapshotReads_;
  // The loop does not wait between the reports, so the three fall within the 40 ms coalescing time
  // given above.
  for (const char* burst : {"one", "two", "three"}) {
    copy(text(burst));
    hostReportsChange();
  }
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 2; }, 2000));
  EXPECT_EQ(ingested_.last(), "three");
  QTest::qWait(200);  // past the coalescing time
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(snapshotReads_, reads + 1) << "a burst within the coalescing time is read once";
}

TEST_F(ClipboardServiceTest, ReadingNeverWaitsForIngestionOrForAnImport) {
  // Promises held open by the test stand for slow work: the service gets a future that does not
  // finish until the test finishes it.
  QList<std::shared_ptr<QPromise<std::optional<QString>>>> running;
  QList<std::shared_ptr<QPromise<void>>> dialogs;
  ClipboardServiceHooks hooks;
  hooks.ingest = [&](const QString& content) {
    ingested_ << content;
    running << std::make_shared<QPromise<std::optional<QString>>>();
    running.last()->start();
    return running.last()->future();
  };
  hooks.showImportDialog = [&](QWidget*, const QList<ImportJob>& jobs) {
    dialogJobs_ << jobs;
    dialogs << std::make_shared<QPromise<void>>();
    dialogs.last()->start();
    return dialogs.last()->future();
  };
  service_ = std::make_unique<ClipboardService>(container_, hooks, kFast);
  QWidget window;
  window.show();
  navigatorKey().attach(&window, &container_);
  service_->start();
  ASSERT_TRUE(settled());

  // A slow ingest: the next copies are read all the same and wait their turn.
  for (const char* words : {"first", "second", "third"}) {
    // The count settles although the ingest of "first" is still open, which shows that reading
    // does not wait for it.
    copy(text(words));
    ASSERT_TRUE(settled());
  }
  EXPECT_EQ(ingested_, QStringList{"first"});
  // One ingest runs at a time, so running.last() is the open one. Finishing it starts the next,
  // which appends its own promise; the loop therefore takes two turns, for "second" and "third".
  while (ingested_.size() < 3) {
    const qsizetype before = ingested_.size();
    running.last()->addResult(std::optional<QString>("clip"));
    running.last()->finish();
    ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() > before; }));
  }
  EXPECT_EQ(ingested_, (QStringList{"first", "second", "third"}));
  // The third ingest is still open after the loop. Unless it is finished, the text copied during
  // the import would wait behind it.
  running.last()->finish();

  // An import runs: copies go on being captured, and a second batch of files waits for the first.
  copy({{"contentType", "files"}, {"content", "/a"}, {"filePaths", QVariantList{"/a"}}});
  ASSERT_TRUE(settled());
  copy(text("during the import"));
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.contains("during the import"); }));
  copy({{"contentType", "files"}, {"content", "/b"}, {"filePaths", QVariantList{"/b"}}});
  ASSERT_TRUE(settled());
  // The batch with /b has been read, but its dialog has not opened. pendingFileBatches() counts
  // the batch in the dialog as well as the one waiting, hence 2.
  EXPECT_EQ(dialogJobs_.size(), 1);
  EXPECT_EQ(service_->pendingFileBatches(), 2);
  dialogs.first()->finish();
  ASSERT_TRUE(test::waitUntil([&] { return dialogJobs_.size() == 2; }));
  EXPECT_EQ(dialogJobs_.last(), (QList<ImportJob>{{"/b", std::nullopt}}));
  dialogs.last()->finish();
  ASSERT_TRUE(test::waitUntil([&] { return service_->pendingFileBatches() == 0; }));
  // Closes the ingest of the text copied during the import, which has been open since then.
  running.last()->finish();
}

TEST_F(ClipboardServiceTest, ObservationOffConsumesTheChange) {
  makeService();
  service_->start();
  ASSERT_TRUE(settled());
  // The service goes on following the count while observation is off. That is why settled() still
  // holds after the private copy, and why the copy does not turn up as new when observation is
  // switched on again.
  clipboardObserveProvider(container_).setState(false);
  copy(text("private"));
  ASSERT_TRUE(settled());
  clipboardObserveProvider(container_).setState(true);
  ASSERT_TRUE(test::waitUntil([&] { return service_->scheduledDelayMs() == kFast.idleMs; }));
  EXPECT_TRUE(ingested_.isEmpty());
  // The private copy was not even fetched from the host.
  EXPECT_EQ(snapshotReads_, 0);
  copy(text("public"));
  ASSERT_TRUE(test::waitUntil([&] { return !ingested_.isEmpty(); }));
  EXPECT_EQ(ingested_, QStringList{"public"});
}

TEST_F(ClipboardServiceTest, SnapshotsWithoutUsableContentIngestNothing) {
  makeService();
  service_->start();
  ASSERT_TRUE(settled());
  // In order: a type of "empty", no type at all, text of length zero, and files whose paths are
  // numbers instead of text.
  const QVariantMap nothing[] = {
      {{"contentType", "empty"}, {"content", QVariant()}},
      {{"content", "no type means empty"}},
      text(""),
      {{"contentType", "files"}, {"filePaths", QVariantList{1, 2}}, {"content", QVariant()}},
  };
  for (const QVariantMap& snapshot : nothing) {
    copy(snapshot);
    // Waiting after each copy makes the service see four changes. Without it, several copies could
    // fall between two polls and just the last would be read.
    ASSERT_TRUE(settled());
  }
  EXPECT_TRUE(ingested_.isEmpty());
}

TEST_F(ClipboardServiceTest, TheApplicationsOwnCopyBackOnlyMovesItsClipToTheTop) {
  // The dialog hook is set so that an empty dialogJobs_ at the end is not simply due to a missing
  // hook.
  makeService(true);
  service_->start();
  ASSERT_TRUE(settled());
  copy({{"contentType", "copyBack"}, {"copyBackClipId", "clip-7"}, {"content", QVariant()}, {"filePaths", QVariant()}});
  ASSERT_TRUE(test::waitUntil([&] { return reused_.size() == 1; }));
  EXPECT_EQ(reused_, QStringList{"clip-7"});
  copy({{"contentType", "copyBack"}, {"content", QVariant()}});  // no clip named: nothing
  ASSERT_TRUE(settled());
  EXPECT_EQ(reused_.size(), 1);
  EXPECT_TRUE(ingested_.isEmpty());
  EXPECT_TRUE(dialogJobs_.isEmpty());
}

TEST_F(ClipboardServiceTest, CopiedFilesGoToTheDialogWhileTheWindowShowsElseOneByOne) {
  makeService(true);
  service_->start();
  ASSERT_TRUE(settled());
  const QVariantMap files{{"contentType", "files"},
                          {"content", "/a"},
                          {"filePaths", QVariantList{"/a", "/b", "/c"}}};
  // No window: three file tasks in order; one failing does not cost the rest.
  failingContent_ = "/b";
  copy(files);
  // "/b" is recorded before its future fails, so three entries mean that "/c" was still tried
  // after the failure.
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 3; }));
  EXPECT_EQ(ingested_, (QStringList{"/a", "/b", "/c"}));
  EXPECT_TRUE(dialogJobs_.isEmpty());

  QWidget window;
  window.show();
  // An attached, visible window switches the route: the same three paths now arrive as one batch
  // instead of three ingests.
  navigatorKey().attach(&window, &container_);
  copy(files);
  ASSERT_TRUE(test::waitUntil([&] { return dialogJobs_.size() == 1; }));
  EXPECT_EQ(dialogJobs_.first(),
            (QList<ImportJob>{{"/a", std::nullopt}, {"/b", std::nullopt}, {"/c", std::nullopt}}));
  // Still the three from the first copy, since files sent to the dialog are not ingested by the
  // queue as well.
  EXPECT_EQ(ingested_.size(), 3);
}

// A refused copy is told as a user notice (which reaches the desktop while no
// window of the application is in front): it names the limit as the setting
// shows it and where to change it.
TEST_F(ClipboardServiceTest, TextOverTheSizeLimitIsRefusedAtOnceWithANoticeThatNamesTheLimit) {
  QList<UserNotice> notices;
  QObject::connect(&userNoticesProvider(container_), &UserNotices::posted, &window_,
                   [&](const UserNotice& notice) { notices << notice; });
  makeService();
  // Set before the start, so the limit holds from the first copy on. The notices below tell these
  // 4096 bytes as 4 KB.
  triageConfigProvider(container_).setClipboardSizeLimit(4096);
  service_->start();
  ASSERT_TRUE(settled());

  // 5203 / 1024 is about 5.08, told as 5.1 KB after rounding up. The repeated word is what the
  // loop searches for in the log and in the notices.
  const QString large = QString("confidential ").repeated(400) + "end";  // 5203 characters
  // Plays a host that cut a long text one character past the limit and flagged it. The full size
  // is not known then, so the notice says "more than 4 KB".
  QVariantMap cut = text(large.left(4097));
  cut.insert("contentTruncated", true);
  // An empty notice on a refused case leaves the wording unchecked, but one notice must still be
  // posted. The multibyte cases lie on both sides of the limit: 1366 x 3 is 4098 bytes, two over
  // and told as 4.1 KB, while 1365 x 3 + 1 is 4096 and just fits once the blanks are left out.
  const struct {
    QVariantMap snapshot;
    bool ingested;
    QString notice;
  } cases[] = {
      // The limit and the size are told in KB, the size rounded up to a tenth.
      {text(large), false,
       "A copy of " + QLocale().toString(5.1, 'f', 1) + " KB was not kept: it is over the Clipboard Size Limit "
       "of 4 KB. You can change the limit in Settings \u203a System \u203a Clipboard Size Limit."},
      {text(large, "url"), false, {}},
      {cut, false,
       "A copy of more than 4 KB was not kept: it is over the Clipboard "
       "Size Limit of 4 KB. You can change the limit in Settings \u203a System \u203a Clipboard Size Limit."},
      // The limit counts bytes: 1,366 characters of three bytes each are over it.
      {text(QString(1366, QChar(0x6F22))), false,
       "A copy of " + QLocale().toString(4.1, 'f', 1) + " KB was not kept: it is over the Clipboard Size Limit "
       "of 4 KB. You can change the limit in Settings \u203a System \u203a Clipboard Size Limit."},
      // Blanks around the text do not count; an image path is no text.
      {text("   " + QString(4096, 'x') + "\n\n"), true, {}},
      {text(QString(1365, QChar(0x6F22)) + "x" + QString(40, ' ')), true, {}},
      // A copy of only blank space, or one the host could not read, is not kept, and said so.
      {text(" \t\n "), false, "A copy was not kept: it holds only blank space."},
      {{{"contentType", "refused"}, {"refusalReason", "A copy was not kept: for a reason."}}, false,
       "A copy was not kept: for a reason."},
      {{{"contentType", "image"}, {"content", "/img/" + QString(5000, 'p') + ".png"}}, true, {}},
      {{{"contentType", "image"}, {"content", QVariant()}, {"contentTruncated", true}}, false,
       "A copied picture was not kept: it is larger than the File Size Limit of 10 MB. "
       "You can change the limit in Settings \u203a System \u203a File Size Limit."},
  };
  for (const auto& c : cases) {
    const qsizetype before = ingested_.size();
    const qsizetype noticesBefore = notices.size();
    // Cleared for each case, so after the loop printed_ holds the log of the last case alone. The
    // final check relies on this: the truncated image has to stay last in the table.
    printed_.clear();
    copy(c.snapshot);
    ASSERT_TRUE(settled());
    EXPECT_EQ(ingested_.size() - before, c.ingested ? 1 : 0);
    EXPECT_EQ(notices.size() - noticesBefore, c.ingested ? 0 : 1);
    if (c.ingested) continue;
    EXPECT_EQ(notices.last().level, NoticeLevel::warning);
    EXPECT_FALSE(notices.last().ongoing);
    if (!c.notice.isEmpty()) {
      EXPECT_EQ(notices.last().text, c.notice);
    }
    EXPECT_FALSE(printed().contains("confidential")) << "no clip content reaches the log";
    EXPECT_FALSE(notices.last().text.contains("confidential"));
  }
  EXPECT_TRUE(printed().contains("Refused clipboard image over the size limit"));
}

// While the window is out of sight, copied files are imported without the
// monitor: nothing pops up over the program the user is in.
TEST_F(ClipboardServiceTest, CopiedFilesWhileTheWindowIsHiddenGoThroughTheQueue) {
  makeService(true);
  // Attached but hidden: a window alone does not open the dialog route, it must also be visible.
  navigatorKey().attach(&window_, &container_);
  window_.hide();
  service_->start();
  ASSERT_TRUE(settled());
  copy({{"contentType", "files"}, {"content", "/a"}, {"filePaths", QVariantList{"/a", "/b"}}});
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 2; }));
  EXPECT_TRUE(dialogJobs_.isEmpty());
  window_.show();
  copy({{"contentType", "files"}, {"content", "/c"}, {"filePaths", QVariantList{"/c"}}});
  ASSERT_TRUE(test::waitUntil([&] { return dialogJobs_.size() == 1; }));
  // Still the two from the hidden phase; "/c" went to the dialog alone.
  EXPECT_EQ(ingested_.size(), 2);
}

// A host that reads each copy as it comes also reports it: while nothing
// changes the service asks it nothing (the application sleeps), a reported
// change is read at once, and a host that stops reading each change (capture
// off) is polled again.
TEST_F(ClipboardServiceTest, AHostThatReadsEachChangeIsNotPolledWhileNothingChanges) {
  int countAsked = 0;
  bool capture = true;
  QVariantList waiting;
  messenger_.setHandler(kClipboardChannel, [&](const MethodCall& call, std::shared_ptr<MethodResult> result) {
    if (call.method == "getClipboardChangeCount") {
      ++countAsked;
      return result->success(count_);
    }
    // The answer tells the service whether the host now reads changes itself. On true the service
    // stops polling and waits for reports, on false it polls again.
    if (call.method == "configureClipboardCapture") {
      capture = call.arguments.toMap().value("capture").toBool();
      return result->success(capture);
    }
    if (call.method == "takeClipboardSnapshots") {
      QVariantList taken;
      // Swapping empties the list, so a snapshot is handed over once and a second call gets none.
      taken.swap(waiting);
      return result->success(QVariantMap{{"changeCount", count_}, {"snapshots", taken}});
    }
    result->notImplemented();
  });
  makeService();
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));
  // Taken once the service is waiting, because calls made during its start are legitimate and must
  // not count.
  const int asked = countAsked;
  // Six idle delays would leave room for several polls if the service were still making them.
  QTest::qWait(6 * kFast.idleMs);
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(countAsked, asked) << "no poll while nothing changes";
  EXPECT_FALSE(service_->scheduledDelayMs());

  QVariantMap snapshot = text("reported");
  // The snapshot carries the count of its own change and count_ moves with it, so the changeCount
  // of the reply and that of its newest entry agree.
  snapshot.insert("changeCount", ++count_);
  waiting << snapshot;
  hostReportsChange();
  ASSERT_TRUE(test::waitUntil([&] { return ingested_ == QStringList{"reported"}; }));
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));

  // Switching observation off makes the service send capture as false, which this host confirms
  // with false.
  clipboardObserveProvider(container_).setState(false);
  ASSERT_TRUE(test::waitUntil([&] { return service_->scheduledDelayMs() == kFast.idleMs; }));
  EXPECT_FALSE(service_->waitsForHost());
  clipboardObserveProvider(container_).setState(true);
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));
}

// A host that reads every copy as it comes hands over all of a burst, in
// order; those of changes the service already counted stay out, and the host
// reads only while observation is on, within the limits in force.
TEST_F(ClipboardServiceTest, EveryCopyTheHostReadAsItCameIsIngestedInOrder) {
  QList<QVariantMap> configured;
  QVariantList waiting;
  messenger_.setHandler(kClipboardChannel, [&](const MethodCall& call, std::shared_ptr<MethodResult> result) {
    if (call.method == "getClipboardChangeCount") return result->success(count_);
    if (call.method == "configureClipboardCapture") {
      configured << call.arguments.toMap();
      return result->success(true);
    }
    if (call.method == "takeClipboardSnapshots") {
      QVariantList taken;
      taken.swap(waiting);
      return result->success(QVariantMap{{"changeCount", count_}, {"snapshots", taken}});
    }
    // Counted and then answered with notImplemented() below, so the test can show that the service
    // did not ask for a snapshot.
    if (call.method == "readClipboardSnapshot") ++snapshotReads_;
    result->notImplemented();
  });
  // Plays a host that reads a copy the moment it is made: the snapshot is queued under the count
  // of its change until the service takes it. Nothing is reported here, so several copies can be
  // queued and announced by one report.
  const auto readAtChange = [&](const QString& content) {
    QVariantMap snapshot = text(content);
    snapshot.insert("changeCount", ++count_);
    waiting << snapshot;
  };
  ClipboardServiceHooks hooks;
  hooks.ingest = [this](const QString& content) {
    ingested_ << content;
    return QtFuture::makeReadyFuture(std::optional<QString>("clip"));
  };
  service_ = std::make_unique<ClipboardService>(container_, hooks, ClipboardPollIntervals{30000, 30000, 40});
  // Queued under count 41, which becomes the baseline at the start. The check for exactly three
  // ingested copies further down shows that this one stayed out.
  readAtChange("before the start");
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->lastChangeCount() == count_; }));
  ASSERT_FALSE(configured.isEmpty());
  EXPECT_TRUE(configured.last().value("capture").toBool());
  // The limits in force when the test has set none: 50 x 1024 for text and 10 x 1024 x 1024 bytes
  // for an image.
  EXPECT_EQ(configured.last().value("maxTextLength").toLongLong(), 51200);
  EXPECT_EQ(configured.last().value("maxImageBytes").toLongLong(), 10485760);

  for (const char* quick : {"first quick copy", "second quick copy", "third quick copy"}) readAtChange(quick);
  // One report stands for counts 42 to 44, so the service has to get the single copies and their
  // order from the list it takes.
  hostReportsChange();
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 3; }));
  EXPECT_EQ(ingested_, (QStringList{"first quick copy", "second quick copy", "third quick copy"}));
  EXPECT_EQ(snapshotReads_, 0);

  clipboardObserveProvider(container_).setState(false);
  ASSERT_TRUE(test::waitUntil([&] { return !configured.last().value("capture").toBool(); }));
  // Changed while capture is off, so the call that turns capture on again has to carry the new
  // limit.
  triageConfigProvider(container_).setClipboardSizeLimit(8192);
  clipboardObserveProvider(container_).setState(true);
  ASSERT_TRUE(test::waitUntil([&] { return configured.last().value("capture").toBool(); }));
  EXPECT_EQ(configured.last().value("maxTextLength").toLongLong(), 8192);
  service_->stop();
  // Checked without waiting, so stop() must have told the host to end its capture before it
  // returns.
  EXPECT_FALSE(configured.last().value("capture").toBool());
}

// A host that reads each copy leaves out a change it was told of before
// capture was on (the service turns capture on as it starts, so a copy made
// that moment can be one): the newest change, left out, is read as it
// stands, once; an older one left out (its owner took it back before its
// turn) is followed by a newer one the host read, and nothing more is read.
TEST_F(ClipboardServiceTest, TheNewestCopyTheHostLeftOutIsReadAsItStands) {
  QVariantList waiting;
  messenger_.setHandler(kClipboardChannel, [&](const MethodCall& call, std::shared_ptr<MethodResult> result) {
    if (call.method == "getClipboardChangeCount") return result->success(count_);
    if (call.method == "configureClipboardCapture") return result->success(true);
    if (call.method == "takeClipboardSnapshots") {
      QVariantList taken;
      taken.swap(waiting);
      return result->success(QVariantMap{{"changeCount", count_}, {"snapshots", taken}});
    }
    if (call.method == "readClipboardSnapshot") {
      ++snapshotReads_;
      QVariantMap now = snapshot_;
      // Naming the count with the content lets the service tell which change it has just read.
      now.insert("changeCount", count_);
      return result->success(now);
    }
    result->notImplemented();
  });
  makeService();
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));

  copy(text("made as capture came on"));  // counted, not read by the host
  // The waiting list is empty, so the host answers with count 41 and no snapshot for it. The
  // service then turns to readClipboardSnapshot.
  hostReportsChange();
  ASSERT_TRUE(test::waitUntil([&] { return ingested_ == QStringList{"made as capture came on"}; }));
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));
  EXPECT_EQ(snapshotReads_, 1);

  ++count_;  // taken back before its turn
  QVariantMap read = text("read by the host");
  // Count 42 has no snapshot, but 43 has one, so the newest change is covered and the gap is
  // passed over. A read on request would return the old snapshot_ and ingest that copy a second
  // time.
  read.insert("changeCount", ++count_);
  waiting << read;
  hostReportsChange();
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.size() == 2; }));
  ASSERT_TRUE(test::waitUntil([&] { return service_->waitsForHost(); }));
  ASSERT_TRUE(test::drainEvents());
  EXPECT_EQ(ingested_.last(), "read by the host");
  EXPECT_EQ(snapshotReads_, 1) << "nothing was read on request";
  EXPECT_EQ(ingested_.size(), 2) << "the copy read on request was not read again";
}

TEST_F(ClipboardServiceTest, FailuresAreLoggedAndPollingGoesOn) {
  makeService();
  // Set before the start, so that not even the baseline count can be had.
  failChannel_ = true;
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return printed().contains("Error polling clipboard: "); }));
  ASSERT_TRUE(test::waitUntil([&] { return service_->scheduledDelayMs() == kFast.idleMs; }));
  // With no count received there is still no baseline. The first call that succeeds supplies it,
  // which is why the content already there is not ingested afterwards.
  EXPECT_EQ(service_->lastChangeCount(), -1);

  failChannel_ = false;
  ASSERT_TRUE(settled());
  printed_.clear();
  // The content doubles as the text to look for in the log: the failure must be told by task name
  // and exception message alone.
  failingContent_ = "secret words";
  copy(text("secret words"));
  ASSERT_TRUE(test::waitUntil([&] { return printed().contains("Task \"Text Ingestion\" failed: ingest broke"); }));
  ASSERT_TRUE(settled());
  // A failed ingest does not make the poll a failed one: the delay is the one that follows a
  // change.
  EXPECT_EQ(*service_->scheduledDelayMs(), kFast.afterChangeMs);
  EXPECT_FALSE(printed().contains("secret words")) << "no clip content reaches the log";
  copy(text("after the failure"));
  ASSERT_TRUE(test::waitUntil([&] { return ingested_.contains("after the failure"); }));

  // A count the host cannot give is a warning, not a change.
  messenger_.setHandler(kClipboardChannel, [](const MethodCall&, std::shared_ptr<MethodResult> result) {
    result->success(QVariant());
  });
  ASSERT_TRUE(test::waitUntil([&] { return printed().contains("Received null clipboard change count from native"); }));
}

TEST_F(ClipboardServiceTest, StopEndsPollingAndStartResumesWithTheLastCount) {
  makeService();
  service_->start();
  ASSERT_TRUE(settled());
  service_->stop();
  // Stopping a service that is already stopped must have no effect.
  service_->stop();
  EXPECT_FALSE(service_->scheduledDelayMs());
  copy(text("while stopped"));
  // Three idle delays, long enough for a poll that had survived the stop to pick up the copy.
  QTest::qWait(3 * kFast.idleMs);
  ASSERT_TRUE(test::drainEvents());
  EXPECT_TRUE(ingested_.isEmpty());
  // Unlike the first start, this one has a last count to compare with. The copy under 41 differs
  // from the kept 40, so it is a change and not a new baseline.
  service_->start();
  ASSERT_TRUE(test::waitUntil([&] { return !ingested_.isEmpty(); }));
  EXPECT_EQ(ingested_, QStringList{"while stopped"});
}

}  // namespace
}  // namespace korvel
