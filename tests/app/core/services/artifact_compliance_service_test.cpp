/*
 * Fills a temporary clip database, runs the tag repair over it and reads the tags back. The
 * service works on a database passed by reference, returns the number of changed clips through a
 * future and hands its summary line to a callback. The fixture opens a database in a new directory
 * for each test, so the counts depend only on the clips added there. Two further tests cover a
 * closed database and the service a container builds.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/services/artifact_compliance_service.h"
#include "support/app_test_environment.h"

using namespace korvel;

namespace {

using test::awaitFuture;

class ArtifactRepair : public ::testing::Test {
 protected:
  void SetUp() override {
    DatabaseOptions options;
    options.path = dir.filePath("library.sqlite");
    db = std::make_unique<KorvelDatabase>(options);
  }

  void add(const QString& id, const QString& contentType, const QString& payload, std::optional<QString> tag,
           std::optional<QString> articleText = std::nullopt, bool archived = false) {
    // The hash comes from the id, so it differs between clips with different ids.
    ClipEventsCompanion clip = ClipEventsCompanion::insert(id, "copy", contentType, payload, "hash-" + id);
    clip.tag = tag;
    clip.articleText = articleText;
    clip.isArchived = archived;
    awaitFuture(db->insert(clip));
  }

  // The clip itself must exist. An empty result means that it has no tag.
  std::optional<QString> tagOf(const QString& id) { return awaitFuture(db->getClipById(id)).value().tag; }

  // Declared before `db`, so the database is destroyed before its directory is removed.
  QTemporaryDir dir;
  std::unique_ptr<KorvelDatabase> db;
};

TEST_F(ArtifactRepair, RetagsPlaceholdersAndLeavesRealTagsAndSubjectTextAlone) {
  const QString subjectText = "Quarterly revenue forecast margins improved across regions";
  // Already a real tag, so it stays, unlike "Finance" below, which lacks the "#" and is replaced
  // according to the .exe ending.
  add("person", "filePath", "/docs/contract.pdf", "#AdaLovelace");
  add("untagged", "filePath", "/downloads/backup.zip", "#Untagged");
  add("plain-tag", "filePath", "/downloads/setup.exe", "Finance");
  // Blank article text counts as none, so this clip is repaired, while "subject" keeps its
  // placeholder because it has real text.
  add("blank", "filePath", "/docs/report.pdf", "  ", "   ");
  add("no-tag", "filePath", "/docs/report2.pdf", std::nullopt);
  add("image", "imagePath", "/shots/screen.png", "#Processing");
  add("video", "videoPath", "/clips/talk.mov", "#LowQuality");
  add("subject", "filePath", "/docs/q3.pdf", "#Untagged", subjectText);
  add("archived", "filePath", "/old/x.zip", "#Untagged", std::nullopt, true);
  add("text", "text", "some copied words", "#Untagged");
  add("link", "url", "https://example.com/a.zip", std::nullopt);

  QStringList logged;
  ArtifactComplianceService service(*db, [&](const QString& line) { logged << line; });
  // The six are untagged, plain-tag, blank, no-tag, image and video. The archived clip, the text
  // and the link are passed over.
  EXPECT_EQ(awaitFuture(service.repairExistingArtifactTags()), 6);
  EXPECT_EQ(logged, QStringList{"Artifact compliance repaired 6 existing clip tags."});

  const std::pair<const char*, std::optional<QString>> expected[] = {
      {"person", "#AdaLovelace"},  {"untagged", "#Archive"},    {"plain-tag", "#Installer"},
      {"blank", "#Document"},      {"no-tag", "#Document"},     {"image", "#ImageAsset"},
      {"video", "#VideoAsset"},    {"subject", "#Untagged"},    {"archived", "#Untagged"},
      {"text", "#Untagged"},       {"link", std::nullopt},
  };
  for (const auto& [id, tag] : expected) EXPECT_EQ(tagOf(id), tag) << id;

  // A second run finds nothing to do and says nothing.
  logged.clear();
  EXPECT_EQ(awaitFuture(service.repairExistingArtifactTags()), 0);
  EXPECT_TRUE(logged.isEmpty());
}

TEST_F(ArtifactRepair, DatabaseFailureFailsTheFuture) {
  ArtifactComplianceService service(*db, [](const QString&) {});
  db->close();
  QFuture<int> future = service.repairExistingArtifactTags();
  // Waits with a limit first, because result() on a future that never finishes would block the
  // test for good.
  ASSERT_TRUE(korvel::test::waitUntil([&] { return future.isFinished(); }, 5000));
  EXPECT_THROW(future.result(), std::exception);
}

TEST_F(ArtifactRepair, ProviderBuildsOnTheContainersDatabase) {
  ProviderContainer container;
  ArtifactComplianceService& service = artifactComplianceServiceProvider(container);
  EXPECT_EQ(&service, &artifactComplianceServiceProvider(container));
  // Nothing was added to this container's database, so there is nothing to repair.
  EXPECT_EQ(awaitFuture(service.repairExistingArtifactTags()), 0);
  container.dispose();
}

}  // namespace
