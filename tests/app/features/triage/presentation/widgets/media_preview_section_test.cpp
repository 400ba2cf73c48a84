/*
 * Takes media clips the whole way from a database row to the pane on screen: the section picks a
 * preview for the clip, puts it in a frame, and the frame builds the pane once opened. The tests
 * check which pane is picked, that videos draw a frame before playing, and what survives when the
 * clip changes. Previews arrive later than the section, so a frame is reached through openFrame,
 * which waits for it. Released widgets go by deferred deletion, which the tests have to push along
 * themselves.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTest>
#include <QWebEngineView>

#include "app/features/triage/domain/previews/preview_test_fixture.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/audio_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/image_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/video_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/video_frame_view.h"
#include "features/triage/presentation/widgets/previews/web_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/youtube_video_preview.h"

namespace korvel {
namespace {

class MediaSectionTest : public test::PreviewFixture {
 protected:
  // Inserted and then read back, so the section gets the clip as the database holds it. The hash
  // is made from the id, so clips with different ids never share one.
  ClipEvent addClip(const QString& id, const QString& type, const QString& payload) {
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", type, payload, "hash-" + id)));
    return *test::awaitFuture(db().getClipById(id));
  }
  // The caller owns the section and must keep it while using any frame or pane found inside it.
  std::unique_ptr<ArtifactPreviewSection> section(const ClipEvent& clip) {
    auto s = std::make_unique<ArtifactPreviewSection>(*container, clip);
    s->resize(720, 800);
    s->show();
    return s;
  }
  // The section's frame once its preview is there, opened.
  ArtifactShell* openFrame(ArtifactPreviewSection& s) {
    // A timeout is recorded here but does not stop the test. The content may then be something
    // other than a frame, in which case the cast gives null, which callers must check.
    EXPECT_TRUE(test::waitUntil([&] { return s.showing() == ArtifactPreviewSection::Showing::preview; }));
    auto* shell = dynamic_cast<ArtifactShell*>(s.content());
    if (shell) shell->setOpen(true);
    return shell;
  }
};

TEST_F(MediaSectionTest, EachMediaKindOpensItsOwnPaneInItsFrame) {
  // The clip type alone does not decide the pane: "filePath" leads to an image or an audio pane by
  // the file's extension, and "url" to a web or a YouTube pane by its address. The files hold only
  // a token content, since just the choice of pane is checked.
  const struct {
    const char* type;
    QString payload;
    const char* title;
    const char* pane;
  } cases[] = {
      {"imagePath", writeFile("photo.png", "x"), "VISUAL PREVIEW", "korvel::ImageArtifactPreview"},
      {"filePath", writeFile("drawing.svg", "<svg/>"), "VISUAL PREVIEW", "korvel::ImageArtifactPreview"},
      {"filePath", writeFile("talk.mp3", "x"), "AUDIO PREVIEW", "korvel::AudioArtifactPreview"},
      {"videoPath", writeFile("clip.mp4", "x"), "VIDEO PREVIEW", "korvel::VideoArtifactPreview"},
      {"url", "https://example.org/articles/today", "WEB PREVIEW", "korvel::WebArtifactPreview"},
      {"url", "https://youtu.be/dQw4w9WgXcQ", "YOUTUBE PREVIEW", "korvel::YouTubeVideoPreview"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto s = section(addClip(QString("m%1").arg(n++), c.type, c.payload));
    ArtifactShell* shell = openFrame(*s);
    ASSERT_NE(shell, nullptr) << c.pane;
    EXPECT_EQ(shell->title(), c.title) << c.pane;
    ASSERT_NE(shell->body(), nullptr);
    // Turns null when the pane is destroyed, which is how its release is noticed below.
    QPointer<QWidget> pane;
    // Compared by class name, so one table can cover panes of unrelated types. The search covers
    // what lies inside the body, not the body itself.
    for (QWidget* w : shell->body()->findChildren<QWidget*>())
      if (w->metaObject()->className() == QByteArray(c.pane)) pane = w;
    ASSERT_FALSE(pane.isNull()) << c.pane;
    // Closing the frame lets the pane (and its view or player) go.
    shell->setOpen(false);
    EXPECT_TRUE(test::waitUntil([&] {
      // Waiting inside a test does not by itself carry out a deleteLater made at this level, so
      // such deletions are sent by hand on each turn.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return pane.isNull();
    })) << c.pane;
  }
}

// A local video shows its first frame before anything plays, whatever its
// container: an MPEG-4 file and an MPEG transport stream (as camcorders and
// recorders write them) each reach the player and draw a frame.
TEST_F(MediaSectionTest, LocalVideosOfEachContainerShowTheirFirstFrame) {
  const struct {
    const char* fixture;
  } cases[] = {{"media/loop-3s.mp4"}, {"kind_previews/stream.ts"}};
  int n = 0;
  for (const auto& c : cases) {
    QFile source(QStringLiteral(KORVEL_FIXTURES_DIR "/") + c.fixture);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << c.fixture;
    // The copy keeps the fixture's file name, and with it the extension: loop-3s.mp4 and
    // stream.ts.
    const QString path = writeFile(QFileInfo(source.fileName()).fileName(), source.readAll());
    const auto s = section(addClip(QString("v%1").arg(n++), "videoPath", path));
    ArtifactShell* shell = openFrame(*s);
    ASSERT_NE(shell, nullptr) << c.fixture;
    VideoArtifactPreview* pane = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (pane = shell->findChild<VideoArtifactPreview*>()) != nullptr; }));
    // Nothing here starts playback, so a frame counted by the view is the still one shown
    // beforehand. The ready state alone would not prove that anything was drawn.
    EXPECT_TRUE(test::waitUntil([&] {
      return pane->state() == VideoArtifactPreview::State::ready && pane->videoView() &&
             pane->videoView()->framesReceived() > 0;
    }, 15000)) << c.fixture << " shows no frame (state " << int(pane->state()) << ")";
    EXPECT_EQ(pane->failureView(), nullptr) << c.fixture;
  }
}

TEST_F(MediaSectionTest, ANewSourceReusesTheOpenWebViewAndAnotherVideoGetsANewPane) {
  const auto s = section(addClip("w1", "url", "https://example.org/one"));
  ArtifactShell* shell = openFrame(*s);
  ASSERT_NE(shell, nullptr);
  auto* web = shell->body()->findChild<WebArtifactPreview*>();
  ASSERT_NE(web, nullptr);
  QWebEngineView* view = web->view();
  // The same clip pointing elsewhere (its source was rewritten).
  ClipEvent moved = s->clip();
  // Only the payload changes and the id stays, so the section sees the same clip with a new
  // address.
  moved.payload = "https://example.org/two";
  s->setClip(moved);
  ASSERT_TRUE(test::waitUntil([&] { return web->address() == "https://example.org/two"; }));
  // The same pointer as before the change: the page was loaded into the existing view, not into a
  // new one.
  EXPECT_EQ(web->view(), view);
  EXPECT_TRUE(shell->isOpen()) << "the frame stays as it was";

  s->setClip(addClip("y1", "url", "https://www.youtube.com/watch?v=aaaaaaaaaaa"));
  // Fetched anew, since a different kind of preview may come in a different frame and the old
  // pointer may no longer be good.
  shell = openFrame(*s);
  ASSERT_NE(shell, nullptr);
  QPointer<YouTubeVideoPreview> first = shell->body()->findChild<YouTubeVideoPreview*>();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first->videoId(), "aaaaaaaaaaa");
  s->setClip(addClip("y2", "url", "https://www.youtube.com/watch?v=bbbbbbbbbbb"));
  // Waits for the first player to go before looking for the next, so openFrame cannot return the
  // frame that is on its way out.
  ASSERT_TRUE(test::waitUntil([&] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return first.isNull();
  })) << "the first player is released";
  shell = openFrame(*s);
  ASSERT_NE(shell, nullptr);
  auto* second = shell->body()->findChild<YouTubeVideoPreview*>();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->videoId(), "bbbbbbbbbbb");
}

}  // namespace
}  // namespace korvel
