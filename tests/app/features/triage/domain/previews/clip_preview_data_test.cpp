#include <gtest/gtest.h>

#include "features/triage/domain/previews/clip_preview_data.h"
#include "preview_test_fixture.h"

namespace korvel {
namespace {

class ClipPreviewDataTest : public test::PreviewFixture {
 protected:
  ClipPreviewDataFamily& family() { return clipPreviewDataProvider(*container); }

  void addFileClip(const QString& id, const QString& path) {
    test::awaitFuture(db().insert(ClipEventsCompanion::insert(id, "created", "filePath", path, "hash-" + id)));
  }

  static bool loaded(const ClipPreviewData& data) { return !data.state().isLoading(); }
};

TEST_F(ClipPreviewDataTest, HoldersShareOneLoadAndTheLastOneToLetGoForgetsIt) {
  engineAnswer.text = "the document's text";
  addFileClip("doc", writeFile("report.docx", "PK"));

  std::shared_ptr<ClipPreviewData> first = family().watch("doc");
  std::shared_ptr<ClipPreviewData> second = family().watch("doc");
  EXPECT_EQ(first, second);
  ASSERT_TRUE(eventually([&] { return loaded(*first); }));
  const std::optional<ClipPreviewState> state = *first->state().value();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->previewText, QString("the document's text"));
  EXPECT_EQ(extractCalls.size(), 1);

  first.reset();
  EXPECT_TRUE(family().isHeld("doc"));
  second.reset();
  EXPECT_FALSE(family().isHeld("doc"));

  std::shared_ptr<ClipPreviewData> again = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*again); }));
  EXPECT_EQ(extractCalls.size(), 2) << "held again, it loads again";
}

TEST_F(ClipPreviewDataTest, InvalidationLoadsAgainAndKeepsTheLastDataMeanwhile) {
  engineAnswer.text = "before";
  addFileClip("doc", writeFile("report.docx", "PK"));
  std::shared_ptr<ClipPreviewData> data = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));

  engineAnswer.text = "after the reprocess";
  family().invalidate("doc");
  EXPECT_TRUE(data->isRefreshing());
  EXPECT_EQ((*data->lastData())->previewText, QString("before"));
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  EXPECT_EQ((*data->state().value())->previewText, QString("after the reprocess"));

  family().invalidate("nobody holds this");  // nothing happens
}

TEST_F(ClipPreviewDataTest, AClipThatDoesNotExistGivesNone) {
  std::shared_ptr<ClipPreviewData> data = family().watch("missing");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  ASSERT_TRUE(data->state().hasData());
  EXPECT_EQ(*data->state().value(), std::nullopt);
}

TEST_F(ClipPreviewDataTest, AFailedLoadIsTheErrorState) {
  addFileClip("doc", writeFile("report.docx", "PK"));
  controller().setExtractor([](const QString&, const QString&) {
    return QtFuture::makeExceptionalFuture<GravelockExtractResult>(
        std::make_exception_ptr(std::runtime_error("engine could not start")));
  });
  std::shared_ptr<ClipPreviewData> data = family().watch("doc");
  ASSERT_TRUE(eventually([&] { return loaded(*data); }));
  // An engine that cannot start is a file problem: the summary (none) stands in.
  EXPECT_TRUE(data->state().hasData());

  // A failing database is the provider's error.
  std::shared_ptr<ClipPreviewData> broken = family().watch("other");
  test::awaitFuture(db().run([](DatabaseConnection& c) {
    c.execute("DROP TABLE clip_events");
    return 0;
  }));
  family().invalidate("other");
  ASSERT_TRUE(eventually([&] { return loaded(*broken); }));
  ASSERT_TRUE(broken->state().hasError());
  EXPECT_FALSE(broken->state().error()->message.isEmpty());
}

}  // namespace
}  // namespace korvel
