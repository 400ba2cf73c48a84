/*
 * Checks the section that loads a clip's preview data and shows it as nothing, a loading frame, a
 * preview or an error. Clips are stored in a test database, the section is built on one of them,
 * and the tests wait until showing() reaches the expected state. Panes inside a frame are made
 * only when it opens, so tests open it before looking for one. Reloads are caused by invalidating
 * the clip's data provider, with the extractor or engine answer set beforehand.
 */
#include <gtest/gtest.h>

#include <QPromise>
#include <QTest>

#include "app/features/triage/domain/previews/preview_test_fixture.h"
#include "core/services/memory_release.h"
#include "features/triage/domain/previews/clip_preview_data.h"
#include "features/triage/presentation/widgets/artifact_preview_section.h"
#include "features/triage/presentation/widgets/previews/external_handoff_preview.h"
#include "features/triage/presentation/widgets/previews/pdf_artifact_preview.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_notice.h"
#include "features/triage/presentation/widgets/previews/shared/artifact_shell.h"
#include "features/triage/presentation/widgets/previews/shared/preview_pane_slots.h"
#include "features/triage/presentation/widgets/previews/text_artifact_preview.h"

namespace korvel {
namespace {

using Showing = ArtifactPreviewSection::Showing;

class PreviewSectionTest : public test::PreviewFixture {
 protected:
  // The clip is read back after the insert, so the section gets the row as the database holds it.
  // The hash is built from the id, so clips with different ids never share one.
  ClipEvent addClip(const QString& id, const QString& type, const QString& payload,
                    std::optional<QString> article = std::nullopt) {
    auto row = ClipEventsCompanion::insert(id, "created", type, payload, "hash-" + id);
    if (article) row.articleText = *article;
    test::awaitFuture(db().insert(row));
    return *test::awaitFuture(db().getClipById(id));
  }
  // The section is shown but no events are run, so a test can still see its loading state right
  // after this call.
  std::unique_ptr<ArtifactPreviewSection> section(const ClipEvent& clip) {
    auto s = std::make_unique<ArtifactPreviewSection>(*container, clip);
    s->resize(640, 700);
    s->show();
    return s;
  }
  // Null both when there is no content and when the content is something other than a frame, so
  // tests can also use it to wait for one.
  static ArtifactShell* frame(ArtifactPreviewSection& s) { return dynamic_cast<ArtifactShell*>(s.content()); }
};

TEST_F(PreviewSectionTest, ATextClipShowsNothingWhileLoadingThenItsTextInAClosedFrame) {
  const ClipEvent clip = addClip("t", "text", "Remember the milk.");
  const auto s = section(clip);
  EXPECT_EQ(s->showing(), Showing::loading);
  EXPECT_EQ(s->content(), nullptr) << "a text clip shows nothing while it loads";

  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  ArtifactShell* shell = frame(*s);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->title(), "CONTENT PREVIEW");
  EXPECT_FALSE(shell->isOpen());
  EXPECT_EQ(shell->body(), nullptr) << "a collapsed frame has no child";
  shell->setOpen(true);
  auto* text = shell->body()->findChild<TextArtifactPreview*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "Remember the milk.");
}

TEST_F(PreviewSectionTest, AFileClipShowsTheLoadingFrameUntilItsTextArrives) {
  // A QPromise cannot be copied, so a shared pointer lets the extractor and the test hold the same
  // one. Its future stays open until the test finishes it, which keeps the section loading for as
  // long as needed.
  auto pending = std::make_shared<QPromise<GravelockExtractResult>>();
  pending->start();
  controller().setExtractor([pending](const QString&, const QString&) { return pending->future(); });
  const ClipEvent clip = addClip("f", "filePath", writeFile("memo.docx", "PK"));
  const auto s = section(clip);
  ASSERT_TRUE(eventually([&] { return frame(*s) != nullptr; }));
  EXPECT_EQ(s->showing(), Showing::loading);
  EXPECT_EQ(frame(*s)->title(), "CONTENT PREVIEW");
  EXPECT_EQ(frame(*s)->section()->subtitle(), QString("Loading extracted preview from local artifact..."));

  GravelockExtractResult result;
  result.text = "Quarterly memo body";
  pending->addResult(result);
  pending->finish();
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  ASSERT_TRUE(s->dispatch());
  // The file holds just two letters. The pane is still the one for office documents, so broken
  // contents do not change the choice.
  EXPECT_EQ(previewPaneName(s->dispatch()->pane), "OfficeDocumentArtifactPreview");
}

TEST_F(PreviewSectionTest, APdfLinkFramesThePagesWithTheOcrNoticeAndMakesThePaneOnOpening) {
  const ClipEvent clip = addClip("p", "url", "https://127.0.0.1:9/paper.pdf");
  const auto s = section(clip);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  ArtifactShell* shell = frame(*s);
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->title(), "DOCUMENT PREVIEW");
  EXPECT_EQ(shell->section()->subtitle(), QString("Inline PDF preview with native page rendering."));
  EXPECT_EQ(s->findChild<PdfArtifactPreview*>(), nullptr) << "nothing loads before the frame opens";
  shell->setOpen(true);
  EXPECT_NE(shell->body()->findChild<PdfArtifactPreview*>(), nullptr);
  // Only direct children are counted, so a notice inside the PDF pane itself would not be mistaken
  // for the one about the missing text.
  auto notices = shell->body()->findChildren<ArtifactNotice*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0]->text(),
            "OCR text is not available for this document yet. The page preview remains available.");
}

TEST_F(PreviewSectionTest, AnEmptySlotShowsTheHandoffCardUnderTheRegistryNotices) {
  // Whatever the build holds for packages, this test sees an empty slot.
  PreviewPaneFactory saved = takePreviewPane(PreviewPaneId::package);
  const ClipEvent clip = addClip("e", "filePath", writeFile("setup.exe", "MZ\x90"));
  const auto s = section(clip);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  // The choice of pane does not depend on whether one is registered; only what gets drawn does.
  EXPECT_EQ(previewPaneName(s->dispatch()->pane), "PackageArtifactPreview");
  const auto notices = s->content()->findChildren<ArtifactNotice*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(notices.size(), 1);
  EXPECT_EQ(notices[0]->iconKey(), "security");
  EXPECT_NE(s->content()->findChild<ExternalHandoffArtifactPreview*>(), nullptr);
  if (saved) registerPreviewPane(PreviewPaneId::package, saved);
}

TEST_F(PreviewSectionTest, AReprocessKeepsThePreviewUntilTheNewTextArrivesAndAnOpenFrameStaysOpen) {
  engineAnswer.text = "first extraction";
  const ClipEvent clip = addClip("x", "filePath", writeFile("data.zzqq", "bytes"));
  const auto s = section(clip);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  ArtifactShell* shell = frame(*s);
  ASSERT_NE(shell, nullptr);
  shell->setOpen(true);
  auto* text = shell->body()->findChild<TextArtifactPreview*>();
  ASSERT_NE(text, nullptr);

  engineAnswer.text = "second extraction";
  // Drops the held data so that it is loaded again, now with the second answer.
  clipPreviewDataProvider(*container).invalidate("x");
  EXPECT_EQ(frame(*s), shell) << "the previous preview stays while the new data loads";
  // Waits on the text widget found before the reload. The new text has to arrive in that same
  // widget, so neither the frame nor the pane may be rebuilt; a rebuilt frame would also lose its
  // open state.
  ASSERT_TRUE(eventually([&] { return text->text() == "second extraction"; }));
  EXPECT_EQ(frame(*s), shell);
  EXPECT_TRUE(shell->isOpen());
}

TEST_F(PreviewSectionTest, AMissingClipShowsNothingAndAFailedLoadShowsTheErrorFrame) {
  // This clip is never stored, so the load succeeds but finds no row, which counts as nothing to
  // show and not as an error.
  ClipEvent ghost;
  ghost.id = "ghost";
  ghost.contentType = "text";
  ghost.payload = "gone";
  const auto s = section(ghost);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::nothing; }));
  EXPECT_EQ(s->content(), nullptr);

  // Without the table the next load fails outright, which is the other case this test needs.
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    c.execute("DROP TABLE clip_events");
    return 0;
  }));
  clipPreviewDataProvider(*container).invalidate("ghost");
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::error; }));
  ASSERT_NE(frame(*s), nullptr);
  EXPECT_EQ(frame(*s)->title(), "PREVIEW ERROR");
  frame(*s)->setOpen(true);
  // The notice is the frame's body itself, not a child of it.
  auto* notice = dynamic_cast<ArtifactNotice*>(frame(*s)->body());
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->iconKey(), "bolt");
  EXPECT_FALSE(notice->text().isEmpty());
}

TEST_F(PreviewSectionTest, AnotherClipHoldsItsOwnDataAndTheFirstIsForgotten) {
  const ClipEvent a = addClip("a", "text", "alpha");
  const ClipEvent b = addClip("b", "text", "beta");
  const auto s = section(a);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  s->setClip(b);
  // Checked right after the switch, with no waiting: the section must let go of the first clip's
  // data at once.
  EXPECT_FALSE(clipPreviewDataProvider(*container).isHeld("a"));
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview && frame(*s); }));
  // The second clip gets a closed frame, so it has to be opened before it has a body.
  frame(*s)->setOpen(true);
  EXPECT_EQ(frame(*s)->body()->findChild<TextArtifactPreview*>()->text(), "beta");
}

// A preview that goes (another clip shown, or the section closed) asks for the
// memory it held to be handed back; a section closed before it showed one does not.
TEST_F(PreviewSectionTest, AClosedPreviewAsksForItsMemoryToBeHandedBack) {
  int requests = 0;
  setMemoryReleaseRequestHandler([&requests] { ++requests; });
  const ClipEvent a = addClip("a", "text", "alpha");
  const ClipEvent b = addClip("b", "text", "beta");
  auto s = section(a);
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  // Showing a preview asks for nothing; only its going away does.
  EXPECT_EQ(requests, 0);
  s->setClip(b);
  EXPECT_EQ(requests, 1) << "the first clip's preview went";
  ASSERT_TRUE(eventually([&] { return s->showing() == Showing::preview; }));
  s.reset();
  EXPECT_EQ(requests, 2) << "the section closed on a preview";

  auto loading = section(addClip("c", "text", "gamma"));
  // The section must still be loading here. If the preview had arrived, closing would rightly
  // raise the count and the last check would mean nothing.
  ASSERT_EQ(loading->showing(), Showing::loading);
  loading.reset();
  EXPECT_EQ(requests, 2) << "a section closed while loading held no preview";
  // Removes the handler, which refers to the local counter, before that counter goes out of scope.
  setMemoryReleaseRequestHandler({});
}

}  // namespace
}  // namespace korvel
