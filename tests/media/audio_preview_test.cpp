/*
 * Opens the audio preview pane on local files and checks what it reports: length, seeking,
 * playing, pausing, and the notices for files that cannot be read. Tests pass a clip to pane() and
 * then poll with waitUntil, since loading and playback advance while events are processed. The
 * slider and position count milliseconds, while the time text shows minutes and seconds. Two
 * helpers back this up, one searching the process's memory map for a library and one building a
 * WAV file in memory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QMediaPlayer>
#include <QTemporaryDir>
#include <QPointer>
#include <QSlider>
#include <QTest>

#include "app/core/state/history_fixture.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/permission_error_notice.h"
#include "features/triage/presentation/widgets/previews/shared/preview_filled_button.h"
#include "media_test_support.h"

namespace korvel {
namespace {

using test::mediaClip;
using test::mediaFixture;

class AudioPaneTest : public test::HistoryFixture {
 protected:
  // Shows the pane at once, since loading starts from the first showing. The caller owns the
  // result, and dropping it is how a test closes the preview.
  std::unique_ptr<AudioArtifactPreview> pane(const ClipEvent& clip) {
    auto p = std::make_unique<AudioArtifactPreview>(*container, clip);
    p->resize(480, 120);
    p->show();
    return p;
  }
};

TEST_F(AudioPaneTest, AThreeMinuteTrackShowsItsLengthSeeksToTheMiddleAndPlaysOnlyOnPlay) {
  auto p = pane(mediaClip("filePath", "file://" + mediaFixture("tone-3min.ogg")));
  EXPECT_TRUE(p->isLoading()) << "a spinner turns from the first showing";
  ASSERT_TRUE(test::waitUntil([&] { return p->player() != nullptr; }, 15000))
      << "made once shown and the media framework has started";
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 03:00"; }, 15000)) << p->timeText().toStdString();
  ASSERT_TRUE(test::waitUntil([&] { return !p->isLoading(); })) << "and stops once the sound is read";
  EXPECT_EQ(p->player()->playbackState(), QMediaPlayer::StoppedState) << "nothing plays by itself";
  EXPECT_EQ(p->playButton()->text(), "Play");
  // The slider's range is the length in milliseconds: 3 * 60 * 1000 = 180000, so 90000 below is
  // the exact middle, 01:30.
  EXPECT_EQ(p->slider()->maximum(), 180000);

  // The user moves the slider to the middle.
  p->slider()->setValue(90000);
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "01:30 / 03:00"; }, 10000)) << p->timeText().toStdString();

  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return p->playButton()->text() == "Pause"; }, 10000));
  EXPECT_EQ(p->playButton()->iconKey(), "pause");
  // The seek alone leaves the position at 90000, so passing 90500 takes about half a second of
  // real playback.
  ASSERT_TRUE(test::waitUntil([&] { return p->position().count() > 90500; }, 10000)) << "it plays on from there";
  EXPECT_GE(p->slider()->value(), 90500) << "the slider follows";

  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return p->playButton()->text() == "Play"; }, 10000));

  // Closing the preview ends playback: the player goes with the pane.
  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  // Waits for real playback, so that the reset below happens in the middle of it and not before
  // the click took effect.
  ASSERT_TRUE(test::waitUntil([&] { return p->player()->playbackState() == QMediaPlayer::PlayingState; }, 10000));
  // A QPointer turns null when its object is destroyed. No events run between the reset and the
  // check, so a player left to deleteLater would still be seen here.
  QPointer<QMediaPlayer> player = p->player();
  p.reset();
  EXPECT_TRUE(player.isNull());
}

// The shared libraries this process has mapped whose path holds `part`.
bool mapsLibrary(const QString& part) {
  // Linux lists the mapped files here as text, so a piece of a file name is enough for a match.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && QString::fromLocal8Bit(maps.readAll()).contains(part);
}

TEST_F(AudioPaneTest, AnMp3PlaysWithItsLengthThroughMpg123WithoutLoadingLibav) {
  // libav would bring its whole chain of codec libraries for one MP3.
  ASSERT_FALSE(mapsLibrary("libgstlibav")) << "loaded before any MP3";
  auto p = pane(mediaClip("filePath", mediaFixture("tone-4s.mp3")));
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:04"; }, 15000)) << p->timeText().toStdString();
  QTest::mouseClick(p->playButton(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return p->position().count() > 500; }, 10000)) << "it plays";
  // Looked up after the position has moved, when the decoder in use must already be loaded.
  EXPECT_TRUE(mapsLibrary("libgstmpg123"));
  EXPECT_FALSE(mapsLibrary("libgstlibav"));
  // A ranking set by the user is theirs.
  EXPECT_EQ(mediaFeatureRanks(QByteArrayLiteral("avdec_mp3:512")), "avdec_mp3:512");
}

// 8-bit PCM, 8 kHz, mono: 58400 frames of a soft square wave, 7.3 s.
QByteArray eightBitWave() {
  QByteArray samples(58400, '\0');
  // Unsigned 8-bit PCM rests at 0x80, so the two levels lie 16 steps either side of silence. The
  // level flips every 20 frames, a period of 40 frames, or 200 Hz at 8 kHz.
  for (int i = 0; i < samples.size(); ++i) samples[i] = char((i / 20) % 2 ? 0x90 : 0x70);
  // Copies the value's bytes as they lie in memory, which on a little-endian host is the order
  // RIFF requires.
  const auto le32 = [](quint32 v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
  const auto le16 = [](quint16 v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
  // The 16 bytes of format data are PCM, one channel, 8000 frames a second, 8000 bytes a second,
  // one byte a frame and 8 bits a sample.
  const QByteArray format = "fmt " + le32(16) + le16(1) + le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8);
  const QByteArray data = "data" + le32(quint32(samples.size())) + samples;
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and
  // 58408 for the data chunk give 58436.
  return "RIFF" + le32(quint32(4 + format.size() + data.size())) + "WAVE" + format + data;
}

TEST_F(AudioPaneTest, AnEightBitWaveShowsItsLength) {
  // Declared before the pane, so it is destroyed after it and the file outlives the player reading
  // it.
  QTemporaryDir dir;
  QFile file(dir.filePath("voice-8bit.wav"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(eightBitWave());
  // Flushes the buffered bytes to disk before the pane opens the file by its path.
  file.close();
  const auto p = pane(mediaClip("filePath", file.fileName()));
  ASSERT_TRUE(test::waitUntil([&] { return p->timeText() == "00:00 / 00:07"; }, 15000)) << p->timeText().toStdString();
  // 58400 frames / 8000 per second = 7300 ms. The text shows whole seconds, while the duration and
  // slider keep the remaining 300 ms.
  EXPECT_EQ(p->duration().count(), 7300);
  EXPECT_EQ(p->slider()->maximum(), 7300);
}

TEST_F(AudioPaneTest, AMissingFileIsNamedMissingWithTheRecoveryNotice) {
  QTemporaryDir dir;
  const auto p = pane(mediaClip("filePath", dir.filePath("gone.mp3")));
  ASSERT_TRUE(test::waitUntil([&] { return p->recoveryNotice() != nullptr; }));
  EXPECT_EQ(p->recoveryNotice()->title(), "FILE NOT FOUND");
  EXPECT_EQ(p->timeText(), "00:00 / 00:00");
  EXPECT_EQ(p->position().count(), 0);
}

TEST_F(AudioPaneTest, AFileTheSystemRefusesShowsTheRecoveryNotice) {
  // Mode 0200 for everyone, root included.
  const auto p = pane(mediaClip("filePath", "/proc/sys/vm/drop_caches"));
  ASSERT_TRUE(test::waitUntil([&] { return p->recoveryNotice() != nullptr; }));
  // This file exists, so the refusal has to be told apart from the missing file of the test above.
  EXPECT_EQ(p->recoveryNotice()->title(), "ACCESS RESTRICTED");
  EXPECT_EQ(p->recoveryNotice()->path(), "/proc/sys/vm/drop_caches");
}

}  // namespace
}  // namespace korvel
