#include "features/ingestion/domain/usecases/engine_waiting_files.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/engine_client/clip_file_text_states.h"
#include "core/engine_client/engine_locations.h"
#include "core/engine_client/gravelock_engine_client.h"
#include "core/platform/desktop_notifications.h"
#include "core/platform/user_notices.h"
#include "core/utils/state_error.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

using namespace std::chrono_literals;
using test::awaitFuture;
using test::waitUntil;

struct SilentDesktop : DesktopNotifier {
  void notify(const QString&, const QString&, const QString&) override {}
};

// The engine's program "appears" when the test says so; the enrichment
// records the clips handed to it.
class EngineWaitingFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container_.overrideValue(desktopNotifierProvider, std::shared_ptr<DesktopNotifier>(std::make_shared<SilentDesktop>()));
    EngineClientOptions options;
    options.supportDir = dir_.filePath("support");
    options.restartRetryFirst = 100ms;
    options.restartRetryMax = 200ms;
    options.resolveExecutable = [this] {
      return engineThere_ ? QStringLiteral(KORVEL_BINARY_DIR "/bin/korvel-hub-engine")
                          : resolveEngineExecutable({QStringLiteral("/nonexistent/engine"), QStringLiteral("/nonexistent"),
                                                     QStringLiteral("/")});
    };
    engine_ = std::make_unique<GravelockEngineClient>(options);
  }
  void TearDown() override {
    waiting_.reset();
    awaitFuture(engine_->dispose(), 20000);
  }

  void startWaitingFiles() {
    EngineWaitingFiles::Dependencies deps;
    deps.engine = engine_.get();
    deps.states = &states();
    deps.notices = &userNoticesProvider(container_);
    deps.enrich = [this](const QString& clipId) {
      enriched_ << clipId;
      return QtFuture::makeReadyFuture(!gone_.contains(clipId));
    };
    waiting_ = std::make_unique<EngineWaitingFiles>(std::move(deps));
    waiting_->start();
  }
  ClipFileTextStates& states() { return engine_->clipFileTextStates(); }
  std::optional<UserNotice> notice() {
    return userNoticesProvider(container_).ongoingNotice(QString::fromLatin1(kEngineWaitNoticeKey));
  }

  QTemporaryDir dir_;
  ProviderContainer container_;
  std::unique_ptr<GravelockEngineClient> engine_;
  std::unique_ptr<EngineWaitingFiles> waiting_;
  bool engineThere_ = false;
  QStringList enriched_;
  QSet<QString> gone_;
};

TEST_F(EngineWaitingFilesTest, WaitingFilesAreToldWhileTheEngineIsDownAndReadOnceItRuns) {
  // Waits left by an earlier run of the application.
  {
    SupervisorStore earlier(dir_.filePath("support/korvel_gravelock_supervisor.sqlite"));
    awaitFuture(earlier.open());
    awaitFuture(earlier.setClipFileState("report", "/docs/report.docx", ClipFileState::waiting));
    awaitFuture(earlier.setClipFileState("deleted", "/docs/old.epub", ClipFileState::waiting));
    awaitFuture(earlier.setClipFileState("broken", "/docs/broken.zip", ClipFileState::unreadable));
  }
  gone_ << "deleted";
  startWaitingFiles();
  EXPECT_THROW(awaitFuture(engine_->ensureRunning()), StateError);
  ASSERT_TRUE(waitUntil([&] { return notice().has_value(); }));
  EXPECT_EQ(notice()->text, EngineWaitingFiles::noticeText(2));
  EXPECT_TRUE(notice()->text.startsWith("The file engine is not running: 2 files wait"));
  EXPECT_TRUE(enriched_.isEmpty());

  // A copy made meanwhile waits too; the notice counts it.
  states().markWaiting("slides", "/docs/slides.pptx");
  ASSERT_TRUE(waitUntil([&] { return notice() && notice()->text == EngineWaitingFiles::noticeText(3); }));

  // The engine comes back by itself: every waiting clip goes to the
  // enrichment, a deleted one ends its wait, and the notice goes.
  engineThere_ = true;
  ASSERT_TRUE(waitUntil([&] { return engine_->state() == EngineState::ready; }, 60000));
  ASSERT_TRUE(waitUntil([&] { return enriched_.size() == 3; }));
  // Oldest wait first; the two earlier waits may share a millisecond.
  EXPECT_EQ(QSet<QString>(enriched_.begin(), enriched_.begin() + 2), (QSet<QString>{"report", "deleted"}));
  EXPECT_EQ(enriched_.last(), "slides");
  EXPECT_FALSE(notice().has_value());
  EXPECT_TRUE(waitUntil([&] { return !states().stateOf("deleted"); }));
  EXPECT_EQ(states().stateOf("broken"), ClipFileState::unreadable);
  EXPECT_EQ(waiting_->inHand(), 0);
}

}  // namespace
}  // namespace korvel
