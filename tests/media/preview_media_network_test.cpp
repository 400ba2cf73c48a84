// The media panes reach the web only through the previews' proxy: a link's
// `?url=` target on this machine or its network is never contacted, not even
// before Play; the clip's own address plays, and its redirects stay within
// its origin or go to the public internet; a proxy the system names carries
// the players' traffic.

#include <gtest/gtest.h>

#include <QHostInfo>
#include <QMediaPlayer>
#include <QNetworkInterface>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include "app/core/state/history_fixture.h"
#include "core/services/address_checking_proxy.h"
#include "features/triage/domain/previews/preview_network_proxy.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/video_frame_view.h"
#include "media_pane_fixture.h"
#include "media_test_support.h"

namespace korvel {
namespace {

using VideoState = VideoArtifactPreview::State;

const QString kNotContacted = QStringLiteral("was not contacted.");

using MediaNetworkTest = test::MediaPaneFixture;

QString wrapped(const QString& outer, const QString& key, const QString& target) {
  return outer + (outer.contains('?') ? "&" : "?") + key + "=" + QString::fromLatin1(QUrl::toPercentEncoding(target));
}

// Listeners on loopback (IPv4 and IPv6) and on this machine's other
// addresses; every request any of them gets is a failure.
TEST_F(MediaNetworkTest, ALinksUrlTargetOnThisMachineIsNeverContacted) {
  const QByteArray track = test::toneWav(3);
  auto serve = [&](const test::HttpRequest& request) {
    return test::serveWithRanges(request, "/x", track, "audio/wav");
  };
  std::vector<std::unique_ptr<test::LocalHttpServer>> listeners;
  QStringList hosts;
  listeners.push_back(std::make_unique<test::LocalHttpServer>(serve));
  hosts << "127.0.0.1";
  listeners.push_back(std::make_unique<test::LocalHttpServer>(serve, QHostAddress(QHostAddress::LocalHostIPv6)));
  hosts << "[::1]";
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
    listeners.push_back(std::make_unique<test::LocalHttpServer>(serve, address));
    hosts << address.toString();
    break;
  }
  const struct {
    const char* outer;
    const char* key;
    const char* file;
  } forms[] = {
      {"https://example.com/watch", "url", "x.mp4"},
      {"https://example.com/listen", "url", "x.mp3"},
      {"https://vimeo.com/channels/staffpicks", "url", "x.webm"},
      {"https://l.facebook.com/l.php", "u", "x.mp4"},
      {"https://www.google.com/url", "q", "x.mp3"},
      {"https://www.google.com/imgres", "imgurl", "x.mp4"},
      {"https://www.bing.com/videos/search", "mediaurl", "x.mp4"},
  };
  for (qsizetype i = 0; i < hosts.size(); ++i) {
    const QString base = "http://" + hosts[i] + ":" + QString::number(listeners[size_t(i)]->url("").port()) + "/";
    for (const auto& form : forms) {
      const QString payload = wrapped(form.outer, form.key, base + form.file);
      SCOPED_TRACE(payload.toStdString());
      if (QByteArray(form.file).endsWith(".mp3")) {
        const auto p = audio(payload);
        EXPECT_EQ(p->media().url, QUrl(base + form.file));
        ASSERT_TRUE(test::waitUntil([&] { return !p->noticeText().isEmpty(); }, 15000));
        EXPECT_TRUE(p->noticeText().endsWith(kNotContacted)) << p->noticeText().toStdString();
      } else {
        const auto p = video(payload);
        ASSERT_TRUE(test::waitUntil([&] { return p->state() == VideoState::failed; }, 15000));
        EXPECT_TRUE(videoNotice(*p).endsWith(kNotContacted)) << videoNotice(*p).toStdString();
      }
    }
  }
  for (const auto& listener : listeners) EXPECT_TRUE(listener->requests().isEmpty()) << listener->url("").toString().toStdString();
}

// The clip's own address is the user's choice and plays wherever it lies;
// a redirect from it, even from a name that passes for public, reaches no
// other local port.
TEST_F(MediaNetworkTest, TheOwnAddressPlaysAndItsRedirectsStayInItsOrigin) {
  const QByteArray track = test::toneWav(4);
  test::LocalHttpServer beside([&](const test::HttpRequest& request) {
    return test::serveWithRanges(request, "/tone.wav", track, "audio/wav");
  });
  test::LocalHttpServer origin([&](const test::HttpRequest& request) {
    if (request.target.startsWith("/away")) {
      test::HttpResponse response;
      response.status = 302;
      response.headers << qMakePair(QByteArray("Location"), beside.url("/tone.wav").toEncoded());
      return response;
    }
    return test::serveWithRanges(request, "/tone.wav", track, "audio/wav");
  });
  const auto own = audio(origin.url("/tone.wav").toString());
  ASSERT_TRUE(test::waitUntil([&] { return own->timeText() == "00:00 / 00:04"; }, 15000)) << own->timeText().toStdString();
  QTest::mouseClick(own->playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return own->position().count() > 300; }, 10000)) << "it plays";

  previewNetworkProxy().mapHost("tones.korvel-test.example", {QHostAddress(QHostAddress::LocalHost)});
  const QString port = QString::number(origin.url("").port());
  for (const QString& payload : {origin.url("/away.wav").toString(),
                                 "http://tones.korvel-test.example:" + port + "/away.wav"}) {
    const auto p = video(payload);
    ASSERT_TRUE(test::waitUntil([&] { return p->state() == VideoState::failed; }, 15000)) << payload.toStdString();
    EXPECT_EQ(videoNotice(*p), "This preview does not reach addresses of this computer or of its local network: "
                               "127.0.0.1:" + QString::number(beside.url("").port()) + " was not contacted.");
  }
  EXPECT_TRUE(beside.requests().isEmpty());
}

// Ends the test process when the UI thread has not turned its event loop for
// `limitMs`: a deadlocked window fails the test instead of stalling the run.
class UiThreadWatch {
 public:
  explicit UiThreadWatch(int limitMs) : limitMs_(limitMs) {
    QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] { lastTurnMs_ = clock_.elapsed(); });
    clock_.start();
    tick_.start(50);
    watcher_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      while (!stop_.wait_for(lock, std::chrono::milliseconds(100), [this] { return done_; })) {
        if (clock_.elapsed() - lastTurnMs_.load() <= limitMs_) continue;
        std::fprintf(stderr, "FAILED: the UI thread has not answered for %d ms\n", limitMs_);
        std::fflush(stderr);
        std::_Exit(1);
      }
    });
  }
  ~UiThreadWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    stop_.notify_all();
    watcher_.join();
  }

 private:
  const int limitMs_;
  QElapsedTimer clock_;
  QTimer tick_;
  std::atomic<qint64> lastTurnMs_{0};
  std::mutex mutex_;
  std::condition_variable stop_;
  bool done_ = false;
  std::thread watcher_;
};

// A video link plays from the web: its first frame shows at the video's own
// shape and the window keeps answering all the while.
TEST_F(MediaNetworkTest, AVideoLinkShowsItsFirstFrameAndTheWindowKeepsAnswering) {
  const QByteArray clip = test::mediaFixtureBytes("loop-3s.mp4");
  ASSERT_FALSE(clip.isEmpty());
  test::LocalHttpServer server([&](const test::HttpRequest& request) {
    return test::serveWithRanges(request, "/pier.mp4", clip, "video/mp4");
  });
  UiThreadWatch watch(8000);
  const auto p = video(server.url("/pier.mp4").toString());
  ASSERT_TRUE(test::waitUntil([&] { return p->state() != VideoState::initialising; }, 20000));
  ASSERT_EQ(p->state(), VideoState::ready) << videoNotice(*p).toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return p->videoView()->framesReceived() > 0; }, 10000)) << "the first frame is shown";
  EXPECT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:03"; }, 10000)) << p->timeText().toStdString();
  EXPECT_EQ(p->videoView()->frameSize(), QSize(160, 90));
  EXPECT_NEAR(double(p->videoView()->width()) / p->videoView()->height(), 16.0 / 9.0, 0.02);
  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  EXPECT_TRUE(test::waitUntil([&] { return p->player()->position() > 500; }, 10000)) << "it plays";
  EXPECT_FALSE(server.requests().isEmpty());
}

// A proxy the system names (here http_proxy) carries the players' requests
// to the address the link's host was checked at; the environment's setting
// never lets the media framework go around the previews' proxy.
TEST_F(MediaNetworkTest, PlaybackGoesThroughTheSystemsProxy) {
  const QByteArray track = test::toneWav(5);
  test::LocalHttpServer upstream([&](const test::HttpRequest& request) {
    return test::serveWithRanges(request, "http://93.184.216.34:80/tone.wav", track, "audio/wav");
  });
  const QByteArray previous = qgetenv("http_proxy");
  qputenv("http_proxy", upstream.url("").toEncoded());
  previewNetworkProxy().mapHost("radio.korvel-test.example", {QHostAddress("93.184.216.34")});
  {
    const auto p = audio("http://radio.korvel-test.example/tone.wav");
    EXPECT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:05"; }, 15000)) << p->timeText().toStdString();
  }
  if (previous.isNull()) {
    qunsetenv("http_proxy");
  } else {
    qputenv("http_proxy", previous);
  }
  ASSERT_FALSE(upstream.requests().isEmpty());
  for (const test::HttpRequest& request : upstream.requests()) {
    EXPECT_EQ(request.target, "http://93.184.216.34:80/tone.wav");
    EXPECT_EQ(request.header("Host"), "radio.korvel-test.example");
  }
}

}  // namespace
}  // namespace korvel
