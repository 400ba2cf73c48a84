/*
 * Runs the video preview widget and its frame view on real media files and hand-made frames, and
 * checks what a user would see: state, button label, time text, scrub bar and failure notice. A
 * pane starts out initialising and ends up ready or failed, so the tests poll with a time limit in
 * milliseconds before they read what depends on that. Playback tests then click the real buttons
 * and bar and compare the player behind them. The frame test leaves the player out and hands
 * frames straight to the view's sink. Failure tests tell two kinds of notice apart by the type of
 * the widget shown.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMediaPlayer>
#include <QPointer>
#include <QTest>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

#include "app/core/state/history_fixture.h"
#include "fake_screen_saver.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/video_frame_view.h"
#include "features/triage/presentation/widgets/previews/video_scrub_bar.h"
#include "media_test_support.h"

namespace korvel {
namespace {

using test::mediaClip;
using test::mediaFixture;
using State = VideoArtifactPreview::State;

const char* kUnavailable = "Video preview is unavailable right now. The source could not be opened.";

class VideoPaneTest : public test::HistoryFixture {
 protected:
  // The caller owns the pane and ends its life by dropping the pointer. It is sized and shown here
  // because the tests click on its children and measure them.
  std::unique_ptr<VideoArtifactPreview> pane(const ClipEvent& clip) {
    auto p = std::make_unique<VideoArtifactPreview>(*container, clip);
    p->resize(560, 360);
    p->show();
    return p;
  }
  // Failure counts as settled too, so a source that cannot be played ends the wait at once instead
  // of using up the time limit; the state must then be checked separately.
  static bool settled(const VideoArtifactPreview& p) {
    return p.state() == State::ready || p.state() == State::failed;
  }
  // Gives an empty string when the failure view is missing or is not an ArtifactNotice, so
  // comparing the text also checks which notice is shown.
  static QString noticeText(const VideoArtifactPreview& p) {
    auto* notice = qobject_cast<ArtifactNotice*>(p.failureView());
    return notice ? notice->text() : QString();
  }
};

TEST_F(VideoPaneTest, ALocalClipStartsOnPlayLoopsAndKeepsTheScreenAwakeWhilePlaying) {
  test::FakeScreenSaver screenSaver;
  auto p = pane(mediaClip("filePath", mediaFixture("loop-3s.mp4")));
  EXPECT_EQ(p->state(), State::initialising);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }, 15000));
  ASSERT_EQ(p->state(), State::ready);
  EXPECT_EQ(p->player()->loops(), QMediaPlayer::Infinite);
  EXPECT_NE(p->player()->playbackState(), QMediaPlayer::PlayingState) << "paused until the user presses Play";
  EXPECT_TRUE(test::waitUntil([&] { return p->videoView()->framesReceived() > 0; }, 5000)) << "the first frame is shown";
  EXPECT_EQ(p->playButton()->text(), "Play");
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:03"; }));
  EXPECT_NEAR(p->aspectRatio(), 16.0 / 9.0, 0.01);
  EXPECT_LE(p->height(), VideoArtifactPreview::kMaxHeight);
  // The range is in milliseconds: one stretch from 0 to the full 3000.
  EXPECT_EQ(p->scrubBar()->buffered(), (QList<QPair<qint64, qint64>>{{0, 3000}})) << "a local file is all there";

  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  // Read without waiting: the label has to change within the click itself.
  EXPECT_EQ(p->playButton()->text(), "Pause");
  // The screen checks count only where the fake could register; the playback checks run either
  // way.
  if (screenSaver.isRegistered()) {
    ASSERT_TRUE(test::waitUntil([&] { return screenSaver.active().size() == 1; }));
    EXPECT_EQ(screenSaver.lastReason(), "Playing a video preview");
  }
  // It reaches the end and starts again.
  ASSERT_TRUE(test::waitUntil([&] { return p->player()->position() > 2300; }, 15000));
  // The position has passed 2300 of 3000 ms, so a value under 1500 can only come from a jump back
  // to the start. The state check that follows shows that playback did not stop there.
  ASSERT_TRUE(test::waitUntil([&] { return p->player()->position() < 1500; }, 15000)) << "loops";
  EXPECT_EQ(p->player()->playbackState(), QMediaPlayer::PlayingState);

  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  EXPECT_EQ(p->playButton()->text(), "Play");
  if (screenSaver.isRegistered()) {
    EXPECT_TRUE(test::waitUntil([&] { return screenSaver.active().isEmpty(); }));
    // Must come before the next click on Play, since a second spell of playing would ask for the
    // screen again. One call in all means that looping did not ask anew.
    EXPECT_EQ(screenSaver.inhibitCalls(), 1);
  }

  // Closing while it plays releases both the player and the screen.
  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  if (screenSaver.isRegistered()) {
    ASSERT_TRUE(test::waitUntil([&] { return screenSaver.active().size() == 1; }));
  }
  // The QPointer turns null when the player is destroyed, which makes it possible to watch the
  // player after the pane that gave it is gone.
  QPointer<QMediaPlayer> player = p->player();
  p.reset();
  ASSERT_TRUE(test::waitUntil([&] { return player.isNull(); }));
  if (screenSaver.isRegistered()) {
    EXPECT_TRUE(test::waitUntil([&] { return screenSaver.active().isEmpty(); }));
  }
}

// A transport stream has no header that states its length; the player
// reports none for it while paused on its first frame.
TEST_F(VideoPaneTest, ATransportStreamShowsItsLength) {
  auto p = pane(mediaClip("filePath", mediaFixture("loop-3s.ts")));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }, 15000));
  ASSERT_EQ(p->state(), State::ready) << noticeText(*p).toStdString();
  EXPECT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:03"; }, 5000)) << p->timeText().toStdString();
}

TEST_F(VideoPaneTest, TheScrubBarSeeksWhereItIsPressed) {
  const auto p = pane(mediaClip("filePath", mediaFixture("loop-3s.mp4")));
  // The length is awaited along with the ready state, because the click below is judged as a share
  // of it.
  ASSERT_TRUE(test::waitUntil([&] { return p->state() == State::ready && p->player()->duration() > 0; }, 15000));
  VideoScrubBar* bar = p->scrubBar();
  // The middle of the bar stands for half of 3000 ms, so the player should land near 1500. The 200
  // ms allowed either way stay within the second that reads 00:01, as the time text drops the
  // fraction.
  QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
  ASSERT_TRUE(test::waitUntil([&] { return std::abs(p->player()->position() - 1500) < 200; }))
      << p->player()->position();
  EXPECT_TRUE(test::waitUntil([&] { return p->timeText() == "00:01 / 00:03"; }));
}

TEST_F(VideoPaneTest, AnHourAndFiveMinutesReadsWithHours) {
  // 65 minutes read as 01:05:00, while the position keeps its short form 00:00: hours appear only
  // in the part that needs them.
  const auto p = pane(mediaClip("filePath", mediaFixture("long-65min.mp4")));
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 01:05:00"; }, 15000))
      << p->timeText().toStdString();
}

TEST_F(VideoPaneTest, WithoutAPictureSizeTheViewIs16By9) {
  const auto p = pane(mediaClip("filePath", mediaFixture("tone-3min.ogg")));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }, 15000));
  ASSERT_EQ(p->state(), State::ready);
  // With no picture to measure, the ratio must be exactly the fallback. The view's own size is in
  // whole pixels, hence the looser check below.
  EXPECT_DOUBLE_EQ(p->aspectRatio(), 16.0 / 9.0);
  EXPECT_NEAR(double(p->videoView()->width()) / p->videoView()->height(), 16.0 / 9.0, 0.02);
}

// Whether the process has an OpenGL driver mapped.
bool openGlDriverMapped() {
  // Linux lists here the files mapped into the process, shared libraries among them. If the list
  // cannot be opened, the answer is false.
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = maps.readAll();
  return text.contains("_dri.so") || text.contains("libLLVM");
}

// Frames in the YUV layouts decoders give are drawn in their colours, with
// either chroma order and interleaving, without setting up a GPU context (the
// OpenGL stack would stay loaded for the rest of the process).
TEST(VideoFrameViewTest, YuvFramesAreDrawnInTheirColoursWithoutAGpuContext) {
  // Taken before any frame is drawn: a driver that something else in this process has already
  // loaded says nothing about the view, and the final check is then left out.
  const bool glBefore = openGlDriverMapped();
  // BT.601, studio range: red, green and blue as Y, U, V.
  const struct {
    QRgb colour;
    // For example, full red has a luma of 16 + 65.481, about 81, and its V reaches the studio
    // range's upper end, 240.
    int y, u, v;
  } colours[] = {{qRgb(255, 0, 0), 81, 90, 240}, {qRgb(0, 255, 0), 145, 54, 34}, {qRgb(0, 0, 255), 41, 240, 110}};
  for (const auto format : {QVideoFrameFormat::Format_YUV420P, QVideoFrameFormat::Format_YV12,
                            QVideoFrameFormat::Format_NV12, QVideoFrameFormat::Format_NV21}) {
    for (const auto& c : colours) {
      SCOPED_TRACE(testing::Message() << "format " << int(format) << ", colour " << std::hex << c.colour);
      QVideoFrameFormat surface(QSize(64, 36), format);
      // The Y, U, V values above stand for these colours only under this matrix and range, so the
      // frame has to name both.
      surface.setColorSpace(QVideoFrameFormat::ColorSpace_BT601);
      surface.setColorRange(QVideoFrameFormat::ColorRange_Video);
      QVideoFrame frame(surface);
      ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
      // Fills the whole mapped plane, padding at the row ends included. As the frame is one flat
      // colour, the row stride does not matter.
      std::memset(frame.bits(0), c.y, size_t(frame.mappedBytes(0)));
      // YV12 stores the V plane before the U plane, and NV21 puts V first in each pair; the other
      // two formats begin with U.
      const bool swapped = format == QVideoFrameFormat::Format_YV12 || format == QVideoFrameFormat::Format_NV21;
      const int first = swapped ? c.v : c.u;
      const int second = swapped ? c.u : c.v;
      if (frame.planeCount() == 3) {
        std::memset(frame.bits(1), first, size_t(frame.mappedBytes(1)));
        std::memset(frame.bits(2), second, size_t(frame.mappedBytes(2)));
      } else {
        uchar* chroma = frame.bits(1);
        // Two-plane formats hold both chroma values side by side in one plane. The bound keeps the
        // second write of a pair inside the plane.
        for (int i = 0; i + 1 < frame.mappedBytes(1); i += 2) {
          chroma[i] = uchar(first);
          chroma[i + 1] = uchar(second);
        }
      }
      // Writing ends here, before the view maps the frame for reading.
      frame.unmap();

      VideoFrameView view;
      view.resize(160, 90);
      view.videoSink()->setVideoFrame(frame);
      ASSERT_EQ(view.framesReceived(), 1);
      // The centre of the view. Frame and view are both 16:9 (64x36 scaled by 2.5 is 160x90), so
      // the picture fills it. The tolerance of 3 takes up the rounding of Y, U and V to whole
      // numbers.
      const QColor shown = view.grab().toImage().pixelColor(80, 45);
      EXPECT_NEAR(shown.red(), qRed(c.colour), 3);
      EXPECT_NEAR(shown.green(), qGreen(c.colour), 3);
      EXPECT_NEAR(shown.blue(), qBlue(c.colour), 3);
    }
  }
  if (!glBefore) {
    EXPECT_FALSE(openGlDriverMapped()) << "drawing a frame loaded an OpenGL driver";
  }
}

TEST_F(VideoPaneTest, ARefusedLocalFileShowsTheRecoveryNoticeAndARetryStartsAfresh) {
  // Mode 0200 for everyone, root included: opening it is refused.
  const auto p = pane(mediaClip("filePath", "/proc/sys/vm/drop_caches"));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  auto* notice = qobject_cast<PermissionErrorNotice*>(p->failureView());
  ASSERT_NE(notice, nullptr) << noticeText(*p).toStdString();
  EXPECT_EQ(notice->title(), "ACCESS RESTRICTED");
  EXPECT_EQ(p->player(), nullptr);

  // The retry puts the pane back to initialising before the call returns, which is why the state
  // is read without a wait. The file is still refused, so the same notice has to come back.
  p->handleRefresh(QByteArray("ignored"));
  EXPECT_EQ(p->refreshCount(), 1);
  EXPECT_EQ(p->state(), State::initialising);
  ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }));
  EXPECT_NE(qobject_cast<PermissionErrorNotice*>(p->failureView()), nullptr);

  // A local file that is gone is named missing, with the same recovery.
  QTemporaryDir dir;
  const auto gone = pane(mediaClip("filePath", dir.filePath("gone.mp4")));
  ASSERT_TRUE(test::waitUntil([&] { return settled(*gone); }));
  auto* missing = qobject_cast<PermissionErrorNotice*>(gone->failureView());
  ASSERT_NE(missing, nullptr) << noticeText(*gone).toStdString();
  EXPECT_EQ(missing->title(), "FILE NOT FOUND");
}

TEST_F(VideoPaneTest, OtherFailuresShowTheOneLineNoticeNeverTheRecoveryNotice) {
  // The body borrows the wording of a permission error, so a notice chosen by searching the
  // answer's text would be the wrong one.
  test::LocalHttpServer server([](const test::HttpRequest&) {
    test::HttpResponse response;
    response.status = 404;
    response.body = "Operation not permitted";
    return response;
  });
  QTemporaryDir dir;
  QFile garbage(dir.filePath("noise.mp4"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write(QByteArray(64 * 1024, '\x5a'));
  // Closing writes out what is still buffered, so the player finds the full 64 KiB.
  garbage.close();
  const struct {
    const char* name;
    ClipEvent clip;
  } cases[] = {
      {"a web source that answers 404", mediaClip("url", server.url("/clip.mp4").toString())},
      {"bytes no demuxer reads", mediaClip("filePath", dir.filePath("noise.mp4"))},
  };
  for (const auto& c : cases) {
    const auto p = pane(c.clip);
    ASSERT_TRUE(test::waitUntil([&] { return settled(*p); }, 20000)) << c.name;
    EXPECT_EQ(p->state(), State::failed) << c.name;
    EXPECT_EQ(noticeText(*p), kUnavailable) << c.name;
  }
}

}  // namespace
}  // namespace korvel
