// Brief documents and blocks, keyword frequencies, term links and research profiles.
#include "database_fixture.h"

namespace korvel::test {
namespace {

using BriefQueriesTest = DatabaseTest;

// Takes the times as plain seconds so that a test can rank documents with small numbers. An absent
// opened or content time stays empty and does not become time zero.
SynthesisDocumentsCompanion document(const QString& id, bool pinned, std::optional<qint64> opened,
                                     std::optional<qint64> contentChanged, qint64 updated) {
  auto d = SynthesisDocumentsCompanion::insert(id);
  d.isPinned = pinned;
  d.lastOpenedAt = opened ? std::optional(timeFromSeconds(*opened)) : std::nullopt;
  d.contentUpdatedAt = contentChanged ? std::optional(timeFromSeconds(*contentChanged)) : std::nullopt;
  d.updatedAt = timeFromSeconds(updated);
  return d;
}

// Each key is set against the next one. "pinned-opened" leads with an update time of 1 because it
// was opened at 10; of the two pinned documents never opened, content time 200 beats 100 although
// their update times are 50 and 100; "plain-opened" with update 1 still precedes "plain-new" with
// 900.
TEST_F(BriefQueriesTest, DocumentsComePinnedFirstThenByOpenedContentAndUpdateTimes) {
  awaitFuture(db->upsertSynthesisDocument(document("plain-new", false, std::nullopt, std::nullopt, 900)));
  awaitFuture(db->upsertSynthesisDocument(document("pinned-never-opened-old", true, std::nullopt, 100, 100)));
  awaitFuture(db->upsertSynthesisDocument(document("pinned-never-opened-new", true, std::nullopt, 200, 50)));
  awaitFuture(db->upsertSynthesisDocument(document("pinned-opened", true, 10, std::nullopt, 1)));
  awaitFuture(db->upsertSynthesisDocument(document("plain-opened", false, 500, std::nullopt, 1)));
  auto watch = db->watchSynthesisDocuments();
  QStringList order;
  for (const auto& d : waitFor(*watch)) order << d.id;
  EXPECT_EQ(order, (QStringList{"pinned-opened", "pinned-never-opened-new", "pinned-never-opened-old",
                                "plain-opened", "plain-new"}));
}

// An upsert has to change the existing row in place. If it deleted the row and inserted it again,
// the attachment that refers to the block and the export that refers to the document could be lost
// with it.
TEST_F(BriefQueriesTest, SavingABlockOrDocumentWholeKeepsWhatHangsOnIt) {
  awaitFuture(db->upsertSynthesisDocument(SynthesisDocumentsCompanion::insert("d")));
  auto block = SynthesisBlocksCompanion::insert("b", "d", "summary");
  block.content = "first";
  awaitFuture(db->upsertSynthesisBlock(block));
  // The attachment goes in as raw SQL and names only the columns this test needs; block 'b' must
  // already exist for it to refer to.
  awaitFuture(db->run([](DatabaseConnection& c) {
    return c.execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind) "
                     "VALUES ('a', 'b', 'n', 'k')");
  }));
  awaitFuture(db->saveSynthesisExport(SynthesisExportsCompanion::insert("e", "d", "html", "/x.html")));

  block.content = "second";
  awaitFuture(db->upsertSynthesisBlock(block));
  auto renamed = SynthesisDocumentsCompanion::insert("d");
  renamed.title = "Renamed";
  awaitFuture(db->upsertSynthesisDocument(renamed));

  // Both second writes took effect, and the attachment and the export are each still there once.
  EXPECT_EQ(awaitFuture(db->getSynthesisBlocks("d")).at(0).content, "second");
  EXPECT_EQ(awaitFuture(db->getSynthesisDocumentById("d")).value().title, "Renamed");
  EXPECT_EQ(awaitFuture(db->getSynthesisAttachmentsForDocument("d")).size(), 1u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_exports"), 1);

  // The whole row is written: what the companion leaves out takes its default again.
  EXPECT_EQ(awaitFuture(db->upsertSynthesisBlock(SynthesisBlocksCompanion::insert("b", "d", "summary"))), 1);
  // The last companion carried no content, so "second" gave way to the empty default and was not
  // kept as in a partial update.
  EXPECT_EQ(awaitFuture(db->getSynthesisBlocks("d")).at(0).content, "");

  // A block or an export for an unknown document must fail, whereas reading an unknown document is
  // no error and gives an empty optional.
  EXPECT_FALSE(failureOf(db->upsertSynthesisBlock(SynthesisBlocksCompanion::insert("x", "nope", "t"))).empty());
  EXPECT_FALSE(failureOf(db->saveSynthesisExport(SynthesisExportsCompanion::insert("y", "nope", "pdf", "/y"))).empty());
  EXPECT_FALSE(awaitFuture(db->getSynthesisDocumentById("nope")).has_value());
}

// "early" (100) and "late" (300) share outline position 0, so creation time decides between them.
// "second" is the oldest at 50 but comes last, since its outline position is 1.
TEST_F(BriefQueriesTest, BlocksOrderByOutlineThenCreationAndReorderInOneTransaction) {
  awaitFuture(db->upsertSynthesisDocument(document("d", false, std::nullopt, std::nullopt, 10)));
  awaitFuture(db->upsertSynthesisDocument(document("other", false, std::nullopt, std::nullopt, 10)));
  const auto add = [this](const char* id, qint64 outline, qint64 created) {
    auto b = SynthesisBlocksCompanion::insert(id, "d", "t");
    b.outlineOrder = outline;
    b.createdAt = timeFromSeconds(created);
    awaitFuture(db->upsertSynthesisBlock(b));
  };
  add("late", 0, 300);
  add("early", 0, 100);
  add("second", 1, 50);
  auto watch = db->watchSynthesisBlocks("d");
  QStringList order;
  for (const auto& b : waitFor(*watch)) order << b.id;
  EXPECT_EQ(order, (QStringList{"early", "late", "second"}));

  awaitFuture(db->reorderSynthesisBlocks("d", {"second", "late", "early"}));
  order.clear();
  // Waits for the watch's second emission; the first still holds the old order.
  for (const auto& b : waitFor(*watch, 2)) order << b.id;
  EXPECT_EQ(order, (QStringList{"second", "late", "early"}));
  // Gives surplus emissions time to arrive before they are counted. A total of 2 shows that
  // renumbering three blocks notified the watcher once, not once a block.
  settle();
  EXPECT_EQ(watch->emissions(), 2);
  // The document was stored with update time 10, so any later value proves that reordering touched
  // it.
  EXPECT_GT(awaitFuture(db->getSynthesisDocumentById("d")).value().updatedAt.toSecsSinceEpoch(), 10);

  // An empty list renumbers nothing but still touches the document.
  awaitFuture(db->reorderSynthesisBlocks("other", {}));
  EXPECT_GT(awaitFuture(db->getSynthesisDocumentById("other")).value().updatedAt.toSecsSinceEpoch(), 10);
}

// "alpha" names no notebook and is found, so the default notebook is the one read; "beta" is filed
// under another and must stay out. The second "alpha" is dropped by orIgnore, which keeps
// frequency 3 and not 9.
TEST_F(BriefQueriesTest, KeywordFrequenciesReadOnlyTheMasterNotebook) {
  EXPECT_TRUE(awaitFuture(db->getKeywordFrequencies()).empty());
  auto kept = HalvexKeywordsCompanion::insert("alpha");
  kept.frequency = 3;
  awaitFuture(db->insert(kept));
  auto elsewhere = HalvexKeywordsCompanion::insert("beta");
  elsewhere.notebookId = "other";
  awaitFuture(db->insert(elsewhere));
  auto again = HalvexKeywordsCompanion::insert("alpha");
  again.frequency = 9;
  awaitFuture(db->insert(again, InsertMode::orIgnore));
  EXPECT_EQ(awaitFuture(db->getKeywordFrequencies()), (KeywordFrequencies{{"alpha", 3}}));
}

// Similarity is stored by direction: ("x", "y") and ("y", "x") are separate rows, hence two in
// total. Saving ("x", "y") again replaces 0.2 by 0.9 and also renews the creation time, which
// began at 5.
TEST_F(BriefQueriesTest, TermLinksAndProfilesAreReplacedWhole) {
  awaitFuture(db->run([](DatabaseConnection& c) {
    return c.execute("INSERT INTO halvex_connections (term_a, term_b, similarity, created_at) VALUES ('x', 'y', 0.2, 5)");
  }));
  awaitFuture(db->saveTermSimilarity("x", "y", 0.9));
  awaitFuture(db->saveTermSimilarity("y", "x", 0.1));
  const auto links = awaitFuture(db->select<HalvexConnectionsTable>("term_a = ?", {QString("x")}));
  ASSERT_EQ(links.size(), 1u);
  EXPECT_DOUBLE_EQ(links[0].similarity, 0.9);
  EXPECT_GT(links[0].createdAt.toSecsSinceEpoch(), 5);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM halvex_connections"), 2);

  // Sets values that differ from the defaults, so that the save below can be seen to reset them.
  // The companion leaves both columns out, and they come back as "{}" and 0.3.
  awaitFuture(db->run([](DatabaseConnection& c) {
    return c.execute("UPDATE research_profiles SET compression_bias = 0.9, term_frequency_history = '{\"a\":1}'");
  }));
  auto profile = ResearchProfilesCompanion::insert("master_corpus");
  profile.domain = "Law";
  profile.watchwords = "[\"court\"]";
  awaitFuture(db->saveResearchProfile(profile));
  const auto saved = awaitFuture(db->select<ResearchProfilesTable>()).at(0);
  EXPECT_EQ(saved.domain, "Law");
  EXPECT_EQ(saved.watchwords, "[\"court\"]");
  EXPECT_EQ(saved.termFrequencyHistory, "{}");
  EXPECT_DOUBLE_EQ(saved.compressionBias, 0.3);
  // watchwords holds JSON text, and toJson passes it on as a string without parsing it into an
  // array.
  EXPECT_TRUE(saved.toJson()["watchwords"].is_string());
}

}  // namespace
}  // namespace korvel::test
