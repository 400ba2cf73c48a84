// The routing refresh: health score, and category and relevance from the taxonomy service.
#include "brief_fixture.h"
#include "features/brief_studio/domain/services/brief_routing.h"
#include "support/log_capture.h"

namespace korvel::test {
namespace {

class BriefRoutingTest : public BriefFixture {
 protected:
  // Waits for the refresh to finish, so the checks that follow read what it stored rather than a
  // row still being written.
  void refresh(const QString& id) {
    await(refreshBriefRouting(repo(), taxonomyServiceProvider(*container), id));
  }
  // Dereferences the lookup without a check, so the id must name a stored brief. The test for a
  // missing brief counts rows in SQL instead.
  BriefDocumentModel brief(const QString& id) { return *await(repo().getDocumentById(id)); }
};

TEST_F(BriefRoutingTest, TheFirstSuggestionBecomesTheCategoryAndAnEmptyListClearsIt) {
  auto taxonomy = std::make_shared<FakeTaxonomy>();
  FakeTaxonomySlot slot(taxonomy);
  const QString id = starterBrief("Launch");
  taxonomy->answer = {{87.0, "Technology / Software"}};
  refresh(id);
  EXPECT_EQ(brief(id).inferredCategory, "Technology / Software");
  EXPECT_EQ(brief(id).relevanceScore, 87.0);
  // The starter brief has a framing section worth 30 and a task section worth 40, and no
  // attachment.
  EXPECT_EQ(brief(id).healthScore, 70);
  ASSERT_EQ(taxonomy->asked.size(), 1);
  // The service is asked with the title, a line break and then the section text, starting with the
  // first section.
  EXPECT_TRUE(taxonomy->asked[0].startsWith("Launch\nYou are an expert collaborator."));
  EXPECT_TRUE(taxonomy->asked[0].endsWith("should support."));

  taxonomy->answer = {};
  refresh(id);
  EXPECT_FALSE(brief(id).inferredCategory);
  EXPECT_FALSE(brief(id).relevanceScore);
}

TEST_F(BriefRoutingTest, ABlankBriefIsRoutedToNothingWithoutAskingTheService) {
  auto taxonomy = std::make_shared<FakeTaxonomy>();
  FakeTaxonomySlot slot(taxonomy);
  const QString id = await(repo().createDocument());
  await(repo().updateDocumentFields(id, QStringLiteral("  ")));
  await(repo().createBlock(id, BriefSectionType::task, "Task", " \n ", {}));
  // Old routing values are planted first, so a refresh that skipped the write could not pass for
  // one that cleared them.
  await(repo().updateDocumentRouting(id, 0, QStringLiteral("Old"), 50.0));
  refresh(id);
  EXPECT_TRUE(taxonomy->asked.isEmpty());
  EXPECT_FALSE(brief(id).inferredCategory);
  EXPECT_FALSE(brief(id).relevanceScore);
  // The blank task still earns its 40 points, because the score looks at the section type and not
  // at its text.
  EXPECT_EQ(brief(id).healthScore, 40);
}

TEST_F(BriefRoutingTest, WithoutATaxonomyServiceTheCategoryStaysAndTheHealthIsStillWritten) {
  LogCapture logs;
  FakeTaxonomySlot empty(nullptr);
  const QString id = starterBrief("Plan");
  await(repo().updateDocumentRouting(id, 0, QStringLiteral("Research"), 61.0));
  const auto sections = await(repo().getBlocksForDocument(id));
  // The attachment row adds 30 to the starter's 70, which gives the 100 expected below.
  execute("INSERT INTO synthesis_attachments (id, block_id, display_name, attachment_kind) VALUES ('a', ?, 'n', 'k')",
          {sections[0].id});
  refresh(id);
  // No service keeps the old category, whereas an empty answer from a service clears it.
  EXPECT_EQ(brief(id).inferredCategory, "Research");
  EXPECT_EQ(brief(id).relevanceScore, 61.0);
  EXPECT_EQ(brief(id).healthScore, 100);
  EXPECT_TRUE(logs.contains(LogLevel::warning, "[BriefStudio] Routing kept its category: taxonomy service unavailable"));
}

TEST_F(BriefRoutingTest, AMissingBriefIsLeftAlone) {
  refresh("missing");
  // The refresh must not insert a row for an id it cannot find.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM synthesis_documents"), 0);
}

}  // namespace
}  // namespace korvel::test
