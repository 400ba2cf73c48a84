// The brief repository over a real database.
#include <QDateTime>

#include "brief_fixture.h"
#include "support/fake_clock.h"

namespace korvel::test {
namespace {

using BriefRepositoryTest = BriefFixture;

TEST_F(BriefRepositoryTest, ANewBriefIsUntitledAndOpenedNowWithTheFixedColumns) {
  // The half second is there to be lost: times are stored in whole seconds, so 9:00:00.500 reads
  // back as 9:00:00.
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0, 500)));
  const QString id = await(repo().createDocument());
  EXPECT_EQ(id.size(), 36);
  const auto brief = await(repo().getDocumentById(id));
  ASSERT_TRUE(brief);
  EXPECT_EQ(brief->title, "Untitled Brief");
  const QDateTime at(QDate(2024, 5, 1), QTime(9, 0, 0));
  EXPECT_EQ(brief->createdAt, at);
  EXPECT_EQ(brief->updatedAt, at);
  EXPECT_EQ(brief->contentUpdatedAt, at);
  EXPECT_EQ(brief->metadataUpdatedAt, at);
  EXPECT_EQ(brief->lastOpenedAt, at);
  EXPECT_TRUE(brief->blocks.empty());
  // Counting the rows that match every condition checks all the fixed columns at once; one wrong
  // value turns the count into 0.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_documents WHERE view_mode = 'outline' AND settings_json = '{}' "
                   "AND goal IS NULL AND instructions IS NULL"),
            1);
  EXPECT_FALSE(await(repo().getDocumentById("missing")));
}

TEST_F(BriefRepositoryTest, SectionsStoreTrimmedOrNullTitlesTheirMetadataAndCanvasColumns) {
  const QString id = await(repo().createDocument());
  const QString blank = await(repo().createBlock(id, BriefSectionType::task, "   ", "do it",
                                                 OrderedJson{{"sourceKind", "manual"}, {"clipId", nullptr}}));
  const QString titled = await(repo().createBlock(id, BriefSectionType::system, "  Tone  ", "x", OrderedJson::object()));
  // A blank title is stored as NULL and read back as an empty string, and the type's default title
  // then takes its place on display.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_blocks WHERE id = ? AND title IS NULL", {blank}), 1);
  // This is the second section, so it gets order 1. The title is compared without the spaces it
  // was given.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_blocks WHERE id = ? AND title = 'Tone' AND outline_order = 1 "
                   "AND y = 88.0 AND x = 48.0 AND width = 420.0 AND height = 220.0 AND z_index = 1",
                   {titled}),
            1);
  const auto section = await(repo().getBlockById(blank));
  ASSERT_TRUE(section);
  EXPECT_EQ(section->title, "");
  EXPECT_EQ(section->resolvedTitle(), "The Directive");
  // The null clipId survives storage, so a key without a value stays distinct from a key that was
  // not stored.
  EXPECT_EQ(section->metadata.dump(), R"({"sourceKind":"manual","clipId":null})");

  // A type this version does not know reads as a reference section.
  execute("UPDATE synthesis_blocks SET type = 'canvas_note', metadata_json = 'oops' WHERE id = ?", {titled});
  const auto odd = await(repo().getBlockById(titled));
  EXPECT_EQ(odd->type, BriefSectionType::context);
  EXPECT_TRUE(odd->metadata.empty());
  EXPECT_FALSE(await(repo().getBlockById("missing")));
}

TEST_F(BriefRepositoryTest, ASectionAddedAfterADeletionSharesItsCountedOrderAndComesAfterTheOlderOne) {
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
  const QString id = await(repo().createDocument());
  // The three sections get orders 0, 1 and 2. With the middle one deleted two remain, and the next
  // order is that count, 2, which c already holds.
  const QString a = await(repo().createBlock(id, BriefSectionType::context, "a", "", {}));
  const QString gone = await(repo().createBlock(id, BriefSectionType::context, "b", "", {}));
  const QString c = await(repo().createBlock(id, BriefSectionType::context, "c", "", {}));
  await(repo().deleteBlock(gone));
  // The tie between c and d is settled by creation time, so the two must differ by at least a
  // whole second.
  clock.advance(std::chrono::seconds(5));
  const QString d = await(repo().createBlock(id, BriefSectionType::context, "d", "", {}));
  const auto sections = await(repo().getBlocksForDocument(id));
  ASSERT_EQ(sections.size(), 3u);
  EXPECT_EQ(sections[0].id, a);
  EXPECT_EQ(sections[1].id, c);
  EXPECT_EQ(sections[2].id, d);
  EXPECT_EQ(sections[2].outlineOrder, 2);
}

TEST_F(BriefRepositoryTest, RenamingMovesTheContentTimesWhilePinningAndOpeningMoveNothingElse) {
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
  const QString id = await(repo().createDocument());
  const auto before = *await(repo().getDocumentById(id));

  clock.advance(std::chrono::minutes(1));
  const QDateTime opened = clock.now();
  // An empty title argument means leave the title as it is, not clear it, so this call sets the
  // pin and the opening time alone.
  await(repo().updateDocumentFields(id, std::nullopt, true, opened));
  auto after = *await(repo().getDocumentById(id));
  EXPECT_TRUE(after.isPinned);
  EXPECT_EQ(after.lastOpenedAt, timeFromSeconds(opened.toSecsSinceEpoch()));
  EXPECT_EQ(after.updatedAt, before.updatedAt);
  EXPECT_EQ(after.contentUpdatedAt, before.contentUpdatedAt);

  clock.advance(std::chrono::minutes(1));
  // A new title moves the updated and content times to 9:02, while the metadata time stays at
  // 9:00.
  await(repo().updateDocumentFields(id, QStringLiteral("Plan")));
  after = *await(repo().getDocumentById(id));
  EXPECT_EQ(after.title, "Plan");
  EXPECT_EQ(after.updatedAt, timeFromSeconds(clock.now().toSecsSinceEpoch()));
  EXPECT_EQ(after.contentUpdatedAt, after.updatedAt);
  EXPECT_EQ(after.metadataUpdatedAt, before.metadataUpdatedAt);

  // Routing is what moves the metadata time. The clock has not advanced since the rename, so the
  // two times come out equal.
  await(repo().updateDocumentRouting(id, 70, std::nullopt, std::nullopt));
  after = *await(repo().getDocumentById(id));
  EXPECT_EQ(after.healthScore, 70);
  EXPECT_FALSE(after.inferredCategory);
  EXPECT_EQ(after.metadataUpdatedAt, after.updatedAt);
}

TEST_F(BriefRepositoryTest, ReusableSectionsAreLimitedBeforeBlankOnesAreDropped) {
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
  // The section in this brief must be missing from the first result, because the brief asking for
  // sections is not offered its own.
  const QString open = await(repo().createDocument());
  const QString other = await(repo().createDocument());
  await(repo().createBlock(open, BriefSectionType::context, "own", "not offered", {}));
  // Two older sections with text, then eight newer ones of which three are blank.
  for (int i = 0; i < 2; ++i) await(repo().createBlock(other, BriefSectionType::context, "old", "old text", {}));
  for (int i = 0; i < 8; ++i) {
    // Ten seconds between sections make each one strictly newer than the last, so it is certain
    // which eight the limit takes.
    clock.advance(std::chrono::seconds(10));
    // The blank ones are at i = 0, 3 and 6, which leaves five with text.
    await(repo().createBlock(other, BriefSectionType::context, "new", i % 3 == 0 ? " \n " : "text", {}));
  }
  // The limit takes the eight newest and the three blank ones are then dropped, leaving five.
  // Dropping blanks first would let the two older sections in and give seven.
  const auto reusable = await(repo().getReusableBlocks(open, 8));
  EXPECT_EQ(reusable.size(), 5u);
  for (const auto& s : reusable) EXPECT_EQ(s.content, "text");
  // With no brief excluded and room for all eleven sections, eight have text: one in the first
  // brief, two old and five new.
  EXPECT_EQ(await(repo().getReusableBlocks(std::nullopt, 20)).size(), 8u);
}

TEST_F(BriefRepositoryTest, DeletingABriefTakesItsSectionsAttachmentsAndExports) {
  const QString id = starterBrief();
  // A second brief shows that the deletion stays within the first one's rows.
  const QString keep = starterBrief();
  const auto sections = await(repo().getBlocksForDocument(id));
  // The attachment names its section and not the brief, so it has to be removed by way of the
  // section.
  execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind) VALUES ('a', ?, 'n', 'k')",
          {sections[0].id});
  await(repo().recordExport(id, "/tmp/x.html", "html", OrderedJson{{"bytes", 1}}));
  await(repo().deleteDocument(id));
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_blocks WHERE document_id = ?", {id}), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_attachments"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_exports"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_blocks WHERE document_id = ?", {keep}), 3);
}

TEST_F(BriefRepositoryTest, RewritingASectionKeepsItsAttachmentRow) {
  const QString id = starterBrief();
  auto section = await(repo().getBlocksForDocument(id)).at(1);
  // The tags hold a number and the metadata is not JSON, so the row also shows that damaged
  // columns still load.
  execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind, tags_json, metadata_json) "
          "VALUES ('a', ?, 'scan.png', 'image', '[\"x\",1]', 'not json')",
          {section.id});
  section.content = "edited";
  // A rewrite that deleted the section row and inserted it again could take the attachment with
  // it, so the row has to be updated in place.
  await(repo().upsertBlock(section));
  // Passing just a title must leave the text written a moment ago untouched, as the two checks on
  // the stored section confirm.
  EXPECT_TRUE(await(repo().updateBlockFields(section.id, QStringLiteral("Renamed"))));
  const auto attachments = await(repo().getAttachmentsForDocument(id));
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].tags, (QStringList{"x", "1"}));
  EXPECT_TRUE(attachments[0].metadata.empty());
  const auto stored = *await(repo().getBlockById(section.id));
  EXPECT_EQ(stored.content, "edited");
  EXPECT_EQ(stored.title, "Renamed");
  // A field write to a section that is gone writes nothing back.
  await(repo().deleteBlock(section.id));
  // The false result tells the caller that no section was there to update, and the lookup after it
  // shows that none was created.
  EXPECT_FALSE(await(repo().updateBlockFields(section.id, std::nullopt, QStringLiteral("late"))));
  EXPECT_FALSE(await(repo().getBlockById(section.id)));
  await(repo().deleteBlock(section.id));  // a second deletion does nothing
}

TEST_F(BriefRepositoryTest, ReorderingStoresTheNewOrderAndTouchesTheBrief) {
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
  const QString id = starterBrief();
  auto sections = await(repo().getBlocksForDocument(id));
  // The three minutes separate the reorder from the brief's creation, so the content time checked
  // at the end can only come from the reorder.
  clock.advance(std::chrono::minutes(3));
  // The list gives the ids in their new order, and a section's position in it becomes its place in
  // the brief.
  await(repo().reorderBlocks(id, {sections[2].id, sections[0].id, sections[1].id}));
  const auto reordered = await(repo().getBlocksForDocument(id));
  EXPECT_EQ(reordered[0].id, sections[2].id);
  EXPECT_EQ(reordered[1].id, sections[0].id);
  EXPECT_EQ(await(repo().getDocumentById(id))->contentUpdatedAt, timeFromSeconds(clock.now().toSecsSinceEpoch()));
}

TEST_F(BriefRepositoryTest, WatchedBriefsComePinnedFirstAndFollowChanges) {
  FakeClock clock(QDateTime(QDate(2024, 5, 1), QTime(9, 0, 0)));
  const QString older = await(repo().createDocument());
  // The two briefs need different times, since without a pin the newer one comes first.
  clock.advance(std::chrono::minutes(1));
  const QString newer = await(repo().createDocument());
  auto watch = repo().watchDocuments();
  // A watch has no value until its first result arrives, so reading it straight away would find
  // nothing.
  ASSERT_TRUE(waitUntil([&] { return watch->value().has_value(); }));
  EXPECT_EQ(watch->value()->at(0).id, newer);
  await(repo().updateDocumentFields(older, std::nullopt, true));
  // The pin outranks the newer time. The same watch has to deliver the new order without being
  // asked again.
  ASSERT_TRUE(waitUntil([&] { return watch->value() && watch->value()->at(0).id == older; }));

  auto one = repo().watchDocumentById(older);
  ASSERT_TRUE(waitUntil([&] { return one->value().has_value(); }));
  // There are two levels here: the outer value says that a result has arrived, the inner one that
  // the brief exists.
  EXPECT_TRUE(one->value()->has_value());
  await(repo().deleteDocument(older));
  // After the deletion the watch still holds a result, but one that says there is no brief.
  // Testing the outer level alone would not notice the difference.
  ASSERT_TRUE(waitUntil([&] { return one->value() && !one->value()->has_value(); }));
}

}  // namespace
}  // namespace korvel::test
