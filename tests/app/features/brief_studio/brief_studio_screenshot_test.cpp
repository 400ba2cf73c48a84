// The brief studio in the whole window as a user sees it, saved under
// <build>/screenshots/briefs/ for review: the four layouts with starter, clip
// and research sections and a collapsed card, the fill-in dialog and an
// item's detail dialog, light and dark.

#include <QDialog>
#include <QDir>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "studio_fixture.h"
#include "core/services/shell_services.h"
#include "core/state/app_state.h"
#include "core/state/settings_state.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/global_toolbar.h"
#include "core/widgets/navigation_sidebar.h"
#include "core/widgets/sidebar.h"
#include "features/brief_studio/presentation/widgets/animated_layout_body.h"
#include "features/brief_studio/presentation/widgets/library_asset_card.h"
#include "features/brief_studio/presentation/widgets/library_pane.h"
#include "main_layout.h"
#include "root_application.h"

namespace korvel::test {
namespace {

class BriefStudioScreenshotTest : public StudioFixture {
 protected:
  void SetUp() override {
    StudioFixture::SetUp();
    saved_ = shellServices();
    ShellServices& s = shellServices();
    s.listPane = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new Sidebar(c, parent); };
    s.globalToolbar = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new GlobalToolbar(c, parent); };
    s.navigationSidebar = [](ProviderContainer& c, QWidget* parent) -> QWidget* { return new NavigationSidebar(c, parent); };
    folder_ = QStringLiteral(KORVEL_BINARY_DIR) + "/screenshots/briefs";
    QDir().mkpath(folder_);
  }
  void TearDown() override {
    app_.reset();
    shellServices() = saved_;
    StudioFixture::TearDown();
  }
  BriefStudioScreen* studio() { return app_->window()->findChild<BriefStudioScreen*>(); }
  void settleWindow() {
    const KorvelThemeHost* host = KorvelThemeHost::of(app_->window());
    ASSERT_TRUE(waitUntil([&] { return host && !host->switchAnimation(); }));
    QTest::qWait(450);  // layout and hover animations
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  void save(QWidget* widget, const QString& name) {
    EXPECT_TRUE(widget->grab().save(folder_ + "/" + name + ".png")) << name.toStdString();
  }
  // The window with a dialog drawn over it where the dialog stands.
  void saveWithDialog(QDialog* dialog, const QString& name) {
    QPixmap composed = app_->window()->grab();
    QPainter p(&composed);
    const QPixmap face = dialog->grab();
    p.drawPixmap((composed.width() - face.width()) / 2, (composed.height() - face.height()) / 2, face);
    p.end();
    EXPECT_TRUE(composed.save(folder_ + "/" + name + ".png"));
  }

  QString folder_;
  ShellServices saved_;
  std::unique_ptr<KorvelApp> app_;
};

TEST_F(BriefStudioScreenshotTest, FourLayoutsTheFillInAndDetailDialogsLightAndDark) {
  // The library: clips and a saved discovery search.
  const QDateTime now = QDateTime::currentDateTime();
  const std::vector<std::pair<QString, QString>> clips{
      {"c1", "Quarterly budget review: move the design sprint to March and ask finance for the updated forecast."},
      {"c2", "https://developer.mozilla.org/en-US/docs/Web/API/Clipboard_API"},
      {"c3", "Battery suppliers shortlist: CATL, LG Energy Solution, Panasonic, Samsung SDI, BYD and Northvolt, "
             "ranked by delivery time and price per kWh for the Q3 storage pilot."},
      {"c4", "ssh-keygen -t ed25519 -C \"alex@example.com\""},
  };
  int age = 0;
  for (const auto& [id, payload] : clips) {
    auto row = ClipEventsCompanion::insert(id, "created", id == "c2" ? "url" : "text", payload, "h" + id);
    row.timestamp = now.addSecs(-60 * ++age);
    await(db().insert(row));
  }
  await(db().saveSearch("Discovery: solar storage",
                        R"([{"title":"Grid-scale solar storage in 2024","url":"https://energy.example.org/storage",)"
                        R"("domain":"energy.example.org","description":"Costs and capacity of utility batteries."}])"));

  // A brief of starter sections with {{client}} fill-ins, a clip and a research result.
  const QString id = starterBrief("Solar storage pitch for {{client}}");
  await(repo().createBlock(id, BriefSectionType::context, "Battery suppliers shortlist",
                           clips[2].second, OrderedJson{{"sourceKind", "clipboard"}, {"sourceLabel", "Clipboard"},
                                                        {"contentType", "text"}, {"clipId", "c3"}}, 3));
  await(repo().createBlock(id, BriefSectionType::context, "Grid-scale solar storage in 2024",
                           "Costs and capacity of utility batteries.\n\n\nSource:   https://energy.example.org/storage  ",
                           OrderedJson{{"sourceKind", "web_discovery"}, {"sourceLabel", "energy.example.org"},
                                       {"contentType", "application/pdf"}}, 4));
  const auto sections = await(repo().getBlocksForDocument(id));
  // Two collapsed starters leave room for the clip and the research result.
  await(repo().updateBlockFields(sections[0].id, std::nullopt, QStringLiteral("Write for {{client}} in a calm tone."),
                                 true));
  await(repo().updateBlockFields(sections[1].id, std::nullopt, std::nullopt, true));
  open(id);

  selectedViewProvider(*container).select(ViewType::briefStudio);
  app_ = std::make_unique<KorvelApp>(*container, [](int) {});
  app_->start();
  KorvelMainWindow* window = app_->window();
  // The window opens fitted to the test's small screen; the pictures show it at its usual size.
  window->resize(1200, 800);
  ASSERT_EQ(window->size(), QSize(1200, 800));
  ASSERT_TRUE(waitUntil([&] { return studio() && studio()->page() == BriefStudioScreen::Page::composer; }));
  ASSERT_TRUE(waitUntil([&] { return studio()->briefPane()->cards().size() == 5; }));
  controller().toggleMinifyContext(true);

  for (const auto& [mode, name] : {std::pair{ThemeModeSetting::light, QString("light")},
                                   std::pair{ThemeModeSetting::dark, QString("dark")}}) {
    themeProvider(*container).setTheme(mode);
    for (BriefLayoutMode layout : {BriefLayoutMode::balanced, BriefLayoutMode::sideBySide, BriefLayoutMode::topBottom,
                                   BriefLayoutMode::expanded}) {
      controller().setLayoutMode(layout);
      ASSERT_TRUE(waitUntil([&] { return !studio()->layoutBody()->isAnimating(); }));
      LibraryPane* library = studio()->libraryPane();
      ASSERT_TRUE(library);
      library->clipsSection()->toggle();
      library->researchSection()->toggle();
      ASSERT_TRUE(waitUntil([&] { return library->clipsSection()->cards().size() == 4; }));
      // Two of the layouts show the end of the brief: the clip and the research result.
      if (layout == BriefLayoutMode::sideBySide || layout == BriefLayoutMode::expanded) {
        QScrollBar* bar = studio()->briefPane()->findChild<QScrollArea*>()->verticalScrollBar();
        bar->setValue(bar->maximum());
      }
      settleWindow();
      save(window, "studio-" + AnimatedLayoutBody::identity(layout) + "-" + name);
    }

    // The fill-in dialog of a copy.
    studio()->copyBrief();
    QDialog* fillIn = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      fillIn = window->findChild<QDialog*>("variablePromptDialog");
      return fillIn && fillIn->isVisible();
    }));
    settleWindow();
    saveWithDialog(fillIn, "fill-in-dialog-" + name);
    fillIn->reject();

    // An item's detail dialog.
    LibraryAssetCard* card = studio()->libraryPane()->clipsSection()->cards().at(2);
    card->showDetail();
    QDialog* detail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
      detail = window->findChild<QDialog*>("libraryAssetDetail");
      return detail && detail->isVisible();
    }));
    settleWindow();
    saveWithDialog(detail, "detail-dialog-" + name);
    detail->reject();
    QCoreApplication::processEvents();
  }
}

}  // namespace
}  // namespace korvel::test
