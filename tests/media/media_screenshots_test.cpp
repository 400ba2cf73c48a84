// Renders the audio and video panes in their frames, dark and light, and
// saves them under <build>/screenshots/previews/ for review (the video paused
// on its first frame).
#include <gtest/gtest.h>

#include <QSlider>
#include <QTest>

#include "app/features/triage/presentation/widgets/preview_screenshot_fixture.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/video_frame_view.h"
#include "media_test_support.h"

namespace korvel {
namespace {

using test::mediaClip;
using test::mediaFixture;

// Adds nothing to its base, but gives these tests a suite name of their own for the theme
// parameter to be bound to below.
class MediaScreenshots : public test::ContainerPaneScreenshots {};

TEST_P(MediaScreenshots, AudioPane) {
  // Filled in by the lambda when the shell builds its content, so the wait below checks it for
  // null before reading the time.
  AudioArtifactPreview* pane = nullptr;
  auto* shell = new ArtifactShell("AUDIO PREVIEW", QString("Inline playback for captured audio artifacts."), nullptr,
                                  {}, [&](QWidget* parent) {
                                    pane = new AudioArtifactPreview(*container, mediaClip("filePath", mediaFixture("tone-3min.ogg")),
                                                                     parent);
                                    return pane;
                                  });
  addOpen(shell);
  ASSERT_TRUE(test::waitUntil([&] { return pane && pane->timeText() == "00:00 / 03:00"; }, 15000));
  pane->slider()->setValue(72000);
  // 72000 ms is 01:12, two fifths of the track. Waiting for the text keeps the picture from being
  // taken before the seek shows.
  ASSERT_TRUE(test::waitUntil([&] { return pane->timeText() == "01:12 / 03:00"; }, 10000));
  save("audio-pane", 640);
}

TEST_P(MediaScreenshots, VideoPane) {
  VideoArtifactPreview* pane = nullptr;
  auto* shell = new ArtifactShell("VIDEO PREVIEW", QString("Inline playback for captured video assets."), nullptr, {},
                                  [&](QWidget* parent) {
                                    pane = new VideoArtifactPreview(*container, mediaClip("videoPath", mediaFixture("loop-3s.mp4")),
                                                                     parent);
                                    return pane;
                                  });
  addOpen(shell);
  // A pane that ends up failed never meets this condition, so the test stops here and saves no
  // picture.
  ASSERT_TRUE(test::waitUntil([&] { return pane && pane->state() == VideoArtifactPreview::State::ready; }, 15000));
  // The ready state is not taken as proof of a picture: the length must be shown and the view must
  // hold a valid frame, or the saved image could have an empty video area.
  ASSERT_TRUE(test::waitUntil(
      [&] { return pane->timeText() == "00:00 / 00:03" && pane->videoView()->frame().isValid(); }, 10000))
      << pane->timeText().toStdString();
  save("video-pane", 640);
}

// Runs both tests once per theme, with true for dark. The generator names the runs, for example
// Themes/MediaScreenshots.AudioPane/Dark.
INSTANTIATE_TEST_SUITE_P(Themes, MediaScreenshots, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Dark" : "Light"; });

}  // namespace
}  // namespace korvel
