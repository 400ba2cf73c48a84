// The studio controller: creating, opening, editing with debounce, undo of
// section deletion and reordering, library inserts, and the status texts.
#include <QClipboard>
#include <QGuiApplication>

#include "brief_fixture.h"
#include "core/async/timer_source.h"
#include "core/platform/app_paths.h"
#include "core/state/undo_state.h"
#include "features/brief_studio/domain/services/brief_library_items.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "support/manual_timers.h"
#include "support/fake_clock.h"

namespace korvel::test {
namespace {

class BriefControllerTest : public BriefFixture {
 protected:
  // The override has to be in place before a test first asks for the controller, so that the
  // debounce delay passes when a test calls advance and not in real time.
  void SetUp() override { container->overrideValue(timerSourceProvider, std::shared_ptr<TimerSource>(timers)); }
  BriefStudioController& controller() { return briefStudioControllerProvider(*container); }
  std::optional<QString> openId() { return selectedBriefDocumentIdProvider(*container).state(); }
  std::vector<BriefSectionModel> sections(const QString& id) { return await(repo().getBlocksForDocument(id)); }
  QStringList sectionIds(const QString& id) {
    QStringList out;
    for (const auto& s : sections(id)) out << s.id;
    return out;
  }
  // Lets queued writes and their follow-ups finish.
  void settle() {
    // Each round waits for an empty database job queued behind the earlier writes, then delivers
    // the events those writes posted. Such an event may queue another write, hence several rounds;
    // a longer chain of follow-ups would need a higher count.
    for (int i = 0; i < 4; ++i) {
      await(db().run([](DatabaseConnection&) { return 0; }));
      QCoreApplication::processEvents();
    }
  }

  std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
  // A set starting time lets tests put briefs in order of last opening by advancing the clock
  // instead of sleeping.
  FakeClock clock{QDateTime(QDate(2024, 3, 1), QTime(9, 0))};
};

TEST_F(BriefControllerTest, AFirstVisitToAnEmptyLibraryCreatesOpensAndRoutesOneStarterBrief) {
  await(controller().ensureInitialized());
  const auto briefs = await(repo().getDocuments());
  ASSERT_EQ(briefs.size(), 1u);
  EXPECT_EQ(briefs[0].title, "Untitled Brief");
  EXPECT_EQ(openId(), briefs[0].id);
  const auto starters = sections(briefs[0].id);
  ASSERT_EQ(starters.size(), 3u);
  EXPECT_EQ(starters[0].type, BriefSectionType::system);
  EXPECT_EQ(starters[2].title, "The Directive");
  EXPECT_EQ(starters[1].metadata.dump(), R"({"sourceKind":"starter"})");
  // Routed: the health score of framing + task.
  EXPECT_EQ(await(repo().getDocumentById(briefs[0].id))->healthScore, 70);

  // A visit with none open (as after a restart) creates nothing and opens
  // the brief opened last, whether or not it leads the list.
  const QString pinned = await(repo().createDocument());
  // Pinning puts this brief at the head of the list, so simply opening the first entry would pick
  // the wrong one below.
  await(repo().updateDocumentFields(pinned, std::nullopt, true));
  const QString other = await(repo().createDocument());
  // Opening times are stored in whole seconds. The hour makes the selection that follows clearly
  // the latest.
  clock.advance(std::chrono::hours(1));
  await(controller().selectDocument(briefs[0].id));
  // After a restart the list is read afresh: let the list take the writes above.
  settle();
  // Clearing the selection stands in for a restart, since the same container lives on with its
  // other state.
  selectedBriefDocumentIdProvider(*container).set(std::nullopt);
  await(controller().ensureInitialized());
  // The three are the starter brief and the two created above, so the second visit added none.
  EXPECT_EQ(await(repo().getDocuments()).size(), 3u);
  EXPECT_EQ(openId(), briefs[0].id);
  // A brief that is open stays open.
  selectedBriefDocumentIdProvider(*container).set(other);
  // The open brief is neither pinned nor the one opened last, so this fails if the visit chooses
  // again despite an open brief.
  await(controller().ensureInitialized());
  EXPECT_EQ(openId(), other);
}

TEST_F(BriefControllerTest, KeystrokesWriteOnceAfterTheLastWithTheLastText) {
  await(controller().createDocument());
  // The same early copy of the section is passed with each keystroke, so the new text reaches the
  // controller through the second argument alone.
  const BriefSectionModel body = sections(*openId()).at(1);
  // Keystrokes fall at 0, 20 and so on up to 180 ms, and the loop ends at 200 ms. Each one
  // restarts the 220 ms delay, so the single write is due at 400 ms.
  for (int i = 1; i <= 10; ++i) {
    controller().updateBlockContentDebounced(body, QStringLiteral("draft %1").arg(i));
    timers->advance(20);
  }
  settle();
  EXPECT_EQ(sections(*openId()).at(1).content, body.content);  // 200 ms in: nothing written yet
  // The loop already let 20 ms pass after the last keystroke, so 199 more makes 219, one short of
  // the delay.
  timers->advance(199);
  settle();
  EXPECT_EQ(sections(*openId()).at(1).content, body.content);
  timers->advance(1);  // 220 ms after the last keystroke
  settle();
  EXPECT_EQ(sections(*openId()).at(1).content, "draft 10");
  EXPECT_EQ(controller().pendingEdits(), 0);
}

TEST_F(BriefControllerTest, PendingTitleAndBodyEditsOfOneSectionBothLand) {
  await(controller().createDocument());
  // Both edits and the collapse below start from this one copy, which goes stale as soon as one of
  // them is stored. Writing the whole section back from it would undo the others.
  const BriefSectionModel shown = sections(*openId()).at(2);
  controller().updateBlockTitleDebounced(shown, "Ship it");
  controller().updateBlockContentDebounced(shown, "Write the launch post");
  // The collapse is awaited while both text edits are still waiting for their timers, so it must
  // neither drop them nor be reverted when they land.
  await(controller().toggleBlockCollapse(shown));
  timers->advance(220);
  settle();
  const BriefSectionModel stored = sections(*openId()).at(2);
  EXPECT_EQ(stored.title, "Ship it");
  EXPECT_EQ(stored.content, "Write the launch post");
  EXPECT_TRUE(stored.isCollapsed);
}

TEST_F(BriefControllerTest, AnEditOfADeletedSectionWritesNothingBack) {
  await(controller().createDocument());
  const BriefSectionModel shown = sections(*openId()).at(0);
  controller().updateBlockContentDebounced(shown, "late");
  // The section goes while its edit is still pending. When the timer fires, the late write has to
  // find no row and leave it that way, not recreate the section.
  await(controller().deleteBlock(shown.id));
  timers->advance(220);
  settle();
  EXPECT_EQ(sections(*openId()).size(), 2u);
  EXPECT_FALSE(await(repo().getBlockById(shown.id)));
}

TEST_F(BriefControllerTest, AQuitRightAfterAKeystrokeStillStoresIt) {
  await(controller().createDocument());
  const QString id = *openId();
  const BriefSectionModel body = sections(id).at(1);
  controller().updateBlockContentDebounced(body, "typed before quitting");
  // At 100 ms the 220 ms delay has not run out, so the text can reach the file only if disposing
  // the container writes pending edits.
  timers->advance(100);
  // The path is worked out before the container is disposed, and a second database object then
  // reads the file itself, not anything held in memory.
  const QString file = AppPaths::appDataDir() + "/" + KorvelDatabase::fileName;
  container->dispose();
  KorvelDatabase reopened(DatabaseOptions{file});
  const auto rows = await(reopened.getSynthesisBlocks(id));
  EXPECT_EQ(rows.at(1).content, "typed before quitting");
}

TEST_F(BriefControllerTest, DeletingASectionCanBeUndoneAndRedone) {
  await(controller().createDocument());
  const QString id = *openId();
  const BriefSectionModel middle = sections(id).at(1);
  await(controller().deleteBlock(middle.id));
  EXPECT_EQ(sections(id).size(), 2u);
  auto& undo = undoProvider(*container);
  ASSERT_EQ(undo.state().undoStack.size(), 1);
  EXPECT_EQ(undo.state().undoStack.last().label, "Delete Section");

  // Undo has to bring back the same section, not a lookalike: its id, place, metadata and creation
  // time are compared with the copy taken before the deletion.
  await(undo.undo());
  const auto restored = sections(id);
  ASSERT_EQ(restored.size(), 3u);
  EXPECT_EQ(restored[1].id, middle.id);
  EXPECT_EQ(restored[1].outlineOrder, 1);
  EXPECT_EQ(restored[1].metadata, middle.metadata);
  EXPECT_EQ(restored[1].createdAt, middle.createdAt);
  await(undo.redo());
  EXPECT_EQ(sections(id).size(), 2u);

  // An unknown id must not leave an undo step that has nothing to restore. The one entry still on
  // the stack is the deletion that was redone above.
  await(controller().deleteBlock("missing"));
  EXPECT_EQ(undo.state().undoStack.size(), 1);
}

TEST_F(BriefControllerTest, ReorderingCanBeUndoneAndRedone) {
  await(controller().reorderBlocks({"a"}));  // no open brief: nothing
  EXPECT_TRUE(undoProvider(*container).state().undoStack.isEmpty());
  await(controller().createDocument());
  const QString id = *openId();
  const QStringList before = sectionIds(id);
  // The last section moves to the front and the other two keep their relative order, so all three
  // positions change.
  const QStringList after{before[2], before[0], before[1]};
  await(controller().reorderBlocks({after[0], after[1], after[2]}));
  EXPECT_EQ(sectionIds(id), after);
  auto& undo = undoProvider(*container);
  EXPECT_EQ(undo.state().undoStack.last().label, "Reorder Sections");
  await(undo.undo());
  EXPECT_EQ(sectionIds(id), before);
  await(undo.redo());
  EXPECT_EQ(sectionIds(id), after);
}

TEST_F(BriefControllerTest, StartingFreshDiscardsTheOpenBriefOpensTheNextThenANewOne) {
  await(controller().createDocument());
  const QString a = *openId();
  clock.advance(std::chrono::minutes(1));
  // This brief is made through the repository, so the controller has not opened it and the first
  // one stays selected.
  const QString b = await(repo().createDocument());
  clock.advance(std::chrono::minutes(1));
  await(controller().selectDocument(a));
  const auto bBefore = *await(repo().getDocumentById(b));
  // Without this minute the opening time of b could equal the earlier one, and the strict
  // comparison below would fail.
  clock.advance(std::chrono::minutes(1));

  // Passing true deletes the open brief, which makes the controller open the remaining one before
  // it creates the new one.
  await(controller().createFreshFromCurrent(true));
  EXPECT_FALSE(await(repo().getDocumentById(a)));
  // The final selection does not show that b was opened on the way; its later opening time does.
  EXPECT_GT(await(repo().getDocumentById(b))->lastOpenedAt, bBefore.lastOpenedAt);
  const QString c = *openId();
  EXPECT_NE(c, b);
  EXPECT_EQ(sections(c).size(), 3u);
  EXPECT_EQ(controller().state().statusMessage, "Started a new brief and discarded the previous one");
  controller().clearStatus();
  EXPECT_FALSE(controller().state().statusMessage);

  // Passing false keeps the brief that was open and changes the status text to match.
  await(controller().createFreshFromCurrent(false));
  EXPECT_TRUE(await(repo().getDocumentById(c)));
  EXPECT_EQ(controller().state().statusMessage, "Saved current brief and started a new one");
}

TEST_F(BriefControllerTest, DeletingAnotherBriefOpensTheFirstRemaining) {
  await(controller().createDocument());
  const QString a = *openId();
  await(controller().createDocument());
  const QString b = *openId();
  // Deleting a brief that is not open leaves the selection alone. Deleting the last one, which is
  // open, leaves nothing selected.
  await(controller().deleteDocument(a));
  EXPECT_EQ(openId(), b);
  await(controller().deleteDocument(b));
  EXPECT_FALSE(openId());
}

TEST_F(BriefControllerTest, SmallOperationsRenamePinResetAddAndViewState) {
  await(controller().createDocument());
  const QString id = *openId();
  // A title made of spaces leaves the brief as Untitled Brief, and a real title is stored without
  // its surrounding spaces.
  await(controller().renameDocument(id, "   "));
  EXPECT_EQ(await(repo().getDocumentById(id))->title, "Untitled Brief");
  await(controller().renameDocument(id, "  Launch  "));
  EXPECT_EQ(await(repo().getDocumentById(id))->title, "Launch");
  await(controller().toggleDocumentPin(*await(repo().getDocumentById(id))));
  EXPECT_TRUE(await(repo().getDocumentById(id))->isPinned);

  // The title and text come from the section type. Three starters hold places 0 to 2, so the new
  // section gets 3.
  await(controller().addBlock(id, BriefSectionType::task));
  const auto added = sections(id).back();
  EXPECT_EQ(added.title, "The Directive");
  EXPECT_EQ(added.content, "Describe the concrete output you want.");
  EXPECT_EQ(added.outlineOrder, 3);
  EXPECT_EQ(added.metadata.dump(), R"({"sourceKind":"manual"})");
  // The reset removes the added section as well, taking the count from four back to three.
  await(controller().resetDocument(id));
  EXPECT_EQ(sections(id).size(), 3u);
  EXPECT_EQ(controller().state().statusMessage, "Brief reset to a clean starter");

  // Called twice with true to show that it sets the given value and does not flip the current one.
  controller().toggleMinifyContext(true);
  controller().toggleMinifyContext(true);
  EXPECT_TRUE(controller().state().minifyContext);
  controller().setLayoutMode(BriefLayoutMode::expanded);
  EXPECT_EQ(controller().state().layoutMode, BriefLayoutMode::expanded);

  await(controller().copyBriefToClipboard("# Brief text"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "# Brief text");
  EXPECT_EQ(controller().state().statusMessage, "Brief copied to clipboard");
}

TEST_F(BriefControllerTest, ALibraryItemGoesInOnce) {
  await(controller().createDocument());
  const QString id = *openId();
  ClipEvent clip;
  clip.id = "clip-1";
  clip.contentType = "text";
  clip.payload = "Quarterly numbers";
  clip.timestamp = QDateTime(QDate(2024, 3, 1), QTime(8, 0));
  const BriefLibraryAsset item = clipLibraryAsset({clip, std::nullopt});
  await(controller().insertLibraryAsset(item, id));
  // Twice at once, before the section list has caught up: still refused.
  await(controller().insertLibraryAsset(item, id));
  // Three starters and one inserted item make four; a duplicate that got through would make five.
  EXPECT_EQ(sections(id).size(), 4u);
  EXPECT_EQ(controller().state().statusMessage, "That item is already in this brief");
  const auto inserted = sections(id).back();
  EXPECT_EQ(inserted.type, BriefSectionType::context);
  EXPECT_EQ(inserted.outlineOrder, 3);
  // The key set catches up some time after the insert, so the test waits for it. That lag is why
  // the refusal above cannot rely on this set.
  ASSERT_TRUE(waitUntil([&] { return activeBriefAssetKeysProvider(*container).state().contains("clip:clip-1"); }));
}

}  // namespace
}  // namespace korvel::test
