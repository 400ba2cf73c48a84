// The folders view: the empty state, the first folder selected after a
// frame, a folder's page with its searches and clips, and where its tiles lead.
#include "features/taxonomy/presentation/views/folders_screen.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/state/history_fixture.h"
#include "core/help_engine/help_anchor_registry.h"
#include "core/state/app_state.h"
#include "core/state/clips_state.h"
#include "core/state/folder_state.h"
#include "core/theme/korvel_theme.h"
#include "core/theme/korvel_theme_host.h"
#include "core/widgets/create_folder_dialog.h"
#include "core/widgets/korvel_empty_state.h"
#include "features/taxonomy/presentation/widgets/folder_cards.h"
#include "features/triage/presentation/providers/discovery_provider.h"
#include "support/application_look_guard.h"
#include "support/qt_printers.h"

namespace korvel::test {
namespace {

// Shows a FoldersScreen in a window of its own and drives it through the same providers the app
// uses: folder, clip and search rows go into the database, the selected folder and view are set in
// provider state, and the widgets are read back. Tests that need a given folder select it before
// show(), the others leave the selection to the screen. Loading is asynchronous, so details()
// waits for both sections of the page to leave their loading state before anything on them is
// compared.
class FoldersScreenTest : public HistoryFixture {
 protected:
  void SetUp() override {
    HistoryFixture::SetUp();
    container = std::make_unique<ProviderContainer>();
  }
  void TearDown() override {
    // The screen was built on *container, so its window goes before the base fixture is taken
    // down. The window owns the screen, and the plain pointer must not be used after this.
    window.reset();
    HistoryFixture::TearDown();
  }
  // Call it once the data a test wants on the first frame is in place. The layout has no margins,
  // so the screen fills the window, which the help anchor test relies on.
  FoldersScreen& show() {
    window = std::make_unique<QWidget>();
    auto* box = new QVBoxLayout(window.get());
    box->setContentsMargins(0, 0, 0, 0);
    screen = new FoldersScreen(*container, window.get());
    box->addWidget(screen);
    (new KorvelThemeHost(window.get()))->setTheme(KorvelTheme::astraLight(), false);
    window->resize(960, 720);
    window->show();
    return *screen;
  }
  // Returns the new folder's id. The color is the same for all folders made here, and the header
  // test compares the accent with it.
  qint64 folder(const QString& name) { return awaitFuture(db().createCollection(name, 0xFF8E24AA)); }
  void link(const QString& clipId, qint64 folderId) { awaitFuture(db().addClipToCollection(clipId, folderId)); }
  bool foldersLoaded() { return collectionsProvider(*container).state().hasData(); }
  // The details of the selected folder once both sections have loaded.
  FolderDetailsView& details() {
    // The details view may not exist yet, so it is looked up again on each try and tested for null
    // before its sections are asked.
    EXPECT_TRUE(eventually([&] {
      settle();
      FolderDetailsView* d = screen->details();
      return d && d->searchesState() != "loading" && d->clipsState() != "loading";
    }));
    return *screen->details();
  }
  // Searches anew at each call, so a polling test sees cards created since the last try.
  QList<FolderClipCard*> clipCards() { return screen->details()->findChildren<FolderClipCard*>(); }

  ApplicationLookGuard look;
  std::unique_ptr<QWidget> window;
  FoldersScreen* screen = nullptr;
};

TEST_F(FoldersScreenTest, WithoutFoldersTheEmptyStateCreatesTheFirstOneWhichIsThenShown) {
  FoldersScreen& s = show();
  ASSERT_TRUE(eventually([&] { return s.shown() == FoldersScreen::Shown::empty; }));
  EXPECT_FALSE(selectedCollectionIdProvider(*container).state());
  EXPECT_EQ(s.emptyView()->actionButton()->text(), "Create First Folder");
  EXPECT_TRUE(s.emptyView()->findChild<QLabel*>("emptyStateTitle"));
  EXPECT_EQ(s.emptyView()->findChild<QLabel*>("emptyStateTitle")->text(), "No Folders Created");

  s.emptyView()->actionButton()->click();
  CreateFolderDialog* dialog = nullptr;
  // The dialog opens as a child of the window. The condition also stores the pointer it finds, for
  // use after the wait.
  ASSERT_TRUE(eventually([&] { return (dialog = window->findChild<CreateFolderDialog*>()) != nullptr; }));
  dialog->nameField()->setText("Research");
  dialog->submit();
  // Nothing here selects the new folder; the screen moves on to it by itself.
  ASSERT_TRUE(eventually([&] { return s.shown() == FoldersScreen::Shown::details; }));
  EXPECT_EQ(details().titleText(), "Research");
}

TEST_F(FoldersScreenTest, TheFirstFolderByOrderIsSelectedAfterOneFrame) {
  const qint64 b = folder("Beta");
  const qint64 a = folder("Alpha");
  // Beta is created first but placed second, so a selection by age would pick the wrong folder.
  awaitFuture(db().updateCollectionsOrder({a, b}));
  collectionsProvider(*container);
  // The list is loaded in its new order before the screen exists. The spinner seen next therefore
  // comes from the delayed selection and not from loading.
  ASSERT_TRUE(eventually([&] {
    const auto list = collectionsProvider(*container).state().value();
    return list && list->size() == 2 && list->front().id == a;
  }));
  FoldersScreen& s = show();
  EXPECT_EQ(s.shown(), FoldersScreen::Shown::spinner) << "a spinner for the frame";
  EXPECT_FALSE(selectedCollectionIdProvider(*container).state());
  // One pass of the event loop is enough for the deferred selection to run; until then no folder
  // is selected.
  QCoreApplication::processEvents();
  EXPECT_EQ(selectedCollectionIdProvider(*container).state(), a);
  EXPECT_EQ(s.shown(), FoldersScreen::Shown::details);
  EXPECT_EQ(details().titleText(), "Alpha");
}

TEST_F(FoldersScreenTest, AFoldersPageShowsItsHeaderSearchesAndClips) {
  const qint64 id = folder("Q3_%");
  awaitFuture(db().saveSearch("Discovery: ai agents", QString("[]"), id));
  selectedCollectionIdProvider(*container).setState(id);
  FoldersScreen& s = show();
  FolderDetailsView& d = details();
  EXPECT_EQ(d.titleText(), "Q3_%");
  EXPECT_EQ(d.accent(), QColor::fromRgba(0xFF8E24AA));
  EXPECT_EQ(d.backButton(), nullptr) << "no view to go back to";
  EXPECT_EQ(d.searchesState(), "list");
  ASSERT_EQ(d.findChildren<FolderSearchCard*>().size(), 1);
  EXPECT_EQ(d.findChildren<FolderSearchCard*>()[0]->queryText(), "Discovery: ai agents");
  EXPECT_EQ(d.clipsState(), "empty");
  EXPECT_EQ(d.clipsMessage(), "No clippings added yet.");
  EXPECT_TRUE(d.findChild<QPushButton*>("importContentButton"));

  // The folder's name is a literal prefix: "%" and "_" match only themselves.
  addClips({{"tagged", "Quarter notes", QString("Q3_%notes"), 20},
            {"wild", "Other quarter", QString("Q3xyznotes"), 10},
            {"linked", "https://example.com/report", std::nullopt, 30, "url"}});
  link("linked", id);
  // The page is already open, so the clips have to arrive through its live query. "Q3_%notes"
  // begins with the folder's name and "linked" was added by hand, which makes 2. "Q3xyznotes"
  // would be a third if "_" and "%" acted as wildcards.
  ASSERT_TRUE(eventually([&] {
    settle();
    return clipCards().size() == 2;
  }));
  QStringList titles;
  // The badge marks a clip that is here through the name prefix; the linked one has none. A link's
  // title is its host, "example.com", rather than the whole address.
  for (FolderClipCard* card : clipCards()) titles << card->titleText() + (card->hasAutoBadge() ? " AUTO" : "");
  // Sorted, so the test does not depend on the order of the cards.
  titles.sort();
  EXPECT_EQ(titles, (QStringList{"Quarter notes AUTO", "example.com"}));
  for (FolderClipCard* card : clipCards()) EXPECT_EQ(card->height(), FolderClipCard::kHeight);

  // A view to go back to: the back button names it.
  selectedViewProvider(*container).select(ViewType::triage);
  selectedViewProvider(*container).select(ViewType::folders);
  // The page is the same object as before; its back button appeared once triage had become the
  // previous view.
  ASSERT_NE(d.backButton(), nullptr);
  EXPECT_EQ(d.backButton()->toolTip(), "Back to triage");
  d.backButton()->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::triage);
  (void)s;
}

TEST_F(FoldersScreenTest, AtMostFiftyClipsInTilesOfAtMost400) {
  const qint64 id = folder("Archive");
  std::vector<ClipSpec> clips;
  for (int i = 0; i < 60; ++i) clips.push_back({QStringLiteral("c%1").arg(i), QStringLiteral("Clip %1").arg(i)});
  addClips(clips);
  for (int i = 0; i < 60; ++i) link(QStringLiteral("c%1").arg(i), id);
  selectedCollectionIdProvider(*container).setState(id);
  show();
  details();
  // All 60 clips are linked to the folder, but the page stops at 50.
  ASSERT_EQ(clipCards().size(), 50);
  const int width = clipCards()[0]->width();
  EXPECT_LE(width, FolderDetailsView::kClipTileMaxWidth);
  // A lower bound as well, so tiles squeezed far below the maximum fail too.
  EXPECT_GT(width, 200);
  EXPECT_FALSE(clipCards()[0]->hasAutoBadge());
}

TEST_F(FoldersScreenTest, ASearchCardOpensDiscoveryWithItsResultsAndAClipCardTheHistoryOnIt) {
  const qint64 id = folder("Research");
  // The results are stored as JSON beside the query. Opening the card restores them, so the state
  // is checked right after the click without waiting for a search.
  awaitFuture(db().saveSearch(
      "ai agents", QString(R"([{"url":"https://a.example","title":"A","similarityScore":0.8,"domain":"a.example"}])"),
      id));
  addClips({{"clip-1", "Notes on agents"}});
  link("clip-1", id);
  selectedCollectionIdProvider(*container).setState(id);
  show();
  FolderDetailsView& d = details();
  ASSERT_EQ(d.findChildren<FolderSearchCard*>().size(), 1);
  d.findChildren<FolderSearchCard*>()[0]->click();
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::discovery);
  const DiscoveryState& state = discoveryProvider(*container).state();
  EXPECT_EQ(state.phase, DiscoveryPhase::results);
  ASSERT_EQ(state.results.size(), 1u);
  // The active keywords are the words of the saved query.
  EXPECT_EQ(state.activeKeywords, (QStringList{"ai", "agents"}));

  selectedViewProvider(*container).select(ViewType::folders);
  // The view has changed in between, so the cards are looked up again.
  ASSERT_EQ(clipCards().size(), 1);
  clipCards()[0]->click();
  EXPECT_EQ(selectedClipIdProvider(*container).state(), "clip-1");
  EXPECT_EQ(selectedViewProvider(*container).state(), ViewType::clipboard);
}

TEST_F(FoldersScreenTest, AFolderIdNoFolderCarriesShowsFolderAndTheClipsError) {
  // With one real folder the screen does not fall into its empty state, and the unknown id reaches
  // the details page.
  folder("Research");
  selectedCollectionIdProvider(*container).setState(qint64{999});
  show();
  FolderDetailsView& d = details();
  EXPECT_EQ(d.titleText(), "Folder");
  // Without a folder there is no color to take, so the accent falls back to the theme's.
  EXPECT_EQ(d.accent(), korvelColors(&d).accent);
  // The sections differ here: the searches simply come up empty, while the clips report a failure.
  EXPECT_EQ(d.searchesMessage(), "No discoveries saved yet.");
  EXPECT_EQ(d.clipsState(), "error");
  // Only the fixed start of the message is compared; the error's own text follows it.
  EXPECT_TRUE(d.clipsMessage().startsWith("Failed to load clipboard items: ")) << d.clipsMessage().toStdString();
  // The header still works.
  d.addButton()->click();
  EXPECT_TRUE(eventually([&] {
    auto* sheet = window->findChild<QDialog*>("addContentSheet");
    return sheet && sheet->isVisible();
  }));
}

TEST_F(FoldersScreenTest, TheScreenIsTheFolderLibraryAnchor) {
  show();
  settle();
  HelpAnchorRegistry& registry = helpAnchorRegistryProvider(*container);
  const HelpAnchorLookup shown = registry.lookup("folder-library-view", ViewType::folders);
  EXPECT_EQ(shown.status, HelpAnchorStatus::visible);
  EXPECT_EQ(shown.label, "Folders and Collections");
  EXPECT_EQ(shown.rect, QRect(QPoint(0, 0), window->size()));
  // The same anchor asked for under another view is still known, but with a status that tells it
  // apart from an unknown one.
  EXPECT_EQ(registry.lookup("folder-library-view", ViewType::clipboard).status,
            HelpAnchorStatus::registeredForOtherView);
}

}  // namespace
}  // namespace korvel::test
