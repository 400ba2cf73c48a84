#pragma once

// The studio screen on a page with a message host, over a fresh database,
// with a desktop that opens nothing and a notebook analyzer that records what
// it is asked and answers what the test says.

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <deque>

#include "brief_fixture.h"
#include "fake_desktop_files.h"
#include "core/platform/desktop_files.h"
#include "core/widgets/snack_bar.h"
#include "features/brief_studio/presentation/providers/brief_library_provider.h"
#include "features/brief_studio/presentation/providers/brief_section_review.h"
#include "features/brief_studio/presentation/providers/brief_studio_provider.h"
#include "features/brief_studio/presentation/views/brief_studio_screen.h"
#include "features/brief_studio/presentation/widgets/brief_pane.h"
#include "features/brief_studio/presentation/widgets/brief_section_card.h"
#include "features/brief_studio/presentation/widgets/brief_studio_action_bar.h"

namespace korvel::test {

struct AnalysisCall {
  QString content;
  QString notebookId;
};

class StudioFixture : public BriefFixture {
 protected:
  void SetUp() override {
    BriefFixture::SetUp();
    home = qEnvironmentVariable("HOME");
    QDir().mkpath(home + "/Desktop");
    container->overrideValue(desktopFilesProvider, std::shared_ptr<DesktopFiles>(files));
    container->overrideValue(notebookAnalyzerProvider, NotebookAnalyzer([this](const QString& content, const QString& id) {
                               analyses.push_back({content, id});
                               std::optional<NotebookAnalysisResult> answer;
                               if (!answers.empty()) {
                                 answer = answers.front();
                                 answers.pop_front();
                               }
                               return QtFuture::makeReadyFuture(answer);
                             }));
    page = std::make_unique<QWidget>();
    page->resize(1100, 760);
    auto* box = new QVBoxLayout(page.get());
    box->setContentsMargins(0, 0, 0, 0);
    pageBox = box;
    snacks = new SnackBarHost(page.get());
  }
  void TearDown() override {
    page.reset();
    QCoreApplication::processEvents();
    BriefFixture::TearDown();
  }

  BriefStudioScreen& screen() {
    if (!screen_) {
      screen_ = new BriefStudioScreen(*container, page.get());
      pageBox->addWidget(screen_);
      page->show();
    }
    return *screen_;
  }
  // The screen's composer area for the brief `id`, once it shows `sections` sections.
  void waitForComposer(int sections = -1) {
    ASSERT_TRUE(waitUntil([&] {
      return screen().page() == BriefStudioScreen::Page::composer &&
             (sections < 0 || screen().briefPane()->cards().size() == sections);
    })) << int(screen().page());
  }
  BriefStudioController& controller() { return briefStudioControllerProvider(*container); }
  BriefStudioActionBar& bar() { return *screen().actionBar(); }
  void open(const QString& id) { selectedBriefDocumentIdProvider(*container).set(id); }
  // A brief of the given sections, opened.
  QString openBriefWith(const std::vector<std::pair<BriefSectionType, QString>>& sections,
                        const QString& title = QStringLiteral("Plan")) {
    const QString id = await(repo().createDocument());
    await(repo().updateDocumentFields(id, title));
    qint64 order = 0;
    for (const auto& [type, content] : sections)
      await(repo().createBlock(id, type, BriefSectionTypeX::defaultTitle(type), content, OrderedJson::object(), order++));
    open(id);
    return id;
  }
  QStringList storedOrder(const QString& id) {
    QStringList out;
    for (const BriefSectionModel& s : await(repo().getBlocksForDocument(id))) out << s.content;
    return out;
  }

  QString home;
  std::shared_ptr<FakeDesktopFiles> files = std::make_shared<FakeDesktopFiles>();
  std::vector<AnalysisCall> analyses;
  std::deque<std::optional<NotebookAnalysisResult>> answers;
  std::unique_ptr<QWidget> page;
  QVBoxLayout* pageBox = nullptr;
  SnackBarHost* snacks = nullptr;
  BriefStudioScreen* screen_ = nullptr;
};

}  // namespace korvel::test
