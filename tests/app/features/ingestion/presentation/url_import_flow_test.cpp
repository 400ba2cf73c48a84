/*
 * Checks which steps a URL import takes and in what order, by replacing its dialogs, metadata
 * fetch, ingestion and filing with functions that append to one shared list. run() stores a mode
 * if it is given one, waits for the flow to end and returns the list. The scripted answers are
 * fixture fields that a test sets beforehand, and the list must be cleared between two runs in the
 * same test.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "core/platform/preference_store.h"
#include "features/ingestion/presentation/widgets/url_import_flow.h"
#include "support/app_test_environment.h"

namespace korvel {
namespace {

// The flow with scripted answers in place of the dialogs; every step it takes
// is recorded in order.
class UrlImportFlowTest : public ::testing::Test {
 protected:
  void TearDown() override { PreferenceStore::resetShared(); }

  UrlImportPrompts prompts() {
    UrlImportPrompts p;
    p.askUrl = [this](QWidget*) {
      steps_ << "url";
      return entered_;
    };
    p.askMode = [this](QWidget*, const QString& url) {
      steps_ << "mode " + url;
      return modeAnswer_;
    };
    p.fetchPreview = [this](const QString& url) {
      steps_ << "fetch " + url;
      // The fetch succeeds but brings no metadata; the flow must still show the preview and let
      // the user decide.
      return QtFuture::makeReadyFuture(std::optional<ExtractedMetadata>());
    };
    p.confirmPreview = [this](QWidget*, const QString&, const std::optional<ExtractedMetadata>&) {
      steps_ << "preview";
      return previewAnswer_;
    };
    return p;
  }

  // Passing nullopt leaves the store as it is, so a run can read the mode an earlier run
  // remembered.
  QStringList run(std::optional<qint64> storedMode) {
    if (storedMode) {
      auto f = PreferenceStore::shared().setInt(kUrlImportModeKey, *storedMode);
      // The write must be finished before the flow starts, as the flow reads the mode from the
      // store.
      test::waitUntil([&] { return f.isFinished(); });
    }
    ImportService::Dependencies deps;
    deps.ingest = [this](const QString& content, std::optional<QString>) {
      steps_ << "ingest " + content;
      return QtFuture::makeReadyFuture(std::optional<QString>("clip-9"));
    };
    deps.addToFolder = [this](const QString& clipId, qint64 folder) {
      steps_ << "folder " + clipId + " " + QString::number(folder);
      return QtFuture::makeReadyFuture();
    };
    ImportService service(deps);
    QWidget context;
    QFuture<void> done = importUrl(service, 5, &context, prompts());
    EXPECT_TRUE(test::waitUntil([&] { return done.isFinished(); }));
    return steps_;
  }

  // The blanks and the newline are deliberate: the steps expect the bare address, which shows that
  // the flow trims the entry.
  std::optional<QString> entered_ = QString("  https://example.com/page \n");
  // Left empty, this stands for a cancelled mode question.
  std::optional<UrlImportPrompts::ModeChoice> modeAnswer_;
  bool previewAnswer_ = true;
  QStringList steps_;
};

const QString kUrl = "https://example.com/page";

TEST_F(UrlImportFlowTest, TheStoredModeDecidesTheQuestionAndThePreview) {
  // Mode 2 ingests at once, while mode 1 below fetches and previews first.
  EXPECT_EQ(run(2), (QStringList{"url", "ingest " + kUrl, "folder clip-9 5"}));
  steps_.clear();
  EXPECT_EQ(run(1), (QStringList{"url", "fetch " + kUrl, "preview", "ingest " + kUrl, "folder clip-9 5"}));
  steps_.clear();
  previewAnswer_ = false;
  EXPECT_EQ(run(1), (QStringList{"url", "fetch " + kUrl, "preview"}));
  steps_.clear();
  // An out-of-range value asks; cancelling the question imports nothing.
  EXPECT_EQ(run(7), (QStringList{"url", "mode " + kUrl}));
}

TEST_F(UrlImportFlowTest, RememberingImportNowStoresDirectAndLaterImportsSkipTheQuestion) {
  modeAnswer_ = UrlImportPrompts::ModeChoice{UrlImportMode::direct, true};
  EXPECT_EQ(run(0), (QStringList{"url", "mode " + kUrl, "ingest " + kUrl, "folder clip-9 5"}));
  EXPECT_EQ(PreferenceStore::shared().getInt(kUrlImportModeKey), 2);
  steps_.clear();
  EXPECT_EQ(run(std::nullopt), (QStringList{"url", "ingest " + kUrl, "folder clip-9 5"}));
}

TEST_F(UrlImportFlowTest, ACancelledOrBlankEntryDoesNothing) {
  for (const std::optional<QString>& entry : {std::optional<QString>(), std::optional<QString>("   ")}) {
    steps_.clear();
    entered_ = entry;
    // Even the direct mode stops after the first question when there is no address to import.
    EXPECT_EQ(run(2), QStringList{"url"});
  }
}

}  // namespace
}  // namespace korvel
