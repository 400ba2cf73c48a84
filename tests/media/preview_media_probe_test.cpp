// A web source is asked what it holds before a media pane's player is given
// it: an error status, a page or a silent server is told in words and never
// reaches the media framework, whose call that sets a source can hold the
// window while such a server keeps it waiting.

#include <gtest/gtest.h>

#include <QLabel>
#include <QMediaPlayer>

#include "features/triage/domain/previews/preview_source_bytes.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_media_probe.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "media_pane_fixture.h"
#include "media_test_support.h"

namespace korvel {
namespace {

using VideoState = VideoArtifactPreview::State;

TEST(PreviewMediaAnswerTest, OnlyASuccessfulAnswerOfAMediaTypeOrOfNoneIsPlayed) {
  const struct {
    int status;
    const char* type;
    PreviewMediaAnswer expected;
  } cases[] = {
      {200, "video/mp4", PreviewMediaAnswer::media},
      {206, "Audio/MPEG", PreviewMediaAnswer::media},
      {200, "", PreviewMediaAnswer::media},
      {200, "application/octet-stream", PreviewMediaAnswer::media},
      {200, "application/ogg", PreviewMediaAnswer::media},
      {200, "application/vnd.apple.mpegurl; charset=utf-8", PreviewMediaAnswer::media},
      {200, "application/dash+xml", PreviewMediaAnswer::media},
      {200, "text/html; charset=utf-8", PreviewMediaAnswer::notMedia},
      {200, "application/xhtml+xml", PreviewMediaAnswer::notMedia},
      {200, "application/json", PreviewMediaAnswer::notMedia},
      {200, "image/png", PreviewMediaAnswer::notMedia},
      {200, "application/pdf", PreviewMediaAnswer::notMedia},
      {404, "video/mp4", PreviewMediaAnswer::failed},
      {500, "", PreviewMediaAnswer::failed},
      {0, "", PreviewMediaAnswer::failed},
  };
  for (const auto& c : cases)
    EXPECT_EQ(previewMediaAnswerOf(c.status, c.type), c.expected) << c.status << " " << c.type;
}

// The media framework's HTTP source names itself in its requests.
bool fromMediaFramework(const test::HttpRequest& request) {
  return request.header("User-Agent").contains("GStreamer");
}

using MediaProbeTest = test::MediaPaneFixture;

TEST_F(MediaProbeTest, AnErrorStatusOrAPageIsToldInWordsWithoutReachingThePlayer) {
  test::LocalHttpServer server([](const test::HttpRequest& request) {
    test::HttpResponse response;
    response.headers << qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8"));
    response.body = "<!doctype html><p>Not a video but a page.</p>";
    if (request.target.startsWith("/missing")) {
      response.status = 404;
    } else if (request.target.startsWith("/data")) {
      response.headers = {qMakePair(QByteArray("Content-Type"), QByteArray("application/json"))};
      response.body = R"({"clips": []})";
    }
    return response;
  });
  for (const char* path : {"/missing/pier.mp4", "/page/pier.mp4", "/data/pier.mp4"}) {
    SCOPED_TRACE(path);
    const auto v = video(server.url(path).toString());
    ASSERT_TRUE(test::waitUntil([&] { return v->state() != VideoState::initialising; }, 20000));
    EXPECT_EQ(v->state(), VideoState::failed);
    EXPECT_EQ(videoNotice(*v), "Video preview is unavailable right now. The source could not be opened.");

    const auto a = audio(server.url(QString(path).replace(".mp4", ".mp3")).toString());
    ASSERT_TRUE(test::waitUntil([&] { return !a->noticeText().isEmpty(); }, 20000));
    EXPECT_EQ(a->noticeText(), "Audio preview is unavailable right now: 127.0.0.1 sent no sound that can be played.");
    EXPECT_FALSE(a->isLoading());
  }
  ASSERT_FALSE(server.requests().isEmpty());
  for (const test::HttpRequest& request : server.requests())
    EXPECT_FALSE(fromMediaFramework(request)) << request.target.toStdString();
}

// A server that takes the connection and says nothing: the pane names what
// it waits for, and no player is made meanwhile.
TEST_F(MediaProbeTest, ASilentServerKeepsThePaneWaitingInWordsWithNoPlayerMade) {
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.neverAnswer = true;
    return response;
  });
  const QUrl url = server.url("/silent/pier.mp4");
  const auto v = video(url.toString());
  const auto a = audio(server.url("/silent/tone.mp3").toString());
  ASSERT_TRUE(test::waitUntil([&] { return server.requests().size() >= 2; }, 20000));
  EXPECT_EQ(v->state(), VideoState::initialising);
  EXPECT_EQ(v->player(), nullptr);
  const QString waiting = previewWaitWords(url, "the video");
  bool saysItWaits = false;
  for (QLabel* label : v->findChildren<QLabel*>()) saysItWaits = saysItWaits || label->text() == waiting;
  EXPECT_TRUE(saysItWaits) << waiting.toStdString();
  EXPECT_TRUE(a->isLoading());
  // The player is given the source only once it answers.
  EXPECT_TRUE(a->player()->source().isEmpty()) << a->player()->source().toString().toStdString();
  for (const test::HttpRequest& request : server.requests())
    EXPECT_FALSE(fromMediaFramework(request)) << request.target.toStdString();
}

}  // namespace
}  // namespace korvel
